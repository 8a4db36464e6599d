// Depth broadcasts of one security on their way into a market-by-price window:
//  - BM_DepthCopyAndSwapOnly: the window's own copy of each message and its conversion from
//    host order, nothing else: the yardstick;
//  - BM_DepthApplyToWindow: the same copy and conversion, then the window's match, the security
//    master read, the levels and every cell of the header, book and totals with the rise and
//    fall comparison (a 7200 depth broadcast and a 7208 best-price broadcast in turn);
//  - BM_DepthBlocksToWindow: the same messages posted as data blocks and handled by the window
//    through its message queue, as the broadcast windows deliver them.
// The window beside QTableView (kzbench::TableYardstick), one repaint per message in both:
//  - BM_DepthApplyAndPaint: the window's apply of each message, then its repaint; its counter
//    cells_per_msg is the number of cells whose text a message changes, paints_per_msg the
//    paint events of its grids;
//  - BM_TableViewDepthCells: the same copy and conversion, then as many cell changes of the
//    same figures (books' prices in hundredths, quantities, orders and the day's figures, each
//    marked as a rise or fall against the value before) into a table of the window's size.
// Capital-market best-price and depth broadcasts on their way into the inquiry store:
//  - BM_InqStorePlainSqlite: the rows the store keeps for them upserted with plain SQLite into a
//    table of the same row images, in the same transactions (four best-price messages to one, a
//    depth message on its own): the yardstick;
//  - BM_InqStoreThroughHandler: the messages posted as data blocks to the inquiry database
//    handler and stored by it into a real local database in a temporary folder.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "DepthService.h"
#include "depth/CInqDBHandler.h"
#include "depth/CMBP.h"
#include "depth/DepthFormats.h"
#include "depth/DepthSwap.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CRDMDB.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "controls/CGridCtrl.h"
#include "TableYardstick.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <string>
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

// Two versions of each message, so every update changes prices and quantities; `books` gets the
// book each message shows.
std::vector<testhost::Bytes> Messages(std::vector<testhost::DepthBook>* books = nullptr)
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
        if (books)
            books->insert(books->end(), {b, b});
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
        QApplication::processEvents(); // shown on the screen: a repaint paints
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

std::vector<QString> Texts(const CMBP& window)
{
    std::vector<QString> out;
    for (int id = CMBP::ContractGrid; id <= CMBP::PriceGrid; ++id)
        kzbench::AddTexts(out, window.Grid(id));
    return out;
}

// The cells whose text a message changes in a market-by-price window, averaged over the messages.
int CellsPerMessage()
{
    Window w;
    const auto messages = Messages();
    std::vector<uint8_t> copy;
    int changed = 0;
    for (int pass = 0; pass < 2; ++pass) // the first pass fills the window
        for (const testhost::Bytes& m : messages) {
            const std::vector<QString> before = Texts(w.window);
            copy.assign(m.begin(), m.end());
            w.window.ApplyMessage(1, copy.data(), copy.size());
            changed += pass ? kzbench::ChangedTexts(before, Texts(w.window)) : 0;
        }
    return changed / int(messages.size());
}

