/*
 * Builds the exchange's market-depth messages and answers the market-by-price inquiry. One writer
 * fills a security's figures into any of three layouts per market, steered by offset tables, so
 * Reply, Depth and BestPrices differ only in message code, size and where each record starts.
 * Market 0 is the capital market and any other value the lending market. OnRequest counts each
 * question, then answers from the installed Source if there is one, otherwise from the books
 * SetBook stored under market, token and book type; one mutex guards those books, the source and
 * the count.
 */
#include "DepthService.h"

#include "MarketWatchFeed.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <cstring>
#include <string>

namespace testhost {

namespace {

// Where the figures of one security start and lie in each layout (token first). The last
// trade's quantity and time follow the percentage change; the closing and opening prices, which
// the reply does not carry (0), come before the high.
struct Places {
    // Byte offsets of each field in one layout. Only auctionNo and closing are tested for zero,
    // meaning the layout has no auction block or no closing and opening prices; a token offset of
    // 0 is a real position, since the records start with it.
    size_t size, token, tradedQty, lastTradePrice, avgTradePrice, auctionNo, priceBook, totals, closing, high;
};
// Reply, depth broadcast and best-price record of the capital market, then the lending market.
constexpr Places kReplyPlaces[2] = {{266, 38, 46, 54, 72, 0, 76, 236, 0, 258}, {222, 38, 46, 50, 68, 0, 72, 192, 0, 214}};
// In every layout the totals follow the ten price levels directly, e.g. 278 + 10 × 16 = 438 here,
// and the size ends just past the high and low, 468 + 8 = 476.
constexpr Places kDepthPlaces[2] = {{476, 38, 46, 54, 72, 76, 278, 438, 460, 468},
                                    {432, 38, 46, 50, 68, 72, 274, 394, 416, 424}};
constexpr Places kRecordPlaces[2] = {{258, 0, 8, 16, 34, 38, 60, 220, 242, 250},
                                     {214, 0, 8, 12, 30, 34, 56, 176, 198, 206}};

// Every quantity field branches on cm because the capital market carries quantities as 64-bit
// integers, while the lending market uses 32-bit quantities and doubles for the two totals.
void WriteFigures(uint8_t* base, size_t room, int market, const Places& p, const DepthBook& b)
{
    hostmsg::ByteWriter w(base, room);
    const bool cm = market == 0;
    w.U32(p.token, b.token).I16(p.token + 4, b.bookType);
    if (cm)
        w.I64(p.tradedQty, b.tradedQty);
    else
        w.I32(p.tradedQty, int32_t(b.tradedQty));
    w.I32(p.lastTradePrice, b.lastTradePrice);
    // The net-change sign takes one byte; the percentage change starts at +6, so +5 is left
    // unwritten.
    base[p.lastTradePrice + 4] = uint8_t(b.netChange);
    w.I32(p.lastTradePrice + 6, b.percentChange);
    w.I32(p.lastTradePrice + 10, b.lastTradeQty).U32(p.lastTradePrice + 14, b.lastTradeTime);
    w.I32(p.avgTradePrice, b.avgTradePrice);
    if (p.auctionNo) {
        w.U16(p.auctionNo, b.auctionNo).U16(p.auctionNo + 2, b.auctionStatus).U16(p.auctionNo + 4, b.initiatorSide);
        w.I32(p.auctionNo + 6, b.initiatorPrice).U32(p.auctionNo + 10, b.initiatorQty);
        w.I32(p.auctionNo + 14, b.auctionPrice).U32(p.auctionNo + 18, b.auctionQty);
    }
    const size_t levelSize = cm ? 16 : 12;
    // Slots 0 to 4 hold the five buy levels and 5 to 9 the five sell levels, each levelSize long:
    // quantity, then price, order count and marker.
    for (int i = 0; i < 10; ++i) {
        const DepthLevel& l = i < 5 ? b.buy[i] : b.sell[i - 5];
        const size_t at = p.priceBook + size_t(i) * levelSize;
        if (cm)
            w.I64(at, l.quantity);
        else
            w.I32(at, int32_t(l.quantity));
        const size_t q = cm ? 8 : 4;
        w.I32(at + q, l.price).I16(at + q + 4, l.orders).I16(at + q + 6, l.marker);
    }
    w.I16(p.totals, b.totalBuyFlag).I16(p.totals + 2, b.totalSellFlag);
    if (cm)
        w.I64(p.totals + 4, int64_t(b.totalBuyQty)).I64(p.totals + 12, int64_t(b.totalSellQty));
    else
        w.F64(p.totals + 4, b.totalBuyQty).F64(p.totals + 12, b.totalSellQty);
    if (p.closing)
        w.I32(p.closing, b.closePrice).I32(p.closing + 4, b.openPrice);
    w.I32(p.high, b.highPrice).I32(p.high + 4, b.lowPrice);
}

} // namespace

Bytes DepthService::Reply(int market, const DepthBook& book, int16_t error)
{
    const Places& p = kReplyPlaces[market == 0 ? 0 : 1];
    if (error != 0) {
        // An error reply is 178 bytes whatever the market: the 128-byte text field at 50 is
        // blanked with spaces and the message laid over its start without a terminator.
        Bytes e = TestHost::MakeMessage(kReply, 178, error);
        std::memset(e.data() + 50, ' ', 128);
        const std::string text = "Security not available. Try later";
        std::memcpy(e.data() + 50, text.data(), text.size());
        return e;
    }
    Bytes m = TestHost::MakeMessage(kReply, int(p.size));
    WriteFigures(m.data(), m.size(), market, p, book);
    return m;
}

Bytes DepthService::Depth(int market, const DepthBook& book, int16_t code)
{
    const Places& p = kDepthPlaces[market == 0 ? 0 : 1];
    Bytes m = TestHost::MakeMessage(code, int(p.size));
    WriteFigures(m.data(), m.size(), market, p, book);
    return m;
}

Bytes DepthService::BestPrices(int market, const std::vector<DepthBook>& books, int declared, int16_t code)
{
    const Places& p = kRecordPlaces[market == 0 ? 0 : 1];
    // Records start at 40, after the count at 38; three lending books make 40 + 3 × 214 = 682
    // bytes. A declared count other than -1 is written as given, whatever the number of records.
    Bytes m = TestHost::MakeMessage(code, int(40 + books.size() * p.size));
    hostmsg::ByteWriter(m).I16(38, int16_t(declared == -1 ? int(books.size()) : declared));
    for (size_t i = 0; i < books.size(); ++i)
        WriteFigures(m.data() + 40 + i * p.size, p.size, market, p, books[i]);
    return m;
}

Bytes DepthService::TradingStatus(int market, uint32_t token, int16_t status, bool shortLayout)
{
    if (market != 0) {
        Bytes m = TestHost::MakeMessage(18720, 120);
        hostmsg::ByteWriter(m).U32(38, token).I16(90, status);
        return m;
    }
    // The older capital-market form lacks the two bytes at 86: every later field is two earlier.
    const size_t shift = shortLayout ? 2 : 0;
    Bytes m = TestHost::MakeMessage(7305, shortLayout ? 254 : 256);
    hostmsg::ByteWriter w(m);
    w.U32(38, token);
    // All four fields get the same status; the short layout moves them to 90 through 102.
    for (size_t at : {92, 96, 100, 104})
        w.I16(at - shift, status);
    return m;
}

Bytes DepthService::SecurityOpen(int market, uint32_t token)
{
    Bytes m = TestHost::MakeMessage(market == 0 ? 6013 : 18120, 60);
    hostmsg::ByteWriter(m).U32(50, token);
    return m;
}

bool DepthService::Broadcast(TestHost& host, uint16_t port, int market, const std::vector<Bytes>& messages)
{
    return MarketWatchFeed::Broadcast(host, port, market, messages);
}

DepthBook DepthService::DemoBook(int market)
{
    DepthBook b;
    b.token = market == 0 ? 1 : 150001;
    b.bookType = 1;
    b.tradedQty = 12500;
    b.lastTradePrice = 10025;
    b.netChange = '+';
    b.percentChange = 125;
    b.avgTradePrice = 10010;
    for (int i = 0; i < 5; ++i) {
        // Buys step down from 10000 to 9900 with 100 to 500, sells up from 10050 to 10150 with 150
        // to 750, so the totals below are the sums 1500 and 2250.
        b.buy[i] = {int64_t(100 * (i + 1)), 10000 - 25 * i, int16_t(i + 1), 0};
        b.sell[i] = {int64_t(150 * (i + 1)), 10050 + 25 * i, int16_t(i + 2), 0};
    }
    b.totalBuyQty = 1500;
    b.totalSellQty = 2250;
    b.highPrice = 10100;
    b.lowPrice = 9900;
    return b;
}

void DepthService::Install(TestHost& host)
{
    host.SetHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void DepthService::SetBook(int market, const DepthBook& book)
{
    std::lock_guard lock(m_mutex);
    m_books[{market, book.token, book.bookType}] = book;
}

void DepthService::SetSource(Source source)
{
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

int DepthService::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

std::vector<Bytes> DepthService::OnRequest(const ReceivedRequest& request)
{
    Source source;
    {
        std::lock_guard lock(m_mutex);
        ++m_questions;
        // The source is copied under the lock and called after it is released, so it may take its
        // own locks without holding up SetBook or Questions.
        source = m_source;
    }
    hostmsg::ByteReader in(request.message.data(), request.message.size());
    const uint32_t token = in.U32(38);
    const int16_t book = in.I16(42);
    // A request shorter than 46 bytes asks with auction 0; one too short for the token or book
    // fails Ok and gets the 16012 refusal.
    const uint16_t auction = request.message.size() >= 46 ? in.U16(44) : 0;
    if (!in.Ok())
        return {Reply(request.market, DepthBook{}, kNoFigures)};
    // Once a source is set the stored books are never consulted, and its nullopt is refused like a
    // book missing from the map.
    if (source) {
        auto live = source(request.market, token, book, auction);
        return {live ? Reply(request.market, *live) : Reply(request.market, DepthBook{}, kNoFigures)};
    }
    std::lock_guard lock(m_mutex);
    auto it = m_books.find({request.market, token, book});
    if (it == m_books.end())
        return {Reply(request.market, DepthBook{}, kNoFigures)};
    return {Reply(request.market, it->second)};
}

} // namespace testhost
