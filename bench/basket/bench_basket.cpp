// Basket orders on their way to the host:
//  - BM_FrameBuildOnly: the 212-byte order request built from an order record: the yardstick;
//  - BM_BasketRun: a run of 500 loaded basket orders with unlimited credit: each order checked,
//    built, decoded and acknowledged by the test host's order answers, and its order number
//    written back into the order file, one order in flight at a time and no pause between
//    orders. items_per_second is orders per second.
#include <benchmark/benchmark.h>

#include "OrderReplies.h"
#include "OrderRequests.h"
#include "benchmain.h"
#include "localdb/CRDMDB.h"
#include "orderentry/COfflnOrdHelperZORA.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "session/CAppSession.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "shell/WindowServices.h"
#include <functional>
#include <optional>

namespace {

// Hands every request to the benchmark's own function.
class HostRequestsThrough final : public kz::HostRequests {
public:
    explicit HostRequestsThrough(std::function<bool(int, const u8*, std::size_t)> post) : m_Post(std::move(post)) {}
    // Each request reaches the stored function unchanged, and that function's result is the post's
    // result.
    bool Post(int market, const u8* message, std::size_t length) override { return m_Post(market, message, length); }

private:
    std::function<bool(int, const u8*, std::size_t)> m_Post;
    // Declared after m_Post, so it is built once the function is in place and destroyed before it.
    kz::Installed<kz::HostRequests> m_Installed{this};
};

} // namespace

