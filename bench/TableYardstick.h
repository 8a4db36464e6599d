#pragma once
// The yardstick of the window benchmarks: a QTableView over a QStandardItemModel on the same
// platform, taking the same cell changes a window takes (the text, and the rise or fall
// background of a changed value) and painted the same way (one repaint per message).
#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <vector>

#include <QEvent>
#include <QObject>

namespace kzbench {

// The texts of a window's grids, to count the cells a message changes: a grid is anything with
// GetRowCount, GetColumnCount and GetCellText.
template <class Grid>
void AddTexts(std::vector<QString>& out, const Grid* g)
{
    for (int r = 0; r < g->GetRowCount(); ++r)
        for (int c = 0; c < g->GetColumnCount(); ++c)
            out.push_back(g->GetCellText(r, c));
}
inline int ChangedTexts(const std::vector<QString>& before, const std::vector<QString>& after)
{
    int n = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        n += before[i] != after[i] ? 1 : 0;
    return n;
}

// Counts the paint events of the widgets it watches: the proof that a repaint painted.
class PaintCounter : public QObject
{
public:
    long long paints = 0;
    void Watch(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};


struct TableYardstick
{
    QStandardItemModel model;
    QTableView view;
    const QBrush rise{QColor(0, 0, 255)}, fall{QColor(255, 0, 0)};

    TableYardstick(int rows, int cols, QSize size, int columnWidth = 73, int rowHeight = 17)
        : model(rows, cols)
    {
        view.resize(size);
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(rowHeight);
        view.horizontalHeader()->setDefaultSectionSize(columnWidth);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                model.setItem(r, c, new QStandardItem(QString()));
        view.show();
        QApplication::processEvents();
    }
    // One cell change: the text, and the background of a rise (2), a fall (1) or neither (0).
    void Set(int row, int col, const QString& text, int mark = 0)
    {
        QStandardItem* item = model.item(row, col);
        item->setText(text);
        item->setData(mark == 2 ? QVariant(rise) : mark == 1 ? QVariant(fall) : QVariant(), Qt::BackgroundRole);
    }
    void Paint() { view.viewport()->repaint(); }
    PaintCounter counter;
    void CountPaints() { counter.Watch(view.viewport()); }
};

} // namespace kzbench
