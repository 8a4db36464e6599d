/*
 * Shows the lending market's active securities in one modeless dialog. ShowActiveSecList creates
 * the single instance on demand and posts WM_OPEN_TASK to it. The constructor builds the list page
 * only when market 1 is logged on, and it sends the first request. Replies come in as
 * WM_DATA_BLOCK through WindowProc to OnReply and then FillList. m_bRequestPending joins the
 * request and reply sides: it blocks a second request, and the first reply after a request clears
 * the list. PrintList turns the list's cells into text lines for CSecurityPrint.
 */
#include "securities/CActiveSec.h"

#include "securities/CSecurityPrint.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CKOVAPLUSApp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <cstring>

namespace {

// Holds the one dialog. The dialog deletes itself on close, and the QPointer then turns null, so
// the next ShowActiveSecList creates a new one.
QPointer<CActiveSec>& ActiveSecInstance()
{
    static QPointer<CActiveSec> instance;
    return instance;
}

struct ActiveColumn {
    const char* heading;
    bool right;
};
// Headings and alignment of the nine list columns, indexed in the same order FillList builds its
// cells, so the two must change together.
constexpr ActiveColumn kActiveColumns[] = {
    {"Symbol", false}, {"Series", false}, {"Settlement Date", false}, {"Traded Value(In Lacs)", true},
    {"Traded Qty", true}, {"No. Of Trades", true}, {"Opening Price", true}, {"High Price", true}, {"Low Price", true},
};

// Reads a fixed-width field that need not end in a NUL. strnlen stops at the first NUL or at
// width, so a 10-byte symbol filled to its end gives all 10 characters.
QString ActiveFixed(const char* text, std::size_t width) { return QString::fromLatin1(text, qsizetype(strnlen(text, width))); }

} // namespace

CActiveSec* CActiveSec::Instance() { return ActiveSecInstance().data(); }

bool CActiveSec::ShowActiveSecList()
{
    if (!ActiveSecInstance()) {
        auto* sheet = new CActiveSec();
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        ActiveSecInstance() = sheet;
    }
    CActiveSec* sheet = ActiveSecInstance();
    if (!sheet->IsWindow())
        return false;
    // Showing goes through the message queue: WindowProc handles WM_OPEN_TASK by showing, raising
    // and focusing the dialog.
    sheet->PostMessage(WM_OPEN_TASK, 0, 0);
    return true;
}

CActiveSec::CActiveSec() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Active Security List"));
    setObjectName(QStringLiteral("CActiveSec"));
    auto* grid = new QGridLayout(this);
    // The lending page exists only when the lending market is logged on at creation.
    m_bLendingPage = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    if (m_bLendingPage) {
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("ZORA"));
        auto* pl = new QGridLayout(page);
        m_pList = new QTableWidget(0, int(std::size(kActiveColumns)), page);
        QStringList headings;
        for (const ActiveColumn& c : kActiveColumns)
            headings << QString::fromLatin1(c.heading);
        m_pList->setHorizontalHeaderLabels(headings);
        m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pList->verticalHeader()->hide();
        FitColumns();
        pl->addWidget(m_pList, 0, 0, 1, 4);
        pl->addWidget(new QLabel(QStringLiteral("Market Type"), page), 1, 0);
        pl->addWidget(new QLabel(QStringLiteral("Total Traded\nValue (In Lacs)"), page), 1, 1);
        pl->addWidget(new QLabel(QStringLiteral("Total Traded\nQuantity"), page), 1, 2);
        pl->addWidget(new QLabel(QStringLiteral("Total No of \nTrades"), page), 1, 3);
        m_pMarketType = new QComboBox(page);
        m_pMarketType->addItem(QStringLiteral("NORMAL"));
        m_pMarketType->setCurrentIndex(0);
        // Only NORMAL is offered and the box is disabled, so every request from this page uses the
        // letter 'N'.
        m_pMarketType->setEnabled(false);
        pl->addWidget(m_pMarketType, 2, 0);
        for (auto** edit : {&m_pTotalValue, &m_pTotalQty, &m_pTotalTrades}) {
            *edit = new QLineEdit(page);
            (*edit)->setReadOnly(true);
            (*edit)->setAlignment(Qt::AlignCenter);
        }
        pl->addWidget(m_pTotalValue, 2, 1);
        pl->addWidget(m_pTotalQty, 2, 2);
        pl->addWidget(m_pTotalTrades, 2, 3);
        m_pStatus = new QLabel(page);
        pl->addWidget(m_pStatus, 3, 0, 1, 4);
        grid->addWidget(page, 0, 0, 1, 3);
        connect(m_pMarketType, &QComboBox::currentIndexChanged, this, [this] { SendRequest('N'); });
    }
    m_pRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    m_pPrint = new QPushButton(QStringLiteral("&Print"), this);
    m_pCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Print stays disabled until a reply's EnableButtons(true).
    m_pPrint->setEnabled(false);
    grid->addWidget(m_pRefresh, 1, 0);
    grid->addWidget(m_pPrint, 1, 1);
    grid->addWidget(m_pCancel, 1, 2);
    connect(m_pRefresh, &QPushButton::clicked, this, &CActiveSec::Refresh);
    connect(m_pPrint, &QPushButton::clicked, this, &CActiveSec::PrintList);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::close);

    CreateEndpoint(QStringLiteral("ActiveSec"));
    // m_bRegistered records whether registration succeeded, so that closeEvent and the destructor
    // remove the window only when it was added, and only once.
    m_bRegistered = gApp.RegisterWindow(kWindowType, this) >= 0;
    // Without the lending page no request is ever sent, because Refresh and the combo box's
    // handler also depend on the page.
    if (m_bLendingPage)
        SendRequest('N');
}

