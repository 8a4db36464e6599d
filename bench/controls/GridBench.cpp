// A 500-row, 20-column grid receives 10,000 cell changes with highlights and is then painted
// offscreen; the same work is done by a QTableView over a QStandardItemModel in the same run.
// Reported: cell changes per second (items_per_second) and milliseconds per full paint.
#include "controls/CGridCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {
constexpr int kRows = 500, kCols = 20, kChanges = 10000;
const QRect kGeometry(0, 0, 1400, 900);

// Pseudo-random but repeatable cell positions and prices.
struct Feed {
    unsigned s = 12345;
    unsigned Next() { return s = s * 1103515245u + 12345u; }
};

struct GridSetup {
    QWidget owner;
    CGridCtrl* grid;
    GridSetup()
    {
        owner.setGeometry(kGeometry);
        grid = new CGridCtrl(kGeometry, &owner, 1, WS_VISIBLE, kRows, kCols, nullptr, 0x000000, 0xFFFFFF, 0xFFFFFF,
                             0x008000, "",
                             GC_AUTOREDRAW | GC_HEADER | GC_HEADERENABLED | GC_VERTLINES | GC_HORZLINES | GC_SCROLLING);
        for (int c = 0; c < kCols; ++c)
            grid->SetColumnHeading(c, QString("Col %1").arg(c));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                grid->SetCellDouble(r, c, r * 1.5 + c, 0, 2);
        owner.show();
        QApplication::processEvents();
    }
};

struct TableSetup {
    QStandardItemModel model{kRows, kCols};
    QTableView view;
    TableSetup()
    {
        view.setGeometry(kGeometry);
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(17);
        view.horizontalHeader()->setDefaultSectionSize(73);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                model.setItem(r, c, new QStandardItem(QString::number(r * 1.5 + c, 'f', 2)));
        view.show();
        QApplication::processEvents();
    }
};

// The grid paints changed cells at most once a frame after its last paint: wait for that paint
// (idle, so compare processor times: the CPU column).
void PaintTheFrame(CGridCtrl& grid)
{
    QApplication::processEvents();
    while (grid.IsRedrawWaiting())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

void BM_GridCellChanges(benchmark::State& state)
{
    GridSetup s;
    Feed feed;
    for (auto _ : state) {
        s.grid->SetBatchRedraw(1, 200);
        for (int i = 0; i < kChanges; ++i) {
            const unsigned v = feed.Next();
            s.grid->SetCellDouble(int(v % kRows), int((v >> 16) % kCols), (v % 100000) / 100.0, 1, 2);
        }
        s.grid->SetBatchRedraw(0, 0);
        PaintTheFrame(*s.grid); // the paint of everything invalidated
        s.grid->DecrementHighlights();
        PaintTheFrame(*s.grid);
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_GridCellChanges)->Unit(benchmark::kMillisecond);

void BM_TableViewCellChanges(benchmark::State& state)
{
    TableSetup s;
    Feed feed;
    const QBrush highlight(QColor(0, 0x80, 0));
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            const unsigned v = feed.Next();
            const QModelIndex idx = s.model.index(int(v % kRows), int((v >> 16) % kCols));
            s.model.setData(idx, QString::number((v % 100000) / 100.0, 'f', 2));
            s.model.setData(idx, highlight, Qt::BackgroundRole);
        }
        QApplication::processEvents();
        // The highlight ends: every highlighted cell goes back to the plain background.
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                if (QStandardItem* it = s.model.item(r, c); it && it->data(Qt::BackgroundRole).isValid())
                    it->setData(QVariant(), Qt::BackgroundRole);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_TableViewCellChanges)->Unit(benchmark::kMillisecond);

void BM_GridFullPaint(benchmark::State& state)
{
    GridSetup s;
    for (auto _ : state)
        s.grid->viewport()->repaint();
}
BENCHMARK(BM_GridFullPaint)->Unit(benchmark::kMillisecond);

void BM_TableViewFullPaint(benchmark::State& state)
{
    TableSetup s;
    for (auto _ : state)
        s.view.viewport()->repaint();
}
BENCHMARK(BM_TableViewFullPaint)->Unit(benchmark::kMillisecond);

} // namespace
