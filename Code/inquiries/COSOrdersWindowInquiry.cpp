// The outstanding orders inquiry: the criteria it sends, the pages of orders it shows, and the
// paging keys and the host's replies.
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/COSOrdersWindowShared.h"

#include "controls/CGStatic.h"
#include "core/UtilTime.h"
#include "inquiries/COSOrdersReport.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/FrameFit.h"

#include <QTableWidget>

#include <algorithm>
#include <cstring>

using namespace kz::osorderswindow;

namespace {

// Each call makes a new item and hands it to the grid with setItem, which replaces any item
// already in that cell; the tooltip shows the whole text when the cell is too narrow for it.
void SetCell(QTableWidget* grid, int row, int column, const QString& text, Qt::Alignment align)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setToolTip(text);
    grid->setItem(row, column, item);
}

} // namespace

// Both buffers are zeroed first so a shorter entry leaves none of the previous bytes behind; the
// member is cut to 5 bytes (e.g. "AB12345" becomes "AB123") and the account to 10, and a branch or
// dealer that is not a number reads as 0.
void COSOrdersWindow::ReadOwnCriteria()
{
    std::memset(m_CriteriaRef.BrokerId, 0, sizeof m_CriteriaRef.BrokerId);
    std::memset(m_CriteriaRef.Account, 0, sizeof m_CriteriaRef.Account);
    const QByteArray member = FieldText(FTradingMember).toLatin1().left(5);
    std::memcpy(m_CriteriaRef.BrokerId, member.constData(), std::size_t(member.size()));
    m_CriteriaRef.BranchId = static_cast<int16_t>(FieldText(FBranch).toInt());
    m_CriteriaRef.UserId = FieldText(FDealer).toUInt();
    const QByteArray account = FieldText(FAccount).toLatin1().left(10);
    std::memcpy(m_CriteriaRef.Account, account.constData(), std::size_t(account.size()));
}

void COSOrdersWindow::Submit()
{
    // The common checks find the contract's token; their message may stay in the status line.
    CComInquiryWnd::Submit();
    ReadOwnCriteria();
    // Market 0 compares against the first market session's member; any other market uses the
    // second.
    const CMarketSession& ms = gApp.m_MarketSession[m_nMarket == 0 ? 0 : 1];
    const QString member = QString::fromLatin1(m_CriteriaRef.BrokerId);
    const QString own = QString::fromLatin1(ms.m_szBrokerId, qsizetype(strnlen(ms.m_szBrokerId, sizeof ms.m_szBrokerId)));
    const bool otherMember = member.compare(own, Qt::CaseInsensitive) != 0;
    // An empty member is refused, and another member's orders (compared without case) may only be
    // asked for with branch and dealer left blank.
    if (member.isEmpty() ||
        (otherMember && (!FieldText(FBranch).isEmpty() || !FieldText(FDealer).isEmpty()))) {
        SetStatusLine(QStringLiteral("Branch and Dealer must be blank."));
        return;
    }
    ldb_instrument_info info{};
    if (!LookUpInstrument(FieldText(FInstrument), info)) {
        ShowStatusId(61219);
        return;
    }
    if (info.instrument_id < 51) {
        // The capital market has no outstanding orders model.
        ShowStatusId(61220);
        return;
    }
    INQUIRY_CRITERIA& c = m_Criteria[0];
    // An auction book needs its auction number before anything is sent.
    if (std::strcmp(c.bookType, "Auction") == 0 && c.auctionNo[0] == 0) {
        SetStatusLine(QStringLiteral("All Fields Must Be Entered "));
        return;
    }
    // A blank account goes out as a single space.
    if (m_CriteriaRef.Account[0] == 0)
        PutText(m_CriteriaRef.Account, " ");
    // Criteria still holding their placeholder texts are cleared so the placeholders are not sent
    // as values; the symbol only when it is exactly "SYMBOL".
    if (std::strcmp(c.series, "SE") == 0)
        std::memset(c.series, 0, sizeof c.series);
    if (std::strncmp(c.symbol, "SYMBOL", 6) == 0 && c.symbol[6] == 0)
        std::memset(c.symbol, 0, sizeof c.symbol);
    if (std::strcmp(c.settlementDate, "DDMMMYYYY") == 0)
        std::memset(c.settlementDate, 0, sizeof c.settlementDate);
    RunInquiry();
}

