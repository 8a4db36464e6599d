#include "controls/CDialogTemplate.h"

CDialogTemplate::CDialogTemplate(int dialogId, QWidget* parent)
    : QDialog(parent)
    , m_SymbolEdit(m_Group.m_SymbolEdit)
    , m_ExpiryEdit(m_Group.m_ExpiryEdit)
    , m_Group(this, false)
    , m_nDialogId(dialogId)
{
    setObjectName(QString::number(dialogId));
}

CDialogTemplate::~CDialogTemplate() = default;

void CDialogTemplate::DoDataExchange() { m_Group.DoDataExchange(); }
