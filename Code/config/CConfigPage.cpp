#include "config/CConfigPage.h"

CConfigPage::CConfigPage(const QString& caption, QWidget* parent) : QWidget(parent), m_strCaption(caption) {}

bool CConfigPage::OnApply()
{
    OnOK();
    return true;
}

void CConfigPage::SetModified(bool modified)
{
    if (m_bModified == modified)
        return;
    m_bModified = modified;
    emit ModifiedChanged();
}
