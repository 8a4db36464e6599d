// The demo exchange's lending order service, spoken to as the terminal speaks: requests built by
// the terminal's own request builder travel over the lending market's interactive channel, and
// the answers are read with the terminal's own reply readers.
#include "DemoExchange.h"
#include "OrderRequestFixture.h"

#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderReplyFields.h"
#include "localdb/ldb_records.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

using namespace kztest;
using testhost::Bytes;
using testhost::TestHost;

namespace {

constexpr int kDemoLending = 1;

// The terminal's end of the lending market's TCP channel: framed requests out, every answer in.
class DemoChannel {
public:
    explicit DemoChannel(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~DemoChannel()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    void Send(const u8* message, std::size_t size)
    {
        const Bytes frame = TestHost::Frame(TestHost::ToWire(Bytes(message, message + size)), ++m_sequence);
        ASSERT_EQ(::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    }

    // Answers (internal form, invitations left out) until one of `code` arrived; what came is
    // returned either way, so a missing answer fails on what the test expects.
    std::vector<Bytes> Until(int16_t code, int count = 1)
    {
        std::vector<Bytes> got;
        int seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Bytes m = Next(deadline);
            if (m.empty())
                break;
            if (hostmsg::GetTransactionCode(m.data()) == 15000)
                continue;
            got.push_back(m);
            if (hostmsg::GetTransactionCode(m.data()) == code && ++seen == count)
                break;
        }
        return got;
    }

private:
    Bytes Next(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            if (m_in.size() >= 2) {
                const std::size_t length = std::size_t(m_in[0]) << 8 | m_in[1];
                if (length >= 22 + 40 && m_in.size() >= length) {
                    Bytes wire(m_in.begin() + 22, m_in.begin() + std::ptrdiff_t(length));
                    m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(length));
                    return TestHost::FromWire(wire);
                }
                if (length < 22 + 40)
                    return {};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return {};
            u8 buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            m_in.insert(m_in.end(), buffer, buffer + n);
        }
    }

    int m_fd = -1;
    uint32_t m_sequence = 0;
    Bytes m_in;
};

std::vector<int16_t> AnswerCodes(const std::vector<Bytes>& messages)
{
    std::vector<int16_t> codes;
    for (const Bytes& m : messages)
        codes.push_back(hostmsg::GetTransactionCode(m.data()));
    return codes;
}

OTHostMessage AnswerView(const Bytes& m) { return {m.data(), m.size()}; }

class DemoOrderServiceTest : public OrderRequestFixture {
protected:
    void SetUp() override
    {
        testhost::DemoExchange::Options options;
        options.orderService = true;
        options.securities = 20;
        options.participants = 5;
        // Refilled at the next request: a test never waits for the house.
        options.house.refillMs = refillMs;
        demo = std::make_unique<testhost::DemoExchange>(options);
        ASSERT_TRUE(demo->Start());
        channel = std::make_unique<DemoChannel>(demo->InteractivePort(kDemoLending));
        ASSERT_TRUE(channel->Ok());
    }
    void TearDown() override
    {
        channel.reset();
        demo.reset();
    }

    // A regular-lot order of the demo's first lending security, as the order window leaves it.
    static ORDER_RECORD Order(int side, const char* quantity, const char* price)
    {
        ORDER_RECORD r = NewOrder();
        SetText(r.szSymbol, "ZDEMO00001");
        SetText(r.szSeries, "SL");
        SetText(r.szQuantity, quantity);
        SetText(r.szPrice, price);
        r.nSide = i16(side);
        return r;
    }

