/*
 * Builds a fixture for the lending market's message handlers. ZoraSpyDB sits between the handlers
 * and a real CRDMDB opened in a temporary folder, and counts or captures the calls the tests
 * check. Most overrides record the call and then forward it to the base database.
 * WriteSecurityStatus, MakeAllLDBSecStat, InitialiseFiles, UpdateConfRespLDB and
 * ChangeCMSecurityStatus only record and return 0, so they never reach the database.
 * ZoraMessageTest installs the spy as the application database, logs market session 1 on and makes
 * a fresh CZORAMessage last; Run then pushes one built message through DispatchByCode and returns
 * the disposition.
 */
#pragma once
// The lending market's message class and store against a real local database (a temporary
// folder), with the database calls the handlers make recorded on the way through.
#include "hostmsg/CZORAMessage.h"
#include "hostmsg/CZORAMessageTH.h"
#include "HostMsgBuilder.h"
#include "LogCapture.h"
#include "localdb/LdbFixture.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintThrdHndlr.h"
#include "ordertrade/OrderTradeHooks.h"
#include "session/CAppSession.h"
#include "support/TempDatabases.h"
#include "localdb/ldb_records_master.h"
#include "localdb/ldb_records_orders.h"
#include "hostcomm/HostMessage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

class ZoraSpyDB : public CRDMDB {
public:
    struct InitFileCall {
        int file;
        int dbIndex;
    };
    std::vector<InitFileCall> initFiles;
    // Counts of added message lines for database 0 and database 1; adds to any other index are
    // forwarded but not counted.
    int adds[2] = {};
    int intSeqWrites = 0;
    int statusWrites = 0;
    std::vector<SecurityStatusEntry> lastStatus;
    std::vector<int> allSecStat;
    int initialiseFiles = 0;
    std::vector<std::pair<double, int>> quantityUpdates;
    std::vector<ldb_order_key> stopUpdates;
    struct StopArgs {
        int market, deleteFlag;
        uint16_t book;
        uint32_t modified;
        int32_t quantity;
        uint32_t activity;
    };
    std::vector<StopArgs> stopArgs;
    std::vector<std::pair<int32_t, double>> confirmations;
    int suoqlUpdates = 0;
    int securityStatusChanges = 0;

    int16_t InitializeFile(int16_t file, int one, int16_t dbIndex, int lockAll, int recordType) override
    {
        initFiles.push_back({file, dbIndex});
        return CRDMDB::InitializeFile(file, one, dbIndex, lockAll, recordType);
    }
    // The two-argument form forwards as the three-argument base call with lock flag 1, so both
    // overloads count alike and a test sees one count per line whichever form the handler uses.
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex) override
    {
        if (dbIndex == 0 || dbIndex == 1)
            ++adds[dbIndex];
        return CRDMDB::AddMessageToLDB(record, dbIndex, 1);
    }
    int16_t AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag) override
    {
        if (dbIndex == 0 || dbIndex == 1)
            ++adds[dbIndex];
        return CRDMDB::AddMessageToLDB(record, dbIndex, lockFlag);
    }
    // Like the add overloads, each form counts one write and forwards with lock flag 1 when none
    // is given.
    int16_t SetIntSeq(uint32_t low, uint32_t high, int16_t dbIndex) override
    {
        ++intSeqWrites;
        return CRDMDB::SetIntSeq(low, high, dbIndex, 1);
    }
    int16_t SetIntSeq(uint32_t low, uint32_t high, int16_t dbIndex, int16_t lockFlag) override
    {
        ++intSeqWrites;
        return CRDMDB::SetIntSeq(low, high, dbIndex, lockFlag);
    }
    // Copies the entries for the test and returns 0 without writing, so the database's status
    // table is left as it was.
    int16_t WriteSecurityStatus(const std::vector<SecurityStatusEntry>* entries) override
    {
        ++statusWrites;
        lastStatus = *entries;
        return 0;
    }
    // Packs both arguments into one number, status times ten plus market: status 2 for market 1 is
    // recorded as 21.
    int16_t MakeAllLDBSecStat(int16_t status, int32_t market) override
    {
        allSecStat.push_back(status * 10 + market);
        return 0;
    }
    void InitialiseFiles(int32_t) override { ++initialiseFiles; }
    int16_t UpdateLDBIndexBRec(const ldb_order_key* key, int32_t code, int32_t value, int16_t dbIndex) override
    {
        // Only code 2012 against database 1 is captured, as order number and new value; every call
        // is still forwarded.
        if (code == 2012 && dbIndex == 1)
            quantityUpdates.emplace_back(key->order_no, value);
        return CRDMDB::UpdateLDBIndexBRec(key, code, value, dbIndex);
    }
    int16_t UpdateOnStopNotfnLDB(ldb_order_key key, int32_t market, int32_t deleteFlag, uint16_t bookType,
                                 uint32_t modifiedTime, int32_t quantity, uint32_t activityTime) override
    {
        stopUpdates.push_back(key);
        stopArgs.push_back({market, deleteFlag, bookType, modifiedTime, quantity, activityTime});
        return CRDMDB::UpdateOnStopNotfnLDB(key, market, deleteFlag, bookType, modifiedTime, quantity, activityTime);
    }
    int16_t UpdateSUOQLLDBOnResponse(const SUOQL_RECORD* record, const char* symbol12, const unsigned char* reply,
                                     size_t length, uint16_t market) override
    {
        ++suoqlUpdates;
        return CRDMDB::UpdateSUOQLLDBOnResponse(record, symbol12, reply, length, market);
    }
    // Captures confirmations for database 1 only and never forwards, so the database sees no
    // confirmation write from here.
    int16_t UpdateConfRespLDB(int32_t seqNo, double orderNo, int16_t dbIndex) override
    {
        if (dbIndex == 1)
            confirmations.emplace_back(seqNo, orderNo);
        return 0;
    }
    int16_t ChangeCMSecurityStatus(ldb_security_key contract, const unsigned char* key44, int32_t status,
                                   int16_t dbIndex) override
    {
        ++securityStatusChanges;
        return 0;
    }
};

