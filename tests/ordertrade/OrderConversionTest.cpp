/*
 * Tests how COTHostHelperZORA turns host order and trade messages into local order info and
 * message records, and how it applies a trade to a stored order. ConversionFixture builds an order
 * request through the base fixture, then rewrites its code and log time to form the host's reply.
 * It also clears the global KovaPlus database pointer for each test and restores it afterwards.
 * The trade tests start from Order's record with side 2 and price 1250. The last test drives every
 * record filler through a table of cases over a lettered message, so that each field's source
 * offset shows in its text.
 */
#include "OrderRequestFixture.h"

#include "core/ByteWriter.h"
#include "localdb/CKovaPlusDB.h"
#include "ordertrade/COTHostHelperZORA.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using kztest::OrderRequestFixture;
using kztest::SetText;

namespace {

class ConversionFixture : public OrderRequestFixture {
protected:
    // The conversions run with no local database set; the destructor puts back whatever pointer
    // was there before, so other tests see it unchanged.
    ConversionFixture() : savedDb(GetKovaPlusDB()) { SetKovaPlusDB(nullptr); }
    ~ConversionFixture() override { SetKovaPlusDB(savedDb); }

    // An order message as the host sends it back: the request's layout with the reply's code.
    std::vector<u8> Message(const ORDER_RECORD& r, i16 code)
    {
        // Build fills the fixture's msg buffer; only kOrderMsgSize bytes of it are copied.
        EXPECT_EQ(Build(r), COrderRequestBuilder::kBuilt);
        std::vector<u8> m(msg, msg + kOrderMsgSize);
        // The code goes at byte 8 and the log time at byte 2, both in the machine's own byte order
        // through memcpy.
        std::memcpy(m.data() + 8, &code, 2);
        const u32 logTime = 123456;
        std::memcpy(m.data() + 2, &logTime, 4);
        return m;
    }
    CKovaPlusDB* savedDb;
};

// A live order with side 2 at price 1250; the three quantities are the ones the trade tests vary.
ldb_order_info Order(i32 remaining, i32 disclosed, i32 disclosedRemaining)
{
    ldb_order_info o{};
    o.side = 2;
    o.price = 1250;
    o.qty_remaining = remaining;
    o.disclosed_qty = disclosed;
    o.disclosed_qty_remaining = disclosedRemaining;
    return o;
}

} // namespace

TEST_F(ConversionFixture, OrderMessageBecomesTheLocalRecord)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szParticipant, "PART1");
    SetText(r.szRemarks, "note");
    // Side 10 is expected to come back as side 2 with recall/repay mark RP.
    r.nSide = 10;
    const auto m = Message(r, 2073);
    ldb_order_info o{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertToOrderInfo(OTHostMessage{m.data(), m.size()}, &o));
    EXPECT_STREQ(o.symbol, "IDZO");
    EXPECT_STREQ(o.series, "SL");
    EXPECT_EQ(o.qty_remaining, 100);
    EXPECT_EQ(o.total_qty, 100);
    EXPECT_EQ(o.price, 1250); // the lend side keeps its sign
    EXPECT_EQ(o.side, 2);
    EXPECT_EQ(o.client_type, 1);
    EXPECT_STREQ(o.account, "AC1");
    EXPECT_EQ(o.book_type, 1);
    EXPECT_STREQ(o.settlor, "PART1");
    // The lending participant keeps its blank padding to twelve characters while the settlor is
    // trimmed, and the borrowing participant stays empty.
    EXPECT_STREQ(o.lending_participant, "PART1       ");
    EXPECT_EQ(o.borrowing_participant[0], 0);
    EXPECT_STREQ(o.remarks, "note");
    EXPECT_EQ(o.validity, '0');
    EXPECT_EQ(o.price_kind, '0');
    EXPECT_STREQ(o.recall_repay, "RP");
    EXPECT_STREQ(o.tm_id, "BRK01");
}

TEST_F(ConversionFixture, MarketAndBuySidePrices)
{
    ORDER_RECORD r = NewOrder();
    auto m = Message(r, 2073);
    ldb_order_info o{};
    COTHostHelperZORA::ConvertToOrderInfo(OTHostMessage{m.data(), m.size()}, &o);
    EXPECT_EQ(o.price, -1250); // the buy side is stored negative
    // With flag bits 0x10 and 0x80 set at byte 138, the stored price becomes a fixed value for
    // each side rather than plus or minus 1250, and the price kind turns to '1'. The side is
    // rewritten at byte 92, and o is reused because each conversion overwrites it.
    for (auto [side, stored] : {std::pair<u16, u32>{1, 0x80000005u}, {2, 0x7FFFFFFBu}}) {
        u16 flags = 0x10 | 0x80;
        std::memcpy(m.data() + 138, &flags, 2);
        hostmsg::ByteWriter(m.data(), m.size()).U16(92, side);
        COTHostHelperZORA::ConvertToOrderInfo(OTHostMessage{m.data(), m.size()}, &o);
        EXPECT_EQ(static_cast<u32>(o.price), stored) << side;
        EXPECT_EQ(o.price_kind, '1');
    }
}

