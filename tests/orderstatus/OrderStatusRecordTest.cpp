/*
 * Tests COrderStatusCM and COrderStatus: a reply 1031 filling the status record and its activity
 * rows, malformed replies being dropped, and error text taken per market. They also cover the 1030
 * request and its logon check, field formatting, and local orders and trades read from the order's
 * own market.
 */
#include "OrderStatusFixture.h"

#include "core/ByteReader.h"

namespace
{
std::string Text(COrderStatus& s, void (COrderStatus::*op)(char*))
{
    char buf[100] = {};
    (s.*op)(buf);
    std::string t = buf;
    // Leading blanks are cut, and a text of only blanks becomes empty because find_first_not_of
    // returns npos.
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    return t;
}
} // namespace

TEST_F(OrderStatusTest, GoodReplyFillsTheRecordOfTheModelsMarketWithItsOrderNumber)
{
    COrderStatusCM model(0, &db);
    const auto reply = Reply(202612150000017.0, {{1, 10, 10001, 50}, {2, 20, 10002, 60}}, 2);
    // A good reply returns 1, and Record then holds it under the model's market 0.
    ASSERT_EQ(model.CheckReply(reply.data(), reply.size()), 1);
    const ORDER_STATUS_RECORD& rec = model.Record();
    EXPECT_EQ(+rec.Market, 0);
    EXPECT_EQ(+rec.order.order_no, 202612150000017.0);
    EXPECT_EQ(+rec.order.total_qty, 500);
    EXPECT_EQ(+rec.order.qty_remaining, 300);
    EXPECT_EQ(std::string(rec.order.account), "ACCOUNT123");
    EXPECT_EQ(std::string(rec.order.settlor), "PARTICIPANT1");
    char buf[100] = {};
    model.FormatOrderTerms(buf);
    EXPECT_STREQ(buf, "AON");
    EXPECT_EQ(Text(model, &COrderStatus::FormatValidity), "GTC");

    std::vector<ORDER_STATUS_ACTIVITY_REC> rows;
    // Rows follow the entries' order in the reply.
    model.AddReplyActivities(reply.data(), reply.size(), &rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(+rows[1].TradeNo, 2u);
    EXPECT_EQ(+rows[1].TradeQty, 20u);
    EXPECT_EQ(+rows[1].TradePrice, 10002);
    EXPECT_EQ(+rows[1].TradeTime, 60u);
    EXPECT_EQ(+rows[0].ActivityKey[0], 0xAB);
}

TEST_F(OrderStatusTest, ReplyWhoseCountDoesNotFitTheReceivedBytesIsDropped)
{
    // A count of 3 claims more than the 2 entries sent, -1 is negative and 32767 far exceeds the
    // bytes. Each gives -1, no rows and an untouched record.
    for (int16_t count : {int16_t(3), int16_t(-1), int16_t(32767)}) {
        COrderStatusCM model(1, &db);
        const auto reply = Reply(5.0, {{1, 10, 100, 5}, {2, 10, 100, 6}}, count);
        EXPECT_EQ(model.CheckReply(reply.data(), reply.size()), -1) << count;
        std::vector<ORDER_STATUS_ACTIVITY_REC> rows;
        model.AddReplyActivities(reply.data(), reply.size(), &rows);
        EXPECT_TRUE(rows.empty()) << count;
        EXPECT_EQ(+model.Record().order.order_no, 0.0) << count;
    }
    // Too short for the fixed part.
    COrderStatusCM model(1, &db);
    auto reply = Reply(5.0, {}, 0);
    // 100 bytes is less than the 118-byte fixed part.
    EXPECT_EQ(model.CheckReply(reply.data(), 100), -1);
}

TEST_F(OrderStatusTest, ErrorReplyTextIsTakenWhereItsMarketPutsItUpToItsFirstDotAndBoundedByTheReply)
{
    struct Case {
        int market;
        std::size_t at;
    };
    for (const Case c : {Case{0, 50}, Case{1, 52}}) {
        SCOPED_TRACE(c.market);
        std::vector<uint8_t> m(c.at + 128, 0);
        hostmsg::SetTransactionCode(m.data(), 1031);
        // The 26 bytes carry no NUL, so the text must stop at its first dot.
        std::memcpy(m.data() + c.at, "Order not found. Try again", 26);
        COrderStatusCM model(c.market, &db);
        // The error code sits in processor order in the header.
        int16_t code = 16000;
        std::memcpy(m.data() + 10, &code, 2);
        // A reply carrying an error code returns 0, not 1 or -1.
        EXPECT_EQ(model.CheckReply(m.data(), m.size()), 0);
        char text[200];
        COrderStatus::ReplyErrorText(m.data(), m.size(), c.market, text, sizeof text);
        EXPECT_STREQ(text, "Order not found");
        // A reply cut inside the text: only the received bytes are read.
        COrderStatus::ReplyErrorText(m.data(), c.at + 5, c.market, text, sizeof text);
        EXPECT_STREQ(text, "Order");
        COrderStatus::ReplyErrorText(m.data(), 40, c.market, text, sizeof text);
        EXPECT_STREQ(text, "");
    }
    // A text a full 128 bytes long with no dot and no NUL is read whole, never past the reply.
    std::vector<uint8_t> full(52 + 128, 'E');
    char text[200];
    COrderStatus::ReplyErrorText(full.data(), full.size(), 1, text, sizeof text);
    EXPECT_EQ(std::strlen(text), 128u);
    // A market byte of neither market chooses no text.
    COrderStatus::ReplyErrorText(full.data(), full.size(), 2, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(OrderStatusTest, RequestCarriesTheSessionOfTheMarketAskedAndReportsAFailedPost)
{
    COrderStatusCM model(1, &db);
    COrderStatus::Session s;
    s.userType = 3;
    std::memcpy(s.brokerId, "ZM001", 5);
    s.branchId = 7;
    s.loggedOn = true;
    std::vector<uint8_t> sent;
    auto post = [&](const uint8_t* d, std::size_t n) {
        sent.assign(d, d + n);
        return true;
    };
    // A post that returns true gives 1. The 68-byte request carries the user type at 38, the
    // 5-byte broker id at 40, the branch at 46, the order number at 48 and a blank at 66.
    ASSERT_EQ(model.SendStatusRequest(s, 202612150000017.0, post), 1);
    ASSERT_EQ(sent.size(), 68u);
    EXPECT_EQ(hostmsg::GetTransactionCode(sent.data()), 1030);
    hostmsg::ByteReader r(sent.data(), sent.size());
    EXPECT_EQ(r.U16(38), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data()) + 40, 5), "ZM001");
    EXPECT_EQ(r.I16(46), 7);
    EXPECT_EQ(r.F64(48), 202612150000017.0);
    EXPECT_EQ(sent[66], ' ');
    EXPECT_EQ(model.SendStatusRequest(s, 1.0, [](const uint8_t*, std::size_t) { return false; }), 0);

    int message = 0;
    s.loggedOn = false;
    // Logon is checked from the session alone: not logged on gives 0 and message 61261.
    EXPECT_EQ(model.CheckMarketLogon(s, &message), 0);
    EXPECT_EQ(message, 61261);
}

TEST_F(OrderStatusTest, FormatsFollowTheOrdersFields)
{
    struct Case
    {
        int16_t side;
        int32_t price;
        char priceKind;
        char validity;
        const char* recallRepay;
        const char* price_text;
        const char* validity_text;
        const char* type_text;
    } cases[] = {
        {1, -0x7FFFFFFF, 0, '0', "RP", "ATO", "DAY", "BORROW"},
        {1, -5000, '1', '1', "RC", "ATO", "IOC", "RECALL"},
        {2, 0, '2', '2', "RC", "Market", "GTC", "LEND"},
        {2, 0, 0, 'X', "RP", nullptr, "GTD", "REPAY"},
    };
    // The price text is checked only where a case gives one. The GTD date text is non-empty only
    // for validity 'X'. Side 1 with "RP" reads BORROW and with "RC" RECALL, while side 2 reads
    // LEND and REPAY.
    for (const Case& c : cases) {
        ORDER_STATUS_RECORD rec{};
        rec.order.side = c.side;
        rec.order.price = c.price;
        rec.order.price_kind = c.priceKind;
        rec.order.validity = c.validity;
        std::strcpy(rec.order.recall_repay, c.recallRepay);
        COrderStatusCM model(1, &db);
        model.SetRecord(&rec);
        if (c.price_text) {
            EXPECT_EQ(Text(model, &COrderStatus::FormatPrice), c.price_text);
        }
        EXPECT_EQ(Text(model, &COrderStatus::FormatValidity), c.validity_text);
        EXPECT_EQ(Text(model, &COrderStatus::FormatOrderTypeIndicator), c.type_text);
        EXPECT_EQ(Text(model, &COrderStatus::FormatGtdDate).empty(), c.validity != 'X');
    }
    ORDER_STATUS_RECORD rec{};
    // State 5 with 40 remaining and a minimum fill of 5 shows pending "0", terms "MF" and the
    // cancel indicator only.
    rec.order.state = 5;
    rec.order.qty_remaining = 40;
    rec.order.min_fill_qty = 5;
    COrderStatusCM model(1, &db);
    model.SetRecord(&rec);
    EXPECT_EQ(Text(model, &COrderStatus::FormatPendingQty), "0");
    EXPECT_EQ(Text(model, &COrderStatus::FormatOrderTerms), "MF");
    char mod[100] = {}, cxl[100] = {}, trd[100] = {}, rej[100] = {};
    model.FormatIndicators(mod, cxl, trd, rej);
    EXPECT_STREQ(cxl, "CXL");
    EXPECT_STREQ(mod, "");
}

TEST_F(OrderStatusTest, LocalOrderAndTradesComeFromTheOrdersOwnMarket)
{
    const ldb_order_info order = Order(1001.0);
    ASSERT_EQ(db.AddOrderInfoLDB(0, 0, 0, &order), 0);
    // Trades of order 1001 in states 11, 13 and 12, and one trade of order 1002, are all stored
    // through the same call as the order.
    for (const ldb_order_info& t : {Trade(1001.0, 11, 1, 10), Trade(1001.0, 13, 2, 20), Trade(1001.0, 12, 3, 30),
                                    Trade(1002.0, 11, 4, 5)})
        ASSERT_EQ(db.AddOrderInfoLDB(0, 0, 0, &t), 0);

    ORDER_STATUS_RECORD rec{};
    COrderStatusCM lending(1, &db);
    // The lending model (market 1) finds nothing and returns 0, while the capital model (market 0)
    // finds the order.
    EXPECT_EQ(lending.GetOrderInfo(1001.0, 1, &rec), 0);
    COrderStatusCM capital(0, &db);
    ASSERT_EQ(capital.GetOrderInfo(1001.0, 0, &rec), 1);
    EXPECT_EQ(+rec.order.order_no, 1001.0);
    capital.SetRecord(&rec);
    std::vector<ORDER_STATUS_ACTIVITY_REC> rows;
    char text[100] = {};
    // Only trades 1 and 3 come back: the state 13 trade and order 1002's trade are left out, and
    // the text becomes "TRD".
    capital.LoadTrades(&rows, text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(+rows[0].TradeNo, 1u);
    EXPECT_EQ(+rows[1].TradeNo, 3u);
    EXPECT_STREQ(text, "TRD");
}
