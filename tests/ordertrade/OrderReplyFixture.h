#pragma once
// The lending market's order-and-trade helper against a real individual database (a temporary
// folder), with host order messages built field by field: a regular-lot BORROW order 1001 of
// 100 IDZO SL at 12.50, validity DAY, client account C001, of the logged-on user 202 of member
// ZB001.
#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records_orders.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderTradeHooks.h"
#include "session/CAppSession.h"
#include "support/TempDatabases.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace kztest {

constexpr u32 kExpiry = 1'500'000'000u;
constexpr u32 kLogTime = 10 * 3600 + 20 * 60 + 30;

struct OrderMsg {
    std::vector<u8> b = std::vector<u8>(212, 0);

    explicit OrderMsg(i16 code)
    {
        Code(code);
        std::memcpy(b.data() + 2, &kLogTime, 4);
        b[35] = 3;
        Text(52, "IDZO      ").Text(62, "SL").F64(72, 1001.0).Text(80, "C001      ");
        U16(90, 1).U16(92, 1).I32(102, 100).I32(106, 100).I32(114, 1250).U32(122, kExpiry);
        U32(126, 5000).U32(134, 5000).Flags(0x10).U32(142, 202).Text(146, "ZB001");
        Text(151, std::string(21, ' ')).Text(176, "ZB001       ").U16(188, 1).Text(210, "  ");
        Text(38, " ").Text(44, " ").Text(66, "     ").Text(71, " ");
    }
    OrderMsg& Code(i16 code)
    {
        std::memcpy(b.data() + 8, &code, 2);
        return *this;
    }
    OrderMsg& Err(i16 e)
    {
        std::memcpy(b.data() + 10, &e, 2);
        return *this;
    }
    OrderMsg& Flags(u16 f)
    {
        std::memcpy(b.data() + 138, &f, 2);
        return *this;
    }
    OrderMsg& U16(std::size_t at, u16 v)
    {
        hostmsg::ByteWriter(b.data(), b.size()).U16(at, v);
        return *this;
    }
    OrderMsg& I32(std::size_t at, i32 v)
    {
        hostmsg::ByteWriter(b.data(), b.size()).I32(at, v);
        return *this;
    }
    OrderMsg& U32(std::size_t at, u32 v)
    {
        hostmsg::ByteWriter(b.data(), b.size()).U32(at, v);
        return *this;
    }
    OrderMsg& F64(std::size_t at, double v)
    {
        hostmsg::ByteWriter(b.data(), b.size()).F64(at, v);
        return *this;
    }
    OrderMsg& Text(std::size_t at, const std::string& s)
    {
        std::memcpy(b.data() + at, s.data(), s.size());
        return *this;
    }
    OTHostMessage Msg() const { return OTHostMessage{b.data(), b.size()}; }
};

// The host's texts the message class passes, as far as the cases use them.
inline OTTextMap ErrorTexts()
{
    return {{16387, "Security not allowed to trade in"},
            {16480, "Mod price freeze rejected Original order cancelled."},
            {16481, "Mod qty freeze rejected Original order cancelled."},
            {16482, "Order Cancelled due to Security Suspension."},
            {16503, "Order Mod rejected due to quantity freeze."},
            {16530, "Used Limit cannot exceed the user order value limit in buy."},
            {16531, "Used Limit cannot exceed the user order value limit in sell."},
            {16571, "Trade mod-rejected due to Broker Closeout."},
            {17184, "Order Rejected as user has NO trading rights."}};
}

inline OTTextMap KeyTypeNames()
{
    return {{5, "SECURITY"}, {6, "BROKER"}, {8, "USER"}, {17, "PRICE_FREEZE"}, {18, "QTY_FREEZE"}};
}

// The expiry date as the lines show it.
inline std::string ExpiryText()
{
    char text[32] = {};
    UtilTime::FormatHostDate(kExpiry, text);
    return text;
}

