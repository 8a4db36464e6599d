/*
 * Draws a label in its own text and background colours, black on grey while disabled, and on a
 * left press posts a StaticClick record to its parent. The record carries the button and modifier
 * flags and the press point. The label's own press handling runs after the post.
 */
#include "controls/CGStatic.h"

#include "controls/CGEdit.h"
#include "core/NotifyCodes.h"

#include <QMouseEvent>
#include <QPainter>

using namespace kz::controls;

CGStatic::CGStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent, QFont* font,
                   COLORREF textColour, COLORREF bkColour, UINT id)
    : QLabel(text, parent)
    , m_crBk(bkColour)
    , m_crText(textColour)
    , m_nId(id)
{
    setGeometry(rect);
    if (font)
        setFont(*font);
    // The enabled and visible states come only from the WS_ bits of style.
    setEnabled(!(style & WS_DISABLED));
    setVisible(style & WS_VISIBLE);
}

void CGStatic::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_Info.hdr.hwndFrom = this;
        m_Info.hdr.code = CtrlNotify::StaticClick;
        m_Info.value = MouseKeyFlags(e->buttons(), e->modifiers());
        m_Info.point.x = int(e->position().x());
        m_Info.point.y = int(e->position().y());
        // Posted as a copy: the record here may change before the view reads it.
        PostNotify(parentWidget(), 0, m_Info);
    }
    QLabel::mousePressEvent(e);
}

void CGStatic::paintEvent(QPaintEvent*)
{
    // The view's colouring: own colours while enabled, black on grey while disabled.
    QPainter p(this);
    const bool on = isEnabled();
    const QColor bk = on ? ToQColor(m_crBk) : ToQColor(0xC0C0C0);
    const QColor fg = on ? ToQColor(m_crText) : QColor(Qt::black);
    p.fillRect(rect(), bk);
    p.setPen(fg);
    p.setFont(font());
    // The label's alignment is kept, but the text is always drawn on a single line.
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}
