/*
 * Builds the download status dialog from read-only edits, five disabled tick boxes and a progress
 * bar. Each widget takes its item id as its object name, so GetDlgItem finds it with findChild.
 * OnInitDialog resets the dialog for a new download: boxes cleared, bar at zero, OK disabled and
 * the busy flag set. OnReportStatus ends the busy state and ticks the matching box, and
 * StepProgress moves the bar. While the dialog is busy, keys and reject do nothing; once it is
 * not, OK passes the closing text to m_CloseText and ends the dialog.
 */
#include "reports/CReportStatDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every read-only field is named by its item id, disabled so nothing can be typed into it, and
// centred.
QLineEdit* ReadOnlyEdit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setEnabled(false);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

} // namespace

CReportStatDialog::CReportStatDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reports Download Status"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Modal to the whole program while a download runs: the user answers it before working on.
    // It is shown without a nested event loop, so the messages of the download keep arriving.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_pMarket = ReadOnlyEdit(this, IDC_MARKET);
    layout->addWidget(m_pMarket);

    auto* user = new QGroupBox(QStringLiteral("User Details : "), this);
    auto* userLayout = new QGridLayout(user);
    m_pUserId = ReadOnlyEdit(user, IDC_USERID);
    m_pMemberId = ReadOnlyEdit(user, IDC_MEMBERID);
    userLayout->addWidget(new QLabel(QStringLiteral("UserID :"), user), 0, 0);
    userLayout->addWidget(m_pUserId, 0, 1);
    userLayout->addWidget(new QLabel(QStringLiteral("TMID :"), user), 0, 2);
    userLayout->addWidget(m_pMemberId, 0, 3);
    layout->addWidget(user);

    auto* status = new QGroupBox(QStringLiteral("Report Status Details : "), this);
    auto* statusLayout = new QGridLayout(status);
    // Each row pairs a caption with its box's item id; OnReportStatus later finds three of these
    // boxes by that id.
    const struct
    {
        const char* text;
        int id;
    } rows[5] = {{"Trades Done Today Report", IDC_TRADES},
                 {"Open Order Log Report", IDC_OPEN_ORDERS},
                 {"Order Log Report", IDC_ORDER_LOG},
                 {"Spread Order Log Report", IDC_SPREAD_LOG},
                 {"Spread Trades Done Today Report", IDC_SPREAD_TRADES}};
    for (int i = 0; i < 5; ++i) {
        statusLayout->addWidget(new QLabel(QString::fromLatin1(rows[i].text), status), i, 0);
        m_pCheck[i] = new QCheckBox(status);
        m_pCheck[i]->setObjectName(QString::number(rows[i].id));
        m_pCheck[i]->setEnabled(false);
        statusLayout->addWidget(m_pCheck[i], i, 1);
    }
    layout->addWidget(status);

    auto* progress = new QGroupBox(QStringLiteral("Report Progress : "), this);
    auto* progressLayout = new QVBoxLayout(progress);
    m_pProgress = new QProgressBar(progress);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS));
    m_pProgress->setRange(0, kRange);
    m_pProgress->setTextVisible(false);
    progressLayout->addWidget(m_pProgress);
    layout->addWidget(progress);

    m_pOkButton = new QPushButton(QStringLiteral("OK"), this);
    m_pOkButton->setObjectName(QString::number(IDOK_));
    m_pOkButton->setDefault(true);
    connect(m_pOkButton, &QPushButton::clicked, this, &CReportStatDialog::OnBnClickedOk);
    layout->addWidget(m_pOkButton, 0, Qt::AlignHCenter);
    m_pStatus = ReadOnlyEdit(this, IDC_STATUS);
    layout->addWidget(m_pStatus);
}

CReportStatDialog::~CReportStatDialog() = default;

QWidget* CReportStatDialog::GetDlgItem(int id) const { return findChild<QWidget*>(QString::number(id)); }

QString CReportStatDialog::StatusText() const { return m_pStatus->text(); }

void CReportStatDialog::OnInitDialog(int market)
{
    // Clearing the ticks lets each of the three reports tick its box again in the new download.
    for (bool& t : m_bTicked)
        t = false;
    m_pProgress->setRange(0, kRange);
    m_pProgress->setValue(0);
    m_pMarket->setText(market == 1 ? QStringLiteral("ZORA MARKET (ZORA)") : QStringLiteral("CAPITAL MARKET (CM)"));
    for (QCheckBox* c : m_pCheck)
        c->setChecked(false);
    m_pStatus->setText(QStringLiteral("Reports are being Downloaded.Please Wait...."));
    // Cleared so the owner does not reopen the dialog during this download; CReportWnd sets it
    // back when the download ends.
    m_bShowPending = false;
    m_pOkButton->setEnabled(false);
    m_bBusy = true;
}

void CReportStatDialog::SetUserDetails(const QString& userId, const QString& memberId)
{
    m_pUserId->setText(userId);
    m_pMemberId->setText(memberId);
}

void CReportStatDialog::OnReportStatus(int kind, int noRecords)
{
    // Ticks only kinds 1 to 3 that have records, each box at most once. Any call, even one for an
    // empty or unknown kind, still ends the busy state below, so the first finished report enables
    // OK.
    if (noRecords == 0 && kind >= 1 && kind <= 3 && !m_bTicked[kind - 1]) {
        m_bTicked[kind - 1] = true;
        // Kind 1 open orders, 2 order log, 3 trades done today.
        const int id[3] = {IDC_OPEN_ORDERS, IDC_ORDER_LOG, IDC_TRADES};
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id[kind - 1])))
            box->setChecked(true);
    }
    m_pStatus->setText(QStringLiteral("Report Download Finished Successfully...."));
    m_bBusy = false;
    m_pOkButton->setEnabled(true);
    m_pOkButton->setFocus();
}

// Clamped to the range: 400 / 10 gives 40 steps, and any further call leaves the bar at 400.
void CReportStatDialog::StepProgress() { m_pProgress->setValue(std::min(kRange, m_pProgress->value() + kStep)); }

void CReportStatDialog::OnBnClickedOk()
{
    if (m_CloseText)
        m_CloseText(QStringLiteral("Reports downloaded successfully."));
    // Both the button and reject while idle close the dialog with result 0.
    done(0);
}

void CReportStatDialog::reject()
{
    // Escape and the close box reach reject(). They are ignored while a download runs; otherwise
    // they act as OK, so the closing text is still posted.
    if (!m_bBusy)
        OnBnClickedOk();
}

void CReportStatDialog::keyPressEvent(QKeyEvent* event)
{
    // Every key is swallowed while busy, so Enter or Escape cannot close the dialog early.
    if (m_bBusy) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
