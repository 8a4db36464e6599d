#pragma once
// The demo exchange's lending-market order service: house orders rest on both sides of the
// first demo lending securities, a member's entry (2000, 2002, 2006, 2010, 2020, 2080) is
// acknowledged and confirmed, a regular-lot order trades at once against the crossing house
// orders at their price (trade confirmations 2222), and what is left stays outstanding; the
// member's outstanding orders can be modified (2040: 2041, then 2074) and cancelled (2070:
// 2071, then 2075; an order the host no longer holds gets the notice 2292). House orders taken refill after a while. The host's inquiries (outstanding
// orders, order status, order details, activity log, previous trades, the net position's price)
// are told about every order and trade, so their answers agree with the confirmations.
#include "DemoFeed.h"
#include "LogonMessages.h"
#include "OrderStatusService.h"
#include "TestHost.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

class InquiryService;
class ActivityLogService;
class NetPositionService;
class OrderWindowInquiries;

class DemoOrderService
{
public:
    static constexpr int16_t kEntryRejected = 2072, kConfirmed = 2073, kModified = 2074, kCancelled = 2075;
    static constexpr int16_t kModify = 2040, kModifyAck = 2041, kModifyRejected = 2042;
    static constexpr int16_t kCancel = 2070, kCancelAck = 2071;
    static constexpr int16_t kTrade = 2222;
    static constexpr int16_t kRefusedNotice = 2292;
    // The refusals' error codes.
    static constexpr int16_t kNoSuchSecurity = 16279, kNoSuchOrder = 16273, kBadOrder = 16000;

    struct Options
    {
        int securities = 5;          // the first lending securities get house orders
        int32_t buyPrice = 10000;    // hundredths
        int32_t sellPrice = 10050;
        int32_t quantity = 30;
        int refillMs = 30000;        // a house order taken is whole again this long after
    };

    // The host's inquiry services that answer about the member's orders (any may be null).
    struct Inquiries
    {
        InquiryService* outstanding = nullptr;
        OrderStatusService* status = nullptr;
        ActivityLogService* activity = nullptr;
        NetPositionService* prices = nullptr;
        OrderWindowInquiries* details = nullptr;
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
    };

    DemoOrderService(const std::vector<logon::HostSecurity>& lending, const Options& options, const Inquiries& inquiries);

    void Install(TestHost& host);
    // The answers to one order request, in the order they are sent.
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);
    // The book of a token as the feed shows it; false for a token without house orders.
    bool Book(uint32_t token, FeedBook& out);
    std::vector<MemberOrder> MemberOrders() const;
    const Options& Settings() const { return m_options; }

private:
    using Clock = std::chrono::steady_clock;

    struct HouseOrder
    {
        int16_t side = 1;
        int32_t price = 0;
        int32_t quantity = 0;
        int32_t remaining = 0;
        Clock::time_point refillAt{};
    };

    struct Member
    {
        MemberOrder order;
        Bytes message;               // the 212 bytes as last confirmed (internal form)
        uint32_t entryTime = 0;
        uint16_t flags = 0;
        uint32_t userId = 0;
        std::vector<HostOrderTrade> trades;
    };

    std::vector<Bytes> Enter(const ReceivedRequest& request);
    std::vector<Bytes> Modify(const ReceivedRequest& request);
    std::vector<Bytes> Cancel(const ReceivedRequest& request);
    // Trades the member order against the crossing house orders; appends the confirmations.
    void Match(Member& m, std::vector<Bytes>& out);
    // House orders whose time has come are whole again, unless a member's resting order would
    // cross them: then they wait.
    void Refill(uint32_t token);
    // Tells the inquiry services the order's present state.
    void Publish(const Member& m, const char* activity, uint32_t tradeNo = 0);
    void PublishOutstanding(uint32_t token);
    uint32_t TokenOf(const std::string& symbol, const std::string& series) const;

    Options m_options;
    Inquiries m_inquiries;
    TestHost* m_host = nullptr;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, uint32_t> m_tokens;
    std::map<uint32_t, std::vector<HouseOrder>> m_house;
    std::map<double, Member> m_members;
    std::map<uint32_t, std::pair<int64_t, int32_t>> m_traded; // token: quantity, last price
    double m_nextOrder = 0;
    uint32_t m_nextTrade = 0;
    int m_activityKey = 0;
};

} // namespace testhost
