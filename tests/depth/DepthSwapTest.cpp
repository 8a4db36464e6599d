// Byte-order conversion of the depth messages: every figure of each layout converted once, the
// levels left to their readers, and nothing read or written past what arrived.
#include "depth/DepthFormats.h"
#include "depth/DepthSwap.h"
#include "hostcomm/HostMessage.h"

#include "DepthService.h"

#include <gtest/gtest.h>

#include <cstring>

using testhost::DepthBook;
using testhost::DepthService;

namespace {

// Copies sizeof(T) bytes from offset at with memcpy, so offsets need no alignment. The caller must
// keep at + sizeof(T) within m, which the message tests secure by asserting the size against the
// layout first.
template <typename T>
T At(const std::vector<uint8_t>& m, size_t at)
{
    T v{};
    std::memcpy(&v, m.data() + at, sizeof v);
    return v;
}

// Each figure is chosen so that a missed or doubled byte reversal shows. For example, tradedQty
// 0x0000000112345678 has a high word of 1, so a 32-bit field keeps only 0x12345678. totalBuyQty
// 1234.9 reads as 1234 in market 0's integer total.
DepthBook Figures()
{
    DepthBook b = DepthService::DemoBook(0);
    b.token = 0x01020304;
    b.bookType = 5;
    b.tradedQty = 0x0000000112345678LL;
    b.totalBuyQty = 1234.9;
    b.totalSellQty = 77;
    b.highPrice = 123456;
    b.lowPrice = 654;
    return b;
}

// The case's code decides the message: TC_MBP_INQUIRY_RESPONSE is built with Reply and checked
// against ReplyLayout. Any other code is built with Depth and checked against BroadcastLayout.
struct MessageCase {
    int market;
    int16_t code;
};

class SwapMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SwapMessageTest, FiguresComeOutInProcessorOrderAndLevelsStayForTheirReaders)
{
    const auto [market, code] = GetParam();
    const DepthBook b = Figures();
    std::vector<uint8_t> m = code == TC_MBP_INQUIRY_RESPONSE ? DepthService::Reply(market, b) : DepthService::Depth(market, b, code);
    // This untouched copy is the reference for the bytes the swap must leave alone.
    const std::vector<uint8_t> before = m;
    const depth::MBPLayout& l = code == TC_MBP_INQUIRY_RESPONSE ? depth::ReplyLayout(market) : depth::BroadcastLayout(market);
    // Every At read below relies on the message being exactly the layout's size.
    ASSERT_EQ(m.size(), l.size);
    ASSERT_TRUE(depth::SwapMBPMessage(market, m.data(), m.size()));
    EXPECT_EQ(At<uint32_t>(m, l.token), b.token);
    EXPECT_EQ(At<int16_t>(m, l.bookType), b.bookType);
    if (market == 0)
        EXPECT_EQ(At<int64_t>(m, l.tradedQty), b.tradedQty);
    else
        EXPECT_EQ(At<int32_t>(m, l.tradedQty), int32_t(b.tradedQty));
    EXPECT_EQ(At<int32_t>(m, l.lastTradePrice), b.lastTradePrice);
    EXPECT_EQ(At<int32_t>(m, l.percentChange), b.percentChange);
    EXPECT_EQ(At<int32_t>(m, l.avgTradePrice), b.avgTradePrice);
    EXPECT_EQ(At<int32_t>(m, l.highPrice), b.highPrice);
    EXPECT_EQ(At<int32_t>(m, l.lowPrice), b.lowPrice);
    // Lending-market totals are doubles, reversed as one 8-byte unit.
    if (market == 0)
        EXPECT_EQ(At<int64_t>(m, l.totalBuyQty), 1234);
    else
        EXPECT_DOUBLE_EQ(At<double>(m, l.totalBuyQty), 1234.9);
    // The indicator and the price book are untouched.
    EXPECT_EQ(m[l.netChange], before[l.netChange]);
    // The price book is ten levels of levelSize bytes each, compared byte for byte with the copy.
    EXPECT_EQ(0, std::memcmp(m.data() + l.priceBook, before.data() + l.priceBook, 10 * l.levelSize));
    // The transaction code still reads back as the case's code after the swap.
    EXPECT_EQ(hostmsg::GetTransactionCode(m.data()), code);
}

// Each of the three codes runs on market 0 and on market 1.
INSTANTIATE_TEST_SUITE_P(BothMarkets, SwapMessageTest,
                         ::testing::Values(MessageCase{0, 1021}, MessageCase{1, 1021}, MessageCase{0, 7200}, MessageCase{1, 7200},
                                           MessageCase{0, 18701}, MessageCase{1, 18701}));

