#pragma once
// The capital market's message class and store against a real local database in a temporary
// folder, with recording message windows, a recording message server and a recording
// interactive window registered in the session.
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CCMMessageTH.h"
#include "hostmsg/CMessageSession.h"
#include "hostcomm/HostMessage.h"
#include "HostMsgBuilder.h"
#include "LogCapture.h"
#include "core/WindowTypes.h"
#include "localdb/LdbFixture.h"
#include "localdb/ldb_records_master.h"
#include "localdb/ldb_records_orders.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cmtest {

inline constexpr UINT kMessageLine = WM_USER + 205;
inline constexpr UINT kDataBlock = WM_USER + 201;
inline constexpr UINT kHostRequest = WM_USER + 200;
inline constexpr UINT kDrainQueue = 0x4D0;

// The database with the calls the handlers make counted on the way through.
class SpyDB : public CRDMDB {
public:
    struct Add {
        int dbIndex;
        int lockFlag; // -1: the form without a flag
        MESSAGE_LINE_RECORD record;
    };
    std::vector<Add> adds;
    std::vector<int> intSeqLockFlags;
    std::vector<std::vector<SecurityStatusEntry>> statusWrites;
    std::vector<int> allSecStat; // status * 10 + market
    int initialiseFiles = 0;
    std::vector<std::pair<double, int>> quantityUpdates;
    int suoqlUpdates = 0;
    SUOQL_RECORD lastSuoql{};
    std::vector<std::string> securityStatusChanges; // "symbol series status db flagwords"
    int marketInfoUpdates = 0;
    int refuseLocks = 0; // LDBRecLock answers -3 while set

    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) override
    {
        adds.push_back({dbIndex, -1, *record});
        return CRDMDB::AddMessageToLDB(record, dbIndex, 1);
    }
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) override
    {
        adds.push_back({dbIndex, lockFlag, *record});
        return CRDMDB::AddMessageToLDB(record, dbIndex, lockFlag);
    }
    int16_t SetIntSeq(uint32_t low, uint32_t high, int16_t dbIndex) override
    {
        intSeqLockFlags.push_back(-1);
        return CRDMDB::SetIntSeq(low, high, dbIndex, 1);
    }
    int16_t SetIntSeq(uint32_t low, uint32_t high, int16_t dbIndex, int16_t lockFlag) override
    {
        intSeqLockFlags.push_back(lockFlag);
        return CRDMDB::SetIntSeq(low, high, dbIndex, lockFlag);
    }
    int16_t LDBRecLock(int recordType, const char* mode, int16_t dbIndex) override
    {
        if (refuseLocks)
            return -3;
        return CRDMDB::LDBRecLock(recordType, mode, dbIndex);
    }
    int16_t WriteSecurityStatus(const std::vector<SecurityStatusEntry>* entries) override
    {
        statusWrites.push_back(*entries);
        return 0;
    }
    int16_t MakeAllLDBSecStat(int16_t status, int32_t market) override
    {
        allSecStat.push_back(status * 10 + market);
        return 0;
    }
    void InitialiseFiles(int32_t) override { ++initialiseFiles; }
    int16_t UpdateLDBIndexBRec(const ldb_order_key* key, int32_t code, int32_t value, int16_t dbIndex) override
    {
        if (code == 2012 && dbIndex == 0)
            quantityUpdates.emplace_back(key->order_no, value);
        return 0;
    }
    int16_t UpdateSUOQLLDBOnResponse(const SUOQL_RECORD* record, const char*, const unsigned char*, size_t,
                                     uint16_t market) override
    {
        if (market == 0) {
            ++suoqlUpdates;
            lastSuoql = *record;
        }
        return 0;
    }
    int16_t ChangeCMSecurityStatus(ldb_security_key contract, const unsigned char* key44, int32_t status,
                                   int16_t dbIndex) override
    {
        i16 w1 = 0, w2 = 0;
        std::memcpy(&w1, key44 + 38, 2);
        std::memcpy(&w2, key44 + 40, 2);
        securityStatusChanges.push_back(std::string(contract.symbol) + " " + contract.series + " " +
                                        std::to_string(status) + " " + std::to_string(dbIndex) + " " +
                                        std::string(reinterpret_cast<const char*>(key44)) + " " +
                                        std::to_string(w1) + std::to_string(w2));
        return 0;
    }
    int16_t UpdateMarketInfo(const unsigned char*, size_t) override
    {
        ++marketInfoUpdates;
        return 0;
    }

    // Message lines handed to a database.
    std::vector<MESSAGE_LINE_RECORD> Stored(int dbIndex) const
    {
        std::vector<MESSAGE_LINE_RECORD> out;
        for (const auto& a : adds)
            if (a.dbIndex == dbIndex)
                out.push_back(a.record);
        return out;
    }
};