TEST_F(ConversionFixture, ShortMessagesAreRefused)
{
    ORDER_RECORD r = NewOrder();
    const auto m = Message(r, 2073);
    ldb_order_info o{};
    o.side = 7;
    // One byte short of the 212-byte order message; the side preset to 7 reads 0 afterwards, so
    // the output is cleared even when the message is refused.
    EXPECT_FALSE(COTHostHelperZORA::ConvertToOrderInfo(OTHostMessage{m.data(), 211}, &o));
    EXPECT_EQ(o.side, 0);
    OT_MESSAGE_RECORD rec{};
    // 200 and 100 bytes are under the 212 and 112 bytes that these two fillers need.
    EXPECT_FALSE(COTHostHelperZORA::FillMessageRecord(OTHostMessage{m.data(), 200}, &rec));
    EXPECT_FALSE(COTHostHelperZORA::FillTradeMessageRecord(OTHostMessage{m.data(), 100}, &rec));
}

TEST_F(ConversionFixture, MessageRecordRowCountByCode)
{
    ORDER_RECORD r = NewOrder();
    SetText(r.szExpiryDate, "27MAR2025");
    for (auto [code, rows] : {std::pair<i16, i16>{2073, 2}, {2001, 1}, {9002, 2}}) {
        const auto m = Message(r, code);
        OT_MESSAGE_RECORD rec{};
        // The line count starts at 1 because code 2001 leaves it as it was (see the every-kind
        // test), so 1 there means untouched, while 2073 and 9002 write 2.
        rec.line_count = 1;
        ASSERT_TRUE(COTHostHelperZORA::FillMessageRecord(OTHostMessage{m.data(), m.size()}, &rec));
        EXPECT_EQ(rec.line_count, rows) << code;
        EXPECT_STREQ(rec.category, "ORD");
        EXPECT_STREQ(rec.symbol, "IDZO");
        EXPECT_STREQ(rec.spare1, "BRK01");
        EXPECT_STREQ(rec.client, "AC1");
        EXPECT_STREQ(rec.filter_code, "CLI");
        EXPECT_EQ(rec.log_time, 123456u);
        u32 expiry = 0;
        // The expiry is read from the raw bytes at record offset 656 and must match the builder's
        // conversion of the same date.
        std::memcpy(&expiry, reinterpret_cast<u8*>(&rec) + 656, 4);
        EXPECT_EQ(expiry, COrderRequestBuilder::DateToHostSeconds("27MAR2025"));
    }
}

TEST_F(ConversionFixture, TradeWithDisclosedQuantityReplenishes)
{
    // 500 remaining with 100 disclosed, all of it still remaining: a trade of 100 leaves 400,
    // refills the disclosed part to 100 and sets state 3.
    ldb_order_info o = Order(500, 100, 100);
    ldb_order_info t{};
    t.trade_qty = 100;
    t.trade_time = 77;
    COTHostHelperZORA::ApplyTradeToOrder(t, o);
    EXPECT_EQ(o.qty_remaining, 400);
    EXPECT_EQ(o.disclosed_qty_remaining, 100);
    EXPECT_EQ(o.state, 3);
    EXPECT_EQ(o.price_order_value, 1250);
    EXPECT_EQ(o.last_activity_time, 77);
    EXPECT_EQ(o.traded_qty, 100);
    EXPECT_EQ(o.marker, 1);
    EXPECT_EQ(o.traded_mark, '1');
}

TEST_F(ConversionFixture, FullTradeClosesTheOrder)
{
    // With and without a disclosed quantity, trading all 50 brings remaining to 0 and state 4; on
    // side 1 the order value becomes the fixed 0x80000001 rather than the price.
    for (i32 disclosed : {0, 50}) {
        ldb_order_info o = Order(50, disclosed, disclosed);
        o.side = 1;
        ldb_order_info t{};
        t.trade_qty = 50;
        COTHostHelperZORA::ApplyTradeToOrder(t, o);
        EXPECT_EQ(o.qty_remaining, 0) << disclosed;
        EXPECT_EQ(o.state, 4) << disclosed;
        EXPECT_EQ(static_cast<u32>(o.price_order_value), 0x80000001u) << disclosed;
    }
}

