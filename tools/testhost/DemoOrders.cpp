/*
 * Runs the lending market's order book for the demo host: order entry, modify and cancel requests
 * are decoded, checked against the price band and tick, and answered with replies built on the
 * request's own bytes. Open regular-lot orders trade at once, best price then earliest first, with
 * two house orders (a buy and a sell) per listed security and with other members' open orders. A
 * used-up house order comes back whole after a delay, and on return it trades with the members'
 * orders it would meet. Every change is pushed to whichever inquiry services were given, and the
 * feed can read the book through Book. The state sits behind m_mutex: OnRequest, Book and the
 * public readers each take it, and the listener and the host's sends run after it is released.
 * Save writes the whole day and Load reads it back section by section, changing nothing unless
 * every section reads.
 */
#include "DemoOrders.h"

#include "ActivityLogService.h"
#include "InquiryService.h"
#include "NetPositionService.h"
#include "OrderReplies.h"
#include "OrderRequests.h"
#include "OrderWindowInquiries.h"
#include "TradeService.h"

#include "core/ByteWriter.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <cstring>
#include <iterator>

namespace testhost {

namespace {

// The request codes of order entry; each is answered by Enter, whose acknowledgement carries the
// request's code plus one.
constexpr int16_t kEntryCodes[] = {2000, 2002, 2006, 2010, 2020, 2080};
// An order with this bit that is still open after matching is cancelled at once for what remains.
constexpr uint16_t kImmediateOrCancel = 0x04;
// An order with this bit skips the band and tick checks and meets any opposite price; when a house
// order returns to it, the trade is at the house's price.
constexpr uint16_t kMarketPrice = 0x40;
// OnRequest answers this market alone, and last prices are set under it.
constexpr int kLendingMarket = 1;

// The order's terms as the order status reply shows them (the flags' validity and fill bits).
uint8_t TermsOf(uint16_t flags)
{
    // Only the low eight bits are kept, so flags 0x0144 give terms 0x44.
    return uint8_t(flags & 0xFF);
}

// The field is spaced out first, so width 4 and "AB" give "AB  "; a longer text is cut at the
// width, and no terminating zero is written.
void CopyPadded(char* out, size_t width, const std::string& text)
{
    std::memset(out, ' ', width);
    std::memcpy(out, text.data(), std::min(width, text.size()));
}


// The request as the host reads it; a message that breaks the host's rules leaves the error
// that names what is wrong in the reply state instead.
bool Decode(const Bytes& in, orders::OrderRequest& o, orders::OrderState& state)
{
    std::string problem;
    // The reply carries kProgramError unless the decoder writes another error into `error`.
    int16_t error = orders::refusal::kProgramError;
    if (orders::DecodeOrderRequest(in.data(), in.size(), o, problem, &error))
        return true;
    state.error = error;
    // A refusal for an unknown order also names the order number as the key that failed.
    if (error == DemoOrderService::kNoSuchOrder)
        state.keyType = DemoOrderService::kKeyOrderNumber;
    return false;
}

// The error of a limit price the market does not take; 0 when it takes it.
int16_t PriceError(const orders::OrderRequest& o)
{
    // Market-price orders skip both checks.
    if (o.flags & kMarketPrice)
        return 0;
    // The band is checked before the tick, so a price that breaks both is refused as out of range.
    if (o.price < DemoOrderService::kBandLow || o.price > DemoOrderService::kBandHigh)
        return DemoOrderService::kPriceOutOfRange;
    if (o.price % DemoOrderService::kTick != 0)
        return DemoOrderService::kNotTickMultiple;
    return 0;
}

} // namespace

// Each lending security's (symbol, series) is mapped to its token; when two share a name, the
// later token wins. The first options.securities of them get a house buy at buyPrice and a house
// sell at sellPrice, each whole at options.quantity, and a negative count gives none.
DemoOrderService::DemoOrderService(const std::vector<logon::HostSecurity>& lending, const Options& options,
                                   const Inquiries& inquiries)
    : m_options(options), m_inquiries(inquiries)
{
    for (size_t i = 0; i < lending.size(); ++i) {
        const uint32_t token = uint32_t(lending[i].token);
        m_tokens[{lending[i].symbol, lending[i].series}] = token;
        if (int(i) < options.securities) {
            m_house[token] = {{1, options.buyPrice, options.quantity, options.quantity, {}},
                              {2, options.sellPrice, options.quantity, options.quantity, {}}};
        }
    }
    // Numbers from the machine's clock (not the exchange's, which a demo started at night moves
    // into the session): a demo started again never repeats the numbers a terminal already
    // stored from an earlier run (it would take a trade for a duplicate).
    const uint32_t now = logon::MachineHostNow();
    // Worked numbers: at a clock of 1,000,000 the first order number is 1,000,000,001. The
    // reference counter is kept below 100,000,000, so 500,000,000 plus it still fits a uint32.
    m_nextOrder = double(now) * 1000.0 + 1;
    m_nextTrade = now;
    m_nextReference = now % 100000000u;
    // No member orders exist yet, so this hands each house token an empty outstanding list (house
    // orders never appear in it).
    std::lock_guard lock(m_mutex);
    for (const auto& [token, orders] : m_house)
        PublishOutstanding(token);
}

// The host is kept so that Book can send the trades of a returning house order. Entry, modify and
// cancel codes all share one handler, which is how requests reach OnRequest at all.
void DemoOrderService::Install(TestHost& host)
{
    m_host = &host;
    const auto answer = [this](const ReceivedRequest& r) { return OnRequest(r); };
    for (int16_t code : kEntryCodes)
        host.SetHandler(code, answer);
    host.SetHandler(kModify, answer);
    host.SetHandler(kCancel, answer);
}

void DemoOrderService::SetBookListener(std::function<void(uint32_t token)> listener)
{
    // Set under the lock, because OnRequest copies it under the same lock.
    std::lock_guard lock(m_mutex);
    m_bookListener = std::move(listener);
}

uint32_t DemoOrderService::TokenOf(const std::string& symbol, const std::string& series) const
{
    // 0 stands for no such security, and Enter refuses on it; m_tokens is only filled by the
    // constructor, so it is read without the lock.
    const auto it = m_tokens.find({symbol, series});
    return it == m_tokens.end() ? 0 : it->second;
}

std::vector<Bytes> DemoOrderService::OnRequest(const ReceivedRequest& request)
{
    // Every answer is built on the request's own 212 bytes: anything else cannot be answered.
    if (request.market != kLendingMarket || request.message.size() != orders::kOrderMsgSize)
        return {};
    std::vector<Bytes> out;
    std::function<void(uint32_t)> listener;
    uint32_t token = 0;
    {
        std::lock_guard lock(m_mutex);
        orders::OrderRequest o;
        std::string problem;
        // Decoded here only to learn the token; a request that fails to decode leaves the token 0,
        // and Enter, Modify or Cancel decode it again and refuse it.
        if (orders::DecodeOrderRequest(request.message.data(), request.message.size(), o, problem))
            token = TokenOf(o.symbol, o.series);
        // The market met the resting orders before this request arrived: a house order whose
        // time has come trades first.
        if (token)
            Refill(token, out);
        std::vector<Bytes> answers;
        if (request.code == kModify)
            answers = Modify(request);
        else if (request.code == kCancel)
            answers = Cancel(request);
        else
            answers = Enter(request);
        out.insert(out.end(), std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
        // Copied under the lock and called after it is released, so a listener that calls back
        // into this service (Book takes the lock) is not left waiting on it.
        listener = m_bookListener;
    }
    if (listener && token)
        listener(token);
    return out;
}

void DemoOrderService::Stamp(Bytes& reply, const Member& m)
{
    // Only replies of the order message's size are stamped: the user id and host reference 5 (four
    // bytes each) and host reference 4 (eight bytes), all from the stored order.
    if (reply.size() != orders::kOrderMsgSize)
        return;
    hostmsg::ByteWriter(reply).U32(kUserIdAt, m.order.userId).U32(kHostRef5At, m.order.hostRef5).F64(kHostRef4At, m.order.hostRef4);
}

bool DemoOrderService::CarriesReferences(const Bytes& request, const Member& m)
{
    // The request is compared with a copy of itself stamped with the order's references; it
    // carries them only when all three fields match byte for byte. The request must be
    // kOrderMsgSize long, which OnRequest makes sure of.
    Bytes expected(request);
    Stamp(expected, m);
    for (size_t at : {kUserIdAt, kHostRef5At})
        if (!std::equal(request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 4),
                        expected.begin() + std::ptrdiff_t(at)))
            return false;
    return std::equal(request.begin() + std::ptrdiff_t(kHostRef4At), request.begin() + std::ptrdiff_t(kHostRef4At + 8),
                      expected.begin() + std::ptrdiff_t(kHostRef4At));
}

std::vector<Bytes> DemoOrderService::Enter(const ReceivedRequest& request)
{
    const Bytes& in = request.message;
    const uint32_t now = logon::HostNow();
    orders::OrderState state;
    state.logTime = now;
    orders::OrderRequest o;
    if (!Decode(in, o, state))
        return {orders::OrderReply(kEntryRejected, in.data(), in.size(), state)};
    const uint32_t token = TokenOf(o.symbol, o.series);
    // An unknown security is refused before the price is looked at.
    state.error = token == 0 ? kNoSuchSecurity : PriceError(o);
    if (state.error != 0)
        return {orders::OrderReply(kEntryRejected, in.data(), in.size(), state)};
    state.orderNumber = m_nextOrder++;
    state.remaining = o.volume;
    state.entryTime = now;
    state.lastModified = now;
    Member m;
    // The order starts whole: nothing traded, remaining equal to volume, open, and host references
    // set just below.
    m.order = {state.orderNumber, token, int16_t(o.buySell), int16_t(o.bookType), o.price, o.volume, 0, o.volume, true,
               o.userId, 0, 0};
    // Distinct, non-zero and particular to the order, so that an answer carried back from
    // another order, or none, is told apart.
    ++m_nextReference;
    // Worked numbers: a counter that becomes 12,345,679 gives hostRef5 512,345,679 and hostRef4
    // 7,024,691,358.5.
    m.order.hostRef5 = 500000000u + m_nextReference;
    m.order.hostRef4 = 7.0e9 + double(m_nextReference) * 2.0 + 0.5;
    std::vector<Bytes> out;
    // The acknowledgement's code is the request's code plus one.
    out.push_back(orders::OrderReply(int16_t(o.code + 1), in.data(), in.size(), state));
    Stamp(out.back(), m);
    // The stored confirmation is what later fills, modifications and cancellations are built on;
    // Fill and Modify rewrite its quantity fields in place.
    m.message = orders::OrderReply(kConfirmed, in.data(), in.size(), state);
    Stamp(m.message, m);
    out.push_back(m.message);
    m.entryTime = now;
    m.flags = o.flags;
    // One counter orders member entries, price or size increases and house refills alike, so a
    // lower priority is always the earlier place in the queue.
    m.priority = m_nextPriority++;
    Publish(m, "  ");
    // Only the regular lot trades on entry; the other books wait for their own events.
    if (o.bookType == 1)
        Match(m, out);
    // The cancellation is skipped when matching already closed the order, whether by a full fill
    // or a self-trade cancel.
    if (m.order.open && (m.flags & kImmediateOrCancel)) {
        orders::OrderState cancelled;
        cancelled.logTime = now;
        cancelled.remaining = m.order.remaining;
        cancelled.lastModified = now;
        out.push_back(orders::OrderReply(kCancelled, m.message.data(), m.message.size(), cancelled));
        m.order.open = false;
        Publish(m, "OC");
    }
    // The number is copied first because `m` is moved in the same statement.
    const double number = m.order.number;
    m_members[number] = std::move(m);
    // Published after the order is in m_members, so the new order is listed.
    PublishOutstanding(token);
    return out;
}

std::vector<Bytes> DemoOrderService::Modify(const ReceivedRequest& request)
{
    const Bytes& in = request.message;
    const uint32_t now = logon::HostNow();
    orders::OrderState state;
    state.logTime = now;
    orders::OrderRequest o;
    if (!Decode(in, o, state))
        return {orders::OrderReply(kModifyRejected, in.data(), in.size(), state)};
    auto it = m_members.find(o.orderNumber);
    // A closed order is refused like an unknown one.
    if (it == m_members.end() || !it->second.order.open) {
        state.error = kNoSuchOrder;
        state.keyType = kKeyOrderNumber;
        return {orders::OrderReply(kModifyRejected, in.data(), in.size(), state)};
    }
    Member& m = it->second;
    state.remaining = m.order.remaining;
    // When references are checked and they differ, the refusal is kCannotModify and the price is
    // not looked at.
    if (m_options.checkReferences && !CarriesReferences(in, m))
        state.error = kCannotModify;
    else
        state.error = PriceError(o);
    if (state.error != 0) {
        Bytes refused = orders::OrderReply(kModifyRejected, in.data(), in.size(), state);
        Stamp(refused, m);
        return {refused};
    }
    // The request's total volume remaining is what is left to trade after the change; what
    // already traded stays traded, so the order's volume is the two together.
    state.remaining = o.totalRemaining;
    state.entryTime = m.entryTime;
    state.lastModified = now;
    std::vector<Bytes> out;
    out.push_back(orders::OrderReply(kModifyAck, in.data(), in.size(), state));
    Stamp(out.back(), m);
    // Both are worked out before the order's price and remaining are overwritten below.
    const bool priceChanged = o.price != m.order.price;
    const bool larger = o.totalRemaining > m.order.remaining;
    m.order.price = o.price;
    m.order.remaining = o.totalRemaining;
    m.order.volume = m.order.traded + m.order.remaining;
    m.flags = o.flags;
    m.message = orders::OrderReply(kModified, in.data(), in.size(), state);
    // Byte 106 holds the order's volume and byte 110 the traded quantity, the same place Fill
    // keeps it.
    hostmsg::ByteWriter(m.message).I32(106, m.order.volume).I32(110, m.order.traded);
    Stamp(m.message, m);
    out.push_back(m.message);
    // A new price or a larger quantity joins the back of the queue.
    if (priceChanged || larger)
        m.priority = m_nextPriority++;
    Publish(m, "OM");
    // The book comes from the stored order, not from the request.
    if (m.order.book == 1)
        Match(m, out);
    PublishOutstanding(m.order.token);
    return out;
}

std::vector<Bytes> DemoOrderService::Cancel(const ReceivedRequest& request)
{
    const Bytes& in = request.message;
    const uint32_t now = logon::HostNow();
    orders::OrderState state;
    state.logTime = now;
    orders::OrderRequest o;
    const bool decoded = Decode(in, o, state);
    // An undecodable request still gets a refused notice, carrying whatever error Decode left.
    auto it = decoded ? m_members.find(o.orderNumber) : m_members.end();
    if (it == m_members.end() || !it->second.order.open) {
        // A notice, not a cancellation: the terminal keeps what it stored of the order (it may
        // have traded in full meanwhile).
        if (decoded) {
            state.error = kNoSuchOrder;
            state.keyType = kKeyOrderNumber;
        }
        return {orders::OrderReply(kRefusedNotice, in.data(), in.size(), state)};
    }
    Member& m = it->second;
    if (m_options.checkReferences && !CarriesReferences(in, m)) {
        state.error = kCancelledOrderChanged;
        Bytes refused = orders::OrderReply(kRefusedNotice, in.data(), in.size(), state);
        Stamp(refused, m);
        return {refused};
    }
    state.remaining = m.order.remaining;
    state.entryTime = m.entryTime;
    state.lastModified = now;
    std::vector<Bytes> out;
    // Both replies are built on the stored confirmation, not on the request, so they carry the
    // order as the host holds it.
    out.push_back(orders::OrderReply(kCancelAck, m.message.data(), m.message.size(), state));
    out.push_back(orders::OrderReply(kCancelled, m.message.data(), m.message.size(), state));
    m.order.open = false;
    Publish(m, "OC");
    PublishOutstanding(m.order.token);
    return out;
}

void DemoOrderService::CancelSelfTrade(Member& m, std::vector<Bytes>& out)
{
    // The whole remaining quantity is cancelled with kSelfTrade. The reply goes into `out`, the
    // incoming session's answers, whichever of the two orders is cancelled.
    const uint32_t now = logon::HostNow();
    orders::OrderState cancelled;
    cancelled.logTime = now;
    cancelled.remaining = m.order.remaining;
    cancelled.entryTime = m.entryTime;
    cancelled.lastModified = now;
    cancelled.error = kSelfTrade;
    out.push_back(orders::OrderReply(kCancelled, m.message.data(), m.message.size(), cancelled));
    m.order.open = false;
    Publish(m, "OC");
}

void DemoOrderService::Match(Member& m, std::vector<Bytes>& out)
{
    const bool buying = m.order.side == 1;
    const bool anyPrice = (m.flags & kMarketPrice) != 0;
    // A buyer meets prices at or below its limit, a seller at or above it; a market-price order
    // meets any price.
    const auto crosses = [&](int32_t price) { return anyPrice || (buying ? price <= m.order.price : price >= m.order.price); };
    // The resting orders it meets: the house's and the other open regular-lot orders of members.
    struct Resting
    {
        HouseOrder* house = nullptr;
        Member* member = nullptr;
        int32_t price = 0;
        uint64_t priority = 0;
    };
    std::vector<Resting> crossing;
    // House orders with nothing left wait for Refill and are passed over.
    if (auto book = m_house.find(m.order.token); book != m_house.end())
        for (HouseOrder& h : book->second)
            if (h.side != m.order.side && h.remaining > 0 && crosses(h.price))
                crossing.push_back({&h, nullptr, h.price, h.priority});
    // Only other members' open regular-lot orders of the same token on the other side take part.
    for (auto& [number, other] : m_members)
        if (&other != &m && other.order.open && other.order.token == m.order.token && other.order.book == 1 &&
            other.order.side != m.order.side && other.order.remaining > 0 && crosses(other.order.price))
            crossing.push_back({nullptr, &other, other.order.price, other.priority});
    // The best price first, then the earliest; a trade is at the resting order's price.
    std::stable_sort(crossing.begin(), crossing.end(), [buying](const Resting& a, const Resting& b) {
        if (a.price != b.price)
            return buying ? a.price < b.price : a.price > b.price;
        return a.priority < b.priority;
    });
    for (const Resting& r : crossing) {
        // Stops once the incoming order is filled or has been cancelled.
        if (!m.order.open || m.order.remaining <= 0)
            break;
        // Self-trade is judged between members' orders by user id; house orders never trigger it.
        if (r.member && r.member->order.userId == m.order.userId) {
            // Self-trade prevention as the incoming order's flags choose it.
            if (m.flags & kStpCancelActive) {
                CancelSelfTrade(m, out);
                break;
            }
            CancelSelfTrade(*r.member, out);
            continue;
        }
        const int32_t quantity = std::min(r.house ? r.house->remaining : r.member->order.remaining, m.order.remaining);
        // One trade number is shared by both sides of the trade.
        const uint32_t tradeNo = m_nextTrade++;
        if (r.house) {
            r.house->remaining -= quantity;
            // The wait starts at a house order's first fill; later fills during the wait do not
            // push the time back. The order only returns when Refill next runs, on a request or a
            // Book read.
            if (r.house->refillAt == Clock::time_point{})
                r.house->refillAt = Clock::now() + std::chrono::milliseconds(m_options.refillMs);
        } else {
            // Another user's order: its confirmation belongs to that user's session, which this
            // connection is not.
            Fill(*r.member, quantity, r.price, tradeNo, nullptr);
        }
        Fill(m, quantity, r.price, tradeNo, &out);
        // Counted once per trade, not once per side.
        Traded(m.order.token, quantity, r.price);
    }
}

void DemoOrderService::Fill(Member& m, int32_t quantity, int32_t price, uint32_t tradeNo, std::vector<Bytes>* answers)
{
    const uint32_t now = logon::HostNow();
    // Remaining and traded are rewritten in the stored confirmation (bytes 102 and 110), so later
    // replies built on it carry the new figures.
    m.order.remaining -= quantity;
    m.order.traded += quantity;
    hostmsg::ByteWriter(m.message).I32(102, m.order.remaining).I32(110, m.order.traded);
    orders::TradeFill f;
    f.tradeNumber = int32_t(tradeNo);
    f.quantity = quantity;
    f.price = price;
    f.remainingAfter = m.order.remaining;
    f.tradeTime = now;
    f.logTime = now;
    if (answers)
        answers->push_back(orders::TradeMessage(kTrade, m.message.data(), m.message.size(), f));
    // Recorded before Publish, which reads the last trade for the activity's quantity and price.
    m.trades.push_back({tradeNo, uint32_t(quantity), price, now});
    // A full fill closes the order, which drops it from the outstanding and details inquiries.
    if (m.order.remaining == 0)
        m.order.open = false;
    Publish(m, m.order.side == 1 ? "B " : "S ", tradeNo);
    PublishTrade(m, tradeNo, quantity, price);
}

void DemoOrderService::PublishTrade(const Member& m, uint32_t tradeNo, int32_t quantity, int32_t price)
{
    orders::OrderRequest o;
    std::string problem;
    orders::DecodeOrderRequest(m.message.data(), m.message.size(), o, problem);
    // Both sides of a trade share one entry keyed by the trade number; each side fills its own
    // slot, 0 for a buyer and 1 for a seller, and sets bit 1 or 2 in `sides`. After both sides
    // `sides` is 3; against the house only the member's side is filled, and userId is that of the
    // side published last.
    TradeDetails& d = m_tradeDetails[tradeNo];
    // The name is found by scanning for the token; if several names share it, the last in map
    // order wins.
    for (const auto& [name, token] : m_tokens)
        if (token == m.order.token) {
            d.symbol = name.first;
            d.series = name.second;
        }
    d.quantity = uint32_t(quantity);
    d.price = price;
    const int side = m.order.side == 1 ? 0 : 1;
    d.participant[side] = o.participant;
    d.broker[side] = o.brokerId;
    d.sides = uint16_t(d.sides | (side == 0 ? 1 : 2));
    d.userId = m.order.userId;
    PublishTradeDetails(d, tradeNo);
}

void DemoOrderService::PublishTradeDetails(const TradeDetails& d, uint32_t tradeNo)
{
    // Nothing is kept for the trade inquiry when none was given.
    if (!m_inquiries.trades)
        return;
    TradeService::Trade t;
    t.number = tradeNo;
    t.symbol = d.symbol;
    t.series = d.series;
    t.qty = d.quantity;
    t.price = uint32_t(d.price);
    // Slot 0 (the buyer) goes out as the borrowing side, slot 1 (the seller) as the lending side.
    t.borrowParticipant = d.participant[0];
    t.lendParticipant = d.participant[1];
    t.borrowBroker = d.broker[0];
    t.lendBroker = d.broker[1];
    t.userId = d.userId;
    t.side = d.sides;
    m_inquiries.trades->AddTrade(t);
}

void DemoOrderService::Traded(uint32_t token, int32_t quantity, int32_t price)
{
    // A running total of quantity and the last price per token; Book returns them as tradedQty and
    // lastPrice.
    auto& traded = m_traded[token];
    traded.first += quantity;
    traded.second = price;
    if (m_inquiries.prices)
        m_inquiries.prices->SetPrice(kLendingMarket, int32_t(token), price);
}

void DemoOrderService::Refill(uint32_t token, std::vector<Bytes>& out)
{
    auto book = m_house.find(token);
    if (book == m_house.end())
        return;
    bool changed = false;
    for (HouseOrder& h : book->second) {
        // Only house orders whose wait has started and ended come back.
        if (h.refillAt == Clock::time_point{} || Clock::now() < h.refillAt)
            continue;
        // The member's regular-lot orders on the other side that it would meet: those resting at
        // its own price keep it away (it would lock the market with them), so a part-filled order
        // keeps its place at that price until the member changes it or another order meets it.
        // Those resting beyond its price (or without one) it trades with as it comes back.
        std::vector<Member*> crossing;
        bool locked = false;
        for (auto& [number, m] : m_members) {
            if (!m.order.open || m.order.token != token || m.order.book != 1 || m.order.side == h.side || m.order.remaining <= 0)
                continue;
            const bool anyPrice = (m.flags & kMarketPrice) != 0;
            // A member limit order at exactly the house price on the other side blocks the return
            // altogether.
            if (!anyPrice && m.order.price == h.price)
                locked = true;
            else if (anyPrice || (h.side == 2 ? m.order.price > h.price : m.order.price < h.price))
                crossing.push_back(&m);
        }
        if (locked)
            continue;
        // Whole again, behind the orders already resting at its price; the best price first, then
        // the earliest, at the resting order's price (an order without one takes the house's).
        h.remaining = h.quantity;
        h.refillAt = {};
        h.priority = m_nextPriority++;
        changed = true;
        const auto priceOf = [&h](const Member* m) { return (m->flags & kMarketPrice) ? h.price : m->order.price; };
        // A returning sell meets the highest buys first and a returning buy the lowest sells; ties
        // go by priority.
        std::stable_sort(crossing.begin(), crossing.end(), [&](const Member* a, const Member* b) {
            if (priceOf(a) != priceOf(b))
                return h.side == 2 ? priceOf(a) > priceOf(b) : priceOf(a) < priceOf(b);
            return a->priority < b->priority;
        });
        for (Member* m : crossing) {
            if (h.remaining == 0)
                break;
            const int32_t quantity = std::min(h.remaining, m->order.remaining);
            const int32_t price = priceOf(m);
            h.remaining -= quantity;
            // These trades go into `out` with the member's trade confirmation; Book treats them as
            // news for the session.
            Fill(*m, quantity, price, m_nextTrade++, &out);
            Traded(token, quantity, price);
        }
        // Used up again at once, it waits for another refill. Only partly used, it rests with no
        // wait started until a later fill starts one.
        if (h.remaining == 0)
            h.refillAt = Clock::now() + std::chrono::milliseconds(m_options.refillMs);
    }
    // The outstanding list is handed over again only when some house order came back.
    if (changed)
        PublishOutstanding(token);
}

std::vector<DemoOrderService::RestingOrder> DemoOrderService::Resting(uint32_t token, int16_t book) const
{
    // RestingLocked expects the caller to hold m_mutex already, as Book does.
    std::lock_guard lock(m_mutex);
    return RestingLocked(token, book);
}

std::vector<DemoOrderService::RestingOrder> DemoOrderService::RestingLocked(uint32_t token, int16_t book) const
{
    struct Ranked
    {
        RestingOrder order;
        uint64_t priority = 0;
    };
    std::vector<Ranked> all;
    // House orders appear only in book 1, under kHouseTrader.
    if (book == 1)
        if (auto house = m_house.find(token); house != m_house.end())
            for (const HouseOrder& h : house->second)
                if (h.remaining > 0)
                    all.push_back({{h.side, kHouseTrader, h.remaining, h.price}, h.priority});
    for (const auto& [number, m] : m_members)
        if (m.order.open && m.order.token == token && m.order.book == book && m.order.remaining > 0)
            all.push_back({{m.order.side, m.order.userId, m.order.remaining, m.order.price}, m.priority});
    // Buys come before sells; buys run highest price first and sells lowest first, and within a
    // price the earlier priority leads.
    std::stable_sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        if (a.order.side != b.order.side)
            return a.order.side < b.order.side;
        if (a.order.price != b.order.price)
            return a.order.side == 1 ? a.order.price > b.order.price : a.order.price < b.order.price;
        return a.priority < b.priority;
    });
    std::vector<RestingOrder> out;
    for (const Ranked& r : all)
        out.push_back(r.order);
    return out;
}

