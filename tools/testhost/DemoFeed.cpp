/*
 * Simulates a demo market day: the regular lots of both markets, the capital market's odd-lot,
 * retail-debt and auction books, and its indices, all driven by two seeded random engines. The
 * owner calls Open to make up the rounds since the session opened, or Load then Resume to carry on
 * a saved day, then Step once per round. Between steps, Messages turns the current figures into
 * broadcast messages and Datagrams packs them into datagrams. Regular lots of the second market
 * follow that market's own books through m_books when it answers, and random-walk otherwise. Save
 * and Load write and read the whole state, including both engines, so a carried-on day draws the
 * same numbers the saved one would have.
 */
#include "DemoFeed.h"

#include "DemoClock.h"
#include "DepthService.h"
#include "MarketWatchFeed.h"
#include "TickerFeed.h"

#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

namespace testhost {

namespace {

// What one message costs in a datagram: its length word, the 8-byte prefix and the wire
// message (two bytes longer than the internal form); the datagram starts with 4 bytes.
constexpr size_t kDatagramRoom = 1024;
// Every datagram's used room starts at this head, so each holds 1024 - 4 = 1020 bytes of message
// costs.
constexpr size_t kDatagramHead = 4;
// The 12 extra bytes per message are the length word, the 8-byte prefix and the two bytes the wire
// form adds; a 400-byte message costs 412.
size_t PacketCost(const Bytes& message) { return message.size() + 12; }

// The order-book entries of the depth broadcasts: ten of 18 bytes, five buy then five sell.
constexpr size_t kOrderEntries[2] = {98, 94};
// Entry e of side s sits at kOrderEntries[market] + 18 * ((s - 1) * 5 + e); the capital market's
// first sell entry is at 98 + 90 = 188.
constexpr size_t kOrderEntrySize = 18;

// Keeps a price inside the demo's price band, for book prices that come from outside the random
// walk.
int32_t Clamp(int32_t price) { return std::clamp(price, DemoFeed::kBandLow, DemoFeed::kBandHigh); }

} // namespace

// Builds the depth form of one book: its five levels each side, their totals, the day's figures
// and, for an auction book alone, the auction's line.
DepthBook DemoFeed::BookOf(const Quote& q, uint32_t hostTime)
{
    DepthBook b;
    b.token = q.token;
    b.bookType = q.book;
    b.auctionNo = q.auction;
    b.tradedQty = q.traded;
    b.lastTradePrice = q.last;
    // Nothing traded yet: no change, no average.
    const int32_t last = q.last > 0 ? q.last : q.close;
    // Before the first trade, last falls back to yesterday's close, so the change is ' ' and the
    // percentage 0.
    b.netChange = last > q.close ? '+' : last < q.close ? '-' : ' ';
    // The change is in hundredths of a per cent of the close: close 10000 and last 10250 give 250.
    b.percentChange = int32_t(int64_t(last - q.close) * 10000 / q.close);
    // value gathers quantity * price / 100 per trade, so this is the volume-weighted price,
    // rounded: 10 at 100 and 30 at 200 give value 70 and 70 * 100 / 40 + 0.5, which is 175.
    b.avgTradePrice = q.traded > 0 ? int32_t(q.value * 100.0 / double(q.traded) + 0.5) : 0;
    for (int i = 0; i < DemoFeed::kLevels; ++i) {
        b.buy[i] = {q.buy[i].quantity, q.buy[i].price, q.buy[i].orders, 0};
        b.sell[i] = {q.sell[i].quantity, q.sell[i].price, q.sell[i].orders, 0};
        b.totalBuyQty += double(q.buy[i].quantity);
        b.totalSellQty += double(q.sell[i].quantity);
    }
    b.highPrice = q.high;
    b.lowPrice = q.low;
    b.closePrice = q.close;
    b.openPrice = q.open;
    // A book whose figures carry no time of a trade but which traded this round takes the host
    // time; one that never traded reports 0.
    b.lastTradeQty = q.lastQty;
    // Before the book's first trade there is no time of it.
    b.lastTradeTime = q.lastTime ? q.lastTime : q.lastQty > 0 ? hostTime : 0;
    // Only auction books carry these fields; other books leave them as DepthBook's defaults.
    if (q.book == kAuction) {
        const AuctionLine& a = q.auctionLine;
        b.auctionStatus = a.status;
        b.initiatorSide = a.initiator;
        b.initiatorPrice = a.initiatorPrice;
        b.initiatorQty = a.initiatorQty;
        b.auctionPrice = a.price;
        b.auctionQty = a.qty;
    }
    return b;
}

// Maps a book to the market type the tickers and watch records use: 1 for the regular lot and any
// other book not named here.
int16_t DemoFeed::MarketTypeOf(int16_t book)
{
    switch (book) {
    case kOddLot: return 2;
    case kRetailDebt: return 3;
    case kAuction: return 4;
    default: return 1;
    }
}

// The auction record broadcast for an auction book: the token cut to 16 bits, the quantity summed
// over all levels (negative ones counted as 0), and each side's best price only when that level
// holds quantity.
Auction DemoFeed::AuctionOf(const Quote& q)
{
    Auction a;
    a.token = int16_t(q.token);
    a.auctionNo = q.auction;
    a.status = int16_t(q.auctionLine.status);
    a.initiator = q.auctionLine.initiator;
    const FeedLevel& buy = q.buy[0];
    const FeedLevel& sell = q.sell[0];
    for (const FeedLevel& l : q.buy)
        a.buyQty += uint32_t(std::max<int64_t>(l.quantity, 0));
    for (const FeedLevel& l : q.sell)
        a.sellQty += uint32_t(std::max<int64_t>(l.quantity, 0));
    a.buyPrice = buy.quantity > 0 ? buy.price : 0;
    a.sellPrice = sell.quantity > 0 ? sell.price : 0;
    a.price = q.auctionLine.price;
    a.qty = q.auctionLine.qty;
    a.settlement = kAuctionSettlement;
    return a;
}

// The first five orders of one side (1: buy, otherwise sell), best level first, for the depth
// broadcast's order entries.
std::vector<DemoFeed::BookOrder> DemoFeed::FirstOrders(const Quote& q, int side)
{
    std::vector<BookOrder> out;
    // side 1 maps to buy levels and bookOrders[0]; any other value maps to sell levels and
    // bookOrders[1].
    const FeedLevel* levels = side == 1 ? q.buy : q.sell;
    const std::vector<FeedOrder>& own = q.bookOrders[side == 1 ? 0 : 1];
    // Stops once five orders are gathered, even mid-level; levels with no quantity are skipped.
    for (int l = 0; l < kLevels && out.size() < 5; ++l) {
        const FeedLevel& level = levels[l];
        // A level that reports no orders still counts as one, so its whole quantity is shown in a
        // single order.
        const int n = std::max<int>(level.orders, 1);
        if (level.quantity <= 0)
            continue;
        // Where the book's own orders rest at a level's price, those orders are shown as they are;
        // own orders at prices not in the levels are never shown.
        bool real = false;
        for (const FeedOrder& o : own)
            if (o.price == level.price && out.size() < 5) {
                out.push_back(o);
                real = true;
            }
        // A level with its own orders gets no made-up orders as well.
        if (real)
            continue;
        for (int k = 0; k < n && out.size() < 5; ++k) {
            // The quantity is split evenly and the remainder goes to the first order: 250 over 3
            // orders gives 84, 83 and 83.
            const int64_t share = level.quantity / n + (k == 0 ? level.quantity % n : 0);
            // Made-up trader numbers cycle through 7001 to 7009 by level and order, so they repeat
            // the same way every round.
            out.push_back({uint32_t(7001 + (l * 3 + k) % 9), share, level.price});
        }
    }
    return out;
}

namespace {

// The first five orders of each side in a depth broadcast.
void WriteOrderEntries(Bytes& m, int market, const DemoFeed::Quote& q)
{
    // Only the trader, quantity and price of each entry are written, at offsets 0, 4 and 8;
    // entries past the orders FirstOrders returns keep what DepthService::Depth wrote.
    hostmsg::ByteWriter w(m);
    const size_t first = kOrderEntries[market == 0 ? 0 : 1];
    for (int side = 1; side <= 2; ++side) {
        const auto orders = DemoFeed::FirstOrders(q, side);
        for (size_t e = 0; e < orders.size(); ++e) {
            const size_t at = first + kOrderEntrySize * ((side - 1) * 5 + e);
            w.U32(at, orders[e].trader).U32(at + 4, uint32_t(orders[e].quantity)).I32(at + 8, orders[e].price);
        }
    }
}

} // namespace

// A feed with no further books: no odd lots, no retail-debt books and no auctions.
DemoFeed::DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed) : DemoFeed(tokens, seed, BookPlan{0, 0, {}}) {}

