/*
 * Builds a lending-market test world for the previous trades helper. Each test gets a fresh
 * temporary folder with opened databases, three contracts BOND1, BOND2 and BOND3 (tokens 77, 78,
 * 79) of one instrument, series and expiry, and criteria for BOND1 with member M0001, branch 3,
 * user 202 and account ALL. Tests store trades through Trade and Store or StoreTrades, build a
 * CZORAPrevTrd with MakeHelper and read its page with Numbers. The helper reads the contract terms
 * through crit.pCriteria, which points at the fixture's own criteria, so its changes to the terms
 * show up there. Every message it posts lands in sent unless postWorks is false.
 */
#pragma once
// A lending-market individual database with the trades of one or more contracts, and the
// criteria a previous trades window would hand its helper.
#include "platform/TestClocks.h"
#include "core/HostBytes.h"
#include "hostcomm/HostMessage.h"
#include "core/UtilTime.h"
#include "inquiries/CZORAPrevTrd.h"
#include "localdb/CRDMDB.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class PrevTradesTest : public ::testing::Test
{
protected:
    // One expiry string serves two purposes: it is the settlement date of the criteria, and once
    // parsed by Expiry it is the expiry of every security and trade. Because of this the stored
    // records match the terms.
    static constexpr const char* kExpiry = "25DEC2027";

    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so the template must be a writable array. Each test
        // gets its own folder, and TearDown removes it.
        char tmpl[] = "/tmp/kz_prvtrd_XXXXXX";
        folder = mkdtemp(tmpl);
        // A failed open ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(dbs.Open(folder, std::chrono::milliseconds(200)));
        AddSecurity("BOND1", 77);
        AddSecurity("BOND2", 78);
        AddSecurity("BOND3", 79);
        SetCriteria("BOND1");
        // The helper reaches the terms only through this pointer. Calls to SetCriteria after SetUp
        // therefore change what it searches, and the contract it moves to is written back into
        // criteria. The fixture must outlive every helper it makes.
        crit.pCriteria = &criteria;
        std::strcpy(crit.TradingMemberId, "M0001");
        std::strcpy(crit.BranchId, "3");
        std::strcpy(crit.UserId, "202");
        std::strcpy(crit.Account, "ALL");
        session.userId = 202;
        session.branchId = 3;
    }

    void TearDown() override
    {
        // Drops any fixed wall clock that a time test installed, so the next test runs on the real
        // clock.
        kztest::FixWallClock(nullptr);
        dbs.Close();
        std::filesystem::remove_all(folder);
    }

    static int32_t Expiry()
    {
        // d and t are only scratch output for the parse. The returned host time is what gets
        // stored as the expiry.
        uint16_t d[3] = {}, t[3] = {};
        return static_cast<int32_t>(UtilTime::ParseHostDateTime(d, kExpiry, t, nullptr));
    }

    void AddSecurity(const char* symbol, int32_t token)
    {
        ldb_security_info s{};
        s.token = token;
        std::strcpy(s.instrument_name, "ZORINS");
        std::strcpy(s.symbol, symbol);
        std::strcpy(s.series, "GS");
        s.expiry_date = Expiry();
        s.strike_price = -1;
        std::strcpy(s.option_type, "XX");
        // A security must be in the database before a helper can resolve its token; a failed
        // update stops the setup.
        ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    }

    void SetCriteria(const char* symbol)
    {
        // Starting from an empty struct clears whatever a test changed earlier, such as a series
        // it blanked.
        criteria = INQUIRY_CRITERIA{};
        std::strcpy(criteria.marketType, "N");
        std::strcpy(criteria.instrument, "ZORINS");
        std::strcpy(criteria.symbol, symbol);
        std::strcpy(criteria.series, "GS");
        std::strcpy(criteria.settlementDate, kExpiry);
    }

    // A trade entry as the order store keeps it; the trade time is `time` seconds into the day.
    ldb_order_info Trade(int32_t number, int16_t side, int32_t time, const char* symbol = "BOND1",
                         const char* account = "AC1", int16_t state = 11)
    {
        // Trade n gets order number 1000+n and quantity 10*n at price 10050, which the window
        // shows as 100.50. For example, trade 3 is order 1003 for 30.
        ldb_order_info r{};
        r.state = state;
        r.marker = 2;
        r.order_no = 1000.0 + number;
        std::strcpy(r.instrument_name, "ZORINS");
        std::strcpy(r.symbol, symbol);
        std::strcpy(r.series, "GS");
        r.expiry_date = Expiry();
        r.strike_price = -1;
        std::strcpy(r.option_type, "XX");
        r.side = side;
        r.book_group = 1;
        r.client_type = 1;
        std::strcpy(r.account, account);
        r.trade_no = number;
        r.trade_qty = 10 * number;
        r.trade_price = 10050;
        r.trade_time = kDay + time;
        // The counter party is copied as five bytes without a terminator. The helper shows it
        // trimmed as "P01".
        std::memcpy(r.counter_party, "P01  ", 5);
        std::strcpy(r.recall_repay, "RC");
        return r;
    }

    void Store(const ldb_order_info& r) { ASSERT_EQ(db.AddOrdConOutLDB(&r, 1), 0); }

    // Trades 1..n of BOND1, one minute apart, sides alternating.
    void StoreTrades(int n, const char* symbol = "BOND1", int first = 1)
    {
        // Odd numbers get side 1 and even ones side 2, and trade i lies i minutes into the day.
        // With first = 20 and n = 3, the trades are 20, 21 and 22 at minutes 20, 21 and 22.
        for (int i = first; i < first + n; ++i)
            Store(Trade(i, static_cast<int16_t>(i % 2 ? 1 : 2), 60 * i, symbol));
    }

    CZORAPrevTrd MakeHelper()
    {
        // A false return stands for a post the link refused. Otherwise the bytes are copied, so a
        // test can read a message after the helper's buffer is gone.
        return CZORAPrevTrd(db, session, [this](const uint8_t* data, std::size_t size) {
            if (!postWorks)
                return false;
            sent.emplace_back(data, data + size);
            return true;
        });
    }

    static std::vector<uint32_t> Numbers(const CZORAPrevTrd& h)
    {
        std::vector<uint32_t> out;
        // Only the first m_nRows entries belong to the page; entries after them may still hold an
        // older page.
        for (int i = 0; i < h.m_nRows; ++i)
            out.push_back(h.m_Page[i].TradeNo);
        return out;
    }

    // Every message is read by its transaction code: 1060 asks for a page of trades and 1140 asks
    // for market data.
    static int Code(const std::vector<uint8_t>& m) { return hostmsg::GetTransactionCode(m.data()); }

    // 1 January 2027, 00:00 in host seconds.
    static constexpr int32_t kDay = 1483228800 - 315532800;

    std::string folder;
    CRDMDB db;
    kztest::TempDatabases dbs{db};
    INQUIRY_CRITERIA criteria{};
    PREV_TRADE_CRITERIA crit{};
    CZORAPrevTrd::Session session;
    bool postWorks = true;
    std::vector<std::vector<uint8_t>> sent;
};
