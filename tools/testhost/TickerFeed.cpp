/*
 * Builds the exchange's feed messages for tests and the demo. Each one starts from
 * TestHost::MakeMessage with its code and full length, puts a record count at body offset 38 and
 * lays fixed-width records from offset 40, writing numbers through hostmsg::ByteWriter and text
 * blank-padded. DemoTrades and DemoIndices make figures that depend only on `step`, so each round
 * is repeatable.
 */
#include "TickerFeed.h"

#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {
// Records start here, right after the two-byte count at offset 38.
constexpr size_t kTickerFeedRecordsAt = 40;

// Blanks the whole field first, then copies at most `width` characters: longer text is cut off and
// no terminator is written.
void PutBlankPadded(Bytes& m, size_t at, size_t width, const std::string& text)
{
    std::memset(m.data() + at, ' ', width);
    std::memcpy(m.data() + at, text.data(), std::min(width, text.size()));
}
} // namespace

Bytes TickerFeed::Tickers(int market, const std::vector<TickerTrade>& trades, int declared)
{
    // Each trade takes 18 bytes, so 3 trades make a message of 40 + 54 = 94 bytes; only 14 of them
    // (token, market type, price, quantity) are written below.
    Bytes m = TestHost::MakeMessage(market == 0 ? 18703 : 7202, int(kTickerFeedRecordsAt + trades.size() * 18), 0);
    hostmsg::ByteWriter w(m);
    // A test can pass a count that disagrees with the records sent; a negative `declared` uses the
    // real number.
    w.I16(38, int16_t(declared >= 0 ? declared : int(trades.size())));
    for (size_t i = 0; i < trades.size(); ++i) {
        const size_t r = kTickerFeedRecordsAt + i * 18;
        w.U32(r, trades[i].token).I16(r + 4, trades[i].marketType).I32(r + 6, trades[i].price).I32(r + 10, trades[i].quantity);
    }
    return m;
}

Bytes TickerFeed::Indices(const std::vector<IndexFigures>& records, uint32_t logTime, int declared, int16_t error)
{
    // Each index record is 72 bytes: name 0–20, a zero byte at 21, ten 32-bit figures from 22 to
    // 61, the market capitalisation as an 8-byte float at 62 and the indicator at 70.
    Bytes m = TestHost::MakeMessage(7207, int(kTickerFeedRecordsAt + records.size() * 72), error);
    hostmsg::SetLogTime(m.data(), logTime);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(declared >= 0 ? declared : int(records.size())));
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t r = kTickerFeedRecordsAt + i * 72;
        const IndexFigures& f = records[i];
        PutBlankPadded(m, r, 21, f.name);
        m[r + 21] = 0;
        w.I32(r + 22, f.current).I32(r + 26, f.high).I32(r + 30, f.low).I32(r + 34, f.open);
        w.I32(r + 38, f.prevClose).I32(r + 42, f.percentChange).I32(r + 46, f.week52High);
        w.I32(r + 50, f.week52Low).I32(r + 54, f.upMoves).I32(r + 58, f.downMoves);
        w.F64(r + 62, f.marketCap);
        m[r + 70] = uint8_t(f.indicator);
    }
    return m;
}

Bytes TickerFeed::IndexReply(const std::vector<std::pair<uint32_t, int32_t>>& points, int16_t error)
{
    // Each point takes 8 bytes: host time, then value.
    Bytes m = TestHost::MakeMessage(1201, int(kTickerFeedRecordsAt + points.size() * 8), error);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        w.U32(kTickerFeedRecordsAt + 8 * i, points[i].first).I32(kTickerFeedRecordsAt + 8 * i + 4, points[i].second);
    return m;
}

Bytes TickerFeed::IndexMap(const std::vector<IndexMapEntry>& entries)
{
    // Each entry is 42 bytes: name 0–25, `second` 26–35, flag at 36 and number at 38–41.
    Bytes m = TestHost::MakeMessage(7326, int(kTickerFeedRecordsAt + entries.size() * 42), 0);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t r = kTickerFeedRecordsAt + i * 42;
        PutBlankPadded(m, r, 26, entries[i].name);
        PutBlankPadded(m, r + 26, 10, entries[i].second);
        m[r + 36] = uint8_t(entries[i].flag);
        w.U32(r + 38, entries[i].number);
    }
    return m;
}

std::vector<TickerTrade> TickerFeed::DemoTrades(int market, int step)
{
    // Tokens the demo's security master knows: low tokens on the capital market, contracts from
    // 150001 on the lending market.
    std::vector<TickerTrade> trades;
    for (int i = 0; i < 3; ++i) {
        TickerTrade t;
        // With step 0 the capital market gets tokens 11, 12, 13 and the lending market 150001,
        // 150002, 150001.
        t.token = market == 0 ? uint32_t(11 + (step + i) % 3) : uint32_t(150001 + (step + i) % 2);
        t.marketType = int16_t(1 + (step + i) % 2);
        // Prices stay between 100.00 and 149.99; step 1, i 2 gives 37 + 202 = 239, so 10239.
        t.price = 10000 + ((step * 37 + i * 101) % 5000);
        t.quantity = 10 * (1 + (step + i) % 9);
        trades.push_back(t);
    }
    return trades;
}

std::vector<IndexFigures> TickerFeed::DemoIndices(int step)
{
    std::vector<IndexFigures> out;
    const char* names[] = {"KESTA", "KESTA MIDCAP", "ZORA LENDING"};
    for (int i = 0; i < 3; ++i) {
        IndexFigures f;
        f.name = names[i];
        f.prevClose = 500000 + i * 100000;
        // The offset runs from 0 to 4000, so current lies within ±2000 of prevClose; step 0, i 0
        // gives prevClose − 2000.
        f.current = f.prevClose + ((step * 53 + i * 17) % 4001) - 2000;
        f.open = f.prevClose + 100;
        // High and low lie at least 2100 from prevClose, so current never falls outside them.
        f.high = std::max(f.current, f.prevClose + 2100);
        f.low = std::min(f.current, f.prevClose - 2100);
        // In hundredths of a percent: 502000 against 500000 gives 2000 * 10000 / 500000 = 40, that
        // is 0.40%.
        f.percentChange = int32_t(int64_t(f.current - f.prevClose) * 10000 / f.prevClose);
        f.week52High = f.prevClose + 90000;
        f.week52Low = f.prevClose - 90000;
        f.upMoves = 10 + step % 7;
        f.downMoves = 8 + step % 5;
        f.marketCap = 1.5e13 + i * 1e12;
        f.indicator = f.current > f.prevClose ? '+' : f.current < f.prevClose ? '-' : ' ';
        out.push_back(f);
    }
    return out;
}

} // namespace testhost
