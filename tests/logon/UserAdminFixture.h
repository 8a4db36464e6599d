#pragma once
// What the user-administration dialog tests share: the lending market's session of a corporate
// manager, a stand-in for its interactive window that records the requests posted to it, and
// replies delivered to a dialog as the interactive window would post them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "hostcomm/HostMessage.h"
#include "TestHost.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "support/HostMessages.h"
#include "support/RecordingWindow.h"

namespace useradmintest {

using Bytes = std::vector<uint8_t>;

// Records the requests posted to it, as the interactive window would receive them.
class RequestSink : public kztest::RecordingWindow
{
public:
    RequestSink() : RecordingWindow("requests") {}
    // Every request, or those of one transaction code.
    std::vector<Bytes> Requests(int16_t code = 0) const { return BlocksOf(WM_HOST_REQUEST, code); }

protected:
    bool Records(UINT message) const override { return message == WM_HOST_REQUEST; }
};

inline void PumpAll()
{
    kztest::PumpAll();
    QApplication::processEvents();
}

// A user-id list reply: `count` announced, the ids that follow (possibly fewer).
inline Bytes ListReply(int16_t code, uint16_t count, const std::vector<uint32_t>& ids)
{
    Bytes m = kztest::HostMessage(code, int(46 + ids.size() * 4));
    hostmsg::PutU16BE(m.data() + 38, count);
    for (size_t i = 0; i < ids.size(); ++i)
        hostmsg::PutU32BE(m.data() + 46 + i * 4, ids[i]);
    return m;
}

// A reply carrying a user id at 38.
inline Bytes UserReply(int16_t code, uint32_t user, int16_t error = 0, int length = 42)
{
    Bytes m = kztest::HostMessage(code, length, error);
    hostmsg::PutU32BE(m.data() + 38, user);
    return m;
}

inline std::string Text(const Bytes& m, size_t at, size_t n)
{
    return at + n <= m.size() ? std::string(reinterpret_cast<const char*>(m.data() + at), n) : std::string();
}

// The lending market logged on by corporate manager 4000 of member "AB12" (branch 7); the
// capital market by user 5000.
class UserAdminFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kSelfZORA = 4000;
    static constexpr uint32_t kSelfCM = 5000;

    QTemporaryDir dir;
    kz::MessageBoxRecorder boxes;
    std::unique_ptr<RequestSink> net;
    long long blocksBefore = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        LogOn(4);
        blocksBefore = kz::LiveBlockCount();
        net = std::make_unique<RequestSink>();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, net.get());
    }

    void TearDown() override
    {
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        net.reset();
        PumpAll();
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore) << "every request and reply block is freed";
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    void LogOn(int16_t userType)
    {
        CMarketSession& zora = gApp.m_MarketSession[1];
        zora.m_lUserId = kSelfZORA;
        zora.m_nUserType = userType;
        zora.m_nBranchId = 7;
        std::memcpy(zora.m_szBrokerId, "AB12\0", 6);
        zora.m_bLoggedOn = 1;
        CMarketSession& cm = gApp.m_MarketSession[0];
        cm.m_lUserId = kSelfCM;
        cm.m_bLoggedOn = 1;
    }

    // Hands a reply to a dialog as the interactive window does (market 1, interactive channel).
    void Deliver(KzWindow& dialog, const Bytes& reply)
    {
        ASSERT_EQ(gApp.m_Utility.PostBlockToWindow(dialog.GetSafeHwnd(), static_cast<u16>(WM_DATA_BLOCK), 0x0101,
                                                   reply.data(), static_cast<i16>(reply.size())),
                  1u);
        PumpAll();
    }

    QString AppLog() const
    {
        QFile f(dir.filePath("appln.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace useradmintest
