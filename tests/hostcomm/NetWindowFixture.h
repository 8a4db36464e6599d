#pragma once
// What the network window tests share: windows that record what reaches them, messages with a
// numbered body, and a session set up as a logon would leave it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <mutex>
#include <vector>

#include "HostMessage.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "shell/CAppSession.h"
#include "shell/CUtilBlocks.h"
#include "shell/CUtility.h"

namespace nwtest {

using Bytes = std::vector<uint8_t>;

// A window that records every data block and every other message that reaches it, and the
// thread it was handled in.
class Sink : public KzWindow
{
public:
    struct Got
    {
        UINT message = 0;
        WPARAM wParam = 0;
        Bytes bytes;
        DWORD thread = 0;
        int16_t code() const { return bytes.size() >= 38 ? hostmsg::GetTransactionCode(bytes.data()) : 0; }
        int index() const { return bytes.size() >= 40 ? (bytes[38] << 8) | bytes[39] : -1; }
        uint16_t value() const { return LOWORD(wParam); }
    };

    explicit Sink(const char* name = "sink") { CreateEndpoint(QString::fromLatin1(name)); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DESTROY || message == WM_NCDESTROY)
            return KzWindow::WindowProc(message, wParam, lParam);
        Got g;
        g.message = message;
        g.wParam = wParam;
        g.thread = kz::GetCurrentThreadId();
        if (message == WM_DATA_BLOCK || message == WM_MESSAGE_LINE || message == WM_HOST_REQUEST) {
            auto block = reinterpret_cast<HGLOBAL>(lParam);
            void* p = nullptr;
            if (CUtilBlocks::LockBlock(block, &p)) {
                const auto* b = static_cast<const uint8_t*>(p);
                g.bytes.assign(b, b + HIWORD(wParam));
                CUtilBlocks::FreeBlock(block);
            }
        }
        std::lock_guard lock(m_mutex);
        m_got.push_back(std::move(g));
        return 1;
    }

    std::vector<Got> Blocks() const { return Only(WM_DATA_BLOCK); }
    std::vector<Got> Only(UINT message) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Got> out;
        for (const Got& g : m_got)
            if (g.message == message)
                out.push_back(g);
        return out;
    }
    size_t Count(UINT message = WM_DATA_BLOCK) const { return Only(message).size(); }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_got.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Got> m_got;
};

// A host message (internal form) whose body starts with a 16-bit number.
inline Bytes Numbered(int16_t code, int index, int length = 60)
{
    Bytes m = testhost::TestHost::MakeMessage(code, length);
    for (size_t i = 40; i < m.size(); ++i)
        m[i] = uint8_t(i);
    if (m.size() >= 40) {
        m[38] = uint8_t(index >> 8);
        m[39] = uint8_t(index);
    }
    return m;
}

// Runs the calling thread's messages until none is left, including those posted meanwhile.
inline void PumpAll()
{
    for (int i = 0; i < 1000 && kz::PumpMessages() > 0; ++i) {
    }
}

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
        s.loadShortDescCombo = [] {};
        s.refreshMessageWindows = [] {};
        s.saveCurrentTheme = [](int) {};
        CUtilSession::SetSessionServices(s);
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
