// The outstanding orders window on a seeded lending-market database: opening by the command,
// the first page with its totals, paging, and the order actions on the selected row.
#include "LendingDealerFixture.h"
#include "OutstandingOrdersFixture.h"
#include "PageRowsInView.h"

#include "core/ByteWriter.h"
#include "core/CommandIds.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"
#include "core/WindowTypes.h"
#include "inquiries/COSOrdersReport.h"
#include "inquiries/COSOrdersWindow.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "support/FakeServices.h"
#include "support/RecordingWindow.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextStream>

#include <string>

namespace {

class OutstandingOrdersWindowTest : public OutstandingOrdersTest
{
protected:
    void SetUp() override
    {
        OutstandingOrdersTest::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        kztest::SeatLendingDealer();
        // Six buy orders (the best price has the highest number) and two sell orders.
        for (int i = 1; i <= 6; ++i)
            Store(Order(i, 1, 10000 + 100 * i));
        Store(Order(21, 2, 20000));
        Store(Order(22, 2, 20100));
    }

    void TearDown() override
    {
        CAppCommands::SetCommandHandler(CommandId::OutstandingOrders, {});
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        OutstandingOrdersTest::TearDown();
    }

    std::vector<double> Shown(int side) const
    {
        const OO_DISPLAY_PAGE& p = window.Page();
        return side == 1 ? Numbers(p.BuyRows, p.BuyCount) : Numbers(p.SellRows, p.SellCount);
    }

    COSOrdersWindow window;
    kztest::RecordedOrders orders;
    std::vector<ORDER_INIT_DATA>& handed = orders.started;
};

TEST_F(OutstandingOrdersWindowTest, CommandPresetsTheMarketWatchContractAndItsPageHasTotals)
{
    InstallInquiries();
    ASSERT_EQ(db.UpdtInstrLDB(60, 1, "ZORINS", "Lending", 0), 0);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    ASSERT_TRUE(window.CreateEndpoint());
    ASSERT_EQ(gApp.RegisterWindow(WindowType::OutstandingOrdersInq, &window), 0);
    gApp.SetTaskFree(WindowType::OutstandingOrdersInq, 0, true);
    window.SetContractSource([](ORDER_INIT_DATA& r) {
        std::strcpy(r.szInstrument, "ZORINS");
        std::strcpy(r.szSymbol, "BOND1");
        std::strcpy(r.szSeries, "GS");
        std::strcpy(r.szExpiryDate, kExpiry);
        r.nMarket = 1;
        return true;
    });

    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::OutstandingOrders));
    kztest::PumpAll();
    // The window opens at its criteria, the market watch's contract entered; Enter asks.
    EXPECT_FALSE(window.IsShowingOrders());
    EXPECT_EQ(window.FieldText(COSOrdersWindow::FSymbol), QStringLiteral("BOND1"));
    EXPECT_EQ(window.FieldText(COSOrdersWindow::FSeries), QStringLiteral("GS"));

    window.OpenFor(criteria);
    ASSERT_TRUE(window.IsShowingOrders()) << window.StatusText().toStdString();
    EXPECT_EQ(Shown(1), (std::vector<double>{6, 5, 4, 3}));
    EXPECT_EQ(Shown(2), (std::vector<double>{21, 22}));
    EXPECT_EQ(window.TotalText(1), QStringLiteral("Total Buy 600"));
    EXPECT_EQ(window.TotalText(2), QStringLiteral("Total Sell 200"));
    // The grids hold the report's cells; the sell grid's blank rows stay blank.
    const auto cells = COSOrdersReport(window.Page()).SideCells(1, false);
    ASSERT_NE(window.Grid(0)->item(0, 0), nullptr);
    EXPECT_EQ(window.Grid(0)->item(0, 0)->text().toStdString(), cells[0][0]);
    const QTableWidgetItem* blank = window.Grid(1)->item(3, 0);
    EXPECT_TRUE(!blank || blank->text().trimmed().isEmpty());
    // The best buy order is selected.
    EXPECT_EQ(window.SelectedOrderNo(), 6);
    window.DestroyWindow();
}

