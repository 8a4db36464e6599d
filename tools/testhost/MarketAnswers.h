#pragma once
// The host's answers about a security's market, made from the figures the feed last broadcast
// for it, so that every inquiry shows what the broadcasts showed: market inquiry (1001), market
// by price (1021), market by order (1011), a market watch's snapshot (1131), snap quote (1121),
// active securities (1071) and market movement (1101). A listed security the feed does not
// follow has no orders and no trades today: its figures are yesterday's close alone.
#include "DemoFeed.h"
#include "MarketByOrderService.h"
#include "MarketInquiryService.h"
#include "MarketWatchFeed.h"
#include "SecuritiesService.h"

#include <cstdint>
#include <vector>

namespace testhost::answers {

// The figures of a book of a listed security nobody quoted or traded today.
DemoFeed::Quote QuietQuote(int market, uint32_t token, int16_t book = DemoFeed::kRegularLot, uint16_t auction = 0);
// The book a request names by its market type (1 normal, 2 odd lot, 3 retail debt; any other
// asks for the regular lot).
int16_t BookOfMarketType(int marketType);

MarketQuote MarketInquiryOf(const DemoFeed::Quote& q);
SnapshotQuote SnapshotOf(const DemoFeed::Quote& q);
HostSnapQuote SnapQuoteOf(const DemoFeed::Quote& q);
// Null traded quantity: the security is not active today and has no record.
HostActiveSecurity ActiveOf(const DemoFeed::Quote& q);
// The day's course from the session's open `open`: every interval, then the day's totals.
HostMovement MovementOf(const DemoFeed::Quote& q, uint32_t open);
// The book's first orders and the day's figures, as the market-by-order answer carries them.
std::vector<MarketByOrderService::Order> OrdersOf(const DemoFeed::Quote& q);
MarketByOrderService::Figures FiguresOf(const DemoFeed::Quote& q);
// The market-by-price book of a book's orders (each side best first): a level for each price,
// its orders counted and their quantities added; nothing traded.
DepthBook DepthOfOrders(uint32_t token, int16_t book, uint16_t auction, const std::vector<MarketByOrderService::Order>& orders);

} // namespace testhost::answers
