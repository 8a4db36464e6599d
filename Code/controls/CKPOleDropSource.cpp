#include "controls/CKPOleDropSource.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

long CKPOleDropSource::GiveFeedback(std::uint32_t dropEffect)
{
    // The drag image follows the cursor on its own; only the cursors are chosen here.
    return dropEffect == DROPEFFECT_MOVE ? 0 : DRAGDROP_S_USEDEFAULTCURSORS;
}

std::uint32_t CKPOleDropSource::DoDragDrop(QWidget* source, int kindNumber, const QPixmap* image)
{
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setText(QString::number(kindNumber));
    drag->setMimeData(mime);
    if (image)
        drag->setPixmap(*image);
    const Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return a == Qt::MoveAction ? DROPEFFECT_MOVE : (a == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_NONE);
}