CActiveSec::~CActiveSec()
{
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    if (IsWindow())
        DestroyWindow();
}

void CActiveSec::closeEvent(QCloseEvent* e)
{
    // A reply that comes after closing reaches no window.
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    // Cleared so that the destructor does not remove the window a second time.
    m_bRegistered = false;
    QDialog::closeEvent(e);
}

// Each of these returns an empty text when its widget was not created.
QString CActiveSec::StatusText() const { return m_pStatus ? m_pStatus->text() : QString(); }
QString CActiveSec::TotalTrades() const { return m_pTotalTrades ? m_pTotalTrades->text() : QString(); }
QString CActiveSec::TotalValue() const { return m_pTotalValue ? m_pTotalValue->text() : QString(); }
QString CActiveSec::TotalQty() const { return m_pTotalQty ? m_pTotalQty->text() : QString(); }

// Cancel is disabled along with the others, so a pending request cannot be abandoned through that
// button.
void CActiveSec::EnableButtons(bool on)
{
    m_pRefresh->setEnabled(on);
    m_pCancel->setEnabled(on);
    m_pPrint->setEnabled(on);
}

void CActiveSec::Refresh()
{
    if (m_bLendingPage)
        SendRequest('N');
}

void CActiveSec::SendRequest(char letter)
{
    // Only one request runs at a time; a refresh while one is pending does nothing.
    if (m_bRequestPending)
        return;
    const QByteArray request = SecurityMessages::ActiveSecRequest(letter);
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    // When the lending interactive window is missing or the post fails, nothing changes: the flag
    // stays clear and the buttons stay enabled, so the user can try again.
    if (!net.hWnd || !gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                                       static_cast<i16>(request.size())))
        return;
    m_pStatus->setText(QStringLiteral("Sending Request To Host..."));
    m_bRequestPending = true;
    EnableButtons(false);
}

