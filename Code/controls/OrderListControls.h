#pragma once
// OrderListControls: what the two ordering dialogs (a grid's "Customize" and the toolbar's
// "Customize Toolbar") share: a list whose rows the user checks and moves with Move Up and
// Move Down, and OK and Cancel. Every push button carries its control id as object name.
#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <QPushButton>

namespace kz::controls {

struct OrderListControls {
    // The control ids of the buttons.
    enum { kOk = 1, kCancel = 2, kMoveUp = 3, kMoveDown = 5 };

    QListWidget* list = nullptr;
    QPushButton* moveUp = nullptr;
    QPushButton* moveDown = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

    // A push button named by its control id that never becomes the default on its own.
    static QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
    {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        return b;
    }

    // The dialog's title, object name (its dialog id) and the Tahoma 8 font.
    static void SetUpDialog(QDialog* d, const QString& title, const QString& id)
    {
        d->setWindowTitle(title);
        d->setObjectName(id);
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(8);
        d->setFont(f);
    }

    // The list (object name: its control id), single selection.
    void MakeList(QDialog* d, const QString& id)
    {
        list = new QListWidget(d);
        list->setObjectName(id);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    void MakeMoveButtons(QDialog* d)
    {
        moveUp = MakeButton(d, kMoveUp, QStringLiteral("Move Up"));
        moveDown = MakeButton(d, kMoveDown, QStringLiteral("Move Down"));
    }
    // OK (the default) and Cancel.
    void MakeOkCancel(QDialog* d)
    {
        ok = MakeButton(d, kOk, QStringLiteral("OK"));
        ok->setDefault(true);
        cancel = MakeButton(d, kCancel, QStringLiteral("Cancel"));
    }

    // The four buttons to the dialog's OnMoveUp, OnMoveDown, OnOK and OnCancel.
    template <class Dialog>
    void Connect(Dialog* d) const
    {
        QObject::connect(moveUp, &QPushButton::clicked, d, &Dialog::OnMoveUp);
        QObject::connect(moveDown, &QPushButton::clicked, d, &Dialog::OnMoveDown);
        QObject::connect(ok, &QPushButton::clicked, d, &Dialog::OnOK);
        QObject::connect(cancel, &QPushButton::clicked, d, &Dialog::OnCancel);
    }

    // The button with a control id, or nullptr.
    QPushButton* Button(int id) const
    {
        switch (id) {
        case kOk: return ok;
        case kCancel: return cancel;
        case kMoveUp: return moveUp;
        case kMoveDown: return moveDown;
        default: return nullptr;
        }
    }

    // A move of the selected row one up (direction -1) or down (+1): its row and the row it goes
    // to, or false when there is no selection or the move would leave the list.
    bool MoveRows(int direction, int& from, int& to) const
    {
        from = list->currentRow();
        const int rows = list->count();
        if (direction < 0 ? from < 1 : (from < 0 || from > rows - 2))
            return false;
        to = from + direction;
        return true;
    }
};

} // namespace kz::controls
