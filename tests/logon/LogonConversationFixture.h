#pragma once
// What the logon conversation tests share: windows that record what reaches them (the markets'
// interactive windows, the broadcast windows, the main frame), a real database in a temporary
// folder with faults to order, and host replies built field by field.
#include "session/SessionDatabase.h"
#include "logon/LogonConversation.h"
#include "logon/CLogonHelperZORA.h"
#include "logon/LogonCipher.h"

#include "localdb/CRDMDB.h"
#include "hostcomm/HostMessage.h"
#include "localdb/LdbHooks.h"
#include "platform/recordstore/Task.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "support/HostMessages.h"
#include "support/RecordingWindow.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace logonconv {

using Bytes = std::vector<uint8_t>;

// The markets' interactive and broadcast windows and the main frame: they record what reaches them.
using Sink = kztest::RecordingWindow;

// The real database with faults to order and its range-status calls recorded.
class LogonDB : public CRDMDB
{
public:
    std::optional<int16_t> dayResult;
    std::optional<int16_t> integrityResult;
    std::vector<std::tuple<int16_t, int32_t, int32_t, int32_t>> statusCalls;

    int16_t InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex) override
    {
        return dayResult ? *dayResult : CRDMDB::InitialiseFilesAndIdvDB(storedDay, currentDay, dbIndex);
    }
    int16_t CheckDatabaseIntegrity(int16_t dbIndex) override
    {
        return integrityResult ? *integrityResult : CRDMDB::CheckDatabaseIntegrity(dbIndex);
    }
    int16_t UpdateSecStatus(int16_t status, int32_t market, int32_t firstToken, int32_t endToken) override
    {
        statusCalls.emplace_back(status, market, firstToken, endToken);
        return CRDMDB::UpdateSecStatus(status, market, firstToken, endToken);
    }
};

// Stands in for the logon window: every data block goes to the conversation of its market, as
// the logon window hands it on; the codes, the answers and the status each left are kept.
class LogonStandIn : public KzWindow
{
public:
    LogonStandIn(CLogonHelper* cm, CLogonHelper* zora) : m_helpers{cm, zora}
    {
        CreateEndpoint(QStringLiteral("logon stand-in"));
    }
    ~LogonStandIn() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DATA_BLOCK)
            return KzWindow::WindowProc(message, wParam, lParam);
        const int market = (wParam & 0xFF) == 1 ? 1 : 0;
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) {
            Bytes copy(p, p + n);
            codes.push_back(hostmsg::GetTransactionCode(copy.data()));
            CLogonHelper& h = *m_helpers[market];
            results.push_back(h.ProcessReply(copy.data(), copy.size()));
            if (h.HasStatus()) {
                lastStatusCode = h.GetStatusCode();
                lastStatusText = h.GetStatusText() ? h.GetStatusText() : "";
                statusTexts.push_back(lastStatusText);
            }
        });
        return 1;
    }

    std::vector<int16_t> codes;
    std::vector<int> results;
    std::vector<std::string> statusTexts;
    int lastStatusCode = 0;
    std::string lastStatusText;

private:
    CLogonHelper* m_helpers[2];
};

using kztest::HostMessage;
using kztest::PutText;

struct SignOnFields
{
    uint32_t logTime = 1000000;
    uint32_t userId = 4711;
    int16_t userType = 0;
    const char* member = "AB123";
    const char* name = "ORIN VELDO";
    const char* trader = "DESK TWO";
    int16_t branch = 7;
    uint32_t batchEnd = 86400 * 3;
    uint64_t areaStart = 0x0102030405060708ull;
    uint8_t typeFlags = 0xA0;  // types 1 and 3
};