TEST_F(OutstandingOrdersWindowTest, CommandWithoutAContractOpensNothing)
{
    InstallInquiries();
    ASSERT_EQ(gApp.RegisterWindow(WindowType::OutstandingOrdersInq, &window), 0);
    gApp.SetTaskFree(WindowType::OutstandingOrdersInq, 0, true);
    window.SetContractSource([](ORDER_INIT_DATA&) { return false; });
    CAppCommands::OnCommand(CommandId::OutstandingOrders);
    kztest::PumpAll();
    EXPECT_FALSE(window.IsShowingOrders());
    EXPECT_EQ(window.Model(), nullptr);
}

TEST_F(OutstandingOrdersWindowTest, PagingKeysWalkTheBuySide)
{
    window.OpenFor(criteria);
    ASSERT_TRUE(window.IsShowingOrders());

    struct Step { int key; std::vector<double> buy; };
    const Step steps[] = {
        {Qt::Key_PageDown, {2, 1}},
        {Qt::Key_Home, {6, 5, 4, 3}},
        {Qt::Key_End, {4, 3, 2, 1}},
        {Qt::Key_PageUp, {6, 5, 4, 3}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(window.HandleKey(s.key));
        EXPECT_EQ(Shown(1), s.buy) << "key " << s.key << " status " << window.StatusText().toStdString();
        EXPECT_EQ(window.TotalText(1), QStringLiteral("Total Buy 600"));
    }
}

TEST_F(OutstandingOrdersWindowTest, ContractWithoutOrdersStaysAtItsCriteria)
{
    AddSecurity("BOND2", 78);
    SetCriteria("BOND2", "ALL");
    window.OpenFor(criteria);
    EXPECT_FALSE(window.IsShowingOrders());
    EXPECT_EQ(window.Model(), nullptr);
}

TEST_F(OutstandingOrdersWindowTest, DirectCancelAsksAndSendsOnlyWhenConfirmed)
{
    struct Case { int answer; size_t sent; };
    for (const Case c : {Case{IDYES, 1}, Case{IDNO, 0}}) {
        handed.clear();
        window.OpenFor(criteria);
        window.SelectRow(2, 1);
        kz::MessageBoxRecorder boxes;
        boxes.pushAnswer(c.answer);
        EXPECT_TRUE(window.HandleKey(Qt::Key_Delete));
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("22")));
        ASSERT_EQ(handed.size(), c.sent);
        if (c.sent) {
            const ORDER_INIT_DATA r = handed[0];
            EXPECT_EQ(+r.dOrderNumber, 22);
            EXPECT_EQ(+r.nMode, 4);
            EXPECT_EQ(+r.nMarket, 1);
            EXPECT_EQ(+r.bSubmitAtOnce, 1u);
        }
    }
}

TEST_F(OutstandingOrdersWindowTest, DeleteOnABlankRowAsksNothing)
{
    window.OpenFor(criteria);
    window.SelectRow(2, 3); // the sell side has two orders
    kz::MessageBoxRecorder boxes;
    window.CancelSelectedOrder();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(handed.empty());
}

TEST_F(OutstandingOrdersWindowTest, ModifyAndCancelHandTheSelectedOrderToTheOrderWindow)
{
    window.OpenFor(criteria);
    ASSERT_TRUE(window.CreateEndpoint());
    window.SelectRow(1, 2);
    // As the order commands send them while this window is in front (Shift+F2, Shift+F1).
    EXPECT_EQ(window.SendMessage(WM_ORDER_ACTION, 3, 0), 0);
    EXPECT_EQ(window.SendMessage(WM_ORDER_ACTION, 4, 0), 0);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(+handed[0].dOrderNumber, 4);
    EXPECT_EQ(+handed[0].nMode, 3);
    EXPECT_EQ(+handed[1].nMode, 4);
    EXPECT_EQ(+handed[1].bSubmitAtOnce, 0u);
    window.DestroyWindow();
}

