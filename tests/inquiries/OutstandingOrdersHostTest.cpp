/*
 * Drives COSOrdersZORA for a user whose orders come from the host: LoadOrders and OnNavigationKey
 * hand a request block to the fixture's post callback, and OnOrdersReply takes an answer built
 * here by Reply or ErrorReply. The tests check the bytes a request carries, that a reply fills a
 * page only while a request is pending, and that the rows of the last good page key the next
 * request. Reply writes up to four 40-byte rows per side, buy from offset 54 and sell from 214,
 * then two totals at 374 and 382.
 */
#include "OutstandingOrdersFixture.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <climits>
#include <tuple>

using V = std::vector<double>;

namespace
{
// Counts written as the rows given.
constexpr int16_t kRowCount = INT16_MIN;

struct HostRow
{
    double orderNo;
    int32_t price; // as the host sends it: negated for buy orders
    int16_t book = 1;
    uint32_t stamp = 0;
};

std::vector<uint8_t> Reply(const std::vector<HostRow>& buy, const std::vector<HostRow>& sell, int16_t buyCount = kRowCount,
                           int16_t sellCount = kRowCount, std::size_t size = COSOrdersZORA::kReplySize)
{
    // The buffer is zero-filled, so bytes that are not set read as zero.
    std::vector<uint8_t> m(size);
    hostmsg::SetTransactionCode(m.data(), 1041);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.I16(42, buyCount == kRowCount ? static_cast<int16_t>(buy.size()) : buyCount);
    w.I16(44, sellCount == kRowCount ? static_cast<int16_t>(sell.size()) : sellCount);
    w.I16(46, 2);
    for (int s = 0; s < 2; ++s)
    {
        const auto& rows = s == 0 ? buy : sell;
        // At most four rows per side are written; with a size of 40 the first row at offset 54
        // already runs past the end, so the loop breaks and no row is written.
        for (std::size_t i = 0; i < rows.size() && i < 4; ++i)
        {
            const std::size_t at = (s == 0 ? 54 : 214) + 40 * i;
            if (at + 40 > m.size())
                break;
            m[at] = 'R';
            m[at + 1] = 'C';
            // The price goes in at +18 and the stamp at +24; the paging tests find both again in
            // the next request, e.g. row 12's price -4000 and stamp 8.
            w.U32(at + 2, 555).I16(at + 6, rows[i].book).I32(at + 18, rows[i].price).U16(at + 22, 2);
            w.U32(at + 24, rows[i].stamp).F64(at + 28, rows[i].orderNo).U32(at + 36, 50);
        }
    }
    w.F64(374, 1234).F64(382, 5678);
    return m;
}

std::vector<uint8_t> ErrorReply(const char* text)
{
    // Text starts at offset 50 in a zeroed vector, so text shorter than 128 bytes stays
    // terminated.
    std::vector<uint8_t> m(50 + 128);
    hostmsg::SetTransactionCode(m.data(), 1041);
    hostmsg::SetErrorCode(m.data(), 16000);
    std::memcpy(m.data() + 50, text, std::strlen(text));
    return m;
}

// Byte 108 of a request: a space on the first request, then 'D', 'E' or 'H' for the paging keys
// the tests press.
char Direction(const std::vector<uint8_t>& request) { return static_cast<char>(request.at(108)); }
} // namespace

class OutstandingOrdersHostTest : public OutstandingOrdersTest
{
protected:
    void SetUp() override
    {
        OutstandingOrdersTest::SetUp();
        session.userType = 1; // always asks the host
        SetCriteria("BOND1", "Regular Lot");
        // This account appears in the request at offset 58, padded with spaces to ten bytes.
        std::strcpy(ref.Account, "AC1");
    }

    int Key(COSOrdersZORA& model, int key, OO_DISPLAY_PAGE* page = nullptr)
    {
        // Stands in when the caller does not need the page, so OnNavigationKey always has a page
        // to write; the status returned is -1 when a request was sent.
        OO_DISPLAY_PAGE p{};
        int status = 0, newSecurity = 0;
        model.OnNavigationKey(key, page ? page : &p, &newSecurity, &status, &ref);
        return status;
    }

    int Answer(COSOrdersZORA& model, const std::vector<uint8_t>& reply, OO_DISPLAY_PAGE& page, char* text = nullptr)
    {
        // 129 bytes hold the 128 bytes of host text plus a terminator.
        char buffer[129] = {};
        int status = 0;
        model.OnOrdersReply(reply.data(), reply.size(), &status, &page, text ? text : buffer);
        return status;
    }
};