// Taking off one byte must make the swap refuse and leave every byte as it was. A length of 20 on
// a longer buffer shows that only the length argument counts.
TEST(DepthSwap, AMessageShorterThanItsLayoutIsLeftAsItArrived)
{
    for (int market : {0, 1}) {
        std::vector<uint8_t> m = DepthService::Depth(market, Figures());
        m.resize(m.size() - 1);
        const std::vector<uint8_t> before = m;
        EXPECT_FALSE(depth::SwapMBPMessage(market, m.data(), m.size()));
        EXPECT_EQ(m, before);
        EXPECT_FALSE(depth::SwapMBPMessage(market, m.data(), 20));
    }
}

// One case of record counting.
struct RecordCase {
    const char* what;
    int market;
    int sent;        // records built
    int declared;    // count in the message (-1: the number built)
    int cut;         // bytes taken off the end
    int converted;   // records the conversion reports
};

class SwapRecordsTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SwapRecordsTest, OnlyRecordsTheCountAnnouncesAndThatArrivedWholeAreConverted)
{
    const RecordCase c = GetParam();
    std::vector<DepthBook> books;
    for (int i = 0; i < c.sent; ++i) {
        DepthBook b = Figures();
        b.token = 100 + uint32_t(i);
        books.push_back(b);
    }
    std::vector<uint8_t> m = DepthService::BestPrices(c.market, books, c.declared);
    m.resize(m.size() - size_t(c.cut));
    const std::vector<uint8_t> before = m;
    EXPECT_EQ(depth::SwapMBPRecords(c.market, m.data(), m.size()), c.converted) << c.what;
    EXPECT_EQ(depth::WholeRecords(c.market, m.data(), m.size()), c.converted) << c.what;
    const depth::MBPLayout& l = depth::RecordLayout(c.market);
    for (int i = 0; i < c.sent; ++i) {
        // Record i starts at kRecordsAt + i * l.size. A record that no longer fits in the trimmed
        // message ends the loop.
        const size_t r = depth::kRecordsAt + size_t(i) * l.size;
        if (r + l.size > m.size())
            break;
        if (i < c.converted) {
            // A converted record's leading token reads back in host order as 100 + i.
            EXPECT_EQ(At<uint32_t>(m, r), 100u + uint32_t(i)) << c.what;
        } else {
            EXPECT_EQ(0, std::memcmp(m.data() + r, before.data() + r, l.size)) << c.what << " record " << i;
        }
    }
    // A partly arrived record is never touched.
    const size_t whole = depth::kRecordsAt + size_t(std::max(0, c.converted)) * l.size;
    // Runs only when every announced record was converted. In "count 1 of two sent", min(2, 1) = 1
    // equals converted, so the whole second record must be unchanged. In "count 0", everything
    // from kRecordsAt on must be unchanged. "second record cut short" (2 expected, 1 converted)
    // skips this check.
    if (m.size() > whole && c.converted == std::min(c.sent, c.declared < 0 ? c.sent : c.declared)) {
        EXPECT_EQ(0, std::memcmp(m.data() + whole, before.data() + whole, m.size() - whole)) << c.what;
    }
}

// The descriptions contain spaces, which gtest does not accept in parameter names, so each case is
// named "case" plus its index instead.
INSTANTIATE_TEST_SUITE_P(
    Counts, SwapRecordsTest,
    ::testing::Values(RecordCase{"two CM records", 0, 2, -1, 0, 2}, RecordCase{"two ZORA records", 1, 2, -1, 0, 2},
                      RecordCase{"count 0", 0, 1, 0, 0, 0}, RecordCase{"negative count", 1, 2, -3, 0, 0},
                      RecordCase{"count beyond what arrived", 0, 2, 5, 0, 2},
                      RecordCase{"second record cut short", 1, 2, -1, 10, 1},
                      RecordCase{"count 1 of two sent", 0, 2, 1, 0, 1}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

// Thirty-nine bytes end before the count is complete. That returns -1, which is distinct from the
// 0 returned for a count of 0.
TEST(DepthSwap, AMessageWithoutRoomForItsCountIsRefused)
{
    std::vector<uint8_t> m = DepthService::BestPrices(0, {});
    m.resize(39);
    EXPECT_EQ(depth::SwapMBPRecordsCM(m.data(), m.size()), -1);
}

} // namespace