TEST_F(OutstandingOrdersWindowTest, ExportWritesTheReportLines)
{
    window.OpenFor(criteria);
    const QString path = QString::fromStdString(folder) + QStringLiteral("/orders.TXT");
    {
        kztest::AnsweredFileDialogs files(path);
        window.OnContextCommand(COSOrdersWindow::Export);
        ASSERT_EQ(files.asked.size(), 1u);
        EXPECT_TRUE(files.asked[0].save);
        EXPECT_EQ(files.asked[0].suggested, QStringLiteral("OutStandingOrdersDataExport"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList got;
    QTextStream in(&file);
    while (!in.atEnd())
        got << in.readLine();
    QStringList want;
    for (const auto& l : COSOrdersReport(window.Page()).ExportLines(path.toStdString()))
        want << QString::fromLatin1(l.c_str());
    EXPECT_EQ(got, want);
}

TEST_F(OutstandingOrdersWindowTest, HostPagesComeBackAsDataBlocksOnlyWhileAsked)
{
    kztest::RecordingWindow interactive("interactive");
    ASSERT_TRUE(window.CreateEndpoint()); // the frame gives the window its handle in the terminal
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &interactive);
    gApp.m_MarketSession[1].m_nUserType = 3; // an inquiry user always asks the host
    SetCriteria("BOND1", "Regular Lot");     // the host is asked for one book at a time

    window.OpenFor(criteria);
    kztest::PumpAll();
    EXPECT_FALSE(window.IsShowingOrders());
    const auto requests = interactive.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), COSOrdersZORA::kRequestSize);

    // One buy row as the host sends it (price negated, numbers big-endian).
    std::vector<uint8_t> reply(COSOrdersZORA::kReplySize);
    hostmsg::SetTransactionCode(reply.data(), 1041);
    hostmsg::ByteWriter w(reply.data(), reply.size());
    w.I16(42, 1).I16(44, 0).I16(46, 2);
    w.U32(56, 555).I16(60, 1).I32(72, -5000).U16(76, 2).F64(82, 77).U32(90, 50);
    w.F64(374, 50).F64(382, 0);
    gApp.m_Utility.PostBlockToWindow(&window, WM_DATA_BLOCK, 0, reply.data(), static_cast<i16>(reply.size()));
    kztest::PumpAll();
    ASSERT_TRUE(window.IsShowingOrders()) << window.StatusText().toStdString();
    EXPECT_EQ(Shown(1), (std::vector<double>{77}));
    EXPECT_EQ(window.TotalText(1), QStringLiteral("Total Buy 50"));

    // A second copy of the answer finds nothing asked and changes nothing.
    w.F64(82, 78);
    gApp.m_Utility.PostBlockToWindow(&window, WM_DATA_BLOCK, 0, reply.data(), static_cast<i16>(reply.size()));
    kztest::PumpAll();
    EXPECT_EQ(Shown(1), (std::vector<double>{77}));
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
    window.DestroyWindow();
}

} // namespace

namespace {

// The cursor keys walk one selection through the buy rows (6, 5, 4, 3 shown) and the sell rows
// (21, 22), crossing between the grids at their ends and never onto an empty row.
TEST_F(OutstandingOrdersWindowTest, CursorKeysMoveOneSelectionAcrossBothGrids)
{
    window.OpenFor(criteria);
    ASSERT_TRUE(window.IsShowingOrders());
    struct Case {
        int side, row, key;
        double selected; // the order selected afterwards
    };
    const Case cases[] = {
        {1, 0, Qt::Key_Down, 5},  {1, 3, Qt::Key_Down, 21}, {2, 1, Qt::Key_Down, 6},
        {1, 0, Qt::Key_Up, 21},   {2, 0, Qt::Key_Up, 3},    {2, 1, Qt::Key_Up, 21},
        {2, 1, Qt::Key_Left, 6},  {1, 2, Qt::Key_Right, 21},
        {1, 1, Qt::Key_Left, 5},  {2, 0, Qt::Key_Right, 21}, // only toward the other grid
        {2, 0, Qt::Key_Down, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.row) + " key " + std::to_string(c.key));
        window.SelectRow(c.side, c.row);
        EXPECT_TRUE(window.HandleKey(c.key));
        EXPECT_EQ(window.SelectedOrderNo(), c.selected);
        // At most one grid has a current row.
        EXPECT_FALSE(window.Grid(0)->currentRow() >= 0 && window.Grid(1)->currentRow() >= 0);
    }
}

