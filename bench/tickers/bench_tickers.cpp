// Ticker broadcasts (18703, 100 trade records a message) on their way to the scrolling ticker:
//  - BM_TickerUnpackOnly: reading the records of the message: the yardstick;
//  - BM_TickerFeedToQueue: the feed's walk with its lock per batch of 10, the ticker's token,
//    selection and look-up checks, the entry text and its measured width, and the queue append
//    (trimmed at 100 entries), with the GUI thread's tick taken between messages.
// The ticker beside QTableView (kzbench::TableYardstick), one repaint per message in both:
//  - BM_TickerFeedAndPaint/0: the same message again and again (the feed repeats trades), /1: a
//    hundred messages of moving prices and quantities, so no entry text comes back within 4,096;
//  - BM_TableViewTickerCells/0 and /1: the same walk, security read and entry text, each record
//    written into the next cell of a one-row, 100-column table of the ticker's size.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "TickerFeed.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "tickers/CCMTicker.h"
#include "tickers/CTickerThrdHndlr.h"
#include "TableYardstick.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr int kRecords = 100;
constexpr int kSecurities = 500;

class BenchTickerDb : public CRDMDB {
public:
    BenchTickerDb()
    {
        for (int t = 1; t <= kSecurities; ++t) {
            ldb_security_info s{};
            s.token = t;
            std::snprintf(s.symbol, sizeof s.symbol, "SEC%05d", t);
            std::strcpy(s.series, "EQ");
            s.expiry_date = -1;
            s.ticker_selection = 4 | 2;
            m_securities.push_back(s);
        }
    }
    int16_t LDBRecLock(int, const char*, int16_t) override { return 0; }
    int16_t LDBRecFree(int, int16_t) override { return 0; }
    int16_t GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t) override
    {
        if (token < 1 || token > kSecurities)
            return 1;
        *out = m_securities[size_t(token - 1)];
        return 0;
    }

private:
    std::vector<ldb_security_info> m_securities;
};

testhost::Bytes Broadcast(int step = 0)
{
    std::vector<testhost::TickerTrade> trades;
    for (int i = 0; i < kRecords; ++i)
        trades.push_back({uint32_t(1 + (i * 7) % kSecurities), int16_t(1 + i % 2), 10000 + i * 13 + step * 1301,
                          10 * (1 + i % 50) + step});
    return testhost::TickerFeed::Tickers(0, trades);
}

// Arg 0: one message; arg 1: a hundred messages of texts that differ from each other.
std::vector<testhost::Bytes> Broadcasts(int fresh)
{
    std::vector<testhost::Bytes> out;
    for (int step = 0; step < (fresh ? 100 : 1); ++step)
        out.push_back(Broadcast(step));
    return out;
}

void BM_TickerUnpackOnly(benchmark::State& state)
{
    const testhost::Bytes m = Broadcast();
    int64_t sum = 0;
    for (auto _ : state) {
        TICKER_RECORD r;
        for (int i = 0; i < kRecords; ++i)
            if (TICKER_RECORD::Read(m.data(), m.size(), TICKER_RECORD::kFirstRecord + size_t(i) * TICKER_RECORD::kSize, &r))
                sum += r.price + r.quantity;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TickerUnpackOnly);

void BM_TickerFeedToQueue(benchmark::State& state)
{
    BenchTickerDb db;
    CCMTicker ticker;
    ticker.resize(1024, 23);
    ticker.show();
    const testhost::Bytes m = Broadcast();
    for (auto _ : state) {
        CTickerThrdHndlr::WalkBroadcast(0, m.data(), m.size(), &db,
                                        [&](const TICKER_RECORD& r) { ticker.AddTickerRecord(r, &db); });
        ticker.Queue().Tick(0, 1023);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["queued"] = ticker.Queue().Count();
}
BENCHMARK(BM_TickerFeedToQueue);

void BM_TickerFeedAndPaint(benchmark::State& state)
{
    BenchTickerDb db;
    CCMTicker ticker;
    ticker.resize(1024, 23);
    ticker.show();
    QApplication::processEvents(); // shown on the screen: a repaint paints
    kzbench::PaintCounter painted;
    painted.Watch(&ticker);
    const std::vector<testhost::Bytes> messages = Broadcasts(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[n++ % messages.size()];
        CTickerThrdHndlr::WalkBroadcast(0, m.data(), m.size(), &db,
                                        [&](const TICKER_RECORD& r) { ticker.AddTickerRecord(r, &db); });
        ticker.Queue().Tick(0, 1023);
        ticker.repaint();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["paints_per_msg"] = double(painted.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TickerFeedAndPaint)->Arg(0)->Arg(1);

void BM_TableViewTickerCells(benchmark::State& state)
{
    BenchTickerDb db;
    kzbench::TableYardstick table(1, kRecords, QSize(1024, 23), 150, 21);
    table.view.horizontalHeader()->hide();
    table.view.verticalHeader()->hide();
    table.CountPaints();
    const std::vector<testhost::Bytes> messages = Broadcasts(int(state.range(0)));
    size_t n = 0;
    int cell = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[n++ % messages.size()];
        CTickerThrdHndlr::WalkBroadcast(0, m.data(), m.size(), &db, [&](const TICKER_RECORD& r) {
            ldb_security_info sec{};
            if (db.GetSecInfobLock(int32_t(r.token), &sec, 0) != 0 || (sec.ticker_selection & TICKER_RECORD::MarketBit(r.marketType)) == 0)
                return;
            table.Set(0, cell, QString::fromLatin1(CGTicker::FormatEntry(sec, r, false).c_str()));
            cell = (cell + 1) % kRecords;
        });
        table.Paint();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["paints_per_msg"] = double(table.counter.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TableViewTickerCells)->Arg(0)->Arg(1);

} // namespace