void BM_DepthApplyAndPaint(benchmark::State& state)
{
    Window w;
    kzbench::PaintCounter painted;
    for (int id = CMBP::ContractGrid; id <= CMBP::PriceGrid; ++id)
        painted.Watch(w.window.Grid(id)->viewport());
    const auto messages = Messages();
    std::vector<uint8_t> copy;
    size_t i = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[i++ % messages.size()];
        copy.assign(m.begin(), m.end());
        w.window.ApplyMessage(1, copy.data(), copy.size());
        w.window.repaint();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cells_per_msg"] = CellsPerMessage();
    state.counters["paints_per_msg"] = double(painted.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_DepthApplyAndPaint);

// The figures of a book as the window shows them: prices (hundredths) and the rest.
std::vector<std::pair<int64_t, bool>> Figures(const testhost::DepthBook& b)
{
    std::vector<std::pair<int64_t, bool>> f = {
        {b.highPrice, true}, {b.lowPrice, true}, {b.lastTradePrice, true}, {b.percentChange, true},
        {b.avgTradePrice, true}, {b.tradedQty, false}, {int64_t(b.totalBuyQty), false}, {int64_t(b.totalSellQty), false}};
    for (const auto* side : {b.buy, b.sell})
        for (int l = 0; l < 5; ++l)
            f.insert(f.end(), {{side[l].price, true}, {side[l].quantity, false}, {side[l].orders, false}});
    return f;
}

void BM_TableViewDepthCells(benchmark::State& state)
{
    const int cells = CellsPerMessage();
    std::vector<testhost::DepthBook> books;
    const auto messages = Messages(&books);
    constexpr int kCols = 6;
    kzbench::TableYardstick table((cells + kCols - 1) / kCols, kCols, QSize(800, 200), 120, 17);
    table.CountPaints();
    std::vector<int64_t> shown(size_t(cells), 0);
    std::vector<uint8_t> copy;
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % messages.size();
        const testhost::Bytes& m = messages[k];
        copy.assign(m.begin(), m.end());
        if (depth::IsBestPrice(hostmsg::GetTransactionCode(copy.data())))
            depth::SwapMBPRecords(1, copy.data(), copy.size());
        else
            depth::SwapMBPMessage(1, copy.data(), copy.size());
        const auto figures = Figures(books[k]);
        for (int c = 0; c < cells; ++c) {
            const auto& [value, price] = figures[size_t(c) % figures.size()];
            int64_t& old = shown[size_t(c)];
            const int mark = old == 0 || value == old ? 0 : value > old ? 2 : 1;
            old = value;
            table.Set(c / kCols, c % kCols,
                      price ? QString::asprintf("%.2f", double(value) / 100.0) : QString::number(qlonglong(value)), mark);
        }
        table.Paint();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cells_per_msg"] = cells;
    state.counters["paints_per_msg"] = double(table.counter.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TableViewDepthCells);

// --- The inquiry store ----------------------------------------------------------------------------

constexpr int kStoreSecurities = 20;
constexpr int kBestPricesPerRound = 8; // two batches of four
constexpr int kRecordsPerBestPrice = 4;
constexpr int kDepthPerRound = 2;

// One round of broadcasts: best-price messages of four securities each, then order depth.
std::vector<testhost::Bytes> StoreRound(int round)
{
    std::vector<testhost::Bytes> out;
    for (int m = 0; m < kBestPricesPerRound; ++m) {
        std::vector<testhost::DepthBook> books;
        for (int r = 0; r < kRecordsPerBestPrice; ++r) {
            testhost::DepthBook b = testhost::DepthService::DemoBook(0);
            b.token = uint32_t(1 + (m * kRecordsPerBestPrice + r + round) % kStoreSecurities);
            b.lastTradePrice += round % 7;
            books.push_back(b);
        }
        out.push_back(testhost::DepthService::BestPrices(0, books));
    }
    for (int d = 0; d < kDepthPerRound; ++d) {
        testhost::DepthBook b = testhost::DepthService::DemoBook(0);
        b.token = uint32_t(1 + (d + round) % kStoreSecurities);
        out.push_back(testhost::DepthService::Depth(0, b));
    }
    return out;
}

int MessagesPerRound() { return kBestPricesPerRound + kDepthPerRound; }

struct InqStore {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    CRDMDB db;
    CKovaPlusDB* old = GetKovaPlusDB();
    CInqDBHandler view;
    bool ok = false;
    InqStore()
    {
        db.InitTFS(folder.c_str());
        ok = db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1) == 0;
        for (int t = 1; ok && t <= kStoreSecurities; ++t) {
            ldb_security_info s{};
            s.token = t;
            std::snprintf(s.instrument_name, sizeof s.instrument_name, "%s", "EQUITY");
            std::snprintf(s.symbol, sizeof s.symbol, "SEC%05d", t);
            std::snprintf(s.series, sizeof s.series, "%s", "EQ");
            s.expiry_date = -1;
            ok = db.UpdtSecInLDB(s, 0) == 0;
        }
        SetKovaPlusDB(&db);
        view.CreateEndpoint();
    }
    ~InqStore()
    {
        view.DestroyWindow();
        SetKovaPlusDB(old);
        db.CloseThreadDatabases();
    }
};

void BM_InqStoreThroughHandler(benchmark::State& state)
{
    InqStore store;
    if (!store.ok) {
        state.SkipWithError("the local database did not open");
        return;
    }
    std::vector<std::vector<testhost::Bytes>> rounds;
    for (int r = 0; r < 16; ++r)
        rounds.push_back(StoreRound(r));
    size_t n = 0;
    for (auto _ : state) {
        for (const testhost::Bytes& m : rounds[n++ % rounds.size()])
            gApp.m_Utility.PostBlockToWindow(&store.view, WM_DATA_BLOCK, 0, m.data(), i16(m.size()));
        kz::PumpMessages();
    }
    state.SetItemsProcessed(state.iterations() * MessagesPerRound());
    // The rows really went in: every security's picture carries the last round's figures.
    int stored = 0;
    for (int t = 1; t <= kStoreSecurities; ++t) {
        ldb_market_info row{};
        stored += store.db.GetMktInfoTok(t, &row) == 0 && row.last_traded_price != 0 ? 1 : 0;
    }
    state.counters["stored"] = double(stored) / kStoreSecurities;
}
BENCHMARK(BM_InqStoreThroughHandler)->Unit(benchmark::kMicrosecond);

// The same rows as plain SQLite upserts: the row images the store writes, keyed by security.
struct PlainStore {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    PlainStore()
    {
        sqlite3_open((dir.path().toStdString() + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE mkt(token INTEGER, book INTEGER, img BLOB, PRIMARY KEY(token, book))", nullptr,
                     nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO mkt(token, book, img) VALUES(?1, ?2, ?3)", -1, &upsert, nullptr);
    }
    ~PlainStore()
    {
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }
    void Put(const ldb_market_info& row)
    {
        sqlite3_bind_int(upsert, 1, row.token);
        sqlite3_bind_int(upsert, 2, row.book_type);
        sqlite3_bind_blob(upsert, 3, &row, int(sizeof row), SQLITE_STATIC);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
};

// The rows of one message, and whether it shares a transaction with its neighbours.
struct PlainMessage {
    std::vector<ldb_market_info> rows;
    bool bestPrice = false;
};

std::vector<PlainMessage> PlainRound(int round)
{
    std::vector<PlainMessage> out;
    for (testhost::Bytes m : StoreRound(round)) {
        PlainMessage p;
        const int16_t code = hostmsg::GetTransactionCode(m.data());
        p.bestPrice = code == TC_BCAST_ONLY_MBP;
        if (p.bestPrice) {
            const int count = (m[38] << 8) | m[39];
            for (int r = 0; r < count; ++r) {
                ldb_market_info row{};
                CInqDBHandler::FillFromBestPriceRecord(&row, m.data() + 40 + size_t(r) * depth::kRecordCM.size, 0);
                p.rows.push_back(row);
            }
        } else {
            ldb_market_info row{};
            CInqDBHandler::FillFromOrderDepth(&row, m.data(), 0);
            p.rows.push_back(row);
        }
        out.push_back(std::move(p));
    }
    return out;
}

void BM_InqStorePlainSqlite(benchmark::State& state)
{
    PlainStore store;
    std::vector<std::vector<PlainMessage>> rounds;
    for (int r = 0; r < 16; ++r)
        rounds.push_back(PlainRound(r));
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<PlainMessage>& round = rounds[n++ % rounds.size()];
        int batched = 0;
        for (const PlainMessage& m : round) {
            if (batched == 0)
                sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const ldb_market_info& row : m.rows)
                store.Put(row);
            ++batched;
            if (!m.bestPrice || batched == CInqDBHandler::kBatchLimit) {
                sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr);
                batched = 0;
            }
        }
        if (batched)
            sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * MessagesPerRound());
}
BENCHMARK(BM_InqStorePlainSqlite)->Unit(benchmark::kMicrosecond);

} // namespace
