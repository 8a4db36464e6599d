// The market-by-order formats: conversion of the common figures, decoding of the reply and the
// broadcast, and bounds of what arrived.
#include "depth/MBOMessage.h"

#include "MBOFixture.h"

#include <gtest/gtest.h>

namespace {

using kztest::mbo::Broadcast;
using kztest::mbo::Reply;

TEST(MBOMessageTest, SwapTurnsTheCommonFiguresOfEachLayoutOnce)
{
    // Token 4711 is written big-endian at 38, and the swap must turn it into processor order.
    auto r = Reply(4711, 1, 0);
    hostmsg::PutU32BE(r.data() + 50, 12345);       // last price
    kztest::mbo::PutU64BE(r.data() + 278, 0x4059000000000000ull); // 100.0
    // Converts in place; afterwards the fields are read with plain memcpy, that is, in processor
    // order.
    ASSERT_TRUE(mbomsg::SwapMBOMessageCM(r.data(), r.size()));
    uint32_t token, last;
    double buyTotal;
    std::memcpy(&token, r.data() + 38, 4);
    std::memcpy(&last, r.data() + 50, 4);
    std::memcpy(&buyTotal, r.data() + 278, 8);
    EXPECT_EQ(token, 4711u);
    EXPECT_EQ(last, 12345u);
    EXPECT_EQ(buyTotal, 100.0);
    // Entries and auction fields are left to the readers.
    auto b = Broadcast(7200, 9, 1, 0);
    // Written big-endian and checked still big-endian afterwards: the auction number is not among
    // the swapped fields.
    hostmsg::PutU16BE(b.data() + 76, 3);
    kztest::mbo::PutU64BE(b.data() + 46, 5000000000ull);
    // Bytes 98 to 277 are the ten 18-byte entries; a copy is kept to prove the swap leaves them
    // alone.
    const auto entriesBefore = std::vector<uint8_t>(b.begin() + 98, b.begin() + 278);
    ASSERT_TRUE(mbomsg::SwapMBOMessageCM(b.data(), b.size()));
    int64_t traded;
    std::memcpy(&traded, b.data() + 46, 8);
    EXPECT_EQ(traded, 5000000000LL);
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(b.data() + 76), 3) << "auction number untouched";
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 98, b.begin() + 278), entriesBefore);
    // Too short for its layout: nothing touched.
    auto shortOne = Broadcast(18701, 9, 1, 0);
    const auto copy = shortOne;
    // 475 is one byte under the 476-byte broadcast layout, so the call fails and leaves every byte
    // as it was.
    EXPECT_FALSE(mbomsg::SwapMBOMessageCM(shortOne.data(), 475));
    EXPECT_EQ(shortOne, copy);
}

TEST(MBOMessageTest, ReplyAndBroadcastDecodeToTheSameRows)
{
    // The same entries go through the reply layout and both broadcast layouts, each placed at the
    // offsets LayoutOf gives for its code.
    for (int16_t code : {int16_t(1011), int16_t(7200), int16_t(18701)}) {
        SCOPED_TRACE(code);
        auto m = code == 1011 ? Reply(77, 7, 3) : Broadcast(code, 77, 7, 3);
        const mbomsg::Layout& l = mbomsg::LayoutOf(code);
        kztest::mbo::PutEntry(m, l.orders, 0, 1, 500, 10150, 0x00, 0);
        kztest::mbo::PutEntry(m, l.orders, 1, 2, 300, 10100, 0x40, 0);          // all or none
        kztest::mbo::PutEntry(m, l.orders, 5, 1, 200, 10200, 0xC0, 150);        // both bits: minimum fill
        kztest::mbo::PutEntry(m, l.orders, 6, 3, 0xFFFFFFFF, 0xFFFFFFFF, 0x80, 70); // -1, ATO
        hostmsg::PutU16BE(m.data() + l.auctionStatus, 1);
        hostmsg::PutU16BE(m.data() + l.initiatorSide, 1);
        // In a 64-bit layout both halves are set to all ones, so each layout carries -1 in its own
        // width.
        hostmsg::PutU32BE(m.data() + l.tradedQty + (l.wideTradedQty ? 4 : 0), 0xFFFFFFFF);
        if (l.wideTradedQty)
            hostmsg::PutU32BE(m.data() + l.tradedQty, 0xFFFFFFFF);
        mbomsg::MBODecoded d;
        // Decodes into d without changing m, which the last check of the loop confirms.
        ASSERT_TRUE(mbomsg::DecodeMBOMessage(m.data(), m.size(), &d));
        EXPECT_EQ(d.token, 77u);
        EXPECT_EQ(d.bookType, 7);
        EXPECT_EQ(d.auctionNo, 3);
        EXPECT_EQ(d.header.nTotalTradedQty, -1) << "a 32-bit all-ones quantity is -1, extended with its sign";
        EXPECT_EQ(d.header.cAuctionStatus, 'A');
        EXPECT_EQ(d.header.cInitiatorSide, 'B');
        EXPECT_EQ(d.rows[0].Buy.nTraderId, 1u);
        EXPECT_EQ(d.rows[0].Buy.nQty, 500);
        EXPECT_EQ(d.rows[0].Buy.nPrice, 10150);
        EXPECT_STREQ(d.rows[0].Buy.szTerms, "");
        EXPECT_STREQ(d.rows[1].Buy.szTerms, "AON");
        EXPECT_EQ(d.rows[1].Buy.nMinFillQty, 0u);
        EXPECT_EQ(d.rows[0].Sell.nSide, 2);
        EXPECT_STREQ(d.rows[0].Sell.szTerms, "MF");
        EXPECT_EQ(d.rows[0].Sell.nMinFillQty, 150u);
        // The all-ones price and quantity of entry 6 come out as -1, read as signed values.
        EXPECT_EQ(d.rows[1].Sell.nPrice, -1);
        EXPECT_EQ(d.rows[1].Sell.nQty, -1);
        // Entry 2 was never written and is all zeros, yet its row still carries side 1 (buy), just
        // as sell rows carry 2.
        EXPECT_EQ(d.rows[2].Buy.nSide, 1) << "an empty place still has its side";
        EXPECT_EQ(d.rows[2].Buy.nTraderId, 0u);
        // The received message itself is not changed.
        EXPECT_EQ(hostmsg::LoadBE<uint32_t>(m.data() + 38), 77u);
    }
}

