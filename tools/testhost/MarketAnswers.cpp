/*
 * Turns the quote the demo feed last broadcast for a book into the record of each inquiry's
 * answer, so every answer repeats what the broadcasts showed. Each converter reads one
 * DemoFeed::Quote. The best buy and sell come from level 0 of its buy and sell arrays, and the
 * traders from DemoFeed::FirstOrders. DepthOfOrders instead builds a market-by-price book from a
 * list of orders.
 */
#include "MarketAnswers.h"

#include <algorithm>

namespace testhost::answers {

namespace {

// The change from yesterday's close; none while nothing traded.
int32_t ChangeOf(const DemoFeed::Quote& q) { return q.last > 0 ? q.last - q.close : 0; }

} // namespace

// Only the book's identity is filled in and quiet is set; every figure keeps whatever Quote's own
// initialisation gives it.
DemoFeed::Quote QuietQuote(int market, uint32_t token, int16_t book, uint16_t auction)
{
    DemoFeed::Quote q;
    q.market = market;
    q.token = token;
    q.book = book;
    q.auction = auction;
    q.quiet = true;
    return q;
}

int16_t BookOfMarketType(int marketType)
{
    // Market types 2 and 3 select the odd-lot and retail-debt books; 1 and every other value fall
    // to the regular lot.
    switch (marketType) {
    case 2: return DemoFeed::kOddLot;
    case 3: return DemoFeed::kRetailDebt;
    default: return DemoFeed::kRegularLot;
    }
}

MarketQuote MarketInquiryOf(const DemoFeed::Quote& q)
{
    MarketQuote m;
    m.token = q.token;
    m.marketType = uint16_t(DemoFeed::MarketTypeOf(q.book));
    m.status = 2;
    m.tradedQty = q.traded;
    m.lastPrice = q.last;
    // Follows the sign of ChangeOf, so a quote that has not traded (last 0) shows a blank
    // indicator.
    m.changeInd = ChangeOf(q) > 0 ? '+' : ChangeOf(q) < 0 ? '-' : ' ';
    // Percent in hundredths: last 10025 against close 10000 gives 25 * 10000 / 10000 = 25, that is
    // 0.25 percent. The product is taken in 64 bits before the division.
    m.percent = int16_t(int64_t(ChangeOf(q)) * 10000 / q.close);
    // A negative last quantity is sent as 0 instead of wrapping in the unsigned field.
    m.lastQty = uint32_t(q.lastQty > 0 ? q.lastQty : 0);
    m.lastTime = q.lastTime;
    m.close = q.close;
    m.open = q.open;
    m.high = q.high;
    m.low = q.low;
    m.yearHigh = DemoFeed::kLifetimeHigh;
    m.yearLow = DemoFeed::kLifetimeLow;
    // The traders come from each side's first order, and an empty side reports trader 0. Price and
    // quantity still come from the top depth level.
    const auto buys = DemoFeed::FirstOrders(q, 1), sells = DemoFeed::FirstOrders(q, 2);
    m.buyTrader = buys.empty() ? 0 : buys.front().trader;
    m.buyPrice = q.buy[0].price;
    m.buyQty = q.buy[0].quantity;
    m.sellTrader = sells.empty() ? 0 : sells.front().trader;
    m.sellPrice = q.sell[0].price;
    m.sellQty = q.sell[0].quantity;
    return m;
}

SnapshotQuote SnapshotOf(const DemoFeed::Quote& q)
{
    SnapshotQuote s;
    s.indicator = q.indicator;
    s.buyVolume = uint32_t(q.buy[0].quantity);
    s.buyPrice = q.buy[0].price;
    s.sellVolume = uint32_t(q.sell[0].quantity);
    s.sellPrice = q.sell[0].price;
    s.lastTradedPrice = q.last;
    return s;
}

HostSnapQuote SnapQuoteOf(const DemoFeed::Quote& q)
{
    HostSnapQuote s;
    s.status = 2;
    s.indicator = q.indicator;
    s.buyQty = uint32_t(q.buy[0].quantity);
    s.buyPrice = q.buy[0].price;
    s.sellQty = uint32_t(q.sell[0].quantity);
    s.sellPrice = q.sell[0].price;
    s.lastTradedPrice = q.last;
    return s;
}

HostActiveSecurity ActiveOf(const DemoFeed::Quote& q)
{
    HostActiveSecurity a;
    a.token = int32_t(q.token);
    a.tradedValue = q.value;
    a.tradedQty = uint32_t(q.traded);
    a.trades = uint32_t(q.trades);
    a.open = q.open;
    a.high = q.high;
    a.low = q.low;
    return a;
}

HostMovement MovementOf(const DemoFeed::Quote& q, uint32_t open)
{
    HostMovement m;
    m.startTime = open;
    m.intervalMinutes = DemoFeed::kIntervalMinutes;
    m.open = q.open;
    m.lastTradedPrice = q.last;
    // The day record sums the three quantities over every interval but takes its high and low from
    // the quote, not from the intervals. It is appended after the interval records, which are
    // numbered from 0.
    HostInterval day;
    day.kind = 0;
    day.high = q.high;
    day.low = q.low;
    for (size_t i = 0; i < q.course.size(); ++i) {
        const DemoFeed::Interval& c = q.course[i];
        day.borrowQty += c.borrowQty;
        day.lendQty += c.lendQty;
        day.tradedQty += c.tradedQty;
        HostInterval h;
        h.kind = 1;
        h.number = int16_t(i);
        h.borrowQty = c.borrowQty;
        h.lendQty = c.lendQty;
        h.tradedQty = c.tradedQty;
        h.high = c.high;
        h.low = c.low;
        m.records.push_back(h);
    }
    m.records.push_back(day);
    return m;
}

std::vector<MarketByOrderService::Order> OrdersOf(const DemoFeed::Quote& q)
{
    std::vector<MarketByOrderService::Order> out;
    // Buys first, then sells, each in the order FirstOrders gives; flags and minimum fill are
    // always sent as 0.
    for (int side = 1; side <= 2; ++side)
        for (const DemoFeed::BookOrder& o : DemoFeed::FirstOrders(q, side))
            out.push_back({int16_t(side), o.trader, uint32_t(o.quantity), o.price, 0, 0});
    return out;
}

MarketByOrderService::Figures FiguresOf(const DemoFeed::Quote& q)
{
    // Average price, net change, percent change, the auction fields and the side totals come from
    // the depth book BookOf derives; the rest comes straight from the quote.
    const DepthBook b = DemoFeed::BookOf(q);
    MarketByOrderService::Figures f;
    f.lastPrice = q.last;
    f.highPrice = q.high;
    f.lowPrice = q.low;
    f.avgPrice = b.avgTradePrice;
    f.percentChange = b.percentChange;
    f.tradedQty = q.traded;
    f.netChange = b.netChange;
    f.auctionStatus = b.auctionStatus;
    f.initiatorSide = b.initiatorSide;
    f.initiatorPrice = uint32_t(b.initiatorPrice);
    f.initiatorQty = b.initiatorQty;
    f.auctionPrice = uint32_t(b.auctionPrice);
    f.auctionQty = b.auctionQty;
    // The totals of the book's five levels, as its depth broadcast carries them.
    f.totalBuyQty = b.totalBuyQty;
    f.totalSellQty = b.totalSellQty;
    return f;
}

DepthBook DepthOfOrders(uint32_t token, int16_t book, uint16_t auction, const std::vector<MarketByOrderService::Order>& orders)
{
    DepthBook d;
    d.token = token;
    d.bookType = book;
    d.auctionNo = auction;
    d.netChange = ' ';
    for (int side = 1; side <= 2; ++side) {
        DepthLevel* levels = side == 1 ? d.buy : d.sell;
        double& total = side == 1 ? d.totalBuyQty : d.totalSellQty;
        int used = 0;
        for (const MarketByOrderService::Order& o : orders) {
            if (o.side != side)
                continue;
            // The side's total counts every order, including those past the fifth level, which get
            // no level of their own.
            total += double(o.qty);
            // A level merges only with the one just before it, so orders of equal price must be
            // adjacent, as they are when each side arrives best first. Buys at 100, 100 and 99
            // give level 100 with 2 orders and their quantities added, then level 99 with 1 order.
            if (used > 0 && levels[used - 1].price == o.price) {
                levels[used - 1].quantity += o.qty;
                ++levels[used - 1].orders;
            } else if (used < 5) {
                levels[used++] = {int64_t(o.qty), o.price, 1, 0};
            }
        }
    }
    return d;
}

} // namespace testhost::answers
