// Best-price broadcasts (7208, two securities a message) on their way to the market watch:
//  - BM_DatagramUnpackOnly: loopback UDP send + receive + unpacking: the yardstick;
//  - BM_SocketToMarketWatch: the same, then the broadcast handler's decoding and matching, the
//    update block posted to the market watch and the rows of 500 (100 in each of 5 panes)
//    brought up to date;
//  - BM_MarketWatchApplyOnly: the GUI thread's part alone (reading the block and writing the
//    cells); its counter gui_busy_at_5000_per_s is the share of one second the GUI thread spends
//    on 5,000 such updates.
// Watch records (7201, four securities a message) applied by the GUI thread to one pane of 100
// or 500 rows (the most a pane holds), beside QTableView (kzbench::TableYardstick):
//  - BM_WatchRecordsApplyAndPaint/rows: the update block sent to the pane, then its repaint;
//    its counter cells_per_msg is the number of cells whose text a message changes, and
//    paints_per_msg the paint events of its grid;
//  - BM_TableViewWatchCells/rows: as many cell changes of the same figures (texts and rise or
//    fall backgrounds) into a table of the same rows and the pane's size, then a repaint.
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"
#include "UdpPair.h"
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "benchmain.h"
#include "MarketWatchFeed.h"
#include "TestHost.h"
#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostCommLog.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records_clients.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "marketwatch/MarketWatchInstall.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "controls/CGridCtrl.h"
#include "TableYardstick.h"

namespace {

// The application log's lines go nowhere while measuring.
struct DroppedLog : kz::AppLog {
    void Write(const QString&) override {}
    kz::Installed<kz::AppLog> installed{this};
};

using Bytes = std::vector<uint8_t>;
constexpr int kPanes = 5;
constexpr int kRowsPerPane = 100;
constexpr int kSecurities = kPanes * kRowsPerPane;
// The database also knows the securities a pane of 500 rows adds below its first 100.
constexpr int kDbSecurities = 1000;

// Securities 1..500, all of the capital market.
class BenchDb : public CRDMDB {
public:
    BenchDb()
    {
        for (int t = 1; t <= kDbSecurities; ++t) {
            ldb_security_info s{};
            s.token = t;
            std::strcpy(s.instrument_name, "EQUITY");
            std::snprintf(s.symbol, sizeof s.symbol, "SEC%05d", t);
            std::strcpy(s.series, "EQ");
            s.expiry_date = -1;
            s.strike_price = -1;
            std::memcpy(s.option_type, "XX", 3);
            for (auto& m : s.market)
                m.status = 1;
            m_securities.push_back(s);
        }
    }
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override
    {
        if (token < 1 || token > kDbSecurities)
            return -2;
        *out = m_securities[std::size_t(token - 1)];
        return 0;
    }
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        const int token = std::atoi(key.symbol + 3);
        return GetSecurityInfo(token, out);
    }
    int16_t ValidateInstrument(const char*, ldb_instrument_info*) override { return 1; }
    int16_t ReadMultipleInstrument(LdbList<ldb_instrument_info>&) override { return 0; }
    int16_t GetWatchInfo(uint32_t, int16_t, uint32_t, ldb_watch_info*, int16_t) override { return -2; }
    int16_t GetCompInfoPane(int16_t, std::vector<const ldb_watch_composition*>&, int16_t, int16_t) override { return -2; }
    int16_t GetMktInfoTokBook(ldb_market_key, ldb_market_info*) override { return -2; }

private:
    std::vector<ldb_security_info> m_securities;
};

using kzbench::UdpPair;

// Five market watches of 100 rows each, their securities registered with a handler.
struct World {
    DroppedLog dropped;
    BenchDb db;
    CMktWatchThrdHndlr handler;
    std::vector<std::unique_ptr<CMarketWatch>> watches;
    std::vector<Bytes> datagrams;
    std::vector<Bytes> messages;

