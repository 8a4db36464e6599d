/*
 * Runs the log-off dialog, which lists each logged-on market and, on OK, takes the selected
 * markets off one at a time. It also supplies the static steps of one market's log-off.
 * OnInitDialog fills the list from gApp.m_MarketSession, and OnOK reads the market name back from
 * each selected row's text. For each market it then calls CheckLogOff, PostLoggedOffText and
 * TakeMarketOff in that order. After the pass it reloads the short descriptions through the
 * LogOffPeers service, or brings the logon window back when no market stays logged on. Within one
 * market the order matters: the settings are saved before the session is released, and the
 * logged-on flag is cleared only after the release.
 */
#include "platform/KzServices.h"
#include "logon/CLogOffDlg.h"

#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"
#include "shell/CUtilWindows.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <cstring>

namespace {

constexpr const char* kLogOffCaption = "KOVAZORA";
constexpr const char* kLogOffOfflineRefusal = "Off-line order entry is in progress, can not log out";
constexpr const char* kLoggedOffCM = "CM Market Logged OFF ";
constexpr const char* kLoggedOffZORA = "F&O Market Logged OFF ";

// Only indexes 0 and 1 name a market; MarketIndex returns -1 for any other name, and this check
// keeps OnOK and TakeMarketOff from indexing m_MarketSession with it.
bool isMarket(int market) { return market == 0 || market == 1; }

// The trader name as the host sent it, without its trailing blanks.
QString traderName(const CMarketSession& session)
{
    // strnlen bounds the read to the array, so a name that fills the field with no terminator is
    // still read without running past it.
    const std::size_t length = strnlen(session.m_szTraderName, sizeof session.m_szTraderName);
    QString name = QString::fromLatin1(session.m_szTraderName, qsizetype(length));
    while (!name.isEmpty() && name.back() == QLatin1Char(' '))
        name.chop(1);
    return name;
}

void closeFullMessageWindow()
{
    // The first full-message window's view, if there is one; its task is closed only when its
    // frame is shown, so an absent or hidden window is left alone.
    auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).pWnd);
    CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    if (frame && frame->isVisible())
        view->CloseTask();
}

} // namespace

CLogOffDlg::CLogOffDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("LOGOFF"));
    setProperty(CUtilWindows::kDlgIdProperty, kDialogId);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Log Off From :"), this));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("LogOffList"));
    m_pList->setProperty(CUtilWindows::kDlgIdProperty, kListId);
    // A click adds an item to the selection or takes it out, as a multiple-selection list does.
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_pList);

    auto* buttons = new QHBoxLayout;
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setProperty(CUtilWindows::kDlgIdProperty, IDOK);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setProperty(CUtilWindows::kDlgIdProperty, IDCANCEL);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    layout->addLayout(buttons);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Filled at construction, so the list already holds the markets when the dialog is shown.
    OnInitDialog();
}

CLogOffDlg::~CLogOffDlg() = default;

