#pragma once
// Drag and drop of security rows between the program's windows. The drag data is text holding
// a decimal number whose bits say what kind of rows are dragged; a target takes the data when
// every bit of its accept mask is set in the number.
#include "platform/KzWindowMessages.h"
#include "controls/CKPOleDropSource.h"
#include "controls/ControlNotify.h"

#include <QObject>
#include <QPointer>

class QMimeData;
class QDrag;

class CKPOleDropTarget : public QObject {
    Q_OBJECT
public:
    CKPOleDropTarget() = default;

    // Makes a window a drop window of this target.
    bool Register(QWidget* window);
    QWidget* m_pTargetWnd = nullptr;
    std::uint32_t m_nAcceptMask = 0;

    // Text data is acceptable when the number it holds has every bit of the mask; data that
    // carries no text at all is acceptable too.
    bool IsAcceptable(const QMimeData* data) const;
    virtual std::uint32_t OnDragOver(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys,
                                     const QPoint& globalPos);
    virtual std::uint32_t OnDrop(QWidget* window, const QMimeData* data, std::uint32_t effect, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QWidget> m_pWindow;
};
