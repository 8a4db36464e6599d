#include "shell/FrameFit.h"

#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"

#include <QFontMetrics>
#include <QMdiArea>

#include <algorithm>

namespace kz {

bool GrowFrameForView(CMDIChildView* view, const QSize& viewSize)
{
    CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return false;
    // Borders, caption and tab band: whatever the frame takes around its view.
    // Only a side the view lacks grows; the other keeps the frame's size, whatever the view's
    // size was before the frame laid it out.
    const QSize extra(std::max(0, frame->width() - view->width()), std::max(0, frame->height() - view->height()));
    int wantW = viewSize.width() > view->width() ? viewSize.width() + extra.width() : frame->width();
    int wantH = viewSize.height() > view->height() ? viewSize.height() + extra.height() : frame->height();
    if (const QMdiArea* area = frame->mdiArea()) {
        const QSize room = area->viewport()->size();
        if (room.width() > 0)
            wantW = std::min(wantW, room.width());
        if (room.height() > 0)
            wantH = std::min(wantH, room.height());
    }
    PLACEMENT_RECORD& p = frame->Placement();
    auto grow = [](i32& least, i32& most, int want) {
        const bool fixed = least > 0 && least == most;
        if (least < want && least > 0)
            least = want;
        if (fixed || (most > 0 && most < want))
            most = std::max<i32>(most, want);
    };
    grow(p.nMinWidth, p.nMaxWidth, wantW);
    grow(p.nMinHeight, p.nMaxHeight, wantH);
    frame->setMinimumSize(std::max(0, p.nMinWidth), std::max(0, p.nMinHeight));
    frame->setMaximumSize(p.nMaxWidth > 0 ? p.nMaxWidth : QWIDGETSIZE_MAX, p.nMaxHeight > 0 ? p.nMaxHeight : QWIDGETSIZE_MAX);
    const QSize size(std::max(frame->width(), wantW), std::max(frame->height(), wantH));
    QPoint at = frame->pos();
    // A frame that grew past the area's right or bottom edge moves back inside it.
    if (const QMdiArea* area = frame->mdiArea()) {
        const QSize room = area->viewport()->size();
        if (at.x() + size.width() > room.width())
            at.setX(std::max(0, room.width() - size.width()));
        if (at.y() + size.height() > room.height())
            at.setY(std::max(0, room.height() - size.height()));
    }
    if (size != frame->size() || at != frame->pos())
        frame->setGeometry(QRect(at, size));
    return true;
}

int TextRowHeight(const QFont& font, int atLeast)
{
    const QFontMetrics fm(font);
    return std::max(atLeast, fm.height() + 4);
}

int TextCellWidth(const QFont& font, const QString& text, int atLeast)
{
    const QFontMetrics fm(font);
    return std::max(atLeast, fm.horizontalAdvance(text) + 12);
}

} // namespace kz
