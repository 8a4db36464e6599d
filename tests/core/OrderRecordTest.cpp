/*
 * Builds a 212-byte host order message field by field and checks how
 * UtilOrderRecord::BuildLDBOrderRecord maps it into an ldb_order_info record. The tests cover
 * plain field copies, refusal of short or null input, sort price and price kind from the terms
 * byte, recall/repay side overrides, book-type rules and times taken from a stored order.
 * Instrument names and stored orders are expected to come from the FakeRecordReader alive at the
 * time of the call. The last test covers the session security record, its compacted stored copy,
 * instrument number lookup and field length.
 */
#include "core/CoreSessionView.h"
#include "localdb/UtilOrderRecord.h"
#include "FakeRecordReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// A host order message: header in processor order, body big-endian, texts blank-padded.
class OrderMessage
{
public:
    // Fills a complete confirmation at the offsets the builder reads; each test then changes
    // single fields before calling Build again.
    OrderMessage()
    {
        bytes.fill(0);
        Code(2073);
        Text(52, "ACME", 10);
        Text(62, "EQ", 2);
        Text(66, "CP001", 5);
        Text(80, "ACC42", 10);
        Text(146, "BRK01", 5);
        Text(151, "remark text", 21);
        Text(176, "PART1", 12);
        Double(72, 1234567890123.0);
        I16(90, 1);   // book type
        I16(92, 1);   // side
        I32(94, 10);
        I32(98, 20);
        I32(102, 30);
        I32(106, 40);
        I32(110, 50); // filled today
        I32(114, 10050);
        I32(118, 9900);
        I32(122, 1000000);
        I32(126, 1000111);
        I32(130, 5);
        I32(134, 1000222);
        I16(140, 12);
        I32(142, 4321);
        I16(64, 7);   // auction number
        I16(188, 2);  // pro/client
        I16(190, 3);  // settlement period
        // Offset 38 is copied as the single participant_type character.
        bytes[38] = 'B';
        // Distinct byte patterns at 192..199 and 172..175 let the test prove that these bytes are
        // copied raw, in their original order.
        for (int i = 0; i < 8; ++i)
            bytes[192 + i] = static_cast<unsigned char>(0xA0 + i);
        for (int i = 0; i < 4; ++i)
            bytes[172 + i] = static_cast<unsigned char>(0xB0 + i);
    }
    // The code sits in the header, so it is copied in processor order, unlike the big-endian body
    // fields.
    void Code(int16_t code) { std::memcpy(&bytes[8], &code, 2); }
    // Writes big-endian, high byte first: 1 becomes 00 01.
    void I16(size_t at, int16_t v)
    {
        bytes[at] = static_cast<unsigned char>(uint16_t(v) >> 8);
        bytes[at + 1] = static_cast<unsigned char>(v);
    }
    // Writes big-endian: 10050 becomes 00 00 27 42.
    void I32(size_t at, int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(uint32_t(v) >> (24 - 8 * i));
    }
    // Takes the bit pattern of the double as a 64-bit integer and writes it big-endian, the way
    // the message carries order numbers.
    void Double(size_t at, double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<unsigned char>(v >> (56 - 8 * i));
    }
    // Blank-fills the whole width, then copies the text without its NUL, so shorter text ends
    // blank-padded; text longer than width would overrun the field.
    void Text(size_t at, const char* text, size_t width)
    {
        std::memset(&bytes[at], ' ', width);
        std::memcpy(&bytes[at], text, std::strlen(text));
    }
    // The 0x55 fill makes every byte the builder leaves unwritten stand out; result is mutable so
    // that a const Build can still record the return value.
    ldb_order_info Build(size_t length = 212) const
    {
        ldb_order_info r;
        std::memset(&r, 0x55, sizeof r);
        result = UtilOrderRecord::BuildLDBOrderRecord(bytes.data(), &r, 0, length);
        return r;
    }
    std::array<unsigned char, 212> bytes;
    mutable int result = -1;
};

class OrderRecord : public ::testing::Test
{
protected:
    FakeRecordReader db;
    OrderMessage msg;
};

