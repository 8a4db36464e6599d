#pragma once
// The demo exchange's lending-market order service: house orders rest on both sides of the
// first demo lending securities, a member's entry (2000, 2002, 2006, 2010, 2020, 2080) is
// acknowledged and confirmed, and a regular-lot order trades at once against the resting orders
// it crosses (the house's and other users' orders) in price and time priority, at their price
// (trade confirmations 2222); what is left stays outstanding. An order that would trade with an
// order of the same user is handled by self-trade prevention as the order's flags choose it:
// the resting order is cancelled (2075, error 17080), or with flag 0x200 the incoming one. The
// member's outstanding orders can be modified (2040: 2041, then 2074; the request's total volume
// remaining is the new quantity left to trade) and cancelled (2070: 2071, then 2075; an order the
// host no longer holds gets the notice 2292). Every reply about an order carries its user id and
// two host references, which a modification or cancellation must carry back. A request the host
// cannot take is refused with the error code whose text names what is wrong. A house order
// taken comes back whole after a while and first trades with the member's orders resting beyond
// its price, at their price, so such an order goes on trading as the house returns; one of the
// member's orders resting at its very price keeps it away.
// The host's inquiries (outstanding orders, order status, order details, activity log, previous
// trades, the net position's price) are told about every order and trade, so their answers agree
// with the confirmations.
#include "ActivityLogService.h"
#include "DemoDay.h"
#include "DemoFeed.h"
#include "InquiryService.h"
#include "LogonMessages.h"
#include "OrderStatusService.h"
#include "TestHost.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

class NetPositionService;
class OrderWindowInquiries;
class TradeService;

class DemoOrderService
{
public:
    static constexpr int16_t kEntryRejected = 2072, kConfirmed = 2073, kModified = 2074, kCancelled = 2075;
    static constexpr int16_t kModify = 2040, kModifyAck = 2041, kModifyRejected = 2042;
    static constexpr int16_t kCancel = 2070, kCancelAck = 2071;
    static constexpr int16_t kTrade = 2222;
    static constexpr int16_t kRefusedNotice = 2292;
    // The refusals' error codes.
    static constexpr int16_t kNoSuchSecurity = 16279, kNoSuchOrder = 16273;
    static constexpr int16_t kPriceOutOfRange = 16567, kNotTickMultiple = 16283;
    // A modification or cancellation that does not carry back what the host sent with the order.
    static constexpr int16_t kCannotModify = 16346, kCancelledOrderChanged = 16343;
    // The order was cancelled because it would have traded with an order of the same user.
    static constexpr int16_t kSelfTrade = 17080;
    static constexpr int16_t kKeyOrderNumber = 11;
    static constexpr uint16_t kStpCancelActive = 0x200;
    // The price band of every demo security.
    static constexpr int32_t kBandLow = 9000, kBandHigh = 11000, kTick = 5;
    // Where the host references lie in the order message.
    static constexpr size_t kUserIdAt = 142, kHostRef5At = 172, kHostRef4At = 192;

    struct Options
    {
        int securities = 5;          // the first lending securities get house orders
        int32_t buyPrice = 10000;    // hundredths
        int32_t sellPrice = 10050;
        int32_t quantity = 30;
        // A house order taken is whole again this long after it traded (at the next round of
        // the stream, or the next request of its security, after that time).
        int refillMs = 30000;
        // A modification or cancellation must carry back the user id and host references the
        // host sent with the order.
        bool checkReferences = true;
    };

    // The host's inquiry services that answer about the member's orders (any may be null).
    struct Inquiries
    {
        InquiryService* outstanding = nullptr;
        OrderStatusService* status = nullptr;
        ActivityLogService* activity = nullptr;
        NetPositionService* prices = nullptr;
        OrderWindowInquiries* details = nullptr;
        TradeService* trades = nullptr;
    };

    struct MemberOrder
    {
        double number = 0;
        uint32_t token = 0;
        int16_t side = 1;            // 1 borrow (buy), 2 lend (sell)
        int16_t book = 1;
        int32_t price = 0;
        int32_t volume = 0, traded = 0, remaining = 0;
        bool open = false;
        uint32_t userId = 0;
        uint32_t hostRef5 = 0;       // as sent at 172 (big-endian)
        double hostRef4 = 0;         // as sent at 192 (big-endian)
    };

    DemoOrderService(const std::vector<logon::HostSecurity>& lending, const Options& options, const Inquiries& inquiries);

