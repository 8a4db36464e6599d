#pragma once
// What a person can read of a window: every label, button, edit field, combo box, group title,
// tab caption, grid heading and grid cell shows its whole text at its font inside its own
// rectangle (less the style's frame and margins), no text shows a literal "&" where a mnemonic
// was meant, a disabled button still shows its caption, and no control lies outside its window.
// A cell or heading cut by its grid's edge, or out of its view, is a fault unless a scroll bar
// brings it whole into view; a window that shows a page of rows shows every row it holds whole,
// filled or not. Each fault comes back as one line: window | control | text | rectangle | what
// is wrong.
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
#include <QItemSelectionModel>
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
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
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

// The room a text of `text` needs at `fm`: the widest line (blanks at a line's end show nothing)
// and the lines' height.
inline QSize TextSize(const QFontMetrics& fm, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (QString line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        width = std::max(width, fm.horizontalAdvance(line));
    }
    const int height = fm.ascent() + fm.descent() + int(lines.size() - 1) * fm.lineSpacing();
    return {width, height};
}

class Checker {
public:
    // Checks `window` (a dialog, a box, an MDI child) and what it holds; `name` names it in the
    // lines it adds.
    // Checks `window` (a dialog, a box, an MDI child) and what it holds; `name` names it in the
    // lines it adds. A `page` (a window showing a page of rows: inquiries, auctions) shows every
    // row and column it holds whole, with or without a scroll bar.
    void Check(QWidget* window, const QString& name, bool page)
    {
        m_bPage = page;
        Check(window, name);
        m_bPage = false;
    }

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
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            // A tab bar of a frame's own (its panes) or of a sheet: its captions.
            CheckPlace(w);
            if (!m_bHidden)
                CheckTabBar(bar);
            return;
        }
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<CGridCtrl*>(w) ||
                             qobject_cast<QTableView*>(w) || qobject_cast<QTreeView*>(w);
        // Parts of other controls (a combo box's edit, a spin box's edit, a header) are theirs.
        if (!control || qobject_cast<QComboBox*>(w->parentWidget()) || w->parentWidget()->inherits("QAbstractSpinBox") ||
            w->inherits("QMdiSubWindow"))
            return;
        // A scroll bar's, a title bar's or a tab bar's own buttons.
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
            CheckItemView(table, table->horizontalHeader());
        else if (auto* tree = qobject_cast<QTreeView*>(w))
            CheckItemView(tree, tree->header());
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

    // The part of a scrolled control's viewport that shows its cells (viewport coordinates): a
    // scroll bar laid over the viewport covers what lies under it.
    static QRect ShownView(const QAbstractScrollArea* area)
    {
        QWidget* viewport = area->viewport();
        QRect view = viewport->rect();
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (!bar || !bar->isVisible())
                continue;
            const QRect over(viewport->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
            if (!over.intersects(view))
                continue;
            if (bar->orientation() == Qt::Horizontal)
                view.setBottom(std::min(view.bottom(), over.top() - 1));
            else
                view.setRight(std::min(view.right(), over.left() - 1));
        }
        return view;
    }

    // Whether a scroll bar of the control being checked may excuse a cell out of its view: down,
    // never on a page; across, on a page only when the window could not be made wide enough for
    // all its columns (a frame held to its width), `contentWidth` wide where the view is `view`.
    void TakeScrolling(const QAbstractScrollArea* area, int contentWidth, const QRect& view)
    {
        m_bScrollsDown = !m_bPage && area->verticalScrollBar()->isVisible();
        m_bScrollsAcross = area->horizontalScrollBar()->isVisible() || WindowScrollsAcross();
        if (m_bPage && m_bScrollsAcross) {
            int most = m_pWindow->maximumWidth();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(m_pWindow); sub && sub->mdiArea())
                most = std::min(most, sub->mdiArea()->viewport()->width());
            else if (m_pWindow->screen())
                most = std::min(most, m_pWindow->screen()->availableGeometry().width());
            m_bScrollsAcross = m_pWindow->width() + std::max(0, contentWidth - view.width()) > most;
        }
    }

    // A scroll bar across of the window's own (a frame's beside its tabs, which scrolls its
    // pane's columns), not a scrolled control's, that can move.
    bool WindowScrollsAcross() const
    {
        for (const QScrollBar* bar : m_pWindow->findChildren<QScrollBar*>()) {
            const QWidget* holder = bar->parentWidget();
            if (bar->orientation() != Qt::Horizontal || !bar->isVisible() || !bar->isEnabled() || bar->maximum() <= bar->minimum() ||
                (holder && holder->objectName().startsWith(QLatin1String("qt_scrollarea"))))
                continue;
            return true;
        }
        return false;
    }

    // A cell or heading with a text, `rect` its whole rectangle and `view` what its control shows
    // (both in the same coordinates, `offset` taking them into the control's): read at its font
    // in the part of it in view. On a page a cell not whole in view is a fault unless a scroll bar
    // across may bring it there (TakeScrolling says when); elsewhere a cell out of view is read
    // once the window shows it, and one cut by the view's edge must show its text whole unless a
    // scroll bar of its direction brings it whole into view.
    void ReadCell(QAbstractScrollArea* area, const QString& text, const QFontMetrics& fm, const QRect& rect, const QRect& view,
                  QPoint offset, int leftMargin, int rightMargin, const QString& what)
    {
        if (text.isEmpty() || rect.isEmpty())
            return;
        Ampersand(area, text);
        const bool down = rect.top() < view.top() || rect.bottom() > view.bottom();
        const bool across = rect.left() < view.left() || rect.right() > view.right();
        const bool scrollsDown = m_bScrollsDown && rect.height() <= view.height();
        const bool scrollsAcross = m_bScrollsAcross && rect.width() <= view.width();
        if ((down && scrollsDown) || (across && scrollsAcross))
            return;
        if (m_bPage && (down || across)) {
            Add(area, text,
                QStringLiteral("%1: %2 the view (%3 in %4; a page shows all it holds)")
                    .arg(what, rect.intersects(view) ? QStringLiteral("cut by the edge of") : QStringLiteral("out of"),
                         RectText(rect.translated(offset)), RectText(view.translated(offset))));
            return;
        }
        if (!rect.intersects(view))
            return;
        const QRect cell = rect.translated(offset);
        const QRect shown = rect.intersected(view).translated(offset);
        const QRect room = shown.width() > leftMargin + rightMargin ? shown.adjusted(leftMargin, 0, -rightMargin, 0) : shown;
        Fit(area, text, fm, TextSize(fm, text), room, shown, what, cell);
    }

    // On a page every row it holds, filled or not, lies whole in view; true when `rows` (the
    // vertical extent of row `row`) does. One fault a control.
    bool PageRowInView(QAbstractScrollArea* area, int row, int count, const QRect& rows, const QRect& view, QPoint offset)
    {
        if (!m_bPage || rows.height() <= 0 || (rows.top() >= view.top() && rows.bottom() <= view.bottom()))
            return true;
        Add(area, QString(),
            QStringLiteral("row %1 of the %2 a page holds lies %3 the view (rows %4..%5, view %6..%7)")
                .arg(row + 1)
                .arg(count)
                .arg(rows.intersects(QRect(rows.left(), view.top(), rows.width(), view.height())) ? QStringLiteral("partly out of")
                                                                                                  : QStringLiteral("out of"))
                .arg(rows.top() + offset.y())
                .arg(rows.bottom() + offset.y())
                .arg(view.top() + offset.y())
                .arg(view.bottom() + offset.y()));
        return false;
    }

    // The font a heading is drawn in: the header's, bold while a header of clickable sections
    // highlights those of a selection that reaches the heading's column (the style draws those
    // headings bold).
    static QFont HeadingFont(const QHeaderView* header, int section)
    {
        QFont font = header->font();
        if (const QItemSelectionModel* selection = header->selectionModel(); selection && header->highlightSections() && header->sectionsClickable()) {
            const bool on = header->orientation() == Qt::Horizontal ? selection->columnIntersectsSelection(section, header->rootIndex())
                                                                    : selection->rowIntersectsSelection(section, header->rootIndex());
            font.setBold(font.bold() || on);
        }
        return font;
    }

    // A grid's cell rectangle at row position `pos` and column position `cpos` in its viewport,
    // whether or not it is scrolled into view (the grid itself gives only the cells in view).
    static QRect GridCellRect(const CGridCtrl* grid, int pos, int cpos)
    {
        const std::vector<int>& rows = grid->GetRowOrderArray();
        const std::vector<int>& cols = grid->GetColumnOrderArray();
        const int hl = (grid->GetOptions() & GC_HORZLINES) ? grid->GetHorzLineWidth() : 0;
        const int vl = (grid->GetOptions() & GC_VERTLINES) ? grid->GetVertLineWidth() : 0;
        const int top = std::max(0, grid->GetTopRow()), left = std::max(0, grid->GetLeftColumn());
        int y = grid->GetHeaderHeight();
        for (int p = top; p < pos; ++p)
            y += std::max(0, grid->GetRowHeight(rows[size_t(p)])) + hl;
        for (int p = pos; p < top; ++p)
            y -= std::max(0, grid->GetRowHeight(rows[size_t(p)])) + hl;
        int x = 0;
        for (int p = left; p < cpos; ++p)
            x += std::max(0, grid->GetColumnWidth(cols[size_t(p)])) + vl;
        for (int p = cpos; p < left; ++p)
            x -= std::max(0, grid->GetColumnWidth(cols[size_t(p)])) + vl;
        return QRect(x, y, std::max(0, grid->GetColumnWidth(cols[size_t(cpos)])), std::max(0, grid->GetRowHeight(rows[size_t(pos)])));
    }

    void CheckGrid(CGridCtrl* grid)
    {
        const QFontMetrics fm(grid->GetFont() ? *grid->GetFont() : grid->font());
        const QPoint vp = grid->viewport()->mapTo(grid, QPoint(0, 0));
        const QRect shown = ShownView(grid);
        int contentWidth = 0;
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            contentWidth += std::max(0, grid->GetColumnWidth(c));
        TakeScrolling(grid, contentWidth, shown);
        if (QHeaderView* header = grid->GetHeaderCtrl(); header && header->isVisible()) {
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QPoint at = header->mapTo(grid->viewport(), QPoint(0, 0));
            const QRect headings(shown.left(), at.y(), shown.width(), header->height());
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const int size = header->sectionSize(c);
                if (size <= 0 || header->isSectionHidden(c))
                    continue;
                const QRect section(at.x() + header->sectionViewportPosition(c), at.y(), size, header->height());
                ReadCell(grid, grid->GetColumnHeading(c), QFontMetrics(HeadingFont(header, c)), section, headings, vp, margin, margin,
                         QStringLiteral("heading %1").arg(c));
            }
        }
        const std::vector<int>& rows = grid->GetRowOrderArray();
        const std::vector<int>& cols = grid->GetColumnOrderArray();
        QRect view = shown;
        view.setTop(std::max(view.top(), grid->GetHeaderHeight()));
        bool pageWhole = true;
        for (int pos = 0; pos < int(rows.size()); ++pos) {
            const int row = rows[size_t(pos)];
            if (grid->GetRowHeight(row) <= 0)
                continue;
            const int span = grid->GetRowSpanColumn(row);
            int firstShown = -1;
            for (int cp = 0; cp < int(cols.size()); ++cp) {
                const int col = cols[size_t(cp)];
                if (grid->GetColumnWidth(col) <= 0)
                    continue;
                if (firstShown < 0)
                    firstShown = cp;
                QRect rect = GridCellRect(grid, pos, cp);
                QString text = grid->GetCellText(row, col);
                if (span >= 0 && cp >= span) {
                    // The rest of the row is one cell showing the span column's text.
                    if (cp > std::max(span, firstShown))
                        continue;
                    text = grid->GetCellText(row, cols[size_t(std::min(int(cols.size()) - 1, span))]);
                    int width = 0;
                    for (int q = cp; q < int(cols.size()); ++q)
                        width += std::max(0, grid->GetColumnWidth(cols[size_t(q)]));
                    rect.setWidth(width);
                }
                int lm = 0, rm = 0;
                grid->GetColumnMargins(col, &lm, &rm);
                ReadCell(grid, text, fm, rect, view, vp, lm, rm, QStringLiteral("row %1 column %2").arg(row).arg(col));
            }
            if (pageWhole && firstShown >= 0)
                pageWhole = PageRowInView(grid, pos, int(rows.size()), GridCellRect(grid, pos, firstShown), view, vp);
        }
    }

    // A table or tree of Qt's: its headings, and the cells of its rows (a tree's top level).
    void CheckItemView(QAbstractItemView* list, QHeaderView* header)
    {
        QAbstractItemModel* model = list->model();
        if (!model)
            return;
        const QPoint vp = list->viewport()->mapTo(list, QPoint(0, 0));
        const QRect view = ShownView(list);
        TakeScrolling(list, header ? header->length() : view.width(), view);
        if (header && header->isVisible()) {
            const int hm = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // The headings in the list's coordinates, across as far as its viewport shows.
            const QPoint at = header->mapTo(list, QPoint(0, 0));
            const QRect headings(view.left() + vp.x(), at.y(), view.width(), header->height());
            for (int c = 0; c < model->columnCount(); ++c) {
                if (header->isSectionHidden(c) || header->sectionSize(c) <= 0)
                    continue;
                const QRect section(at.x() + header->sectionViewportPosition(c), at.y(), header->sectionSize(c), header->height());
                ReadCell(list, model->headerData(c, Qt::Horizontal).toString(), QFontMetrics(HeadingFont(header, c)), section, headings,
                         QPoint(0, 0), hm, hm,
                         QStringLiteral("heading %1").arg(c));
            }
        }
        auto* table = qobject_cast<QTableView*>(list);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        bool pageWhole = true;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (table && table->isRowHidden(r))
                continue;
            QRect rowRect;
            for (int c = 0; c < model->columnCount(); ++c) {
                if ((table && table->isColumnHidden(c)) || (header && (header->isSectionHidden(c) || header->sectionSize(c) <= 0)))
                    continue;
                const QModelIndex index = model->index(r, c);
                const QRect rect = list->visualRect(index);
                if (rect.isEmpty())
                    continue;
                rowRect = rowRect.isNull() ? rect : rowRect.united(rect);
                if (table && table->columnSpan(r, c) > 1)
                    continue;
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics fm(font.isValid() ? font.value<QFont>() : list->font());
                ReadCell(list, index.data(Qt::DisplayRole).toString(), fm, rect, view, vp, margin, margin,
                         QStringLiteral("row %1 column %2").arg(r).arg(c));
            }
            if (pageWhole)
                pageWhole = PageRowInView(list, r, model->rowCount(), rowRect, view, vp);
        }
    }

    // Every tab shows its whole caption inside the bar: none elided, none behind the bar's
    // scroll arrows or past its end.
    void CheckTabBar(QTabBar* bar)
    {
        QRect room = bar->rect();
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible())
                room.setRight(std::min(room.right(), arrow->geometry().left() - 1));
        const QFontMetrics fm(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QString text = bar->tabText(i);
            const QString shown = WithoutMnemonics(text);
            const QRect tab = bar->tabRect(i);
            if (tab.left() < room.left() || tab.right() > room.right()) {
                Add(bar, shown, QStringLiteral("tab %1 %2 the tab bar's room %3")
                                    .arg(i)
                                    .arg(tab.intersects(room) ? QStringLiteral("partly outside") : QStringLiteral("outside"), RectText(room)));
                continue;
            }
            QStyleOptionTab opt;
            opt.initFrom(bar);
            opt.rect = tab;
            opt.text = text;
            opt.shape = bar->shape();
            opt.documentMode = bar->documentMode();
            opt.icon = bar->tabIcon(i);
            opt.iconSize = bar->iconSize();
            if (QWidget* left = bar->tabButton(i, QTabBar::LeftSide))
                opt.leftButtonSize = left->size();
            if (QWidget* right = bar->tabButton(i, QTabBar::RightSide))
                opt.rightButtonSize = right->size();
            const QRect textRect = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
            Fit(bar, shown, fm, TextSize(fm, shown), textRect, bar->rect(), QStringLiteral("tab %1").arg(i), textRect);
        }
    }

    QWidget* m_pWindow = nullptr;
    QString m_strWindow;
    QStringList m_Faults;
    QRect m_Visible; // the part of the control being checked that its window shows
    bool m_bHidden = false;
    bool m_bPage = false; // the window being checked shows a page of rows
    bool m_bScrollsDown = false, m_bScrollsAcross = false; // of the control being checked
};

} // namespace story::fit