bool DemoOrderService::Book(uint32_t token, FeedBook& out)
{
    std::vector<Bytes> trades;
    {
        std::lock_guard lock(m_mutex);
        // The token has a book when it has house orders, any recorded trade, or an open member
        // regular-lot order; otherwise false is returned and `out` is left alone.
        bool any = m_house.find(token) != m_house.end() || m_traded.find(token) != m_traded.end();
        for (const auto& [number, m] : m_members)
            any = any || (m.order.open && m.order.token == token && m.order.book == 1);
        if (!any)
            return false;
        // Refill runs first, so the book shows returned house orders, and their trades are
        // collected as news.
        Refill(token, trades);
        std::map<int32_t, FeedLevel> levels[2];
        // Quantities of zero or below are dropped, so a used-up house order adds no level. Worked
        // example: a house buy of 500 and a member buy of 200, both at 10000, make one level of
        // 700 with 2 orders.
        const auto add = [&](int16_t side, int32_t price, int32_t quantity) {
            if (quantity <= 0 || side < 1 || side > 2)
                return;
            FeedLevel& l = levels[side - 1][price];
            l.price = price;
            l.quantity += quantity;
            ++l.orders;
        };
        if (auto house = m_house.find(token); house != m_house.end())
            for (const HouseOrder& h : house->second)
                add(h.side, h.price, h.remaining);
        for (const auto& [number, m] : m_members)
            if (m.order.open && m.order.token == token && m.order.book == 1)
                add(m.order.side, m.order.price, m.order.remaining);
        out = FeedBook{};
        for (const RestingOrder& o : RestingLocked(token, 1))
            (o.side == 1 ? out.buyOrders : out.sellOrders).push_back({o.trader, o.quantity, o.price});
        // The map runs in ascending price, so buys are read backwards to put the highest first,
        // while sells stay ascending.
        for (auto it = levels[0].rbegin(); it != levels[0].rend(); ++it)
            out.buy.push_back(it->second);
        for (const auto& [price, level] : levels[1])
            out.sell.push_back(level);
        if (auto t = m_traded.find(token); t != m_traded.end()) {
            out.tradedQty = t->second.first;
            out.lastPrice = t->second.second;
        }
    }
    // The member's trades with the returning house are news to its session, not answers.
    if (!trades.empty()) {
        std::lock_guard lock(m_mutex);
        // While news is held, the trades are queued for TakeNews instead of sent; the lock is
        // taken again because it was released above.
        if (m_holdNews) {
            m_news.insert(m_news.end(), trades.begin(), trades.end());
            return true;
        }
    }
    // Otherwise they go out on the lending market through the host Install gave.
    if (m_host)
        for (const Bytes& m : trades)
            m_host->SendMessage(kLendingMarket, m);
    return true;
}

