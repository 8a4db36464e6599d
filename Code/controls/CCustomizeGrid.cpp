#include "controls/CCustomizeGrid.h"

#include "controls/CGridCtrl.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kz::controls;

CCustomizeGrid::CCustomizeGrid(QWidget* parent)
    : QDialog(parent)
{
    OrderListControls::SetUpDialog(this, QStringLiteral("Customize"), QStringLiteral("154"));

    m_pInstruction = new QLabel(QStringLiteral("Select the columns you wish to hide / show."), this);
    m_Controls.MakeList(this, QStringLiteral("1048"));
    m_Controls.MakeMoveButtons(this);
    m_Controls.MakeOkCancel(this);
    m_pColour = OrderListControls::MakeButton(this, 1050, QString());
    m_pColour->setFixedWidth(40);
    m_pColourLabel = new QLabel(QStringLiteral("Freeze Color"), this);
    m_pColourLabel->setObjectName(QStringLiteral("1119"));
    m_pColourLabel->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(m_Controls.moveUp);
    side->addWidget(m_Controls.moveDown);
    side->addStretch();
    side->addWidget(m_pColourLabel);
    side->addWidget(m_pColour);
    side->addWidget(m_Controls.ok);
    side->addWidget(m_Controls.cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(m_Controls.list, 1);
    body->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pInstruction);
    top->addLayout(body);
    resize(344, 290);

    m_Controls.Connect(this);
    connect(m_pColour, &QPushButton::clicked, this, &CCustomizeGrid::OnFreezeColour);
}

CCustomizeGrid::~CCustomizeGrid() = default;

QPushButton* CCustomizeGrid::Button(int id) const
{
    return id == 1050 ? m_pColour : m_Controls.Button(id);
}

