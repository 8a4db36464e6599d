#pragma once
// CKPTabCtrl: owner-painted tab strip with per-tab colours, two tab shapes and a tab that can be
// dragged to another place after the button has been held on it until a hover is reported.
#include "controls/ControlNotify.h"

#include <QMap>
#include <QTabBar>
#include <QTimer>

struct KPTABCOLOR {
    COLORREF bk = 0xFFFFFF;
    COLORREF text = 0;
};

class CKPTabCtrl : public QTabBar {
    Q_OBJECT
public:
    explicit CKPTabCtrl(QWidget* parent = nullptr);

    void SetTabColor(int tab, COLORREF bk, COLORREF text);
    void SetDrawStyle(int style) { m_nDrawStyle = style; update(); }
    void EnableTabDrag(int flag) { m_bDragAllowed = flag; }
    int GetDrawStyle() const { return m_nDrawStyle; }
    bool HasTabColor(int tab) const { return m_Colors.contains(tab); }
    KPTABCOLOR GetTabColor(int tab) const { return m_Colors.value(tab); }
    int IsDragging() const { return m_bDragging; }
    int DragSource() const { return m_nDragSource; }
    int DropTarget() const { return m_nDropTarget; }
    int HitTest(const QPoint& pt) const;
    // The hover the drag waits for (the mouse rested on the tab for this long).
    static constexpr int kHoverMs = 1000;
    void OnMouseHover(const QPoint& pt);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void tabRemoved(int index) override;

private:
    void MoveTabs(int source, int target);
    void ExchangeTabs(int a, int b);
    QPolygon Trapezoid(int index) const;

    QMap<int, KPTABCOLOR> m_Colors;
    int m_nDrawStyle = 0;
    int m_bDragging = 0;
    QPoint m_DragPoint;
    int m_nDragSource = -1;
    int m_nDropTarget = -1;
    int m_bDragAllowed = 1;
    QTimer m_HoverTimer;
    QPoint m_PressPoint;
    bool m_bLeftDown = false;
};
