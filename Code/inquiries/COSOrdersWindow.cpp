#include "inquiries/COSOrdersWindow.h"

#include "core/CommandIds.h"
#include "inquiries/CComInquiryWnd.h"
#include "core/CoreStrings.h"
#include "inquiries/COSOrdersReport.h"
#include "orderentry/COTInitiator.h"
#include "orderentry/OrderWindowCommands.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/ReportPrinting.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTextStream>
#include <QTime>
#include <QVBoxLayout>

#include <cstring>

namespace {

COSOrdersWindow::OrderSink& Sink()
{
    static COSOrdersWindow::OrderSink sink;
    return sink;
}

COSOrdersWindow::ExportPathSource& PathSource()
{
    static COSOrdersWindow::ExportPathSource source;
    return source;
}

COSOrdersWindow::ContractSource& Contract()
{
    static COSOrdersWindow::ContractSource source;
    return source;
}

void HandOn(const ORDER_INIT_DATA& r)
{
    if (Sink())
        Sink()(r);
    else
        COTInitiator::Instance().InitiateOrder(r);
}

template <std::size_t N>
void PutText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

QStringList ToQt(const std::vector<std::string>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << QString::fromLatin1(l.c_str());
    return out;
}

} // namespace

COSOrdersWindow::COSOrdersWindow()
{
    SetWindowType(kWindowType);
    m_CriteriaRef.pCriteria = &m_Criteria;
    auto* layout = new QVBoxLayout(this);
    m_pTitle = new QLabel(this);
    m_pStatus = new QLabel(this);
    m_pHeader = new QLabel(this);
    layout->addWidget(m_pTitle);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pHeader);
    for (int s = 0; s < 2; ++s) {
        m_pGrid[s] = new QTableWidget(4, COSOrdersReport::kColumns, this);
        m_pGrid[s]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pGrid[s]->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pGrid[s]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pGrid[s]->installEventFilter(this);
        m_pTotal[s] = new QLabel(this);
        layout->addWidget(m_pGrid[s]);
        layout->addWidget(m_pTotal[s]);
        // Selecting a row on one side leaves the other without a selected order.
        connect(m_pGrid[s], &QTableWidget::cellClicked, this, [this, s](int row, int) { SelectRow(s + 1, row); });
    }
    ClearGrids();
}

COSOrdersWindow::~COSOrdersWindow() = default;

void COSOrdersWindow::SetOrderSink(OrderSink sink) { Sink() = std::move(sink); }
void COSOrdersWindow::SetExportPathSource(ExportPathSource source) { PathSource() = std::move(source); }
void COSOrdersWindow::SetContractSource(ContractSource source) { Contract() = std::move(source); }

BOOL COSOrdersWindow::InitTask(int, LPARAM)
{
    // Opening keeps what OpenFor showed; the criteria are those of the last opening.
    return TRUE;
}

QString COSOrdersWindow::StatusText() const { return m_pStatus->text(); }
QString COSOrdersWindow::TotalText(int side) const { return m_pTotal[side == 1 ? 0 : 1]->text(); }

void COSOrdersWindow::ShowStatus(const QString& text) { m_pStatus->setText(text); }
void COSOrdersWindow::ShowStatusId(int id) { ShowStatus(QString::fromLatin1(KzLoadString(id).c_str())); }

void COSOrdersWindow::ClearGrids()
{
    for (int s = 0; s < 2; ++s) {
        m_pGrid[s]->clearContents();
        m_pGrid[s]->setCurrentCell(-1, -1);
        m_pGrid[s]->clearSelection();
        m_pTotal[s]->clear();
    }
    m_pHeader->clear();
}

