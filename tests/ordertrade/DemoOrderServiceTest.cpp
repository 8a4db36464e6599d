// The demo exchange's lending order service, spoken to as the terminal speaks: requests built by
// the terminal's own request builder travel over the lending market's interactive channel, and
// the answers are read with the terminal's own reply readers.
#include "DemoExchange.h"
#include "OrderRequestFixture.h"
#include "support/DemoChannel.h"

#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderReplyFields.h"
#include "localdb/ldb_records.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <tuple>

using namespace kztest;
using testhost::Bytes;
using testhost::TestHost;
using kztest::DemoChannel;

namespace {

constexpr int kDemoLending = 1;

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
        options.feedPeriodMs = feedPeriodMs;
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

    // A regular-lot order of a demo lending security (the first unless named), as the order
    // window leaves it.
    static ORDER_RECORD Order(int side, const char* quantity, const char* price, const char* symbol = "ZDEMO00001")
    {
        ORDER_RECORD r = NewOrder();
        SetText(r.szSymbol, symbol);
        SetText(r.szSeries, "SL");
        SetText(r.szQuantity, quantity);
        SetText(r.szPrice, price);
        r.nSide = i16(side);
        return r;
    }

    std::vector<Bytes> Enter(const ORDER_RECORD& r, int16_t last, int stp = 0)
    {
        EXPECT_EQ(Build(r, nullptr, stp), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        return channel->Until(last);
    }

    // The order as the terminal stores it from the host's answer: what the modification and
    // the cancellation carry back (the user id, the times, what traded, and the two host
    // references byte for byte as they came).
    static ORDER_RECORD Remember(ORDER_RECORD r, const Bytes& answer)
    {
        const OrderReplyFields f = OrderReplyFields::Read(AnswerView(answer));
        r.dOrderNumber = f.orderNumber;
        r.lHostRef1 = f.entryTime;
        r.lHostRef2 = f.lastModified;
        r.lHostRef3 = u32(hostmsg::ByteReader(answer.data(), answer.size()).I32(110));
        std::snprintf(r.szUserId, sizeof r.szUserId, "%u", f.userId);
        std::memcpy(&r.lHostRef5, answer.data() + 172, 4);
        std::memcpy(&r.dHostRef4, answer.data() + 192, 8);
        return r;
    }

    // Sends a change of `stored` (mode 3 modification, 4 cancellation) and reads the answers up
    // to `last`.
    std::vector<Bytes> Change(const ORDER_RECORD& change, const ORDER_RECORD& stored, int16_t last)
    {
        EXPECT_EQ(Build(change, &stored), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        return channel->Until(last);
    }

    // The host's order status of an order (1031), asked as the order status window asks.
    Bytes OrderStatus(double orderNo)
    {
        Bytes ask = TestHost::MakeMessage(1030, 56);
        hostmsg::ByteWriter(ask).F64(48, orderNo);
        channel->Send(ask.data(), ask.size());
        const auto got = channel->Until(1031);
        return got.empty() ? Bytes{} : got.back();
    }

    // Every activity of the first lending security as the host pages it (1050: the first page,
    // then page after page down from the last row shown until one comes back empty).
    struct Activity
    {
        double orderNo = 0;
        int16_t side = 0;
        uint32_t qty = 0;
        int32_t price = 0;      // as sent: negated for a buy
        uint32_t tradeNo = 0;
        std::string indicator;
    };
    std::vector<Activity> ActivityLog()
    {
        std::vector<Activity> out;
        Bytes ask = TestHost::MakeMessage(1050, 86);
        hostmsg::ByteWriter(ask).U32(38, 150001).I16(42, 1).I16(50, 12).U32(52, uint32_t(session.m_lUserId));
        std::memcpy(ask.data() + 44, "BRK01", 5);
        std::memcpy(ask.data() + 56, "ALL       ", 10);
        ask[66] = '0';
        std::memset(ask.data() + 76, ' ', 8);
        ask[84] = 'H';
        for (int page = 0; page < 50; ++page) {
            channel->Send(ask.data(), ask.size());
            const auto got = channel->Until(1051);
            if (got.empty() || hostmsg::GetErrorCode(got.back().data()) != 0)
                break;
            const Bytes& m = got.back();
            hostmsg::ByteReader r(m.data(), m.size());
            const int n = r.I16(38);
            if (n <= 0 || m.size() < 40 + 60 * size_t(n))
                break;
            for (int i = 0; i < n; ++i) {
                const size_t at = 40 + 60 * size_t(i);
                out.push_back({r.F64(at + 6), r.I16(at + 14), r.U32(at + 16), r.I32(at + 20), r.U32(at + 42),
                               std::string(reinterpret_cast<const char*>(m.data() + at + 46), 2)});
            }
            const size_t last = 40 + 60 * size_t(n - 1);
            std::memcpy(ask.data() + 68, m.data() + last + 6, 8);
            std::memcpy(ask.data() + 76, m.data() + last + 52, 8);
            ask[84] = 'D';
        }
        return out;
    }

    // What the exchange received last on the lending market.
    Bytes LastReceived() const
    {
        const auto received = demo->Host().Received(kDemoLending);
        return received.empty() ? Bytes{} : received.back().message;
    }

    int refillMs = 3600000;
    int feedPeriodMs = 0;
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
    // Between the house's 100.00 and 100.50, and apart from each other.
    for (const Case c : {Case{1, "100.25"}, Case{2, "100.30"}, Case{2, "100.45"}}) {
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
    const ORDER_RECORD stored = Remember(Order(1, "50", "100.50"), entered[1]);

    // The quantity of a modification is what is left to trade: 80 more, beside the 30 traded.
    ORDER_RECORD change = stored;
    change.nMode = 3;
    SetText(change.szQuantity, "80");
    SetText(change.szPrice, "100.10");
    const auto modified = Change(change, stored, 2074);
    ASSERT_EQ(AnswerCodes(modified), (std::vector<int16_t>{2041, 2074}));
    const OrderReplyFields m = OrderReplyFields::Read(AnswerView(modified[1]));
    EXPECT_EQ(m.orderNumber, stored.dOrderNumber);
    EXPECT_EQ(m.remaining, 80);
    EXPECT_EQ(m.volume, 110) << "the 30 traded and the 80 left";
    EXPECT_EQ(m.price, 10010);
    const ORDER_RECORD changed = Remember(change, modified[1]);

    ORDER_RECORD cancel = changed;
    cancel.nMode = 4;
    const auto cancelled = Change(cancel, changed, 2075);
    ASSERT_EQ(AnswerCodes(cancelled), (std::vector<int16_t>{2071, 2075}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(cancelled[1])).remaining, 80);
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(cancelled[1])).error, 0);
    EXPECT_FALSE(demo->Orders()->MemberOrders().at(0).open);

    // Once more: the host no longer holds it, and says so without a cancellation.
    channel->Send(msg, sizeof msg);
    const auto again = channel->Until(2292);
    ASSERT_EQ(AnswerCodes(again), (std::vector<int16_t>{2292}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(again[0])).error, testhost::DemoOrderService::kNoSuchOrder);
}

TEST_F(DemoOrderServiceTest, AModificationIsRefusedOnlyForTheReasonsTheHostGives)
{
    const auto entered = Enter(Order(1, "50", "100.25"), 2073);
    ASSERT_EQ(AnswerCodes(entered), (std::vector<int16_t>{2001, 2073}));
    const ORDER_RECORD stored = Remember(Order(1, "50", "100.25"), entered[1]);

    struct Case { const char* what; const char* price; bool carryBack; uint32_t userId; int16_t error; };
    const uint32_t own = OrderReplyFields::Read(AnswerView(entered[1])).userId;
    for (const Case c : {Case{"a price above the band", "110.05", true, own, 16567},
                         Case{"a price below the band", "89.95", true, own, 16567},
                         Case{"a price between ticks", "100.22", true, own, 16283},
                         Case{"no host references carried back", "100.30", false, own, 16346},
                         Case{"another user's id", "100.30", true, own + 1, 16346}}) {
        SCOPED_TRACE(c.what);
        ORDER_RECORD held = stored;
        if (!c.carryBack) {
            held.dHostRef4 = 0;
            held.lHostRef5 = 0;
        }
        std::snprintf(held.szUserId, sizeof held.szUserId, "%u", c.userId);
        ORDER_RECORD change = held;
        change.nMode = 3;
        SetText(change.szPrice, c.price);
        const auto refused = Change(change, held, 2042);
        ASSERT_EQ(AnswerCodes(refused), (std::vector<int16_t>{2042}));
        const OrderReplyFields r = OrderReplyFields::Read(AnswerView(refused[0]));
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.remaining, 50) << "the order stands as it was";
    }
    const auto orders = demo->Orders()->MemberOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].price, 10025);
    EXPECT_TRUE(orders[0].open);

    // The same change with what the host sent is taken.
    ORDER_RECORD change = stored;
    change.nMode = 3;
    SetText(change.szPrice, "100.30");
    EXPECT_EQ(AnswerCodes(Change(change, stored, 2074)), (std::vector<int16_t>{2041, 2074}));

    // An order the host no longer holds.
    ORDER_RECORD unknown = stored;
    unknown.dOrderNumber += 1000;
    ORDER_RECORD asked = unknown;
    asked.nMode = 3;
    const auto gone = Change(asked, unknown, 2042);
    ASSERT_EQ(AnswerCodes(gone), (std::vector<int16_t>{2042}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(gone[0])).error, testhost::DemoOrderService::kNoSuchOrder);
}

