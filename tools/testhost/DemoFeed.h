#pragma once
// The demo exchange's market data: prices of the first demo securities of each market that
// move a little every round (a bounded random walk inside the demo price band 90.00-110.00,
// best buy below best sell, a last traded price inside the touch, traded volumes that only
// grow), and the broadcasts a terminal reads for them: market watch updates, best prices,
// depth with the order book, trade tickers, index values and the auctions' records and status.
// Where the order service keeps a real book for a lending security, its levels and trades are
// shown instead of made-up ones.
// Besides its regular lot, each of the first capital-market securities has further books of its
// own, each with its own orders, trades and figures: an odd lot and a retail-debt book where
// other members' orders rest around the regular lot's touch and trade now and then, and
// auctions (book 7, each with its number) where other members compete with the auction's
// initiator. The lending market trades in its regular lot alone.
// The feed keeps the day's course of every security and index it moves since the session's open
// (made up for the time before the demo started), so that the windows that show a day's course
// and the host's answers read the same figures the broadcasts carried.
#include "AuctionService.h"
#include "DemoDay.h"
#include "DepthService.h"
#include "TestHost.h"
#include "TickerFeed.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

// One price of one side of a book.
struct FeedLevel
{
    int32_t price = 0;    // hundredths
    int64_t quantity = 0;
    int16_t orders = 0;
};

// One resting order of a book: who entered it, what remains of it, its price.
struct FeedOrder
{
    uint32_t trader = 0;
    int64_t quantity = 0;
    int32_t price = 0;
};

// A security's order book as the order service holds it.
struct FeedBook
{
    std::vector<FeedLevel> buy, sell; // best first
    // The resting orders of the levels above, best price first and the earliest first within it.
    std::vector<FeedOrder> buyOrders, sellOrders;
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
    // The day's course is kept in intervals of this many minutes from the session's open.
    static constexpr int kIntervalMinutes = 15;
    // The demo securities' lifetime range.
    static constexpr int32_t kLifetimeHigh = 12000, kLifetimeLow = 8000;
    // The books: the regular lot, and the capital market's further ones.
    static constexpr int16_t kRegularLot = 1, kOddLot = 5, kRetailDebt = 6, kAuction = 7;
    // The other members whose orders rest in the further books (trader ids from these on).
    static constexpr uint32_t kAuctionTraders = 7101, kOddLotTraders = 7201, kRetailDebtTraders = 7301;
    // Every auction's settlement period.
    static constexpr uint16_t kAuctionSettlement = 3;

    // One interval of a security's day.
    struct Interval
    {
        double borrowQty = 0, lendQty = 0, tradedQty = 0; // orders entered and trades
        int32_t high = 0, low = 0;                        // 0 while nothing traded in it
    };

    // An auction book's own line: its state, who started it and what it would trade now.
    struct AuctionLine
    {
        uint16_t status = 0;        // 1 to 7 (the letters A P C S M F X)
        uint16_t initiator = 0;     // 1 a buyer started it, 2 a seller
        int32_t initiatorPrice = 0; // hundredths
        uint32_t initiatorQty = 0;
        int32_t price = 0;          // the auction's price now (0 while nobody meets the initiator)
        uint32_t qty = 0;           // and the quantity it would trade at it
    };

    // One book of a security and its figures as last broadcast.
    struct Quote
    {
        int market = 0;
        uint32_t token = 0;
        int16_t book = kRegularLot;
        uint16_t auction = 0;   // the auction's number in the auction book, else 0
        int32_t close = kClose, open = 0, high = 0, low = 0, last = 0;
        int32_t lastQty = 0;    // of this round's trade; 0 when nothing traded
        int64_t traded = 0;
        uint8_t indicator = 0;  // 0x80 the last trade was up, 0x40 down
        FeedLevel buy[kLevels], sell[kLevels];
        uint32_t lastTime = 0;  // host time of the last trade; 0 before the first
        int64_t trades = 0;     // number of trades today
        double value = 0;       // traded value today, rupees
        std::vector<Interval> course; // from the session's open (the regular lot's)
        // Not moved by the feed: it shows its book alone, and trades only when the book does.
        bool quiet = false;
        // The real resting orders of the book's own levels (buy, sell), as FeedBook gives them;
        // the levels behind them are other members' quotes.
        std::vector<FeedOrder> bookOrders[2];
        AuctionLine auctionLine; // the auction book's
    };

    // An index and its day: one point a minute from the open, the last one the current value.
    struct Index
    {
        IndexFigures figures;
        std::vector<std::pair<uint32_t, int32_t>> points; // host time, hundredths
        std::vector<IndexFigures> minutes;                 // the figures at each point
    };

    // Which of the capital market's securities (by their place in the tokens given) have which
    // further books.
    struct BookPlan
    {
        size_t oddLots = 3;     // the first this many have an odd lot
        size_t retailDebts = 1; // and a retail-debt book
        // (place, auction number): two auctions of the first security, three of the second, two
        // of the third; seven in all, a full page of the auction inquiry and a second one.
        std::vector<std::pair<size_t, uint16_t>> auctions{{0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}};
    };

    // One of the first orders of a side, as the depth broadcast lists them.
    using BookOrder = FeedOrder;

