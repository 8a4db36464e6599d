#pragma once
// What the network window tests share: windows that record what reaches them, messages with a
// numbered body, and a session set up as a logon would leave it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <cstring>
#include <mutex>
#include <vector>

#include "hostcomm/HostMessage.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"
#include "support/HostMessages.h"
#include "support/RecordingWindow.h"

namespace nwtest {

using Bytes = std::vector<uint8_t>;

// A window that records every data block and every other message that reaches it, and the
// thread it was handled in. Message lines come as blocks too.
class Sink : public kztest::RecordingWindow
{
public:
    explicit Sink(const char* name = "sink") : RecordingWindow(name) {}

    std::vector<Got> Blocks() const { return Only(WM_DATA_BLOCK); }
    size_t Count(UINT message = WM_DATA_BLOCK) const { return RecordingWindow::Count(message); }

protected:
    bool CarriesBlock(UINT message) const override
    {
        return message == WM_MESSAGE_LINE || RecordingWindow::CarriesBlock(message);
    }
};

// Takes the main frame's part in a lost connection: records what reaches it and logs the lost
// market off in its own thread, as the frame does with WM_INTERACTIVE_LOST.
class FrameStandIn : public Sink
{
public:
    FrameStandIn() : Sink("frame") {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = Sink::WindowProc(message, wParam, lParam);
        if (message == WM_INTERACTIVE_LOST)
            ShellUtility().LogOffLostMarket(static_cast<u32>(wParam));
        return result;
    }
};

using kztest::Numbered;
using kztest::PumpAll;

inline u32 MaskOf(int kind) { return u32{1} << ((kind % 30) + 1); }

// The session as a logon leaves it, log and settings in a folder of the test's own, and the
// services the log-off needs that belong to other windows replaced by recorders.
class SessionFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    LogCapture capture;
    kz::MessageBoxRecorder boxes;
    long long blocksBefore = 0;
    std::vector<int> closedDatabases;
    int shortDescLoads = 0;
    // The thread that last saved a market's settings (the save reads the frame's toolbar).
    std::atomic<QThread*> settingsSavedIn{nullptr};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        SessionServices s;
        s.closeAllDatabases = [this](int market) { closedDatabases.push_back(market); };
        s.isTempWatchFilePresent = [](int) { return 0; };
        s.loadShortDescCombo = [this] { ++shortDescLoads; };
        s.frameSettings = [this] {
            settingsSavedIn = QThread::currentThread();
            return FrameSettingsState{};
        };
        s.refreshMessageWindows = [] {};
        s.saveCurrentTheme = [](int) {};
        CUtilSession::SetSessionServices(s);
        // Blocks an earlier test posted are delivered (and freed) before the count is taken, so a
        // test's block balance is its own whatever ran before it.
        kz::PumpMessages();
        blocksBefore = kz::LiveBlockCount();
    }

    void TearDown() override
    {
        kz::PumpMessages();
        CUtilSession::SetSessionServices({});
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    void LogOn(int market, bool downloadDone)
    {
        gApp.m_MarketSession[market].m_lUserId = 100 + market;
        gApp.m_MarketSession[market].m_bLoggedOn = 1;
        gApp.m_MarketSession[market].m_bDownloadDone = downloadDone ? 1 : 0;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const QString& t : boxes.texts())
            out.push_back(t.toStdString());
        return out;
    }
};

} // namespace nwtest