TEST_F(DemoOrderServiceTest, EveryAnswerCarriesTheOrdersUserIdAndHostReferencesWhichAChangeMustBringBack)
{
    const auto first = Enter(Order(1, "10", "100.25"), 2073);
    const auto second = Enter(Order(1, "10", "100.25"), 2073);
    ASSERT_EQ(AnswerCodes(first), (std::vector<int16_t>{2001, 2073}));
    ASSERT_EQ(AnswerCodes(second), (std::vector<int16_t>{2001, 2073}));
    const auto references = [](const Bytes& m) {
        hostmsg::ByteReader r(m.data(), m.size());
        return std::make_tuple(r.U32(142), r.U32(172), r.F64(192));
    };
    for (const Bytes& m : {first[0], first[1], second[0], second[1]}) {
        const auto [user, ref5, ref4] = references(m);
        EXPECT_EQ(user, uint32_t(session.m_lUserId));
        EXPECT_NE(ref5, 0u);
        EXPECT_NE(ref4, 0.0);
        EXPECT_NE(double(ref5), ref4);
        EXPECT_NE(ref5, user);
    }
    EXPECT_EQ(references(first[0]), references(first[1])) << "the acknowledgement and the confirmation name one order";
    EXPECT_NE(std::get<1>(references(first[1])), std::get<1>(references(second[1])));
    EXPECT_NE(std::get<2>(references(first[1])), std::get<2>(references(second[1])));

    // A cancellation carrying zeros, as a terminal that kept nothing sends it: the host
    // received zeros at 172 and 192 and refuses with a notice.
    ORDER_RECORD blank = Remember(Order(1, "10", "100.25"), first[1]);
    blank.dHostRef4 = 0;
    blank.lHostRef5 = 0;
    ORDER_RECORD cancel = blank;
    cancel.nMode = 4;
    const auto refused = Change(cancel, blank, 2292);
    ASSERT_EQ(AnswerCodes(refused), (std::vector<int16_t>{2292}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(refused[0])).error, testhost::DemoOrderService::kCancelledOrderChanged);
    const Bytes got = LastReceived();
    ASSERT_EQ(got.size(), 212u);
    EXPECT_TRUE(std::all_of(got.begin() + 172, got.begin() + 176, [](u8 b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(got.begin() + 192, got.begin() + 200, [](u8 b) { return b == 0; }));
    EXPECT_TRUE(demo->Orders()->MemberOrders().at(0).open);

    // Carrying back what came, byte for byte, cancels it.
    const ORDER_RECORD kept = Remember(Order(1, "10", "100.25"), first[1]);
    cancel = kept;
    cancel.nMode = 4;
    ASSERT_EQ(AnswerCodes(Change(cancel, kept, 2075)), (std::vector<int16_t>{2071, 2075}));
    const Bytes sent = LastReceived();
    EXPECT_TRUE(std::equal(sent.begin() + 172, sent.begin() + 176, first[1].begin() + 172));
    EXPECT_TRUE(std::equal(sent.begin() + 192, sent.begin() + 200, first[1].begin() + 192));
    EXPECT_TRUE(std::equal(sent.begin() + 142, sent.begin() + 146, first[1].begin() + 142));
}

TEST_F(DemoOrderServiceTest, TheActivityLogAnswersEachTradeAsATradeOfItsSideAfterItsOrdersEntry)
{
    // Eight bids of another security come first, so that the activities of the orders that
    // trade here are numbered past nine in the host's paging keys.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(AnswerCodes(Enter(Order(1, "1", "100.25", "ZDEMO00002"), 2073)), (std::vector<int16_t>{2001, 2073}));
    // A borrow that takes the house's 30 offered, and a lend of 40 that takes the house's 30 bid
    // and whose immediate-or-cancel rest is cancelled.
    const auto borrow = Enter(Order(1, "30", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(borrow), (std::vector<int16_t>{2001, 2073, 2222}));
    ORDER_RECORD ioc = Order(2, "40", "99.00");
    ioc.nValidity = 2;
    const auto lend = Enter(ioc, 2075);
    ASSERT_EQ(AnswerCodes(lend), (std::vector<int16_t>{2001, 2073, 2222, 2075}));
    ldb_order_info bought{}, sold{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(borrow[2]), &bought));
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(lend[2]), &sold));

    const auto log = ActivityLog();
    ASSERT_EQ(log.size(), 2u + 3u);
    struct Row { const char* indicator; uint32_t tradeNo; uint32_t qty; int32_t price; };
    struct Case { const char* what; double orderNo; std::vector<Row> rows; };
    const Case cases[] = {
        {"borrow", bought.order_no, {{"  ", 0, 30, -10050}, {"B ", uint32_t(bought.trade_no), 30, -10050}}},
        {"lend", sold.order_no, {{"  ", 0, 40, 9900}, {"S ", uint32_t(sold.trade_no), 30, 10000}, {"OC", 0, 40, 9900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Activity> rows;
        for (const Activity& a : log)
            if (a.orderNo == c.orderNo)
                rows.push_back(a);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].indicator, c.rows[i].indicator);
            EXPECT_EQ(rows[i].tradeNo, c.rows[i].tradeNo);
            EXPECT_EQ(rows[i].qty, c.rows[i].qty);
            EXPECT_EQ(rows[i].price, c.rows[i].price);
        }
    }
}