TEST_F(OrderRecord, ConfirmationFillsTheRecord)
{
    db.instruments["ACME|EQ"] = "EQUITY";
    const ldb_order_info r = msg.Build();
    // A return of 1 means the record was built.
    ASSERT_EQ(msg.result, 1);
    EXPECT_EQ(r.order_no, 1234567890123.0);
    EXPECT_STREQ(r.instrument_name, "EQUITY");
    EXPECT_STREQ(r.symbol, "ACME");
    EXPECT_STREQ(r.series, "EQ");
    EXPECT_EQ(r.expiry_date, 1000000);
    // Both expiry_date and good_till come from offset 122, and both times below come from offset
    // 126 on a confirmation.
    EXPECT_EQ(r.good_till, 1000000);
    EXPECT_EQ(r.strike_price, -1);
    EXPECT_STREQ(r.option_type, "XX");
    EXPECT_EQ(r.disclosed_qty, 10);
    EXPECT_EQ(r.disclosed_qty_remaining, 20);
    EXPECT_EQ(r.qty_remaining, 30);
    EXPECT_EQ(r.total_qty, 40);
    EXPECT_EQ(r.price, -10050); // limit buy sorts by minus its price
    EXPECT_EQ(r.trigger_price, 0);
    EXPECT_EQ(r.min_fill_qty, 5);
    EXPECT_STREQ(r.tm_id, "BRK01");
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(r.client_type, 2);
    EXPECT_STREQ(r.account, "ACC42");
    EXPECT_EQ(r.book_type, 1);
    EXPECT_EQ(r.book_group, 1);
    EXPECT_EQ(r.entry_time, 1000111);
    EXPECT_EQ(r.state_time, 1000111);
    EXPECT_EQ(r.last_activity_time, 1000222);
    EXPECT_STREQ(r.remarks, "remark text");
    EXPECT_STREQ(r.settlor, "PART1");
    EXPECT_EQ(r.participant_type, 'B');
    EXPECT_EQ(r.auction_no, 7);
    EXPECT_EQ(r.settlement_period, 3);
    EXPECT_EQ(r.counter_party[0], '\0'); // only for negotiated orders
    EXPECT_EQ(std::memcmp(r.borrowing_participant, "PART1       ", 12), 0); // not trimmed
    EXPECT_EQ(r.lending_participant[0], '\0');
    EXPECT_EQ(r.traded_qty, 50);
    EXPECT_EQ(r.branch_no, 12);
    EXPECT_EQ(r.user_id, 4321);
    EXPECT_EQ(std::memcmp(&r.order_msg_ref, &msg.bytes[192], 8), 0);
    EXPECT_EQ(std::memcmp(&r.order_msg_value, &msg.bytes[172], 4), 0);
    EXPECT_EQ(r.fill_condition, '\0');
    // The terms byte at 138 stays zero here: no fill condition, validity '3' and min fill kept.
    EXPECT_EQ(r.validity, '3');
    EXPECT_EQ(r.price_kind, '0');
    EXPECT_EQ(r.recall_repay[0], '\0');
    // Every byte not named stays zero (the record was filled with 0x55 before).
    const auto* raw = reinterpret_cast<const unsigned char*>(&r);
    for (size_t at : {0u, 4u, 52u, 94u, 111u, 154u, 176u, 188u, 192u, 200u, 214u, 251u, 264u, 290u, 295u})
        EXPECT_EQ(raw[at], 0) << at;
}

TEST_F(OrderRecord, ShortMessageIsRefusedNotReadPastItsEnd)
{
    // Lengths 0, 38 and 211 all fall short of 212; each must return 0 and overwrite the whole 0x55
    // fill with zeros.
    for (size_t length : {size_t(0), size_t(38), size_t(211)}) {
        const ldb_order_info r = msg.Build(length);
        EXPECT_EQ(msg.result, 0) << length;
        const auto* raw = reinterpret_cast<const unsigned char*>(&r);
        for (size_t i = 0; i < sizeof r; ++i)
            ASSERT_EQ(raw[i], 0) << length << " byte " << i;
    }
    ldb_order_info r;
    // A null message pointer is refused in the same way.
    EXPECT_EQ(UtilOrderRecord::BuildLDBOrderRecord(nullptr, &r, 0, 212), 0);
}

