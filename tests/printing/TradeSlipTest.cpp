// Trade confirmation slips: from the 152-byte trade message (with the order read from the local
// database), the 130-byte trade change message and the stored trade record.
#include "PrintingFixture.h"
#include "SlipDbSpy.h"

#include "core/UtilTime.h"
#include "printing/COTPrintHandler.h"

#include <cstring>

namespace kzt_trade_slip_test {

using namespace kztest;

namespace {

constexpr double kOrderNo = 1000000123.0;

// Trade 42: borrow 100 ABC EQ in book 1 at 12.50, for order 1000000123.
HostMessage TradeMessage(int16_t code = 2222)
{
    // Code sets the transaction code of the 152-byte message, and each setter writes at a byte
    // offset. The expected slips trace back to these fields: account ACC1 at 58, trade number 42
    // at 96, quantity 100 at 100, price 1250 at 104 (printed 12.50) and book 1 at 144.
    HostMessage m(152);
    // The time at 114 is 09:15:30 plus 300 seconds, which the slip prints as "at:09:20:30".
    m.Code(code)
        .F64(38, kOrderNo)
        .Text(58, "ACC1", 10)
        .U16(68, 1)
        .U32(92, kDate15Jan2010)
        .U32(96, 42)
        .U32(100, 100)
        .U32(104, 1250)
        .U32(114, kTime091530 + 300)
        .Text(126, "CP1", 5)
        .Text(131, "ABC", 10)
        .Text(141, "EQ", 2)
        .U16(144, 1)
        .U16(150, 1);
    return m;
}

// The record is zero-initialised first, so any field a test does not set stays 0 or empty. Its
// account ACC9 differs from the message's ACC1, which shows that the confirmation slip takes the
// account from the message and the settlor and remarks from this record.
ldb_order_info TheOrder()
{
    ldb_order_info o{};
    o.order_no = kOrderNo;
    o.marker = 1;
    std::strcpy(o.settlor, "SETL01");
    std::strcpy(o.remarks, "from the order");
    // state_time is the time the slip prints after the order number, "at:09:15:30".
    o.state_time = static_cast<int32_t>(kTime091530);
    std::strcpy(o.account, "ACC9");
    return o;
}

class TradeSlipTest : public PrinterFixture {
protected:
    // Rebuilds every line of the slip on each call and returns the one at index i.
    std::string Line(const OT_SLIP_RECORD& s, std::size_t i) { return COTPrintHandler::TradeSlipLines(s)[i]; }
    // The slip builders query this spy. Its tables by order number, by trade number and by trade
    // sides stay empty unless a test fills them, so a lookup then finds nothing.
    SlipDbSpy db;
};

} // namespace

TEST_F(TradeSlipTest, ConfirmationFromTheMessageIsByteExact)
{
    // TradeSlipFromMessage finds this record through the message's order number, 1000000123.
    db.ordersByNumber[kOrderNo] = TheOrder();
    const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromMessage(TradeMessage().data(), 152, &db);
    const auto lines = COTPrintHandler::TradeSlipLines(s);
    ASSERT_EQ(lines.size(), 5u);
    // Book 1 prints the letter N after the date. The amount is 100 x 1250 hundredths = 125000
    // hundredths, which continues on the next line as 1250.00.
    EXPECT_EQ(lines[0], "\n\rTrade No: 42 Borrow Qty: 100 in ABC EQ 15JAN2010 N @ Price: 12.50 Amt:\n\r");
    EXPECT_EQ(lines[1], "\r1250.00 for A/C:ACC1 Settlor:SETL01 TRADE CONFIRMATION SLIP\n\r");
    char today[32] = {};
    // The date after "on" is whatever FormatHostDate gives for 0, not a fixed text.
    UtilTime::FormatHostDate(0, today);
    // CPId stays empty because book 1 is not the book that carries a counter party.
    EXPECT_EQ(lines[2], std::string("\rat:09:20:30 on ") + today + " Order Number:1000000123 at:09:15:30 CPId :\n\r");
    // The remarks come from the order record, padded with trailing spaces.
    EXPECT_EQ(lines[3], "\rRemarks:from the order           \n\r");
    EXPECT_EQ(lines[4], "\n\r");
}

TEST_F(TradeSlipTest, AnOrderNotFoundLeavesItsFieldsEmptyAndTheSlipPrints)
{
    // No order is stored, so the settlor prints empty, yet the slip is still built.
    const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromMessage(TradeMessage().data(), 152, &db);
    EXPECT_EQ(Line(s, 1), "\r1250.00 for A/C:ACC1 Settlor: TRADE CONFIRMATION SLIP\n\r");
    COTPrintHandler engine;
    // PrintTradeSlipOneLine returns 1, and the fixture's printer receives exactly one raw write.
    EXPECT_EQ(engine.PrintTradeSlipOneLine(s), 1);
    EXPECT_EQ(Raw().size(), 1u);
}

TEST_F(TradeSlipTest, ModificationByTheExchangePrintsTheNewQuantity)
{
    HostMessage m = TradeMessage(2287);
    // For code 2287 the quantity comes from offset 146 (60 here) in place of the 100 at offset
    // 100, and the title becomes a modification slip.
    m.U32(146, 60);
    const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromMessage(m.data(), m.size(), &db);
    EXPECT_EQ(s.quantity, 60);
    EXPECT_NE(Line(s, 1).find("TRADE MODIFICATION SLIP"), std::string::npos);
}

TEST_F(TradeSlipTest, Code5439TakesOrderAccountAndTimeFromTheTradesRecord)
{
    ldb_order_info trade = TheOrder();
    trade.order_no = 2000000001.0;
    std::strcpy(trade.account, "ACC7");
    trade.trade_time = static_cast<int32_t>(kTime091530 + 3600);
    // Code 5439 looks the record up by trade number 42, not by order number. The order number,
    // account, trade time and settlor SETL01 all come from that record.
    db.ordersByTrade[42] = trade;
    const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromMessage(TradeMessage(5439).data(), 152, &db);
    EXPECT_EQ(s.orderNumber, 2000000001.0);
    EXPECT_EQ(s.account, "ACC7");
    EXPECT_EQ(s.tradeTime, kTime091530 + 3600);
    EXPECT_EQ(s.settlor, "SETL01");
}

TEST_F(TradeSlipTest, CounterPartyOnlyInTheNegotiatedBookAndBookLetters)
{
    struct Case {
        uint16_t book;
        const char* letter;
        const char* cp;
    };
    // Only book 4 yields the counter party CP1, read from offset 126. Books 1 and 4 print N, 5
    // prints O, 6 prints D and 7 prints A. The unknown book 9 prints no letter, which leaves two
    // spaces before "@".
    const Case cases[] = {{1, "N", ""}, {4, "N", "CP1"}, {5, "O", ""}, {6, "D", ""}, {7, "A", ""}, {9, "", ""}};
    for (const Case& c : cases) {
        HostMessage m = TradeMessage();
        m.U16(144, c.book);
        const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromMessage(m.data(), m.size(), &db);
        EXPECT_EQ(s.counterPartyId, c.cp) << c.book;
        EXPECT_NE(Line(s, 0).find(std::string("15JAN2010 ") + c.letter + " @ Price:"), std::string::npos) << c.book;
    }
}

TEST_F(TradeSlipTest, TradeValueIsComputedIn64Bits)
{
    struct Case {
        int32_t qty;
        int32_t price;
        const char* value;
    };
    // The value is quantity x price in hundredths, printed with two decimals. For example, 3 x 1 =
    // 3 gives 0.03, and -5 x 1250 = -6250 gives -62.50. 2147483647 squared is 4611686014132420609,
    // which needs 64 bits.
    const Case cases[] = {{100, 1250, "1250.00"},
                          {1000000, 500000, "5000000000.00"}, // past what 32 bits hold
                          {2147483647, 2147483647, "46116860141324206.09"},
                          {-5, 1250, "-62.50"},
                          {3, 1, "0.03"}};
    for (const Case& c : cases)
        EXPECT_EQ(COTPrintHandler::TradeValueText(c.qty, c.price), c.value) << c.qty << " x " << c.price;
}

TEST_F(TradeSlipTest, ChangeMessageTakesTheSideAndTheStoredTradeOfThatSide)
{
    HostMessage m(130);
    // The 130-byte change message has its own layout. It holds the symbol at 38, the trade number
    // at 54 and book 6 at 66. The borrow and lend settlors sit at 72 and 84, their trading members
    // at 96 and 101, and the side at 110.
    m.Code(2282)
        .Text(38, "ABC", 10)
        .Text(48, "EQ", 2)
        .U32(50, kDate15Jan2010)
        .U32(54, 42)
        .U32(58, 100)
        .U32(62, 1250)
        .U16(66, 6)
        .Text(72, "BSET", 12)
        .Text(84, "LSET", 12)
        .Text(96, "TMB", 5)
        .Text(101, "TML", 5)
        .U16(110, 2);
    ldb_order_info borrowSide = TheOrder();
    borrowSide.side = 1;
    std::strcpy(borrowSide.account, "BACC");
    ldb_order_info lendSide = TheOrder();
    lendSide.side = 2;
    std::strcpy(lendSide.account, "LACC");
    std::strcpy(lendSide.recall_repay, "RP");
    lendSide.client_type = 2;
    lendSide.trade_time = static_cast<int32_t>(kTime091530 + 60);
    // For trade 42 the spy returns both stored sides. The slip takes the one whose side equals the
    // message's side.
    db.tradeSides[42] = {borrowSide, lendSide};

    // Side 2 selects the lend fields TML and LSET from the message, and LACC and client type 2
    // from the stored lend record. Its recall_repay RP prints as REPAY, book 6 prints D, and code
    // 2282 titles a cancellation slip.
    const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromModMessage(m.data(), m.size(), &db);
    EXPECT_EQ(s.buySell, 2);
    EXPECT_EQ(s.tradingMemberId, "TML");
    EXPECT_EQ(s.settlor, "LSET");
    EXPECT_EQ(s.account, "LACC");
    EXPECT_EQ(s.proCli, 2);
    EXPECT_EQ(s.bookType, 6);
    EXPECT_EQ(Line(s, 0), "\n\rTrade No: 42 REPAY Qty: 100 in ABC EQ 15JAN2010 D @ Price: 12.50 Amt:\n\r");
    EXPECT_EQ(Line(s, 1), "\r1250.00 for A/C:LACC Settlor:LSET TRADE CANCELLATION SLIP\n\r");

    // Side 3 leaves the slip's side at 0 (so "Lend") and takes the stored trade of side 3.
    m.U16(110, 3);
    ldb_order_info both = TheOrder();
    both.side = 3;
    std::strcpy(both.account, "BOTH");
    // The side-3 record is appended after the other two, and the lookup still finds it by its
    // side.
    db.tradeSides[42].push_back(both);
    const OT_SLIP_RECORD three = COTPrintHandler::TradeSlipFromModMessage(m.data(), m.size(), &db);
    // Side 3 leaves buySell at 0 and the settlor empty, while the account comes from the side-3
    // record.
    EXPECT_EQ(three.buySell, 0);
    EXPECT_EQ(three.account, "BOTH");
    EXPECT_EQ(three.settlor, "");
    EXPECT_NE(Line(three, 0).find(" Lend Qty: 100"), std::string::npos);
}

TEST_F(TradeSlipTest, StoredTradeTitlesAndFields)
{
    struct Case {
        int16_t state;
        const char* title;
    };
    // States 11 to 16 choose the title. State 14 gives the plain rejection slip.
    const Case cases[] = {{11, "TRADE CONFIRMATION SLIP"},
                          {12, "TRADE MODIFICATION SLIP"},
                          {13, "TRADE CANCELLATION SLIP"},
                          {15, "TRADE CANCELLATION REJECTION SLIP"},
                          {16, "TRADE MODIFICATION REJECTION SLIP"},
                          {14, "TRADE REJECTION SLIP"}};
    for (const Case& c : cases) {
        ldb_order_info t = TheOrder();
        t.state = c.state;
        t.side = 2;
        t.trade_no = 77;
        t.trade_qty = 10;
        t.trade_price = 999;
        std::strcpy(t.lending_participant, "LPART");
        // For a stored record of side 2, the settlor shows lending_participant LPART. The amount
        // is 10 x 999 hundredths = 9990, which prints as 99.90.
        const OT_SLIP_RECORD s = COTPrintHandler::TradeSlipFromRecord(t);
        EXPECT_EQ(Line(s, 1), std::string("\r99.90 for A/C:ACC9 Settlor:LPART ") + c.title + "\n\r") << c.state;
    }
}

} // namespace kzt_trade_slip_test