TEST_F(OutstandingOrdersHostTest, FirstRequestCarriesTheInquiry)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    ASSERT_EQ(r.size(), COSOrdersZORA::kRequestSize);
    EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), 1040);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), 122);
    hostmsg::ByteReader rd(r.data(), r.size());
    EXPECT_EQ(rd.U16(38), 1);
    // 77 is the token AddSecurity gave BOND1; the 3 and 202 below are the branch and user of ref.
    EXPECT_EQ(rd.U32(40), 77u);
    EXPECT_EQ(rd.U16(44), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 46), "M0001");
    EXPECT_EQ(rd.U16(52), 3);
    EXPECT_EQ(rd.U32(54), 202u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 58), 10), "AC1       ");
    EXPECT_EQ(Direction(r), ' ');
}

TEST_F(OutstandingOrdersHostTest, AllBooksAndUnknownContractsSendNothing)
{
    // Both cases are refused before any request: 65187 says all books are for the own user id
    // only, 10060 that the contract is not valid.
    for (const auto& [symbol, book, want] : {std::tuple{"BOND1", "ALL", 65187}, {"NOSUCH", "Regular Lot", 10060}})
    {
        SetCriteria(symbol, book);
        auto model = MakeModel();
        OO_DISPLAY_PAGE page{};
        int status = 0;
        EXPECT_EQ(model.LoadOrders(&ref, &status, &page), 0) << book;
        EXPECT_EQ(status, want) << book;
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(OutstandingOrdersHostTest, RepliesFillThePageAndKeyTheNextRequests)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    // Buy prices arrive negated: -5000 shows as Price 5000, and row 12 with book 3 keeps 4000 as
    // TriggerPrice, written as 40.00 right-aligned in ten characters.
    ASSERT_EQ(Answer(model, Reply({{11, -5000, 1, 7}, {12, -4000, 3, 8}}, {}), page), 0);
    EXPECT_EQ(page.Filled, 1u);
    EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), (V{11, 12}));
    EXPECT_EQ(page.BuyRows[0].Price, 5000);
    EXPECT_EQ(page.BuyRows[1].TriggerPrice, 4000);
    EXPECT_STREQ(page.BuyRows[1].PriceText, "     40.00");
    EXPECT_STREQ(page.BuyRows[1].BookText, "SL");
    EXPECT_EQ(page.TotalSellQty, 5678);
    EXPECT_STREQ(page.HeaderText, "ZORINS\tBOND1\tGS\t25DEC2027\tNormal\t\tO\t");

    // Page Down keys each side from its last row shown.
    EXPECT_EQ(Key(model, 34), -1);
    hostmsg::ByteReader d(sent.back().data(), sent.back().size());
    EXPECT_EQ(Direction(sent.back()), 'D');
    // The request repeats the last buy row as the host sent it: price -4000, stamp 8, order 12.
    EXPECT_EQ(d.I32(70), -4000);
    EXPECT_EQ(d.U32(82), 8u);
    EXPECT_EQ(d.F64(90), 12);
    EXPECT_EQ(d.U16(78), 2);

    // A reply with an empty buy side: the next Page Down keys buy from the last short buy page.
    OO_DISPLAY_PAGE p2{};
    // The buy side of this reply is empty, so the buy key stays on order 12 while the sell key
    // moves to order 21 at 6000.
    ASSERT_EQ(Answer(model, Reply({}, {{21, 6000, 1, 9}}), p2), 0);
    EXPECT_EQ(Key(model, 34), -1);
    hostmsg::ByteReader d2(sent.back().data(), sent.back().size());
    EXPECT_EQ(d2.F64(90), 12);
    EXPECT_EQ(d2.F64(98), 21);
    EXPECT_EQ(d2.I32(74), 6000);

    // Nothing more below: the page shown stays and the list says it has ended.
    OO_DISPLAY_PAGE p3{};
    // An empty reply fills nothing and reports 61235; the next Page Down still keys from order 21.
    EXPECT_EQ(Answer(model, Reply({}, {}), p3), 61235);
    EXPECT_EQ(p3.Filled, 0u);
    EXPECT_EQ(Key(model, 34), -1);
    hostmsg::ByteReader d3(sent.back().data(), sent.back().size());
    EXPECT_EQ(d3.F64(98), 21);
}

