/*
 * Grows controls placed at fixed positions so their text fits their font, and moves the controls
 * around them to keep clear. FittedSize measures one control by its kind. FitControlsToFont
 * gathers a form's direct child widgets, fits placed containers first by recursing into them, and
 * records the growth on each axis in two Shifts maps. It then moves and stretches every child by
 * those shifts and answers the size the form needs. FitWindowToFont widens table headings first,
 * then fits the controls and grows the window within its screen; InstallFitOnShow runs it on
 * dialogs as they are shown.
 */
#include "controls/FitToFont.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kz::controls {

namespace {

// Widest line and height of the lines of `text`.
QSize LinesSize(const QFontMetrics& fm, const QString& text)
{
    // The first line counts at fm.height() and each further line at lineSpacing. For example
    // "A\nB" with height 13 and spacing 15 gives 28. Empty text is one empty line: width 0, height
    // fm.height().
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, fm.height() + int(lines.size() - 1) * fm.lineSpacing()};
}

// The style's frame width for this widget; a framed QLineEdit adds it on both sides.
int FrameWidth(const QWidget* w)
{
    QStyleOptionFrame opt;
    opt.initFrom(w);
    return w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w);
}

// A plain widget or frame holding placed controls of its own.
bool IsPlacedContainer(const QWidget* w)
{
    // Controls that place their own children (a layout, scroll area, stack, tab widget, combo or
    // spin box) are measured as one control. Only a widget with non-window child widgets is
    // recursed into.
    if (w->layout() || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QStackedWidget*>(w) ||
        qobject_cast<const QTabWidget*>(w) || qobject_cast<const QComboBox*>(w) || w->inherits("QAbstractSpinBox"))
        return false;
    for (const QObject* o : w->children())
        if (o->isWidgetType() && !static_cast<const QWidget*>(o)->isWindow())
            return true;
    return false;
}

// Shifts of an axis: each edge where controls grew into their neighbours moves everything at or
// past it on by the most any control there needed.
class Shifts {
public:
    // Only growth is recorded. Controls ending at the same edge sit side by side, so the edge
    // keeps the largest need, not the sum.
    void Add(int edge, int amount)
    {
        if (amount <= 0)
            return;
        int& at = m_Edges[edge];
        at = std::max(at, amount);
    }
    // The shift of a coordinate: the sum of the edges at or before it.
    int At(int coordinate) const
    {
        // The map is ordered by edge, so the loop stops at the first edge past the coordinate.
        // With edges {50: 10, 120: 6}, At(49) is 0, At(50) is 10 and At(200) is 16.
        int sum = 0;
        for (const auto& [edge, amount] : m_Edges) {
            if (edge > coordinate)
                break;
            sum += amount;
        }
        return sum;
    }
    bool Empty() const { return m_Edges.empty(); }

private:
    std::map<int, int> m_Edges;
};

} // namespace

// A '&' is dropped and the character after it is copied as it is: "&Save" becomes "Save" and
// "A&&B" becomes "A&B". A trailing '&' is kept.
QString WithoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Kinds not handled here leave needW and needH at 0, so the final max keeps the present size; a
// control is never shrunk.
QSize FittedSize(const QWidget* w)
{
    const QSize now = w->size();
    const QFontMetrics fm(w->font());
    int needW = 0, needH = 0;
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QString text = label->text();
        // Rich text is not measured; the label keeps its size.
        if (text.isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return now;
        // A label shows a mnemonic only for a buddy; the program's statics hide theirs.
        const bool mnemonics = label->buddy() || label->inherits("CGStatic");
        const QString shown = mnemonics ? WithoutMnemonics(text) : text;
        // The margin and frame count on both sides.
        const int edge = 2 * (label->margin() + label->frameWidth());
        if (label->wordWrap()) {
            // A wrapping label keeps its width; its height is measured at that width in a rect
            // tall enough for any text.
            const int width = std::max(1, now.width() - edge);
            needH = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, shown).height() + edge;
        } else {
            const QSize lines = LinesSize(fm, shown);
            // A negative indent adds nothing.
            needW = lines.width() + edge + std::max(0, label->indent()) + 1;
            needH = lines.height() + edge;
        }
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // A line and the edit's own margin of one pixel above and below it, inside its frame.
        const QMargins m = edit->textMargins();
        // Only the height of an edit is fitted; its width stays.
        needH = fm.height() + 2 + m.top() + m.bottom() + (edit->hasFrame() ? 2 * FrameWidth(edit) : 0);
    } else if (auto* push = qobject_cast<const QPushButton*>(w)) {
        const QString shown = WithoutMnemonics(push->text());
        if (!shown.isEmpty()) {
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = push->text();
            const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
            const QSize lines = LinesSize(fm, shown);
            // The style's padding is the button's width less its contents rect. To it come the
            // text, 4 pixels, and the icon width plus 4 when there is an icon. The height is just
            // the lines plus 2, so the max at the end usually keeps the present height.
            needW = lines.width() + (now.width() - contents.width()) + 4 + (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
            needH = lines.height() + 2;
        }
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        if (!static_cast<const QAbstractButton*>(w)->text().isEmpty()) {
            const QSize hint = w->sizeHint();
            needW = hint.width();
            // The height is kept between the font height and the font height plus 4, and within
            // the size hint where the hint allows.
            needH = std::max(fm.height(), std::min(hint.height(), fm.height() + 4));
        }
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // The combo's chrome is its size less the edit field, added to one line. The width is
        // fitted only for a non-empty current text.
        needH = fm.height() + (now.height() - field.height());
        if (!combo->currentText().isEmpty())
            needW = fm.horizontalAdvance(combo->currentText()) + (now.width() - field.width()) + 2;
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        const QString shown = WithoutMnemonics(group->title());
        if (!shown.isEmpty())
            needW = fm.horizontalAdvance(shown) + 2 * fm.averageCharWidth() + (group->isCheckable() ? 20 : 0);
    }
    return {std::max(now.width(), needW), std::max(now.height(), needH)};
}

