#pragma once
// A real local database (common and individual, in the test's folder) whose lending orders and
// trades were stored by the terminal's own order-and-trade processing: the order goes out as the
// order window's record, and the test host's confirmation and trade come back through the lending
// market's message class.
#include "platform/TestClocks.h"
#include "OrderReplies.h"
#include "core/UtilTime.h"
#include "hostmsg/CZORAMessage.h"
#include "hostmsg/OrderTradeTypes.h"
#include "localdb/CRDMDB.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderTradeHooks.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "support/TempDatabases.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "support/FakeServices.h"
#include <optional>

namespace kztest {

class StoredOrdersFixture : public ::testing::Test {
protected:
    static constexpr const char* kSettlement = "28JAN2027";

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(folder.isValid());
        dbs.InstallEnvironment();
        ASSERT_TRUE(dbs.Open(dir.path().toStdString(), std::chrono::milliseconds(200)));
        gApp.ResetForTest();
        InstallOrderTradeHooks();
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_pDB = &db;
        SetKovaPlusDB(&db);
        // The GUI thread holds the common database and the lending market's individual one, as
        // after a logon.
        gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
        {
            auto lock = gApp.LockRegistry();
            gApp.m_ThreadDBOpen[0] = 1;
            gApp.m_ThreadUserDBOpen[0][1] = 1;
        }
        CMarketSession& s = gApp.m_MarketSession[1];
        s.m_lUserId = 202;
        s.m_lSignOnUserId = 202;
        s.m_bLoggedOn = 1;
        s.m_bDownloadDone = 1;
        s.m_nBranchId = 7;
        std::strcpy(s.m_szBrokerId, "ZB001");
        SetNow("10:30:20");
        message = std::make_unique<CZORAMessage>(nullptr);
        requestPoster.emplace([this](int, const u8* m, std::size_t n) {
            sent.emplace_back(m, m + n);
            return 1;
        });
        ASSERT_EQ(db.UpdtInstrLDB(51, 0, "ZORINS", "Securities lending", 0), 0);
        ldb_security_info security{};
        security.token = 150001;
        std::strcpy(security.instrument_name, "ZORINS");
        std::strcpy(security.symbol, "ZDEMO00001");
        std::strcpy(security.series, "SL");
        security.expiry_date = SettlementDate();
        security.strike_price = -1;
        std::memcpy(security.option_type, "XX", 3);
        std::strcpy(security.company_name, "Zenith Demo Mills Ltd");
        std::strcpy(security.dpr, "90.00-110.00");
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
    }

    void TearDown() override
    {
        kztest::FixWallClock(nullptr);
        {
            auto lock = gApp.LockRegistry();
            gApp.m_ThreadDBOpen[0] = 0;
            gApp.m_ThreadUserDBOpen[0][1] = 0;
        }
        gApp.SetThreadSlot(0, nullptr, 0);
        message.reset();
        requestPoster.reset();
        dbs.Close();
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
    }

    // The capital market lists ZDEMO00001 SL too, and its record comes first in the security
    // master's symbol-and-series order.
    void ListOnTheCapitalMarketFirst()
    {
        ASSERT_EQ(db.UpdtInstrLDB(1, 0, "EQUITY", "Equities", 0), 0);
        ldb_security_info lending{};
        ASSERT_EQ(db.GetSecurityInfo(150001, &lending), 0);
        ASSERT_EQ(db.UpdtSecInLDB(lending, 1), 0);
        ldb_security_info cm{};
        cm.token = 7;
        std::strcpy(cm.instrument_name, "EQUITY");
        std::strcpy(cm.symbol, "ZDEMO00001");
        std::strcpy(cm.series, "SL");
        cm.expiry_date = -1;
        cm.strike_price = -1;
        std::memcpy(cm.option_type, "XX", 3);
        std::strcpy(cm.company_name, "Zenith Demo Mills CM");
        std::strcpy(cm.dpr, "80.00-120.00");
        ASSERT_EQ(db.UpdtSecInLDB(cm, 0), 0);
        ASSERT_EQ(db.UpdtSecInLDB(lending, 0), 0);
    }