TEST_F(DemoOrderServiceTest, ABadOrderIsRefusedWithTheErrorWhoseTextSaysWhatIsWrong)
{
    // The order as the window builds it, then one field spoilt as a faulty sender would.
    struct Case { const char* what; size_t at; int width; int32_t value; int16_t error; };
    const Case cases[] = {
        {"a side neither buy nor sell", 92, 2, 3, 16056},          // "Program Error."
        {"a book the market does not have", 90, 2, 9, 16052},      // "Function Not Available"
        {"no volume", 106, 4, 0, 16462},                           // "Invalid Volume"
        {"no volume remaining", 102, 4, 0, 16461},                 // "Invalid Total Volume Remaining"
        {"disclosed volumes that differ", 98, 4, 7, 16460},        // "Invalid Disclosed Quantity"
        {"a suspension mark other than N", 71, 1, 'X', 16459},     // "Invalid Security Suspended Indicator"
        {"a price above the band", 114, 4, 11005, 16567},          // "Price out of operating range."
        {"a price below the band", 114, 4, 8995, 16567},
        {"a price between ticks", 114, 4, 10022, 16283},           // "...not a multiple of tick size."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Build(Order(1, "10", "100.25")), COrderRequestBuilder::kBuilt);
        hostmsg::ByteWriter w(msg, sizeof msg);
        if (c.width == 4)
            w.I32(c.at, c.value);
        else if (c.width == 2)
            w.I16(c.at, int16_t(c.value));
        else
            msg[c.at] = u8(c.value);
        channel->Send(msg, sizeof msg);
        const auto answers = channel->Until(2072);
        ASSERT_EQ(AnswerCodes(answers), (std::vector<int16_t>{2072}));
        EXPECT_EQ(OrderReplyFields::Read(AnswerView(answers[0])).error, c.error);
    }
    // An order without a validity is good till a date, which the market does not take.
    ASSERT_EQ(Build(Order(1, "10", "100.25")), COrderRequestBuilder::kBuilt);
    uint16_t flags = 0;
    std::memcpy(&flags, msg + 138, 2);
    flags &= uint16_t(~(0x4 | 0x8 | 0x10));
    std::memcpy(msg + 138, &flags, 2);
    channel->Send(msg, sizeof msg);
    const auto gtd = channel->Until(2072);
    ASSERT_EQ(AnswerCodes(gtd), (std::vector<int16_t>{2072}));
    EXPECT_EQ(OrderReplyFields::Read(AnswerView(gtd[0])).error, 16465); // "GTC / GTD Orders are not allowed"
    EXPECT_TRUE(demo->Orders()->MemberOrders().empty()) << "nothing refused rests";

    // A change that breaks the rules is refused on its own terms too: the modification with
    // 2042, the cancellation with the notice 2292.
    const auto entered = Enter(Order(1, "10", "100.25"), 2073);
    ASSERT_EQ(AnswerCodes(entered), (std::vector<int16_t>{2001, 2073}));
    const ORDER_RECORD stored = Remember(Order(1, "10", "100.25"), entered[1]);
    struct Change { int mode; size_t at; int32_t value; int16_t answer, error; };
    for (const Change c : {Change{3, 102, 0, 2042, 16461}, Change{4, 94, 5, 2292, 16460}}) {
        SCOPED_TRACE(c.mode);
        ORDER_RECORD change = stored;
        change.nMode = c.mode;
        ASSERT_EQ(Build(change, &stored), COrderRequestBuilder::kBuilt);
        hostmsg::ByteWriter(msg, sizeof msg).I32(c.at, c.value);
        channel->Send(msg, sizeof msg);
        const auto answers = channel->Until(c.answer);
        ASSERT_EQ(AnswerCodes(answers), (std::vector<int16_t>{c.answer}));
        EXPECT_EQ(OrderReplyFields::Read(AnswerView(answers[0])).error, c.error);
    }
    EXPECT_TRUE(demo->Orders()->MemberOrders().at(0).open) << "the order stands as it was";
}