TEST(MBOMessageTest, TotalsOfTheReplyAreDoublesAndLiesReadAsZero)
{
    auto m = Reply(1, 1, 0);
    const auto putDouble = [&](size_t at, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        kztest::mbo::PutU64BE(m.data() + at, bits);
    };
    // 1234.9 is expected to give 1234: the fraction is dropped, not rounded.
    putDouble(278, 1234.9);
    // A NaN total decodes to 0, and so does 1e300 below, which is too large for the quantity.
    putDouble(286, std::numeric_limits<double>::quiet_NaN());
    mbomsg::MBODecoded d;
    ASSERT_TRUE(mbomsg::DecodeMBOMessage(m.data(), m.size(), &d));
    EXPECT_EQ(d.header.nTotalBuyQty, 1234);
    EXPECT_EQ(d.header.nTotalSellQty, 0);
    putDouble(286, 1e300);
    ASSERT_TRUE(mbomsg::DecodeMBOMessage(m.data(), m.size(), &d));
    EXPECT_EQ(d.header.nTotalSellQty, 0);
}

TEST(MBOMessageTest, ShortOrForeignMessagesAreNotDecoded)
{
    mbomsg::MBODecoded d;
    auto r = Reply(1, 1, 0);
    // One byte short of the 304-byte reply.
    EXPECT_FALSE(mbomsg::DecodeMBOMessage(r.data(), 303, &d));
    auto b = Broadcast(7200, 1, 1, 0);
    // The length is checked against the layout of the message's own code, which is 476 for 7200.
    EXPECT_FALSE(mbomsg::DecodeMBOMessage(b.data(), 304, &d)) << "a broadcast is not read with the reply's length";
    hostmsg::SetTransactionCode(b.data(), 7208);
    EXPECT_FALSE(mbomsg::DecodeMBOMessage(b.data(), b.size(), &d));
    // A null message with length 0 is refused rather than read.
    EXPECT_FALSE(mbomsg::DecodeMBOMessage(nullptr, 0, &d));
}

TEST(MBOMessageTest, AuctionLettersGoBothWays)
{
    const char letters[] = {'A', 'P', 'C', 'S', 'M', 'F', 'X'};
    // Numbers 1 to 7 map to the letters in order and back again. Lowercase letters and blanks give
    // 0, and 8 gives a blank.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(mbomsg::AuctionStatusLetter(n), letters[n - 1]);
        EXPECT_EQ(mbomsg::AuctionLetterToNumber(letters[n - 1]), n);
    }
    EXPECT_EQ(mbomsg::AuctionLetterToNumber('a'), 0);
    EXPECT_EQ(mbomsg::AuctionLetterToNumber(' '), 0);
    EXPECT_EQ(mbomsg::AuctionStatusLetter(8), ' ');
}

} // namespace