void COSOrdersWindow::OpenFor(const INQUIRY_CRITERIA& criteria)
{
    m_Criteria = criteria;
    m_pModel.reset();
    m_nPageStatus = 0;
    ClearGrids();
    m_bShowingOrders = false;
    const CMarketSession& ms = gApp.m_MarketSession[1];
    std::memset(m_CriteriaRef.BrokerId, 0, sizeof m_CriteriaRef.BrokerId);
    std::memcpy(m_CriteriaRef.BrokerId, ms.m_szBrokerId, sizeof m_CriteriaRef.BrokerId - 1);
    m_CriteriaRef.BranchId = ms.m_nBranchId;
    m_CriteriaRef.UserId = ms.m_lUserId;
    // A blank account asks for every account.
    PutText(m_CriteriaRef.Account, " ");
    if (!gApp.m_pDB) {
        ShowStatusId(10060);
        return;
    }
    COSOrdersZORA::Session session;
    session.userId = ms.m_lUserId;
    session.branchId = ms.m_nBranchId;
    session.userType = ms.m_nUserType;
    session.managerType = ms.m_nManagerType;
    m_pModel = std::make_unique<COSOrdersZORA>(*gApp.m_pDB, session, [](const uint8_t* data, std::size_t size) {
        const HWND interactive = gApp.GetNetworkWindow(1).hWnd;
        return interactive && gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, data,
                                                               static_cast<i16>(size)) != 0;
    });
    OO_DISPLAY_PAGE page{};
    int status = 0;
    if (m_pModel->LoadOrders(&m_CriteriaRef, &status, &page) == 0) {
        ShowStatusId(status);
        return;
    }
    if (status == -1)
        return; // the page comes with the host's reply
    if (page.BuyCount == 0 && page.SellCount == 0) {
        ShowStatusId(65125);
        m_pModel.reset();
        return;
    }
    ShowStatus(QString());
    ShowPage(page);
}

