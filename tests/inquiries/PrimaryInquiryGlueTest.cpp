/*
 * Checks that FillRequestFromRow writes an inquiry row into a raw request area, and that Create
 * finds only the maker registered for both the kind and the market it is given. The fill test puts
 * 0xBEEF at offset 42 before the call, so a book name the code does not match shows up as that
 * value left in place. The token is read back from offset 38 and the auction number from 44. The
 * maker test empties the shared maker registry before and after, so registrations do not leak
 * between tests.
 */
#include "inquiries/CPrimaryInquiry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

INQUIRY_ROW Row(const char* book, const char* auction)
{
    // Zero-initialising the row and copying at most size minus one bytes keeps the last byte of
    // each text field zero, even for a long name.
    INQUIRY_ROW row{};
    row.token = 0x01020304u;
    std::strncpy(row.bookType, book, sizeof row.bookType - 1);
    std::strncpy(row.auctionNo, auction, sizeof row.auctionNo - 1);
    return row;
}

uint16_t U16At(const uint8_t* area, int offset)
{
    uint16_t value;
    // memcpy reads the value without assuming the byte buffer is aligned for uint16_t.
    std::memcpy(&value, area + offset, sizeof value);
    return value;
}

struct FillCase
{
    const char* book;
    const char* auction;
    uint16_t bookCode; // 0xBEEF: left as it was
    uint16_t auctionNo;
};

class FillRequestFromRowTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillRequestFromRowTest, WritesTokenBookAndAuction)
{
    const FillCase c = GetParam();
    uint8_t area[CPrimaryInquiry::kRequestFieldsSize];
    // Zeroing the area makes every byte the call does not write a known value.
    std::memset(area, 0, sizeof area);
    const uint16_t before = 0xBEEF;
    std::memcpy(area + 42, &before, sizeof before);

    const INQUIRY_ROW row = Row(c.book, c.auction);
    CPrimaryInquiry::FillRequestFromRow(&row, area);

    uint32_t token;
    std::memcpy(&token, area + 38, sizeof token);
    EXPECT_EQ(token, 0x01020304u);
    EXPECT_EQ(U16At(area, 42), c.bookCode);
    EXPECT_EQ(U16At(area, 44), c.auctionNo);
}

// Case-sensitive exact book names give codes 1, 2, 5, 6 and 7. "auction" and "Regular Lot " with
// its trailing space leave 0xBEEF. The auction number comes from the leading digits, so "12ab"
// gives 12 and "" gives 0.
INSTANTIATE_TEST_SUITE_P(Books, FillRequestFromRowTest,
                         testing::Values(FillCase{"Regular Lot", "", 1, 0}, FillCase{"Special Terms", "7", 2, 7},
                                         FillCase{"Odd Lot", "12ab", 5, 12}, FillCase{"Retail Debt", "0", 6, 0},
                                         FillCase{"Auction", "65", 7, 65}, FillCase{"Negotiated", "", 0xBEEF, 0},
                                         FillCase{"Stop Loss", "", 0xBEEF, 0}, FillCase{"auction", "", 0xBEEF, 0},
                                         FillCase{"Regular Lot ", "", 0xBEEF, 0}));

TEST(PrimaryInquiryMakers, CreateFindsTheMakerOfItsKindAndMarketOnly)
{
    // A minimal concrete subclass gives the registered maker something to construct; its overrides
    // do no work.
    struct Glue : CPrimaryInquiry
    {
        int SendInquiry(INQUIRY_ROW, int*) override { return 1; }
        void StoreReply(const uint8_t*, std::size_t) override {}
        int ShowReply() override { return 0; }
    };
    // The maker registry is reached through static calls, so it is cleared here to start from a
    // known state.
    CPrimaryInquiry::ClearMakers();
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketByPrice, 1, [] { return std::make_unique<Glue>(); });
    EXPECT_NE(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByPrice, 1), nullptr);
    // Both keys must match: the right kind with market 0, or the other kind with market 1, yields
    // no object.
    EXPECT_EQ(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByPrice, 0), nullptr);
    EXPECT_EQ(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketByOrder, 1), nullptr);
    CPrimaryInquiry::ClearMakers();
}

} // namespace