int CCustomizeGrid::OnInitDialog()
{
    if (m_bInit || !m_pGrid)
        return 1;
    m_bInit = true;
    const int n = m_pGrid->GetColumnCount();
    const std::vector<int> order = m_pGrid->GetColumnOrderArray();
    m_arrInitialOrder.assign(size_t(std::max(n, 0)), 0);
    const int left = m_pGrid->GetLeftColumn();
    const bool freeze = (m_bFreezeMode & 1) != 0;
    m_nFirstRowPosition = freeze ? left : 0;
    for (int p = 0; p < n && p < int(order.size()); ++p) {
        m_arrInitialOrder[size_t(p)] = order[size_t(p)];
        // The last position cannot be the last frozen one: something has to scroll.
        if (freeze && (p == n - 1 || p < left))
            continue;
        auto* item = new QListWidgetItem(QStringLiteral(" ") + m_pGrid->GetColumnHeading(order[size_t(p)]), m_Controls.list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(!freeze && m_pGrid->GetColumnWidth(order[size_t(p)]) > 0 ? Qt::Checked : Qt::Unchecked);
    }
    connect(m_Controls.list, &QListWidget::itemChanged, this, &CCustomizeGrid::OnItemchangedColumnList);
    if (!freeze) {
        m_pColour->hide();
        m_pColour->setEnabled(false);
        m_pColourLabel->hide();
        return 1;
    }
    m_Controls.moveUp->hide();
    m_Controls.moveDown->hide();
    m_pColour->show();
    m_pColour->setEnabled(true);
    m_pColourLabel->show();
    SetFreezeLineColour(m_pGrid->GetFreezeLineColor());
    m_pInstruction->setText(QStringLiteral("Select till which column you wish to freeze..."));
    setWindowTitle(QStringLiteral("Freeze Column"));
    return 1;
}

int CCustomizeGrid::Run()
{
    if (!m_pGrid)
        return 0;
    OnInitDialog();
    const int answer = kz::ExecDialog(this, windowTitle());
    return answer == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CCustomizeGrid::RowOf(QListWidgetItem* item) const { return item ? m_Controls.list->row(item) : -1; }

bool CCustomizeGrid::RowChecked(int row) const
{
    const QListWidgetItem* item = m_Controls.list->item(row);
    return item && item->checkState() == Qt::Checked;
}

void CCustomizeGrid::SetRowChecked(int row, bool on)
{
    if (QListWidgetItem* item = m_Controls.list->item(row))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CCustomizeGrid::MoveColumn(int direction)
{
    if ((m_bFreezeMode & 1) || !m_pGrid)
        return;
    int s = -1, t = -1;
    if (!m_Controls.MoveRows(direction, s, t))
        return;
    if (!m_pGrid->CanMoveColumn(s, t))
        return;
    const std::vector<int> before = m_pGrid->GetColumnOrderArray();
    if (size_t(std::max(s, t)) >= before.size())
        return;
    // The move goes through the header as if the user had dragged it there, so the grid (and
    // its owner, when it watches column drags) may refuse it and restore the header.
    if (QHeaderView* header = m_pGrid->GetHeaderCtrl(); header && header->count() == int(before.size()))
        header->moveSection(header->visualIndex(before[size_t(s)]), t);
    else
        m_pGrid->MoveColumn(before[size_t(s)], t);
    const std::vector<int>& after = m_pGrid->GetColumnOrderArray();
    if (after[size_t(s)] != before[size_t(t)] || after[size_t(t)] != before[size_t(s)])
        return; // refused: the list stays as it was
    QListWidgetItem* a = m_Controls.list->item(s);
    QListWidgetItem* b = m_Controls.list->item(t);
    const QString textA = a->text();
    const Qt::CheckState checkA = a->checkState();
    const QSignalBlocker block(m_Controls.list);
    a->setText(b->text());
    a->setCheckState(b->checkState());
    b->setText(textA);
    b->setCheckState(checkA);
    m_Controls.list->setCurrentRow(t);
}

void CCustomizeGrid::OnItemchangedColumnList(QListWidgetItem* item)
{
    if (!(m_bFreezeMode & 1))
        return;
    const int r = RowOf(item);
    if (r < 0)
        return;
    if (RowChecked(r)) {
        const int chosen = m_nFirstRowPosition + r;
        if (m_nFreezeColumn == chosen)
            return;
        if (m_nFreezeColumn != -1) {
            const int old = m_nFreezeColumn - m_nFirstRowPosition;
            m_nFreezeColumn = -1;
            SetRowChecked(old, false); // one choice at a time, like option buttons
        }
        m_nFreezeColumn = chosen;
    } else if (m_nFreezeColumn == m_nFirstRowPosition + r) {
        m_nFreezeColumn = -1;
    }
}

void CCustomizeGrid::SetFreezeLineColour(COLORREF c)
{
    m_crFreezeLine = c;
    PaintColourButton();
}

void CCustomizeGrid::PaintColourButton()
{
    const QColor q = ToQColor(m_crFreezeLine);
    m_pColour->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset gray; }").arg(q.name()));
    m_pColour->update();
}

void CCustomizeGrid::OnFreezeColour()
{
    QColorDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Color"));
    dialog.setCurrentColor(ToQColor(m_crFreezeLine));
    if (kz::ExecDialog(&dialog, QStringLiteral("Color")) == QDialog::Accepted) {
        const QColor chosen = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
        SetFreezeLineColour(FromQColor(chosen));
    }
    PaintColourButton();
}

int CCustomizeGrid::ConfirmColumnToggle(int position)
{
    if (m_pGrid->IsColumnToggleNotify() != 1)
        return 1;
    const std::vector<int>& order = m_pGrid->GetColumnOrderArray();
    if (size_t(position) >= order.size())
        return 0;
    GCNOTIFY* info = m_pGrid->GetNotifyInfo();
    // The sender is always this grid, also when it has sent nothing before: an owner of several
    // grids has to know which one asks.
    info->hdr.hwndFrom = m_pGrid;
    info->hdr.idFrom = m_pGrid->GetDlgCtrlID();
    info->hdr.code = GridNotify::ColumnToggle;
    info->column = order[size_t(position)];
    info->value = 0;
    info->value2 = 0;
    return SendNotify(m_pGrid->parentWidget(), info->hdr.idFrom, &info->hdr) == 1 ? 1 : 0;
}

void CCustomizeGrid::OnOK()
{
    if (m_bDone)
        return;
    m_bDone = true;
    if (m_pGrid && m_bInit) {
        if (m_bFreezeMode & 1) {
            // Without a chosen column nothing is stored, not even the colour.
            if (m_nFreezeColumn != -1) {
                m_pGrid->FreezeColumns(m_nFreezeColumn);
                m_pGrid->SetFreezeLineColor(m_crFreezeLine);
                m_pGrid->viewport()->update();
            }
        } else {
            const std::vector<int> order = m_pGrid->GetColumnOrderArray();
            for (int r = 0; r < m_Controls.list->count() && r < int(order.size()); ++r) {
                if (!m_pGrid->CanToggleColumn(r))
                    continue;
                const int c = order[size_t(r)];
                const int w = m_pGrid->GetColumnWidth(c);
                const bool checked = RowChecked(r);
                const bool hide = !checked && w > 0;
                const bool show = checked && w < 1;
                if ((hide || show) && ConfirmColumnToggle(r) == 1)
                    m_pGrid->SetColumnWidth(c, show ? m_pGrid->MeasureColumnText(c, 2) + 4 : 0, 1);
            }
        }
    }
    QDialog::accept();
}

void CCustomizeGrid::OnCancel()
{
    if (m_bDone)
        return;
    m_bDone = true;
    // Only moves reached the grid before OK: putting every column back at its opening place
    // undoes them all.
    if (m_pGrid && m_bInit && !(m_bFreezeMode & 1))
        for (int p = 0; p < int(m_arrInitialOrder.size()); ++p)
            m_pGrid->MoveColumn(m_arrInitialOrder[size_t(p)], p);
    QDialog::reject();
}