void COSOrdersWindow::ShowPage(const OO_DISPLAY_PAGE& page)
{
    m_Page = page;
    // A reply may claim more rows than a page holds; the grids show four at most.
    m_Page.BuyCount = std::min<uint16_t>(m_Page.BuyCount, 4);
    m_Page.SellCount = std::min<uint16_t>(m_Page.SellCount, 4);
    m_Page.HeaderText[sizeof m_Page.HeaderText - 1] = 0;
    const COSOrdersReport report(m_Page);
    for (int s = 0; s < 2; ++s) {
        const auto cells = report.SideCells(s + 1, true);
        QStringList headings;
        for (const auto& h : cells[0])
            headings << QString::fromLatin1(h.c_str());
        m_pGrid[s]->setHorizontalHeaderLabels(headings);
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        if (count == 0)
            continue; // a side without rows keeps its cells
        m_pGrid[s]->clearContents();
        for (int r = 0; r < 4 && r + 1 < int(cells.size()); ++r)
            for (int c = 0; c < int(cells[r + 1].size()) && c < COSOrdersReport::kColumns; ++c)
                m_pGrid[s]->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(cells[r + 1][c].c_str())));
    }
    m_pTotal[0]->setText(QStringLiteral("Total Buy %1").arg(QString::asprintf("%.0f", m_Page.TotalBuyQty)));
    m_pTotal[1]->setText(QStringLiteral("Total Sell %1").arg(QString::asprintf("%.0f", m_Page.TotalSellQty)));
    m_pHeader->setText(QString::fromLatin1(m_Page.HeaderText));
    if (m_Page.BuyCount > 0)
        SelectRow(1, 0);
    else if (m_Page.SellCount > 0)
        SelectRow(2, 0);
    m_bShowingOrders = true;
    m_pTitle->setText(QStringLiteral("                     Outstanding  Orders  as  of  ") +
                      QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void COSOrdersWindow::SelectRow(int side, int row)
{
    const int s = side == 1 ? 0 : 1;
    m_pGrid[1 - s]->setCurrentCell(-1, -1);
    m_pGrid[1 - s]->clearSelection();
    m_pGrid[s]->setCurrentCell(row, 0);
    m_pGrid[s]->selectRow(row);
}

const RECORD_DATA* COSOrdersWindow::SelectedRow(int* side) const
{
    for (int s = 0; s < 2; ++s) {
        const int row = m_pGrid[s]->currentRow();
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        if (row >= 0) {
            if (side)
                *side = s + 1;
            // A blank row of the grid has no order.
            return row < count ? &(s == 0 ? m_Page.BuyRows : m_Page.SellRows)[row] : nullptr;
        }
    }
    return nullptr;
}

double COSOrdersWindow::SelectedOrderNo() const
{
    const RECORD_DATA* row = SelectedRow(nullptr);
    return row ? row->OrderNo : 0;
}

void COSOrdersWindow::OnPageKey(int key)
{
    if (key < 33 || key > 36 || !m_pModel)
        return;
    if ((m_nPageStatus == 65088 && key == 33) || (m_nPageStatus == 61235 && key == 34)) {
        ShowStatusId(m_nPageStatus);
        return;
    }
    m_nPageStatus = 0;
    ShowStatus(QString());
    OO_DISPLAY_PAGE page{};
    int newSecurity = 0;
    int status = 0;
    m_pModel->OnNavigationKey(key, &page, &newSecurity, &status, &m_CriteriaRef);
    if (status == -1)
        return;
    if (status != 0) {
        ShowStatusId(status);
        return;
    }
    if (newSecurity == 1)
        ClearGrids();
    ShowPage(page);
}

void COSOrdersWindow::OnOrdersReply(const uint8_t* reply, std::size_t size)
{
    if (!m_pModel || !m_pModel->IsRequestPending())
        return;
    OO_DISPLAY_PAGE page{};
    int status = 0;
    char errorText[129] = {};
    m_pModel->OnOrdersReply(reply, size, &status, &page, errorText);
    errorText[sizeof errorText - 1] = 0;
    if (status == -1) {
        ShowStatus(QString::fromLatin1(errorText));
        return;
    }
    if (status != 0) {
        // An empty page after a paging key: the rows on screen stay.
        m_nPageStatus = status;
        ShowStatus(QString::fromLatin1(errorText));
        return;
    }
    ShowStatus(QString());
    ClearGrids();
    ShowPage(page);
}

void COSOrdersWindow::OnOrderAction(int action)
{
    if (!m_bShowingOrders)
        return;
    if (m_pGrid[0]->currentRow() < 0 && m_pGrid[1]->currentRow() < 0)
        SelectRow(1, 0);
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.dOrderNumber = SelectedOrderNo();
    r.nMode = static_cast<i16>(action);
    r.nMarket = static_cast<i16>(m_nMarket);
    r.nSource = 0;
    HandOn(r);
}

void COSOrdersWindow::CancelSelectedOrder()
{
    if (!m_bShowingOrders)
        return;
    if (m_pGrid[0]->currentRow() < 0 && m_pGrid[1]->currentRow() < 0)
        SelectRow(1, 0);
    const double orderNo = SelectedOrderNo();
    if (orderNo == 0 || m_nMarket != 1)
        return;
    // The order leaves without the order window's form: the user confirms it here first.
    const QString question = QStringLiteral("Cancel order %1 ?").arg(QString::asprintf("%.0f", orderNo));
    if (kz::MessageBox(question, QStringLiteral("KOVAZORA"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.dOrderNumber = orderNo;
    r.nMode = 4;
    r.nMarket = 1;
    r.bSubmitAtOnce = 1;
    HandOn(r);
}

void COSOrdersWindow::CloseTask()
{
    if (m_bShowingOrders) {
        ClearGrids();
        m_pModel.reset();
        m_bShowingOrders = false;
        return;
    }
    m_pModel.reset();
    CMDIChildView::CloseTask();
}

bool COSOrdersWindow::HandleKey(int qtKey)
{
    if (!m_bShowingOrders)
        return false;
    switch (qtKey) {
    case Qt::Key_PageUp: OnPageKey(33); return true;
    case Qt::Key_PageDown: OnPageKey(34); return true;
    case Qt::Key_End: OnPageKey(35); return true;
    case Qt::Key_Home: OnPageKey(36); return true;
    case Qt::Key_Delete: CancelSelectedOrder(); return true;
    case Qt::Key_Escape: CloseTask(); return true;
    default: return false;
    }
}

void COSOrdersWindow::keyPressEvent(QKeyEvent* e)
{
    if (HandleKey(e->key()))
        return;
    CMDIChildView::keyPressEvent(e);
}

bool COSOrdersWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_pGrid[0] || watched == m_pGrid[1]))
        if (HandleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    return CMDIChildView::eventFilter(watched, event);
}

bool COSOrdersWindow::ExportTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const auto& line : COSOrdersReport(m_Page).ExportLines(path.toStdString()))
        out << QString::fromLatin1(line.c_str()) << '\n';
    return out.status() == QTextStream::Ok;
}