    World()
    {
        SetKovaPlusDB(&db);
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        gApp.m_bRoutingHold = 0;
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        handler.CreateEndpoint(QStringLiteral("Thread Handler"), 24);
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &handler);
        std::vector<HWND> handles;
        for (int p = 0; p < kPanes; ++p) {
            auto w = std::make_unique<CMarketWatch>();
            w->CreateEndpoint();
            w->resize(1000, 600);
            for (int r = 0; r < kRowsPerPane; ++r) {
                mw::MWSECURITYKEY key;
                std::strcpy(key.instrument, "EQUITY");
                std::snprintf(key.symbol, sizeof key.symbol, "SEC%05d", p * kRowsPerPane + r + 1);
                std::strcpy(key.series, "EQ");
                w->AddSecurity(key, r, 1, 1, 0, 1, 0);
            }
            handles.push_back(w->GetSafeHwnd());
            watches.push_back(std::move(w));
        }
        handler.SetWatchLister([handles] { return handles; });
        kz::PumpMessages();
        // Two securities a message, walking through all 500 with moving prices.
        for (int i = 0; i < 1000; ++i) {
            std::vector<testhost::BestPriceRecord> records;
            for (int k = 0; k < 2; ++k) {
                testhost::BestPriceRecord b;
                b.token = (i * 2 + k) % kSecurities + 1;
                b.bookType = 1;
                b.bestBuyPrice = 10000 + (i * 7 + k) % 300;
                b.bestBuyQuantity = 100 + i % 50;
                b.bestSellPrice = b.bestBuyPrice + 5;
                b.bestSellQuantity = 200 + i % 70;
                b.lastTradedPrice = b.bestBuyPrice + 2;
                b.closePrice = 10000;
                b.tradedQuantity = 1000 + i;
                b.highPrice = 10400;
                b.lowPrice = 9900;
                b.indicator = (i & 1) ? 0x80 : 0x40;
                records.push_back(b);
            }
            Bytes m = testhost::MarketWatchFeed::BestPrices(0, records);
            messages.push_back(m);
            datagrams.push_back(testhost::TestHost::BuildDatagram(4, {{m, false}}));
        }
    }
    ~World()
    {
        watches.clear();
        kz::PumpMessages();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &handler);
        handler.DestroyWindow();
        SetKovaPlusDB(nullptr);
    }
};

World* g_world = nullptr;
const bool g_registered = [] {
    kzbench::RunHooks hooks;
    hooks.start = [] {
        static std::unique_ptr<World> world;
        InstallMarketWatch();
        world = std::make_unique<World>();
        g_world = world.get();
    };
    return kzbench::Register(std::move(hooks));
}();

void BM_DatagramUnpackOnly(benchmark::State& state)
{
    UdpPair pair;
    uint8_t buffer[broadcast::kMaxDatagram];
    std::size_t i = 0;
    for (auto _ : state) {
        const Bytes& d = g_world->datagrams[i++ % g_world->datagrams.size()];
        ::sendto(pair.tx, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&pair.to), sizeof pair.to);
        const ssize_t n = ::recv(pair.rx, buffer, sizeof buffer, 0);
        broadcast::UnpackBroadcastBuffer(buffer, int(n), [](uint8_t* m, int len) {
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(len);
        });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatagramUnpackOnly);

void BM_SocketToMarketWatch(benchmark::State& state)
{
    UdpPair pair;
    uint8_t buffer[broadcast::kMaxDatagram];
    std::size_t i = 0;
    int posted = 0;
    for (auto _ : state) {
        const Bytes& d = g_world->datagrams[i++ % g_world->datagrams.size()];
        ::sendto(pair.tx, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&pair.to), sizeof pair.to);
        const ssize_t n = ::recv(pair.rx, buffer, sizeof buffer, 0);
        broadcast::UnpackBroadcastBuffer(buffer, int(n), [&](uint8_t* m, int len) {
            posted += g_world->handler.HandleMessage(0, m, std::size_t(len));
        });
        kz::PumpMessages();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["watches_posted_per_msg"] = double(posted) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_SocketToMarketWatch);

void BM_MarketWatchApplyOnly(benchmark::State& state)
{
    // The blocks as the handler makes them, decoded beforehand.
    std::vector<std::pair<CMarketWatch*, CMwUpdateBlock::Content>> updates;
    for (const Bytes& m : g_world->messages) {
        CMwUpdateBlock::Content c;
        if (!g_world->handler.Decode(0, m.data(), m.size(), c))
            continue;
        const int pane = (c.results.front().token - 1) / kRowsPerPane;
        updates.emplace_back(g_world->watches[std::size_t(pane)].get(), c);
    }
    std::size_t i = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto& [watch, content] = updates[i++ % updates.size()];
        HGLOBAL block = CMwUpdateBlock::Make(content);
        const auto start = std::chrono::steady_clock::now();
        watch->SendMessage(WM_MW_UPDATE, 0, reinterpret_cast<LPARAM>(block));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["gui_busy_at_5000_per_s"] = seconds / double(std::max<int64_t>(1, state.iterations())) * 5000.0;
}
BENCHMARK(BM_MarketWatchApplyOnly);

// A pane of `rows` rows: the first pane (securities 1..100) for 100, the last one grown to 500
// rows (securities 401..900) for 500; watch updates of four of its securities a message,
// decoded beforehand as the handler decodes them.
struct WatchPane {
    CMarketWatch* watch = nullptr;
    int base = 1; // the security of the pane's first row
    std::vector<CMwUpdateBlock::Content> updates;
    std::vector<testhost::WatchRecord> records;