TEST_F(DemoOrderServiceTest, OrdersOfTwoUsersThatCrossTradeAtTheRestingPrice)
{
    // One user bids 20 at 100.25 (nothing of the house's crosses it); another sells 15 at 100.20.
    const auto bid = Enter(Order(1, "20", "100.25"), 2073);
    ASSERT_EQ(AnswerCodes(bid), (std::vector<int16_t>{2001, 2073}));
    const double bidNo = OrderReplyFields::Read(AnswerView(bid[1])).orderNumber;
    session.m_lUserId = 4712;
    const auto offer = Enter(Order(2, "15", "100.20"), 2222);
    ASSERT_EQ(AnswerCodes(offer), (std::vector<int16_t>{2001, 2073, 2222})) << "the other user's confirmation is not this session's";
    ldb_order_info trade{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(offer[2]), &trade));
    EXPECT_EQ(trade.trade_qty, 15);
    EXPECT_EQ(trade.trade_price, 10025);
    for (const auto& o : demo->Orders()->MemberOrders()) {
        EXPECT_EQ(o.traded, 15);
        if (o.number == bidNo) {
            EXPECT_TRUE(o.open);
            EXPECT_EQ(o.remaining, 5);
        } else {
            EXPECT_FALSE(o.open);
        }
    }
    testhost::FeedBook book;
    ASSERT_TRUE(demo->Orders()->Book(150001, book));
    EXPECT_EQ(book.tradedQty, 15);
    EXPECT_EQ(book.lastPrice, 10025);
    ASSERT_FALSE(book.buy.empty());
    EXPECT_EQ(book.buy.front().price, 10025);
    EXPECT_EQ(book.buy.front().quantity, 5);
}