// The member, branch and user come from the second market session, not from the criteria fields.
void COSOrdersWindow::OpenFor(const INQUIRY_CRITERIA& criteria)
{
    m_Criteria[0] = criteria;
    const CMarketSession& ms = gApp.m_MarketSession[1];
    std::memset(m_CriteriaRef.BrokerId, 0, sizeof m_CriteriaRef.BrokerId);
    // At most one byte less than the buffer is copied, so the zero left by the memset always ends
    // the id.
    std::memcpy(m_CriteriaRef.BrokerId, ms.m_szBrokerId, sizeof m_CriteriaRef.BrokerId - 1);
    m_CriteriaRef.BranchId = ms.m_nBranchId;
    m_CriteriaRef.UserId = ms.m_lUserId;
    // A blank account asks for every account.
    PutText(m_CriteriaRef.Account, " ");
    RunInquiry();
}

void COSOrdersWindow::RunInquiry()
{
    // The previous model is dropped first, so a late reply to its request finds no model and
    // OnOrdersReply ignores it.
    m_pModel.reset();
    m_nPageStatus = 0;
    ClearGrids();
    if (!gApp.m_pDB) {
        ShowStatusId(10060);
        return;
    }
    // The model's sender posts each request block to the first network window; it reports failure
    // when that window has no handle or the post fails.
    m_pModel = std::make_unique<COSOrdersZORA>(*gApp.m_pDB, SessionOf(1), [](const uint8_t* data, std::size_t size) {
        const HWND interactive = gApp.GetNetworkWindow(1).hWnd;
        return interactive && gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, data,
                                                               static_cast<i16>(size)) != 0;
    });
    OO_DISPLAY_PAGE page{};
    int status = 0;
    // LoadOrders returning 0 means failure, with the reason in status.
    if (m_pModel->LoadOrders(&m_CriteriaRef, &status, &page) == 0) {
        ShowStatusId(status);
        return;
    }
    if (status == -1) {
        m_bRequestPending = 1; // the page comes with the host's reply
        return;
    }
    // With no orders on either side the model is dropped too, so OnPageKey does nothing until a
    // new inquiry.
    if (page.BuyCount == 0 && page.SellCount == 0) {
        ShowStatusId(65125);
        m_pModel.reset();
        return;
    }
    SetStatusLine(QString());
    ShowPage(page);
}