    // Answers the real book of a token; false when the token has none.
    using BookSource = std::function<bool(uint32_t token, FeedBook& book)>;

    // The tokens of each market (capital market first) whose prices the feed moves, in their
    // regular lots alone.
    explicit DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed = 48);
    // The same with the further books of `plan` (BookPlan{}: the demo exchange's).
    DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed, const BookPlan& plan);

    void SetBookSource(BookSource source) { m_books = std::move(source); }
    // The symbol and series a security is listed by, which the auction status broadcast names.
    void SetName(int market, uint32_t token, const std::string& symbol, const std::string& series);
    // The day up to `now`: the course since the session's open made up minute by minute, as the
    // feed would have moved it. Call once, after the book source is set.
    void Open(uint32_t now);
    // One round at host time `now`: every security's prices move and the round's trades join
    // the day's course (0: outside any day, nothing is kept).
    void Step(uint32_t now = 0);
    // The day kept since it was written (Save) carried on to `now`: the minutes it missed made
    // up one by one as Open makes up the morning.
    void Resume(uint32_t now);
    // The host time the feed's day reached (the last round, or the last minute made up).
    uint32_t LastTime() const { return m_last; }
    // The whole day the feed keeps (every book with its orders and course, every index, the
    // state of its random sequences), to be read back by Load into a feed made with the same
    // tokens and plan; false when what is read is not such a day (the feed is then unchanged).
    void Save(day::Writer& out) const;
    bool Load(day::Reader& in);
    // Follows a security the feed does not move from now on (its book and trades only).
    void Track(int market, uint32_t token);
    // The security's regular lot as last broadcast; null when the feed does not follow it.
    const Quote* Find(int market, uint32_t token) const;
    // One book of a security (the auction book by its number); null when it has none.
    const Quote* Find(int market, uint32_t token, int16_t book, uint16_t auction) const;
    const std::vector<Index>& Indices() const { return m_indices; }
    // The day so far of every index as index broadcasts: one a minute since the open, each at
    // its minute's time with the figures of that minute, the indices in their broadcast order,
    // oldest minute first.
    std::vector<Bytes> IndexCourse() const;
    // The session's open of the day the feed keeps (0 before Open).
    uint32_t SessionOpen() const { return m_open; }
    // The round's broadcasts of a market (internal form) at host time `hostTime`.
    std::vector<Bytes> Messages(int market, uint32_t hostTime) const;
    // The book's figures as the depth broadcasts and the market-by-price answer carry them; a
    // trade of a round stepped without a time took place at `hostTime`.
    static DepthBook BookOf(const Quote& q, uint32_t hostTime = 0);
    // The first five orders of a side (1 buy, 2 sell), best first: a level of the book's own
    // lists its resting orders; another member's quote of n orders is n entries that share its
    // quantity.
    static std::vector<BookOrder> FirstOrders(const Quote& q, int side);
    // The messages grouped so that each group fits one datagram the terminal takes (1,024 bytes).
    static std::vector<std::vector<Bytes>> Datagrams(const std::vector<Bytes>& messages);
    // The market type (1 normal, 2 odd lot, 3 retail debt, 4 auction) of a book.
    static int16_t MarketTypeOf(int16_t book);
    // An auction book as the auction inquiry lists it and its record broadcast carries it (the
    // symbol and series left to the caller).
    static Auction AuctionOf(const Quote& q);

    // The regular lots of a market, one a security in the order of the tokens given.
    const std::vector<Quote>& Quotes(int market) const { return m_quotes[market == 0 ? 0 : 1]; }
    // The further books of a market: by security, then book, then auction number.
    const std::vector<Quote>& OtherBooks(int market) const { return m_others[market == 0 ? 0 : 1]; }
    int Round() const { return m_round; }

private:
    void Advance(Quote& q, int64_t& seenTraded, uint32_t now);
    void MoveWalk(Quote& q);
    void FollowBook(Quote& q, const FeedBook& book);
    void MoveIndices(uint32_t now);
    // The round's trade and orders, in the interval of `now`.
    void Record(Quote& q, uint32_t now, int32_t quantity);
    int Ticks(int low, int high);
    // The further books of every security, after its regular lot moved.
    void MoveOtherBooks(int market, uint32_t now);
    // An odd lot or retail-debt book: other members' orders around the regular lot's touch, some
    // of which trade.
    void MoveSideBook(Quote& b, const Quote& regular);
    // An auction: other members' orders against the initiator's.
    void MoveAuction(Quote& b);
    // The round's trade of `b` joins its figures.
    static void Trade(Quote& b, uint32_t now);
    int BookTicks(int low, int high);

    std::vector<Quote> m_quotes[2];
    std::vector<int64_t> m_seenTraded[2];
    std::vector<Quote> m_others[2];
    // The auctions whose status changed in the last round.
    std::vector<size_t> m_statusChanged;
    std::vector<Index> m_indices;
    std::map<std::pair<int, uint32_t>, std::pair<std::string, std::string>> m_names;
    uint32_t m_open = 0;
    uint32_t m_last = 0;
    BookSource m_books;
    std::mt19937 m_random;
    // The further books draw from their own sequence, so that the regular lots move as they
    // would without them.
    std::mt19937 m_bookRandom;
    int m_round = 0;
};

} // namespace testhost