QSize ChildrenExtent(const QWidget* form)
{
    // QRect right and bottom are inclusive, hence the +1. Windows and hidden children do not
    // count.
    QSize extent(0, 0);
    for (const QObject* o : form->children()) {
        if (!o->isWidgetType())
            continue;
        const auto* w = static_cast<const QWidget*>(o);
        if (w->isWindow() || w->isHidden())
            continue;
        extent = extent.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
    }
    return extent;
}

void FitHeadingsToFont(QTableView* table)
{
    // Sections only ever widen: the heading plus the header margin on both sides and 2 pixels.
    QHeaderView* header = table->horizontalHeader();
    QAbstractItemModel* model = table->model();
    if (!header || header->isHidden() || !model)
        return;
    const QFontMetrics fm(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    for (int c = 0; c < model->columnCount(); ++c) {
        const int size = header->sectionSize(c);
        // Empty and hidden sections are skipped, as are stretched or contents-sized sections,
        // which the header sizes itself.
        if (size <= 0 || header->isSectionHidden(c) || header->sectionResizeMode(c) == QHeaderView::Stretch ||
            header->sectionResizeMode(c) == QHeaderView::ResizeToContents)
            continue;
        const int need = LinesSize(fm, model->headerData(c, Qt::Horizontal).toString()).width() + margin;
        if (need > size)
            header->resizeSection(c, need);
    }
}

void FitColumnsToWidth(QTableView* table)
{
    QHeaderView* header = table ? table->horizontalHeader() : nullptr;
    QAbstractItemModel* model = table ? table->model() : nullptr;
    // Acts only when the table cannot scroll across.
    if (!header || !model || table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return;
    // The room for columns is the contents width less a shown row header and a visible vertical
    // scroll bar.
    int room = table->contentsRect().width();
    if (QHeaderView* rows = table->verticalHeader(); rows && !rows->isHidden())
        room -= rows->width();
    if (table->verticalScrollBar() && table->verticalScrollBar()->isVisible())
        room -= table->verticalScrollBar()->width();
    const QFontMetrics fm(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    struct Column {
        int index, size, least;
    };
    std::vector<Column> columns;
    // fixed is the width the header sizes itself; total and least are the present widths and the
    // heading floors of the other columns.
    int fixed = 0, total = 0, least = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const int size = header->sectionSize(c);
        if (size <= 0 || header->isSectionHidden(c))
            continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(c);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents) {
            fixed += size;
            continue;
        }
        // With the header hidden, no heading sets a floor.
        const int need = header->isHidden() ? 0 : LinesSize(fm, model->headerData(c, Qt::Horizontal).toString()).width() + margin;
        columns.push_back({c, size, std::min(size, need)});
        total += size;
        least += std::min(size, need);
    }
    const int available = room - fixed;
    // Nothing to do when there is no room, the columns already fit, or no column has anything to
    // give.
    if (room <= 0 || total <= available || total <= least)
        return;
    // What each column can give up goes in proportion to how much it has to give.
    const double share = double(std::max(0, total - available)) / double(total - least);
    for (const Column& c : columns) {
        const int give = int(std::ceil((c.size - c.least) * std::min(1.0, share)));
        header->resizeSection(c.index, std::max(c.least, c.size - give));
    }
}

void FitTablesToFont(QWidget* root)
{
    // A null root does nothing.
    if (!root)
        return;
    for (QTableView* table : root->findChildren<QTableView*>())
        FitHeadingsToFont(table);
}

QSize FitControlsToFont(QWidget* form)
{
    // Forms with a layout and scroll areas are left as they are; the answer is their size, or an
    // empty size for null.
    if (!form || form->layout() || qobject_cast<QAbstractScrollArea*>(form))
        return form ? form->size() : QSize();
    struct Item {
        QWidget* w;
        QRect was;
        QSize need;
    };
    std::vector<Item> items;
    for (QObject* o : form->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        // Windows, bars, grips and rubber bands are skipped; they are not placed controls.
        if (w->isWindow() || w->inherits("QScrollBar") || w->inherits("QSizeGrip") || w->inherits("QRubberBand") ||
            w->inherits("QMdiArea") || w->inherits("QMenuBar") || w->inherits("QToolBar") || w->inherits("QStatusBar"))
            continue;
        // An explicitly hidden control that its window never shows keeps its place.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->width() <= 0)
            continue;
        // A container fits its own children first, and its need is at least what they now take.
        QSize need = IsPlacedContainer(w) ? FitControlsToFont(w).expandedTo(w->size()) : FittedSize(w);
        // A field only read (a path, a name) shows its beginning when it is too narrow.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && (edit->isReadOnly() || !edit->isEnabled()) && !edit->hasFocus())
            edit->setCursorPosition(0);
        // The old geometry is stored, and every comparison below uses it, so moves made later do
        // not change what is measured.
        items.push_back({w, w->geometry(), need});
    }
    Shifts down, right;
    for (const Item& a : items) {
        const int dh = a.need.height() - a.was.height(), dw = a.need.width() - a.was.width();
        if (dh <= 0 && dw <= 0)
            continue;
        // The free room below and to the right, up to the nearest neighbour in its way.
        int below = std::max(0, form->height() - (a.was.bottom() + 1));
        int beside = std::max(0, form->width() - (a.was.right() + 1));
        for (const Item& b : items) {
            if (&a == &b || a.was.intersects(b.was))
                continue;
            // A neighbour counts across the grown width (for room below) or down the grown height
            // (for room beside), not just the old size.
            const bool overlapsAcross = b.was.left() <= a.was.left() + a.need.width() - 1 && b.was.right() >= a.was.left();
            const bool overlapsDown = b.was.top() <= a.was.top() + a.need.height() - 1 && b.was.bottom() >= a.was.top();
            if (overlapsAcross && b.was.top() > a.was.bottom())
                below = std::min(below, b.was.top() - (a.was.bottom() + 1));
            if (overlapsDown && b.was.left() > a.was.right())
                beside = std::min(beside, b.was.left() - (a.was.right() + 1));
        }
        // What lies beyond the form's edge moves too, so the form grows by what is missing.
        if (dh > 0)
            down.Add(a.was.bottom() + 1, dh - below);
        if (dw > 0)
            right.Add(a.was.right() + 1, dw - beside);
    }
    for (const Item& a : items) {
        const int dh = a.need.height() - a.was.height(), dw = a.need.width() - a.was.width();
        QRect r = a.was;
        // Each control moves by the shift at its origin. A grown control takes its need; any other
        // control stretches by the shifts between its near and far edges, so a frame spanning a
        // shifted edge grows with what is inside it.
        const int top = r.top() + down.At(r.top()), left = r.left() + right.At(r.left());
        const int height = dh > 0 ? a.need.height() : r.height() + down.At(r.bottom()) - down.At(r.top());
        const int width = dw > 0 ? a.need.width() : r.width() + right.At(r.right()) - right.At(r.left());
        r = QRect(left, top, width, height);
        if (r != a.was)
            a.w->setGeometry(r);
    }
    // The form needs its own size plus the shift at its far edges, and no less than its children's
    // extent.
    QSize need(form->width() + right.At(form->width()), form->height() + down.At(form->height()));
    return need.expandedTo(ChildrenExtent(form));
}

void FitWindowToFont(QWidget* window)
{
    // Tables are widened even in windows with a layout; the control pass only runs on windows
    // without one.
    FitTablesToFont(window);
    if (!window || window->layout())
        return;
    QSize need = FitControlsToFont(window);
    // The screen's available area caps the need.
    if (const QScreen* screen = window->screen())
        need = need.boundedTo(screen->availableGeometry().size());
    // A window is never shrunk; nothing changes when it already holds its controls.
    if (need.width() <= window->width() && need.height() <= window->height())
        return;
    need = need.expandedTo(window->size());
    // A fixed-size window gets a new fixed size; any other window only has its maximum raised, so
    // that resize() is not clamped.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(need);
    else
        window->setMaximumSize(window->maximumSize().expandedTo(need));
    window->resize(need);
}

namespace {

class FitOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Message boxes are skipped. Returning false lets the Show event go on to the dialog.
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w))
                FitWindowToFont(w);
        }
        return false;
    }
};

} // namespace

void InstallFitOnShow()
{
    // A property on the application marks the filter as installed, so later calls add nothing. The
    // filter is parented to the application.
    if (!qApp || qApp->property("kzFitOnShow").toBool())
        return;
    qApp->setProperty("kzFitOnShow", true);
    qApp->installEventFilter(new FitOnShow(qApp));
}

} // namespace kz::controls
