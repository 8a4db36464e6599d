/*
 * Lays out the standard windows in the MDI client area: the two ticker strips at the top, the
 * message window at the foot above a docked toolbar, the full message window filling the height
 * between them, and market watches kept below the strips. Each window is found through the
 * session's task table by type and index, cast to a view, and reached through its parent frame. A
 * view counts as shown only when that frame exists and is visible. Place picks the layout step by
 * window type. FollowStrips compares the strips' lower edge now with the one before the change, so
 * a caller reads StripsBottom before showing or hiding a strip and passes that value in.
 */
#include "shell/CPosition.h"

#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"
#include "core/WindowTypes.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

CMDIChildView* ViewAt(int type, int index)
{
    // The cast yields null when the slot is empty or holds a window that is not a view, so callers
    // test the result before use.
    return dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, index).pWnd);
}

bool IsShown(const CMDIChildView* view)
{
    // Every caller checks this before it dereferences GetParentFrame.
    return view && view->GetParentFrame() && view->GetParentFrame()->isVisible();
}

// Moves a frame in the MDI client's coordinates.
void MoveFrame(CMDIChild* frame, int x, int y, int width, int height)
{
    frame->setGeometry(x, y, width, height);
    frame->update();
}

} // namespace

int CPosition::IsTickerVisible(short nMarket) const
{
    // Market 0 is the CM ticker and 1 the ZORA ticker; any other market counts as not visible.
    if (nMarket != 0 && nMarket != 1)
        return 0;
    return IsShown(ViewAt(nMarket == 0 ? WindowType::CMTicker : WindowType::ZORATicker, 0)) ? 1 : 0;
}

int CPosition::IsToolbarDocked() const
{
    CMdiHost* host = CMdiHost::Get();
    // A floating or hidden toolbar takes no room, so only a docked one is subtracted from the
    // heights below.
    return host && host->ToolbarExists() && host->IsToolbarVisible() && !host->IsToolbarFloating() ? 1 : 0;
}

int CPosition::IsMenuShown() const
{
    return gApp.m_bMenuShown;
}

void CPosition::Place(int nType)
{
    CMdiHost* host = CMdiHost::Get();
    // The placement helpers call CMdiHost::Get() without checking it, so this is the one guard
    // against a missing host or area.
    if (!host || !host->GetMdiArea())
        return;
    switch (nType) {
    case WindowType::CMTicker:
        PlaceTicker(WindowType::CMTicker, WindowType::ZORATicker);
        break;
    case WindowType::ZORATicker:
        PlaceTicker(WindowType::ZORATicker, WindowType::CMTicker);
        break;
    case WindowType::MessageWindow:
        PlaceMessageWindow();
        break;
    case WindowType::FullMessageWindow:
        PlaceFullMessageWindow();
        break;
    case WindowType::MarketWatch:
        // Passing -1 turns off the docked rule, because the current strips bottom is never below
        // 0; only a covered watch moves.
        FollowStrips(-1);
        break;
    default:
        break;
    }
}

void CPosition::PlaceTicker(int type, int otherType)
{
    CMDIChildView* view = ViewAt(type, 0);
    if (!IsShown(view))
        return;
    const QRect client = CMdiHost::Get()->GetClientRect();
    // The strip placed while the other is shown goes below it at y 23; otherwise it goes to the
    // top at y 0.
    const int y = IsShown(ViewAt(otherType, 0)) ? kTickerHeight : 0;
    // QRect::right() is left + width - 1, so right() + 1 spans the whole client width when it
    // starts at 0.
    MoveFrame(view->GetParentFrame(), client.left(), y, client.right() + 1, kTickerHeight);
}

int CPosition::StripsBottom() const
{
    int bottom = 0;
    for (int ticker : {int(WindowType::CMTicker), int(WindowType::ZORATicker)}) {
        CMDIChildView* view = ViewAt(ticker, 0);
        if (IsShown(view))
            bottom = std::max(bottom, view->GetParentFrame()->geometry().bottom() + 1);
    }
    return bottom;
}

// The ticker strips stay above the other windows: a market watch whose top lies under a strip
// shown would have its headings covered. A watch docked below the strips keeps standing there
// when one goes, so that no empty band is left where the strip was.
void CPosition::FollowStrips(int previousStripsBottom)
{
    const int stripsBottom = StripsBottom();
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i) {
        CMDIChildView* view = ViewAt(WindowType::MarketWatch, i);
        CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
        if (!frame)
            continue;
        QRect g = frame->geometry();
        // For example, with strips bottom 46, a watch whose top is 30 is covered.
        const bool covered = stripsBottom > 0 && g.top() < stripsBottom;
        // For example, when the strips bottom falls from 46 to 23, a watch whose top is exactly 46
        // is docked and moves up to 23.
        const bool docked = previousStripsBottom > stripsBottom && g.top() == previousStripsBottom;
        // Moving the top keeps the bottom, so a watch is left alone when its height would fall to
        // its minimum or below.
        if ((!covered && !docked) || g.bottom() <= stripsBottom + frame->minimumHeight())
            continue;
        g.setTop(stripsBottom);
        frame->setGeometry(g);
    }
}