// A window that keeps what reaches it. Not kztest::RecordingWindow, for what the message
// classes hand their windows: a message line's lParam points at text that lives only while the
// line is sent, so the text is copied on arrival; the message server's data block carries in
// wParam a MESSAGE_SERVER_BLOCK the receiver owns and deletes (not the posted length that
// kztest::RecordingWindow reads from wParam's high word), so the record is copied and freed and
// the whole allocated block kept.
class RecordingWindow : public KzWindow {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        std::string text;                  // message lines
        std::vector<unsigned char> block;  // data blocks (exactly the block's allocated bytes)
        MESSAGE_SERVER_BLOCK heap{};
    };
    std::vector<Received> received;

    RecordingWindow() { CreateEndpoint(QStringLiteral("recorder")); }
    ~RecordingWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        Received r{message, wParam, {}, {}, {}};
        if (message == kMessageLine) {
            r.text = reinterpret_cast<const char*>(lParam);
        } else if (message == kDataBlock || message == kHostRequest) {
            auto block = reinterpret_cast<HGLOBAL>(lParam);
            const auto* bytes = static_cast<const unsigned char*>(kz::GlobalLock(block));
            r.block.assign(bytes, bytes + kz::GlobalSize(block));
            kz::GlobalUnlock(block);
            kz::GlobalFree(block);
            if (message == kDataBlock) {
                auto* heap = reinterpret_cast<MESSAGE_SERVER_BLOCK*>(wParam);
                r.heap = *heap;
                delete heap;
            }
        } else if (message != kDrainQueue) {
            return KzWindow::WindowProc(message, wParam, lParam);
        }
        received.push_back(std::move(r));
        return 1;
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& r : received)
            n += r.message == message;
        return n;
    }
};

// The market's host messages (tests/hostcomm/HostMsgBuilder.h).
struct Msg : HostMsgBuilder<Msg> {
    // The capital market's messages come with no sequence number unless a test gives one.
    Msg(i16 code, size_t size) : HostMsgBuilder(code, size) { std::memset(&b[20], 0xFF, 8); }
};

// A 7021 carrying `inner` as the host sends it: header big-endian, length counting the two
// bytes that lead a message on the wire.
inline Msg Wrap7021(const Msg& inner)
{
    Msg outer(7021, 40 + inner.b.size());
    std::memcpy(&outer.b[40], inner.b.data(), inner.b.size());
    unsigned char* h = &outer.b[40];
    const i16 wireLength = static_cast<i16>(inner.b.size() + 2);
    std::memcpy(h + 36, &wireLength, 2);
    hostmsg::SwapHeaderBytes(h);
    return outer;
}

inline const char* kPrefix = "10:20:30  M/C :3  ";

// Whether the session record carries the logon's fields (name, member status, limits, market
// status words); checks of those fields run only when it does.
template <class S>
constexpr bool kHasLogonFields = requires(S& s) {
    s.m_szUserName;
    s.m_chBrokerStatus;
    s.m_dReply5134.nFlag1;
    s.m_nMarketStatus[0];
    s.m_nStreams;
    s.m_llMsgAreaStart;
};
inline constexpr bool kFullSession = kHasLogonFields<CMarketSession>;

inline std::string Line(const MESSAGE_RECORD& r, int i) { return std::string(r.lines[i]); }

class CMMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbs.InstallEnvironment();
        ASSERT_TRUE(dbs.Open(dir.path().toStdString(), std::chrono::milliseconds(100)));

        gApp.ResetForTest();
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_pDB = &db;
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.m_nMessageStreams[0] = 0;
        gApp.m_bMultiStream[0] = 0;
        CMarketSession& s = Cm();
        s.m_lUserId = 101;
        s.m_bLoggedOn = 1;
        s.m_bDownloadDone = 1;
        std::memcpy(s.m_szBrokerId, "CB001", 6);
        SetSessionFields(s);

        windows[0] = std::make_unique<RecordingWindow>();
        windows[1] = std::make_unique<RecordingWindow>();
        server = std::make_unique<RecordingWindow>();
        interactive = std::make_unique<RecordingWindow>();
        gApp.RegisterWindow(WindowType::MessageWindow, windows[0].get());
        gApp.RegisterWindow(WindowType::MessageWindow, windows[1].get());
        gApp.RegisterWindow(WindowType::MessageServer, server.get());
        gApp.SetNetworkWindow(0, interactive.get());

        CMessage::SetMessageWindowHooks(MessageWindowHooks{
            [this](COnLineFilter*, const MESSAGE_RECORD& r, int market) {
                return std::string(r.category) == shownGroup && market == 0 ? 1 : 0;
            },
            [this](KzWindow* w, const std::vector<std::string>& lines, int market) {
                ringLoads.push_back({w == windows[0].get() ? 0 : 1, lines, market});
            },
            [this](KzWindow* w) { redraws.push_back(w == windows[0].get() ? 0 : 1); }});
        msgsession::SetOrderProcessingHooks(msgsession::OrderProcessingHooks{
            [this] { ++csvExtraLines; }, [this] { onlinePrint = false; }, [this] { onlinePrint = true; }});

        cm = std::make_unique<CCMMessage>(filters);
        store = std::make_unique<CCMMessageTH>(cm.get());
    }

    void TearDown() override
    {
        store.reset();
        cm.reset();
        CMessage::SetMessageWindowHooks({});
        msgsession::SetOrderProcessingHooks({});
        kz::PumpMessages();
        gApp.ResetForTest();
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_pDB = nullptr;
        windows[0].reset();
        windows[1].reset();
        server.reset();
        interactive.reset();
        dbs.Close();
    }

    template <class S> static void SetSessionFields(S& s)
    {
        if constexpr (requires { s.m_lSignOnUserId; })
            s.m_lSignOnUserId = 101;
        if constexpr (requires { s.m_nBranchId; })
            s.m_nBranchId = 12;
        if constexpr (requires { s.m_szUserName; }) {
            std::memset(s.m_szUserName, ' ', sizeof s.m_szUserName);
            std::memcpy(s.m_szUserName, "ASHA RAO", 8);
        }
        if constexpr (requires { s.m_chBrokerStatus; })
            s.m_chBrokerStatus = 'A';
    }

    static CMarketSession& Cm() { return gApp.m_MarketSession[0]; }

    // Runs one message through the class's table as the store would.
    u16 Handle(Msg& m, MESSAGE_RECORD* record, size_t length = 0)
    {
        std::memset(record, 0, sizeof *record);
        u16 disposition = 0;
        int handled = 0;
        i16 code = 0;
        std::memcpy(&code, m.data() + 8, 2);
        cm->DispatchByCode(&handled, m.data(), length ? length : m.size(), code, record, &disposition);
        return disposition;
    }

    // Delivers whatever was posted to the test thread's windows.
    void Pump() { kz::PumpMessages(); }

    struct RingLoad {
        int window;
        std::vector<std::string> lines;
        int market;
    };

    QTemporaryDir dir;
    SpyDB db;
    kztest::TempDatabases dbs{db};
    COnLineFilter* filters[2] = {};
    std::unique_ptr<RecordingWindow> windows[2];
    std::unique_ptr<RecordingWindow> server;
    std::unique_ptr<RecordingWindow> interactive;
    std::unique_ptr<CCMMessage> cm;
    std::unique_ptr<CCMMessageTH> store;
    std::string shownGroup = "ORD";
    std::vector<RingLoad> ringLoads;
    std::vector<int> redraws;
    int csvExtraLines = 0;
    bool onlinePrint = true;
    LogCapture logs;
};

} // namespace cmtest