// Replaces every "{D}" by the expiry date.
inline std::string WithDate(std::string s)
{
    const std::string date = ExpiryText();
    for (std::size_t at = s.find("{D}"); at != std::string::npos; at = s.find("{D}", at))
        s.replace(at, 3, date);
    return s;
}

class OrderReplyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbs.InstallEnvironment();
        ASSERT_TRUE(dbs.Open(dir.path().toStdString(), std::chrono::milliseconds(200)));
        gApp.ResetForTest();
        InstallOrderTradeHooks();
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
        gApp.m_pDB = &db;
        SetKovaPlusDB(&db);
        CMarketSession& s = Zora();
        s.m_lUserId = 202;
        s.m_lSignOnUserId = 202;
        s.m_bLoggedOn = 1;
        s.m_bDownloadDone = 1;
        std::strcpy(s.m_szBrokerId, "ZB001");
    }

    void TearDown() override
    {
        dbs.Close();
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        for (auto& s : gApp.m_MarketSession)
            s.Reset();
    }

    static CMarketSession& Zora() { return gApp.m_MarketSession[1]; }

    // The record as the message class hands it over: two rows, row 1 empty.
    OT_MESSAGE_RECORD& Fresh()
    {
        std::memset(&rec, 0, sizeof rec);
        rec.line_count = 2;
        return rec;
    }
    std::string Row(int n) const { return std::string(rec.lines[n - 1]); }

    // Every stored version of an order and its trades, in key order.
    std::vector<ldb_order_info> Versions(double orderNumber)
    {
        std::vector<ldb_order_info> out;
        LdbList<ldb_order_info> all;
        db.GetOrderTradeInfo(all, 1);
        for (const auto& r : all)
            if (r && r->order_no == orderNumber)
                out.push_back(*r);
        return out;
    }
    // The current version (marker 1) of an order; state -1 when there is none, -2 when there
    // are several.
    ldb_order_info Current(double orderNumber)
    {
        ldb_order_info found{};
        found.state = -1;
        int count = 0;
        for (const auto& v : Versions(orderNumber))
            if (v.marker == 1) {
                found = v;
                ++count;
            }
        if (count > 1)
            found.state = -2;
        return found;
    }
    std::vector<ldb_order_info> Trades(double orderNumber)
    {
        std::vector<ldb_order_info> out;
        for (const auto& v : Versions(orderNumber))
            if (v.trade_no != 0)
                out.push_back(v);
        return out;
    }

    // A quantity-limit record of IDZO with the given open quantities.
    void SetLimits(i32 buyOpen, i32 sellOpen)
    {
        SUOQL_RECORD r{};
        std::strcpy(r.symbol, "IDZO");
        r.buy_set_limit = 1000;
        r.buy_used_limit = buyOpen;
        r.sell_set_limit = 1000;
        r.sell_used_limit = sellOpen;
        std::vector<u8> reply(86, 0);
        reply[77] = 'N';
        ASSERT_EQ(db.UpdateSUOQLLDBOnResponse(&r, "IDZO", reply.data(), reply.size(), 1), 0);
    }
    std::pair<i32, i32> OpenQuantities()
    {
        SUOQL_RECORD r{};
        if (db.GetSUOQLInfo("IDZO", &r, 1) != 0)
            return {-1, -1};
        return {r.buy_used_limit, r.sell_used_limit};
    }

    // Confirms order 1001 (the first current version).
    void Confirm(OrderMsg m = OrderMsg(2073))
    {
        m.Code(2073);
        Fresh();
        helper.HandleOrderConfirmation(m.Msg(), &rec, rec.lines[0]);
    }

    QTemporaryDir dir;
    CRDMDB db;
    TempDatabases dbs{db};
    COTHostHelperZORA helper;
    OT_MESSAGE_RECORD rec{};
    OTTextMap errors = ErrorTexts();
    OTTextMap keys = KeyTypeNames();
};

} // namespace kztest