TEST_F(OutstandingOrdersHostTest, EndAndHomeRepeatedAskOnce)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    const std::size_t first = sent.size();
    EXPECT_EQ(Key(model, 35), -1);
    // A second End in a row gives 61235 without a new request, as a second Home gives 65088; Page
    // Down in between lets the End after it send again, four requests in all.
    EXPECT_EQ(Key(model, 35), 61235);
    EXPECT_EQ(Key(model, 36), -1);
    EXPECT_EQ(Key(model, 36), 65088);
    EXPECT_EQ(Key(model, 34), -1);
    EXPECT_EQ(Key(model, 35), -1);
    ASSERT_EQ(sent.size(), first + 4);
    EXPECT_EQ(Direction(sent[first]), 'E');
    EXPECT_EQ(Direction(sent[first + 1]), 'H');
    EXPECT_EQ(Key(model, 12), 0);
}

// A request that could not be handed on leaves nothing pending and no paging flag set, so the
// same key works once the host can be reached again.
TEST_F(OutstandingOrdersHostTest, FailedRequestNeverBlocksPaging)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    postWorks = false;
    EXPECT_EQ(model.LoadOrders(&ref, &status, &page), 0);
    EXPECT_EQ(status, 65109);
    EXPECT_FALSE(model.IsRequestPending());
    EXPECT_EQ(Key(model, 35), 65109);
    EXPECT_EQ(Key(model, 36), 65109);
    postWorks = true;
    EXPECT_EQ(Key(model, 35), -1);
    EXPECT_TRUE(model.IsRequestPending());
    EXPECT_EQ(Key(model, 36), -1);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(OutstandingOrdersHostTest, RepliesThatDoNotFitAreDropped)
{
    struct Case
    {
        int16_t buyCount;
        int16_t sellCount;
        std::size_t size;
    } cases[] = {{5, 0, COSOrdersZORA::kReplySize}, {-2, 1, COSOrdersZORA::kReplySize},
                 {0, 32767, COSOrdersZORA::kReplySize}, {1, 1, COSOrdersZORA::kReplySize - 1}, {1, 0, 40}};
    for (const auto& c : cases)
    {
        auto model = MakeModel();
        OO_DISPLAY_PAGE page{};
        int status = 0;
        ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
        OO_DISPLAY_PAGE p{};
        EXPECT_EQ(Answer(model, Reply({{1, -100}}, {{2, 100}}, c.buyCount, c.sellCount, c.size), p), 0);
        EXPECT_EQ(p.Filled, 0u) << c.buyCount << " " << c.size;
        // A dropped reply still clears the pending request, so the key that follows can send
        // again.
        EXPECT_FALSE(model.IsRequestPending());
        // A later good answer to a new key is taken.
        EXPECT_EQ(Key(model, 35), -1);
        OO_DISPLAY_PAGE good{};
        EXPECT_EQ(Answer(model, Reply({{3, -100}}, {}), good), 0);
        EXPECT_EQ(good.Filled, 1u);
    }
}

// The most negative price on the wire has no positive counterpart: the row is still built.
TEST_F(OutstandingOrdersHostTest, ExtremePricesAreTakenWithoutOverflow)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    ASSERT_EQ(Answer(model, Reply({{1, INT32_MIN}}, {{2, INT32_MAX}}), page), 0);
    EXPECT_EQ(page.BuyRows[0].Price, INT32_MIN);
    // INT32_MAX is too wide for the ten-character price text and prints as ***.
    EXPECT_STREQ(page.SellRows[0].PriceText, "***");
    EXPECT_EQ(Key(model, 34), -1);
}

TEST_F(OutstandingOrdersHostTest, ErrorAndUnaskedRepliesLeaveThePage)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    // Nothing pending after an answer: a second copy is not taken as a page.
    OO_DISPLAY_PAGE p{};
    ASSERT_EQ(Answer(model, Reply({{1, -100}}, {}), p), 0);
    OO_DISPLAY_PAGE late{};
    EXPECT_EQ(Answer(model, Reply({{9, -100}}, {}), late), 0);
    EXPECT_EQ(late.Filled, 0u);

    struct Case
    {
        const char* host;
        const char* shown;
    } cases[] = {{"No orders found. Retry later", "No orders found."}, {"no full stop", ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Key(model, 34), -1);
        char text[129] = "x";
        OO_DISPLAY_PAGE e{};
        // Host text is cut after its first full stop; without one the text shown is empty.
        EXPECT_EQ(Answer(model, ErrorReply(c.host), e, text), -1);
        EXPECT_STREQ(text, c.shown);
        EXPECT_EQ(e.Filled, 0u);
    }
    // The rows of the last good page still key the next request.
    EXPECT_EQ(Key(model, 34), -1);
    hostmsg::ByteReader d(sent.back().data(), sent.back().size());
    EXPECT_EQ(d.F64(90), 1);
}
