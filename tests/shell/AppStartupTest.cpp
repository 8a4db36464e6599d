/*
 * Drives the application object through startup and shutdown: a refused second instance, the
 * splash flag on the command line, a first start that writes defaults, and a configured start that
 * brings up the main frame, five worker threads, broadcast circuits and the logon window. The
 * fixture points settings storage and the single-instance lock directory at fresh temporary
 * folders. It resets the global gApp before and after each test, so counters and flags never carry
 * over. configure writes the smallest settings tree a configured start reads, and message boxes
 * are recorded rather than shown.
 */
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CSplashWnd.h"
#include "platform/KzMessageBox.h"
#include "platform/KzSingleInstance.h"
#include "platform/KzWindow.h"
#include "session/SessionCoreView.h"
#include "core/CSysTime.h"
#include "core/WindowTypes.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"

#include <gtest/gtest.h>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QThread>

namespace kzt_app_startup_test {

namespace {

class AppStartup : public ::testing::Test {
protected:
    // gApp is reset after storage and the lock folder are redirected, so nothing it resets can
    // touch the real settings.
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        kz::Settings::setStorageFolder(settingsDir.path());
        qputenv("KOVAZORA_LOCK_DIR", lockDir.path().toLocal8Bit());
        gApp.ResetForTest();
    }
    // Undoes SetUp's environment variable and storage folder, then resets gApp again for whatever
    // test runs next.
    void TearDown() override
    {
        qunsetenv("KOVAZORA_LOCK_DIR");
        kz::Settings::setStorageFolder(QString());
        gApp.ResetForTest();
    }
    // Both default-host values name the TestHost profile, whose two protocol values pick each
    // market's broadcast transport; the tests below show "X25" for both gives two broadcast
    // circuits and empty strings give none.
    void configure(const QString& primary, const QString& secondary)
    {
        const QString root = CAppRegistry::RootKey();
        const QString app = CAppRegistry::AppSettingsKey();
        kz::Settings::createKey(app);
        kz::Settings::createKey(CAppRegistry::UserSettingsKey());
        kz::Settings::writeValue(root, "DefaultMarket", "ZORA");
        kz::Settings::writeValue(app, "ZORADefault", "TestHost");
        kz::Settings::writeValue(app, "CMDefault", "TestHost");
        const QString profile = kz::Settings::joinKey(app, "TestHost");
        kz::Settings::createKey(profile);
        kz::Settings::writeValue(profile, "PrimaryMarketProtocol", primary);
        kz::Settings::writeValue(profile, "SecondaryMarketProtocol", secondary);
        kz::Settings::writeValue(profile, "LogDrive", "C");
    }
    QTemporaryDir settingsDir;
    QTemporaryDir lockDir;
    // The recorder exists for the whole test body, so it holds every box shown during
    // InitInstance.
    kz::MessageBoxRecorder boxes;
};

// Holding the lock under the app's own single-instance name stands in for a running copy;
// InitInstance must fail, create no frame and show exactly one box.
TEST_F(AppStartup, SecondInstanceIsRefusedBeforeAnyWindowExists)
{
    kz::SingleInstanceLock running(CKOVAPLUSApp::SingleInstanceName());
    ASSERT_TRUE(running.acquired());
    CKOVAPLUSApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "APPLICATION ALREADY RUNNING");
}