TEST_F(ConversionFixture, OverfillingTradeStillClosesTheOrder)
{
    ldb_order_info o = Order(30, 0, 0);
    ldb_order_info t{};
    t.trade_qty = 50;
    // Trading 50 against 30 remaining clamps remaining at 0 instead of letting it reach -20.
    COTHostHelperZORA::ApplyTradeToOrder(t, o);
    EXPECT_EQ(o.qty_remaining, 0);
    EXPECT_EQ(o.state, 4);
    EXPECT_EQ(o.marker, 1);
}

// A trade quantity is the host's: one at either end of the range must not wrap the order's
// quantities round (the sums are held to the fields' range).
TEST_F(ConversionFixture, HostileTradeQuantitiesHoldTheOrdersQuantitiesInRange)
{
    for (i32 disclosed : {0, 100}) {
        for (i32 quantity : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
            ldb_order_info o = Order(500, disclosed, disclosed);
            // Traded starts at 10, so adding INT32_MAX would pass the range and must stop at
            // INT32_MAX; the INT32_MIN cases must not push remaining below 0.
            o.traded_qty = 10;
            ldb_order_info t{};
            t.trade_qty = quantity;
            COTHostHelperZORA::ApplyTradeToOrder(t, o);
            const i32 remaining = o.qty_remaining;
            const i32 traded = o.traded_qty;
            EXPECT_GE(remaining, 0) << disclosed << " " << quantity;
            EXPECT_LE(int64_t(traded), int64_t(INT32_MAX)) << disclosed << " " << quantity;
            if (quantity == INT32_MAX) {
                EXPECT_EQ(remaining, 0) << disclosed;
                EXPECT_EQ(o.state, 4) << disclosed;
                EXPECT_EQ(traded, INT32_MAX) << disclosed;
            }
        }
    }
}

TEST(OrderConversionPieces, MarketLetterAndRequestBook)
{
    // Starts with two characters so the letters can be seen to be appended at the end.
    char row[151] = "X ";
    COTHostHelperZORA::AppendMarketLetter(5, row);
    COTHostHelperZORA::AppendMarketLetter(9, row);
    COTHostHelperZORA::AppendMarketLetter(2, row);
    // Three calls add only two letters, so one of these markets appends nothing.
    EXPECT_STREQ(row, "X ON");
    u16 book = 0;
    // Book 10 maps to 0 and book 8 stays 8.
    COTHostHelperZORA::GetRequestBookType(10, &book);
    EXPECT_EQ(book, 0);
    COTHostHelperZORA::GetRequestBookType(8, &book);
    EXPECT_EQ(book, 8);
}

namespace {

// A message of `size` bytes whose every byte tells its offset ('A' + offset % 26), so that a
// text taken from the wrong offset shows; the log time, code and the numbers a case names are
// written over it.
std::vector<u8> LetteredMessage(std::size_t size, i16 code)
{
    std::vector<u8> m(size);
    for (std::size_t i = 0; i < size; ++i)
        m[i] = static_cast<u8>('A' + i % 26);
    const u32 logTime = 4321;
    std::memcpy(m.data() + 2, &logTime, 4);
    std::memcpy(m.data() + 8, &code, 2);
    return m;
}

// Fill byte for record memory that is not yet written; four of them make kLeft below.
constexpr u8 kUntouched = 0xEE;

// Reports a field whose first byte is still the fill byte as "<untouched>", else its text up to
// the first NUL or its full size.
std::string FieldText(const char* field, std::size_t size)
{
    if (static_cast<u8>(field[0]) == kUntouched)
        return "<untouched>";
    return std::string(field, strnlen(field, size));
}

} // namespace