    std::vector<Bytes> Enter(const ORDER_RECORD& r, int16_t last)
    {
        EXPECT_EQ(Build(r), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        return channel->Until(last);
    }

    int refillMs = 3600000;
    std::unique_ptr<testhost::DemoExchange> demo;
    std::unique_ptr<DemoChannel> channel;
};

TEST_F(DemoOrderServiceTest, AnOrderLargerThanTheHouseOrderIsConfirmedTradesPartlyAndTheRestStaysOutstanding)
{
    const auto answers = Enter(Order(1, "50", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(answers), (std::vector<int16_t>{2001, 2073, 2222}));

    const OrderReplyFields confirmed = OrderReplyFields::Read(AnswerView(answers[1]));
    ASSERT_TRUE(confirmed.ok);
    EXPECT_NE(confirmed.orderNumber, 0.0);
    EXPECT_EQ(confirmed.error, 0);
    EXPECT_EQ(confirmed.volume, 50);
    EXPECT_EQ(confirmed.remaining, 50);
    EXPECT_EQ(confirmed.userId, session.m_lUserId) << "the order is the member's own, or the terminal stores nothing";
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(answers[0])).orderNumber, confirmed.orderNumber);

    ldb_order_info trade{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(answers[2]), &trade));
    EXPECT_EQ(trade.order_no, confirmed.orderNumber);
    EXPECT_EQ(trade.trade_qty, 30) << "the house sells 30";
    EXPECT_EQ(trade.trade_price, 10050) << "at the resting order's price";
    EXPECT_NE(trade.trade_no, 0);

    const auto orders = demo->Orders()->MemberOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].open);
    EXPECT_EQ(orders[0].remaining, 20);
    EXPECT_EQ(orders[0].traded, 30);

    // The order window's details inquiry for a modification finds what is left.
    u8 inquiry[COrderRequestBuilder::kOrderDetailsInquirySize];
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", confirmed.orderNumber);
    COrderRequestBuilder::BuildOrderDetailsInquiry(number, 3, session, inquiry);
    channel->Send(inquiry, sizeof inquiry);
    const auto details = channel->Until(1711);
    ASSERT_EQ(AnswerCodes(details), (std::vector<int16_t>{1711}));
    const OrderReplyFields held = OrderReplyFields::Read(AnswerView(details[0]));
    EXPECT_EQ(held.error, 0);
    EXPECT_EQ(held.remaining, 20);
    EXPECT_EQ(held.orderNumber, confirmed.orderNumber);

    // The feed shows the book as it is: the house's buy at 100.00, the member's 20 at 100.50 on
    // top of it, nothing left of the house's sell, and the trade.
    testhost::FeedBook book;
    ASSERT_TRUE(demo->Orders()->Book(150001, book));
    ASSERT_EQ(book.buy.size(), 2u);
    EXPECT_EQ(book.buy[0].price, 10050);
    EXPECT_EQ(book.buy[0].quantity, 20);
    EXPECT_EQ(book.buy[1].price, 10000);
    EXPECT_TRUE(book.sell.empty());
    EXPECT_EQ(book.tradedQty, 30);
    EXPECT_EQ(book.lastPrice, 10050);
}

TEST_F(DemoOrderServiceTest, OrdersThatCrossNothingRestWithoutATrade)
{
    struct Case { int side; const char* price; };
    for (const Case c : {Case{1, "100.25"}, Case{2, "100.25"}, Case{2, "100.05"}}) {
        SCOPED_TRACE(std::string(c.side == 1 ? "buy at " : "sell at ") + c.price);
        const auto answers = Enter(Order(c.side, "10", c.price), 2073);
        EXPECT_EQ(AnswerCodes(answers), (std::vector<int16_t>{2001, 2073}));
    }
    for (const auto& o : demo->Orders()->MemberOrders()) {
        EXPECT_TRUE(o.open);
        EXPECT_EQ(o.traded, 0);
    }
}

TEST_F(DemoOrderServiceTest, ASellTradesWithTheHouseBuyAndAnImmediateOrCancelRemainderIsCancelled)
{
    ORDER_RECORD sell = Order(2, "40", "99.00");
    sell.nValidity = 2; // IOC
    const auto answers = Enter(sell, 2075);
    ASSERT_EQ(AnswerCodes(answers), (std::vector<int16_t>{2001, 2073, 2222, 2075}));
    ldb_order_info trade{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(answers[2]), &trade));
    EXPECT_EQ(trade.trade_qty, 30);
    EXPECT_EQ(trade.trade_price, 10000);
    const OrderReplyFields cancelled = OrderReplyFields::Read(AnswerView(answers[3]));
    EXPECT_EQ(cancelled.remaining, 10);
    EXPECT_EQ(cancelled.error, 0);
    EXPECT_FALSE(demo->Orders()->MemberOrders().at(0).open);
}