// The two engines get seeds seed and seed + 1, so the same tokens, seed and plan always give the
// same day.
DemoFeed::DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed, const BookPlan& plan)
    : m_random(seed), m_bookRandom(seed + 1)
{
    // Only the first two markets of tokens are used; further entries are ignored.
    for (int m = 0; m < 2 && size_t(m) < tokens.size(); ++m) {
        for (uint32_t token : tokens[size_t(m)]) {
            Quote q;
            q.market = m;
            q.token = token;
            // Each regular lot opens up to ten ticks either side of its close and starts its high,
            // low and last there; each draw advances m_random.
            q.open = q.close + kTick * Ticks(-10, 10);
            q.last = q.high = q.low = q.open;
            m_quotes[m].push_back(q);
        }
        m_seenTraded[m].assign(m_quotes[m].size(), 0);
    }
    // The capital market's further books, by security, then book, then auction number.
    const std::vector<uint32_t> equities = tokens.empty() ? std::vector<uint32_t>{} : tokens[0];
    // The further books exist only in the capital market. They are pushed by security, then odd
    // lot, retail debt and auctions by rising number, and Load's SameBooks requires exactly this
    // order again.
    for (size_t i = 0; i < equities.size(); ++i) {
        const auto book = [&](int16_t type, uint16_t auction) {
            Quote b;
            b.market = 0;
            b.token = equities[i];
            b.book = type;
            b.auction = auction;
            return b;
        };
        if (i < plan.oddLots)
            m_others[0].push_back(book(kOddLot, 0));
        if (i < plan.retailDebts)
            m_others[0].push_back(book(kRetailDebt, 0));
        // Auction numbers planned for this security: zeros are dropped, and duplicates are merged
        // by the sort and unique below.
        std::vector<uint16_t> numbers;
        for (const auto& [place, number] : plan.auctions)
            if (place == i && number != 0)
                numbers.push_back(number);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (uint16_t number : numbers) {
            Quote b = book(kAuction, number);
            // Sellers start the odd-numbered auctions, buyers the others: the initiator's order
            // rests a little away from yesterday's close, on its own side of it.
            AuctionLine& a = b.auctionLine;
            a.status = 1;
            // Odd numbers give a seller initiator (2), and even numbers a buyer (1).
            a.initiator = number % 2 ? 2 : 1;
            // Number 3 gives 100 * (2 + 3) = 500 shares.
            a.initiatorQty = 100u * (2u + number % 5u);
            // The price is set from the constant kClose, not from the security's own close. Number
            // 3 is a seller at kClose + 4 ticks, and number 4 is a buyer at kClose - 5 ticks.
            a.initiatorPrice = kClose + (a.initiator == 2 ? 1 : -1) * kTick * (4 + number % 3);
            // The initiator's order goes into its own side's list: index 1 (sell) for a seller,
            // index 0 (buy) for a buyer.
            b.bookOrders[a.initiator - 1].push_back({kAuctionTraders, int64_t(a.initiatorQty), a.initiatorPrice});
            // One competitor waits on the other side, short of the initiator's price.
            const int32_t away = (a.initiator == 2 ? -1 : 1) * kTick * 3;
            // The first competitor takes half the quantity, 3 ticks on the wrong side of the
            // initiator's price, so at first it does not meet it.
            b.bookOrders[2 - a.initiator].push_back({kAuctionTraders + 1, int64_t(a.initiatorQty / 2), a.initiatorPrice + away});
            m_others[0].push_back(std::move(b));
        }
    }
    // Each auction's levels, price and status are made once here, drawing from m_bookRandom, so
    // they are ready before any round.
    for (Quote& b : m_others[0])
        if (b.book == kAuction)
            MoveAuction(b);
    for (const IndexFigures& f : TickerFeed::DemoIndices(0)) {
        Index i;
        i.figures = f;
        // Every index starts 100 above its previous close with no moves counted.
        i.figures.current = i.figures.open = i.figures.high = i.figures.low = f.prevClose + 100;
        i.figures.upMoves = i.figures.downMoves = 0;
        m_indices.push_back(i);
    }
}

// Names only serve the status broadcasts of auctions; any market other than 0 is filed as market
// 1.
void DemoFeed::SetName(int market, uint32_t token, const std::string& symbol, const std::string& series)
{
    m_names[{market == 0 ? 0 : 1, token}] = {symbol, series};
}

// A uniform draw from low to high, both included, from the engine the regular lots and indices
// share.
int DemoFeed::Ticks(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

// Side books and auctions draw here, so however many draws they make, the values Ticks gives stay
// the same.
int DemoFeed::BookTicks(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_bookRandom);
}

