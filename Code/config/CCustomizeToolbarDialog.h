#pragma once
// CCustomizeToolbarDialog: "Customize Toolbar" over the main frame's toolbar. The user checks
// the buttons (and separators) to show, moves them along the toolbar and picks the flat or 3D
// look. Moves reach the toolbar at once and Cancel moves the buttons back; showing, hiding and
// the look change on OK. The frame keeps the layout with the user's settings at log-off.
#include "controls/OrderListControls.h"

#include <QDialog>
#include <QList>
#include <vector>

class CKOVAMain;
class QAction;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;

class CCustomizeToolbarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeToolbarDialog(QWidget* parent = nullptr);
    ~CCustomizeToolbarDialog() override;

    // Fills the list from the main frame's toolbar; the first call counts. TRUE.
    int OnInitDialog();
    // Fills the list and runs the dialog modally: IDOK or IDCANCEL.
    int Run();
    // The frame's command 7028: the dialog with no parent, modally.
    static void RunForMainFrame();

    void OnMoveUp() { MoveButton(-1); }
    void OnMoveDown() { MoveButton(+1); }
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    QListWidget* ButtonList() const { return m_Controls.list; }
    QPushButton* Button(int id) const { return m_Controls.Button(id); }
    QRadioButton* Look3D() const { return m_p3D; }
    QRadioButton* LookFlat() const { return m_pFlat; }
    // For every toolbar position at opening, the command id of its button (0 for a separator).
    const std::vector<int>& InitialButtons() const { return m_arrInitialButtons; }

    // A toolbar button is offered when it is a separator or carries the user-button bit.
    static bool IsListed(const QAction* action);
    // " -------" for a separator, else a blank and the command's name (the button's own text
    // when the command has no name).
    static QString RowText(const QAction* action);

private:
    void MoveButton(int direction);
    // Each row's item data: the toolbar position of the button the row stands for.
    void RenumberRows();

    CKOVAMain* m_pFrame = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::vector<int> m_arrInitialButtons;
    QList<QAction*> m_InitialActions; // the opening order, separators included
    QList<QAction*> m_RowActions;     // the button of every row
    bool m_bInit = false;
    bool m_bDone = false;

    kz::controls::OrderListControls m_Controls;
    QRadioButton* m_p3D = nullptr;
    QRadioButton* m_pFlat = nullptr;
};