class DemoOrderRefillTest : public DemoOrderServiceTest {
protected:
    DemoOrderRefillTest() { refillMs = 0; }
};

TEST_F(DemoOrderRefillTest, TheHouseWaitsWhileAPartlyFilledOrderRestsAtItsPriceAndComesBackAfterItsCancellation)
{
    const auto first = Enter(Order(1, "50", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(first), (std::vector<int16_t>{2001, 2073, 2222}));
    const ORDER_RECORD resting = Remember(Order(1, "50", "100.50"), first[1]);
    // The house's sell is due again, but the first order's 20 rest at its price: a new order at
    // that price finds nothing to trade with, and both stay outstanding.
    const auto second = Enter(Order(1, "10", "100.50"), 2073);
    ASSERT_EQ(AnswerCodes(second), (std::vector<int16_t>{2001, 2073}));
    const ORDER_RECORD waiting = Remember(Order(1, "10", "100.50"), second[1]);
    int open = 0;
    for (const auto& o : demo->Orders()->MemberOrders())
        open += o.open ? 1 : 0;
    EXPECT_EQ(open, 2);
    // Once nothing of the member's crosses it, the house's sell is whole again and trades.
    for (const ORDER_RECORD* stored : {&resting, &waiting}) {
        ORDER_RECORD cancel = *stored;
        cancel.nMode = 4;
        ASSERT_EQ(Build(cancel, stored), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        ASSERT_EQ(AnswerCodes(channel->Until(2075)), (std::vector<int16_t>{2071, 2075}));
    }
    const auto third = Enter(Order(1, "30", "100.50"), 2222);
    ASSERT_EQ(AnswerCodes(third), (std::vector<int16_t>{2001, 2073, 2222}));
}

TEST_F(DemoOrderRefillTest, TheQuantityAModificationCarriesIsWhatIsLeftToTradeOfAPartTradedOrder)
{
    // Borrow 50 at 100.50: 30 trade with the house, 20 are left, which the order window fills in.
    struct Case { const char* quantity; int remaining, volume; };
    for (const Case c : {Case{"20", 20, 50}, Case{"5", 5, 35}, Case{"40", 40, 70}}) {
        SCOPED_TRACE(std::string("quantity ") + c.quantity);
        const auto entered = Enter(Order(1, "50", "100.50"), 2222);
        ASSERT_EQ(AnswerCodes(entered), (std::vector<int16_t>{2001, 2073, 2222}));
        const ORDER_RECORD stored = Remember(Order(1, "50", "100.50"), entered[1]);
        ORDER_RECORD change = stored;
        change.nMode = 3;
        SetText(change.szQuantity, c.quantity);
        SetText(change.szPrice, "100.20");
        const auto modified = Change(change, stored, 2074);
        ASSERT_EQ(AnswerCodes(modified), (std::vector<int16_t>{2041, 2074}));
        const OrderReplyFields m = OrderReplyFields::Read(AnswerView(modified[1]));
        EXPECT_EQ(m.error, 0);
        EXPECT_EQ(m.remaining, c.remaining);
        EXPECT_EQ(m.volume, c.volume);
        EXPECT_EQ(hostmsg::ByteReader(modified[1].data(), modified[1].size()).I32(110), 30) << "what traded stays traded";
        for (const auto& o : demo->Orders()->MemberOrders())
            if (o.number == stored.dOrderNumber) {
                EXPECT_TRUE(o.open);
                EXPECT_EQ(o.remaining, c.remaining);
                EXPECT_EQ(o.price, 10020);
            }
        // Cancelled, so that the house's sell comes back for the next case.
        ORDER_RECORD cancel = Remember(change, modified[1]);
        cancel.nMode = 4;
        ASSERT_EQ(AnswerCodes(Change(cancel, Remember(change, modified[1]), 2075)), (std::vector<int16_t>{2071, 2075}));
    }
}

TEST_F(DemoOrderRefillTest, AnOrderMeetingTheSameUsersOrderIsHandledAsTheUsersSelfTradeChoiceSays)
{
    // The user's borrow: 30 trade with the house at 100.50, 20 rest there. Then the same user's
    // lend of 10 at 100.50 would meet those 20.
    struct Case { int stp; bool borrowStays; };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.stp ? "cancel the active order" : "cancel the passive order");
        const auto borrow = Enter(Order(1, "50", "100.50"), 2222);
        ASSERT_EQ(AnswerCodes(borrow), (std::vector<int16_t>{2001, 2073, 2222}));
        const double borrowNo = OrderReplyFields::Read(AnswerView(borrow[1])).orderNumber;
        const auto lend = Enter(Order(2, "10", "100.50"), 2075, c.stp);
        ASSERT_EQ(AnswerCodes(lend), (std::vector<int16_t>{2001, 2073, 2075}));
        const double lendNo = OrderReplyFields::Read(AnswerView(lend[1])).orderNumber;
        const OrderReplyFields cancelled = OrderReplyFields::Read(AnswerView(lend[2]));
        EXPECT_EQ(cancelled.error, testhost::DemoOrderService::kSelfTrade);
        EXPECT_EQ(cancelled.orderNumber, c.borrowStays ? lendNo : borrowNo);
        EXPECT_EQ(cancelled.remaining, c.borrowStays ? 10 : 20);
        for (const auto& o : demo->Orders()->MemberOrders()) {
            if (o.number != borrowNo && o.number != lendNo)
                continue;
            if (o.number == borrowNo)
                EXPECT_EQ(o.open, c.borrowStays);
            if (o.number == lendNo)
                EXPECT_EQ(o.open, !c.borrowStays);
            EXPECT_EQ(o.traded, o.number == borrowNo ? 30 : 0) << "nothing traded between the two";
        }
        // The book is never crossed.
        testhost::FeedBook book;
        ASSERT_TRUE(demo->Orders()->Book(150001, book));
        if (!book.buy.empty() && !book.sell.empty())
            EXPECT_LT(book.buy.front().price, book.sell.front().price);
        // Clear what rests for the next case.
        for (const auto& o : demo->Orders()->MemberOrders())
            if (o.open && (o.number == borrowNo || o.number == lendNo)) {
                ORDER_RECORD held = Remember(Order(o.side, "10", "100.50"), o.number == borrowNo ? borrow[1] : lend[1]);
                ORDER_RECORD cancel = held;
                cancel.nMode = 4;
                ASSERT_EQ(AnswerCodes(Change(cancel, held, 2075)), (std::vector<int16_t>{2071, 2075}));
            }
    }
}