// Sets the session's open from democlock::OpenOf and plays one round per whole minute since then.
// With the open at 09:15:00 and now at 09:17:30, rounds run at 09:15 and 09:16 only, and none run
// if less than a minute has passed.
void DemoFeed::Open(uint32_t now)
{
    m_open = democlock::OpenOf(now);
    // The time before the demo started, a minute a round.
    for (uint32_t t = m_open; t + 60 <= now; t += 60) {
        // Regular lots move before the further books, since the odd-lot and retail-debt books take
        // their prices from this round's regular touch.
        for (int m = 0; m < 2; ++m) {
            for (size_t i = 0; i < m_quotes[m].size(); ++i)
                Advance(m_quotes[m][i], m_seenTraded[m][i], t);
            MoveOtherBooks(m, t);
        }
        MoveIndices(t);
        m_last = t;
    }
    // m_round is not counted for these rounds; only Step counts.
    m_last = std::max(m_last, now);
    // Status changes made while catching up are dropped, so the first Messages after Open reports
    // none of them.
    m_statusChanged.clear();
}

// Catches up a loaded day from the whole minute after m_last. From 10:03:20 to 10:06:10, rounds
// run at 10:04 and 10:05, and m_last ends at 10:05:00. A day with m_last 0 is not moved.
void DemoFeed::Resume(uint32_t now)
{
    // The minutes since the day was written, a minute a round, as the morning was made up.
    for (uint32_t t = m_last - m_last % 60 + 60; m_last != 0 && t + 60 <= now; t += 60) {
        // Each round runs in the same order as in Open and Step: regular lots, further books, then
        // indices.
        for (int m = 0; m < 2; ++m) {
            for (size_t i = 0; i < m_quotes[m].size(); ++i)
                Advance(m_quotes[m][i], m_seenTraded[m][i], t);
            MoveOtherBooks(m, t);
        }
        MoveIndices(t);
        m_last = t;
    }
    m_statusChanged.clear();
}

// Adds a regular lot for a security not already followed; tokens already present are left alone.
void DemoFeed::Track(int market, uint32_t token)
{
    const int m = market == 0 ? 0 : 1;
    if (Find(m, token))
        return;
    Quote q;
    q.market = m;
    q.token = token;
    // A tracked lot is quiet: it shows no made-up quotes or trades, only what its own book does.
    // It starts with Quote's default figures.
    q.quiet = true;
    m_quotes[m].push_back(q);
    m_seenTraded[m].push_back(0);
}

const DemoFeed::Quote* DemoFeed::Find(int market, uint32_t token) const
{
    // A linear search. The pointer stays valid only until the vector grows (Track) or is replaced
    // (Load).
    for (const Quote& q : m_quotes[market == 0 ? 0 : 1])
        if (q.token == token)
            return &q;
    return nullptr;
}

const DemoFeed::Quote* DemoFeed::Find(int market, uint32_t token, int16_t book, uint16_t auction) const
{
    // Regular lots live in m_quotes and every other book in m_others; the auction number only
    // counts for auction books.
    if (book == kRegularLot)
        return Find(market, token);
    for (const Quote& q : m_others[market == 0 ? 0 : 1])
        if (q.token == token && q.book == book && (book != kAuction || q.auction == auction))
            return &q;
    return nullptr;
}

// One round at now: advances every book and index and records which auctions changed status, for
// the next Messages.
void DemoFeed::Step(uint32_t now)
{
    // The round counter is saved with the day.
    ++m_round;
    m_last = std::max(m_last, now);
    // Only this round's status changes stay for Messages.
    m_statusChanged.clear();
    for (int m = 0; m < 2; ++m) {
        for (size_t i = 0; i < m_quotes[m].size(); ++i)
            Advance(m_quotes[m][i], m_seenTraded[m][i], now);
        MoveOtherBooks(m, now);
    }
    MoveIndices(now);
}

// Moves a market's further books after its regular lots; the index pushed for a status change is a
// place in m_others[market].
void DemoFeed::MoveOtherBooks(int market, uint32_t now)
{
    std::vector<Quote>& books = m_others[market];
    for (size_t i = 0; i < books.size(); ++i) {
        Quote& b = books[i];
        const int32_t before = b.last;
        const uint16_t status = b.auctionLine.status;
        // Auctions never trade, since MoveAuction leaves lastQty at 0; only their status and
        // levels change.
        if (b.book == kAuction) {
            MoveAuction(b);
            if (b.auctionLine.status != status)
                m_statusChanged.push_back(i);
        } else if (const Quote* regular = Find(market, b.token)) {
            // Odd-lot and retail-debt books are rebuilt around their security's regular lot each
            // round; a book with no regular lot is not moved.
            MoveSideBook(b, *regular);
        }
        // Does nothing unless the book traded this round.
        Trade(b, now);
        // 0x80 marks a rise in last since the last round, 0x40 a fall, and 0 no change.
        b.indicator = b.last > before ? 0x80 : b.last < before ? 0x40 : 0;
    }
}

// Rebuilds a side book from scratch each round, just outside its regular lot's touch. The touch
// falls back to one tick either side of the regular's last (or close) when a side is empty.
void DemoFeed::MoveSideBook(Quote& b, const Quote& regular)
{
    const bool odd = b.book == kOddLot;
    const uint32_t traders = odd ? kOddLotTraders : kRetailDebtTraders;
    const int32_t reference = regular.last > 0 ? regular.last : regular.close;
    const int32_t touchBuy = regular.buy[0].price > 0 ? regular.buy[0].price : reference - kTick;
    const int32_t touchSell = regular.sell[0].price > 0 ? regular.sell[0].price : reference + kTick;
    // Each side starts 0 or 1 tick beyond the touch; if that would cross, the sell side is moved
    // to one tick above the buy.
    int32_t price[2] = {touchBuy - kTick * BookTicks(0, 1), touchSell + kTick * BookTicks(0, 1)};
    if (price[1] <= price[0])
        price[1] = price[0] + kTick;
    // Both sides number their traders from the same base, so a buy and a sell order can share a
    // trader number.
    for (int side = 0; side < 2; ++side) {
        FeedLevel* levels = side == 0 ? b.buy : b.sell;
        std::vector<FeedOrder>& orders = b.bookOrders[side];
        orders.clear();
        uint32_t trader = traders;
        for (int l = 0; l < kLevels; ++l) {
            levels[l] = {};
            // A price beyond the band leaves that level and all deeper ones empty, since the price
            // is not moved any further.
            if (price[side] < kBandLow || price[side] > kBandHigh)
                continue;
            // Odd lots are fewer shares than a market lot; the retail-debt book's orders are small.
            const int count = BookTicks(1, odd ? 3 : 2);
            levels[l].price = price[side];
            for (int k = 0; k < count; ++k) {
                const int64_t quantity = odd ? BookTicks(1, 49) : 10 * BookTicks(1, 20);
                orders.push_back({trader++, quantity, price[side]});
                levels[l].quantity += quantity;
                ++levels[l].orders;
            }
            price[side] += (side == 0 ? -1 : 1) * kTick * BookTicks(1, 2);
        }
    }
    // Now and then two of them meet inside the touch.
    b.lastQty = 0;
    // With both sides present, a trade comes one round in two for odd lots and one in three for
    // retail debt. Its price falls between the best buy and best sell on a whole tick, and its
    // size is 1 to 30 shares or 10 to 100.
    if (b.buy[0].quantity > 0 && b.sell[0].quantity > 0 && BookTicks(0, odd ? 1 : 2) == 0) {
        b.last = b.buy[0].price + kTick * BookTicks(0, (b.sell[0].price - b.buy[0].price) / kTick);
        b.lastQty = odd ? BookTicks(1, 30) : 10 * BookTicks(1, 10);
    }
}