    explicit WatchPane(int rows)
    {
        watch = g_world->watches[rows > kRowsPerPane ? kPanes - 1 : 0].get();
        base = rows > kRowsPerPane ? (kPanes - 1) * kRowsPerPane + 1 : 1;
        watch->show(); // painted as a pane in view
        for (int r = kRowsPerPane; r < rows; ++r) {
            mw::MWSECURITYKEY key;
            std::strcpy(key.instrument, "EQUITY");
            std::snprintf(key.symbol, sizeof key.symbol, "SEC%05d", base + r);
            std::strcpy(key.series, "EQ");
            if (watch->GetRowToken(r) != u32(base + r))
                watch->AddSecurity(key, r, 1, 1, 0, 1, 0);
        }
        kz::PumpMessages();
        QApplication::processEvents(); // shown on the screen: a repaint paints
        for (int i = 0; i < 1000; ++i) {
            std::vector<testhost::WatchRecord> message;
            for (int k = 0; k < 4; ++k) {
                testhost::WatchRecord w;
                // Spread over the pane, the last rows included.
                w.token = base + (i * 4 + k) * 37 % rows;
                testhost::WatchQuote& q = w.quote[0];
                q.indicator = (i & 1) ? 0x80 : 0x40;
                q.buyPrice = 10000 + (i * 7 + k) % 300;
                q.buyVolume = 100 + i % 50;
                q.sellPrice = q.buyPrice + 5;
                q.sellVolume = 200 + i % 70;
                q.lastTradedPrice = q.buyPrice + 2;
                message.push_back(w);
                records.push_back(w);
            }
            const Bytes m = testhost::MarketWatchFeed::WatchUpdate(0, message);
            CMwUpdateBlock::Content c;
            if (g_world->handler.Decode(0, m.data(), m.size(), c))
                updates.push_back(c);
        }
    }
    void Apply(size_t i)
    {
        watch->SendMessage(WM_MW_UPDATE, 0, reinterpret_cast<LPARAM>(CMwUpdateBlock::Make(updates[i % updates.size()])));
    }
};

// The cells whose text a watch message changes in the pane, once every message has been seen.
int WatchCellsPerMessage(int rows)
{
    WatchPane pane(rows);
    int changed = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < pane.updates.size(); ++i) {
            std::vector<QString> before, after;
            if (pass)
                kzbench::AddTexts(before, pane.watch->GetGrid());
            pane.Apply(i);
            if (pass) {
                kzbench::AddTexts(after, pane.watch->GetGrid());
                changed += kzbench::ChangedTexts(before, after);
            }
        }
    return changed / int(pane.updates.size());
}

void BM_WatchRecordsApplyAndPaint(benchmark::State& state)
{
    WatchPane pane(int(state.range(0)));
    if (pane.updates.empty()) {
        state.SkipWithError("no watch update decoded");
        return;
    }
    kzbench::PaintCounter painted;
    painted.Watch(pane.watch->GetGrid()->viewport());
    size_t i = 0;
    for (auto _ : state) {
        pane.Apply(i++);
        pane.watch->GetGrid()->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cells_per_msg"] = WatchCellsPerMessage(int(state.range(0)));
    state.counters["paints_per_msg"] = double(painted.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_WatchRecordsApplyAndPaint)->Arg(100)->Arg(500);

void BM_TableViewWatchCells(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int cells = WatchCellsPerMessage(rows);
    WatchPane pane(rows); // the same records
    constexpr int kCols = 12;
    kzbench::TableYardstick table(rows, kCols, QSize(1000, 600), 80, 17);
    table.CountPaints();
    std::vector<int64_t> shown(size_t(rows) * kCols, 0);
    size_t i = 0;
    const size_t messages = pane.records.size() / 4;
    for (auto _ : state) {
        const size_t m = i++ % messages;
        // The cells of the message's records, one figure a column, as many as the pane changes.
        for (int c = 0; c < cells; ++c) {
            const testhost::WatchRecord& w = pane.records[m * 4 + size_t(c) % 4];
            const testhost::WatchQuote& q = w.quote[0];
            const int column = (c / 4) % 6;
            const int64_t figures[6] = {q.buyVolume, q.buyPrice, q.sellPrice, q.sellVolume, q.lastTradedPrice, q.indicator};
            const int64_t value = figures[column];
            int64_t& old = shown[size_t(w.token - pane.base) * kCols + size_t(column)];
            const int mark = old == 0 || value == old ? 0 : value > old ? 2 : 1;
            old = value;
            const bool price = column == 1 || column == 2 || column == 4;
            table.Set(w.token - pane.base, column,
                      price ? QString::asprintf("%.2f", double(value) / 100.0) : QString::number(qlonglong(value)), mark);
        }
        table.Paint();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cells_per_msg"] = cells;
    state.counters["paints_per_msg"] = double(table.counter.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TableViewWatchCells)->Arg(100)->Arg(500);

} // namespace