// A contract with buy orders only: the cursor never leaves the buy grid.
TEST_F(OutstandingOrdersWindowTest, AGridWithoutOrdersIsNeverEntered)
{
    AddSecurity("BOND2", 78);
    for (int i = 41; i <= 44; ++i)
        Store(Order(i, 1, 10000 + i, 1, "BOND2"));
    SetCriteria("BOND2", "ALL");
    window.OpenFor(criteria);
    ASSERT_TRUE(window.IsShowingOrders());
    ASSERT_EQ(window.Page().SellCount, 0);
    struct Case {
        int row, key;
    };
    for (const Case c : {Case{3, VK_DOWN}, Case{0, VK_UP}, Case{2, VK_RIGHT}}) {
        window.SelectRow(1, c.row);
        const double before = window.SelectedOrderNo();
        EXPECT_FALSE(window.MoveSelection(c.key)) << c.row << " " << c.key;
        EXPECT_EQ(window.SelectedOrderNo(), before);
    }
}

// Without an order window a digit or the keypad's Enter goes nowhere, and Esc leaves the orders
// view for the criteria.
TEST_F(OutstandingOrdersWindowTest, KeysForTheOrderWindowGoNowhereWithoutOneAndEscReturnsToTheCriteria)
{
    window.OpenFor(criteria);
    window.SelectRow(1, 1);
    EXPECT_TRUE(window.HandleKey(Qt::Key_5));
    EXPECT_TRUE(window.HandleKey(Qt::Key_Enter, true));
    EXPECT_FALSE(window.HandleKey(Qt::Key_Return)) << "the main Enter is the grid's";
    EXPECT_EQ(window.SelectedOrderNo(), 5);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(window.HandleKey(Qt::Key_Escape));
    EXPECT_FALSE(window.IsShowingOrders());
}

// WM_RESET_TASK puts the criteria back to their defaults, in this window and in the primary
// inquiry window that the opening of this one tells.
TEST_F(OutstandingOrdersWindowTest, AResetPutsTheCriteriaBackAndTheOpeningResetsThePrimaryInquiry)
{
    CComInquiryWnd primary;
    ASSERT_TRUE(primary.CreateEndpoint());
    ASSERT_TRUE(window.CreateEndpoint());
    ASSERT_EQ(gApp.RegisterWindow(WindowType::ComInquiryWnd, &primary), 0);
    primary.SetFieldText(CComInquiryWnd::FSymbol, QStringLiteral("BOND1"));
    window.SetFieldText(CComInquiryWnd::FSymbol, QStringLiteral("BOND1"));
    EXPECT_EQ(window.SendMessage(WM_RESET_TASK), 1);
    EXPECT_EQ(window.FieldText(CComInquiryWnd::FSymbol), QStringLiteral("SYMBOL"));
    EXPECT_EQ(primary.FieldText(CComInquiryWnd::FSymbol), QStringLiteral("BOND1")) << "nothing told it yet";

    window.SetContractSource([](ORDER_INIT_DATA&) { return false; });
    window.InitTask(CComInquiryWnd::OutstandingOrders, 0);
    kztest::PumpAll();
    EXPECT_EQ(primary.FieldText(CComInquiryWnd::FSymbol), QStringLiteral("SYMBOL"));
    gApp.RemoveRegisteredWindow(WindowType::ComInquiryWnd, &primary);
    primary.DestroyWindow();
    window.DestroyWindow();
}

} // namespace