// Moves an auction's competitors, then works out what the auction would trade now and rebuilds its
// levels; a book with no initiator (1 or 2) is left as it is.
void DemoFeed::MoveAuction(Quote& b)
{
    AuctionLine& a = b.auctionLine;
    if (a.initiator != 1 && a.initiator != 2)
        return;
    const int own = a.initiator - 1, other = 1 - own;
    std::vector<FeedOrder>& competitors = b.bookOrders[other];
    // Now and then another member joins the auction, or one of them changes its price.
    if (BookTicks(0, 2) == 0) {
        const int towards = a.initiator == 2 ? 1 : -1; // better for the initiator
        if (competitors.size() < size_t(kLevels - 1)) {
            // For a seller, towards is +1, so a new bid lands 4 ticks below to 2 ticks above the
            // initiator's price; a buyer's case is the mirror. The trader number follows the
            // list's current size.
            const int32_t price = a.initiatorPrice + towards * kTick * BookTicks(-4, 2);
            competitors.push_back({kAuctionTraders + 1 + uint32_t(competitors.size()), int64_t(50 * BookTicks(1, 6)), price});
        } else if (!competitors.empty()) {
            FeedOrder& o = competitors[size_t(BookTicks(0, int(competitors.size()) - 1))];
            o.price += towards * kTick * (BookTicks(0, 1) ? 1 : -1);
        }
        // Every competitor is pulled back into the band after any change.
        for (FeedOrder& o : competitors)
            o.price = std::clamp(o.price, kBandLow, kBandHigh);
    }
    // Best first: the highest buy, the lowest sell; the earliest first within a price.
    std::stable_sort(competitors.begin(), competitors.end(), [other](const FeedOrder& x, const FeedOrder& y) {
        // The stable sort keeps the earlier of two orders at one price first.
        return other == 0 ? x.price > y.price : x.price < y.price;
    });
    // What it would trade now: the competitors that meet the initiator's price, up to its
    // quantity, at the best of their prices.
    uint64_t meeting = 0;
    // best takes the price of the first competitor that meets, which after the sort is the best
    // one.
    int32_t best = 0;
    for (const FeedOrder& o : competitors) {
        const bool meets = a.initiator == 2 ? o.price >= a.initiatorPrice : o.price <= a.initiatorPrice;
        if (!meets)
            continue;
        if (best == 0)
            best = o.price;
        meeting += uint64_t(o.quantity);
    }
    a.price = best;
    a.qty = uint32_t(std::min<uint64_t>(meeting, a.initiatorQty));
    // Open while the competition falls short of the initiator's quantity; pending once it covers it.
    a.status = a.qty >= a.initiatorQty ? 2 : 1;
    // Example: a seller at P for 500, with bids of 200 at P + 1 tick, 300 at P and 250 at P - 3
    // ticks, meets 500 at P + 1 tick. The quantity covers the initiator, so the status becomes 2;
    // short of 500 it stays 1.
    for (int side = 0; side < 2; ++side) {
        FeedLevel* levels = side == 0 ? b.buy : b.sell;
        for (int l = 0; l < kLevels; ++l)
            levels[l] = {};
        int used = 0;
        for (const FeedOrder& o : b.bookOrders[side]) {
            // Neighbouring orders at one price merge into one level. Orders past kLevels distinct
            // prices stay in bookOrders but show in no level.
            if (used > 0 && levels[used - 1].price == o.price) {
                levels[used - 1].quantity += o.quantity;
                ++levels[used - 1].orders;
            } else if (used < kLevels) {
                levels[used++] = {o.price, o.quantity, 1};
            }
        }
    }
    // Nothing trades in an auction before it ends, which the demo's day never reaches.
    b.lastQty = 0;
}

// Adds the round's trade (last, lastQty) to the day's figures; a book that had not traded yet
// (open 0) opens at this price.
void DemoFeed::Trade(Quote& b, uint32_t now)
{
    if (b.lastQty <= 0)
        return;
    if (b.open == 0)
        b.open = b.high = b.low = b.last;
    b.traded += b.lastQty;
    b.high = std::max(b.high, b.last);
    b.low = std::min(b.low, b.last);
    ++b.trades;
    // value is kept in units of quantity * price / 100; BookOf multiplies it back to get the
    // average price.
    b.value += double(b.lastQty) * b.last / 100.0;
    b.lastTime = now;
}

// One round of a regular lot, through one of three paths: the lending market's own book when
// m_books answers for it, nothing for a quiet lot, or the random walk. Any trade then goes into
// the figures and the course.
void DemoFeed::Advance(Quote& q, int64_t& seenTraded, uint32_t now)
{
    const int32_t before = q.last;
    FeedBook book;
    // Only market 1 consults m_books; capital-market lots, and lending lots with no callback or no
    // answer, fall to the paths below.
    if (q.market == 1 && m_books && m_books(q.token, book)) {
        // A book's own trades since the last round set the price; otherwise other members
        // trade a little inside the touch (nobody does in a quiet book).
        if (book.tradedQty > seenTraded && book.lastPrice > 0) {
            // Only the quantity traded since the last round counts: seen 300 and a book total of
            // 450 give a trade of 150 at the book's last price.
            q.lastQty = int32_t(book.tradedQty - seenTraded);
            q.last = book.lastPrice;
            seenTraded = book.tradedQty;
            FollowBook(q, book);
        } else {
            FollowBook(q, book);
            q.lastQty = 0;
            // Without its own trades, a lot that is not quiet gets a made-up trade of 10 to 50
            // shares, at a tick between its best buy and best sell (or at last where a side is
            // empty).
            if (!q.quiet) {
                const int32_t low = q.buy[0].price > 0 ? q.buy[0].price : q.last;
                const int32_t high = q.sell[0].price > 0 ? q.sell[0].price : q.last;
                // If the touch is crossed, min() still starts from the lower of the two prices.
                q.last = std::min(low, high) + kTick * Ticks(0, std::abs(high - low) / kTick);
                q.lastQty = 10 * Ticks(1, 5);
            }
        }
    } else if (q.quiet) {
        for (int i = 0; i < kLevels; ++i)
            q.buy[i] = q.sell[i] = {};
        q.bookOrders[0].clear();
        q.bookOrders[1].clear();
        q.lastQty = 0;
    } else {
        q.bookOrders[0].clear();
        q.bookOrders[1].clear();
        MoveWalk(q);
    }
    if (q.lastQty > 0) {
        Trade(q, now);
        Record(q, now, q.lastQty);
    }
    // The indicator compares with last before this round; 0x80 is a rise and 0x40 a fall.
    q.indicator = q.last > before ? 0x80 : q.last < before ? 0x40 : 0;
}

