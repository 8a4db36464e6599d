#pragma once
// CGStatic: coloured static text that reports a left click with its point to its view.
#include "controls/ControlNotify.h"

#include <QLabel>

class CGStatic : public QLabel {
    Q_OBJECT
public:
    CGStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent, QFont* font,
             COLORREF textColour, COLORREF bkColour, UINT id);
    COLORREF GetBkColor() const { return m_crBk; }
    COLORREF GetTextColor() const { return m_crText; }
    // New colours from the owner's colour block; repaints.
    void SetColours(COLORREF textColour, COLORREF bkColour)
    {
        m_crText = textColour;
        m_crBk = bkColour;
        update();
    }
    UINT GetDlgCtrlID() const { return m_nId; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    COLORREF m_crBk;
    COLORREF m_crText;
    UINT m_nId;
    CTRLNOTIFYINFO m_Info;
};
