#include "app/Terminal.h"

#include "app/SignalExit.h"
#include "app/TerminalServices.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"
#include "session/CAppSession.h"
#include "platform/KzMessageBoxUi.h"
#include "session/SessionDatabase.h"
#include "shell/ShellHooks.h"
#include "config/themes/ThemeInstall.h"
#include "shell/CUtilSession.h"
#include "core/UtilTime.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "localdb/LdbIntegrityWatch.h"
#include "hostmsg/HostMessageHooks.h"
#include "msgwindows/CMessageWindow.h"
#include "msgwindows/CFullMessageWindow.h"
#include "hostmsg/CMessageServer.h"
#include "hostmsg/COnLineFilter.h"
#include "backup/COnlineBackUp.h"
#include "marketwatch/CMktWatchDBHandler.h"
#include "marketwatch/MarketWatchInstall.h"
#include "securities/SecuritiesInstall.h"
#include "tickers/CIndexDBHandler.h"
#include "tickers/TickerHooks.h"
#include "depth/CInqDBHandler.h"
#include "depth/MarketByPriceInstall.h"
#include "depth/MBOInstall.h"
#include "depth/CMktInqInstall.h"
#include "config/colours/CColorScheme.h"
#include "shell/CKOVAMain.h"
#include "core/WindowTypes.h"
#include "depth/CAucInquiry.h"
#include "orderentry/OrderEntryInstall.h"
#include "inquiries/CActivityLogInq.h"
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/CPreviousTradesInq.h"
#include "orderstatus/COrderStatusWin.h"
#include "tradewindow/CTradeWindow.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderTradeHooks.h"
#include "printing/PrintingInstall.h"
#include "reports/ReportsInstall.h"
#include "logon/LogonInstall.h"
#include "limits/LimitsInstall.h"
#include "config/ConfigInstall.h"
#include "msgwindows/COnLineFilterDlg.h"
#include "shell/CAppCommands.h"
#include "shell/CMDIChild.h"
#include "shell/UtilityUi.h"
#include "core/CommandIds.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QPointer>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// Minutes east of UTC of the exchange's local time, in which every host time is counted.
// "+05:30" unless the settings name another offset ("KOVAZORA Platform" key, "ExchangeUTCOffset").
int ExchangeOffsetMinutes()
{
    const QString text = kz::Settings::readValue(QString::fromLatin1(kz::reg::kPlatformKey), QString::fromLatin1(kz::reg::kExchangeUTCOffset));
    const QStringList hm = text.mid(1).split(QLatin1Char(':'));
    if (text.size() < 2 || (text[0] != QLatin1Char('+') && text[0] != QLatin1Char('-')) || hm.size() != 2)
        return 330;
    bool okH = false, okM = false;
    const int h = hm[0].toInt(&okH), m = hm[1].toInt(&okM);
    if (!okH || !okM || h > 14 || m > 59)
        return 330;
    return (text[0] == QLatin1Char('-') ? -1 : 1) * (h * 60 + m);
}

// The commands whose windows belong to libraries that do not know each other: the message
// windows' on-line filters live in the message server, and the focus moves between the
// outstanding orders window and the market watch.
void RegisterTerminalCommands()
{
    // Ctrl+Shift+F: the filter of the first visible message window (the first one when none is).
    CAppCommands::SetCommandHandler(CommandId::OnlineFilter, [] {
        int index = 0;
        for (int i = 0; i < 2; ++i)
            if (auto* view = dynamic_cast<QWidget*>(gApp.GetTaskInfo(WindowType::MessageWindow, i).pWnd); view && view->isVisible()) {
                index = i;
                break;
            }
        CMessageServer* server = CMessageServer::GetFirst();
        COnLineFilter* filter = server ? server->GetOnLineFilter(index) : nullptr;
        if (!filter)
            return;
        COnLineFilterDlg dialog(filter, server->GetOnLineFilter(1 - index), dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        kz::ExecDialog(&dialog, dialog.windowTitle());
    });
    // Ctrl+Tab: from the market watch to the outstanding orders window showing its orders, and back.
    CAppCommands::SetCommandHandler(CommandId::FocusOutstandingOrders, [] {
        auto* orders = dynamic_cast<COSOrdersWindow*>(gApp.GetTaskInfo(COSOrdersWindow::kWindowType, 0).pWnd);
        CMDIChild* frame = orders ? orders->GetParentFrame() : nullptr;
        if (!frame || !frame->isVisible() || !orders->IsShowingOrders())
            return;
        // The market watch's flag says where the keyboard went last; the keyboard itself
        // decides when a window took it without telling (a grid inside the watch, a click).
        QWidget* focus = QApplication::focusWidget();
        auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
        const bool inWatch = focus && watch && watch->GetParentFrame() && watch->GetParentFrame()->isAncestorOf(focus);
        const bool inOrders = focus && frame->isAncestorOf(focus);
        if (inOrders || (gApp.m_bMarketWatchFocused != 1 && !inWatch)) {
            ShellUtility().FocusMarketWatch();
            return;
        }
        frame->SetAndSaveFocusMode(2);
        frame->setFocus(Qt::OtherFocusReason);
        orders->setFocus(Qt::OtherFocusReason);
        // The market watch sets the flag again when it takes the focus back.
        gApp.m_bMarketWatchFocused = 0;
    });
}

// Every subsystem installs the hooks through which the layers below reach it, lowest first.
void WireSubsystems()
{
    UtilTime::SetExchangeUtcOffsetMinutes(ExchangeOffsetMinutes());
    kz::InstallMessageBoxUi();
    InstallShellHooks();
    InstallThemes();
    InstallHostMessageHooks();
    InstallLogonHooks();
    InstallLimitsHooks();
    InstallConfiguration();
    // The views that the routing tables feed (the message windows) and the makers of the
    // broadcast stores of market watch, tickers and depth, which live in the store worker.
    RegisterMessageWindowView();
    RegisterFullMessageWindowView();
    InstallOnlineBackup();
    RegisterMktWatchDBHandler();
    InstallMarketWatch();
    InstallSecurities();
    RegisterIndexDBHandler();
    InstallTickers();
    RegisterInqDBHandler();
    InstallMarketByPrice();
    InstallMarketByOrder();
    InstallMarketInquiry();
    InstallAuctionInquiry();
    InstallOrderTradeHooks();
    InstallPrinting();
    InstallReports();
    InstallOrderEntry();
    InstallInquiries();
    // F8: the previous trades window; Shift+F4 acts on its current trade.
    InstallPreviousTrades();
    InstallActivityLogInq();
    InstallOrderStatus();
    InstallTradeWindow();
    RegisterTerminalCommands();
}

} // namespace