// Runs both for a page ready at once and for one built from a host reply.
void COSOrdersWindow::ShowPage(const OO_DISPLAY_PAGE& page)
{
    m_Page = page;
    // A reply may claim more rows than a page holds; the grids show four at most.
    m_Page.BuyCount = std::min<uint16_t>(m_Page.BuyCount, 4);
    m_Page.SellCount = std::min<uint16_t>(m_Page.SellCount, 4);
    m_Page.HeaderText[sizeof m_Page.HeaderText - 1] = 0;
    const COSOrdersReport report(m_Page);
    for (int s = 0; s < 2; ++s) {
        // Row 0 of the cells holds the headings, rows 1 to 4 the orders.
        const auto cells = report.SideCells(s + 1, true);
        QStringList headings;
        for (const auto& h : cells[0])
            headings << QString::fromLatin1(h.c_str());
        m_pGrid[s]->setHorizontalHeaderLabels(headings);
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        if (count == 0)
            continue; // a side without rows keeps its cells
        m_pGrid[s]->clearContents();
        // Book and quantity right-aligned, the others centred.
        for (int r = 0; r < 4 && r + 1 < int(cells.size()); ++r)
            for (int c = 0; c < int(cells[r + 1].size()) && c < COSOrdersReport::kColumns; ++c)
                SetCell(m_pGrid[s], r, c, QString::fromLatin1(cells[r + 1][c].c_str()),
                        c == 0 || c == 5 ? Qt::AlignRight : Qt::AlignHCenter);
    }
    SetCell(m_pTotal[0], 0, 0, QStringLiteral("Total Buy"), Qt::AlignRight);
    SetCell(m_pTotal[0], 0, 1, QString::asprintf("%.0f", m_Page.TotalBuyQty), Qt::AlignLeft);
    SetCell(m_pTotal[1], 0, 0, QStringLiteral("Total Sell"), Qt::AlignRight);
    SetCell(m_pTotal[1], 0, 1, QString::asprintf("%.0f", m_Page.TotalSellQty), Qt::AlignLeft);
    // Tabs of the header text open out to the grid's tab stops.
    SetCell(m_pHeader, 0, 0, QString::fromLatin1(m_Page.HeaderText).replace(QLatin1Char('\t'), QStringLiteral("    ")),
            Qt::AlignLeft);
    // The first buy order is selected; only without buy orders does the first sell order get the
    // selection.
    if (m_Page.BuyCount > 0)
        SelectRow(1, 0);
    else if (m_Page.SellCount > 0)
        SelectRow(2, 0);
    ShowCriteria(false);
    ShowOrders(true);
    ShowTitle();
}

// The time in the title is taken each time a page is shown, and the title is then narrowed or
// widened to fit its text.
void COSOrdersWindow::ShowTitle()
{
    ShowResultTitle(QStringLiteral("                     Outstanding  Orders  as  of  ") +
                        QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S")),
                    0, TitleHeight() - 1);
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->resize(kz::TextCellWidth(title->font(), title->text(), title->width()), title->height());
}
void COSOrdersWindow::OnPageKey(int key)
{
    if (key < 33 || key > 36 || !m_pModel)
        return;
    // A status kept from the last reply stops the same key in that direction: after 65088 Page Up,
    // after 61235 Page Down, is answered by showing the status again without asking the model.
    if ((m_nPageStatus == 65088 && key == 33) || (m_nPageStatus == 61235 && key == 34)) {
        ShowStatusId(m_nPageStatus);
        return;
    }
    m_nPageStatus = 0;
    SetStatusLine(QString());
    OO_DISPLAY_PAGE page{};
    int newSecurity = 0;
    int status = 0;
    m_pModel->OnNavigationKey(key, &page, &newSecurity, &status, &m_CriteriaRef);
    // -1: a request went to the host, and the page arrives through OnOrdersReply.
    if (status == -1)
        return;
    if (status != 0) {
        ShowStatusId(status);
        return;
    }
    // When the model moved to another security the old rows are cleared first, since ShowPage
    // keeps the cells of a side without rows.
    if (newSecurity == 1)
        ClearGrids();
    ShowPage(page);
}

void COSOrdersWindow::OnOrdersReply(const uint8_t* reply, std::size_t size)
{
    // Both the window's flag and the model must be waiting; a reply at any other time is dropped.
    if (!m_bRequestPending || !m_pModel || !m_pModel->IsRequestPending())
        return;
    OO_DISPLAY_PAGE page{};
    int status = 0;
    char errorText[129] = {};
    m_pModel->OnOrdersReply(reply, size, &status, &page, errorText);
    // The model's text is forced to end inside the buffer before it is shown.
    errorText[sizeof errorText - 1] = 0;
    if (status == -1) {
        SetStatusLine(QString::fromLatin1(errorText));
        return;
    }
    if (status != 0) {
        // An empty page after a paging key: the rows on screen stay.
        m_nPageStatus = status;
        SendMessage(WM_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(errorText));
        return;
    }
    SetStatusLine(QString());
    // Clearing first means a side that has no rows in the new page shows blank instead of its old
    // orders.
    ClearGrids();
    ShowPage(page);
}
