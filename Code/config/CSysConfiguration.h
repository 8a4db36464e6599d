#pragma once
// The modal "System Configuration" sheet: the general page, the user page and, while a market
// is logged on and no sign-on is pending, the appearance page. It is the first thing a new
// installation shows; while a market is logged on its OK button is disabled and the general and
// user pages are for viewing only.
#include "platform/KzServices.h"

#include <QDialog>
#include <functional>

class CConfigPage;
class CGeneralConfig;
class CUserConfig;
class QPushButton;
class QTabWidget;

namespace kz {
// Ends the application after a configuration page saved settings that only the next start reads.
// Nothing installed: the application's event loop ends once the sheet's own has returned.
class ConfigurationQuit {
public:
    virtual ~ConfigurationQuit() = default;
    virtual void Quit() = 0;
};
} // namespace kz

class CSysConfiguration : public QDialog
{
    Q_OBJECT
public:
    // Makes the third page, the appearance page, of a sheet that has one: a sheet opened while a
    // market is logged on and no sign-on is pending. The sheet owns the page made.
    using PageFactory = std::function<CConfigPage*(CSysConfiguration* sheet)>;

    // The page selected is the session's m_nSysConfigPage; `selectPage` is the first choice
    // of the caller, which that overrides. `colorPage` empty: the appearance page (CColorConfig).
    CSysConfiguration(const QString& caption, QWidget* parent, int selectPage, const PageFactory& colorPage = {});
    ~CSysConfiguration() override;

    CGeneralConfig* GeneralPage() const { return m_pGeneralPage; }
    CUserConfig* UserPage() const { return m_pUserPage; }
    // The appearance page, or null when this sheet has none.
    CConfigPage* ColorPage() const { return m_pColorPage; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QPushButton* ApplyButton() const { return m_pApply; }
    int PageCount() const;
    // The logon form opened the sheet for a market without a profile (taken when the sheet was
    // made: the form clears the session's flag on its next paint, while the sheet is open).
    bool OpenedFromLogon() const { return m_bFromLogon; }
    CConfigPage* Page(int index) const;

    // Runs one sheet the way every opener does: built over `parent`, held in the session while
    // it runs, gone afterwards. IDOK or IDCANCEL.
    static int Run(QWidget* parent);

    // What a page does after saving: the application ends so that the next start reads the
    // new settings (the installed kz::ConfigurationQuit when there is one).
    static void Quit();

    // Asks the pages in page order until one answers; 0 when none did.
    int QuerySiblings(int wParam, int lParam);

    void OnOK();
    void OnCancel();
    void OnApplyNow();

protected:
    void reject() override;

private:
    void OnInitDialog();
    void Activate(int index);
    void UpdateApplyButton();

    CGeneralConfig* m_pGeneralPage = nullptr;
    CUserConfig* m_pUserPage = nullptr;
    CConfigPage* m_pColorPage = nullptr;
    bool m_bFromLogon = false;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
};