namespace kz::app {

Terminal::Terminal()
{
    // A terminal starts from the session the program starts with, whatever an earlier terminal
    // of this process (a test's, or one that ended) left in it: flags of a download in
    // progress, registered windows, market sessions, rights.
    std::destroy_at(&gApp);
    std::construct_at(&gApp);
    CAppCommands::ClearCommandHandlers();
    m_Services.push_back(MakeWindowServices());
    m_Services.push_back(MakeOrdersServices());
    m_Services.push_back(MakeBaseServices());
    m_Services.push_back(MakeShellServices());
    m_Services.push_back(MakeRepServices());
    WireSubsystems();
    // The database object lives for the whole run; the frame joins every worker before it goes.
    m_pDatabase = std::make_unique<CRDMDB>();
    gApp.m_pDB = m_pDatabase.get();
    SetKovaPlusDB(m_pDatabase.get());
    // Every thread opens its own handles through the session; the database reopens through it too.
    const SessionDatabaseCallbacks dbCallbacks = InstallThreadDatabaseOps();
    LdbEnvironment env = GetLdbEnvironment();
    env.openCommonDb = dbCallbacks.openCommonDb;
    env.openIndividualDb = dbCallbacks.openIndividualDb;
    env.closeIndividualDb = dbCallbacks.closeIndividualDb;
    SetLdbEnvironment(env);
    m_pApp = std::make_unique<CKOVAPLUSApp>();
}

Terminal::~Terminal()
{
    Finish();
}

bool Terminal::Start()
{
    // What the terminal writes holds the trader's orders, trades, clients and settings: its
    // databases, settings, logs, backups and the folders made for them are its owner's alone,
    // whatever the desktop's umask.
    ::umask(::umask(0) | 077);
    m_pSignals = std::make_unique<SignalExit>([this](int signal) { EndOnSignal(signal); });
    return m_pApp->InitInstance();
}

void Terminal::EndOnSignal(int signal)
{
    if (m_bEnding || m_bFinished)
        return;
    m_bEnding = true;
    UtilLog::WriteAppLog(QStringLiteral("Signal %1 (%2): the program logs off and ends.")
                             .arg(signal)
                             .arg(QString::fromLatin1(signal == SIGHUP ? "SIGHUP" : "SIGTERM")));
    RefuseModalsThenEnd(0);
}

void Terminal::RefuseModalsThenEnd(int round)
{
    // A modal window's own loop ends only once this call has returned: the next look comes from
    // the event loop again. One that will not go (after many rounds) is left to the close.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && round < 200) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, m_pSignals.get(), [this, round] { RefuseModalsThenEnd(round + 1); });
        return;
    }
    if (auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame))
        frame->EndWithoutQuestions();
    else
        QCoreApplication::quit();
}

int Terminal::Finish()
{
    if (m_bFinished)
        return 0;
    m_bFinished = true;
    m_pSignals.reset();
    // A full check of a database still under way ends now: its connection goes before the
    // program's own, so that the last to close folds the log back and removes it.
    ldb::StopIntegrityWatch();
    const int rc = m_pApp->ExitInstance();
    SetKovaPlusDB(nullptr);
    gApp.m_pDB = nullptr;
    // What the session kept for the run goes with this terminal: the windows without a parent
    // that its tables hold (the logon status box, the index dialogs, ...) and its fonts. The
    // next terminal of the process starts from none of them.
    QList<QPointer<QWidget>> roots;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            roots.append(w);
    for (const QPointer<QWidget>& w : roots)
        delete w.data();
    gApp.DeleteFonts();
    return rc;
}

} // namespace kz::app
