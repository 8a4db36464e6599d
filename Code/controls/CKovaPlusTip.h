#pragma once
// CKovaPlusTip: the program's one tooltip control. Windows add rectangles of themselves with a
// text; the text shows while the mouse rests inside the rectangle.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

class CKovaPlusTip : public QObject {
    Q_OBJECT
public:
    CKovaPlusTip() = default;
    ~CKovaPlusTip() override = default;

    // The tooltip window of the main frame (style not used).
    bool Create(QWidget* parent, unsigned style = 0);
    bool AddToolRect(QWidget* window, const QString& text, const QRect& rect, unsigned id);
    // The text of the tool under a point of a window, empty when none.
    QString TextAt(QWidget* window, const QPoint& pt) const;
    int ToolCount() const { return int(m_Tools.size()); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Tool {
        QPointer<QWidget> window;
        QString text;
        QRect rect;
        unsigned id;
    };
    std::vector<Tool> m_Tools;
    QPointer<QWidget> m_pParent;
};
