/*
 * Shows a tooltip text per rectangle. AddToolRect records a window, rectangle and text and filters
 * that window's events. On a tooltip request, the first recorded tool containing the point
 * supplies the text.
 */
#include "controls/CKovaPlusTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool CKovaPlusTip::Create(QWidget* parent, unsigned)
{
    m_pParent = parent;
    return true;
}

bool CKovaPlusTip::AddToolRect(QWidget* window, const QString& text, const QRect& rect, unsigned id)
{
    if (!window)
        return false;
    window->installEventFilter(this);
    m_Tools.push_back(Tool{window, text, rect, id});
    return true;
}

QString CKovaPlusTip::TextAt(QWidget* window, const QPoint& pt) const
{
    for (const Tool& t : m_Tools)
        if (t.window == window && t.rect.contains(pt))
            return t.text;
    return QString();
}

bool CKovaPlusTip::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* w = qobject_cast<QWidget*>(o);
        auto* he = static_cast<QHelpEvent*>(e);
        const QString t = TextAt(w, he->pos());
        // With no matching text, the event goes on to the default handling.
        if (!t.isEmpty()) {
            QToolTip::showText(he->globalPos(), t, w);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}
