#include "StoryWorld.h"

#include "DemoLayout.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "logon/CLogon.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "msgwindows/CMessageWindow.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace story {

namespace {

// The answers a person gives to the boxes a logon may show.
std::vector<ScriptedUser::Rule> PersonsAnswers()
{
    return {
        // The self-trade-prevention question: keep the order-entry defaults as they are.
        {QStringLiteral("Self Trade Prevention"), QStringLiteral("No")},
    };
}

bool Write(const QString& key, const QString& name, const QString& value)
{
    return kz::Settings::createKey(key) && kz::Settings::writeValue(key, name, value);
}

// The settings a fresh installation has once its connection profiles are filled in: one
// profile per market, interactive TCP to the exchange's port, both broadcast circuits on the
// exchange's group joined on 127.0.0.1, drive C in the story's own folder.
bool SeedSettings(const testhost::DemoExchange& exchange, const QString& dataFolder, int firstMarket)
{
    const QString root = QString::fromLatin1(kz::reg::kRootKey);
    const QString app = QString::fromLatin1(kz::reg::kAppSettingsKey);
    bool ok = Write(root, QStringLiteral("DefaultMarket"), firstMarket == 1 ? QStringLiteral("ZORA") : QStringLiteral("CM"))
              && kz::Settings::createKey(QString::fromLatin1(kz::reg::kUserSettingsKey))
              && Write(app, QStringLiteral("CMDefault"), QStringLiteral("DemoCM"))
              && Write(app, QStringLiteral("ZORADefault"), QStringLiteral("DemoZORA"));
    for (int market = 0; market < 2; ++market) {
        const QString name = market == 0 ? QStringLiteral("CM") : QStringLiteral("ZORA");
        const QString profile = app + QStringLiteral("\\Demo") + name;
        const QString port = QString::number(exchange.InteractivePort(market));
        ok = ok && Write(profile, QStringLiteral("Market"), name)
             && Write(profile, QStringLiteral("LocalAddress"), QStringLiteral("KZDEMO0001"))
             && Write(profile, QStringLiteral("LocalIPAddress"), QStringLiteral("127.0.0.1"))
             && Write(profile, QStringLiteral("LogDrive"), QStringLiteral("C"))
             && Write(profile, QStringLiteral("ReportDrive"), QStringLiteral("C"))
             && Write(profile, QStringLiteral("InteractiveProtocol"), QStringLiteral("TCP"))
             && Write(profile, QStringLiteral("Interactive IP Address"), QStringLiteral("127.0.0.1"))
             && Write(profile, QStringLiteral("Interactive TCP Port"), port);
        for (const char* circuit : {"Primary", "Secondary"}) {
            const QString c = QString::fromLatin1(circuit);
            ok = ok && Write(profile, c + QStringLiteral("MarketProtocol"), QStringLiteral("UDP"))
                 && Write(profile, c + QStringLiteral("MarketAddressUDP"), QString::fromStdString(exchange.Group()))
                 && Write(profile, c + QStringLiteral("MarketCallDataUDP"), QString::number(exchange.BroadcastPort()));
        }
    }
    return ok && Write(QString::fromLatin1(kz::Paths::kDriveMapKey), QStringLiteral("C"), dataFolder);
}

IMessageWindow* MessageWindow()
{
    return dynamic_cast<IMessageWindow*>(gApp.GetTaskInfo(CMessageWindow::kWindowType, 0).pWnd);
}

} // namespace

StoryWorld::StoryWorld(const testhost::DemoExchange::Options& options, int firstMarket)
    : m_Options(options), m_nFirstMarket(firstMarket), m_pUser(std::make_unique<ScriptedUser>(PersonsAnswers()))
{
}

StoryWorld::~StoryWorld()
{
    // The terminal goes first (it joins its workers), then the exchange it talked to.
    if (m_pTerminal)
        m_pTerminal->Finish();
    m_pTerminal.reset();
    m_pUser.reset();
    m_pExchange.reset();
    QDir::setCurrent(QDir::tempPath());
}

