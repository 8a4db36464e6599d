// Depth broadcasts of one security on their way into a market-by-price window:
//  - BM_DepthCopyAndSwapOnly: the window's own copy of each message and its conversion from
//    host order, nothing else: the yardstick;
//  - BM_DepthApplyToWindow: the same copy and conversion, then the window's match, the security
//    master read, the levels and every cell of the header, book and totals with the rise and
//    fall comparison (a 7200 depth broadcast and a 7208 best-price broadcast in turn);
//  - BM_DepthBlocksToWindow: the same messages posted as data blocks and handled by the window
//    through its message queue, as the broadcast windows deliver them.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "DepthService.h"
#include "depth/CMBP.h"
#include "depth/DepthFormats.h"
#include "depth/DepthSwap.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kToken = 150001;

class BenchDepthDb : public CRDMDB {
public:
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override
    {
        *out = ldb_security_info{};
        out->token = token;
        std::strcpy(out->instrument_name, "SLBINS");
        std::strcpy(out->symbol, "BOND1");
        std::strcpy(out->series, "SL");
        std::strcpy(out->option_type, "XX");
        out->expiry_date = -1;
        out->market[0].status = 2;
        return 0;
    }
    int16_t ValidateInstrument(const char*, ldb_instrument_info* out) override
    {
        *out = ldb_instrument_info{};
        out->instrument_id = 60;
        return 0;
    }
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override { return ValidateInstrument(name, out); }
};

// Two versions of each message, so every update changes prices and quantities.
std::vector<testhost::Bytes> Messages()
{
    std::vector<testhost::Bytes> out;
    for (int step = 0; step < 2; ++step) {
        testhost::DepthBook b = testhost::DepthService::DemoBook(1);
        b.token = kToken;
        for (auto& l : b.buy)
            l.price += step * 5, l.quantity += step * 10;
        for (auto& l : b.sell)
            l.price -= step * 5, l.quantity += step * 10;
        b.lastTradePrice += step * 5;
        out.push_back(testhost::DepthService::Depth(1, b, 18701));
        testhost::DepthBook other = b;
        other.token = kToken + 1;
        out.push_back(testhost::DepthService::BestPrices(1, {other, b}, -1, 18705));
    }
    return out;
}

struct Window {
    BenchDepthDb db;
    CKovaPlusDB* old = GetKovaPlusDB();
    CMBP window;
    Window()
    {
        SetKovaPlusDB(&db);
        window.resize(800, 200);
        window.show();
        window.CreateEndpoint();
        INQUIRY_ROW row{};
        row.token = kToken;
        std::strcpy(row.marketType, "N");
        std::strcpy(row.instrument, "SLBINS");
        window.SetToken(kToken);
        window.SetBookType(1);
        window.SetInquiry(row, 1);
    }
    ~Window()
    {
        window.DestroyWindow();
        SetKovaPlusDB(old);
    }
};

void BM_DepthCopyAndSwapOnly(benchmark::State& state)
{
    const auto messages = Messages();
    std::vector<uint8_t> copy;
    size_t i = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[i++ % messages.size()];
        copy.assign(m.begin(), m.end());
        if (depth::IsBestPrice(hostmsg::GetTransactionCode(copy.data())))
            benchmark::DoNotOptimize(depth::SwapMBPRecords(1, copy.data(), copy.size()));
        else
            benchmark::DoNotOptimize(depth::SwapMBPMessage(1, copy.data(), copy.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DepthCopyAndSwapOnly);

void BM_DepthApplyToWindow(benchmark::State& state)
{
    Window w;
    const auto messages = Messages();
    std::vector<uint8_t> copy;
    size_t i = 0;
    int64_t applied = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[i++ % messages.size()];
        copy.assign(m.begin(), m.end());
        applied += w.window.ApplyMessage(1, copy.data(), copy.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["applied"] = double(applied) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}
BENCHMARK(BM_DepthApplyToWindow);

void BM_DepthBlocksToWindow(benchmark::State& state)
{
    Window w;
    const auto messages = Messages();
    constexpr int kBatch = 100;
    for (auto _ : state) {
        for (int n = 0; n < kBatch; ++n) {
            const testhost::Bytes& m = messages[size_t(n) % messages.size()];
            gApp.m_Utility.PostBlockToWindow(&w.window, WM_DATA_BLOCK, 1, m.data(), i16(m.size()));
        }
        kz::PumpMessages();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DepthBlocksToWindow);

} // namespace