void DemoFeed::Record(Quote& q, uint32_t now, int32_t quantity)
{
    // Nothing is recorded before the session's open is known or before it starts.
    if (m_open == 0 || now < m_open)
        return;
    // With intervals of N minutes, a trade 2N + 1 minutes after the open lands in course[2];
    // earlier slots with no trades are filled with empty intervals.
    const size_t at = size_t((now - m_open) / (kIntervalMinutes * 60));
    if (q.course.size() <= at)
        q.course.resize(at + 1);
    Interval& i = q.course[at];
    // The orders that met in the trade, and others that did not (none in a quiet book).
    i.borrowQty += quantity + (q.quiet ? 0 : 10 * Ticks(0, 4));
    // Borrow and lend each take the traded quantity plus 0 to 40 more, in tens, from orders that
    // did not meet; a quiet lot takes the traded quantity alone.
    i.lendQty += quantity + (q.quiet ? 0 : 10 * Ticks(0, 4));
    i.tradedQty += quantity;
    i.high = std::max(i.high, q.last);
    // A low of 0 means the interval has no trade yet.
    i.low = i.low == 0 ? q.last : std::min(i.low, q.last);
}

void DemoFeed::MoveIndices(uint32_t now)
{
    for (Index& index : m_indices) {
        IndexFigures& f = index.figures;
        const int32_t before = f.current;
        // A prevClose of 500000 gives a room of 20000, so the index stays between 480000 and
        // 520000.
        const int32_t room = f.prevClose / 25; // four per cent either way
        // Indices draw from m_random, after all the books of the round, so they follow the same
        // sequence each day.
        f.current = std::clamp(f.current + kTick * Ticks(-40, 40), f.prevClose - room, f.prevClose + room);
        f.high = std::max(f.high, f.current);
        f.low = std::min(f.low, f.current);
        f.upMoves += f.current > before ? 1 : 0;
        f.downMoves += f.current < before ? 1 : 0;
        f.percentChange = int32_t(int64_t(f.current - f.prevClose) * 10000 / f.prevClose);
        f.indicator = f.current > f.prevClose ? '+' : f.current < f.prevClose ? '-' : ' ';
        // Figures move before the open too, but only moves at or after the open go into the
        // course.
        if (m_open == 0 || now < m_open)
            continue;
        // One point per clock minute: a second move in the same minute replaces that minute's
        // point and figures. points and minutes stay the same length here and in Load.
        if (!index.points.empty() && index.points.back().first / 60 == now / 60) {
            index.points.back() = {now, f.current};
            index.minutes.back() = f;
        } else {
            index.points.emplace_back(now, f.current);
            index.minutes.push_back(f);
        }
    }
}

std::vector<Bytes> DemoFeed::IndexCourse() const
{
    // Gathers each index's minutes by time, so each message holds every index that has a point at
    // that time, in index order.
    std::map<uint32_t, std::vector<IndexFigures>> byTime;
    for (size_t i = 0; i < m_indices.size(); ++i)
        for (size_t k = 0; k < m_indices[i].points.size() && k < m_indices[i].minutes.size(); ++k)
            byTime[m_indices[i].points[k].first].push_back(m_indices[i].minutes[k]);
    // The map gives one message per distinct time, earliest first.
    std::vector<Bytes> out;
    for (const auto& [time, figures] : byTime)
        out.push_back(TickerFeed::Indices(figures, time));
    return out;
}

// Random walk: last moves up to two ticks either way and trades 10 to 90 shares every round.
// Quotes sit at last or one tick beyond it, with each deeper level 1 or 2 ticks further, so five
// levels reach at most 9 ticks away. That is why last keeps ten ticks from each end of the band.
void DemoFeed::MoveWalk(Quote& q)
{
    // Ten ticks of room at both ends of the band leave space for five levels on each side.
    q.last = std::clamp(q.last + kTick * Ticks(-2, 2), kBandLow + 10 * kTick, kBandHigh - 10 * kTick);
    q.lastQty = 10 * Ticks(1, 9);
    int32_t buy = q.last - kTick * Ticks(0, 1);
    int32_t sell = q.last + kTick * Ticks(0, 1);
    if (sell == buy)
        sell += kTick;
    for (int i = 0; i < kLevels; ++i) {
        q.buy[i] = {buy, int64_t(50 * Ticks(1, 20)), int16_t(Ticks(1, 3))};
        q.sell[i] = {sell, int64_t(50 * Ticks(1, 20)), int16_t(Ticks(1, 3))};
        buy -= kTick * Ticks(1, 2);
        sell += kTick * Ticks(1, 2);
    }
}

// Shows the book's own levels first, then fills the levels behind them with made-up quotes from
// other members, unless the lot is quiet.
void DemoFeed::FollowBook(Quote& q, const FeedBook& book)
{
    q.bookOrders[0] = book.buyOrders;
    q.bookOrders[1] = book.sellOrders;
    const int32_t bestBuy = book.buy.empty() ? 0 : book.buy.front().price;
    const int32_t bestSell = book.sell.empty() ? 0 : book.sell.front().price;
    // Other members' quotes fill the levels behind the book's own, never reaching across (a
    // quiet book has none).
    const int32_t reference = q.last > 0 ? q.last : q.close;
    // Made-up bids start one tick under the deepest own bid shown. On an empty side they start
    // under the lower of the best sell and the reference, so they never reach the opposite side;
    // sells are the mirror.
    int32_t nextBuy = book.buy.empty() ? (bestSell ? std::min(bestSell, reference) : reference) - kTick
                                       : book.buy[std::min<size_t>(book.buy.size(), kLevels) - 1].price - kTick;
    int32_t nextSell = book.sell.empty() ? (bestBuy ? std::max(bestBuy, reference) : reference) + kTick
                                         : book.sell[std::min<size_t>(book.sell.size(), kLevels) - 1].price + kTick;
    for (int i = 0; i < kLevels; ++i) {
        if (size_t(i) < book.buy.size()) {
            q.buy[i] = book.buy[size_t(i)];
        } else if (!q.quiet && nextBuy >= kBandLow) {
            // Made-up levels hold 10 to 100 shares in 1 or 2 orders, 1 to 2 ticks apart, and stop
            // at the band.
            q.buy[i] = {nextBuy, int64_t(10 * Ticks(1, 10)), int16_t(Ticks(1, 2))};
            nextBuy -= kTick * Ticks(1, 2);
        } else {
            q.buy[i] = {};
        }
        if (size_t(i) < book.sell.size()) {
            q.sell[i] = book.sell[size_t(i)];
        } else if (!q.quiet && nextSell <= kBandHigh) {
            q.sell[i] = {nextSell, int64_t(10 * Ticks(1, 10)), int16_t(Ticks(1, 2))};
            nextSell += kTick * Ticks(1, 2);
        } else {
            q.sell[i] = {};
        }
    }
    // A last price taken from the book is pulled into the band; a last of 0 (never traded) is
    // kept.
    if (q.last > 0)
        q.last = Clamp(q.last);
}