namespace {

// The number of orders written into the basket file. BM_BasketRun expects all of them to be
// accepted in every iteration.
constexpr int kOrders = 500;
namespace th = testhost::orders;

// The one lending security ECHO SL.
class BenchDb : public CRDMDB {
public:
    // Whatever key is asked for, the answer is the same security, so every basket line resolves to
    // it.
    int16_t IsValidSecurity(ldb_security_key, ldb_security_info* out) override
    {
        ldb_security_info s{};
        s.token = 150010;
        std::strcpy(s.instrument_name, "ZORINS");
        std::strcpy(s.symbol, "ECHO");
        std::strcpy(s.series, "SL");
        // Copies three bytes so that the terminating zero of "XX" is copied too.
        std::memcpy(s.option_type, "XX", 3);
        s.expiry_date = -1;
        s.strike_price = -1;
        for (auto& m : s.market) {
            m.eligibility = '1';
            m.status = 2;
        }
        s.regular_lot = 10;
        s.tick_size = 5;
        s.amount = 1.0e12;
        s.whole_a = 1000;
        s.whole_b = 500;
        *out = s;
        return 0;
    }
    int16_t GetInstrument(ldb_symbol_series_key, char* name) override
    {
        std::strcpy(name, "ZORINS");
        return 0;
    }
};

struct Run {
    Run()
    {
        // The fake database is installed before any order is checked, and ~Run removes it after
        // the poster.
        SetKovaPlusDB(&db);
        CMarketSession& s = gApp.m_MarketSession[1];
        s.m_nUserType = 0;
        s.m_nBranchId = 12;
        s.m_lUserId = 4711;
        std::strcpy(s.m_szBrokerId, "BRK01");
        values.bLoggedOn = true;
        values.cMemberStatus = 'A';
        for (auto& w : values.wMarketAllowed)
            w = 1;
        std::strcpy(values.szBrokerId, "BRK01");
        values.nMaxGTDDays = 30;
        char tmpl[] = "/tmp/kz_bench_basket_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array.
        dir = mkdtemp(tmpl);
        std::ofstream basket(dir + "/basket.txt", std::ios::binary);
        for (int i = 0; i < kOrders; ++i)
            basket << (i % 2 ? "2" : "1") << ",ECHO,SL,1,12.50," << (10 * (i % 50 + 1)) << ",BRK01,1,\n";
        // Each posted request overwrites the previous one in request, where the benchmark loop
        // picks it up. Returning 1 reports the post as sent.
        requestPoster.emplace([this](int, const u8* m, std::size_t n) {
            request.assign(m, m + n);
            return 1;
        });
    }
    ~Run()
    {
        requestPoster.reset();
        SetKovaPlusDB(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // A helper with the basket freshly converted and loaded.
    std::unique_ptr<COfflnOrdHelperZORA> Loaded()
    {
        auto h = std::make_unique<COfflnOrdHelperZORA>(values, GetHostHelperZORA(),
                                                       [](const u8*, std::size_t) { return true; });
        i32 count = 0;
        // The load reads basket_conv.txt, so it depends on the conversion having written that file
        // beside the basket.
        h->ConvertOrderFile(dir + "/basket.txt", &count);
        std::vector<OFFLN_DISPLAY> rows;
        h->LoadOfflineOrderFile(dir + "/basket_conv.txt", rows);
        return h;
    }

    BenchDb db;
    COrderMarketValues values;
    std::string dir;
    std::vector<u8> request;
    std::optional<HostRequestsThrough> requestPoster;
};

Run* g_run = nullptr;
const bool registered = kzbench::ForTheRun(g_run);

ORDER_RECORD BenchOrder()
{
    ORDER_RECORD r{};
    r.nMode = 5;
    std::strcpy(r.szSymbol, "ECHO");
    std::strcpy(r.szSeries, "SL");
    std::strcpy(r.szExpiryDate, "-1");
    std::strcpy(r.szQuantity, "100");
    std::strcpy(r.szPrice, "12.50");
    std::strcpy(r.szParticipant, "BRK01");
    std::strcpy(r.szDisclosedQty, "DISCLOSED");
    r.cPriceType = 'L';
    r.nSide = 1;
    r.nOrderKind = 1;
    r.nProCli = 1;
    r.nValidity = 1;
    return r;
}

void BM_FrameBuildOnly(benchmark::State& state)
{
    // The same record is built into the same buffer on each iteration. ClobberMemory keeps the
    // writes to msg from being optimised away.
    const ORDER_RECORD r = BenchOrder();
    u8 msg[kOrderMsgSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            COrderRequestBuilder::BuildOrderRequest(r, nullptr, gApp.m_MarketSession[1], 0, msg));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBuildOnly);

void BM_BasketRun(benchmark::State& state)
{
    // The indices 0 to 499, so every loaded order is sent.
    std::vector<int> all(kOrders);
    for (int i = 0; i < kOrders; ++i)
        all[std::size_t(i)] = i;
    // Order numbers start at 1 and keep rising across iterations, so no two acknowledgements share
    // a number.
    double number = 1;
    int accepted = 0;
    for (auto _ : state) {
        // Loading the basket and setting up the run happen outside the timed part, so only sending
        // and acknowledging are measured.
        state.PauseTiming();
        auto helper = g_run->Loaded();
        COfflnOrdSendRun run(*helper);
        state.ResumeTiming();
        run.Start(all, all.size());
        while (run.IsRunning()) {
            // Each pass lets queued events run. When a request has been posted, it is answered
            // with reply 2001 carrying the next order number, and request is cleared so that the
            // same request is never answered twice.
            QCoreApplication::processEvents();
            if (!g_run->request.empty()) {
                th::OrderState s;
                s.orderNumber = number++;
                const auto ack = th::OrderReply(2001, g_run->request.data(), g_run->request.size(), s);
                g_run->request.clear();
                run.OnHostReply(OTHostMessage{ack.data(), ack.size()});
            }
        }
        // The total of successful orders, rather than the iteration count, is what
        // items_per_second is based on.
        accepted += run.Successful();
    }
    state.SetItemsProcessed(accepted);
    // For example, with 3 iterations anything below 1500 accepted orders marks the benchmark as
    // failed.
    if (accepted != kOrders * static_cast<int>(state.iterations()))
        state.SkipWithError("orders were refused");
}
BENCHMARK(BM_BasketRun)->Unit(benchmark::kMillisecond);

} // namespace