bool StoryWorld::Start()
{
    if (!m_Dir.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return false;
    }
    const QString folder = m_Dir.path();
    QDir(folder).mkpath(QStringLiteral("config/KOVAZORA"));
    QDir(folder).mkpath(QStringLiteral("data"));
    // The single-instance lock, the settings and ".\appln.log" all stay in the story's folder.
    qputenv("KOVAZORA_LOCK_DIR", folder.toLocal8Bit());
    QDir::setCurrent(folder);
    kz::Settings::setStorageFolder(folder + QStringLiteral("/config/KOVAZORA"));

    m_pExchange = std::make_unique<testhost::DemoExchange>(m_Options);
    if (!m_pExchange->Start()) {
        m_strError = QStringLiteral("the demo exchange did not start");
        return false;
    }
    if (m_bSeedSettings && !SeedSettings(*m_pExchange, folder + QStringLiteral("/data"), m_nFirstMarket)) {
        m_strError = QStringLiteral("the settings could not be written");
        return false;
    }
    if (!m_bSeedSettings)
        Write(QString::fromLatin1(kz::Paths::kDriveMapKey), QStringLiteral("C"), folder + QStringLiteral("/data"));
    // The drive's databases as scripts/run.sh lays them out before the terminal's first start.
    QString error;
    if (!testhost::layout::LayOutDemoDatabases(folder + QStringLiteral("/data"), &error)) {
        m_strError = QStringLiteral("the demo's databases could not be laid out: ") + error;
        return false;
    }
    return Restart();
}

bool StoryWorld::Restart()
{
    if (m_pTerminal)
        m_pTerminal->Finish();
    m_pTerminal.reset();
    // A program that starts anew remembers no log line it wrote before: without this, a story
    // run again in the same process would find the lines it waits for held back as repeats.
    UtilLog::SetAppLogFile(QString());
    m_pTerminal = std::make_unique<kz::app::Terminal>();
    if (!m_pTerminal->Start()) {
        m_strError = QStringLiteral("the terminal did not start");
        return false;
    }
    return true;
}

CLogon* StoryWorld::LogonWindow()
{
    return dynamic_cast<CLogon*>(gApp.GetTaskInfo(CLogon::kWindowType, 0).pWnd);
}

bool StoryWorld::LogonWindowShown()
{
    CLogon* logon = LogonWindow();
    return logon && logon->isVisible();
}

bool StoryWorld::LogonWindowReady()
{
    CLogon* logon = LogonWindow();
    if (!logon || !logon->isVisible() || QApplication::activeModalWidget())
        return false;
    CGEdit* user = logon->Edit(CLogon::kUserId);
    return user && QApplication::focusWidget() == reinterpret_cast<QWidget*>(user);
}

bool StoryWorld::LoggedOn(int market)
{
    return gApp.m_MarketSession[market].m_bLoggedOn != 0;
}

bool StoryWorld::DownloadDone(int market)
{
    return gApp.m_MarketSession[market].m_bDownloadDone.load() != 0;
}

QStringList StoryWorld::MessageRows()
{
    QStringList rows;
    if (IMessageWindow* w = MessageWindow())
        for (int i = 0; i < w->GetRowCount(); ++i)
            rows << w->GetRowText(i);
    return rows;
}

bool StoryWorld::BannerShown(int market)
{
    const QString banner = QString::fromLatin1(market == 0 ? "CM - " : "ZORA - ")
                           + QStringLiteral("Message Area Download In Progress");
    IMessageWindow* w = MessageWindow();
    if (!w)
        return false;
    for (int i = 0; i < w->GetRowCount(); ++i)
        if (w->IsRowCentred(i) && w->GetRowText(i).contains(banner))
            return true;
    return false;
}

QString StoryWorld::FrameStatusText()
{
    auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    return frame ? frame->StatusText() : QString();
}