// Every message of one round for one market, stamped with hostTime. It reads the state and changes
// nothing, so a second call before the next Step gives the same messages, trades included.
std::vector<Bytes> DemoFeed::Messages(int market, uint32_t hostTime) const
{
    const bool cm = market == 0;
    const std::vector<Quote>& quotes = Quotes(market);
    const std::vector<Quote>& others = OtherBooks(market);
    std::vector<Bytes> out;
    const auto watchQuote = [](const Quote& q) {
        return WatchQuote{q.indicator, q.buy[0].quantity, q.buy[0].price, q.sell[0].quantity, q.sell[0].price, q.last};
    };
    // Market watch: as many records as one datagram holds; each security's record carries its
    // regular lot, odd lot and retail-debt book (market types 1, 2 and 3), a book it does not
    // have left empty.
    const size_t watchPerMessage = (kDatagramRoom - kDatagramHead - 12 - 40) / (cm ? 106 : 82);
    // With 1020 - 12 - 40 bytes left for records, one message holds 968 / 106 = 9 capital-market
    // records or 968 / 82 = 11 of the other market.
    for (size_t first = 0; first < quotes.size(); first += watchPerMessage) {
        std::vector<WatchRecord> records;
        for (size_t i = first; i < quotes.size() && i < first + watchPerMessage; ++i) {
            const Quote& q = quotes[i];
            WatchRecord r;
            r.token = int32_t(q.token);
            r.quote[0] = watchQuote(q);
            if (const Quote* odd = Find(market, q.token, kOddLot, 0))
                r.quote[1] = watchQuote(*odd);
            if (const Quote* debt = Find(market, q.token, kRetailDebt, 0))
                r.quote[2] = watchQuote(*debt);
            records.push_back(r);
        }
        out.push_back(MarketWatchFeed::WatchUpdate(market, records));
    }
    // Best prices: two records a message, the regular lots first, then each further book by its
    // type. Two books of one security never share a message: a market-by-price window takes
    // every record of its security in a message it takes.
    const size_t recordSize = cm ? 258 : 214;
    // Groups the books two at a time, except when the second has the first's token. Auctions A#1,
    // A#2 and B#1 give the messages {A#1} and {A#2, B#1}.
    const auto bestPrices = [&](const std::vector<const Quote*>& books) {
        for (size_t first = 0; first < books.size();) {
            size_t end = first + 1;
            if (end < books.size() && books[end]->token != books[first]->token)
                ++end;
            std::vector<DepthBook> records;
            for (size_t i = first; i < end; ++i)
                records.push_back(BookOf(*books[i], hostTime));
            Bytes m = DepthService::BestPrices(market, records, -1, cm ? 7208 : 18705);
            // The indicator byte is written in afterwards at offset 240 (196) of each 258-byte
            // (214-byte) record, counting from the message's first 40 bytes.
            hostmsg::ByteWriter w(m);
            for (size_t i = 0; i < records.size(); ++i)
                w.U8(40 + i * recordSize + (cm ? 240 : 196), books[first + i]->indicator);
            out.push_back(std::move(m));
            first = end;
        }
    };
    std::vector<const Quote*> regular;
    for (const Quote& q : quotes)
        regular.push_back(&q);
    bestPrices(regular);
    for (int16_t type : {kOddLot, kRetailDebt, kAuction}) {
        std::vector<const Quote*> books;
        for (const Quote& b : others)
            if (b.book == type)
                books.push_back(&b);
        bestPrices(books);
    }
    // Depth: the price levels and the first orders of each side, one book a message.
    const auto depth = [&](const Quote& q) {
        // One depth message per book, regular lots first, then further books in m_others order,
        // each with its first orders written in.
        Bytes m = DepthService::Depth(market, BookOf(q, hostTime), cm ? 7200 : 18701);
        WriteOrderEntries(m, market, q);
        out.push_back(std::move(m));
    };
    for (const Quote& q : quotes)
        depth(q);
    for (const Quote& b : others)
        depth(b);
    // The round's trades of every book, under its market type.
    std::vector<TickerTrade> trades;
    // Only books that traded in the last round (lastQty > 0) appear, regular lots as market type
    // 1.
    for (const Quote& q : quotes)
        if (q.lastQty > 0)
            trades.push_back({q.token, 1, q.last, q.lastQty});
    for (const Quote& b : others)
        if (b.lastQty > 0)
            trades.push_back({b.token, MarketTypeOf(b.book), b.last, b.lastQty});
    // 968 / 18 gives 53 trades per ticker message.
    const size_t tickersPerMessage = (kDatagramRoom - kDatagramHead - 12 - 40) / 18;
    for (size_t first = 0; first < trades.size(); first += tickersPerMessage) {
        const auto end = trades.begin() + std::ptrdiff_t(std::min(trades.size(), first + tickersPerMessage));
        out.push_back(TickerFeed::Tickers(market, std::vector<TickerTrade>(trades.begin() + std::ptrdiff_t(first), end)));
    }
    // Only the capital market broadcasts the indices' current figures.
    if (cm) {
        std::vector<IndexFigures> indices;
        for (const Index& i : m_indices)
            indices.push_back(i.figures);
        out.push_back(TickerFeed::Indices(indices, hostTime));
    }
    // The auctions: each one's record, and the status of those whose status changed.
    for (const Quote& b : others)
        if (b.book == kAuction)
            out.push_back(AuctionService::RecordBroadcast(AuctionOf(b)));
    // Status broadcasts go out only for the capital market, for each auction whose status changed
    // in the last round, under the name given by SetName when there is one.
    for (size_t i : m_statusChanged) {
        if (i >= others.size() || !cm)
            continue;
        Auction a = AuctionOf(others[i]);
        if (const auto name = m_names.find({market, others[i].token}); name != m_names.end()) {
            a.symbol = name->second.first;
            a.series = name->second.second;
        }
        // Statuses 1 to 7 take the letter at that place in kLetters, status 1 the first; any other
        // status is sent as a space.
        static constexpr char kLetters[] = "APCSMFX";
        const char letter = a.status >= 1 && a.status <= 7 ? kLetters[a.status - 1] : ' ';
        out.push_back(AuctionService::StatusBroadcast(a, letter));
    }
    for (Bytes& m : out)
        hostmsg::SetLogTime(m.data(), hostTime);
    return out;
}