// The market's host messages (tests/hostcomm/HostMsgBuilder.h).
struct ZMsg : HostMsgBuilder<ZMsg> {
    using HostMsgBuilder::HostMsgBuilder;
};

// Whether the session record carries a field yet (the logon work adds them).
template <class S>
void SetUserName(S& s, const char* name)
{
    // The user-name field is set only when the session type has it: it is filled with spaces up to
    // its last byte and the name is copied over the start without a terminator, so "ASHA RAO"
    // takes the first 8 bytes and the rest stay spaces.
    if constexpr (requires { s.m_szUserName[0]; }) {
        std::memset(s.m_szUserName, ' ', sizeof s.m_szUserName - 1);
        std::memcpy(s.m_szUserName, name, std::strlen(name));
    }
    std::memset(s.m_szTraderName, ' ', 25);
    std::memcpy(s.m_szTraderName, name, std::strlen(name));
}
template <class S>
void SetSignOnUser(S& s, u32 user)
{
    // The sign-on user is set only on session types that carry it; m_lUserId is always set.
    if constexpr (requires { s.m_lSignOnUserId; })
        s.m_lSignOnUserId = user;
    s.m_lUserId = user;
}
inline double QuantityLimit(const CMarketSession& s) { return s.m_dReply5134.dMaxQuantity; }
inline double ValueLimit(const CMarketSession& s) { return s.m_dReply5134.dMaxValue; }
// True when S has m_nStreams, so tests compile against session types with or without the field.
template <class S>
constexpr bool kHasStreams = requires(S s) { s.m_nStreams; };

inline const char* kZoraPrefix = "10:20:30  M/C :3  ";

class ZoraMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder must exist before the databases open in it; the message object is
        // made last, after session 1 is logged on with its download done.
        ASSERT_TRUE(dir.isValid());
        dbs.InstallEnvironment();
        ASSERT_TRUE(dbs.Open(dir.path().toStdString(), std::chrono::milliseconds(200)));
        gApp.ResetForTest();
        InstallOrderTradeHooks();
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_pDB = &spy;
        SetKovaPlusDB(&spy);
        CMarketSession& s = Zora();
        s.m_lUserId = 202;
        s.m_bLoggedOn = 1;
        s.m_bDownloadDone = 1;
        std::strcpy(s.m_szBrokerId, "ZB001");
        SetUserName(s, "ASHA RAO");
        g_bOnlinePrint = 1;
        CPrintThrdHndlr::TakeQueuedSlips();
        message = std::make_unique<CZORAMessage>(nullptr);
    }

    void TearDown() override
    {
        // The message object goes before the databases it writes to are closed; outage hooks,
        // sessions, the market's stream count and online printing are then put back to their
        // starting values.
        message.reset();
        dbs.Close();
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        CZORAMessage::SetOutageHooks({});
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_nMessageStreams[1] = 0;
        g_bOnlinePrint = 1;
        CPrintThrdHndlr::TakeQueuedSlips();
    }

    static CMarketSession& Zora() { return gApp.m_MarketSession[1]; }

    u16 Run(ZMsg& m)
    {
        // The record is zeroed on every run so lines left by an earlier message cannot show
        // through; the handled flag is discarded and only the disposition is returned.
        std::memset(&record, 0, sizeof record);
        int handled = 0;
        u16 d = 0;
        message->DispatchByCode(&handled, m.b.data(), m.b.size(), m.Code(), &record, &d);
        return d;
    }

    std::string Line(int i) const { return std::string(record.lines[i]); }

    QTemporaryDir dir;
    ZoraSpyDB spy;
    // Declared after spy because members are built in declaration order and TempDatabases takes
    // the spy when it is constructed.
    kztest::TempDatabases dbs{spy};
    LogCapture logs;
    std::unique_ptr<CZORAMessage> message;
    MESSAGE_RECORD record{};
};