void DemoOrderService::SetNewsHeld(bool held)
{
    std::lock_guard lock(m_mutex);
    // Decides whether Book queues the trades of returning house orders or sends them through the
    // host.
    m_holdNews = held;
}

std::vector<Bytes> DemoOrderService::TakeNews()
{
    std::lock_guard lock(m_mutex);
    std::vector<Bytes> out;
    // Swapping hands over the queue and leaves it empty.
    out.swap(m_news);
    return out;
}

std::vector<DemoOrderService::MemberOrder> DemoOrderService::MemberOrders() const
{
    std::lock_guard lock(m_mutex);
    std::vector<MemberOrder> out;
    // Every member order is listed, open or closed, in ascending order number.
    for (const auto& [number, m] : m_members)
        out.push_back(m.order);
    return out;
}

void DemoOrderService::PublishState(const Member& m)
{
    orders::OrderRequest o;
    std::string problem;
    orders::DecodeOrderRequest(m.message.data(), m.message.size(), o, problem);
    if (m_inquiries.status) {
        HostOrderStatus s;
        s.orderNo = m.order.number;
        s.book = m.order.book;
        s.token = m.order.token;
        s.price = m.order.price;
        s.traded = uint32_t(m.order.traded);
        // A closed order reports nothing remaining, whatever its counter holds.
        s.terms = TermsOf(m.flags);
        s.side = m.order.side;
        CopyPadded(s.account, sizeof s.account, o.account);
        s.qty = uint32_t(m.order.volume);
        s.remaining = uint32_t(m.order.open ? m.order.remaining : 0);
        s.proCli = o.proCli;
        CopyPadded(s.participant, sizeof s.participant, o.participant);
        s.trades = m.trades;
        m_inquiries.status->SetOrder(kLendingMarket, s);
    }
    if (m_inquiries.details) {
        // The details inquiry keeps the stored message of open orders only.
        if (m.order.open)
            m_inquiries.details->AddOrder(m.order.number, m.message);
        else
            m_inquiries.details->RemoveOrder(m.order.number);
    }
}

