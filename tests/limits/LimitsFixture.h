/*
 * Sets up the limits tests in a fixed order. SetUp points settings storage and the application log
 * into a per-test temporary folder, logs on market 1 and then market 0, and makes market 1
 * current. Only then does it record the live block count and install the two RequestSink windows.
 * TearDown undoes these steps in reverse and requires the block count to be back where it started.
 * The helpers build replies byte by byte, post them to a page through PostBlockToWindow as a data
 * block, and read or write files in the temporary folder.
 */
#pragma once
// What the limits tests share: both markets logged on for member "AB12", stand-ins for the
// markets' interactive windows that record the requests posted to them, and replies handed to
// a page as the interactive window would post them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"
#include "support/HostMessages.h"
#include "support/RecordingWindow.h"

namespace limitstest {

using Bytes = std::vector<uint8_t>;

class RequestSink : public kztest::RecordingWindow
{
public:
    RequestSink() : RecordingWindow("requests") {}
    std::vector<Bytes> Requests(int16_t code = 0) const { return BlocksOf(WM_HOST_REQUEST, code); }

protected:
    // Only WM_HOST_REQUEST is recorded, so Requests sees nothing else posted to the sink.
    bool Records(UINT message) const override { return message == WM_HOST_REQUEST; }
};

// Runs the platform's queued posts first and then Qt's events. A posted block and the Qt work it
// triggers both finish before the test checks.
inline void PumpAll()
{
    kztest::PumpAll();
    QApplication::processEvents();
}

inline std::string Text(const Bytes& m, size_t at, size_t n)
{
    // Returns an empty string when fewer than at + n bytes exist. A short message then fails the
    // comparison instead of being read past its end.
    return at + n <= m.size() ? std::string(reinterpret_cast<const char*>(m.data() + at), n) : std::string();
}

inline double F64At(const Bytes& m, size_t at) { return hostmsg::ByteReader(m.data(), m.size()).F64(at); }

class LimitsFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    kz::MessageBoxRecorder boxes;
    std::unique_ptr<RequestSink> net[2];
    long long blocksBefore = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        // Both sessions are user type 4 on branch 7. Market 1 uses user 4000 and market 0 uses
        // user 5000.
        LogOn(1, 4000, 4);
        LogOn(0, 5000, 4);
        gApp.m_nCurrentMarket = 1; // the lending market logged on last
        // The count is taken before the sinks exist. TearDown compares it after they are
        // destroyed, so any block a test leaves alive fails the check.
        blocksBefore = kz::LiveBlockCount();
        for (int m = 0; m < 2; ++m) {
            net[m] = std::make_unique<RequestSink>();
            // Sink 0 goes into the InteractiveCM slot and sink 1 into the InteractiveZORA slot.
            gApp.SetNetworkWindow(m == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA,
                                  net[m].get());
        }
    }

    void TearDown() override
    {
        // Pumping before the sinks are detached lets queued posts reach them and free their
        // blocks. Pumping again after they are destroyed lets anything left over be freed too.
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        net[0].reset();
        net[1].reset();
        PumpAll();
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore) << "every request and reply block is freed";
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    static void LogOn(int market, uint32_t user, int16_t type, int16_t branch = 7)
    {
        CMarketSession& s = gApp.m_MarketSession[market];
        s.m_lUserId = user;
        s.m_lSignOnUserId = user;
        s.m_nUserType = type;
        s.m_nBranchId = branch;
        // The literal is six bytes with its own terminator, so the broker id is AB12 followed by
        // two zero bytes.
        std::memcpy(s.m_szBrokerId, "AB12\0", 6);
        s.m_bLoggedOn = 1;
        s.m_bBulkUploadSelected = 1;
        s.m_wLimitsValue = 0;
    }

    // A reply as the interactive window posts it (header in processor order).
    static Bytes Reply(int16_t code, int length, int16_t error = 0) { return kztest::HostMessage(code, length, error); }

    // A user list reply (5127) of the given ids, as the user and order limits pages receive it.
    static Bytes UserList(std::vector<uint32_t> ids)
    {
        // The count goes at 38, and each id as a four-byte big-endian value from 46. Three ids
        // make a 58-byte message.
        Bytes m = Reply(5127, int(46 + 4 * ids.size()));
        hostmsg::PutU16BE(m.data() + 38, uint16_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            hostmsg::PutU32BE(m.data() + 46 + 4 * i, ids[i]);
        return m;
    }

    // An error reply with its text at 50.
    static Bytes ErrorReply(int16_t code, int16_t error, const std::string& text)
    {
        Bytes m = Reply(code, 178, error);
        // The 128-byte text area is blank-filled and the text cut at 128 bytes. The length 178 is
        // 50 plus 128.
        std::memset(m.data() + 50, ' ', 128);
        std::memcpy(m.data() + 50, text.data(), std::min<size_t>(128, text.size()));
        return m;
    }

    void Deliver(KzWindow& page, const Bytes& reply, int market = 1)
    {
        // The 16-bit parameter is 0x0100 with the market in its low byte, so market 1 gives
        // 0x0101. The post must return 1, or the test stops.
        ASSERT_EQ(gApp.m_Utility.PostBlockToWindow(page.GetSafeHwnd(), static_cast<u16>(WM_DATA_BLOCK),
                                                   static_cast<u16>(0x0100 | market), reply.data(),
                                                   static_cast<i16>(reply.size())),
                  1u);
        PumpAll();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A failed open is reported, but the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty instead of failing here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace limitstest