// Every message kind's record: which fields it fills from which offsets, and that a message one
// byte short of its kind's size fills nothing.
TEST_F(ConversionFixture, MessageRecordOfEveryKind)
{
    using Filler = bool (*)(const OTHostMessage&, OT_MESSAGE_RECORD*);
    // One message kind: its filler, its exact size, its code, what to write over the letters, and
    // the record values expected after filling.
    struct Case {
        const char* name;
        Filler fill;
        std::size_t size;
        i16 code;
        std::function<void(hostmsg::ByteWriter&, std::vector<u8>&)> set;
        const char* category;
        const char *symbol, *series, *broker, *client, *mark;
        i16 lines;   // -1: left as it was
        u32 expiry;  // kUntouched bytes: left as it was
    };
    // Four kUntouched bytes, the value an expiry keeps when the filler leaves it alone.
    constexpr u32 kLeft = 0xEEEEEEEEu;
    // Each expected text follows from the letter pattern: "ABCDEFGHIJ" is ten bytes starting at an
    // offset that is a multiple of 26. The one-line order and the negotiated order leave their
    // expiry as it was even though byte 122 holds 0 or 77, while the quick cancellation writes 0.
    const std::vector<Case> cases = {
        {"order of a two-line code", &COTHostHelperZORA::FillMessageRecord, 212, 2042,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U16(188, 1).U32(122, 1'500'000'000u); }, "ORD", "ABCDEFGHIJ",
         "KL", "QRSTU", "CDEFGHIJKL", "CLI", 2, 1'500'000'000u},
        {"order of a one-line code without expiry", &COTHostHelperZORA::FillMessageRecord, 212, 2001,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U16(188, 2).U32(122, 0); }, "ORD", "ABCDEFGHIJ", "KL",
         "QRSTU", "CDEFGHIJKL", "PRO", -1, kLeft},
        {"negotiated order", &COTHostHelperZORA::FillNegotiatedMessageRecord, 212, 2009,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U16(188, 3).U32(122, 77); }, "ORD", "ABCDEFGHIJ", "KL",
         "QRSTU", "CDEFGHIJKL", "", 2, kLeft},
        {"quick cancellation", &COTHostHelperZORA::FillQuickCancelRecord, 212, 2061,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U32(122, 0); }, "ORD", "ABCDEFGHIJ", "KL", "QRSTU",
         "<untouched>", "<untouched>", 2, 0},
        {"trade request echo", &COTHostHelperZORA::FillTradeMessageRecord, 112, 5441,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U32(50, 88); }, "TRD", "MNOPQRSTUV", "WX", "<untouched>",
         "<untouched>", "<untouched>", 2, 88},
        {"trade notice", &COTHostHelperZORA::FillTradeNoticeRecord, 152, 2225,
         [](hostmsg::ByteWriter& w, std::vector<u8>&) { w.U32(92, 99); }, "TRD", "BCDEFGHIJK", "LM", "<untouched>",
         "<untouched>", "<untouched>", 2, 99},
        {"trade confirmation", &COTHostHelperZORA::FillTradeConfirmationRecord, 152, 2222,
         [](hostmsg::ByteWriter& w, std::vector<u8>& m) {
             // The account starts at byte 58, which is 'G' since 58 % 26 is 6, so the blank at 62
             // leaves "GHIJ".
             w.U16(150, 2).U32(92, 66);
             m[62] = ' '; // the account ends at its first blank
         },
         "TRD", "BCDEFGHIJK", "LM", "WXYZA", "GHIJ", "PRO", 2, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> m = LetteredMessage(c.size, c.code);
        hostmsg::ByteWriter w(m.data(), m.size());
        c.set(w, m);
        OT_MESSAGE_RECORD untouched;
        std::memset(&untouched, kUntouched, sizeof untouched);
        OT_MESSAGE_RECORD rec = untouched;
        // One byte short must fail and leave every byte of the record as the fill, and a null
        // record must fail even on a full-size message.
        EXPECT_FALSE(c.fill(OTHostMessage{m.data(), c.size - 1}, &rec));
        EXPECT_EQ(std::memcmp(&rec, &untouched, sizeof rec), 0) << "a short message fills nothing";
        EXPECT_FALSE(c.fill(OTHostMessage{m.data(), c.size}, nullptr));

        // The same record is then filled from the full message, so any field a filler skips still
        // holds the fill byte.
        ASSERT_TRUE(c.fill(OTHostMessage{m.data(), c.size}, &rec));
        EXPECT_EQ(rec.log_time, 4321u);
        EXPECT_EQ(FieldText(rec.category, sizeof rec.category), c.category);
        EXPECT_EQ(FieldText(rec.symbol, sizeof rec.symbol), c.symbol);
        EXPECT_EQ(FieldText(rec.series, sizeof rec.series), c.series);
        EXPECT_EQ(FieldText(rec.spare1, sizeof rec.spare1), c.broker);
        EXPECT_EQ(FieldText(rec.client, sizeof rec.client), c.client);
        EXPECT_EQ(FieldText(rec.filter_code, sizeof rec.filter_code), c.mark);
        // -1 in a case means the filler leaves the line count as it was.
        EXPECT_EQ(rec.line_count, c.lines == -1 ? untouched.line_count : c.lines);
        u32 expiry = 0;
        std::memcpy(&expiry, reinterpret_cast<u8*>(&rec) + 656, 4);
        EXPECT_EQ(expiry, c.expiry);
        // Nothing else of the record is written.
        EXPECT_EQ(std::memcmp(rec.lines, untouched.lines, sizeof rec.lines), 0);
        EXPECT_EQ(rec.seq_low, untouched.seq_low);
        EXPECT_EQ(rec.txn_code, untouched.txn_code);
        EXPECT_EQ(rec.market, untouched.market);
    }
}