    void Install(TestHost& host);
    // The answers to one order request, in the order they are sent.
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);
    // The trader id the house's orders show in a book.
    static constexpr uint32_t kHouseTrader = 9001;

    // One order resting in a book, as the market by order lists it.
    struct RestingOrder
    {
        int16_t side = 1;            // 1 borrow (buy), 2 lend (sell)
        uint32_t trader = 0;         // the user id; kHouseTrader for the house
        int32_t quantity = 0;        // what remains of it
        int32_t price = 0;           // hundredths; 0 without a price
    };
    // The orders resting in a book of a token (the regular lot holds the house's), best price
    // first and the earliest first within a price.
    std::vector<RestingOrder> Resting(uint32_t token, int16_t book) const;

    // The book of a token as the feed shows it; false for a token without house orders. A house
    // order whose time has come is whole again first: the trades it makes with the member's
    // resting orders are sent on the lending market's connection.
    bool Book(uint32_t token, FeedBook& out);
    std::vector<MemberOrder> MemberOrders() const;
    const Options& Settings() const { return m_options; }
    // Told (outside the service's lock) of every security whose book or trades an answer changed,
    // before the answers go out.
    void SetBookListener(std::function<void(uint32_t token)> listener);
    // Held: the trades a returning house order makes as the feed reads a book (Book) are kept
    // for TakeNews instead of being sent at once, so that the day that has them can be written
    // before the member hears of them.
    void SetNewsHeld(bool held);
    std::vector<Bytes> TakeNews();

    // The order book's day (the house's and the members' orders with their numbers, references
    // and trades, what the inquiries were told, the next numbers), to be read back by Load into a
    // service made with the same securities and options; Load then tells the inquiry services
    // all of it again. False when what is read is not such a day (nothing changes then).
    void Save(day::Writer& out) const;
    bool Load(day::Reader& in);

private:
    using Clock = std::chrono::steady_clock;

    struct TradeDetails
    {
        std::string symbol, series;
        uint32_t quantity = 0;
        int32_t price = 0;
        std::string participant[2], broker[2]; // borrow, lend
        uint16_t sides = 0;                     // the member's: 1 borrow, 2 lend, 3 both
        uint32_t userId = 0;
    };

    struct HouseOrder
    {
        int16_t side = 1;
        int32_t price = 0;
        int32_t quantity = 0;
        int32_t remaining = 0;
        Clock::time_point refillAt{};
        uint64_t priority = 0;       // time priority: 0 rested since the open
    };

    struct Member
    {
        MemberOrder order;
        Bytes message;               // the 212 bytes as last confirmed (internal form)
        uint32_t entryTime = 0;
        uint16_t flags = 0;
        uint64_t priority = 0;       // time priority: lower first
        std::vector<HostOrderTrade> trades;
    };

    std::vector<Bytes> Enter(const ReceivedRequest& request);
    std::vector<Bytes> Modify(const ReceivedRequest& request);
    std::vector<Bytes> Cancel(const ReceivedRequest& request);
    // Trades the member order against the resting orders it crosses; appends the answers.
    void Match(Member& m, std::vector<Bytes>& out);
    // One trade of a member's order: its state, its confirmation (into `answers` when given) and
    // what the inquiries and the book's figures learn of it.
    void Fill(Member& m, int32_t quantity, int32_t price, uint32_t tradeNo, std::vector<Bytes>* answers);
    void Traded(uint32_t token, int32_t quantity, int32_t price);
    // Tells the trade service one side of a trade.
    void PublishTrade(const Member& m, uint32_t tradeNo, int32_t quantity, int32_t price);
    // The order's user id and host references written into an answer about it.
    static void Stamp(Bytes& reply, const Member& m);
    // True when the request carries back what the host sent with the order.
    static bool CarriesReferences(const Bytes& request, const Member& m);
    // The cancellation of an order that would have traded with an order of its own user.
    void CancelSelfTrade(Member& m, std::vector<Bytes>& out);
    // House orders whose time has come are whole again, unless a member's order rests at their
    // price on the other side; each first trades with the member's resting regular-lot orders
    // beyond its price (best price, then earliest, at their price), and the confirmations of those
    // trades are appended to `out`.
    void Refill(uint32_t token, std::vector<Bytes>& out);
    // Tells the inquiry services the order's present state and, as an event of its day, the
    // activity and the trade.
    void Publish(const Member& m, const char* activity, uint32_t tradeNo = 0);
    // The order's present state alone (order status, order details).
    void PublishState(const Member& m);
    void PublishTradeDetails(const TradeDetails& d, uint32_t tradeNo);
    void PublishOutstanding(uint32_t token);
    std::vector<RestingOrder> RestingLocked(uint32_t token, int16_t book) const;
    uint32_t TokenOf(const std::string& symbol, const std::string& series) const;

    Options m_options;
    Inquiries m_inquiries;
    TestHost* m_host = nullptr;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, uint32_t> m_tokens;
    std::map<uint32_t, std::vector<HouseOrder>> m_house;
    std::map<double, Member> m_members;
    std::map<uint32_t, std::pair<int64_t, int32_t>> m_traded; // token: quantity, last price
    // Each trade's details as the trade window asks for them: both members' sides once both traded.
    std::map<uint32_t, TradeDetails> m_tradeDetails;
    double m_nextOrder = 0;
    uint32_t m_nextTrade = 0;
    uint32_t m_nextReference = 0;
    uint64_t m_nextPriority = 1;
    int m_activityKey = 0;
    std::function<void(uint32_t)> m_bookListener;
    // What the activity log and the previous trades were told, in order: the day's events.
    std::vector<std::pair<uint32_t, ActivityLogService::Activity>> m_activities;
    std::vector<std::pair<uint32_t, InquiryService::Trade>> m_publishedTrades;
    bool m_holdNews = false;
    std::vector<Bytes> m_news;
};

} // namespace testhost