namespace {

// The orders view's menu offers the dozen commands in their order, with a check mark on every
// column shown; hiding the buy quantity takes it out of the print and the export of the buy side
// only, and the menu and the grid's own column menu agree on it.
TEST_F(OutstandingOrdersWindowTest, MenuSwitchesColumnsHeadersAndGridLinesAndTheReportsFollow)
{
    kztest::RecordedPrinting printing;
    ASSERT_TRUE(window.CreateEndpoint());
    window.OpenFor(criteria);
    ASSERT_TRUE(window.IsShowingOrders());
    QStringList want{"System Config&uration", "Show &Grid Lines", "Hide &Header",
                     window.IsCaptionShown() ? "Hide &Caption" : "Show &Caption", "&Columns Visible"};
    for (const char* side : {"Buy", "Sell"})
        for (const char* item : {"Book Type", "User Id", "", "Account Number", "Order Number", "Order Quantity",
                                 "Order Price"})
            want << (*item ? QStringLiteral("&%1 %2 [x]").arg(QLatin1String(side), QLatin1String(item))
                           : QStringLiteral("&Order Type [x]"));
    want << "Print P&review" << "&Print" << "&Export" << "&Copy";
    EXPECT_EQ(window.OrdersMenuTexts(), want);

    const QStringList before = window.PrintLines();
    window.SendMessage(WM_COMMAND, 65); // "&Buy Order Quantity"
    EXPECT_FALSE(window.IsColumnShown(1, 5));
    EXPECT_TRUE(window.IsColumnShown(2, 5));
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("&Buy Order Quantity")));
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("&Sell Order Quantity [x]")));
    const QStringList after = window.PrintLines();
    const auto headingOf = [](const QStringList& lines, const char* side) {
        const int at = int(lines.indexOf(QString::fromLatin1(side)));
        return at < 0 ? QString() : lines.value(at + 3); // the side's title, a blank, then the heading
    };
    EXPECT_TRUE(headingOf(before, "BUY DATA:- ").contains(QStringLiteral("Qty")));
    EXPECT_FALSE(headingOf(after, "BUY DATA:- ").contains(QStringLiteral("Qty"))) << headingOf(after, "BUY DATA:- ").toStdString();
    EXPECT_TRUE(headingOf(after, "SELL DATA:- ").contains(QStringLiteral("Qty")));
    window.OnContextCommand(65);
    EXPECT_TRUE(window.IsColumnShown(1, 5));
    EXPECT_EQ(window.Grid(0)->columnWidth(5), int(50 * gApp.m_fXFactor));

    // The sell grid's Account column through the grid's own menu's command.
    EXPECT_EQ(COSOrdersWindow::MapColumnToCommand(COSOrdersWindow::SellGridId, 3), 72);
    EXPECT_EQ(COSOrdersWindow::GetColumnName(3), QStringLiteral("Account No."));
    window.OnContextCommand(COSOrdersWindow::MapColumnToCommand(COSOrdersWindow::SellGridId, 3));
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("&Sell Account Number")));

    // Both headers go together, even when only one was shown, and come back together; the grid
    // lines switch on and off.
    window.Grid(1)->horizontalHeader()->hide();
    window.OnContextCommand(COSOrdersWindow::Header);
    EXPECT_TRUE(window.Grid(0)->horizontalHeader()->isHidden());
    EXPECT_TRUE(window.Grid(1)->horizontalHeader()->isHidden());
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("Show &Header")));
    window.OnContextCommand(COSOrdersWindow::Header);
    EXPECT_FALSE(window.Grid(0)->horizontalHeader()->isHidden());
    EXPECT_FALSE(window.Grid(1)->horizontalHeader()->isHidden());
    window.OnContextCommand(COSOrdersWindow::GridLines);
    EXPECT_TRUE(window.Grid(0)->showGrid() && window.Grid(1)->showGrid());
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("Hide &Grid Lines")));
    window.OnContextCommand(COSOrdersWindow::GridLines);
    EXPECT_FALSE(window.Grid(0)->showGrid() || window.Grid(1)->showGrid());

    // Print and preview are greyed while a print runs.
    printing.available = false;
    EXPECT_TRUE(window.OrdersMenuTexts().contains(QStringLiteral("Print P&review (disabled)")));
    printing.available = true;
    window.OnContextCommand(COSOrdersWindow::Preview);
    ASSERT_EQ(printing.previewed.size(), 1u);
    EXPECT_EQ(printing.previewed[0].value(0), QStringLiteral("OUTSTANDING ORDERS  REPORT"));
    EXPECT_TRUE(printing.printed.empty()) << "a preview prints nothing";
    window.DestroyWindow();
}

TEST(OutstandingOrdersColumns, CommandsSkipSixtyTwoAndSeventyOne)
{
    const int buy[] = {59, 60, 61, 63, 64, 65, 66, 67}, sell[] = {68, 69, 70, 72, 73, 74, 75, 76};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(COSOrdersWindow::MapColumnToCommand(COSOrdersWindow::BuyGridId, c), buy[c]);
        EXPECT_EQ(COSOrdersWindow::MapColumnToCommand(COSOrdersWindow::SellGridId, c), sell[c]);
    }
    EXPECT_EQ(COSOrdersWindow::MapColumnToCommand(COSOrdersWindow::HeaderGridId, 0), -1);
    EXPECT_EQ(COSOrdersWindow::GetColumnName(7), QString());
}