TEST_F(DemoOrderRefillTest, TheHouseComesBackAndTradesWithAnOrderRestingBeyondItsPriceUntilItIsFilled)
{
    // Borrow 90 at 100.60: 30 trade with the house's sell of 100.50 at once, 60 rest above it.
    const auto first = Enter(Order(1, "90", "100.60"), 2222);
    ASSERT_EQ(AnswerCodes(first), (std::vector<int16_t>{2001, 2073, 2222}));
    const double borrowNo = OrderReplyFields::Read(AnswerView(first[1])).orderNumber;
    // Each later request of the security finds the house's sell whole again: it first trades
    // with the resting borrow at the borrow's price, then the request is answered (a bid below
    // the sell, which trades with nothing).
    for (int remaining : {30, 0}) {
        SCOPED_TRACE(remaining);
        const auto next = Enter(Order(1, "1", "100.00"), 2073);
        ASSERT_EQ(AnswerCodes(next), (std::vector<int16_t>{2222, 2001, 2073}));
        ldb_order_info trade{};
        ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(next[0]), &trade));
        EXPECT_EQ(trade.order_no, borrowNo);
        EXPECT_EQ(trade.trade_qty, 30);
        EXPECT_EQ(trade.trade_price, 10060) << "at the resting order's price";
        EXPECT_EQ(hostmsg::ByteReader(next[0].data(), next[0].size()).I32(78), remaining) << "what is left after it";
    }
    for (const auto& o : demo->Orders()->MemberOrders())
        if (o.number == borrowNo) {
            EXPECT_FALSE(o.open);
            EXPECT_EQ(o.traded, 90);
        }

    // The order status shows the order with its three trades.
    const Bytes status = OrderStatus(borrowNo);
    ASSERT_GE(status.size(), 118u);
    ASSERT_EQ(hostmsg::GetErrorCode(status.data()), 0);
    hostmsg::ByteReader r(status.data(), status.size());
    EXPECT_EQ(r.U32(62), 90u) << "traded";
    EXPECT_EQ(r.U32(92), 90u) << "quantity";
    EXPECT_EQ(r.U32(96), 0u) << "remaining";
    ASSERT_EQ(r.U16(116), 3);
    ASSERT_EQ(status.size(), 118u + 3 * 30);
    std::set<uint32_t> numbers;
    for (size_t i = 0; i < 3; ++i) {
        numbers.insert(r.U32(118 + 30 * i));
        EXPECT_EQ(r.U32(118 + 30 * i + 4), 30u);
        EXPECT_EQ(r.I32(118 + 30 * i + 8), i == 0 ? 10050 : 10060);
    }
    EXPECT_EQ(numbers.size(), 3u) << "three trades, three numbers";

    // Once nothing of the member's crosses it, the house's sell rests whole: never a crossed book.
    testhost::FeedBook book;
    ASSERT_TRUE(demo->Orders()->Book(150001, book));
    ASSERT_FALSE(book.buy.empty());
    ASSERT_FALSE(book.sell.empty());
    EXPECT_EQ(book.sell.front().price, 10050);
    EXPECT_EQ(book.sell.front().quantity, 30);
    EXPECT_LT(book.buy.front().price, book.sell.front().price);
    EXPECT_EQ(book.tradedQty, 90);
}