TEST_F(OrderRecord, SortPriceOfMarketAndLimitOrders)
{
    // Bit 128 of terms gives the market sort price of ±2147483643, and bit 64 gives price kind '2'
    // even alongside 128; side 1 negates the sort price.
    struct Case { unsigned char terms; int16_t side; int32_t sort; char priceKind; };
    const Case cases[] = {
        {128, 1, -2147483643, '1'}, {128, 2, 2147483643, '1'},
        {0, 1, -10050, '0'},        {0, 2, 10050, '0'},
        {64, 2, 10050, '2'},        {64 | 128, 1, -2147483643, '2'},
    };
    for (const Case& c : cases) {
        msg.bytes[138] = c.terms;
        msg.I16(92, c.side);
        const ldb_order_info r = msg.Build();
        EXPECT_EQ(r.price, c.sort) << int(c.terms) << ' ' << c.side;
        EXPECT_EQ(r.price_kind, c.priceKind) << int(c.terms);
    }
}

TEST_F(OrderRecord, RecallAndRepayOverrideTheSide)
{
    // Bytes 210..211 carry the code: "RP" forces side 2, "RC" forces side 1, and any other code
    // keeps the side and leaves recall_repay empty.
    std::memcpy(&msg.bytes[210], "RP", 2);
    ldb_order_info r = msg.Build();
    EXPECT_EQ(r.side, 2);
    EXPECT_EQ(std::memcmp(r.recall_repay, "RP", 2), 0);
    EXPECT_EQ(std::memcmp(r.borrowing_participant, "PART1", 5), 0); // follows the side as sent
    EXPECT_EQ(r.lending_participant[0], '\0');

    std::memcpy(&msg.bytes[210], "RC", 2);
    // With side 3 as sent, both participant fields take the text at offset 176 while the record's
    // side becomes 1.
    msg.I16(92, 3);
    r = msg.Build();
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(std::memcmp(r.recall_repay, "RC", 2), 0);
    EXPECT_EQ(std::memcmp(r.borrowing_participant, "PART1", 5), 0);
    EXPECT_EQ(std::memcmp(r.lending_participant, "PART1", 5), 0);

    std::memcpy(&msg.bytes[210], "XY", 2);
    msg.I16(92, 2);
    r = msg.Build();
    EXPECT_EQ(r.side, 2);
    EXPECT_EQ(r.recall_repay[0], '\0');
}

TEST_F(OrderRecord, BookTypesAndOrderTerms)
{
    // Stop loss without the first two terms bits: fill condition "0" and a trigger price.
    msg.I16(90, 3);
    // Book type 3 with terms 0: the trigger price comes from offset 118 and is negated for a buy,
    // like the price.
    msg.bytes[138] = 0;
    ldb_order_info r = msg.Build();
    EXPECT_EQ(r.fill_condition, '0');
    EXPECT_EQ(r.trigger_price, -9900);
    msg.I16(92, 2);
    EXPECT_EQ(msg.Build().trigger_price, 9900);

    // Negotiated orders carry the counter-party broker.
    msg.I16(90, 4);
    r = msg.Build();
    EXPECT_STREQ(r.counter_party, "CP001");
    EXPECT_EQ(r.book_group, 1);
    // book_group is 1 for types 1 and 4, 2 for type 5 and -1 for type 9.
    msg.I16(90, 9);
    EXPECT_EQ(msg.Build().book_group, -1);
    msg.I16(90, 5);
    EXPECT_EQ(msg.Build().book_group, 2);

    // Terms bit 1 gives fill '0' and keeps min fill; bit 2 gives fill '1' and zeroes min fill,
    // which both bits together also do. Bits 16, 4 and 8 give validity '0', '1' and '2', with 16
    // winning; none gives '3'.
    struct Case { unsigned char terms; char fill; char validity; int32_t minFill; };
    const Case cases[] = {
        {1, '0', '3', 5}, {2, '1', '3', 0}, {1 | 2, '0', '3', 0}, {16, '\0', '0', 5},
        {4, '\0', '1', 5}, {8, '\0', '2', 5}, {16 | 4 | 8, '\0', '0', 5},
    };
    msg.I16(90, 1);
    for (const Case& c : cases) {
        msg.bytes[138] = c.terms;
        r = msg.Build();
        EXPECT_EQ(r.fill_condition, c.fill) << int(c.terms);
        EXPECT_EQ(r.validity, c.validity) << int(c.terms);
        EXPECT_EQ(r.min_fill_qty, c.minFill) << int(c.terms);
    }
}

