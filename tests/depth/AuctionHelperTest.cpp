// The auction records and their grid: conversion from host order, the cell texts of a page and of
// one updated row, the request's layout, the reply's record count bounded by its bytes, and the
// test host's paging.
#include "AuctionFixture.h"

#include "depth/CAucInqHlpCM.h"

namespace kztest {
namespace auction_helper_test {

using auction::AUCTION_INQ_RECORD;
using testhost::Auction;
using testhost::AuctionService;

// Lays the auction out in host order in the record's bytes, then converts that one record in
// place.
AUCTION_INQ_RECORD FromHost(const Auction& a)
{
    AUCTION_INQ_RECORD r;
    AuctionService::PutRecord(reinterpret_cast<uint8_t*>(&r), a);
    CAucInqHlpCM().ConvertRecords(&r, 1);
    return r;
}

class AuctionHelperTest : public AuctionTest {
protected:
    // The grid of the fixture's auction inquiry window.
    CGridCtrl* G() { return Window()->Grid(); }
    CAucInqHlpCM helper;
};

TEST_F(AuctionHelperTest, ConvertsEveryNumericFieldFromHostOrder)
{
    Auction a = AuctionService::DemoAuctions(1)[0];
    // Each field has distinct bytes, so a missed or wrong byte swap shows. A negative price checks
    // that the sign survives.
    a.token = 0x0102;
    a.auctionNo = 0x0304;
    a.buyQty = 0x01020304;
    a.sellPrice = -12345;
    a.settlement = 0x0A0B;
    const AUCTION_INQ_RECORD r = FromHost(a);
    EXPECT_EQ(+r.Token, 0x0102);
    EXPECT_EQ(+r.AuctionNo, 0x0304);
    EXPECT_EQ(+r.TotalBuyQty, 0x01020304u);
    EXPECT_EQ(+r.BestSellPrice, -12345);
    EXPECT_EQ(+r.SettlementPeriod, 0x0A0B);
}

TEST_F(AuctionHelperTest, APageShowsEveryColumnAsTheGridAsks)
{
    Auction a = AuctionService::DemoAuctions(1)[0];
    a.auctionNo = 7;
    a.status = 1;
    a.initiator = 1;
    a.buyQty = 500;
    // Row 0 shows "ATA" for a buy quantity of 500 with no price. Prices have two decimals: 12345
    // shows as 123.45 and 10050 as 100.50.
    a.buyPrice = 0; // a quantity without a price: at the auction
    a.sellQty = 0;
    a.sellPrice = 12345;
    a.price = 10050;
    a.qty = 40;
    a.settlement = 3;
    Auction b = a;
    b.auctionNo = 8;
    b.status = 2;
    b.initiator = 2;
    b.buyQty = 0;
    // Row 1 has token 99, which the database rejects, so its symbol cell stays empty. With no buy
    // quantity, its zero buy price shows as "0.00", not "ATA".
    b.token = 99; // unknown to the database
    const AUCTION_INQ_RECORD records[] = {FromHost(a), FromHost(b)};
    helper.FillGrid(G(), records, 2);
    const char* row0[] = {"7", "A", "Buy", "DEMO", "EQ", "500", "ATA", "123.45", "0", "40", "100.50", "3"};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(G()->GetCellText(0, c), QString::fromLatin1(row0[c])) << c;
    EXPECT_EQ(G()->GetCellText(1, 1), QStringLiteral("P"));
    EXPECT_EQ(G()->GetCellText(1, 2), QStringLiteral("Sell"));
    EXPECT_EQ(G()->GetCellText(1, 3), QString());
    EXPECT_EQ(G()->GetCellText(1, 6), QStringLiteral("0.00"));
    // Only two records were given, so row 2 is empty.
    EXPECT_EQ(G()->GetCellText(2, 0), QString());
}

TEST(AuctionHelperTexts, StatusLettersAndInitiators)
{
    // Status s from 1 to 7 maps to the letter at position s-1. Status 0 and status 8 give '\0'.
    const char* letters = "APCSMFX";
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(CAucInqHelper::GetStatusLetter(s), letters[s - 1]) << s;
    EXPECT_EQ(CAucInqHelper::GetStatusLetter(0), '\0');
    EXPECT_EQ(CAucInqHelper::GetStatusLetter(8), '\0');
    EXPECT_EQ(CAucInqHelper::GetInitiatorText(1), QStringLiteral("Buy"));
    // Initiator 1 is "Buy"; any other value, including 0 and 65535, is "Sell".
    for (unsigned other : {0u, 2u, 65535u})
        EXPECT_EQ(CAucInqHelper::GetInitiatorText(other), QStringLiteral("Sell")) << other;
}

TEST_F(AuctionHelperTest, UpdateRowAppendsAfterThePageOrRewritesTheShownAuctionOnly)
{
    std::vector<Auction> list = AuctionService::DemoAuctions(4);
    std::vector<AUCTION_INQ_RECORD> page;
    for (int i = 0; i < 3; ++i)
        page.push_back(FromHost(list[size_t(i)]));
    helper.FillGrid(G(), page.data(), 3);
    // With arguments 3 and 1, auction 4 lands on row 3, right after the three-row page.
    helper.UpdateRow(G(), FromHost(list[3]), 3, 1);
    EXPECT_EQ(G()->GetCellText(3, 0), QStringLiteral("4"));
    // A new figure for auction 2 from an unknown token keeps the row's symbol.
    Auction changed = list[1];
    changed.token = 99;
    changed.qty = 777;
    // Auction 2 is on row 1, so that row is rewritten in place. Its quantity becomes 777, and
    // because token 99 is unknown, DEMO stays in the symbol cell.
    helper.UpdateRow(G(), FromHost(changed), 4, 0);
    EXPECT_EQ(G()->GetCellText(1, 9), QStringLiteral("777"));
    EXPECT_EQ(G()->GetCellText(1, 3), QStringLiteral("DEMO"));
    // An auction that is not on the page changes nothing.
    Auction absent = list[1];
    absent.auctionNo = 42;
    absent.qty = 1;
    // Auction 42 is on no row, so no quantity cell in the first five rows turns to "1".
    helper.UpdateRow(G(), FromHost(absent), 4, 0);
    for (int r = 0; r < 5; ++r)
        EXPECT_NE(G()->GetCellText(r, 9), QStringLiteral("1")) << r;
}

TEST(AuctionFormats, RequestLayout)
{
    uint8_t b[auction::kRequestSize];
    // Passing true fills bytes 6 and 7 with spaces. The symbol is padded to 10 bytes, with the
    // series in the next two.
    auction::BuildRequest(b, "ABC", "", 0x0102, ' ', true);
    EXPECT_EQ(hostmsg::GetTransactionCode(b), 1090);
    EXPECT_EQ(hostmsg::GetMessageLength(b), 54);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 6), 2), "  ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 38), 12), "ABC         ");
    EXPECT_EQ(b[50], 0x01);
    EXPECT_EQ(b[51], 0x02);
    EXPECT_EQ(b[52], ' ');
    // A 14-letter symbol is cut to its first 10 letters, followed by EQ. Passing false zeroes
    // bytes 6 and 53. Key 'D' goes to byte 52.
    auction::BuildRequest(b, "ABCDEFGHIJKLMN", "EQ", 5, 'D', false);
    EXPECT_EQ(b[6], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 38), 12), "ABCDEFGHIJEQ");
    EXPECT_EQ(b[52], 'D');
    EXPECT_EQ(b[53], 0);
}

