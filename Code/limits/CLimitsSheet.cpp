/*
 * A modal "Order Limits" dialog holding one COrdLim page above OK, Cancel and Apply buttons. It
 * claims the application's single limits-sheet slot through a CSheetCloser. When the slot is
 * already taken, the closer is deleted and the sheet runs without one.
 */
#include "limits/CLimitsSheet.h"

#include "limits/COrdLim.h"
#include "limits/CSheetCloser.h"
#include "session/CAppSession.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CLimitsSheet::CLimitsSheet(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Order Limits"));
    setObjectName(QStringLiteral("dialog192"));
    auto* layout = new QVBoxLayout(this);
    m_pPage = new COrdLim(this);
    layout->addWidget(m_pPage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_pCloser = new CSheetCloser(this);
    if (!gApp.ClaimSingleInstance(SingleInstanceSlot::LimitsSheet, m_pCloser)) {
        delete m_pCloser;
        m_pCloser = nullptr;
    }
}

CLimitsSheet::~CLimitsSheet()
{
    // The page goes first: its upload writes its results while the sheet still stands.
    delete m_pPage;
    m_pPage = nullptr;
    // The closer is released only when this sheet's claim succeeded and the release succeeds too.
    // Forget is called before it is deleted.
    if (m_pCloser && gApp.ReleaseSingleInstance(SingleInstanceSlot::LimitsSheet, m_pCloser)) {
        m_pCloser->Forget();
        delete m_pCloser;
    }
}