TEST_F(OrderRecord, TimesFromTheStoredOrder)
{
    // Stored under the same order number the message carries, so the builder finds it.
    ldb_order_info stored{};
    stored.entry_time = 900;
    stored.state_time = 950;
    db.orders[1234567890123.0] = stored;

    struct Case { int16_t code; int32_t entry; int32_t activity; };
    const Case cases[] = {
        {2073, 1000111, 1000111}, // confirmation: from the message even with a stored order
        {2231, 1000111, 1000111},
        {2075, 900, 950},         // cancellations keep both stored times
        {9002, 900, 950},
        {2077, 900, 950},
        {2074, 900, 1000111},     // a modification keeps the entry time only
    };
    for (const Case& c : cases) {
        msg.Code(c.code);
        const ldb_order_info r = msg.Build();
        EXPECT_EQ(r.entry_time, c.entry) << c.code;
        EXPECT_EQ(r.state_time, c.activity) << c.code;
    }
    // Without a stored order a cancellation gets zero times, not the message's times.
    db.orders.clear();
    msg.Code(2075);
    const ldb_order_info r = msg.Build();
    EXPECT_EQ(r.entry_time, 0);
    EXPECT_EQ(r.state_time, 0);
    EXPECT_EQ(r.instrument_name[0], '\0'); // not in the security master
}

// Session stub whose selected security is its own 52-byte array.
struct SelectionSession : CoreSessionView {
    unsigned char record[52];
    const unsigned char* SelectedSecurity() const override { return record; }
};

TEST(OrderRecordServices, SecurityRecordsAndLookups)
{
    unsigned char out[52];
    std::memset(out, 0x77, sizeof out);
    // With no session installed the call still returns 1 and the output starts with a zero byte.
    EXPECT_EQ(UtilOrderRecord::GetSessionSecurityRecord(out), 1);
    EXPECT_EQ(out[0], 0);

    SelectionSession session;
    for (int i = 0; i < 52; ++i)
        session.record[i] = static_cast<unsigned char>(i);
    // Installing nullptr again before the local session dies keeps later tests from reaching it.
    CoreSessionView::Install(&session);
    EXPECT_EQ(UtilOrderRecord::GetSessionSecurityRecord(out), 1);
    EXPECT_EQ(std::memcmp(out, session.record, 52), 0);
    CoreSessionView::Install(nullptr);

    UtilOrderRecord slot;
    unsigned char rec[52] = {};
    // The compact copy drops blanks and tabs from the 11 bytes at offset 23 and NUL-fills what is
    // left.
    std::memcpy(rec + 23, " AB C\tD   ", 11);
    slot.StoreSecurityRecord(rec);
    slot.GetStoredSecurityRecordCompact(out);
    EXPECT_EQ(std::memcmp(out + 23, "ABCD\0\0\0\0\0\0\0", 11), 0);

    FakeRecordReader db;
    // A longer name that begins with a known key also finds it; an unknown name gives -1.
    db.instrumentIds["OPTIDX"] = 66;
    EXPECT_EQ(UtilOrderRecord::GetInstrumentNumber("OPTIDX"), 66);
    EXPECT_EQ(UtilOrderRecord::GetInstrumentNumber("OPTIDXEXTRA"), 66);
    EXPECT_EQ(UtilOrderRecord::GetInstrumentNumber("NONE"), -1);

    // The length stops at the first NUL or at the given maximum, whichever comes first.
    EXPECT_EQ(UtilOrderRecord::GetFieldLength("abc\0def", 7), 3u);
    EXPECT_EQ(UtilOrderRecord::GetFieldLength("abcdef", 4), 4u);
}

} // namespace
