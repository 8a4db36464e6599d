// Ticker broadcasts (18703, 100 trade records a message) on their way to the scrolling ticker:
//  - BM_TickerUnpackOnly: reading the records of the message: the yardstick;
//  - BM_TickerFeedToQueue: the feed's walk with its lock per batch of 10, the ticker's token,
//    selection and look-up checks, the entry text and its measured width, and the queue append
//    (trimmed at 100 entries), with the GUI thread's tick taken between messages.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "TickerFeed.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "tickers/CCMTicker.h"
#include "tickers/CTickerThrdHndlr.h"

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

testhost::Bytes Broadcast()
{
    std::vector<testhost::TickerTrade> trades;
    for (int i = 0; i < kRecords; ++i)
        trades.push_back({uint32_t(1 + (i * 7) % kSecurities), int16_t(1 + i % 2), 10000 + i * 13, 10 * (1 + i % 50)});
    return testhost::TickerFeed::Tickers(0, trades);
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

} // namespace
