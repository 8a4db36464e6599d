/*
 * Builds the modeless user/branch limits sheet and keeps one guarded pointer to it, so the command
 * raises a live sheet instead of building a second. While it exists, the sheet holds the user and
 * branch limits single-instance entry through a closer object, which it gives back on destruction.
 */
#include "limits/CUsrBrLimitsSheet.h"

#include "limits/CBranchLimits.h"
#include "limits/CSheetCloser.h"
#include "limits/CUserLimits.h"
#include "session/CAppSession.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A QPointer turns null once the sheet is destroyed (the sheet deletes itself on close), so
// Current never returns a dead sheet.
QPointer<CUsrBrLimitsSheet> g_sheet;

// Type 4 passes either way; type 5 passes only with branchManagerToo. So a type-5 user on both
// markets gets the user page but not the branch page.
bool Qualifies(int market, bool branchManagerToo)
{
    const CMarketSession& s = gApp.m_MarketSession[market];
    return s.m_bLoggedOn && (s.m_nUserType == 4 || (branchManagerToo && s.m_nUserType == 5));
}

} // namespace

CUsrBrLimitsSheet::CUsrBrLimitsSheet(const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    layout->addWidget(m_pTabs);
    if (Qualifies(0, false) || Qualifies(1, false)) {
        m_pBranchPage = new CBranchLimits(m_pTabs);
        m_pTabs->addTab(m_pBranchPage, QStringLiteral("Branch Order Value Limit"));
    }
    if (Qualifies(0, true) || Qualifies(1, true)) {
        m_pUserPage = new CUserLimits(m_pTabs);
        m_pTabs->addTab(m_pUserPage, QStringLiteral("User Order Value Limit"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    // A log-off ends the sheet through the stand-in in its entry.
    connect(this, &QDialog::rejected, this, &QDialog::close);
    m_pCloser = new CSheetCloser(this);
    // When the entry is already held elsewhere, the closer is deleted and left null, so the
    // destructor neither releases nor deletes it.
    if (!gApp.ClaimSingleInstance(SingleInstanceSlot::UserBranchLimits, m_pCloser)) {
        delete m_pCloser;
        m_pCloser = nullptr;
    }
    // Set last, after the pages and the entry claim, so Current only sees a sheet whose
    // construction has finished.
    g_sheet = this;
}

CUsrBrLimitsSheet::~CUsrBrLimitsSheet()
{
    // The pages go first: a running upload writes its results.
    delete m_pBranchPage;
    delete m_pUserPage;
    m_pBranchPage = nullptr;
    m_pUserPage = nullptr;
    // Only a closer that claimed the entry and whose release succeeds is told to Forget and then
    // deleted.
    if (m_pCloser && gApp.ReleaseSingleInstance(SingleInstanceSlot::UserBranchLimits, m_pCloser)) {
        m_pCloser->Forget();
        delete m_pCloser;
    }
}

CUsrBrLimitsSheet* CUsrBrLimitsSheet::Current() { return g_sheet.data(); }

CUsrBrLimitsSheet* CUsrBrLimitsSheet::Open(QWidget* parent)
{
    // An existing sheet is shown and raised as it is; the caption below is used only when a new
    // sheet is built.
    if (CUsrBrLimitsSheet* sheet = Current()) {
        sheet->show();
        sheet->raise();
        return sheet;
    }
    auto* sheet = new CUsrBrLimitsSheet(QStringLiteral("User/Branch Order Limits"), parent);
    sheet->show();
    return sheet;
}