void DemoOrderService::Publish(const Member& m, const char* activity, uint32_t tradeNo)
{
    PublishState(m);
    orders::OrderRequest o;
    std::string problem;
    orders::DecodeOrderRequest(m.message.data(), m.message.size(), o, problem);
    {
        ActivityLogService::Activity a;
        a.userId = m.order.userId;
        a.orderNo = m.order.number;
        a.buySell = m.order.side;
        // For a trade the activity carries that trade's quantity and price; otherwise the order's
        // volume and price.
        a.qty = uint32_t(tradeNo ? m.trades.back().qty : uint32_t(m.order.volume));
        a.price = tradeNo ? m.trades.back().price : m.order.price;
        a.terms = TermsOf(m.flags);
        a.tradeNo = tradeNo;
        a.activity = activity;
        a.time = logon::HostNow();
        // Zero-padded, so that the host's order of the keys is the order of the activities.
        char key[16];
        // Worked example: a counter of 42 gives "00000042"; it wraps at 100,000,000.
        std::snprintf(key, sizeof key, "%08d", ++m_activityKey % 100000000);
        a.key = key;
        // Kept here as well, so that Save can write the activities and Load can replay them.
        m_activities.emplace_back(m.order.token, a);
        if (m_inquiries.activity)
            m_inquiries.activity->AddActivity(m.order.token, a);
    }
    // A trade also joins the outstanding inquiry's trade list and is kept for Save.
    if (tradeNo) {
        InquiryService::Trade t;
        t.orderNo = m.order.number;
        t.side = m.order.side;
        t.proCli = int16_t(o.proCli);
        t.tradeNo = tradeNo;
        t.qty = m.trades.back().qty;
        t.price = m.trades.back().price;
        t.time = m.trades.back().time;
        t.recallRepay = o.recallMark;
        m_publishedTrades.emplace_back(m.order.token, t);
        if (m_inquiries.outstanding)
            m_inquiries.outstanding->AddTrade(m.order.token, t);
    }
}

