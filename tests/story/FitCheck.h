#pragma once
// What a person can read of a window: every label, button, edit field, combo box, group title,
// grid heading and grid cell shows its whole text at its font inside its own rectangle (less the
// style's frame and margins), no text shows a literal "&" where a mnemonic was meant, a disabled
// button still shows its caption, and no control lies outside its window. Each fault comes back
// as one line: window | control | text | rectangle | what is wrong.
#include "controls/CGridCtrl.h"
#include "controls/CPathEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace story::fit {

// Pixels a text may overhang its room before it counts as cut (rounding of the metrics).
inline constexpr int kSlack = 1;

// The text as Qt shows a mnemonic text: "&&" is one "&", a single "&" marks the next letter.
inline QString WithoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// A shown "&" right before a letter or digit: a mnemonic drawn as a character.
inline bool ShowsLiteralAmpersand(const QString& shown)
{
    static const QRegularExpression mnemonic(QStringLiteral("&[^\\s&]"));
    return mnemonic.match(shown).hasMatch();
}

inline QString RectText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

inline QString ControlName(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

// The room a text of `text` needs at `fm`: the widest line and the lines' height.
inline QSize TextSize(const QFontMetrics& fm, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const int height = fm.ascent() + fm.descent() + int(lines.size() - 1) * fm.lineSpacing();
    return {width, height};
}

class Checker {
public:
    // Checks `window` (a dialog, a box, an MDI child) and what it holds; `name` names it in the
    // lines it adds.
    void Check(QWidget* window, const QString& name)
    {
        m_pWindow = window;
        m_strWindow = name;
        CheckWindowPlace(window);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window))
            Ampersand(sub, sub->windowTitle());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || !window->isAncestorOf(w))
                continue;
            CheckWidget(w);
        }
    }

    const QStringList& Faults() const { return m_Faults; }

