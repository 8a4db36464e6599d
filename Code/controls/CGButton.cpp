#include "controls/CGButton.h"

#include "controls/CGEdit.h"

#include <QKeyEvent>

using namespace kz::controls;

CGButton::CGButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, UINT id)
    : QPushButton(caption, parent)
    , m_nId(id)
{
    setGeometry(rect);
    setAutoDefault(false);
    setEnabled(!(style & WS_DISABLED));
    setVisible(style & WS_VISIBLE);
}

bool CGButton::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && dynamic_cast<ControlOwner*>(parentWidget())) {
            keyPressEvent(k);
            return true;
        }
    }
    return QPushButton::event(e);
}

void CGButton::keyPressEvent(QKeyEvent* e)
{
    const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
    if (vk == 9 || vk == 13 || vk == 27) {
        // A fresh record per notification; the send is synchronous.
        CTRLNOTIFYINFO info;
        info.hdr.hwndFrom = this;
        info.hdr.idFrom = m_nId;
        info.hdr.code = UINT(vk);
        info.value = KeyFlags(e->isAutoRepeat(), false);
        SendNotify(parentWidget(), m_nId, &info.hdr);
    }
    if (vk == 9 && dynamic_cast<ControlOwner*>(parentWidget()))
        return; // the view has moved the focus
    QPushButton::keyPressEvent(e);
}
