/*
 * Takes drops of security-row data on one registered window. An event filter turns Qt drag events
 * into OnDragOver and OnDrop calls, and both first test the data against the accept mask. A drag
 * shows as a copy only while the pointer is over m_pTargetWnd, and a drop is taken as a move.
 * Register must run first, or the filter never sees the window.
 */
#include "controls/CKPOleDropTarget.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <cstdlib>

using namespace kz::controls;

bool CKPOleDropTarget::Register(QWidget* window)
{
    if (!window)
        return false;
    m_pWindow = window;
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    return true;
}

bool CKPOleDropTarget::IsAcceptable(const QMimeData* data) const
{
    // Only data that names a kind of rows can be refused: data without text is taken.
    if (!data || !data->hasText())
        return true;
    QString t = data->text();
    // Text of 20 or more characters is read as 0, which passes only a zero mask. Example: mask 7
    // takes "15" (15 & 7 = 7) but refuses "5" (5 & 7 = 5).
    if (t.size() >= 20)
        t.clear();
    const long long n = std::strtoll(t.toLatin1().constData(), nullptr, 10);
    return (std::uint64_t(n) & m_nAcceptMask) == m_nAcceptMask;
}

std::uint32_t CKPOleDropTarget::OnDragOver(QWidget*, const QMimeData* data, Qt::KeyboardModifiers, const QPoint& globalPos)
{
    if (!IsAcceptable(data) || !m_pTargetWnd)
        return DROPEFFECT_NONE;
    // m_pTargetWnd's area in screen coordinates is compared with the pointer's screen position.
    // The target window can differ from the registered one.
    const QRect screenRect(m_pTargetWnd->mapToGlobal(QPoint(0, 0)), m_pTargetWnd->size());
    return screenRect.contains(globalPos) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

std::uint32_t CKPOleDropTarget::OnDrop(QWidget* window, const QMimeData* data, std::uint32_t, const QPoint&)
{
    if (!IsAcceptable(data))
        return 0;
    // Only a mask of exactly 7 sends this request, to the drop window's parent. It is posted, so
    // it runs after the drop has returned.
    if (m_nAcceptMask == 7 && window)
        PostOwnerMessage(window->parentWidget(), WM_ADD_SELECTED_SECURITIES, 0, 0);
    return DROPEFFECT_MOVE;
}

bool CKPOleDropTarget::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w != m_pWindow)
        return QObject::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::DragEnter:
    // DragEnter is handled like DragMove, so the first position already decides whether the drag
    // is taken. Returning true keeps these events from the window itself.
    case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(e);
        const QPoint g = w->mapToGlobal(de->position().toPoint());
        if (OnDragOver(w, de->mimeData(), de->modifiers(), g) == DROPEFFECT_COPY) {
            de->setDropAction(Qt::CopyAction);
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        const QPoint g = w->mapToGlobal(de->position().toPoint());
        const std::uint32_t r = OnDrop(w, de->mimeData(), DROPEFFECT_COPY, g);
        if (r) {
            de->setDropAction(Qt::MoveAction);
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(o, e);
}
