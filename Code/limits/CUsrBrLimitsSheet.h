#pragma once
// The modeless "User/Branch Order Limits" sheet. Its pages follow from the users logged on when
// it is built: the branch limits page when either market's user is a corporate manager, then
// the user limits page when either market's user is a corporate or branch manager. OK, Cancel
// and the close box end it. It holds the user and branch limits single-instance entry while it
// exists.
#include <QDialog>

class CBranchLimits;
class CUserLimits;
class CSheetCloser;
class QTabWidget;

class CUsrBrLimitsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit CUsrBrLimitsSheet(const QString& caption, QWidget* parent = nullptr);
    ~CUsrBrLimitsSheet() override;

    CBranchLimits* BranchPage() const { return m_pBranchPage; }
    CUserLimits* UserPage() const { return m_pUserPage; }
    QTabWidget* Tabs() const { return m_pTabs; }

    // The command: shows the sheet that exists, or builds one.
    static CUsrBrLimitsSheet* Open(QWidget* parent);
    // The sheet that exists, null when none.
    static CUsrBrLimitsSheet* Current();

private:
    CBranchLimits* m_pBranchPage = nullptr;
    CUserLimits* m_pUserPage = nullptr;
    QTabWidget* m_pTabs = nullptr;
    CSheetCloser* m_pCloser = nullptr;
};