TEST_F(DemoOrderServiceTest, AnOutstandingOrderIsModifiedThenCancelledAndACancelledOneIsRefused)
{
    const auto entered = Enter(Order(1, "50", "100.50"), 2222);
    ASSERT_EQ(entered.size(), 3u);
    ORDER_RECORD stored = Order(1, "50", "100.50");
    stored.dOrderNumber = OrderReplyFields::Read(AnswerView(entered[1])).orderNumber;

    ORDER_RECORD change = stored;
    change.nMode = 3;
    SetText(change.szQuantity, "80");
    SetText(change.szPrice, "100.10");
    ASSERT_EQ(Build(change, &stored), COrderRequestBuilder::kBuilt);
    channel->Send(msg, sizeof msg);
    const auto modified = channel->Until(2074);
    ASSERT_EQ(AnswerCodes(modified), (std::vector<int16_t>{2041, 2074}));
    const OrderReplyFields m = OrderReplyFields::Read(AnswerView(modified[1]));
    EXPECT_EQ(m.orderNumber, stored.dOrderNumber);
    EXPECT_EQ(m.volume, 80);
    EXPECT_EQ(m.remaining, 50) << "80 less the 30 traded";
    EXPECT_EQ(m.price, 10010);

    ORDER_RECORD cancel = stored;
    cancel.nMode = 4;
    ASSERT_EQ(Build(cancel, &stored), COrderRequestBuilder::kBuilt);
    channel->Send(msg, sizeof msg);
    const auto cancelled = channel->Until(2075);
    ASSERT_EQ(AnswerCodes(cancelled), (std::vector<int16_t>{2071, 2075}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(cancelled[1])).remaining, 50);
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(cancelled[1])).error, 0);
    EXPECT_FALSE(demo->Orders()->MemberOrders().at(0).open);

    // Once more: the host no longer holds it, and says so without a cancellation.
    channel->Send(msg, sizeof msg);
    const auto again = channel->Until(2292);
    ASSERT_EQ(AnswerCodes(again), (std::vector<int16_t>{2292}));
    EXPECT_NE(OrderReplyFields::Read(AnswerView(again[0])).error, 0);
}

class DemoOrderRefillTest : public DemoOrderServiceTest {
protected:
    DemoOrderRefillTest() { refillMs = 0; }
};

TEST_F(DemoOrderRefillTest, TheHouseWaitsWhileAPartlyFilledOrderRestsAtItsPriceAndComesBackAfterItsCancellation)
{
    const auto first = Enter(Order(1, "50", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(first), (std::vector<int16_t>{2001, 2073, 2222}));
    ORDER_RECORD resting = Order(1, "50", "100.50");
    resting.dOrderNumber = OrderReplyFields::Read(AnswerView(first[1])).orderNumber;
    // The house's sell is due again, but the first order's 20 rest at its price: a new order at
    // that price finds nothing to trade with, and both stay outstanding.
    const auto second = Enter(Order(1, "10", "100.50"), 2073);
    ASSERT_EQ(AnswerCodes(second), (std::vector<int16_t>{2001, 2073}));
    ORDER_RECORD waiting = Order(1, "10", "100.50");
    waiting.dOrderNumber = OrderReplyFields::Read(AnswerView(second[1])).orderNumber;
    int open = 0;
    for (const auto& o : demo->Orders()->MemberOrders())
        open += o.open ? 1 : 0;
    EXPECT_EQ(open, 2);
    // Once nothing of the member's crosses it, the house's sell is whole again and trades.
    for (ORDER_RECORD* stored : {&resting, &waiting}) {
        ORDER_RECORD cancel = *stored;
        cancel.nMode = 4;
        ASSERT_EQ(Build(cancel, stored), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        ASSERT_EQ(AnswerCodes(channel->Until(2075)), (std::vector<int16_t>{2071, 2075}));
    }
    const auto third = Enter(Order(1, "30", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(third), (std::vector<int16_t>{2001, 2073, 2222}));
}

} // namespace