void CLogOffDlg::OnInitDialog()
{
    m_pList->clear();
    for (int market = 0; market < 2; ++market) {
        const CMarketSession& session = gApp.m_MarketSession[market];
        if (!session.m_bLoggedOn)
            continue;
        // The row text must begin with the market name followed by " - ", because OnOK splits on
        // that separator to find the market again; for example, a CM session of trader "RAM  "
        // with user id 17 gives "CM - RAM-17".
        m_pList->addItem(CAppRegistry::MarketName(market) + QStringLiteral(" - ") + traderName(session) +
                         QStringLiteral("-") + QString::number(session.m_lUserId));
    }
    m_pList->setFocus(Qt::OtherFocusReason);
    if (m_pList->count() > 0) {
        // With no logged-on market the list stays empty and nothing is selected; OK then brings
        // the logon window back and ends the dialog.
        m_pList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
}

void CLogOffDlg::reject()
{
    done(IDCANCEL);
}

bool CLogOffDlg::CheckLogOff(int market)
{
    CUtilSession util;
    // The settings question comes before the off-line check, so the user answers it even when the
    // log-off is then refused; mode carries that answer to SaveTradeSettings.
    const int mode = util.ConfirmSaveSettings(u32(market));
    if (IsOfflineEntryActive()) {
        kz::MessageBox(QString::fromLatin1(kLogOffOfflineRefusal), QString::fromLatin1(kLogOffCaption), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A zero from the save keeps the market logged on.
    return util.SaveTradeSettings(i16(market), mode) != 0;
}

void CLogOffDlg::OnOK()
{
    for (int row = 0; row < m_pList->count(); ++row) {
        QListWidgetItem* item = m_pList->item(row);
        if (!item || !item->isSelected())
            continue;
        // section(" - ", 0, 0) gives the text before the first separator, which is the market
        // name; MarketIndex maps it back to 0 or 1.
        const int market = MarketIndex(item->text().section(QStringLiteral(" - "), 0, 0));
        // A market that an earlier, stopped pass already took off has nothing left to do.
        if (!isMarket(market) || !gApp.m_MarketSession[market].m_bLoggedOn)
            continue;
        // Returning here leaves the dialog open; markets earlier in the list are already off, but
        // the steps after the pass (reload or logon window, closing the full-message window) do
        // not run.
        if (!CheckLogOff(market))
            return;
        PostLoggedOffText(market);
        TakeMarketOff(market);
    }
    // The count is taken after every selected market has gone, so the logon window comes back only
    // when no market is left.
    if (LoggedOnCount() > 0)
        ReloadShortDescriptions();
    else
        BringBackLogonWindow();
    closeFullMessageWindow();
    done(IDOK);
}

// ---- the steps of a log-off ----

const char* CLogOffDlg::LoggedOffText(int market)
{
    return market == 1 ? kLoggedOffZORA : kLoggedOffCM;
}

void CLogOffDlg::PostLoggedOffText(int market)
{
    // Only the first message window is told, and its handle is checked with IsWindow before
    // posting; the WPARAM points to a string literal, so the text outlives the posted message.
    const TASK_INFO first = gApp.GetTaskInfo(WindowType::MessageWindow, 0);
    if (first.hWnd && kz::IsWindow(first.hWnd))
        kz::PostMessage(first.hWnd, WM_OPEN_TASK, reinterpret_cast<WPARAM>(LoggedOffText(market)), 0);
}

void CLogOffDlg::TakeMarketOff(int market)
{
    if (!isMarket(market))
        return;
    CUtilSession util;
    // The count still includes this market, so a count of 1 means it is the last one; only then is
    // the window order cleared.
    if (LoggedOnCount() <= 1)
        CUtilWindows().ClearSessionArray();
    // Every market that goes is released, the last one too: its session record must not
    // outlive the log-off.
    util.ReleaseMarket(i16(market));
    CMarketSession& session = gApp.m_MarketSession[market];
    // Nobody may unlock the terminal with the password of a session that has ended.
    std::memset(session.m_byPwdDigest, 0, sizeof session.m_byPwdDigest);
    session.m_bLoggedOn = 0;
    // Sent after the flag is cleared, so the session already reads as logged off when the
    // interactive window is told.
    CUtilSession::SendLogoffToInteractive(u32(market));
}

void CLogOffDlg::BringBackLogonWindow()
{
    CUtilSession::BringBackLogonWindow([] { gApp.m_bLogonWindowActive = 1; });
}

int CLogOffDlg::LoggedOnCount()
{
    // Adds the flags of both markets, so the result is 0, 1 or 2.
    return (gApp.m_MarketSession[0].m_bLoggedOn ? 1 : 0) + (gApp.m_MarketSession[1].m_bLoggedOn ? 1 : 0);
}

bool CLogOffDlg::IsOfflineEntryActive()
{
    // Order processing sits beside the logon subsystem, not below it: the program installs the
    // peers that know its off-line entry flag; without order processing no entry runs.
    kz::LogOffPeers* peers = kz::Service<kz::LogOffPeers>();
    return peers && peers->OfflineEntryActive();
}

int CLogOffDlg::MarketIndex(const QString& name)
{
    for (int market = 0; market < 2; ++market)
        if (name == CAppRegistry::MarketName(market))
            return market;
    // No market name matched.
    return -1;
}

void CLogOffDlg::ReloadShortDescriptions()
{
    // Without an installed LogOffPeers service nothing is reloaded.
    if (kz::LogOffPeers* peers = kz::Service<kz::LogOffPeers>())
        peers->ReloadShortDescriptions();
}