QString StoryWorld::DescribeScreen()
{
    CLogon* logon = LogonWindow();
    QWidget* focus = QApplication::focusWidget();
    auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    QStringList keys;
    if (frame)
        for (QAction* key : frame->AcceleratorActions())
            keys << key->shortcut().toString() + (key->isEnabled() ? QString() : QStringLiteral("(off)"));
    return QStringLiteral("logon window %1, focus on %2 (%3), modal %4, download in progress %5, status bar \"%6\", key table %7 (%8), logon status \"%9\", logged on %10/%11")
        .arg(!logon ? QStringLiteral("missing") : logon->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"))
        .arg(focus ? focus->objectName() : QString())
        .arg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle() : QStringLiteral("none"))
        .arg(int(gApp.m_bMsgDownloadInProgress.load()))
        .arg(FrameStatusText())
        .arg(frame ? frame->GetAcceleratorTable() : -1)
        .arg(keys.join(QLatin1Char(' ')))
        .arg(logon ? logon->GetStatusText() : QString())
        .arg(LoggedOn(0))
        .arg(LoggedOn(1));
}

bool StoryWorld::TypeLogon(const QString& user, const QString& member, const QString& password, int timeoutMs)
{
    if (!ScriptedUser::WaitUntil([] { return LogonWindowReady(); }, timeoutMs))
        return false;
    m_pUser->Type(user);
    m_pUser->Press(Qt::Key_Tab);
    m_pUser->Type(member);
    m_pUser->Press(Qt::Key_Tab);
    m_pUser->Type(password);
    m_pUser->Press(Qt::Key_Return);
    return true;
}

bool StoryWorld::FrameTakesKeys()
{
    auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    return frame && frame->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !gApp.m_bMsgDownloadInProgress.load();
}

void StoryWorld::BackToLogon()
{
    // A person presses Shift+L once the frame can take it: with a box still open the key goes to
    // the box, during a message download the frame refuses it, and the key is the frame's own
    // (not another window's), so it goes to the frame once that is the active window, as after a
    // click on it. A loaded machine may take a while to get there; the key itself is one press.
    ScriptedUser::WaitUntil([] { return FrameTakesKeys(); }, kStepMs);
    if (auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame); frame && !frame->isActiveWindow()) {
        frame->activateWindow();
        ScriptedUser::WaitUntil([frame] { return frame->isActiveWindow(); }, kStepMs);
    }
    m_pUser->Press(Qt::Key_L, Qt::ShiftModifier);
}

std::string StoryWorld::ReturnToTheLogonWindow(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The frame answers Shift+L at once, in the key's own event: the logon window shows or the
    // status bar says why not. A key that met a box opened in the same instant is pressed again
    // once the box is answered, as a person does.
    while (!LogonWindowShown()) {
        const int left = int(timeoutMs - clock.elapsed());
        if (left <= 0)
            return "the logon window never came back after Shift+L: " + Screen();
        if (!ScriptedUser::WaitUntil([] { return FrameTakesKeys() || LogonWindowShown(); }, left))
            continue;
        if (!LogonWindowShown())
            BackToLogon();
    }
    if (!ScriptedUser::WaitUntil([] { return LogonWindowReady(); }, std::max(1, int(timeoutMs - clock.elapsed()))))
        return "the logon window came back but never took the keyboard in User ID: " + Screen();
    return {};
}

bool StoryWorld::StoredSecurity(int32_t token, ldb_security_info* out)
{
    return gApp.m_pDB && out && gApp.m_pDB->GetSecurityInfo(token, out) == 0;
}

