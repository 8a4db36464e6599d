/*
 * Tests COrderRequestBuilder's inquiry and quick-cancel builders. Each test builds a message into
 * a fixed-size buffer from the fixture's session and criteria, then reads it back with the test
 * host's decoders and checks the decoded fields or raw byte ranges. Decode wraps DecodeInquiry so
 * that a refused message fails the test with the decoder's explanation. AllCriteria supplies one
 * record with every quick-cancel criterion filled. The last test checks that the decoders
 * themselves refuse short or unlabelled buffers.
 */
#include "OrderRequestFixture.h"

#include "core/ByteReader.h"

using kztest::OrderRequestFixture;
using kztest::SetText;
using testhost::orders::DecodeInquiry;
using testhost::orders::Inquiry;

namespace {

// Takes the array by reference so N is the message's whole size; a refused decode fails the test
// with the decoder's stated problem, and the Inquiry is still returned so the caller's later
// checks report as well.
template <std::size_t N>
Inquiry Decode(const u8 (&msg)[N])
{
    Inquiry q;
    std::string problem;
    EXPECT_TRUE(DecodeInquiry(msg, N, q, problem)) << problem;
    return q;
}

// Mode 6 with every criterion set; the tests below overwrite single fields of it to reach the
// other mappings, e.g. pro/client 4 decodes as 3, 1 as 2 and 2 as 1.
ORDER_RECORD AllCriteria()
{
    ORDER_RECORD c{};
    c.nMode = 6;
    SetText(c.szSymbol, "SYMBOL");
    SetText(c.szSeries, "SE");
    SetText(c.szExpiryDate, "DDMMMYYYY");
    SetText(c.szCancelAccount, "ACCOUNT");
    SetText(c.szBranchId, "12");
    SetText(c.szUserId, "4711");
    c.nSide = 3;
    c.nOrderKind = 8;
    c.nProCli = 4;
    // Exactly four '0' characters are written with no terminator; the rest of the array stays zero
    // from the value-initialised record.
    std::memset(c.szFlagChars, '0', 4);
    return c;
}

} // namespace

TEST_F(OrderRequestFixture, OrderDetailsInquiryForModificationAndCancellation)
{
    u8 q[COrderRequestBuilder::kOrderDetailsInquirySize];
    session.m_nUserType = 5;
    // Mode 3 gives code 1710 and mode 4 gives code 1720; the leading blanks of the order number
    // are skipped, so 1234567890123 is read whole.
    COrderRequestBuilder::BuildOrderDetailsInquiry("  1234567890123", 3, session, q);
    Inquiry d = Decode(q);
    EXPECT_EQ(d.code, 1710);
    EXPECT_EQ(d.userType, 5);
    EXPECT_EQ(d.brokerId, "BRK01");
    EXPECT_EQ(d.branch, 12);
    EXPECT_EQ(d.orderNumber, 1234567890123.0);
    EXPECT_EQ(q[45], 0);
    // The number is read only up to the first non-digit, so "987x5" becomes 987.
    COrderRequestBuilder::BuildOrderDetailsInquiry("987x5", 4, session, q);
    d = Decode(q);
    EXPECT_EQ(d.code, 1720);
    EXPECT_EQ(d.orderNumber, 987.0);
    // Any other mode names no inquiry: the host would refuse it.
    COrderRequestBuilder::BuildOrderDetailsInquiry("987", 5, session, q);
    std::string problem;
    EXPECT_FALSE(DecodeInquiry(q, sizeof q, d, problem));
}

TEST_F(OrderRequestFixture, TradeDetailsInquiry)
{
    u8 q[COrderRequestBuilder::kTradeDetailsInquirySize];
    // Only the trade number and the session go in; the user type is expected 0 with the session's
    // user type left unset in this test.
    COrderRequestBuilder::BuildTradeDetailsInquiry(445566, session, q);
    const Inquiry d = Decode(q);
    EXPECT_EQ(d.code, 1700);
    EXPECT_EQ(d.tradeNumber, 445566u);
    EXPECT_EQ(d.userType, 0);
    EXPECT_EQ(d.brokerId, "BRK01");
    EXPECT_EQ(d.branch, 12);
}

TEST_F(OrderRequestFixture, AuctionInquiry)
{
    u8 q[COrderRequestBuilder::kAuctionInquirySize];
    // The alpha text is copied from byte 6 and byte 7 stays zero for a one-letter text; a longer
    // text such as "IDZO" is cut to its first two characters.
    COrderRequestBuilder::BuildAuctionInquiry("I", 321, 1, q);
    Inquiry d = Decode(q);
    EXPECT_EQ(d.code, 1740);
    EXPECT_EQ(d.auctionNumber, 321);
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(q[6], 'I');
    EXPECT_EQ(q[7], 0);
    COrderRequestBuilder::BuildAuctionInquiry("IDZO", 9, 2, q);
    d = Decode(q);
    EXPECT_EQ(d.alpha, "ID");
    EXPECT_EQ(d.side, 2);
}

