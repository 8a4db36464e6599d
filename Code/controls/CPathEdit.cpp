#include "controls/CPathEdit.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The room a line edit keeps on either side of its text, inside its contents.
constexpr int kTextMargin = 2;

} // namespace

CPathEdit::CPathEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& path) {
        setToolTip(path);
        if (!hasFocus())
            setCursorPosition(0);
        update();
    });
}

QRect CPathEdit::TextRect() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    return contents.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString CPathEdit::ShownText() const
{
    const QString path = displayText();
    if (hasFocus() || path.isEmpty())
        return path;
    const int room = TextRect().width();
    if (fontMetrics().horizontalAdvance(path) <= room)
        return path;
    return fontMetrics().elidedText(path, Qt::ElideRight, std::max(0, room));
}

void CPathEdit::paintEvent(QPaintEvent* e)
{
    const QString shown = ShownText();
    if (shown == displayText()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // The field's own panel, and the elided path where the field draws its text.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = TextRect();
    p.setClipRect(r);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.drawText(r, int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

void CPathEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Back to the path's beginning, which is what the field shows from now on.
    setCursorPosition(0);
}
