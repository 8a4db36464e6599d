/*
 * Default behaviour shared by the sheet's pages: Apply saves through OnOK and always succeeds, and
 * SetModified emits ModifiedChanged only when the state actually changes.
 */
#include "config/CConfigPage.h"

#include "config/CSysConfiguration.h"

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

bool CConfigPage::OnQuerySiblings(int, int) { return false; }

int CConfigPage::QuerySiblings(int wParam, int lParam)
{
    // A page that is not shown inside a CSysConfiguration sheet gets 0.
    auto* sheet = qobject_cast<CSysConfiguration*>(window());
    return sheet ? sheet->QuerySiblings(wParam, lParam) : 0;
}
