// Order-depth broadcasts (7200) of one security on their way into a market-by-order window, two
// versions of its book in turn so every message moves prices, quantities and the day's figures.
// The window shows the five best orders of each side (the most it allows), so its cost does not
// grow with the book: the host's book holds 5 orders a side here, as many as it sends.
//  - BM_MBOApplyAndPaint: decoding, the match, the cells and their colouring, then a repaint;
//    its counter cells_per_msg is the number of cells whose text a message changes, and
//    paints_per_msg the paint events of its grids;
//  - BM_TableViewMBOCells: the yardstick: the same decoding, then as many cell changes of the same figures (texts and
//    rise or fall backgrounds) in a QTableView of the window's size, then a repaint.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "MarketByOrderService.h"
#include "TableYardstick.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBO.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kToken = 77;

class BenchMBODb : public CRDMDB {
public:
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override
    {
        *out = ldb_security_info{};
        out->token = token;
        std::strcpy(out->instrument_name, "EQUITY");
        std::strcpy(out->symbol, "ACME");
        std::strcpy(out->series, "EQ");
        out->expiry_date = -1;
        for (auto& m : out->market)
            m.status = 2;
        return 0;
    }
    int16_t IsSecurityValid(int32_t) override { return 0; }
    int16_t IsSecurityValid(int32_t, int32_t) override { return 0; }
    int16_t GetMBOInfo(ldb_market_key, ldb_market_info*) override { return -2; }
};

struct Book {
    std::vector<testhost::MarketByOrderService::Order> orders;
    testhost::MarketByOrderService::Figures figures;
};

Book MakeBook(int step)
{
    Book b;
    for (int i = 0; i < 5; ++i) {
        b.orders.push_back({1, uint32_t(2 + i), uint32_t(100 * (i + 1) + step * 10), 10150 - i * 5 + step * 5, 0, 0});
        b.orders.push_back({2, uint32_t(7 + i), uint32_t(150 * (i + 1) + step * 10), 10200 + i * 5 - step * 5, 0, 0});
    }
    b.figures.lastPrice = 10175 + step * 5;
    b.figures.highPrice = 10300 + step * 5;
    b.figures.lowPrice = 10000 - step * 5;
    b.figures.avgPrice = 10110 + step * 3;
    b.figures.percentChange = 125 + step;
    b.figures.tradedQty = 4200 + step * 100;
    b.figures.netChange = '+';
    return b;
}

std::vector<testhost::Bytes> Messages(std::vector<Book>* books = nullptr)
{
    std::vector<testhost::Bytes> out;
    for (int step = 0; step < 2; ++step) {
        testhost::MarketByOrderService host;
        const Book b = MakeBook(step);
        for (const auto& o : b.orders)
            host.AddOrder(kToken, 1, 0, o);
        host.SetFigures(kToken, 1, 0, b.figures);
        out.push_back(host.DepthBroadcast(kToken, 1, 0));
        if (books)
            books->push_back(b);
    }
    return out;
}

struct Window {
    BenchMBODb db;
    CKovaPlusDB* old = GetKovaPlusDB();
    CMBO window;
    Window()
    {
        SetKovaPlusDB(&db);
        window.resize(800, 260);
        window.show();
        window.CreateEndpoint();
        window.SetToken(kToken);
        window.SetBookType(1);
        window.SetAuctionNumber(0);
        INQUIRY_ROW row{};
        std::strcpy(row.instrument, "EQUITY");
        std::strcpy(row.symbol, "ACME");
        std::strcpy(row.series, "EQ");
        window.SetInquiryRow(row, 1);
        QApplication::processEvents(); // shown on the screen: a repaint paints
    }
    ~Window()
    {
        window.DestroyWindow();
        SetKovaPlusDB(old);
    }
    std::vector<QString> Texts() const
    {
        std::vector<QString> out;
        for (int id = CMBO::HeaderGrid; id <= CMBO::SellTotalGrid; ++id)
            kzbench::AddTexts(out, window.Grid(id));
        return out;
    }
};

// The cells whose text a message changes, once the window shows the book.
int CellsPerMessage()
{
    Window w;
    const auto messages = Messages();
    int changed = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& m : messages) {
            const std::vector<QString> before = w.Texts();
            w.window.HandleMessage(m.data(), m.size());
            changed += pass ? kzbench::ChangedTexts(before, w.Texts()) : 0;
        }
    return changed / int(messages.size());
}

void BM_MBOApplyAndPaint(benchmark::State& state)
{
    Window w;
    kzbench::PaintCounter painted;
    for (int id = CMBO::HeaderGrid; id <= CMBO::SellTotalGrid; ++id)
        painted.Watch(w.window.Grid(id)->viewport());
    const auto messages = Messages();
    size_t i = 0;
    for (auto _ : state) {
        const testhost::Bytes& m = messages[i++ % messages.size()];
        w.window.HandleMessage(m.data(), m.size());
        w.window.repaint();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cells_per_msg"] = CellsPerMessage();
    state.counters["paints_per_msg"] = double(painted.paints) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_MBOApplyAndPaint);

void BM_TableViewMBOCells(benchmark::State& state)
{
    const int cells = CellsPerMessage();
    std::vector<Book> books;
    const auto messages = Messages(&books);
    constexpr int kCols = 10;
    kzbench::TableYardstick table((cells + kCols - 1) / kCols, kCols, QSize(800, 260), 80, 17);
    table.CountPaints();
    std::vector<int64_t> shown(size_t(cells), 0);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % books.size();
        mbomsg::MBODecoded decoded;
        benchmark::DoNotOptimize(mbomsg::DecodeMBOMessage(messages[k].data(), messages[k].size(), &decoded));
        const Book& b = books[k];
        std::vector<std::pair<int64_t, bool>> figures = {
            {b.figures.lastPrice, true}, {b.figures.highPrice, true}, {b.figures.lowPrice, true},
            {b.figures.avgPrice, true}, {b.figures.percentChange, true}, {b.figures.tradedQty, false}};
        for (const auto& o : b.orders)
            figures.insert(figures.end(), {{o.price, true}, {o.qty, false}, {o.traderId, false}});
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
BENCHMARK(BM_TableViewMBOCells);

} // namespace
