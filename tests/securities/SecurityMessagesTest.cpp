// The security windows' host messages: requests leave byte for byte as the host reads them,
// and replies that claim more than they carry are refused whole.
#include "securities/SecurityMessages.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a zero-filled reply of `size` bytes whose header holds the transaction code, the error
// code and a message length equal to `size`. The tests then write body fields at fixed offsets, or
// pass the reader fewer bytes than the header claims.
Bytes Reply(int16_t code, std::size_t size, int16_t error = 0)
{
    Bytes m(size, 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetErrorCode(m.data(), error);
    hostmsg::SetMessageLength(m.data(), static_cast<int16_t>(size));
    return m;
}

// The 38-byte request header every encoded request is compared against. `fill` pads the header
// bytes not set here: 0 for most requests, a blank for the movement request. Request bodies start
// at offset 38.
Bytes Header(int16_t code, int16_t length, uint8_t fill)
{
    Bytes h(38, fill);
    hostmsg::SetTransactionCode(h.data(), code);
    hostmsg::SetErrorCode(h.data(), 0);
    hostmsg::SetMessageLength(h.data(), length);
    return h;
}

// Copies the QByteArray into a byte vector, so EXPECT_EQ compares and prints the request byte by
// byte.
Bytes Of(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

TEST(SecurityMessagesTest, SnapQuoteRequestCarriesTheSymbolsFirstTwoCharactersTokenAndType)
{
    // Length 44 is the 38-byte header plus a 4-byte token and a 2-byte type.
    Bytes expected = Header(1120, 44, 0);
    // Header bytes 6 and 7 carry the symbol's first two characters, "ZA" from "ZALPHA".
    expected[6] = 'Z';
    expected[7] = 'A';
    // The token is big-endian: 0x000249F1 = 2*65536 + 18929 = 150001. The type follows as 0x0001.
    expected.insert(expected.end(), {0x00, 0x02, 0x49, 0xF1, 0x00, 0x01}); // 150001, type 1
    EXPECT_EQ(Of(SecurityMessages::SnapQuoteRequest(150001, 1, "ZALPHA")), expected);
}

TEST(SecurityMessagesTest, ActiveSecuritiesRequestIsAHeaderWithTheMarketTypeLetter)
{
    // This request has no body, so its length is the bare 38-byte header.
    Bytes expected = Header(1070, 38, 0);
    expected[6] = 'N';
    // With only the market-type letter given, the second byte is a blank, not a zero.
    expected[7] = ' ';
    EXPECT_EQ(Of(SecurityMessages::ActiveSecRequest('N')), expected);
}

TEST(SecurityMessagesTest, MarketMovementRequestIsBlankFilledAroundItsFields)
{
    // 52 = 38 header + 10 symbol + 2 series + 2. The header itself is blank-filled here.
    Bytes expected = Header(1100, 52, ' ');
    // "ABC" is blank-padded to its 10-byte field, and "EQ" follows it directly.
    for (char c : std::string("ABC       EQ"))
        expected.push_back(uint8_t(c));
    expected.insert(expected.end(), {0x00, 0x01});
    EXPECT_EQ(Of(SecurityMessages::MovementRequest("ABC", "EQ", 1)), expected);
    // A symbol longer than its field is cut, never spilt into the series.
    const QByteArray longer = SecurityMessages::MovementRequest("ABCDEFGHIJKL", "EQX", 0);
    // Twelve symbol characters are cut to ten ("ABCDEFGHIJ") and "EQX" to two ("EQ"), so the total
    // length stays 52.
    EXPECT_EQ(longer.mid(38, 12), QByteArray("ABCDEFGHIJEQ"));
    EXPECT_EQ(longer.size(), 52);
}

TEST(SecurityMessagesTest, PortfolioRequestCarriesTheNewestUpdateTime)
{
    // 42 = 38 + a 4-byte time, written big-endian as 01 02 03 04.
    Bytes expected = Header(1775, 42, 0);
    expected.insert(expected.end(), {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(Of(SecurityMessages::PortfolioRequest(0x01020304)), expected);
}

TEST(SecurityMessagesTest, SnapQuoteReplyIndicatorBitsAndErrorText)
{
    // A normal 72-byte quote reply, error 0.
    Bytes m = Reply(1121, 72);
    hostmsg::ByteWriter w(m.data(), m.size());
    // The token goes at 38. The reader takes buyPrice from the I32 at 52 and lastTradedPrice from
    // the I32 at 64, as the checks below show.
    w.I32(38, 150001).I16(42, 1).I16(44, 1).U32(48, 100).I32(52, 1025).U32(56, 200).I32(60, 1050).I32(64, 1040);
    struct Case { uint8_t bits; char change, buy, sell; };
    for (const Case& c : {Case{0xC0, '+', ' ', ' '}, Case{0x40, '-', ' ', ' '}, Case{0x30, ' ', '#', '#'}, Case{0x00, ' ', ' ', ' '}}) {
        // Byte 46 holds the indicator bits. 0xC0 gives '+', 0x40 alone gives '-', 0x30 sets both
        // buy and sell flags to '#', and 0 leaves all three blank.
        m[46] = c.bits;
        SnapQuoteReply r;
        ASSERT_TRUE(SecurityMessages::ReadSnapQuote(m.data(), m.size(), r));
        EXPECT_EQ(r.lastTradeChange, c.change) << int(c.bits);
        EXPECT_EQ(r.buyFlag, c.buy) << int(c.bits);
        EXPECT_EQ(r.sellFlag, c.sell) << int(c.bits);
        EXPECT_EQ(r.buyPrice, 1025);
        EXPECT_EQ(r.lastTradedPrice, 1040);
    }
    SnapQuoteReply r;
    // The header still claims 72 bytes, but only 60 are passed, so the whole quote is refused.
    EXPECT_FALSE(SecurityMessages::ReadSnapQuote(m.data(), 60, r)) << "a quote cut short is refused";

    // An error reply of 131 bytes with error 16. Its text starts at offset 50.
    Bytes e = Reply(1121, 131, 16);
    const std::string text = "Security not found.   ";
    std::copy(text.begin(), text.end(), e.begin() + 50);
    // Blank-fills from the end of the text to byte 131. The reader drops the trailing blanks and
    // the full stop.
    std::fill(e.begin() + 50 + long(text.size()), e.end(), ' ');
    ASSERT_TRUE(SecurityMessages::ReadSnapQuote(e.data(), e.size(), r));
    EXPECT_EQ(r.error, 16);
    EXPECT_EQ(r.errorText, QStringLiteral("Security not found"));
    // A short error reply gives what arrived, never more.
    ASSERT_TRUE(SecurityMessages::ReadSnapQuote(e.data(), 58, r));
    EXPECT_EQ(r.errorText, QStringLiteral("Security"));
}

// Active-securities reply: the count goes at 38, then 32-byte records from 40, and totals at
// 392..411, so 40 + 11*32 = 392 leaves room for exactly eleven records in 412 bytes. The loop
// writes only records that fit and at most eleven, so a count larger than that claims records the
// bytes don't hold. Each record's token is 150001+i, so record 10 has token 150011.
Bytes ActiveReply(uint16_t count, std::size_t size = 412)
{
    Bytes m = Reply(1071, size);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.U16(38, count);
    for (int i = 0; i < count && 40 + 32 * i + 32 <= int(size) && i < 11; ++i)
        w.I32(40 + 32 * i, 150001 + i).F64(44 + 32 * i, 1.5e7).U32(52 + 32 * i, 10).U32(56 + 32 * i, 2);
    // The totals are written only when the reply reaches its full 412 bytes.
    if (size >= 412)
        w.U32(392, 7).F64(396, 2.5e6).F64(404, 300);
    return m;
}

TEST(SecurityMessagesTest, ActiveSecuritiesReplyCountsAreChecked)
{
    ActiveSecReply r;
    Bytes eleven = ActiveReply(11);
    ASSERT_TRUE(SecurityMessages::ReadActiveSec(eleven.data(), eleven.size(), r));
    ASSERT_EQ(r.records.size(), 11u);
    EXPECT_EQ(r.records[10].token, 150011);
    EXPECT_EQ(r.totalTrades, 7u);
    EXPECT_DOUBLE_EQ(r.totalValue, 2.5e6);
    EXPECT_DOUBLE_EQ(r.totalQty, 300);

    struct Case { uint16_t count; std::size_t size; };
    // Every case is refused. A count of 12 or 0xFFFF exceeds the eleven that fit. Three records in
    // 411 bytes fit, but the reply is one byte short of 412. Zero records in 100 bytes is also
    // short.
    for (const Case& c : {Case{12, 412}, Case{0xFFFF, 412}, Case{3, 411}, Case{0, 100}}) {
        Bytes m = ActiveReply(c.count, c.size);
        EXPECT_FALSE(SecurityMessages::ReadActiveSec(m.data(), m.size(), r)) << c.count << " records in " << c.size;
    }
}

// Movement reply: the count goes at 46, fixed fields at 48..61, and 50-byte records from 74. Each
// record gets interval i at 78 and a high of 999 at 104. Only records that fit within `size` are
// written.
Bytes MovementReplyOf(uint16_t count, std::size_t size)
{
    Bytes m = Reply(1101, size);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.U16(46, count).U32(48, 1000).I16(52, 5).I32(54, 10000).I32(58, 10100);
    for (int i = 0; i < count && 74 + 50 * i + 50 <= int(size); ++i)
        w.I16(76 + 50 * i, 1).I16(78 + 50 * i, int16_t(i)).F64(80 + 50 * i, 1.0 * i).I32(104 + 50 * i, 999);
    return m;
}

TEST(SecurityMessagesTest, MarketMovementReplyEndsBelowEightRecordsAndRefusesLyingCounts)
{
    MovementReply r;
    // 74 + 400 holds exactly eight records. A full eight means more follow, so `last` stays false.
    Bytes eight = MovementReplyOf(8, 74 + 400);
    ASSERT_TRUE(SecurityMessages::ReadMovement(eight.data(), eight.size(), r));
    EXPECT_EQ(r.records.size(), 8u);
    EXPECT_FALSE(r.last);
    EXPECT_EQ(r.records[3].interval, 3);
    EXPECT_EQ(r.records[3].high, 999);
    // Zero records in the bare 74 bytes is accepted and marks the last reply.
    Bytes none = MovementReplyOf(0, 74);
    ASSERT_TRUE(SecurityMessages::ReadMovement(none.data(), none.size(), r));
    EXPECT_TRUE(r.last);

    struct Case { uint16_t count; std::size_t size; };
    // All refused: nine records exceed eight even with room for them, 223 bytes is one short of
    // three records (224), and 60 bytes is shorter than the 74-byte fixed part.
    for (const Case& c : {Case{9, 74 + 450}, Case{3, 74 + 149}, Case{0, 60}}) {
        Bytes m = MovementReplyOf(c.count, c.size);
        EXPECT_FALSE(SecurityMessages::ReadMovement(m.data(), m.size(), r)) << c.count << " records in " << c.size;
    }
}

TEST(SecurityMessagesTest, PortfolioReplyEntriesAndLyingCounts)
{
    // 82 bytes: the count goes at 38, then 20-byte entries from 42, each with a 10-byte name, a
    // token at +10, a time at +14 and a flag at +18.
    Bytes m = Reply(1776, 42 + 40);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.I16(38, 2);
    const char names[2][11] = {"NIZEX     ", "BANK      "};
    for (int i = 0; i < 2; ++i) {
        std::copy(names[i], names[i] + 10, m.begin() + 42 + 20 * i);
        w.I32(52 + 20 * i, 150001 + i).U32(56 + 20 * i, 500 + uint32_t(i));
    }
    // Bytes 60 and 80 are the flags of entries 0 and 1.
    m[60] = 'N';
    m[80] = 'Y';
    PortfolioReply r;
    ASSERT_TRUE(SecurityMessages::ReadPortfolio(m.data(), m.size(), r));
    ASSERT_EQ(r.entries.size(), 2u);
    // The name's trailing blanks are trimmed.
    EXPECT_EQ(r.entries[0].name, QStringLiteral("NIZEX"));
    EXPECT_EQ(r.entries[1].token, 150002);
    EXPECT_EQ(r.entries[1].updateTime, 501u);
    EXPECT_EQ(r.entries[1].flag, 'Y');
    // A count of 3 claims more than the 40 entry bytes hold, and a negative count is refused as
    // well.
    for (int16_t count : {int16_t(3), int16_t(-1)}) {
        w.I16(38, count);
        EXPECT_FALSE(SecurityMessages::ReadPortfolio(m.data(), m.size(), r)) << count;
    }
}

} // namespace