void DemoOrderService::PublishOutstanding(uint32_t token)
{
    if (!m_inquiries.outstanding)
        return;
    // The member sees its own orders only: the house's stay out of the answer.
    std::vector<InquiryService::Order> open;
    // All books of the token are listed, keyed by order number, with the remaining quantity; the
    // list is handed over whole each time.
    for (const auto& [number, m] : m_members) {
        if (!m.order.open || m.order.token != token)
            continue;
        orders::OrderRequest r;
        std::string problem;
        orders::DecodeOrderRequest(m.message.data(), m.message.size(), r, problem);
        InquiryService::Order o;
        o.orderNo = number;
        o.side = m.order.side;
        o.book = m.order.book;
        o.price = m.order.price;
        o.qty = uint32_t(m.order.remaining);
        o.stamp = m.entryTime;
        o.userId = m.order.userId;
        o.proCli = r.proCli;
        o.account = r.account;
        o.recallRepay = r.recallMark;
        open.push_back(o);
    }
    m_inquiries.outstanding->SetOrders(token, std::move(open));
}

} // namespace testhost

// --- The day as a file ----------------------------------------------------------------------

namespace testhost {

namespace {

using day::kI32Max;
using day::kI32Min;
using day::kU32Max;
// The upper bound for the 64-bit values read back, such as priorities, traded totals and the
// priority counter.
constexpr int64_t kU64Max = day::kI64Max;
// The longest text Load accepts for any field.
constexpr std::size_t kMaxText = 256;

} // namespace

void DemoOrderService::Save(day::Writer& out) const
{
    // Sections are written in a fixed order (orders, house, members, traded, trades, activities,
    // published-trades, end-orders), and Load reads them in the same order.
    std::lock_guard lock(m_mutex);
    // The options that shape the book: a day of other house orders is not this one.
    out.Tag("orders").Int(m_options.securities).Int(m_options.buyPrice).Int(m_options.sellPrice).Int(m_options.quantity).Line();
    out.Real(m_nextOrder).Int(m_nextTrade).Int(m_nextReference).Int(int64_t(m_nextPriority)).Int(m_activityKey).Line();
    // Taken once, so every house order's wait is measured from the same instant.
    const auto now = Clock::now();
    out.Tag("house").Int(int64_t(m_house.size())).Line();
    for (const auto& [token, orders] : m_house) {
        out.Int(token).Int(int64_t(orders.size()));
        for (const HouseOrder& h : orders) {
            // When it comes back, as time still to wait (none: -1).
            const int64_t refill = h.refillAt == Clock::time_point{}
                                       ? -1
                                       : std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(h.refillAt - now).count());
            out.Int(h.side).Int(h.price).Int(h.quantity).Int(h.remaining).Int(refill).Int(int64_t(h.priority));
        }
        out.Line();
    }
    out.Tag("members").Int(int64_t(m_members.size())).Line();
    for (const auto& [number, m] : m_members) {
        const MemberOrder& o = m.order;
        out.Real(o.number).Int(o.token).Int(o.side).Int(o.book).Int(o.price).Int(o.volume).Int(o.traded).Int(o.remaining);
        out.Int(o.open ? 1 : 0).Int(o.userId).Int(o.hostRef5).Real(o.hostRef4);
        // The stored confirmation goes as a blob, followed by the count of the order's trades and
        // then each trade.
        out.Blob(m.message).Int(m.entryTime).Int(m.flags).Int(int64_t(m.priority)).Int(int64_t(m.trades.size()));
        for (const HostOrderTrade& t : m.trades)
            out.Int(t.tradeNo).Int(t.qty).Int(t.price).Int(t.time);
        out.Line();
    }
    out.Tag("traded").Int(int64_t(m_traded.size()));
    for (const auto& [token, traded] : m_traded)
        out.Int(token).Int(traded.first).Int(traded.second);
    out.Line().Tag("trades").Int(int64_t(m_tradeDetails.size())).Line();
    for (const auto& [tradeNo, d] : m_tradeDetails) {
        out.Int(tradeNo).Text(d.symbol).Text(d.series).Int(d.quantity).Int(d.price);
        out.Text(d.participant[0]).Text(d.participant[1]).Text(d.broker[0]).Text(d.broker[1]).Int(d.sides).Int(d.userId).Line();
    }
    out.Tag("activities").Int(int64_t(m_activities.size())).Line();
    for (const auto& [token, a] : m_activities) {
        out.Int(token).Int(a.userId).Real(a.orderNo).Int(a.buySell).Int(a.qty).Int(a.price).Int(a.terms).Int(a.gtdDate);
        out.Int(a.disclosedQty).Int(a.minFillQty).Int(a.triggerPrice).Int(a.tradeNo).Text(a.activity).Int(a.time).Text(a.key).Line();
    }
    out.Tag("published-trades").Int(int64_t(m_publishedTrades.size())).Line();
    for (const auto& [token, t] : m_publishedTrades) {
        out.Int(token).Real(t.orderNo).Int(t.side).Int(t.proCli).Int(t.tradeNo).Int(t.qty).Int(t.price).Int(t.time);
        out.Text(t.recallRepay).Line();
    }
    out.Tag("end-orders").Line();
}

