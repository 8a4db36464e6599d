#pragma once
// A test session for the log-off dialog and the sign-off bar: a main frame, stand-ins for the
// logon window, the first message window and both interactive windows, settings in a temporary
// folder, scripted message boxes, and the markets' session records to log on.
#include "platform/KzServices.h"
#include "core/WindowTypes.h"
#include "logon/CLogOffDlg.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"

#include "core/CMD5.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "support/RecordingWindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace signoff_test {

// A window that keeps what reaches it and answers 0; WM_APPLY_SETTINGS is answered by `answer`
// (market), 1 without one.
struct Recorder : kztest::RecordingWindow {
    Recorder()
    {
        AnswerWith(WM_APPLY_SETTINGS, [this](WPARAM market, LPARAM) { return answer ? answer(int(market)) : 1; });
    }
    int Count(UINT message) const { return int(RecordingWindow::Count(message)); }
    // The texts that came with WM_OPEN_TASK, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Got& g : Only(WM_OPEN_TASK))
            texts.emplace_back(reinterpret_cast<const char*>(g.wParam));
        return texts;
    }
    std::function<LRESULT(int market)> answer;

protected:
    LRESULT Answer(UINT) const override { return 0; }
};

struct LogonStub : QWidget, KzWindow {
    LogonStub() { CreateEndpoint(); }
};

inline void Digest(const char* password, u8 (&digest)[16])
{
    CMD5().Compute(password, i32(std::strlen(password)), digest, CMD5::kModeCompute);
}

class SignOffSession : public ::testing::Test {
protected:
    static constexpr u32 kUser[2] = {101, 202};

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        kz::Settings::setStorageFolder(m_dir.path());
        UtilLog::SetAppLogFile(m_dir.filePath("appln.log"));
        gApp.ResetForTest();
        gApp.m_nCurrentMarket = 0;
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_lCurrentUserId = kUser[0];
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.m_bTerminalLocked = 0;
        gApp.m_bSignOffInProgress = 0;
        gApp.m_bLogonWindowActive = 0;
        gApp.m_bPwdDigestValid = 1;
        for (int m = 0; m < 2; ++m)
            gApp.m_MarketUser[m] = MarketUserKey{kUser[m], 0, 0};

        SessionServices s;
        s.isTempWatchFilePresent = [](int) { return 0; };
        s.closeAllDatabases = [this](int market) { m_closed.push_back(market); };
        s.loadShortDescCombo = [] {};
        s.saveCurrentTheme = [](int) {};
        s.refreshMessageWindows = [] {};
        CUtilSession::SetSessionServices(s);

        m_frame = std::make_unique<CKOVAMain>();
        ASSERT_TRUE(m_frame->CreateEndpoint());
        m_frame->SetAcceleratorTable(128);
        gApp.m_pMainFrame = m_frame.get();
        m_logon.setEnabled(false);
        ASSERT_EQ(gApp.RegisterWindow(WindowType::Logon, &m_logon), 0);
        ASSERT_EQ(gApp.RegisterWindow(WindowType::MessageWindow, &m_messages), 0);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &m_interactive[0]);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_interactive[1]);
    }

    void TearDown() override
    {
        FinishFrame();
        kz::PumpMessages();
        CUtilSession::SetSessionServices({});
        gApp.ResetForTest();
        gApp.m_bTerminalLocked = 0;
        gApp.m_bSignOffInProgress = 0;
        gApp.m_bLogonWindowActive = 0;
        gApp.m_bPwdDigestValid = 0;
        // The session reset keeps the users of the registry's user keys.
        gApp.m_MarketUser[0] = gApp.m_MarketUser[1] = MarketUserKey{};
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    // A clean session between the cases of one test: a new frame, every market logged off,
    // the stand-ins' records and the boxes emptied.
    void ResetSession()
    {
        FinishFrame();
        kz::PumpMessages();
        for (int m = 0; m < 2; ++m)
            gApp.m_MarketSession[m].Initialise();
        m_messages.Clear();
        m_interactive[0].Clear();
        m_interactive[1].Clear();
        m_logon.setEnabled(false);
        m_boxes.clear();
        m_closed.clear();
        m_shortDescLoads = 0;
        gApp.m_bLogonWindowActive = 0;
        gApp.m_bTerminalLocked = 0;
        gApp.m_bSignOffInProgress = 0;
        m_frame = std::make_unique<CKOVAMain>();
        ASSERT_TRUE(m_frame->CreateEndpoint());
        m_frame->SetAcceleratorTable(128);
        gApp.m_pMainFrame = m_frame.get();
    }

    // Logs a market on with a trader name (host text, blank-padded) and a password digest.
    void LogOn(int market, const char* trader = "TRADER", const char* password = nullptr)
    {
        CMarketSession& s = gApp.m_MarketSession[market];
        s.m_bLoggedOn = 1;
        s.m_lUserId = kUser[market];
        std::memset(s.m_szTraderName, ' ', 25);
        s.m_szTraderName[25] = '\0';
        std::memcpy(s.m_szTraderName, trader, std::min<std::size_t>(std::strlen(trader), 25));
        std::memset(s.m_byPwdDigest, 0, sizeof s.m_byPwdDigest);
        if (password)
            Digest(password, s.m_byPwdDigest);
    }
    bool LoggedOn(int market) const { return gApp.m_MarketSession[market].m_bLoggedOn != 0; }

    bool FramePostedLogOff() const
    {
        kz::Msg posted;
        return m_frame && kz::PeekPostedMessage(m_frame->GetSafeHwnd(), WM_LOGOFF, WM_LOGOFF, &posted);
    }
    int Accelerators() const { return m_frame ? m_frame->GetAcceleratorTable() : 0; }

    // Lets the posted texts reach the message window. The frame goes first: what it would do
    // with WM_LOGOFF is the frame's own business, not the log-off's.
    std::vector<std::string> MessageTexts()
    {
        FinishFrame();
        kz::PumpMessages();
        return m_messages.Texts();
    }

    QString Log() const
    {
        QFile f(m_dir.filePath("appln.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    void FinishFrame()
    {
        if (!m_frame)
            return;
        gApp.m_pMainFrame = nullptr;
        m_frame->DestroyWindow();
        m_frame.reset();
    }

    QTemporaryDir m_dir;
    kz::MessageBoxRecorder m_boxes;
    std::unique_ptr<CKOVAMain> m_frame;
    LogonStub m_logon;
    Recorder m_messages;
    Recorder m_interactive[2];
    std::vector<int> m_closed;
    int m_shortDescLoads = 0;
    bool m_bOffline = false;
    // Order processing's side of the log-off, as the test sets it.
    struct Peers : kz::LogOffPeers {
        explicit Peers(SignOffSession* owner) : session(owner) {}
        SignOffSession* session;
        bool OfflineEntryActive() override { return session->m_bOffline; }
        void ReloadShortDescriptions() override { ++session->m_shortDescLoads; }
    } m_peers{this};
    kz::Installed<kz::LogOffPeers> m_peersIn{&m_peers};
};

} // namespace signoff_test