class DemoStreamTest : public DemoOrderServiceTest {
protected:
    // One round when the stream starts; later ones only when a book changes.
    DemoStreamTest() { feedPeriodMs = 3600000; }

    bool WaitForRounds(int rounds)
    {
        for (int i = 0; i < 6000 && demo->StreamRounds() < rounds; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return demo->StreamRounds() >= rounds;
    }
};

TEST_F(DemoStreamTest, AChangedBookIsBroadcastAtOnceUnlessTheStreamIsHeldStillUntilItResumes)
{
    ASSERT_TRUE(WaitForRounds(1));
    // A bid between the house's prices goes out in a round of its own.
    const int first = demo->StreamRounds();
    ASSERT_EQ(AnswerCodes(Enter(Order(1, "20", "100.25"), 2073)), (std::vector<int16_t>{2001, 2073}));
    ASSERT_TRUE(WaitForRounds(first + 1));
    EXPECT_EQ(demo->LastBroadcast(1, 150001)->buy[0].price, 10025);

    // Held still: the next bid is answered, but neither broadcast nor shown in the answers.
    const int held = demo->PauseStream();
    ASSERT_EQ(AnswerCodes(Enter(Order(1, "20", "100.30"), 2073)), (std::vector<int16_t>{2001, 2073}));
    EXPECT_EQ(demo->StreamRounds(), held);
    EXPECT_EQ(demo->LastBroadcast(1, 150001)->buy[0].price, 10025);
    demo->ResumeStream();
    ASSERT_TRUE(WaitForRounds(held + 1));
    const auto q = demo->LastBroadcast(1, 150001);
    EXPECT_EQ(q->buy[0].price, 10030);
    EXPECT_EQ(q->buy[0].quantity, 20);
    EXPECT_EQ(q->buy[1].price, 10025);
}

class DemoStreamMeetingTest : public DemoStreamTest {
protected:
    DemoStreamMeetingTest() { refillMs = 0; }
};

TEST_F(DemoStreamMeetingTest, TheHouseReturningInARoundTradesTheRestingOrderAndTellsTheSessionUnasked)
{
    ASSERT_TRUE(WaitForRounds(1));
    // Borrow 50 at 100.60: 30 trade at the house's 100.50, 20 rest above it.
    const auto entered = Enter(Order(1, "50", "100.60"), 2222);
    ASSERT_EQ(AnswerCodes(entered), (std::vector<int16_t>{2001, 2073, 2222}));
    const double borrowNo = OrderReplyFields::Read(AnswerView(entered[1])).orderNumber;

    // The changed book's round finds the house's sell due: it meets the 20 resting beyond its
    // price, and the trade's confirmation reaches the session without a request.
    const auto later = channel->Until(2222);
    ASSERT_EQ(AnswerCodes(later), (std::vector<int16_t>{2222}));
    ldb_order_info trade{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(AnswerView(later[0]), &trade));
    EXPECT_EQ(trade.order_no, borrowNo);
    EXPECT_EQ(trade.trade_qty, 20);
    EXPECT_EQ(trade.trade_price, 10060) << "at the resting order's price";
    EXPECT_EQ(hostmsg::ByteReader(later[0].data(), later[0].size()).I32(78), 0) << "nothing left";
    for (const auto& o : demo->Orders()->MemberOrders())
        if (o.number == borrowNo) {
            EXPECT_FALSE(o.open);
            EXPECT_EQ(o.traded, 50);
        }

    // The broadcast agrees: the house's 10 left offered at 100.50 above every bid, and the last
    // trade at 100.60.
    const auto shown = [&] {
        const auto q = demo->LastBroadcast(1, 150001);
        return q && q->sell[0].price == 10050 && q->sell[0].quantity == 10 && q->buy[0].price < 10050 && q->last == 10060;
    };
    for (int i = 0; i < 2000 && !shown(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(shown());
}

} // namespace