// At any width of the window both grids show every column's heading and cells whole: the
// columns take the widths the layout gives them where the window has room, narrow alike where it
// has less (none below its heading and cells), and where even that is too wide the grid scrolls
// across, its scroll bar below the page's four rows, which stay in view.
TEST_F(OutstandingOrdersWindowTest, EveryColumnShowsItsTextWholeOrScrollsAcrossAtAnyWidth)
{
    struct Case {
        int width;
        bool layoutWidths; // the columns at least as wide as the layout's numbers
        bool scrolls;      // the grids scroll across
    };
    // A 1024-pixel screen's factor (the session's: the next test finds it as it was).
    struct Factor {
        float saved = gApp.m_fXFactor;
        Factor() { gApp.m_fXFactor = 1024.0f / 800.0f; }
        ~Factor() { gApp.m_fXFactor = saved; }
    } factor;
    // The layout's widths (the order number's in pixels).
    const int layout[] = {20, 40, 50, 50, 120, 50, 60, 25};
    const Case cases[] = {{1588, true, false}, {1012, false, false}, {700, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.width) + " wide");
        window.resize(c.width, 300);
        window.show();
        window.OpenFor(criteria);
        ASSERT_TRUE(window.IsShowingOrders()) << window.StatusText().toStdString();
        kztest::PumpAll();
        for (int s = 0; s < 2; ++s) {
            QTableWidget* grid = window.Grid(s);
            const QHeaderView* header = grid->horizontalHeader();
            const QFontMetrics hfm(header->font()), fm(grid->font());
            const int headingMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const int cellMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            int total = 0;
            for (int col = 0; col < grid->columnCount(); ++col) {
                const int width = grid->columnWidth(col);
                total += width;
                const QString heading = grid->horizontalHeaderItem(col)->text();
                EXPECT_GE(width, hfm.horizontalAdvance(heading) + 2 * headingMargin) << "side " << s << " \"" << heading.toStdString() << "\"";
                for (int r = 0; r < grid->rowCount(); ++r) {
                    if (const QTableWidgetItem* item = grid->item(r, col)) {
                        EXPECT_GE(width, fm.horizontalAdvance(item->text().trimmed()) + 2 * cellMargin)
                            << "side " << s << " row " << r << " \"" << item->text().toStdString() << "\"";
                    }
                }
                if (c.layoutWidths) {
                    EXPECT_GE(width, col == 4 ? layout[col] : int(layout[col] * gApp.m_fXFactor)) << "side " << s << " column " << col;
                }
            }
            EXPECT_EQ(grid->horizontalScrollBar()->isVisible(), c.scrolls) << "side " << s << ": columns " << total << " in "
                                                                           << grid->viewport()->width();
            if (!c.scrolls) {
                EXPECT_LE(total, grid->viewport()->width()) << "side " << s;
            }
            EXPECT_EQ(kztest::RowsOutOfView(grid), "") << "side " << s;
        }
        window.hide();
    }
}

// The totals and the header are grids of their own: "Total Buy" and its quantity in two cells.
TEST_F(OutstandingOrdersWindowTest, TotalsStandInCellsOfTheirOwnGrids)
{
    window.OpenFor(criteria);
    auto* buyTotals = window.findChild<QTableWidget*>(QStringLiteral("OutstandingBuyTotalGrid"));
    ASSERT_NE(buyTotals, nullptr);
    ASSERT_EQ(buyTotals->columnCount(), 3);
    EXPECT_EQ(buyTotals->item(0, 0)->text(), QStringLiteral("Total Buy"));
    EXPECT_EQ(buyTotals->item(0, 1)->text(), QStringLiteral("600"));
    EXPECT_FALSE(window.HeaderText().isEmpty());
}

// A host page without rows sends its (empty) text to the status line through the window's own
// status message, which clears the line and keeps the rows.
TEST_F(OutstandingOrdersWindowTest, TheStatusMessageSetsTheLine)
{
    ASSERT_TRUE(window.CreateEndpoint());
    const char text[] = "Host Request Could Not Be Sent ";
    window.SendMessage(WM_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(window.StatusText(), QString::fromLatin1(text));
    window.SendMessage(WM_SET_STATUS_TEXT, 0, 0);
    EXPECT_EQ(window.StatusText(), QString::fromLatin1(text)) << "no text leaves the line";
    window.DestroyWindow();
}

} // namespace
