// The activity log window on a seeded lending-market database and on host replies: the criteria
// form submitted, the pages shown and paged, the texts of the rows, and the reports.
#include "LendingDealerFixture.h"
#include "ActivityLogFixture.h"
#include "PageRowsInView.h"

#include "core/WindowTypes.h"
#include "inquiries/CActivityLogInq.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzPrinterDefaults.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "support/FakeServices.h"
#include "support/RecordingWindow.h"

#include <QFile>
#include <QFontMetrics>
#include <QTableWidget>

namespace {

// Keeps the page set-up in force at the moment a report reaches the print view.
class PageSetUpAtPrint final : public kz::Printing
{
public:
    // Print and preview record the printer defaults current at the moment of the call and report
    // success; raw printing is refused.
    bool Available() override { return true; }
    bool PrintLines(const QStringList&, bool) override
    {
        seen.push_back(kz::PrinterDefaults::Current());
        return true;
    }
    bool PreviewLines(const QStringList&, bool) override
    {
        seen.push_back(kz::PrinterDefaults::Current());
        return true;
    }
    bool PrintRaw(const std::string&, const std::string&, int) override { return false; }
    int PageLength() override { return 0; }
    int AskPrintChoice(const QString&, bool*) override { return 0; }
    std::vector<kz::PrinterDefaults> seen;

private:
    // Declared after seen, so seen exists before this object is installed as the kz::Printing the
    // window reaches.
    kz::Installed<kz::Printing> m_Installed{this};
};

class ActivityLogWindowTest : public ActivityLogTest
{
protected:
    void SetUp() override
    {
        ActivityLogTest::SetUp();
        // The app is reset and pointed at the fixture's database before the window exists. The
        // seeded instrument makes header cell 1 read ZORINS.
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        ASSERT_EQ(db.UpdtInstrLDB(60, 1, "ZORINS", "Lending", 0), 0);
        // A logged-on lending dealer, plus network window 1 recording what is posted, let host
        // inquiries go out.
        kztest::SeatLendingDealer().m_bLoggedOn = 1;
        gApp.SetNetworkWindow(1, &net);
        window = std::make_unique<CActivityLogInq>();
        window->resize(900, 170);
    }

    void TearDown() override
    {
        // The window is destroyed first, while gApp still points at db and net.
        window.reset();
        gApp.SetNetworkWindow(1, nullptr);
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        ActivityLogTest::TearDown();
    }

    // Opens the form, types the security and presses Enter.
    void Ask(const char* symbol = "BOND1")
    {
        // InitTask(0, 0) opens the criteria form; the symbol, series and settlement date are the
        // fields filled before Submit.
        window->InitTask(0, 0);
        window->SetFieldText(CComInquiryWnd::FSymbol, QString::fromLatin1(symbol));
        window->SetFieldText(CComInquiryWnd::FSeries, QStringLiteral("GS"));
        window->SetFieldText(CComInquiryWnd::FSettlement, QString::fromLatin1(kDate));
        window->Submit();
    }

    std::vector<QString> Column(int column) const
    {
        std::vector<QString> out;
        // All kResultRows rows are read, empty cells included, so a short page shows trailing
        // empty texts.
        for (int r = 0; r < CActivityLogInq::kResultRows; ++r)
            out.push_back(window->ResultCell(r, column));
        return out;
    }

    // The 1050 requests the interactive window received.
    std::vector<kztest::Bytes> Requests() const
    {
        // Posted messages reach net only once pumped; every message except code 1050 is left out.
        kztest::PumpAll();
        std::vector<kztest::Bytes> out;
        for (const auto& got : net.All())
            if (got.code() == 1050)
                out.push_back(got.bytes);
        return out;
    }

    // Hands the bytes straight to OnLogReply, without the global memory block a WM_DATA_BLOCK
    // message carries.
    void Deliver(const std::vector<uint8_t>& reply) { window->OnLogReply(reply.data(), reply.size()); }

