/*
 * Builds the Customize Toolbar dialog and ties its list rows to the main frame's toolbar actions.
 * OnInitDialog records the toolbar's action order and adds one row for each offered action,
 * keeping m_RowActions parallel to the rows. MoveButton swaps two rows and moves the matching
 * action on the live toolbar at once. OnOK writes the check boxes and the look to the toolbar, and
 * OnCancel puts back the recorded order. Because accept and reject route into OnOK and OnCancel,
 * m_bDone makes only the first of the two act.
 */
#include "config/CCustomizeToolbarDialog.h"

#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CMainFrameChrome.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

using kz::controls::OrderListControls;

CCustomizeToolbarDialog::CCustomizeToolbarDialog(QWidget* parent)
    : QDialog(parent)
{
    OrderListControls::SetUpDialog(this, QStringLiteral("Customize Toolbar"), QStringLiteral("130"));

    m_Controls.MakeList(this, QStringLiteral("1033"));
    m_Controls.list->setIconSize(QSize(16, 16));
    m_Controls.MakeMoveButtons(this);
    m_p3D = new QRadioButton(QStringLiteral("3D Look"), this);
    m_p3D->setObjectName(QStringLiteral("1031"));
    m_pFlat = new QRadioButton(QStringLiteral("Flat Look"), this);
    m_pFlat->setObjectName(QStringLiteral("1032"));
    m_Controls.MakeOkCancel(this);

    auto* side = new QVBoxLayout;
    side->addWidget(m_Controls.moveUp);
    side->addWidget(m_Controls.moveDown);
    side->addSpacing(12);
    side->addWidget(m_p3D);
    side->addWidget(m_pFlat);
    side->addStretch();
    side->addWidget(m_Controls.ok);
    side->addWidget(m_Controls.cancel);
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_Controls.list, 1);
    top->addLayout(side);
    resize(486, 364);

    m_Controls.Connect(this);
}

CCustomizeToolbarDialog::~CCustomizeToolbarDialog() = default;

bool CCustomizeToolbarDialog::IsListed(const QAction* action)
{
    // Separators are always offered; other actions are offered only when their kzData property has
    // the user-button bit. An action without that property reads as 0 and is left out.
    return action && (action->isSeparator() || (action->property("kzData").toUInt() & Chrome::kUserButton));
}

QString CCustomizeToolbarDialog::RowText(const QAction* action)
{
    if (action->isSeparator())
        return QStringLiteral(" -------");
    // A command the string table and the menu do not name reads as its button does.
    const QString name = Chrome::ToolbarTooltip(action->data().toInt());
    // Every row text starts with a blank, matching the separator row " -------".
    return QStringLiteral(" ") + (name.isEmpty() ? action->text() : name);
}

int CCustomizeToolbarDialog::OnInitDialog()
{
    // Run calls this each time it opens the dialog; without the flag a second call would add every
    // row again.
    if (m_bInit)
        return 1;
    m_bInit = true;
    m_pFrame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    m_pToolBar = m_pFrame ? m_pFrame->ToolBar() : nullptr;
    // Without a frame or a toolbar the list stays empty and only the look defaults to flat;
    // MoveButton and OnOK then leave the toolbar alone.
    if (!m_pToolBar) {
        m_pFlat->setChecked(true);
        return 1;
    }
    const QList<QAction*> actions = m_pToolBar->actions();
    m_InitialActions = actions;
    // This vector has one entry per toolbar position, but rows exist only for listed actions. For
    // example, toolbar [separator, A (user bit), B (no bit)] gives {0, idA, idB} and two rows.
    m_arrInitialButtons.assign(size_t(actions.size()), 0);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        m_arrInitialButtons[size_t(i)] = action->isSeparator() ? 0 : action->data().toInt();
        if (!IsListed(action))
            continue;
        auto* item = new QListWidgetItem(RowText(action), m_Controls.list);
        if (!action->isSeparator())
            item->setIcon(action->icon());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A row starts checked when its action is visible now; OnOK turns the check states back
        // into visibility.
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
        m_RowActions.append(action);
    }
    RenumberRows();
    (m_pFrame->IsToolbarFlat() ? m_pFlat : m_p3D)->setChecked(true);
    return 1;
}