QString StoryWorld::AppLog() const
{
    QFile f(m_Dir.path() + QStringLiteral("/appln.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

CMarketWatch* StoryWorld::FirstMarketWatch()
{
    return dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
}

bool StoryWorld::DeskReady(int market)
{
    return LoggedOn(market) && DownloadDone(market) && FirstMarketWatch() && gApp.m_bRoutingHold == 0 &&
           CMarketWatch::RowsLoaded();
}

std::string StoryWorld::LogOnToDesk(const DemoUser& who, int timeoutMs)
{
    if (!TypeLogon(who, timeoutMs))
        return "the logon window never became ready: " + DescribeScreen().toStdString();
    const int market = who.market;
    // The logon's own boxes (the self-trade question opens before the logon is recorded) are
    // answered before the person starts work at the desk.
    if (!ScriptedUser::WaitUntil([market] { return DeskReady(market) && !QApplication::activeModalWidget(); }, timeoutMs))
        return "the desk never became ready: " + Screen();
    return {};
}

std::string StoryWorld::LogOnToBothDesks(const DemoUser& first, const DemoUser& second, int timeoutMs,
                                         const std::function<void()>& atSecondLogon)
{
    if (std::string failed = LogOnToDesk(first, timeoutMs); !failed.empty())
        return failed;
    if (std::string failed = ReturnToTheLogonWindow(timeoutMs); !failed.empty())
        return "the second logon: " + failed;
    if (atSecondLogon)
        atSecondLogon();
    if (!TypeLogon(second, timeoutMs))
        return "the second logon window never became ready: " + DescribeScreen().toStdString();
    if (!ScriptedUser::WaitUntil([] { return DeskReady(1) && DeskReady(0) && !QApplication::activeModalWidget(); }, timeoutMs))
        return "the desks of both markets never became ready: " + Screen();
    return {};
}

std::string StoryWorld::StartAnswering(const std::vector<ScriptedUser::Rule>& answers)
{
    m_pUser->AddRule(answer::kUploadOk);
    for (const ScriptedUser::Rule& rule : answers)
        m_pUser->AddRule(rule);
    return Start() ? std::string() : m_strError.toStdString();
}

std::string StoryWorld::StartAtDesk(const DemoUser& who, const std::vector<ScriptedUser::Rule>& answers)
{
    if (std::string failed = StartAnswering(answers); !failed.empty())
        return failed;
    return LogOnToDesk(who);
}

std::string StoryWorld::StartAtBothDesks(const DemoUser& first, const DemoUser& second,
                                         const std::vector<ScriptedUser::Rule>& answers)
{
    if (std::string failed = StartAnswering(answers); !failed.empty())
        return failed;
    return LogOnToBothDesks(first, second);
}

bool StoryWorld::TypeLogon(const DemoUser& who, int timeoutMs)
{
    return TypeLogon(QString::fromLatin1(who.id), QString::fromLatin1(who.member), QString::fromLatin1(who.password), timeoutMs);
}

std::string StoryWorld::Screen() const
{
    return DescribeScreen().toStdString() + "\n" + m_pUser->Transcript().toStdString();
}

void StoryWorld::PressOnTheWatch(int key, Qt::KeyboardModifiers modifiers)
{
    CMarketWatch* watch = FirstMarketWatch();
    if (watch && !QApplication::activeModalWidget()) {
        // As a click into the watch: its window comes forward and the watch takes the keyboard,
        // each in an event of its own, before the key follows.
        QPointer<CMarketWatch> alive(watch);
        watch->window()->activateWindow();
        watch->setFocus();
        ScriptedUser::WaitUntil(
            [alive] {
                QWidget* focus = QApplication::focusWidget();
                return !alive || !alive->isVisible() || QApplication::activeModalWidget() || (focus && (focus == alive || alive->isAncestorOf(focus)));
            },
            kStepMs);
    }
    m_pUser->Press(key, modifiers);
}

std::string StoryWorld::OtherScreen(const QSize& size)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return "no screen";
    const QSize shown = primary->geometry().size();
    if (shown == size)
        return {};
    return "the screen is " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
           "; this story runs on its own (ctest, or --gtest_filter naming it, or KZ_STORY_SCREEN)";
}

} // namespace story