    kztest::RecordingWindow net{"interactive"};
    std::unique_ptr<CActivityLogInq> window;
};

using Texts = std::vector<QString>;

TEST_F(ActivityLogWindowTest, LocalInquiryShowsItsFirstPageAtOnceAndPagesKeepTheLastOneOnView)
{
    // Six activities make a first page of four, then a page of two.
    StoreMany(6);
    Ask();
    ASSERT_FALSE(window->IsCriteriaMode()) << window->StatusText().toStdString();
    ASSERT_TRUE(window->IsShowingResult());
    ASSERT_NE(window->Helper(), nullptr);
    EXPECT_TRUE(window->Helper()->m_bLocal);
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_EQ(Column(1), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(window->HeaderCell(1), QStringLiteral("ZORINS"));
    EXPECT_EQ(window->HeaderCell(2), QStringLiteral("BOND1"));
    EXPECT_EQ(window->HeaderCell(4), QString::fromLatin1(kDate));
    EXPECT_EQ(window->HeaderCell(7), QStringLiteral("Activity Log as of"));

    struct Step {
        UINT key;
        Texts numbers;
        const char* status;
    };
    const Step steps[] = {
        // Two rows: the two rows of the earlier page below them are gone.
        {34, {"5", "6", "", ""}, ""},
        {34, {"5", "6", "", ""}, "End of list"},
        {36, {"1", "2", "3", "4"}, ""},
        {33, {"1", "2", "3", "4"}, "First page is being viewed"},
        {35, {"3", "4", "5", "6"}, ""},
    };
    // 33, 34, 35 and 36 are the Windows virtual-key codes for Page Up, Page Down, End and Home. A
    // second Page Down at the end keeps the page with "End of list". Page Up on the first page
    // keeps it with its own status. End shows the last four.
    for (const Step& s : steps) {
        window->OnPagingKey(s.key);
        EXPECT_EQ(Column(1), s.numbers) << "key " << s.key;
        EXPECT_EQ(window->StatusText(), QString::fromLatin1(s.status)) << "key " << s.key;
    }
    // No cell of a longer page outlives a shorter one, the conditional columns included.
    window->OnPagingKey(36);
    window->OnPagingKey(34);
    for (int c = 0; c < CActivityLogInq::kResultColumns; ++c)
        EXPECT_EQ(window->ResultCell(3, c), QString()) << "column " << c;
}

// At the fonts it has, the window shows the header line (the contract and "Activity Log as of")
// and every row of a page whole, one under the other.
TEST_F(ActivityLogWindowTest, TheHeaderLineAndEveryRowOfAPageLieInView)
{
    // The window is shown at 900 by 400 so layout really takes place; an empty string from
    // RowsOutOfView means every row lies inside its grid's viewport.
    window->resize(900, 400);
    window->show();
    StoreMany(4);
    Ask();
    ASSERT_TRUE(window->IsShowingResult()) << window->StatusText().toStdString();
    ASSERT_EQ(window->ResultCell(CActivityLogInq::kResultRows - 1, 1), QStringLiteral("4"));
    QTableWidget* header = window->HeaderGrid();
    QTableWidget* result = window->ResultGrid();
    EXPECT_EQ(kztest::RowsOutOfView(header), "");
    EXPECT_EQ(kztest::RowsOutOfView(result), "");
    const QFontMetrics fm(header->font());
    // Columns 1, 2 and 7 hold the instrument name, the security and the title. Each cell must be
    // at least as wide as its text in the header font and lie within the viewport.
    for (int c : {1, 2, 7}) {
        const QRect cell = header->visualItemRect(header->item(0, c));
        EXPECT_GE(cell.width(), fm.horizontalAdvance(window->HeaderCell(c))) << "column " << c;
        EXPECT_TRUE(header->viewport()->rect().contains(cell)) << "column " << c;
    }
    // The header grid must end above the top of the result grid.
    EXPECT_LT(header->geometry().bottom(), result->geometry().top());
    window->hide();
}

TEST_F(ActivityLogWindowTest, HostInquiryWaitsForTheReplyThenShowsItsPage)
{
    gApp.m_MarketSession[1].m_nUserType = 1; // a control user asks the host
    Ask();
    ASSERT_NE(window->Helper(), nullptr);
    EXPECT_FALSE(window->Helper()->m_bLocal);
    // Until the reply, the form stays up with the first page awaited and exactly one 1050 request
    // posted.
    EXPECT_TRUE(window->IsCriteriaMode());
    EXPECT_TRUE(window->IsAwaitingFirstPage());
    EXPECT_FALSE(window->IsShowingResult());
    ASSERT_EQ(Requests().size(), 1u);

    // Prices show as hundredths with the sign dropped: 1234 reads 12.34 and -1500 reads 15.00.
    Deliver(Reply({{202, 11, 2, 5, 1234, 16, 0, 0, "  ", 0, "K1      "}, {202, 12, 1, 7, -1500, 0, 0, 0, "B ", 0, "K2      "}}));
    EXPECT_FALSE(window->IsCriteriaMode());
    EXPECT_TRUE(window->IsShowingResult());
    EXPECT_EQ(Column(1), (Texts{"11", "12", "", ""}));
    EXPECT_EQ(window->ResultCell(0, 8), QStringLiteral("12.34"));
    EXPECT_EQ(window->ResultCell(1, 8), QStringLiteral("15.00"));
}

TEST_F(ActivityLogWindowTest, ErrorReplyBringsTheFormBackOrOnlyReplacesTheStatusInTheResultView)
{
    gApp.m_MarketSession[1].m_nUserType = 1;
    Ask();
    // A 178-byte 1051 reply with error code 16279 and text at offset 50; only the text up to its
    // last full stop becomes the status.
    std::vector<uint8_t> error(178, 0);
    hostmsg::SetTransactionCode(error.data(), 1051);
    hostmsg::SetMessageLength(error.data(), 178);
    hostmsg::ByteWriter(error.data(), error.size()).I16(hostmsg::kOffErrorCode, 16279);
    const char text[] = "Invalid contract. No such security";
    std::memcpy(error.data() + 50, text, sizeof text - 1);
    Deliver(error);
    // Arriving in criteria mode, the error brings the form back with the instrument field shown.
    EXPECT_TRUE(window->IsCriteriaMode());
    EXPECT_TRUE(window->IsFieldShown(CComInquiryWnd::FInstrument));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Invalid contract."));

    Ask();
    Deliver(Reply({{202, 11}}));
    ASSERT_TRUE(window->IsShowingResult());
    // Once a page is shown, an error answering a page request leaves the page and the result view
    // and replaces only the status.
    window->OnPagingKey(34);
    Deliver(error);
    EXPECT_TRUE(window->IsShowingResult());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Invalid contract."));
    EXPECT_EQ(Column(1)[0], QStringLiteral("11"));
}

TEST_F(ActivityLogWindowTest, ReplyClaimingMoreRowsThanItCarriesLeavesThePageOnView)
{
    gApp.m_MarketSession[1].m_nUserType = 1;
    Ask();
    Deliver(Reply({{202, 11}, {202, 12}}));
    ASSERT_EQ(Column(1), (Texts{"11", "12", "", ""}));
    window->OnPagingKey(34);
    // A count of 4 with one record, then a count of -3, are both dropped, and the two rows stay.
    Deliver(Reply({{202, 13}}, 4));
    EXPECT_EQ(Column(1), (Texts{"11", "12", "", ""}));
    Deliver(Reply({{202, 13}}, -3));
    EXPECT_EQ(Column(1), (Texts{"11", "12", "", ""}));
}

TEST_F(ActivityLogWindowTest, EscInTheResultViewDropsTheHelperAndALateReplyIsFreedWithoutEffect)
{
    gApp.m_MarketSession[1].m_nUserType = 1;
    Ask();
    Deliver(Reply({{202, 11}}));
    ASSERT_TRUE(window->IsShowingResult());
    // With the helper gone, a later reply has nothing to fill.
    window->CloseTask();
    EXPECT_EQ(window->Helper(), nullptr);
    EXPECT_FALSE(window->IsShowingResult());
    const auto reply = Reply({{202, 99}});
    // The reply is wrapped in a global memory block. The live block count returns to its earlier
    // value, so the window frees the block even without a helper, and the shown page is untouched.
    const long long live = kz::LiveBlockCount();
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(reply.size()));
    std::memcpy(kz::GlobalLock(block), reply.data(), reply.size());
    kz::GlobalUnlock(block);
    window->WindowProc(WM_DATA_BLOCK, 1, reinterpret_cast<LPARAM>(block));
    EXPECT_EQ(kz::LiveBlockCount(), live);
    EXPECT_EQ(Column(1)[0], QStringLiteral("11"));
}

TEST_F(ActivityLogWindowTest, SecurityMissingFromTheMasterShowsTheFormAgain)
{
    // NOSUCH is not in the security master, so the inquiry stops at the form with a status and the
    // symbol field shown.
    Ask("NOSUCH");
    EXPECT_TRUE(window->IsCriteriaMode());
    EXPECT_FALSE(window->IsShowingResult());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Invalid security/contract"));
    EXPECT_TRUE(window->IsFieldShown(CComInquiryWnd::FSymbol));
}

// --- Row texts -------------------------------------------------------------------------------------

ACTIVITY_LOG_ROW Row(int16_t side, const char* activity, const char* recall = "")
{
    // Fixed fields for the cell tests: a 13-digit order number, 50 at 100.50, terms 16 and client
    // AC1. Only side, activity and recall vary.
    ACTIVITY_LOG_ROW r{};
    r.userId = 202;
    r.orderNo = 1234567890123.0;
    r.buySell = side;
    r.quantity = 50;
    r.price = 10050;
    r.terms = 16;
    // Exactly two bytes are copied, so every activity passed must have at least two characters.
    std::memcpy(r.activity, activity, 2);
    // strncpy pads recallRepay with NULs when recall is shorter.
    std::strncpy(r.recallRepay, recall, sizeof r.recallRepay);
    r.proCli = 1;
    std::strcpy(r.account, "AC1");
    r.atoMarket = ' ';
    return r;
}

TEST(ActivityLogRowCells, OrderTypeSideAndIndicatorTexts)
{
    struct Case {
        int16_t side;
        const char* recall;
        const char* activity;
        const char* type;
        const char* indicator;
    };
    const Case cases[] = {
        {1, "RC", "  ", "RECALL", "  "}, {1, "", "OM", "BORROW", "OM"}, {2, "RP", "OC", "REPAY", "OC"},
        {2, "", "S ", "LEND", "L "},     {1, "", "B ", "BORROW", "B "},
    };
    // Cell 3 names the order type from side and recall: RC on side 1 gives RECALL and RP on side 2
    // REPAY; otherwise side 1 is BORROW and side 2 LEND. Cell 15 shows the activity, with S shown
    // as L.
    for (const Case& c : cases) {
        const QStringList cells = CActivityLogInq::RowCells(Row(c.side, c.activity, c.recall), 1, 1);
        EXPECT_EQ(cells[3], QString::fromLatin1(c.type)) << c.side << c.recall;
        EXPECT_EQ(cells[15], QString::fromLatin1(c.indicator)) << c.activity;
    }
    const QStringList cells = CActivityLogInq::RowCells(Row(1, "  "), 1, 1);
    // The order number prints without decimals, proCli 1 as C, terms 16 as DAY, and the account
    // goes in cell 17.
    EXPECT_EQ(cells[1], QStringLiteral("1234567890123"));
    EXPECT_EQ(cells[2], QStringLiteral("C"));
    EXPECT_EQ(cells[9], QStringLiteral("DAY"));
    EXPECT_EQ(cells[17], QStringLiteral("AC1"));
}

TEST(ActivityLogRowCells, PriceTexts)
{
    struct Case {
        int marketType;
        char ato;
        int32_t price;
        const char* text;
    };
    const Case cases[] = {
        {4, ' ', 0, "ATA"},       {1, '1', 5000, "ATO"},     {1, '2', 0, "MARKET"},
        {1, '2', 5000, "50.00"},  {1, ' ', 100000000, "***"}, {1, ' ', 99999999, "999999.99"},
    };
    // In cell 8, market type 4 with a zero price reads ATA, and ato '1' reads ATO whatever the
    // price. Ato '2' reads MARKET only at price 0. Prices above 99999999 hundredths print as ***.
    for (const Case& c : cases) {
        ACTIVITY_LOG_ROW r = Row(2, "  ");
        r.atoMarket = c.ato;
        r.price = c.price;
        EXPECT_EQ(CActivityLogInq::RowCells(r, 1, c.marketType)[8], QString::fromLatin1(c.text)) << c.price;
    }
}

TEST(ActivityLogRowCells, SpecialTermsDurationAndTradeNumber)
{
    ACTIVITY_LOG_ROW r = Row(2, "  ");
    // Terms 2, 32 and 1 list as AON,SL,MF. The minimum fill quantity goes to cell 13, and cell 9
    // reads GTD with cell 10 filled.
    r.terms = 2 | 32 | 1;
    r.minFillQty = 7;
    QStringList cells = CActivityLogInq::RowCells(r, 1, 1);
    EXPECT_EQ(cells[12], QStringLiteral("AON,SL,MF"));
    EXPECT_EQ(cells[13], QStringLiteral("7"));
    EXPECT_EQ(cells[9], QStringLiteral("GTD"));
    EXPECT_FALSE(cells[10].isEmpty());
    r.terms = 32; // stop loss alone names no special term
    EXPECT_EQ(CActivityLogInq::RowCells(r, 1, 1)[12], QString());

    // A capital-market trade shows its trade number; its order activity leaves the column empty.
    ACTIVITY_LOG_ROW t = Row(1, "B ");
    t.tradeNo = 4455;
    // With 0 as the second argument, cell 9 holds the trade number instead of the duration.
    EXPECT_EQ(CActivityLogInq::RowCells(t, 0, 1)[9], QStringLiteral("4455"));
    EXPECT_EQ(CActivityLogInq::RowCells(Row(1, "OM"), 0, 1)[9], QString());
    ACTIVITY_LOG_ROW d = Row(1, "OM");
    d.disclosedQty = 9;
    d.triggerPrice = 1200;
    cells = CActivityLogInq::RowCells(d, 0, 1);
    EXPECT_EQ(cells[11], QStringLiteral("9"));
    // The trigger price cell may be padded, so it is trimmed before the compare; 1200 shows as
    // 12.00.
    EXPECT_EQ(cells[14].trimmed(), QStringLiteral("12.00"));
}

// --- Columns and reports ---------------------------------------------------------------------------

TEST_F(ActivityLogWindowTest, HiddenColumnComesBackAtItsStoredWidth)
{
    // Column 10 starts hidden at width 0. Toggling restores its stored width, 40 scaled by
    // m_fXFactor, and toggling again hides it.
    EXPECT_EQ(window->ResultColumnWidth(10), 0);
    window->ToggleColumn(10);
    EXPECT_EQ(window->ResultColumnWidth(10), int(40 * gApp.m_fXFactor));
    EXPECT_FALSE(window->ResultGrid()->isColumnHidden(10));
    window->ToggleColumn(10);
    EXPECT_EQ(window->ResultColumnWidth(10), 0);
    QString tip;
    // A column with a tip answers true and fills tip; column 19 answers false.
    EXPECT_TRUE(CActivityLogInq::GetColumnTip(11, tip));
    EXPECT_EQ(tip, QStringLiteral("Disc. Qty."));
    EXPECT_FALSE(CActivityLogInq::GetColumnTip(19, tip));
}

TEST(ActivityLogGridLines, CellsArePaddedToTheWidestTextOfTheirColumn)
{
    const QStringList lines = CActivityLogInq::GridLines({{"a", "bbb"}, {"cc", "d"}}, QStringLiteral("|"));
    // Each cell is padded to its column's widest text, a to two characters and d to three, then
    // joined by the separator.
    EXPECT_EQ(lines, (QStringList{"a |bbb", "cc|d  "}));
}

TEST_F(ActivityLogWindowTest, ExportCopyAndPrintMakeTheReportLines)
{
    StoreMany(2);
    Ask();
    ASSERT_TRUE(window->IsShowingResult());

    // The extension picks the format: .TXT gives padded text, .csv comma-separated padded cells,
    // and .doc the same heading line as .csv.
    const QStringList txt = window->ExportLines(QStringLiteral("/tmp/a.TXT"));
    ASSERT_GE(txt.size(), 14);
    EXPECT_EQ(txt[0], QString(47, QLatin1Char(' ')) + QStringLiteral("ACTIVITY  LOG  REPORT"));
    EXPECT_EQ(txt[1], QString());
    EXPECT_TRUE(txt[2].startsWith(QString(12, QLatin1Char(' ')) + QStringLiteral("N       ZORINS"))) << txt[2].toStdString();
    EXPECT_EQ(txt[3], QString());
    EXPECT_TRUE(txt[4].startsWith(QStringLiteral("User id       Order Number"))) << txt[4].toStdString();
    EXPECT_EQ(txt.last(), QStringLiteral("  End of ACTIVITY  LOG  REPORT"));
    EXPECT_EQ(txt[txt.size() - 2], QString());
    const QStringList csv = window->ExportLines(QStringLiteral("/tmp/a.csv"));
    EXPECT_TRUE(csv[4].startsWith(QStringLiteral("User id      ,Order Number"))) << csv[4].toStdString();
    EXPECT_EQ(window->ExportLines(QStringLiteral("/tmp/a.doc"))[4], csv[4]);

    // Copy separates headings with tabs, ends lines with CRLF, and closes with the end line
    // indented like the title.
    const QString copy = window->CopyText();
    EXPECT_TRUE(copy.endsWith(QString(47, QLatin1Char(' ')) + QStringLiteral("End of ACTIVITY  LOG  REPORT\r\n")));
    EXPECT_TRUE(copy.contains(QStringLiteral("User id\tOrder Number")));

    const QString path = QString::fromStdString(folder) + QStringLiteral("/Activity Log Data Export.txt");
    // The file dialog answers with path. The window suggests the name Activity Log Data Export and
    // writes CRLF lines.
    kztest::AnsweredFileDialogs files(path);
    window->OnContextCommand(CActivityLogInq::ExportItem);
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].suggested, QStringLiteral("Activity Log Data Export"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith(QByteArray(47, ' ') + "ACTIVITY  LOG  REPORT\r\n\r\n"));
    EXPECT_TRUE(written.endsWith("\r\n  End of ACTIVITY  LOG  REPORT\r\n"));

