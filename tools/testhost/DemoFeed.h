#pragma once
// The demo exchange's market data: prices of the first demo securities of each market that
// move a little every round (a bounded random walk inside the demo price band 90.00-110.00,
// best buy below best sell, a last traded price inside the touch, traded volumes that only
// grow), and the broadcasts a terminal reads for them: market watch updates, best prices,
// depth with the order book, trade tickers and index values. Where the order service keeps a
// real book for a lending security, its levels and trades are shown instead of made-up ones.
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace testhost {

// One price of one side of a book.
struct FeedLevel
{
    int32_t price = 0;    // hundredths
    int64_t quantity = 0;
    int16_t orders = 0;
};

// A security's order book as the order service holds it.
struct FeedBook
{
    std::vector<FeedLevel> buy, sell; // best first
    int64_t tradedQty = 0;            // traded in this book since the start
    int32_t lastPrice = 0;            // price of the last trade; 0 before the first
};

class DemoFeed
{
public:
    static constexpr int32_t kBandLow = 9000, kBandHigh = 11000; // the demo securities' price range
    static constexpr int32_t kTick = 5;
    static constexpr int32_t kClose = 10000;                      // yesterday's close of every one
    static constexpr int kLevels = 5;

    struct Quote
    {
        int market = 0;
        uint32_t token = 0;
        int32_t close = kClose, open = 0, high = 0, low = 0, last = 0;
        int32_t lastQty = 0;    // of this round's trade; 0 when nothing traded
        int64_t traded = 0;
        uint8_t indicator = 0;  // 0x80 the last trade was up, 0x40 down
        FeedLevel buy[kLevels], sell[kLevels];
    };

    // Answers the real book of a token; false when the token has none.
    using BookSource = std::function<bool(uint32_t token, FeedBook& book)>;

    // The tokens of each market (capital market first) whose prices the feed moves.
    explicit DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed = 48);

    void SetBookSource(BookSource source) { m_books = std::move(source); }
    // One round: every security's prices move.
    void Step();
    // The round's broadcasts of a market (internal form) at host time `hostTime`.
    std::vector<Bytes> Messages(int market, uint32_t hostTime) const;
    // The messages grouped so that each group fits one datagram the terminal takes (1,024 bytes).
    static std::vector<std::vector<Bytes>> Datagrams(const std::vector<Bytes>& messages);

    const std::vector<Quote>& Quotes(int market) const { return m_quotes[market == 0 ? 0 : 1]; }
    int Round() const { return m_round; }

private:
    void MoveWalk(Quote& q);
    void FollowBook(Quote& q, const FeedBook& book);
    int Ticks(int low, int high);

    std::vector<Quote> m_quotes[2];
    std::vector<int64_t> m_seenTraded[2];
    BookSource m_books;
    std::mt19937 m_random;
    int m_round = 0;
};

} // namespace testhost
