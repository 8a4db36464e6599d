/*
 * Keeps the process-wide screen metrics and the one current MDI host, and maps the host's points
 * and rectangles through its MDI area's viewport. The metrics start from the primary screen and
 * can be replaced and reset; the host is set from outside, and its destructor clears the pointer
 * only while it is still the current one.
 */
#include "shell/MdiHost.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

namespace {

ScreenMetrics DefaultMetrics()
{
    ScreenMetrics m;
    // Without a primary screen the screen sizes keep the defaults of ScreenMetrics.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m.cxScreen = screen->geometry().width();
        m.cyScreen = screen->geometry().height();
    }
    return m;
}

ScreenMetrics& Current()
{
    static ScreenMetrics metrics = DefaultMetrics();
    return metrics;
}

CMdiHost* g_pHost = nullptr;

} // namespace

const ScreenMetrics& ScreenMetrics::Get()
{
    return Current();
}

void ScreenMetrics::Set(const ScreenMetrics& metrics)
{
    Current() = metrics;
}

void ScreenMetrics::Reset()
{
    Current() = DefaultMetrics();
}

CMdiHost::~CMdiHost()
{
    if (g_pHost == this)
        g_pHost = nullptr;
}

CMdiHost* CMdiHost::Get()
{
    return g_pHost;
}

void CMdiHost::Set(CMdiHost* host)
{
    g_pHost = host;
}

QWidget* CMdiHost::GetWindow() const
{
    QMdiArea* area = GetMdiArea();
    return area ? area->window() : nullptr;
}

QRect CMdiHost::GetClientRect() const
{
    QMdiArea* area = GetMdiArea();
    return area ? QRect(QPoint(0, 0), area->viewport()->size()) : QRect();
}

QPoint CMdiHost::ClientToScreen(QPoint p) const
{
    QMdiArea* area = GetMdiArea();
    // Without an MDI area the point passes through unchanged.
    return area ? area->viewport()->mapToGlobal(p) : p;
}

QPoint CMdiHost::ScreenToClient(QPoint p) const
{
    QMdiArea* area = GetMdiArea();
    return area ? area->viewport()->mapFromGlobal(p) : p;
}

QRect CMdiHost::GetWindowRect() const
{
    QWidget* w = GetWindow();
    return w ? w->frameGeometry() : QRect();
}

bool CMdiHost::IsMinimized() const
{
    QWidget* w = GetWindow();
    return w && w->isMinimized();
}

int CMdiHost::HiddenBarsHeight() const
{
    // The height of the bars not shown: the toolbar's height when it is hidden, plus one menu line
    // when the frame has no menu.
    return (IsToolbarVisible() ? 0 : GetToolbarHeight()) + (HasMenu() ? 0 : ScreenMetrics::Get().cyMenu);
}