void CPosition::FollowClientArea(const QSize& previous)
{
    CMdiHost* host = CMdiHost::Get();
    QMdiArea* area = host ? host->GetMdiArea() : nullptr;
    if (!area)
        return;
    const QSize now = area->viewport()->size();
    // Without a usable previous size there is nothing to scale against, so only the message window
    // is placed again.
    if (!previous.isValid() || previous.isEmpty() || now.isEmpty()) {
        PlaceMessageWindow();
        return;
    }
    // Negative when the area shrank.
    const int grown = now.width() - previous.width();
    // A frame may hide its border beyond the area's edge, as the strips laid across the screen do.
    constexpr int kBorder = 4;
    // The room is the viewport widened by 4 pixels on each side.
    const QRect room = QRect(QPoint(0, 0), now).adjusted(-kBorder, -kBorder, kBorder, kBorder);
    for (QMdiSubWindow* sub : area->subWindowList()) {
        auto* frame = dynamic_cast<CMDIChild*>(sub);
        // Maximized and minimized frames have their geometry handled by the MDI area itself.
        if (!frame || frame->isHidden() || frame->isMaximized() || frame->isMinimized())
            continue;
        QRect g = frame->geometry();
        const bool atLeft = g.left() <= 0;
        const bool atRight = g.right() >= previous.width() - 1;
        // With a previous width of 800, a frame spanning x 0 to 799 changes width by the growth,
        // while one spanning 600 to 799 only moves by it.
        if (atLeft && atRight)
            g.setWidth(std::max(frame->minimumWidth(), g.width() + grown));
        else if (atRight)
            g.moveLeft(g.left() + grown);
        if (!room.contains(g)) {
            // The size is first capped to the room and then raised to the frame's minimum, so the
            // minimum wins when it is larger than the room.
            g.setSize(g.size().boundedTo(room.size()).expandedTo(frame->minimumSize()));
            // Clamps the left edge so the frame ends inside the room; when the frame is wider than
            // the room, std::max puts it at the room's left edge.
            g.moveLeft(std::max(room.left(), std::min(g.left(), room.right() + 1 - g.width())));
            g.moveTop(std::max(room.top(), std::min(g.top(), room.bottom() + 1 - g.height())));
        }
        // Geometry is set only when it changed, so untouched frames get no move or resize.
        if (g != frame->geometry())
            frame->setGeometry(g);
    }
    PlaceMessageWindow();
}

void CPosition::PlaceMessageWindow()
{
    const int toolbar = IsToolbarDocked() ? CMdiHost::Get()->GetToolbarHeight() : 0;
    const int index = gApp.m_nMsgWndIndex;
    // The session's message window index selects the slot; an index outside the task limit places
    // nothing.
    if (index < 0 || index >= gApp.GetTaskLimit(WindowType::MessageWindow))
        return;
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::MessageWindow, index);
    auto* view = dynamic_cast<CMDIChildView*>(info.pWnd);
    if (!IsShown(view))
        return;
    const QRect client = CMdiHost::Get()->GetClientRect();
    const int h = info.nStdHeight;
    // The window sits on the foot of the client area, above a docked toolbar: with bottom 599,
    // height 100 and toolbar 30, y = 600 - 100 - 30 = 470.
    MoveFrame(view->GetParentFrame(), client.left(), client.bottom() + 1 - h - toolbar, client.right() + 1, h);
}

void CPosition::PlaceFullMessageWindow()
{
    CMDIChildView* full = ViewAt(WindowType::FullMessageWindow, 0);
    // Only a frame that is not visible yet is laid out; one already visible keeps its place.
    if (!full || !full->GetParentFrame() || full->GetParentFrame()->isVisible())
        return;
    CMDIChildView* cm = ViewAt(WindowType::CMTicker, 0);
    CMDIChildView* zora = ViewAt(WindowType::ZORATicker, 0);
    // Both ticker views must exist, shown or not.
    if (!cm || !zora)
        return;
    const ScreenMetrics& sm = ScreenMetrics::Get();
    const int available = sm.cyScreen - sm.cyCaption - 36;
    int used = 0;
    int top = 0;
    if (IsToolbarDocked())
        used += CMdiHost::Get()->GetToolbarHeight();
    if (IsMenuShown())
        used += sm.cyMenu;
    for (CMDIChildView* ticker : {cm, zora})
        if (IsShown(ticker)) {
            used += kTickerHeight;
            // Each strip shown takes 23 pixels from the height and pushes the top down by 23.
            top += kTickerHeight;
        }
    const int height = available - used;
    // Rows are truncated to whole lines: a height of 700 gives 41 rows, which use 697 pixels.
    const int rows = height / kFullMsgLineHeight;
    gApp.m_nFullMsgRows = rows;
    const QRect client = CMdiHost::Get()->GetClientRect();
    // The frame takes the whole height, but the list is sized to whole lines only, rows × 17 high
    // and the client width less 52.5 truncated, so a width of 800 gives 747.
    MoveFrame(full->GetParentFrame(), client.left(), top, client.right() + 1, height);
    // The message list of the full message window follows the lines it can show.
    if (QWidget* list = full->findChild<QWidget*>(QStringLiteral("FullMessageList")))
        list->setGeometry(0, 0, int(double(client.right() + 1) - kFullMsgListMargin), rows * kFullMsgLineHeight);
}