LRESULT CActiveSec::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK:
        show();
        raise();
        activateWindow();
        setFocus(Qt::OtherFocusReason);
        return 1;
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            // The market of the block is taken from the low byte of wParam.
            OnReply(int(wParam & 0xFF), data, size);
        });
        return 1;
    default: return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CActiveSec::OnReply(int market, const uint8_t* data, std::size_t size)
{
    // Only active-securities responses that are at least a header long are handled.
    if (size < std::size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(data) != TC_ACTIVE_SECURITIES_RESPONSE)
        return;
    // A market-0 reply fills nothing and only moves the focus to Refresh.
    if (market == 0) {
        m_pRefresh->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (market != 1 || !m_bLendingPage)
        return;
    ActiveSecReply reply;
    // A reply that fails to parse returns before EnableButtons, so m_bRequestPending stays set and
    // the buttons stay disabled.
    if (!SecurityMessages::ReadActiveSec(data, size, reply)) {
        kz::WriteAppLog(QStringLiteral("Active securities reply of %1 bytes dropped: its record count does not fit").arg(size));
        return;
    }
    // The buttons are enabled here, before FillList, and FillList is the step that clears
    // m_bRequestPending.
    m_pStatus->clear();
    EnableButtons(true);
    FillList(reply);
}

void CActiveSec::FillList(const ActiveSecReply& reply)
{
    // The first answer of a request replaces the list; later ones append.
    if (m_bRequestPending) {
        m_pList->setRowCount(0);
        m_bRequestPending = false;
    }
    CKovaPlusDB* db = GetKovaPlusDB();
    for (const ActiveSecRecord& r : reply.records) {
        ldb_security_info s{};
        // Records whose token is missing from the local database, or all records when there is no
        // database, are skipped, so the list can have fewer rows than the reply.
        if (!db || db->GetSecurityInfo(r.token, &s) != 0)
            continue;
        char date[16] = {};
        // A zero or negative expiry leaves the settlement date blank.
        if (s.expiry_date > 0)
            UtilTime::FormatHostDate(uint32_t(s.expiry_date), date);
        // Traded value is divided by kLakh to give lacs, and prices in hundredths are divided by
        // 100, so an open of 123450 shows as "  1234.50" in "%9.2f".
        const QString cells[] = {
            ActiveFixed(s.symbol, sizeof s.symbol),
            ActiveFixed(s.series, sizeof s.series),
            QString::fromLatin1(date),
            QString::asprintf("%12.2f", r.tradedValue / kLakh),
            QString::asprintf("%9u", r.tradedQty),
            QString::asprintf("%9u", r.trades),
            QString::asprintf("%9.2f", r.open / 100.0),
            QString::asprintf("%9.2f", r.high / 100.0),
            QString::asprintf("%9.2f", r.low / 100.0),
        };
        const int row = m_pList->rowCount();
        m_pList->insertRow(row);
        for (int c = 0; c < int(std::size(cells)); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Alignment comes from kActiveColumns by column index.
            item->setTextAlignment(kActiveColumns[c].right ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
            m_pList->setItem(row, c, item);
        }
    }
    // Run again after adding rows, because new cells may be wider.
    FitColumns();
    // The totals are replaced by each reply, not added up, even when that reply's rows were
    // appended to the list.
    m_pTotalTrades->setText(QString::number(reply.totalTrades));
    m_pTotalValue->setText(QString::asprintf("%.2f", reply.totalValue / kLakh));
    m_pTotalQty->setText(QString::asprintf("%.0f", reply.totalQty));
}

void CActiveSec::FitColumns()
{
    // Each column as wide as its usual width, its heading or its widest cell, whichever is the
    // most; the list as wide as its columns, so that nothing is cut and nothing scrolls sideways.
    int total = 0;
    for (int c = 0; c < m_pList->columnCount(); ++c) {
        m_pList->resizeColumnToContents(c);
        // The series column (1) is given at least 40 pixels and every other column at least 80.
        const int usual = c == 1 ? 40 : 80;
        m_pList->setColumnWidth(c, std::max(usual, m_pList->columnWidth(c)));
        total += m_pList->columnWidth(c);
    }
    const int scrollBar = m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pList);
    // The scroll bar's width is included so that a vertical scroll bar does not cover the last
    // column.
    m_pList->setMinimumWidth(total + 2 * m_pList->frameWidth() + scrollBar);
}

QStringList CActiveSec::PrintLines() const
{
    QStringList lines;
    if (!m_pList)
        return lines;
    const QString headings[] = {
        QStringLiteral("Symbol :   Series     Traded Value   Traded       No.Of    Opening\t High        Low "),
        QStringLiteral("                       (In Lacs)     Qty          Trades   Price        Price       Price"),
        QStringLiteral(" "),
    };
    // Each heading line, like each row below, is preceded by an empty line and indented by one
    // blank.
    for (const QString& h : headings)
        lines << QString() << QLatin1Char(' ') + h;
    // Each column is as wide as its longest cell; three blanks between columns.
    std::vector<int> widths(std::size_t(m_pList->columnCount()), 0);
    for (int r = 0; r < m_pList->rowCount(); ++r)
        for (int c = 0; c < m_pList->columnCount(); ++c)
            if (auto* item = m_pList->item(r, c))
                widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(item->text().size()));
    for (int r = 0; r < m_pList->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_pList->columnCount(); ++c) {
            const QTableWidgetItem* item = m_pList->item(r, c);
            // leftJustified only pads here, because no cell is longer than its column's width; a
            // missing item prints as blanks.
            cells << (item ? item->text() : QString()).leftJustified(widths[std::size_t(c)]);
        }
        lines << QString() << QLatin1Char(' ') + cells.join(QStringLiteral("   "));
    }
    return lines;
}

void CActiveSec::PrintList()
{
    // Nothing starts while another print is running, or when there is no lending page.
    if (CSecurityPrint::IsPrinting() || !m_bLendingPage)
        return;
    CSecurityPrint::Job job;
    job.title = QStringLiteral("ACTIVE SECURITY  REPORT");
    job.closing = QStringLiteral("End of REPORT");
    job.lines = PrintLines();
    // The nine columns are wider than a portrait page.
    CKOVAPLUSApp::SetPrinterLandscape();
    CSecurityPrint::Print(job);
}
