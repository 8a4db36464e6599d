#pragma once
// CGButton: push button that tells its view about Tab, Enter and Esc before handling them.
#include "controls/ControlNotify.h"

#include <QPushButton>

class CGButton : public QPushButton {
    Q_OBJECT
public:
    CGButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_nId; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    UINT m_nId;
};