    kztest::RecordedPrinting printer;
    // Print sends the title and the end line first, then a blank, then the header and the
    // headings.
    window->OnContextCommand(CActivityLogInq::PrintItem);
    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList printed = printer.printed[0];
    ASSERT_GE(printed.size(), 6);
    EXPECT_EQ(printed[0], QStringLiteral("ACTIVITY LOG  REPORT"));
    EXPECT_EQ(printed[1], QStringLiteral("End of ACTIVITY LOG  REPORT"));
    EXPECT_EQ(printed[2], QString());
    // The header line is as long as the result grid's heading line (six-blank cells, then padding).
    EXPECT_EQ(printed[3].size(), 12 + printed[5].size());
    EXPECT_TRUE(printed[5].startsWith(QStringLiteral("User id  Order Number"))) << printed[5].toStdString();
    // Print Preview shows the same lines and prints nothing.
    window->OnContextCommand(CActivityLogInq::PrintPreviewItem);
    ASSERT_EQ(printer.previewed.size(), 1u);
    EXPECT_EQ(printer.previewed[0], printed);
    EXPECT_EQ(printer.printed.size(), 1u);
}

TEST_F(ActivityLogWindowTest, PrintAndPreviewGoOutOnLandscapeA4WhateverWasChosenBefore)
{
    StoreMany(2);
    Ask();
    ASSERT_TRUE(window->IsShowingResult());
    for (const int item : {int(CActivityLogInq::PrintPreviewItem), int(CActivityLogInq::PrintItem)}) {
        SCOPED_TRACE(item);
        // Each command starts from portrait on printer paper, so landscape A4 at the call can only
        // come from the window.
        kz::PrinterDefaults::Set(kz::PrinterDefaults::kPortrait, kz::PrinterDefaults::kPrinterPaper);
        PageSetUpAtPrint printer;
        window->OnContextCommand(item);
        ASSERT_EQ(printer.seen.size(), 1u);
        EXPECT_EQ(printer.seen[0].orientation, kz::PrinterDefaults::kLandscape);
        EXPECT_EQ(printer.seen[0].paper, kz::PrinterDefaults::kPaperA4);
    }
    // Resetting keeps the chosen defaults out of later tests.
    kz::PrinterDefaults::Reset();
}

TEST_F(ActivityLogWindowTest, ContextMenuTextsFollowTheHeaderRow)
{
    // Menu item 1 names what it will do to the header row next: Hide while shown, Show once
    // hidden.
    EXPECT_EQ(window->MenuTexts()[1], QStringLiteral("Hide &Header"));
    window->OnContextCommand(CActivityLogInq::HeaderItem);
    EXPECT_EQ(window->MenuTexts()[1], QStringLiteral("Show &Header"));
    EXPECT_FALSE(window->IsResultHeaderShown());
    EXPECT_EQ(window->MenuTexts()[6], QStringLiteral("&Copy"));
}

} // namespace
