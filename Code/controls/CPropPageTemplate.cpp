/*
 * Builds a page that keeps its page and caption ids and hands data exchange to its
 * security-selection group.
 */
#include "controls/CPropPageTemplate.h"

CPropPageTemplate::CPropPageTemplate(int pageId, int captionId, QWidget* parent)
    : QWidget(parent)
    , m_SymbolEdit(m_Group.m_SymbolEdit)
    , m_ExpiryEdit(m_Group.m_ExpiryEdit)
    , m_Group(this, true)
    , m_nPageId(pageId)
    , m_nCaptionId(captionId)
{
    setObjectName(QString::number(pageId));
}

CPropPageTemplate::~CPropPageTemplate() = default;

void CPropPageTemplate::DoDataExchange() { m_Group.DoDataExchange(); }