TEST(AuctionFormats, ReplyCountIsBoundedByTheBytesAndThePage)
{
    Bytes full = AuctionService::Reply(AuctionService::DemoAuctions(5));
    EXPECT_EQ(auction::ReplyRecordCount(full.data(), full.size()), 5);
    // A count that claims more records than arrived is cut to the whole records that did.
    EXPECT_EQ(auction::ReplyRecordCount(full.data(), full.size() - 1), 4);
    // Raising byte 38 to 0x7F still yields 5, and 39 bytes yield none: the count never exceeds the
    // whole records present.
    full[38] = 0x7F;
    EXPECT_EQ(auction::ReplyRecordCount(full.data(), full.size()), 5);
    EXPECT_EQ(auction::ReplyRecordCount(full.data(), 39), 0);
    Bytes empty = AuctionService::Reply({});
    EXPECT_EQ(auction::ReplyRecordCount(empty.data(), empty.size()), 0);
}

TEST(AuctionTestHost, PagesRunInAuctionNumberOrder)
{
    const std::vector<Auction> all = AuctionService::DemoAuctions(7);
    // Builds a request for a start auction, page key and symbol, then lists the auction numbers
    // the test host's page returns.
    auto ask = [&](uint16_t no, char key, const char* symbol = "") {
        uint8_t b[auction::kRequestSize];
        auction::BuildRequest(b, symbol, "", no, key, false);
        std::vector<int> numbers;
        for (const Auction& a : AuctionService::Page(all, Bytes(b, b + sizeof b)))
            numbers.push_back(a.auctionNo);
        return numbers;
    };
    // Pages hold five auctions. ' ' from 0 gives the first five, while ' ' with number 3 gives
    // auction 3 alone.
    EXPECT_EQ(ask(0, ' '), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ask(3, ' '), (std::vector<int>{3}));
    // 'D' gives the auctions after the number, up to five, and none after 7. 'U' gives up to five
    // before it, and none before 1.
    EXPECT_EQ(ask(5, 'D'), (std::vector<int>{6, 7}));
    EXPECT_EQ(ask(7, 'D'), (std::vector<int>{}));
    EXPECT_EQ(ask(6, 'U'), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ask(1, 'U'), (std::vector<int>{}));
    // 'E' gives the last five and 'H' the first five. A symbol the host lacks gives none.
    EXPECT_EQ(ask(0, 'E'), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(ask(0, 'H'), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ask(0, ' ', "OTHER"), (std::vector<int>{}));
}

} // namespace auction_helper_test
} // namespace kztest
