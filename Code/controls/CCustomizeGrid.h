#pragma once
// CCustomizeGrid: the grid's "Customize" dialog. In column mode the user checks the columns to
// show, unchecks those to hide and moves columns up and down; in freeze mode the user picks the
// last column to freeze and the colour of the line after the frozen columns.
//
// Moves reach the grid at once (Cancel puts the opening order back); showing, hiding, freezing
// and the colour reach it on OK only. The dialog keeps nothing once it closes.
#include "controls/ControlNotify.h"
#include "controls/OrderListControls.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class CGridCtrl;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CCustomizeGrid : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeGrid(QWidget* parent = nullptr);
    ~CCustomizeGrid() override;

    // Must be called before the dialog runs.
    void SetGrid(CGridCtrl* grid) { m_pGrid = grid; }
    // 1: freeze mode.
    void SetFreezeMode(std::uint8_t mode) { m_bFreezeMode = mode; }

    // Fills the list from the grid; the first call counts, later ones do nothing. TRUE.
    int OnInitDialog();
    // Fills the list and runs the dialog modally: IDOK or IDCANCEL (0 when there is no grid).
    int Run();

    void OnMoveUp() { MoveColumn(-1); }
    void OnMoveDown() { MoveColumn(+1); }
    void OnFreezeColour();
    void OnItemchangedColumnList(QListWidgetItem* item);
    void OnOK();
    void OnCancel();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    QListWidget* ColumnList() const { return m_Controls.list; }
    QPushButton* Button(int id) const;
    QLabel* InstructionLabel() const { return m_pInstruction; }
    QLabel* FreezeColourLabel() const { return m_pColourLabel; }
    int FreezeColumn() const { return m_nFreezeColumn; }
    COLORREF FreezeLineColour() const { return m_crFreezeLine; }
    // The colour the colour button shows and OK stores in freeze mode.
    void SetFreezeLineColour(COLORREF c);
    const std::vector<int>& InitialOrder() const { return m_arrInitialOrder; }

private:
    void MoveColumn(int direction);
    int ConfirmColumnToggle(int position);
    // The row of a list item, or -1.
    int RowOf(QListWidgetItem* item) const;
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool on);
    void PaintColourButton();

    CGridCtrl* m_pGrid = nullptr;
    std::vector<int> m_arrInitialOrder;
    std::uint8_t m_bFreezeMode = 0;
    int m_nFreezeColumn = -1;
    COLORREF m_crFreezeLine = 0;
    int m_nFirstRowPosition = 0; // header position of row 0 (the left column in freeze mode)
    bool m_bInit = false;
    bool m_bDone = false;

    kz::controls::OrderListControls m_Controls;
    QPushButton* m_pColour = nullptr;
    QLabel* m_pInstruction = nullptr;
    QLabel* m_pColourLabel = nullptr;
};