// Packs messages in order into datagrams of at most kDatagramRoom. Messages of 400 bytes (cost
// 412) go two to a datagram, since a third would reach 1240. No messages gives no datagrams.
std::vector<std::vector<Bytes>> DemoFeed::Datagrams(const std::vector<Bytes>& messages)
{
    std::vector<std::vector<Bytes>> out;
    // used starts full, so the first message always opens a datagram.
    size_t used = kDatagramRoom;
    for (const Bytes& m : messages) {
        // A message too large for an empty datagram still gets one to itself, which then exceeds
        // the room.
        if (used + PacketCost(m) > kDatagramRoom) {
            out.emplace_back();
            used = kDatagramHead;
        }
        out.back().push_back(m);
        used += PacketCost(m);
    }
    return out;
}

} // namespace testhost

// --- The day as a file ----------------------------------------------------------------------

namespace testhost {

namespace {

using day::kI32Max;
using day::kI32Min;
using day::kI64Max;
using day::kI64Min;
using day::kU32Max;

// Fields go in price, quantity, orders order; ReadLevel reads them back in the same order.
void WriteLevel(day::Writer& out, const FeedLevel& l) { out.Int(l.price).Int(l.quantity).Int(l.orders); }

bool ReadLevel(day::Reader& in, FeedLevel& l)
{
    // Each field must fit its type's range; the first that fails stops the read.
    return in.Number(l.price, kI32Min, kI32Max) && in.Number(l.quantity, kI64Min, kI64Max) && in.Number(l.orders, -32768, 32767);
}

void WriteOrders(day::Writer& out, const std::vector<FeedOrder>& orders)
{
    out.Int(int64_t(orders.size()));
    for (const FeedOrder& o : orders)
        out.Int(o.trader).Int(o.quantity).Int(o.price);
}

bool ReadOrders(day::Reader& in, std::vector<FeedOrder>& orders)
{
    std::size_t n = 0;
    if (!in.Count(n))
        return false;
    // A failed read leaves orders partly filled; Load reads into its own copies and drops them on
    // failure.
    orders.assign(n, FeedOrder{});
    for (FeedOrder& o : orders)
        if (!in.Number(o.trader, 0, kU32Max) || !in.Number(o.quantity, kI64Min, kI64Max) || !in.Number(o.price, kI32Min, kI32Max))
            return false;
    return true;
}

void WriteFigures(day::Writer& out, const IndexFigures& f)
{
    out.Text(f.name).Int(f.current).Int(f.high).Int(f.low).Int(f.open).Int(f.prevClose).Int(f.percentChange);
    // The indicator is written as an unsigned byte, so a negative char reads back within
    // ReadFigures' 0 to 255.
    out.Int(f.week52High).Int(f.week52Low).Int(f.upMoves).Int(f.downMoves).Real(f.marketCap).Int(uint8_t(f.indicator));
}

bool ReadFigures(day::Reader& in, IndexFigures& f)
{
    // The name is read with a limit of 64. The indicator is assigned even when a read failed, but
    // the caller then drops the whole read.
    int64_t indicator = 0;
    const bool ok = in.Text(f.name, 64) && in.Number(f.current, kI32Min, kI32Max) && in.Number(f.high, kI32Min, kI32Max) &&
                    in.Number(f.low, kI32Min, kI32Max) && in.Number(f.open, kI32Min, kI32Max) &&
                    in.Number(f.prevClose, kI32Min, kI32Max) && in.Number(f.percentChange, kI32Min, kI32Max) &&
                    in.Number(f.week52High, kI32Min, kI32Max) && in.Number(f.week52Low, kI32Min, kI32Max) &&
                    in.Number(f.upMoves, kI32Min, kI32Max) && in.Number(f.downMoves, kI32Min, kI32Max) && in.Real(f.marketCap) &&
                    in.Int(indicator, 0, 255);
    f.indicator = char(indicator);
    return ok;
}

void WriteQuote(day::Writer& out, const DemoFeed::Quote& q)
{
    // The field order here is the file's layout; ReadQuote must read the same fields in the same
    // order.
    out.Tag("book").Int(q.market).Int(q.token).Int(q.book).Int(q.auction);
    out.Int(q.close).Int(q.open).Int(q.high).Int(q.low).Int(q.last).Int(q.lastQty).Int(q.traded).Int(q.indicator);
    for (const FeedLevel& l : q.buy)
        WriteLevel(out, l);
    for (const FeedLevel& l : q.sell)
        WriteLevel(out, l);
    // quiet is written as 1 or 0 after the trade count and value.
    out.Int(q.lastTime).Int(q.trades).Real(q.value).Int(q.quiet ? 1 : 0);
    out.Int(int64_t(q.course.size()));
    for (const DemoFeed::Interval& i : q.course)
        out.Real(i.borrowQty).Real(i.lendQty).Real(i.tradedQty).Int(i.high).Int(i.low);
    WriteOrders(out, q.bookOrders[0]);
    WriteOrders(out, q.bookOrders[1]);
    const DemoFeed::AuctionLine& a = q.auctionLine;
    // The auction line is written for every book, so the layout stays the same whether a book is
    // an auction or not.
    out.Int(a.status).Int(a.initiator).Int(a.initiatorPrice).Int(a.initiatorQty).Int(a.price).Int(a.qty).Line();
}

bool ReadQuote(day::Reader& in, DemoFeed::Quote& q)
{
    int64_t quiet = 0;
    // Book types must lie between 1 and 7 and the market must be 0 or 1; a value out of range
    // fails the whole load.
    bool ok = in.Tag("book") && in.Number(q.market, 0, 1) && in.Number(q.token, 0, kU32Max) && in.Number(q.book, 1, 7) &&
              in.Number(q.auction, 0, 65535) && in.Number(q.close, kI32Min, kI32Max) && in.Number(q.open, kI32Min, kI32Max) &&
              in.Number(q.high, kI32Min, kI32Max) && in.Number(q.low, kI32Min, kI32Max) && in.Number(q.last, kI32Min, kI32Max) &&
              in.Number(q.lastQty, kI32Min, kI32Max) && in.Number(q.traded, kI64Min, kI64Max) && in.Number(q.indicator, 0, 255);
    for (FeedLevel& l : q.buy)
        ok = ok && ReadLevel(in, l);
    for (FeedLevel& l : q.sell)
        ok = ok && ReadLevel(in, l);
    ok = ok && in.Number(q.lastTime, 0, kU32Max) && in.Number(q.trades, kI64Min, kI64Max) && in.Real(q.value) && in.Int(quiet, 0, 1);
    q.quiet = quiet != 0;
    std::size_t intervals = 0;
    ok = ok && in.Count(intervals);
    // Nothing past the interval count is read once a field fails.
    if (!ok)
        return false;
    q.course.assign(intervals, DemoFeed::Interval{});
    for (DemoFeed::Interval& i : q.course)
        if (!in.Real(i.borrowQty) || !in.Real(i.lendQty) || !in.Real(i.tradedQty) || !in.Number(i.high, kI32Min, kI32Max) ||
            !in.Number(i.low, kI32Min, kI32Max))
            return false;
    DemoFeed::AuctionLine& a = q.auctionLine;
    // Reads the buy orders, sell orders and auction line in the order WriteQuote wrote them.
    return ReadOrders(in, q.bookOrders[0]) && ReadOrders(in, q.bookOrders[1]) && in.Number(a.status, 0, 65535) &&
           in.Number(a.initiator, 0, 65535) && in.Number(a.initiatorPrice, kI32Min, kI32Max) &&
           in.Number(a.initiatorQty, 0, kU32Max) && in.Number(a.price, kI32Min, kI32Max) && in.Number(a.qty, 0, kU32Max);
}

// An engine's state as text, through the standard stream operator, so it reads back with
// operator>>.
template <class Engine>
std::string EngineState(const Engine& e)
{
    std::ostringstream s;
    s << e;
    return s.str();
}

template <class Engine>
bool ReadEngine(day::Reader& in, Engine& e)
{
    // A state text longer than 64 KiB fails the read.
    std::string state;
    if (!in.Text(state, 64 * 1024))
        return false;
    std::istringstream s(state);
    // Parses into a fresh engine, so a text that fails leaves e untouched.
    Engine read;
    s >> read;
    if (s.fail())
        return false;
    // Assigning the read engine makes e draw exactly what the saved engine would have drawn next.
    e = read;
    return true;
}

// The books of two feeds are the same books: the same securities, books and auctions in order.
bool SameBooks(const std::vector<DemoFeed::Quote>& a, const std::vector<DemoFeed::Quote>& b)
{
    // Compares only which books these are (market, token, book, auction), not their figures.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].market != b[i].market || a[i].token != b[i].token || a[i].book != b[i].book || a[i].auction != b[i].auction)
            return false;
    return true;
}

} // namespace

void DemoFeed::Save(day::Writer& out) const
{
    // The file starts with the open, the last round's time and the round count, then both engines'
    // states.
    out.Tag("feed").Int(m_open).Int(m_last).Int(m_round).Line();
    out.Text(EngineState(m_random)).Line().Text(EngineState(m_bookRandom)).Line();
    // Each regular lot's line is followed by the quantity it had seen traded in its own book; the
    // further books have no such field.
    for (int m = 0; m < 2; ++m) {
        out.Tag("market").Int(m).Int(int64_t(m_quotes[m].size())).Int(int64_t(m_others[m].size())).Line();
        for (size_t i = 0; i < m_quotes[m].size(); ++i) {
            WriteQuote(out, m_quotes[m][i]);
            // seenTraded has one entry per regular lot; the constructor and Track grow the two
            // vectors together.
            out.Int(m_seenTraded[m][i]).Line();
        }
        for (const Quote& b : m_others[m])
            WriteQuote(out, b);
    }
    // The index count must match the feed that loads it, and each index carries its course of
    // points with the figures at each.
    out.Tag("indices").Int(int64_t(m_indices.size())).Line();
    for (const Index& i : m_indices) {
        WriteFigures(out, i.figures);
        out.Int(int64_t(i.points.size())).Line();
        // The count written is points.size(); points and minutes are always the same length, so
        // the loop writes that many points.
        for (size_t k = 0; k < i.points.size() && k < i.minutes.size(); ++k) {
            out.Int(i.points[k].first).Int(i.points[k].second);
            WriteFigures(out, i.minutes[k]);
            out.Line();
        }
    }
    out.Tag("end-feed").Line();
}

// Reads a saved day into local copies and replaces this feed's state only once the whole day, up
// to end-feed, has been read. Any failure returns false and leaves the feed as it was.
bool DemoFeed::Load(day::Reader& in)
{
    int64_t open = 0, last = 0, round = 0;
    if (!in.Tag("feed") || !in.Int(open, 0, kU32Max) || !in.Int(last, 0, kU32Max) || !in.Int(round, 0, kI32Max))
        return false;
    // These are copies, so a failed read of either engine changes nothing.
    std::mt19937 random = m_random, bookRandom = m_bookRandom;
    if (!ReadEngine(in, random) || !ReadEngine(in, bookRandom))
        return false;
    std::vector<Quote> quotes[2], others[2];
    std::vector<int64_t> seen[2];
    for (int m = 0; m < 2; ++m) {
        int64_t market = 0;
        std::size_t regular = 0, further = 0;
        // Requiring market to lie between m and m means the markets must come in order, 0 then 1.
        if (!in.Tag("market") || !in.Int(market, m, m) || !in.Count(regular) || !in.Count(further))
            return false;
        quotes[m].resize(regular);
        seen[m].resize(regular);
        for (size_t i = 0; i < regular; ++i)
            if (!ReadQuote(in, quotes[m][i]) || !in.Number(seen[m][i], kI64Min, kI64Max))
                return false;
        others[m].resize(further);
        for (Quote& b : others[m])
            if (!ReadQuote(in, b))
                return false;
    }
    // The books the feed was made with, and those it tracked since (lending securities whose
    // book came to life): the saved day's regular lots start with the same securities.
    for (int m = 0; m < 2; ++m) {
        // The saved regular lots may go beyond the ones this feed was made with (lending lots
        // tracked later), but must begin with them in the same order. The further books must match
        // exactly.
        if (quotes[m].size() < m_quotes[m].size() ||
            !SameBooks(m_quotes[m], std::vector<Quote>(quotes[m].begin(), quotes[m].begin() + std::ptrdiff_t(m_quotes[m].size()))) ||
            !SameBooks(m_others[m], others[m]))
            return false;
    }
    std::size_t count = 0;
    // A saved day with a different number of indices is refused.
    if (!in.Tag("indices") || !in.Count(count) || count != m_indices.size())
        return false;
    std::vector<Index> indices(count);
    for (Index& i : indices) {
        std::size_t points = 0;
        if (!ReadFigures(in, i.figures) || !in.Count(points))
            return false;
        i.points.resize(points);
        i.minutes.resize(points);
        for (size_t k = 0; k < points; ++k)
            if (!in.Number(i.points[k].first, 0, kU32Max) || !in.Number(i.points[k].second, kI32Min, kI32Max) ||
                !ReadFigures(in, i.minutes[k]))
                return false;
    }
    // Without the closing tag the day is treated as unreadable.
    if (!in.Tag("end-feed"))
        return false;
    // Only now does the saved state replace this feed's, including any tracked lots beyond those
    // it was made with.
    for (int m = 0; m < 2; ++m) {
        m_quotes[m] = std::move(quotes[m]);
        m_seenTraded[m] = std::move(seen[m]);
        m_others[m] = std::move(others[m]);
    }
    m_indices = std::move(indices);
    m_open = uint32_t(open);
    m_last = uint32_t(last);
    m_round = int(round);
    m_random = random;
    m_bookRandom = bookRandom;
    m_statusChanged.clear();
    return true;
}

} // namespace testhost