// A 2301 in the capital market's clear layout, with the passwords echoed at 42 and 50.
inline Bytes SignOnReply(const SignOnFields& f = {}, int16_t error = 0)
{
    Bytes m = HostMessage(2301, 210, error);
    std::memcpy(m.data() + hostmsg::kOffLogTime, &f.logTime, 4);
    hostmsg::PutU32BE(&m[38], f.userId);
    PutText(&m[42], 8, "OLDPASS1");
    PutText(&m[50], 8, "NEWPASS2");
    if (error != 0) {
        PutText(&m[50], 128, "Invalid user or password. Try again");
        return m;
    }
    PutText(&m[58], 26, f.name);
    PutText(&m[88], 5, f.member);
    hostmsg::PutU16BE(&m[94], static_cast<uint16_t>(f.branch));
    hostmsg::PutU32BE(&m[100], f.batchEnd);
    hostmsg::PutU16BE(&m[156], static_cast<uint16_t>(f.userType));
    for (int i = 0; i < 8; ++i)
        m[158 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(f.areaStart >> (56 - 8 * i));
    m[180] = 'A';
    m[181] = 'Y';
    m[182] = f.typeFlags;
    PutText(&m[184], 25, f.trader);
    return m;
}

// The lending market's form of a sign-on reply: the clear body enciphered with the reply key.
inline Bytes EncipherSignOnReply(const Bytes& clear)
{
    Bytes header(clear.begin(), clear.begin() + hostmsg::kHeaderSize);
    for (int i = 0; i < 8; ++i)
        header[static_cast<std::size_t>(20 + i)] = static_cast<uint8_t>(0x41 + i * 5);
    char key[kz::logon::kKeyTextSize] = {};
    BuildLogonCipherKey(key, header.data() + 20);
    const int body = static_cast<int>(clear.size()) - hostmsg::kHeaderSize;
    Bytes cipher(static_cast<std::size_t>(body) + 16);
    int len = static_cast<int>(cipher.size()), pad = 0;
    EXPECT_EQ(EncryptBlocksAes256(clear.data() + hostmsg::kHeaderSize, body, cipher.data(), &len, &pad, key), 0);
    Bytes out = header;
    out.insert(out.end(), cipher.begin(), cipher.begin() + len);
    hostmsg::SetMessageLength(out.data(), static_cast<int16_t>(out.size()));
    return out;
}

// A 1601 with the stream byte, four status words and the fields after them.
inline Bytes SystemInfoReply(uint8_t streams, std::array<int16_t, 4> status, uint16_t autoLock = 900,
                             uint8_t flags = 0x18, int16_t code = 1601)
{
    Bytes m = HostMessage(code, 210);
    m[hostmsg::kOffAlpha] = streams;
    for (int k = 0; k < 4; ++k)
        hostmsg::PutU16BE(&m[38 + 2 * static_cast<std::size_t>(k)], static_cast<uint16_t>(status[static_cast<std::size_t>(k)]));
    hostmsg::PutU32BE(&m[46], 0x01020304);
    for (int k = 0; k < 8; ++k)
        hostmsg::PutU16BE(&m[50 + 2 * static_cast<std::size_t>(k)], static_cast<uint16_t>(100 + k));
    hostmsg::PutU16BE(&m[66], autoLock);
    hostmsg::PutU32BE(&m[68], 68);
    hostmsg::PutU32BE(&m[72], 72);
    hostmsg::PutU16BE(&m[76], 76);
    m[78] = flags;
    hostmsg::PutU16BE(&m[80], 80);
    hostmsg::PutU16BE(&m[82], 3);
    hostmsg::PutU16BE(&m[84], 84);
    return m;
}

// A bitwise CRC over the text, seeded, without inversions: the checksum of the 1600 request
// worked out without the table.
inline uint32_t BitwiseCrc(const std::string& text, uint32_t seed)
{
    uint32_t c = seed;
    for (unsigned char b : text) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

inline constexpr const char* kLocalAddress = "KZTERM07";

class ConvTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string folder;
    LogonDB db;
    kztest::TempDatabases dbs{db};
    Sink net0{"cm interactive"}, net1{"zora interactive"}, bcast0{"cm broadcast"}, bcast1{"zora broadcast"};
    Sink frame{"main frame"};
    kz::MessageBoxRecorder boxes;
    std::vector<std::string> opens;
    int openResult = 1;

    void SetUp() override
    {
        InstallRestoreHooks();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/db";
        kz::Settings::setStorageFolder(dir.path());
        RegisterDataBlockMessages();
        gApp.ResetForTest();
        // The users' settings of both markets live under keys the installation makes.
        for (int m = 0; m < 2; ++m)
            ASSERT_TRUE(kz::Settings::createKey(CAppRegistry::MarketUserKey(m)));
        dbs.InstallEnvironment();
        ASSERT_TRUE(dbs.Open(folder, std::chrono::milliseconds(200)));
        gApp.m_pDB = &db;
        gApp.SetNetworkWindow(0, &net0);
        gApp.SetNetworkWindow(1, &net1);
        gApp.SetNetworkWindow(2, &bcast0);
        gApp.SetNetworkWindow(3, &bcast1);
        gApp.m_pMainFrame = &frame;
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LocalAddress, QString::fromLatin1(kLocalAddress));
            gApp.m_MarketSession[m].Initialise();
        }
        kz::logon::SetLogonDatabaseOpener(
            {[this](int m) {
                 opens.push_back("common" + std::to_string(m));
                 return openResult;
             },
             [this](int m) {
                 opens.push_back("individual" + std::to_string(m));
                 return openResult;
             }});
    }

    void TearDown() override
    {
        kz::PumpMessages();
        kz::logon::SetLogonDatabaseOpener({});
        for (int slot = 0; slot < 4; ++slot)
            gApp.SetNetworkWindow(slot, nullptr);
        gApp.m_pMainFrame = nullptr;
        gApp.m_pDB = nullptr;
        // The sign-on names the markets' users; the session's reset keeps them, and a later test
        // would read and write the settings of this test's user.
        for (int m = 0; m < 2; ++m) {
            gApp.m_MarketSession[m].Initialise();
            gApp.m_MarketUser[m] = MarketUserKey{};
        }
        gApp.ResetForTest();
        // The conversation names the users (and a manager's dealer) for the registry's user keys;
        // the session reset keeps them, so they go here.
        gApp.m_MarketUser[0] = gApp.m_MarketUser[1] = MarketUserKey{};
        dbs.Close();
        kz::Settings::setStorageFolder(QString());
    }

    Sink& Net(int market) { return market == 0 ? net0 : net1; }
    // Forgets the requests sent so far, those still on their way included.
    void ClearRequests(int market)
    {
        kz::PumpMessages();
        Net(market).Clear();
    }

    // The requests the market's interactive window received, oldest first.
    std::vector<Bytes> Requests(int market)
    {
        kz::PumpMessages();
        std::vector<Bytes> out;
        for (const auto& g : Net(market).Only(WM_HOST_REQUEST))
            out.push_back(g.bytes);
        return out;
    }
    std::vector<int16_t> RequestCodes(int market)
    {
        std::vector<int16_t> out;
        for (const Bytes& r : Requests(market))
            out.push_back(r.size() >= 38 ? hostmsg::GetTransactionCode(r.data()) : 0);
        return out;
    }
    Bytes LastRequest(int market)
    {
        const auto all = Requests(market);
        return all.empty() ? Bytes{} : all.back();
    }

    // A security of the common database with the four market-type statuses given.
    void AddSecurity(int32_t token, const char* symbol, std::array<int16_t, 4> status = {1, 1, 1, 1},
                     uint32_t updateTime = 500)
    {
        ldb_security_info r{};
        r.token = token;
        std::strncpy(r.symbol, symbol, sizeof r.symbol - 1);
        std::memcpy(r.series, "EQ", 2);
        r.update_time = updateTime;
        for (int k = 0; k < 4; ++k) {
            r.market[k].eligibility = '1';
            r.market[k].status = status[static_cast<std::size_t>(k)];
        }
        ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0);
    }
    std::optional<ldb_security_info> Security(int32_t token)
    {
        ldb_security_info r{};
        if (db.GetSecurityInfo(token, &r) != 0)
            return std::nullopt;
        return r;
    }
};

} // namespace logonconv