    static i32 Host(const char* date, const char* time)
    {
        uint16_t d[3] = {}, t[3] = {};
        return i32(UtilTime::ParseHostDateTime(d, date, t, time));
    }
    static i32 SettlementDate() { return Host(kSettlement, nullptr); }
    // The dialog's "now": every stored order and trade lies before it.
    static void SetNow(const char* time, const char* date = "15DEC2026")
    {
        const i64 unix = UtilTime::HostToUnix(Host(date, time));
        kztest::FixWallClock([unix] { return unix * 1000; });
    }

    // The order window's record of a regular-lot DAY order for client C001 of `quantity`
    // ZDEMO00001 SL at `price`; side 1 borrow, 2 lend.
    static ORDER_RECORD OrderEntry(int side, const char* quantity, const char* price)
    {
        ORDER_RECORD r{};
        const auto set = [](auto& field, const char* text) {
            std::memset(field, 0, sizeof field);
            std::strncpy(field, text, sizeof field - 1);
        };
        r.nMode = 5;
        set(r.szSymbol, "ZDEMO00001");
        set(r.szSeries, "SL");
        set(r.szExpiryDate, kSettlement);
        set(r.szQuantity, quantity);
        set(r.szPrice, price);
        set(r.szAccount, "C001");
        set(r.szParticipant, "ZB001");
        set(r.szDisclosedQty, "DISCLOSED");
        set(r.szTriggerPrice, "TRG PRICE");
        set(r.szMinFillQty, "MF QTY");
        set(r.szRemarks, "REMARKS");
        r.cPriceType = 'L';
        r.nSide = side;
        r.nOrderKind = 1;
        r.nProCli = 2;
        r.nValidity = 1;
        return r;
    }

    void Receive(std::vector<u8> m)
    {
        MESSAGE_RECORD record{};
        int handled = 0;
        u16 d = 0;
        i16 code = 0;
        std::memcpy(&code, m.data() + 8, 2);
        message->DispatchByCode(&handled, m.data(), m.size(), code, &record, &d);
    }

    // Sends the order, confirms it as `number` with entry time `entered` (host date 15DEC2026),
    // and trades `traded` of it at the order's price as trade `tradeNo` one minute later.
    void EnterConfirmAndTrade(int side, double number, const char* entered, const char* quantity, const char* price,
                              i32 tradeNo, i32 traded)
    {
        i32 fetched = 0;
        ASSERT_EQ(GetHostHelperZORA()->SendOrderRequest(OrderEntry(side, quantity, price), nullptr, &fetched), 1);
        ASSERT_FALSE(sent.empty());
        testhost::orders::OrderState state;
        state.orderNumber = number;
        state.entryTime = u32(Host("15DEC2026", entered));
        state.lastModified = state.entryTime;
        const auto confirmation = testhost::orders::OrderReply(2073, sent.back().data(), sent.back().size(), state);
        ASSERT_FALSE(confirmation.empty());
        Receive(confirmation);
        if (traded == 0)
            return;
        testhost::orders::TradeFill fill;
        fill.tradeNumber = tradeNo;
        fill.quantity = traded;
        fill.price = i32(std::lround(std::atof(price) * 100));
        fill.remainingAfter = std::atoi(quantity) - traded;
        fill.tradeTime = state.entryTime + 60;
        Receive(testhost::orders::TradeMessage(2222, confirmation.data(), confirmation.size(), fill));
    }

    std::vector<ldb_order_info> Stored()
    {
        std::vector<ldb_order_info> out;
        LdbList<ldb_order_info> all;
        db.GetOrderTradeInfo(all, 1);
        for (const auto& r : all)
            if (r)
                out.push_back(*r);
        return out;
    }

    QTemporaryDir dir;
    QTemporaryDir folder;
    CRDMDB db;
    TempDatabases dbs{db};
    kz::MessageBoxRecorder boxes;
    std::unique_ptr<CZORAMessage> message;
    std::vector<std::vector<u8>> sent;
    std::optional<kztest::HostRequestsThrough> requestPoster;
};

} // namespace kztest