private:
    void Add(const QWidget* w, const QString& text, const QString& what)
    {
        const QRect rect(w == m_pWindow ? QPoint(0, 0) : w->mapTo(m_pWindow, QPoint(0, 0)), w->size());
        const QString line = QStringLiteral("%1 | %2 | \"%3\" | %4 | %5").arg(m_strWindow, ControlName(w), text, RectText(rect), what);
        if (!m_Faults.contains(line))
            m_Faults << line;
    }

    void Ampersand(const QWidget* w, const QString& shown)
    {
        if (ShowsLiteralAmpersand(shown))
            Add(w, shown, QStringLiteral("shows a literal \"&\""));
    }

    // Fits when the room holds the text's advance across, and the clip holds the ink of a line
    // centred in the room as Qt centres it (top = room's top + (room's height - font height) / 2);
    // for more than one line, the lines' full height.
    void Fit(const QWidget* w, const QString& shown, const QFontMetrics& fm, QSize need, QRect room, QRect clip,
             const QString& what = QString(), QRect lineBox = QRect())
    {
        if (shown.isEmpty())
            return;
        // The line is centred in its whole box, whatever part of it is shown.
        if (lineBox.isNull())
            lineBox = room;
        room = room.intersected(m_Visible);
        clip = clip.intersected(m_Visible);
        QStringList cut;
        if (need.width() > room.width() + kSlack)
            cut << QStringLiteral("needs width %1, has %2").arg(need.width()).arg(std::max(0, room.width()));
        if (shown.contains(QLatin1Char('\n'))) {
            if (need.height() > clip.height() + kSlack)
                cut << QStringLiteral("needs height %1, has %2").arg(need.height()).arg(std::max(0, clip.height()));
        } else {
            // A capital's top at least (an empty field shows what is typed into it).
            const QRect ink = fm.tightBoundingRect(QStringLiteral("M")).united(fm.tightBoundingRect(shown));
            const int baseline = lineBox.top() + (lineBox.height() - fm.height()) / 2 + fm.ascent();
            const int top = baseline + ink.top(), bottom = baseline + ink.bottom();
            if (top < clip.top() - kSlack || bottom > clip.bottom() + kSlack)
                cut << QStringLiteral("letters %1..%2 drawn in %3..%4").arg(top).arg(bottom).arg(clip.top()).arg(clip.bottom());
        }
        if (!cut.isEmpty())
            Add(w, shown, (what.isEmpty() ? QString() : what + QStringLiteral(": ")) + QStringLiteral("text cut (") + cut.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }

    // A window that does not fit its screen, or an MDI child not inside the frame's work area
    // (beyond the few pixels of border a child may hide there).
    void CheckWindowPlace(QWidget* window)
    {
        constexpr int kBorder = 4;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
            if (QWidget* area = sub->mdiArea() ? sub->mdiArea()->viewport() : nullptr)
                if (!area->rect().adjusted(-kBorder, -kBorder, kBorder, kBorder).contains(sub->geometry()) && !sub->isMaximized())
                    AddWindow(sub, QStringLiteral("window %1 lies outside the frame's work area %2").arg(RectText(sub->geometry()), RectText(area->rect())));
            return;
        }
        if (window->isWindow() && window->screen()) {
            const QRect screen = window->screen()->geometry();
            if (!screen.contains(window->geometry()))
                AddWindow(window, QStringLiteral("window %1 lies outside the screen %2").arg(RectText(window->geometry()), RectText(screen)));
        }
    }

    void AddWindow(const QWidget* w, const QString& what)
    {
        const QString line = QStringLiteral("%1 | (window) | \"%2\" | | %3").arg(m_strWindow, w->windowTitle(), what);
        if (!m_Faults.contains(line))
            m_Faults << line;
    }

    // Inside a scrolled area a control may rightly lie out of view.
    bool InScrolledArea(const QWidget* w) const
    {
        for (const QWidget* p = w->parentWidget(); p && p != m_pWindow; p = p->parentWidget())
            if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
                return true;
        return false;
    }

    // The part of the control its window shows (its own coordinates): each ancestor up to the
    // window clips what it holds. A control shown nowhere, or a field one types into cut by an
    // edge, is a fault of its own.
    void CheckPlace(QWidget* w)
    {
        m_Visible = w->rect();
        m_bHidden = false;
        if (InScrolledArea(w))
            return;
        const QPoint origin = w->mapTo(m_pWindow, QPoint(0, 0));
        QRect shown(origin, w->size());
        const QWidget* cutBy = nullptr;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect parentRect(p == m_pWindow ? QPoint(0, 0) : p->mapTo(m_pWindow, QPoint(0, 0)), p->size());
            const QRect before = shown;
            shown = shown.intersected(parentRect);
            if (shown != before && !cutBy)
                cutBy = p;
            if (p == m_pWindow)
                break;
        }
        m_Visible = shown.translated(-origin);
        if (!cutBy)
            return;
        const QString where = cutBy == m_pWindow ? QStringLiteral("the window") : QStringLiteral("its parent ") + ControlName(cutBy);
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
        if (shown.isEmpty()) {
            Add(w, DisplayText(w), QStringLiteral("lies outside %1").arg(where));
            m_bHidden = true;
        }
        else if (input && (shown.width() < w->width() - kSlack || shown.height() < w->height() - kSlack))
            Add(w, DisplayText(w), QStringLiteral("partly outside %1 (%2 of it shown)").arg(where, RectText(m_Visible)));
    }

    static QString DisplayText(const QWidget* w)
    {
        if (auto* l = qobject_cast<const QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            return b->text();
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            return e->displayText();
        if (auto* c = qobject_cast<const QComboBox*>(w))
            return c->currentText();
        if (auto* g = qobject_cast<const QGroupBox*>(w))
            return g->title();
        return {};
    }

    void CheckWidget(QWidget* w)
    {
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<CGridCtrl*>(w) ||
                             qobject_cast<QTableView*>(w);
        // Parts of other controls (a combo box's edit, a spin box's edit, a header) are theirs.
        if (!control || qobject_cast<QComboBox*>(w->parentWidget()) || w->parentWidget()->inherits("QAbstractSpinBox") ||
            w->inherits("QTabBar") || w->inherits("QMdiSubWindow"))
            return;
        // A scroll bar's or a title bar's own buttons.
        for (QWidget* p = w->parentWidget(); p && p != m_pWindow; p = p->parentWidget())
            if (p->inherits("QScrollBar") || p->inherits("QMdiSubWindow") || p->inherits("QHeaderView") || p->inherits("QTabBar"))
                return;
        CheckPlace(w);
        if (m_bHidden)
            return;
        if (auto* label = qobject_cast<QLabel*>(w))
            CheckLabel(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            CheckButton(button);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            CheckEdit(edit);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            CheckCombo(combo);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            CheckGroup(group);
        else if (auto* grid = qobject_cast<CGridCtrl*>(w))
            CheckGrid(grid);
        else if (auto* table = qobject_cast<QTableView*>(w))
            CheckTable(table);
    }

    void CheckLabel(QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty())
            return;
        const int m = label->margin();
        QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            // Rich text lays itself out; its lines must fit the label.
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setHtml(text);
            doc.setDocumentMargin(0);
            doc.setTextWidth(label->wordWrap() ? room.width() : -1);
            const QString plain = doc.toPlainText();
            Ampersand(label, plain);
            const QSize need(label->wordWrap() ? 0 : int(doc.idealWidth()), int(doc.size().height()));
            const QFontMetrics fm(label->font());
            Fit(label, plain + QLatin1Char('\n'), fm, need, room, room);
            return;
        }
        // Without a buddy a label shows its "&" as it stands; with one, "&&" is a wanted "&".
        const QString shown = label->buddy() ? WithoutMnemonics(text) : text;
        if (!label->buddy())
            Ampersand(label, shown);
        if (label->indent() > 0)
            room.setWidth(room.width() - label->indent());
        const QFontMetrics fm(label->font());
        QSize need = TextSize(fm, shown);
        if (label->wordWrap()) {
            const QRect wrapped = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 100000), Qt::TextWordWrap, shown);
            // The longest word still has to fit on its line.
            int word = 0;
            for (const QString& part : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                word = std::max(word, fm.horizontalAdvance(part));
            need = QSize(word, wrapped.height());
            if (wrapped.height() > fm.height() + kSlack) {
                Fit(label, shown + QLatin1Char('\n'), fm, need, room, label->rect());
                return;
            }
        }
        Fit(label, shown, fm, need, room, label->rect());
    }

    void CheckButton(QAbstractButton* button)
    {
        // A button shows its mnemonic underlined; an "&" it shows was written "&&" on purpose.
        const QString shown = WithoutMnemonics(button->text());
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        if (!button->isEnabled() && !shown.isEmpty()) {
            // A greyed caption is still read: its colour must stand off the button's face.
            const QPalette& pal = button->palette();
            const QColor fg = pal.color(QPalette::Disabled, QPalette::ButtonText);
            const QColor bg = pal.color(QPalette::Disabled, QPalette::Button);
            if (std::abs(fg.lightness() - bg.lightness()) < 40 && std::abs(fg.hsvHue() - bg.hsvHue()) < 30)
                Add(button, shown, QStringLiteral("disabled caption does not stand off its face"));
        }
        const QFontMetrics fm(button->font());
        QSize need = TextSize(fm, shown);
        QRect room = button->rect();
        QStyle* style = button->style();
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = push->text();
            if (push->isDefault() || push->autoDefault())
                opt.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->isFlat())
                opt.features |= QStyleOptionButton::Flat;
            room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
            if (!push->icon().isNull())
                need.rwidth() += push->iconSize().width() + 4;
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = button->text();
            const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
            room = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, button);
        } else {
            room = button->rect().adjusted(2, 0, -2, 0);
        }
        Fit(button, shown, fm, need, room, button->rect());
    }

    void CheckEdit(QLineEdit* edit)
    {
        // A path field draws a path too wide for it as its beginning and "…": that is what must
        // fit, with the whole path in its tool tip for the rest.
        QString shown = edit->displayText();
        if (auto* path = qobject_cast<CPathEdit*>(edit); path && path->ShownText() != shown) {
            if (path->toolTip() != shown)
                Add(edit, shown, QStringLiteral("elided path without the whole path as its tool tip"));
            shown = path->ShownText();
        }
        Ampersand(edit, shown);
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(edit->textMargins());
        // The edit keeps two pixels either side of its text and clips it to its contents.
        const QRect room = contents.adjusted(2, 0, -2, 0);
        const QFontMetrics fm(edit->font());
        // An empty field must still have the height for what is typed into it.
        const QSize need(shown.isEmpty() ? 0 : fm.horizontalAdvance(shown), fm.height());
        Fit(edit, shown.isEmpty() ? QStringLiteral("(empty)") : shown, fm, need, room, contents);
    }

    void CheckCombo(QComboBox* combo)
    {
        const QString shown = combo->currentText();
        Ampersand(combo, shown);
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = shown;
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        const QFontMetrics fm(combo->font());
        QSize need(shown.isEmpty() ? 0 : fm.horizontalAdvance(shown), fm.height());
        if (!combo->itemIcon(combo->currentIndex()).isNull())
            need.rwidth() += combo->iconSize().width() + 4;
        Fit(combo, shown.isEmpty() ? QStringLiteral("(empty)") : shown, fm, need, room, combo->rect());
    }

    void CheckGroup(QGroupBox* group)
    {
        const QString shown = WithoutMnemonics(group->title());
        if (shown.isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QFontMetrics fm(group->font());
        // The title's own box is as wide as its text: it must stay inside the group.
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        Fit(group, shown, fm, QSize(fm.horizontalAdvance(shown), fm.height()), label.intersected(group->rect()), group->rect(),
            QStringLiteral("title"));
    }

    void CheckGrid(CGridCtrl* grid)
    {
        const QFontMetrics fm(grid->GetFont() ? *grid->GetFont() : grid->font());
        if (QHeaderView* header = grid->GetHeaderCtrl(); header && header->isVisible()) {
            const QFontMetrics hfm(header->font());
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QPoint at = header->mapTo(grid, QPoint(0, 0));
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const int size = header->sectionSize(c);
                const QString text = grid->GetColumnHeading(c);
                if (size <= 0 || header->isSectionHidden(c) || text.isEmpty())
                    continue;
                Ampersand(grid, text);
                const QRect section(at.x() + header->sectionViewportPosition(c), at.y(), size, header->height());
                // A heading out of the grid's view, or half in it, is read once scrolled to.
                if (!section.intersects(QRect(QPoint(0, 0), header->size()).translated(at)) ||
                    (section.right() > at.x() + header->width() - 1 && grid->horizontalScrollBar()->isVisible()))
                    continue;
                Fit(grid, text, hfm, TextSize(hfm, text), section.adjusted(margin, 0, -margin, 0), section, QStringLiteral("heading %1").arg(c));
            }
        }
        const QPoint vp = grid->viewport()->mapTo(grid, QPoint(0, 0));
        const std::vector<int>& rows = grid->GetRowOrderArray();
        const std::vector<int>& cols = grid->GetColumnOrderArray();
        for (int pos = std::max(0, grid->GetTopRow()); pos < int(rows.size()); ++pos) {
            const int row = rows[size_t(pos)];
            const int span = grid->GetRowSpanColumn(row);
            bool seen = false;
            for (int cp = 0; cp < int(cols.size()); ++cp) {
                const int col = cols[size_t(cp)];
                QRect rect = grid->GetVisibleCellRect(row, col, 0);
                if (rect.isEmpty())
                    continue;
                seen = true;
                // A cell half in view is read once scrolled to, when the grid scrolls.
                if (rect.bottom() > grid->viewport()->height() - 1 && grid->verticalScrollBar()->isVisible())
                    continue;
                QString text = grid->GetCellText(row, col);
                if (span >= 0 && cp >= span) {
                    // The rest of the row is one cell showing the span column's text.
                    if (cp > std::max(span, grid->GetLeftColumn()))
                        continue;
                    text = grid->GetCellText(row, cols[size_t(std::min(int(cols.size()) - 1, span))]);
                    int width = 0;
                    for (int q = cp; q < int(cols.size()); ++q)
                        width += std::max(0, grid->GetColumnWidth(cols[size_t(q)]));
                    rect.setWidth(width);
                } else if (rect.right() > grid->viewport()->width() - 1 && grid->horizontalScrollBar()->isVisible()) {
                    continue;
                }
                if (text.isEmpty())
                    continue;
                Ampersand(grid, text);
                int lm = 0, rm = 0;
                grid->GetColumnMargins(col, &lm, &rm);
                const QRect whole = rect.translated(vp);
                rect = rect.intersected(grid->viewport()->rect()).translated(vp);
                const QRect room = rect.width() > lm + rm ? rect.adjusted(lm, 0, -rm, 0) : rect;
                Fit(grid, text, fm, TextSize(fm, text), room, rect, QStringLiteral("row %1 column %2").arg(row).arg(col), whole);
            }
            if (!seen)
                break;
        }
    }

    void CheckTable(QTableView* table)
    {
        QAbstractItemModel* model = table->model();
        if (!model)
            return;
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        QHeaderView* header = table->horizontalHeader();
        if (header && header->isVisible()) {
            const QFontMetrics hfm(header->font());
            const int hm = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QPoint at = header->mapTo(table, QPoint(0, 0));
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString text = model->headerData(c, Qt::Horizontal).toString();
                if (header->isSectionHidden(c) || text.isEmpty() || header->sectionSize(c) <= 0)
                    continue;
                Ampersand(table, text);
                const QRect section(at.x() + header->sectionViewportPosition(c), at.y(), header->sectionSize(c), header->height());
                if (!section.intersects(QRect(at, header->size())) ||
                    (section.right() > at.x() + header->width() - 1 && table->horizontalScrollBar()->isVisible()))
                    continue;
                Fit(table, text, hfm, TextSize(hfm, text), section.adjusted(hm, 0, -hm, 0), section, QStringLiteral("heading %1").arg(c));
            }
        }
        const QRect view = table->viewport()->rect();
        const QPoint vp = table->viewport()->mapTo(table, QPoint(0, 0));
        for (int r = std::max(0, table->rowAt(0)); r >= 0 && r < model->rowCount(); ++r) {
            if (table->isRowHidden(r))
                continue;
            bool seen = false;
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                const QRect rect = table->visualRect(index);
                if (rect.isEmpty() || !rect.intersects(view) || table->isColumnHidden(c))
                    continue;
                seen = true;
                // A row or column half in view is read once scrolled to, when the table scrolls.
                if ((rect.bottom() > view.bottom() && table->verticalScrollBar()->isVisible()) ||
                    (rect.right() > view.right() && table->horizontalScrollBar()->isVisible()))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || table->columnSpan(r, c) > 1)
                    continue;
                Ampersand(table, text);
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics fm(font.isValid() ? font.value<QFont>() : table->font());
                const QRect cell = rect.intersected(view).translated(vp);
                Fit(table, text, fm, TextSize(fm, text), cell.adjusted(margin, 0, -margin, 0), cell, QStringLiteral("row %1 column %2").arg(r).arg(c),
                    rect.translated(vp));
            }
            if (!seen)
                break;
        }
    }

    QWidget* m_pWindow = nullptr;
    QString m_strWindow;
    QStringList m_Faults;
    QRect m_Visible; // the part of the control being checked that its window shows
    bool m_bHidden = false;
};

} // namespace story::fit