void COSOrdersWindow::OnContextCommand(int id)
{
    if (!m_bShowingOrders)
        return;
    const COSOrdersReport report(m_Page);
    switch (id) {
    case Print: reportprint::Print(ToQt(report.PrintLines())); break;
    case Export: {
        QString path = PathSource()
            ? PathSource()()
            : QFileDialog::getSaveFileName(this, QStringLiteral("Export"), QStringLiteral("OutStandingOrdersDataExport"),
                                           QStringLiteral("Text (*.txt);;CSV (*.csv)"));
        if (!path.isEmpty() && !ExportTo(path))
            kz::MessageBox(QStringLiteral("Unable to write ") + path);
        break;
    }
    case Copy:
        if (QClipboard* clip = QApplication::clipboard())
            clip->setText(QString::fromLatin1(report.ClipboardText().c_str()));
        break;
    default: break;
    }
}

void COSOrdersWindow::contextMenuEvent(QContextMenuEvent* e)
{
    if (!m_bShowingOrders)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Print"), this, [this] { OnContextCommand(Print); });
    menu.addAction(QStringLiteral("Export"), this, [this] { OnContextCommand(Export); });
    menu.addAction(QStringLiteral("Copy"), this, [this] { OnContextCommand(Copy); });
    menu.exec(e->globalPos());
}

LRESULT COSOrdersWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, size_t length) {
            OnOrdersReply(data, length);
        });
        return 0;
    }
    if (message == WM_COMMAND) {
        const int id = int(wParam & 0xFFFF);
        if (id >= Print && id <= Copy) {
            OnContextCommand(id);
            return 1;
        }
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

namespace {

void OpenOutstandingOrders()
{
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    if (!CAppCommands::CheckUserRights(RightsFunction::OutstandingOrders))
        return;
    const bool haveContract = Contract() ? Contract()(r) : FormatMarketRecord(r);
    CAppCommands::OpenTaskWindow(-1, WindowType::OutstandingOrdersInq, false, 0, 4);
    auto* window = dynamic_cast<COSOrdersWindow*>(gApp.GetTaskInfo(WindowType::OutstandingOrdersInq, 0).pWnd);
    if (!window || !haveContract)
        return;
    INQUIRY_CRITERIA c{};
    PutText(c.instrument, r.szInstrument);
    PutText(c.symbol, r.szSymbol);
    PutText(c.series, r.szSeries);
    PutText(c.settlementDate, r.szExpiryDate);
    PutText(c.bookType, "ALL");
    window->OpenFor(c);
}

} // namespace

void InstallInquiries()
{
    InstallComInquiryWindow();
    RegisterViewClass(COSOrdersWindow::kWindowType, "COutstandingOrdersInq",
                      [] { return static_cast<CMDIChildView*>(new COSOrdersWindow); });
    CAppCommands::SetCommandHandler(CommandId::OutstandingOrders, [] { OpenOutstandingOrders(); });
}
