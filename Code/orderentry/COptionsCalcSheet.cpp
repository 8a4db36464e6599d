/*
 * Builds the calculator dialog around a single options page and keeps at most one such dialog
 * alive through a guarded static pointer. Calculate, Clear and Export call the page directly, and
 * Close rejects the dialog. Because the dialog deletes itself on close, the guarded pointer goes
 * null, so the next Open builds a fresh sheet with a cleared page.
 */
#include "orderentry/COptionsCalcSheet.h"

#include "orderentry/COptionsCalc.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The pointer is a function-local static, so it exists from first use. QPointer resets itself to
// null when the dialog is destroyed, and that is how Open tells an open sheet from a closed one.
QPointer<COptionsCalcSheet>& OpenSheet()
{
    static QPointer<COptionsCalcSheet> sheet;
    return sheet;
}
} // namespace

COptionsCalcSheet::COptionsCalcSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calculator"));
    // Deleting on close is what empties the pointer held by OpenSheet. Without it, Open would keep
    // reshowing the old sheet and never clear its page.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* tabs = new QTabWidget(this);
    m_pPage = new COptionsCalc(tabs);
    tabs->addTab(m_pPage, QStringLiteral("Options"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* calculate = buttons->addButton(QStringLiteral("&Calculate"), QDialogButtonBox::ActionRole);
    QPushButton* clear = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ActionRole);
    QPushButton* exportButton = buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    calculate->setObjectName(QStringLiteral("Calculate"));
    clear->setObjectName(QStringLiteral("Clear"));
    exportButton->setObjectName(QStringLiteral("Export"));
    calculate->setDefault(true);
    connect(calculate, &QPushButton::clicked, m_pPage, &COptionsCalc::Calculate);
    connect(clear, &QPushButton::clicked, m_pPage, &COptionsCalc::Clear);
    connect(exportButton, &QPushButton::clicked, m_pPage, &COptionsCalc::Export);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

COptionsCalcSheet::~COptionsCalcSheet() = default;

COptionsCalcSheet* COptionsCalcSheet::Open(QWidget* parent)
{
    QPointer<COptionsCalcSheet>& sheet = OpenSheet();
    if (!sheet) {
        sheet = new COptionsCalcSheet(parent);
        // Clear runs only for a newly built sheet; a sheet already open keeps its inputs and rows.
        sheet->m_pPage->Clear();
    }
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return sheet;
}