bool DemoOrderService::Load(day::Reader& in)
{
    // Tokens come only from the constructor's list; any section naming another token refuses the
    // whole file.
    std::set<uint32_t> listed;
    for (const auto& [name, token] : m_tokens)
        listed.insert(token);
    const auto listedToken = [&](int64_t token) { return listed.count(uint32_t(token)) > 0; };

    int64_t securities = 0, buyPrice = 0, sellPrice = 0, quantity = 0;
    if (!in.Tag("orders") || !in.Int(securities, 0, kI32Max) || !in.Int(buyPrice, kI32Min, kI32Max) ||
        !in.Int(sellPrice, kI32Min, kI32Max) || !in.Int(quantity, kI32Min, kI32Max))
        return false;
    // The options in the file must equal this service's own, or the day is not taken.
    if (securities != m_options.securities || buyPrice != m_options.buyPrice || sellPrice != m_options.sellPrice ||
        quantity != m_options.quantity)
        return false;
    double nextOrder = 0;
    uint32_t nextTrade = 0, nextReference = 0;
    int64_t nextPriority = 0;
    int activityKey = 0;
    if (!in.Real(nextOrder) || !in.Number(nextTrade, 0, kU32Max) || !in.Number(nextReference, 0, kU32Max) ||
        !in.Int(nextPriority, 0, kU64Max) || !in.Number(activityKey, 0, kI32Max))
        return false;

    // Saved waits are laid on top of this instant, so a saved 1500 means a return 1.5 s after
    // loading.
    const auto now = Clock::now();
    std::map<uint32_t, std::vector<HouseOrder>> house;
    std::size_t count = 0;
    if (!in.Tag("house") || !in.Count(count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        int64_t token = 0;
        std::size_t n = 0;
        if (!in.Int(token, 0, kU32Max) || !listedToken(token) || !in.Count(n))
            return false;
        // A token repeated in the file has its house orders replaced by the later entry.
        std::vector<HouseOrder>& orders = house[uint32_t(token)];
        orders.resize(n);
        for (HouseOrder& h : orders) {
            int64_t refill = 0, priority = 0;
            if (!in.Number(h.side, 1, 2) || !in.Number(h.price, kI32Min, kI32Max) || !in.Number(h.quantity, 0, kI32Max) ||
                !in.Number(h.remaining, 0, kI32Max) || !in.Int(refill, -1, 24LL * 3600 * 1000) || !in.Int(priority, 0, kU64Max))
                return false;
            h.refillAt = refill < 0 ? Clock::time_point{} : now + std::chrono::milliseconds(refill);
            h.priority = uint64_t(priority);
        }
    }

    std::map<double, Member> members;
    if (!in.Tag("members") || !in.Count(count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        Member m;
        MemberOrder& o = m.order;
        int64_t open = 0, priority = 0;
        std::size_t trades = 0;
        // Books 1 to 7 are accepted, and the stored message must be exactly the order message's
        // size.
        if (!in.Real(o.number) || !in.Number(o.token, 0, kU32Max) || !listedToken(o.token) || !in.Number(o.side, 1, 2) ||
            !in.Number(o.book, 1, 7) || !in.Number(o.price, kI32Min, kI32Max) || !in.Number(o.volume, 0, kI32Max) ||
            !in.Number(o.traded, 0, kI32Max) || !in.Number(o.remaining, 0, kI32Max) || !in.Int(open, 0, 1) ||
            !in.Number(o.userId, 0, kU32Max) || !in.Number(o.hostRef5, 0, kU32Max) || !in.Real(o.hostRef4) ||
            !in.Blob(m.message, orders::kOrderMsgSize) || m.message.size() != orders::kOrderMsgSize ||
            !in.Number(m.entryTime, 0, kU32Max) || !in.Number(m.flags, 0, 65535) || !in.Int(priority, 0, kU64Max) || !in.Count(trades))
            return false;
        o.open = open != 0;
        m.priority = uint64_t(priority);
        m.trades.resize(trades);
        for (HostOrderTrade& t : m.trades)
            if (!in.Number(t.tradeNo, 0, kU32Max) || !in.Number(t.qty, 0, kU32Max) || !in.Number(t.price, kI32Min, kI32Max) ||
                !in.Number(t.time, 0, kU32Max))
                return false;
        // A repeated order number keeps the later entry.
        members[o.number] = std::move(m);
    }

    std::map<uint32_t, std::pair<int64_t, int32_t>> traded;
    if (!in.Tag("traded") || !in.Count(count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        int64_t token = 0;
        std::pair<int64_t, int32_t> value;
        if (!in.Int(token, 0, kU32Max) || !listedToken(token) || !in.Number(value.first, 0, kU64Max) ||
            !in.Number(value.second, kI32Min, kI32Max))
            return false;
        traded[uint32_t(token)] = value;
    }

    std::map<uint32_t, TradeDetails> details;
    if (!in.Tag("trades") || !in.Count(count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t tradeNo = 0;
        TradeDetails d;
        if (!in.Number(tradeNo, 0, kU32Max) || !in.Text(d.symbol, kMaxText) || !in.Text(d.series, kMaxText) ||
            !in.Number(d.quantity, 0, kU32Max) || !in.Number(d.price, kI32Min, kI32Max) || !in.Text(d.participant[0], kMaxText) ||
            !in.Text(d.participant[1], kMaxText) || !in.Text(d.broker[0], kMaxText) || !in.Text(d.broker[1], kMaxText) ||
            !in.Number(d.sides, 0, 3) || !in.Number(d.userId, 0, kU32Max))
            return false;
        // A repeated trade number keeps the later entry.
        details[tradeNo] = std::move(d);
    }

    std::vector<std::pair<uint32_t, ActivityLogService::Activity>> activities;
    if (!in.Tag("activities") || !in.Count(count))
        return false;
    activities.resize(count);
    for (auto& [token, a] : activities)
        if (!in.Number(token, 0, kU32Max) || !listedToken(token) || !in.Number(a.userId, 0, kU32Max) || !in.Real(a.orderNo) ||
            !in.Number(a.buySell, 1, 2) || !in.Number(a.qty, 0, kU32Max) || !in.Number(a.price, kI32Min, kI32Max) ||
            !in.Number(a.terms, 0, 255) || !in.Number(a.gtdDate, 0, kU32Max) || !in.Number(a.disclosedQty, kI32Min, kI32Max) ||
            !in.Number(a.minFillQty, kI32Min, kI32Max) || !in.Number(a.triggerPrice, kI32Min, kI32Max) ||
            !in.Number(a.tradeNo, 0, kU32Max) || !in.Text(a.activity, kMaxText) || !in.Number(a.time, 0, kU32Max) ||
            !in.Text(a.key, kMaxText))
            return false;

    std::vector<std::pair<uint32_t, InquiryService::Trade>> published;
    if (!in.Tag("published-trades") || !in.Count(count))
        return false;
    published.resize(count);
    for (auto& [token, t] : published)
        if (!in.Number(token, 0, kU32Max) || !listedToken(token) || !in.Real(t.orderNo) || !in.Number(t.side, 1, 2) ||
            !in.Number(t.proCli, -32768, 32767) || !in.Number(t.tradeNo, 0, kU32Max) || !in.Number(t.qty, 0, kU32Max) ||
            !in.Number(t.price, kI32Min, kI32Max) || !in.Number(t.time, 0, kU32Max) || !in.Text(t.recallRepay, kMaxText))
            return false;
    // Until this tag has been read, nothing has been changed, so any earlier failure leaves the
    // service as it was.
    if (!in.Tag("end-orders"))
        return false;

    // Only here is the lock taken and everything read replaced at once.
    std::lock_guard lock(m_mutex);
    m_house = std::move(house);
    m_members = std::move(members);
    m_traded = std::move(traded);
    m_tradeDetails = std::move(details);
    m_activities = std::move(activities);
    m_publishedTrades = std::move(published);
    m_nextOrder = nextOrder;
    m_nextTrade = nextTrade;
    m_nextReference = nextReference;
    m_nextPriority = uint64_t(nextPriority);
    m_activityKey = activityKey;
    // The inquiry services learn the day again: every order's state, the outstanding orders of
    // every book, the activities and trades in the order they happened, each trade's details and
    // the last prices.
    std::set<uint32_t> tokens;
    for (const auto& [token, orders] : m_house)
        tokens.insert(token);
    for (const auto& [number, m] : m_members) {
        PublishState(m);
        tokens.insert(m.order.token);
    }
    for (uint32_t token : tokens)
        PublishOutstanding(token);
    // Activities and trades are replayed in the order they were saved, which is the order they
    // happened.
    if (m_inquiries.activity)
        for (const auto& [token, a] : m_activities)
            m_inquiries.activity->AddActivity(token, a);
    if (m_inquiries.outstanding)
        for (const auto& [token, t] : m_publishedTrades)
            m_inquiries.outstanding->AddTrade(token, t);
    for (const auto& [tradeNo, d] : m_tradeDetails)
        PublishTradeDetails(d, tradeNo);
    if (m_inquiries.prices)
        for (const auto& [token, t] : m_traded)
            m_inquiries.prices->SetPrice(kLendingMarket, int32_t(token), t.second);
    return true;
}

} // namespace testhost