// Only an exact "/Embedding" or "-automation" after the first argument turns the splash off; the
// first argument is skipped as the program name, and a bare word or a longer spelling does not
// match.
TEST(CommandLine, OnlyEmbeddingOrAutomationTurnTheSplashOff)
{
    struct Case { QStringList args; bool splash; };
    const Case cases[] = {
        {{"kovazora"}, true},
        {{}, true},
        {{"kovazora", "/Embedding"}, false},
        {{"kovazora", "-automation"}, false},
        {{"kovazora", "/p", "orders.txt"}, true},
        {{"kovazora", "Embedding"}, true}, // a file name, not a flag
        {{"/Embedding"}, true},            // the program's own name is never read
        {{"kovazora", "/Embeddingx"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKOVAPLUSApp::ParseCommandLine(c.args).m_bShowSplash, c.splash) << c.args.join(' ').toStdString();
}

// The splash is disabled beforehand, and InitInstance enables it again from the command line, yet
// still shows no splash window.
TEST_F(AppStartup, StartUpRecordsTheSplashFlagAndShowsNoSplash)
{
    CSplashWnd::EnableSplashScreen(false);
    configure("X25", "X25");
    CKOVAPLUSApp app;
    ASSERT_TRUE(app.InitInstance());
    // The test program has no flag that turns it off.
    EXPECT_TRUE(CSplashWnd::IsEnabled());
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    app.ExitInstance();
    CSplashWnd::EnableSplashScreen(false);
}

// Without configure the settings are empty, so startup takes the first-start path: it writes the
// user settings key and the version, ends on a "System Configuration" dialog, returns false and
// starts no worker.
TEST_F(AppStartup, FirstStartWritesDefaultsShowsConfigurationAndEnds)
{
    CKOVAPLUSApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(gApp.m_bFirstStart, 1);
    EXPECT_TRUE(kz::Settings::keyExists(CAppRegistry::UserSettingsKey()));
    EXPECT_EQ(kz::Settings::readValue(CAppRegistry::AppSettingsKey(), "Version"), "1.33.0");
    const auto recorded = boxes.boxes();
    ASSERT_FALSE(recorded.empty());
    EXPECT_TRUE(recorded.back().dialog);
    EXPECT_EQ(recorded.back().text, "System Configuration");
    EXPECT_EQ(gApp.GetThread(1), nullptr);
}

// A configured start maximizes a frame that has no menu widget, registers one main-frame task, and
// gives each of workers 1 to 5 a live window; after ExitInstance every thread slot is empty again.
TEST_F(AppStartup, ConfiguredStartOpensFrameAndFiveWorkersThenJoinsThemOnExit)
{
    configure("X25", "X25");
    CKOVAPLUSApp app;
    ASSERT_TRUE(app.InitInstance());
    CKOVAMain* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame->menuWidget(), nullptr);
    EXPECT_EQ(frame->GetAcceleratorTable(), 143);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::KOVAMain), 1);
    std::vector<QThread*> workers;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_NE(gApp.GetThread(i), nullptr) << i;
        EXPECT_TRUE(kz::IsWindow(gApp.GetThreadWindow(i))) << i;
        workers.push_back(gApp.GetThread(i));
    }
    // Both markets on X.25: two broadcast windows come up in worker 1.
    ASSERT_TRUE(kz::PumpUntil([] { return gApp.m_nBroadcastCircuits == 2; }, 60000));
    app.ExitInstance();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(gApp.GetThread(i), nullptr);
}

// With both circuits up and the flag cleared, a WM_BROADCAST_UP with wParam 1 requests nothing,
// while the one with wParam 0 requests the logon window and sets the waiting and active flags to
// 1.
TEST_F(AppStartup, LogonWindowWaitsForEveryBroadcastLink)
{
    configure("X25", "X25");
    CKOVAPLUSApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(kz::PumpUntil([] { return gApp.m_nBroadcastCircuits == 2; }, 60000));
    CKOVAMain* frame = app.MainFrame();
    gApp.m_bLogonWindowActive = 0;
    kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 1, 0);
    EXPECT_FALSE(frame->LogonWindowRequested());
    EXPECT_EQ(gApp.m_bLogonWindowActive, 0);
    kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 0, 0);
    EXPECT_TRUE(frame->LogonWindowRequested());
    EXPECT_EQ(gApp.m_bLogonWaiting, 1);
    // Offered for a logon: the first logon is recorded when it completes.
    EXPECT_EQ(gApp.m_bLogonWindowActive, 1);
    app.ExitInstance();
}

// Empty protocol values bring up no broadcast circuit, but the logon window is still requested, so
// it does not depend on any link coming up.
TEST_F(AppStartup, UnknownBroadcastProtocolStillOpensTheLogonWindow)
{
    configure("", "");
    CKOVAPLUSApp app;
    ASSERT_TRUE(app.InitInstance());
    CKOVAMain* frame = app.MainFrame();
    ASSERT_TRUE(kz::PumpUntil([&] { return frame->LogonWindowRequested(); }, 60000));
    EXPECT_EQ(gApp.m_nBroadcastCircuits, 0);
    app.ExitInstance();
}

} // namespace

namespace {

TEST_F(AppStartup, HostClockTicksWhileTheFrameIsUp)
{
    configure("X25", "X25");
    CKOVAPLUSApp app;
    ASSERT_TRUE(app.InitInstance());
    // The clock text has a fixed width of eight characters, and the test waits until a later
    // reading differs from this first one.
    const std::string first = HostClock().GetTimeText();
    EXPECT_EQ(first.size(), 8u);
    // The frame's one-second timer moves the clock on without anybody calling it.
    EXPECT_TRUE(kz::PumpUntil([&] { return HostClock().GetTimeText() != first; }, 60000));
    app.ExitInstance();
}

} // namespace

} // namespace kzt_app_startup_test