TEST_F(OrderRequestFixture, QuickCancelForAllSecuritiesSendsBlankSymbolAndSeries)
{
    const ORDER_RECORD c = AllCriteria();
    u8 q[COrderRequestBuilder::kQuickCancelInquirySize];
    COrderRequestBuilder::BuildQuickCancelInquiry(c, session, q);
    const Inquiry d = Decode(q);
    EXPECT_EQ(d.code, 1730);
    EXPECT_EQ(d.alpha, "SY");
    // Bytes 40 to 51 must be blank even though the criteria name a symbol and series, while the
    // alpha field still carries the symbol's first two letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(q + 40), 12), std::string(12, ' '));
    EXPECT_EQ(d.expiry, 0u);
    EXPECT_EQ(d.side, 3);
    EXPECT_EQ(d.book, 8);
    // Pro/client 4 in the criteria is sent as 3.
    EXPECT_EQ(d.proCli, 3);
    EXPECT_EQ(d.branch, 12);
    EXPECT_EQ(d.userId, 4711u);
    // The ten bytes from 74 are expected blank although the criteria hold an account.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(q + 74), 10), std::string(10, ' '));

    u8 r[kOrderMsgSize];
    // The cancel request is built from the same criteria into a full order message and checked
    // with the order decoder; it carries code 2060 and the same side, book and pro/client mappings
    // as the inquiry.
    COrderRequestBuilder::BuildQuickCancelRequest(c, session, r);
    testhost::orders::OrderRequest o;
    std::string problem;
    ASSERT_TRUE(testhost::orders::DecodeOrderRequest(r, sizeof r, o, problem)) << problem;
    EXPECT_EQ(o.code, 2060);
    EXPECT_EQ(o.alpha, "SY");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 52), 12), std::string(12, ' '));
    EXPECT_EQ(o.bookType, 8);
    EXPECT_EQ(o.buySell, 3);
    EXPECT_EQ(o.proCli, 3);
    EXPECT_EQ(o.brokerId, "BRK01");
    // Single bytes 38, 44 and 71 and the ranges from 151 and 176 are each expected to hold blanks,
    // not zeros.
    EXPECT_EQ(r[38], ' ');
    EXPECT_EQ(r[44], ' ');
    EXPECT_EQ(r[71], ' ');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 151), 21), std::string(21, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 176), 12), std::string(12, ' '));
}

TEST_F(OrderRequestFixture, QuickCancelAccountsAndRecallMark)
{
    ORDER_RECORD c = AllCriteria();
    // Pro/client 1 with side 9 is expected back as side 1 with recall mark RC; the symbol is set
    // to IDZO so its decoded text can be compared whole.
    c.nProCli = 1;
    c.nSide = 9;
    SetText(c.szSymbol, "IDZO");
    u8 q[COrderRequestBuilder::kQuickCancelInquirySize];
    u8 r[kOrderMsgSize];
    COrderRequestBuilder::BuildQuickCancelInquiry(c, session, q);
    COrderRequestBuilder::BuildQuickCancelRequest(c, session, r);
    Inquiry d = Decode(q);
    EXPECT_EQ(d.account, "");
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(d.recallMark, "RC");
    EXPECT_EQ(d.proCli, 2);
    EXPECT_EQ(d.symbol, "IDZO");
    // With pro/client 1 the request's ten-byte field at 80 carries the broker id padded with
    // blanks, and the inquiry sends no account.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 80), 10), "BRK01     ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 210), 2), "RC");

    // Pro/client 2 with side 10 gives side 2 and mark RP, and the account from the criteria
    // appears in both messages.
    c.nProCli = 2;
    c.nSide = 10;
    SetText(c.szCancelAccount, "AC77");
    COrderRequestBuilder::BuildQuickCancelInquiry(c, session, q);
    COrderRequestBuilder::BuildQuickCancelRequest(c, session, r);
    d = Decode(q);
    EXPECT_EQ(d.account, "AC77");
    EXPECT_EQ(d.side, 2);
    EXPECT_EQ(d.recallMark, "RP");
    EXPECT_EQ(d.proCli, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 80), 10), "AC77      ");
}

TEST(OrderRequestDecoder, RefusesShortAndMislabelledMessages)
{
    u8 msg[kOrderMsgSize] = {};
    testhost::orders::OrderRequest o;
    std::string problem;
    // 100 bytes is too short for an order message, a full-size zeroed buffer is refused because
    // its length field is 0, and 20 bytes is too short for any inquiry.
    EXPECT_FALSE(testhost::orders::DecodeOrderRequest(msg, 100, o, problem));
    EXPECT_FALSE(testhost::orders::DecodeOrderRequest(msg, sizeof msg, o, problem)); // length field 0
    Inquiry q;
    EXPECT_FALSE(DecodeInquiry(msg, 20, q, problem));
}
