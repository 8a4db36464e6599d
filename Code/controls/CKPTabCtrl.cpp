/*
 * Paints a tab bar itself and lets the user move the selected tab. Holding the left button for
 * kHoverMs starts a drag, and releasing over another tab moves the tab there and selects it.
 * Per-tab colours live in m_Colors keyed by tab index, so every reorder or removal must move those
 * entries too.
 */
#include "controls/CKPTabCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace kz::controls;

CKPTabCtrl::CKPTabCtrl(QWidget* parent)
    : QTabBar(parent)
{
    setMovable(false);
    setDrawBase(false);
    // The timer is single-shot and restarts on each left press. Its timeout checks the cursor
    // where it is then, not where the press was.
    m_HoverTimer.setSingleShot(true);
    m_HoverTimer.setInterval(kHoverMs);
    connect(&m_HoverTimer, &QTimer::timeout, this, [this] { OnMouseHover(mapFromGlobal(QCursor::pos())); });
    connect(this, &QTabBar::currentChanged, this, [this] { update(); });
}

void CKPTabCtrl::SetTabColor(int tab, COLORREF bk, COLORREF text)
{
    m_Colors.insert(tab, KPTABCOLOR{bk, text});
    update();
}

int CKPTabCtrl::HitTest(const QPoint& pt) const
{
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(pt))
            return i;
    return -1;
}

QPolygon CKPTabCtrl::Trapezoid(int index) const
{
    QRect r = tabRect(index);
    int left = r.left();
    if (index == 0)
        left += 7;
    QPolygon poly;
    // The points run top-left, bottom-left, bottom-right, top-right. The top edge sticks out 10
    // pixels past the bottom on each side.
    poly << QPoint(left - 10, r.top()) << QPoint(left, r.bottom()) << QPoint(r.right(), r.bottom())
         << QPoint(r.right() + 10, r.top());
    return poly;
}

void CKPTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = QApplication::font();
    f.setFamily("Arial");
    // Labels use Arial, 2 pixels or 1.5 points larger than the application font, whichever unit
    // that font uses.
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + 2);
    else
        f.setPointSizeF(f.pointSizeF() + 1.5);
    const QColor face = palette().color(QPalette::Button);
    const QColor greyText = palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor shadow = palette().color(QPalette::Dark);
    auto textRect = [&](int i) {
        QRect tr = tabRect(i).adjusted(5, 5, -5, -5);
        if (m_nDrawStyle == 1 && i == 0)
            tr.translate(4, 0);
        return tr;
    };
    auto drawLabel = [&](int i, const QColor& c) {
        p.save();
        p.setFont(f);
        p.setPen(c);
        // A label shows at most its first 8 characters.
        p.drawText(textRect(i), Qt::AlignCenter | Qt::TextSingleLine, tabText(i).left(8));
        p.restore();
    };
    auto drawShape = [&](int i, const QColor& fill, bool outline) {
        if (m_nDrawStyle == 1) {
            const QPolygon poly = Trapezoid(i);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPolygon(poly);
            if (outline) {
                const QPoint a = poly[0], b = poly[1] - QPoint(0, 1), c = poly[2] - QPoint(0, 1), d = poly[3] - QPoint(0, 1);
                p.setPen(Qt::black);
                p.drawLine(a, b);
                p.setPen(shadow);
                p.drawLine(b, c);
                p.setPen(Qt::black);
                p.drawLine(c, d);
            }
        } else {
            const QRect r = tabRect(i);
            p.fillRect(r.adjusted(2, 2, -2, -2), fill);
            if (outline) {
                p.setPen(greyText);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topRight(), r.bottomRight());
                p.drawLine(r.bottomRight(), r.bottomLeft());
            }
        }
    };
    // Every tab is first drawn as unselected with an outline. The selected one is then painted
    // over, without outline, in its own colours, or white with black text when it has none.
    for (int i = 0; i < count(); ++i) {
        drawShape(i, face, true);
        drawLabel(i, Qt::black);
    }
    const int sel = currentIndex();
    if (sel >= 0) {
        const bool has = m_Colors.contains(sel);
        const KPTABCOLOR c = m_Colors.value(sel);
        drawShape(sel, has ? ToQColor(c.bk) : QColor(Qt::white), false);
        drawLabel(sel, has ? ToQColor(c.text) : QColor(Qt::black));
    }
    // During a drag, a small triangle marks the tab under the pointer: black on the selected tab,
    // white on the others.
    if (m_bDragging) {
        const int t = HitTest(m_DragPoint);
        if (t >= 0) {
            const QRect r = tabRect(t);
            const int cx = r.center().x();
            QPolygon tri;
            tri << QPoint(cx - 4, r.top()) << QPoint(cx + 4, r.top()) << QPoint(cx, r.top() + 4);
            p.setPen(Qt::NoPen);
            p.setBrush(t == sel ? QColor(Qt::black) : QColor(Qt::white));
            p.drawPolygon(tri);
        }
    }
}

void CKPTabCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_PressPoint = e->position().toPoint();
        m_bLeftDown = true;
        m_HoverTimer.start();
    }
    QTabBar::mousePressEvent(e);
}

void CKPTabCtrl::OnMouseHover(const QPoint& pt)
{
    if (!m_bDragAllowed || m_bDragging || !m_bLeftDown)
        return;
    // A drag starts only if the button is still down and the pointer is over the selected tab when
    // the timer fires.
    if (HitTest(pt) != currentIndex() || currentIndex() < 0)
        return;
    m_bDragging = 1;
    m_nDragSource = currentIndex();
    setCursor(Qt::UpArrowCursor);
    m_DragPoint = pt;
    update();
}

void CKPTabCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (m_bDragging && m_bLeftDown) {
        m_DragPoint = e->position().toPoint();
        update();
    }
    QTabBar::mouseMoveEvent(e);
}

void CKPTabCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    m_HoverTimer.stop();
    if (e->button() == Qt::LeftButton)
        m_bLeftDown = false;
    if (m_bDragging) {
        m_bDragging = 0;
        unsetCursor();
        // Releasing outside every tab gives -1, which MoveTabs ignores, so the order and the
        // selection stay as they were.
        m_nDropTarget = HitTest(e->position().toPoint());
        MoveTabs(m_nDragSource, m_nDropTarget);
        if (m_nDropTarget >= 0)
            setCurrentIndex(m_nDropTarget);
        update();
    }
    QTabBar::mouseReleaseEvent(e);
}

void CKPTabCtrl::ExchangeTabs(int a, int b)
{
    // Labels, icons and item data travel with moveTab; the colour entries are swapped here.
    const bool ha = m_Colors.contains(a), hb = m_Colors.contains(b);
    const KPTABCOLOR ca = m_Colors.value(a), cb = m_Colors.value(b);
    m_Colors.remove(a);
    m_Colors.remove(b);
    if (hb)
        m_Colors.insert(a, cb);
    if (ha)
        m_Colors.insert(b, ca);
    // Signals are blocked, so each step of a move emits no tabMoved or currentChanged.
    const QSignalBlocker block(this);
    moveTab(a, b);
}

void CKPTabCtrl::MoveTabs(int source, int target)
{
    if (source == target || source < 0 || target < 0)
        return;
    // The tab moves by swapping neighbours one step at a time. Example: source 1 and target 3 give
    // ExchangeTabs(1,2), then (2,3). Tab 1 ends at index 3, and the old tabs 2 and 3 each shift
    // left by one.
    if (source < target)
        for (int i = source; i < target; ++i)
            ExchangeTabs(i, i + 1);
    else
        for (int i = source; i > target; --i)
            ExchangeTabs(i, i - 1);
}

void CKPTabCtrl::tabRemoved(int index)
{
    const int oldLast = count(); // count() is already one less
    // Colour entries after the removed tab move down by one. Example: removing tab 1 of 4 leaves a
    // count of 3; entries 2 and 3 move to 1 and 2, and entry 3 is dropped.
    for (int i = index; i < oldLast; ++i) {
        if (m_Colors.contains(i + 1))
            m_Colors.insert(i, m_Colors.value(i + 1));
        else
            m_Colors.remove(i);
    }
    m_Colors.remove(oldLast);
    QTabBar::tabRemoved(index);
    update();
}