int CCustomizeToolbarDialog::Run()
{
    OnInitDialog();
    // The dialog's result becomes IDOK or IDCANCEL for callers that expect those codes.
    return kz::ExecDialog(this, windowTitle()) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CCustomizeToolbarDialog::RunForMainFrame()
{
    CCustomizeToolbarDialog dialog(nullptr);
    dialog.Run();
}

void CCustomizeToolbarDialog::RenumberRows()
{
    // Each row gets its action's current index on the toolbar, masked to 16 bits. An action no
    // longer on the toolbar has index -1, which the mask turns into 65535.
    const QList<QAction*> actions = m_pToolBar ? m_pToolBar->actions() : QList<QAction*>();
    for (int r = 0; r < m_Controls.list->count() && r < m_RowActions.size(); ++r)
        m_Controls.list->item(r)->setData(Qt::UserRole, int(actions.indexOf(m_RowActions[r]) & 0xFFFF));
}

void CCustomizeToolbarDialog::MoveButton(int direction)
{
    if (!m_pToolBar || !m_pFrame)
        return;
    int s = -1, t = -1;
    // MoveRows reports the source row s and the target row t; when it returns false nothing is
    // changed.
    if (!m_Controls.MoveRows(direction, s, t))
        return;
    // Positions are taken from the buttons themselves: buttons that are not offered may stand
    // between two rows, and every move shifts them.
    QAction* moving = m_RowActions[s];
    QAction* other = m_RowActions[t];
    const QList<QAction*> actions = m_pToolBar->actions();
    const qsizetype a = actions.indexOf(moving);
    const qsizetype b = actions.indexOf(other);
    // An action that has left the toolbar since opening leaves nothing to move, and the rows stay
    // as they were.
    if (a < 0 || b < 0)
        return;

    // The two rows swap text, icon and check state in place, and m_RowActions swaps with them, so
    // row r still stands for m_RowActions[r].
    QListWidgetItem* rowS = m_Controls.list->item(s);
    QListWidgetItem* rowT = m_Controls.list->item(t);
    const QString text = rowS->text();
    const QIcon icon = rowS->icon();
    const Qt::CheckState check = rowS->checkState();
    rowS->setText(rowT->text());
    rowS->setIcon(rowT->icon());
    rowS->setCheckState(rowT->checkState());
    rowT->setText(text);
    rowT->setIcon(icon);
    rowT->setCheckState(check);
    m_RowActions.swapItemsAt(s, t);
    m_Controls.list->setCurrentRow(t);

    // The button leaves position a and takes position b: past `other` going down, before it
    // going up.
    m_pToolBar->removeAction(moving);
    // Example: toolbar [A, X, B] with rows for A and B only. Moving A down gives a=0 and b=2; rest
    // is [X, B], at = 1+1 = 2 = rest.size(), so A is appended: [X, B, A]. Moving B up from [A, X,
    // B] gives rest [A, X] and at = 0, so B goes before A: [B, A, X].
    const QList<QAction*> rest = m_pToolBar->actions();
    const qsizetype at = rest.indexOf(other) + (b > a ? 1 : 0);
    if (at >= rest.size())
        m_pToolBar->addAction(moving);
    else
        m_pToolBar->insertAction(rest[at], moving);
    m_pFrame->SetToolbarFlat(m_pFrame->IsToolbarFlat()); // the moved button's new widget takes the look
    RenumberRows();
}

void CCustomizeToolbarDialog::OnOK()
{
    // A second OK or Cancel after the first is ignored.
    if (m_bDone)
        return;
    m_bDone = true;
    if (m_pToolBar && m_pFrame) {
        // Every row stands for its own button: separators are shown and hidden one by one.
        for (int r = 0; r < m_Controls.list->count() && r < m_RowActions.size(); ++r)
            m_RowActions[r]->setVisible(m_Controls.list->item(r)->checkState() == Qt::Checked);
        m_pFrame->SetToolbarFlat(m_pFlat->isChecked());
        if (!m_pToolBar->isFloating()) {
            // Docked again on the side it stands nearer to, so the frame lays it out with its
            // new size.
            const bool shown = !m_pToolBar->isHidden();
            const int top = m_pToolBar->mapToGlobal(QPoint(0, 0)).y();
            QScreen* screen = m_pToolBar->screen() ? m_pToolBar->screen() : QGuiApplication::primaryScreen();
            const int half = screen ? screen->geometry().height() / 2 : 0;
            // A toolbar whose top edge lies in the upper half of its screen docks at the top,
            // otherwise at the bottom. On a screen 1080 pixels high, a top at y=540 still counts
            // as upper.
            m_pFrame->addToolBar(top <= half ? Qt::TopToolBarArea : Qt::BottomToolBarArea, m_pToolBar);
            // The hidden or shown state read before docking again is restored afterwards.
            m_pToolBar->setVisible(shown);
        }
        m_pToolBar->update();
    }
    QDialog::accept();
}

void CCustomizeToolbarDialog::OnCancel()
{
    if (m_bDone)
        return;
    m_bDone = true;
    // Only moves reached the toolbar: every button goes back to its place at opening.
    if (m_pToolBar) {
        const QList<QAction*> now = m_pToolBar->actions();
        // Only the order is undone, since nothing else reached the toolbar before OK. Every action
        // is removed and the recorded list is appended in order, separators included.
        if (now != m_InitialActions) {
            for (QAction* action : now)
                m_pToolBar->removeAction(action);
            for (QAction* action : m_InitialActions)
                m_pToolBar->addAction(action);
            // Applying the current look again gives the newly added button widgets the same flat
            // or 3D style.
            if (m_pFrame)
                m_pFrame->SetToolbarFlat(m_pFrame->IsToolbarFlat());
        }
    }
    QDialog::reject();
}
