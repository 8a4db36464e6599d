// The previous trades window headless on a seeded lending-market database: pages from the
// database and from host replies, the trade actions handed to the trade window, and the three
// outputs of a page.
#include "LendingDealerFixture.h"
#include "PageRowsInView.h"
#include "PrevTradesFixture.h"

#include "InquiryService.h"
#include "core/WindowTypes.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/CPreviousTradesInq.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "support/FakeServices.h"
#include "support/RecordingWindow.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QTextStream>

namespace {

// The screen's horizontal factor for one test (1280 pixels across: 1.6), the old one after it.
class ScreenFactor {
public:
    // m_fSaved is initialised before the constructor body runs, so the old factor is saved before
    // it is overwritten.
    explicit ScreenFactor(float factor) { gApp.m_fXFactor = factor; }
    ~ScreenFactor() { gApp.m_fXFactor = m_fSaved; }

private:
    float m_fSaved = gApp.m_fXFactor;
};

class PreviousTradesWindowTest : public PrevTradesTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because gApp is pointed at the database it opened.
        PrevTradesTest::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        ASSERT_EQ(db.UpdtInstrLDB(60, 1, "ZORINS", "Lending", 0), 0);
        kztest::SeatLendingDealer().m_bLoggedOn = 1;
        window = std::make_unique<CPreviousTradesInq>();
        // The window finds the trade window through this lookup. The recording window is returned
        // only while a test sets tradeWindowOpen.
        window->SetTradeWindowLookup([this]() -> KzWindow* { return tradeWindowOpen ? &trade : nullptr; });
        ASSERT_TRUE(window->CreateEndpoint());
    }

    void TearDown() override
    {
        // The window goes before gApp is reset and before the base TearDown closes the databases
        // it reads.
        window.reset();
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        PrevTradesTest::TearDown();
    }

    // Opens the window and asks for the trades of BOND1 from the criteria.
    void Ask(const QString& account = QString())
    {
        // InitTask must come before the fields are set, and Submit sends them. An empty account
        // leaves the window's own default.
        window->InitTask(CComInquiryWnd::PreviousTrades, 0);
        window->SetFieldText(CComInquiryWnd::FMarketType, QStringLiteral("N"));
        window->SetFieldText(CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
        window->SetFieldText(CComInquiryWnd::FSymbol, QStringLiteral("BOND1"));
        window->SetFieldText(CComInquiryWnd::FSeries, QStringLiteral("GS"));
        window->SetFieldText(CComInquiryWnd::FSettlement, QString::fromLatin1(kExpiry));
        window->SetFieldText(CPreviousTradesInq::FAccount, account);
        window->Submit();
    }

    QString Cell(int grid, int row, int column) const { return window->CellText(grid, row, column); }
    QString TradeCell(int row, int column) const { return Cell(CPreviousTradesInq::TradesGrid, row, column); }

    // The service's answer to the request last sent, as the interactive window hands it on.
    std::vector<uint8_t> Answer(testhost::InquiryService& service)
    {
        testhost::ReceivedRequest request;
        // The reply answers the request most recently posted through RecordedHostRequests.
        request.message = requests.posted.back().bytes;
        request.code = Code(requests.posted.back().bytes);
        auto reply = (request.code == 1060 ? service.OnTradesRequest(request) : service.OnMarketRequest(request)).at(0);
        return reply;
    }

    std::vector<uint8_t> ErrorReply(int16_t code, const char* text)
    {
        // The error reply is a 50-byte header carrying error code 16000, followed by 128 bytes of
        // text. The text is copied without its terminator, and the zeroed bytes after it end it.
        std::vector<uint8_t> m(50 + 128, 0);
        hostmsg::SetTransactionCode(m.data(), code);
        hostmsg::SetErrorCode(m.data(), 16000);
        std::memcpy(m.data() + 50, text, std::strlen(text));
        return m;
    }

    std::unique_ptr<CPreviousTradesInq> window;
    kztest::RecordingWindow trade{"trade window"};
    bool tradeWindowOpen = false;
    kztest::RecordedOrders orders;
    // handed binds to a member of orders, which is declared before it and so already exists when
    // handed is initialised.
    std::vector<ORDER_INIT_DATA>& handed = orders.started;
    kztest::RecordedHostRequests requests;
};

TEST_F(PreviousTradesWindowTest, DealerSeesHisFirstPageFromTheDatabaseWithTotalsAndPagesOn)
{
    StoreTrades(6);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades()) << window->StatusText().toStdString();
    // The contract line shows market type, symbol, series and settlement in columns 0, 2, 3 and 4.
    EXPECT_EQ(Cell(CPreviousTradesInq::SecurityGrid, 0, 0), "N");
    EXPECT_EQ(Cell(CPreviousTradesInq::SecurityGrid, 0, 2), "BOND1");
    EXPECT_EQ(Cell(CPreviousTradesInq::SecurityGrid, 0, 3), "GS");
    EXPECT_EQ(Cell(CPreviousTradesInq::SecurityGrid, 0, 4), "25DEC2027");
    // The borrow trades before the lend trades.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(TradeCell(r, CPreviousTradesInq::CTradeNo), QString::number(r < 3 ? 2 * r + 1 : 2));
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CAccount), "AC1") << "a page from the database shows the account";
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::COrderType), "RECALL");
    // The order number is right-aligned in sixteen characters.
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::COrderNo), "            1001");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradePrice), "100.50");
    EXPECT_EQ(window->GridOf(CPreviousTradesInq::TradesGrid)->currentRow(), 0);
    // Three borrowed (1, 3, 5) and three lent (2, 4, 6) trades in all.
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 0), "3");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 1), "90");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 4), "3");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 5), "120");
    EXPECT_EQ(window->RequestCriteria().StartTime, 0u) << "HH:MM sends no start time";

    // Key 34, the Windows Page Down code, shows the next page, 4 and 6, and leaves row 2 empty.
    // Key 36, Home, returns to trade 1.
    EXPECT_TRUE(window->OnTradesKey(34));
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradeNo), "4");
    EXPECT_EQ(TradeCell(1, CPreviousTradesInq::CTradeNo), "6");
    EXPECT_EQ(TradeCell(2, CPreviousTradesInq::CTradeNo), "");
    EXPECT_TRUE(window->OnTradesKey(36));
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradeNo), "1");
}

// The trades grid does not scroll across: on a wide screen its columns, scaled by the screen's
// factor, come to more than its width, and they narrow to it, each heading still whole.
TEST_F(PreviousTradesWindowTest, TheTradeColumnsFitTheGridWithTheirHeadingsWhole)
{
    // At factor 2.0 the scaled columns would be wider than the 1328-pixel window. They must narrow
    // to the grid, but never below the width of their heading text.
    const ScreenFactor factor(2.0f);
    window->resize(1328, 203);
    window->show();
    StoreTrades(6);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades()) << window->StatusText().toStdString();
    QTableWidget* grid = window->GridOf(CPreviousTradesInq::TradesGrid);
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_LE(header->length(), grid->contentsRect().width());
    const QFontMetrics fm(header->font());
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            EXPECT_GE(header->sectionSize(c), fm.horizontalAdvance(grid->horizontalHeaderItem(c)->text())) << c;
    window->hide();
}

// Every trade of a page lies whole in view, the contract and totals lines' columns inside them,
// the totals line under the trades and the status line under the totals, at the fonts the window
// has, on a screen whose factor takes the numbers' columns past the window (1280 pixels across).
TEST_F(PreviousTradesWindowTest, EveryTradeOfAPageLiesInViewAboveTheTotals)
{
    // A factor of 1.6 together with a 1100×400 window tests both the row heights and the column
    // widths at once.
    const ScreenFactor factor(1.6f);
    window->resize(1100, 400);
    window->show();
    StoreTrades(6);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades()) << window->StatusText().toStdString();
    // The fourth row must be filled, because an empty row would pass the in-view check trivially.
    ASSERT_FALSE(TradeCell(3, CPreviousTradesInq::CTradeNo).isEmpty());
    QTableWidget* contract = window->GridOf(CPreviousTradesInq::SecurityGrid);
    QTableWidget* trades = window->GridOf(CPreviousTradesInq::TradesGrid);
    QTableWidget* totals = window->GridOf(CPreviousTradesInq::TotalsGrid);
    EXPECT_EQ(kztest::RowsOutOfView(contract), "");
    EXPECT_LE(contract->horizontalHeader()->length(), contract->viewport()->width()) << "the contract line ends in view";
    EXPECT_EQ(kztest::RowsOutOfView(trades), "");
    EXPECT_EQ(kztest::RowsOutOfView(totals), "");
    EXPECT_LE(totals->horizontalHeader()->length(), totals->viewport()->width()) << "the totals line ends in view";
    // Geometry is compared in the parent's coordinates: the totals must start below the trades
    // grid, and the status line below the totals.
    EXPECT_GT(totals->geometry().top(), trades->geometry().bottom());
    const QWidget* status = window->GetStatic(CComInquiryWnd::kStatusStatic);
    ASSERT_NE(status, nullptr);
    EXPECT_GT(status->geometry().top(), totals->geometry().bottom());
    window->hide();
}

TEST_F(PreviousTradesWindowTest, EscWithoutATradeWindowReturnsToTheCriteria)
{
    StoreTrades(2);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades());
    // Esc (27), with no trade window open, returns to the criteria: the page is cleared and the
    // trades grid is hidden.
    EXPECT_TRUE(window->OnTradesKey(27));
    EXPECT_FALSE(window->IsShowingTrades());
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradeNo), "");
    EXPECT_FALSE(window->GridOf(CPreviousTradesInq::TradesGrid)->isVisible());
}

// Another window's opening resets the criteria typed here to their defaults.
TEST_F(PreviousTradesWindowTest, AResetPutsTheCriteriaBackToTheirDefaults)
{
    window->InitTask(CComInquiryWnd::PreviousTrades, 0);
    window->SetFieldText(CComInquiryWnd::FSymbol, QStringLiteral("BOND1"));
    window->SetFieldText(CComInquiryWnd::FSettlement, QString::fromLatin1(kExpiry));
    // The reset message returns 1. The fields return to their placeholder texts rather than to
    // empty strings.
    EXPECT_EQ(window->SendMessage(WM_RESET_TASK), 1);
    EXPECT_EQ(window->FieldText(CComInquiryWnd::FSymbol), QStringLiteral("SYMBOL"));
    EXPECT_EQ(window->FieldText(CComInquiryWnd::FSettlement), QStringLiteral("DDMMMYYYY"));
}

TEST_F(PreviousTradesWindowTest, HostPageShowsTheReplyAndMarketDataFollows)
{
    session.managerType = 1;
    // Both the helper's session and the window's market session 1 must be of manager type 1 for
    // the page to be asked from the host.
    gApp.m_MarketSession[1].m_nManagerType = 1;
    testhost::InquiryService service;
    // The first trade has time 0, which is shown blank. The second trade's time, 36359 seconds, is
    // 10:05:59 and is shown as 10:05. Price 12345 is shown as 123.45.
    service.AddTrade(77, {4711, 1, 1, 31, 2, 12345, 0, "RC"});
    service.AddTrade(77, {4712, 2, 2, 32, 3, 10000, 36359, ""});
    Ask();
    ASSERT_FALSE(requests.posted.empty());
    ASSERT_EQ(Code(requests.posted.back().bytes), 1060);
    EXPECT_FALSE(window->IsShowingTrades());

    const auto reply = Answer(service);
    window->OnReplyBytes(0, reply.data(), reply.size());
    // Replies are taken only for market 1, so the same bytes sent on market 0 leave the window
    // waiting.
    EXPECT_FALSE(window->IsShowingTrades()) << "a reply of the capital market is ignored";
    window->OnReplyBytes(1, reply.data(), reply.size());
    ASSERT_TRUE(window->IsShowingTrades());
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::COrderType), "RECALL");
    EXPECT_EQ(TradeCell(1, CPreviousTradesInq::COrderType), "LEND");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CProCli), "C");
    EXPECT_EQ(TradeCell(1, CPreviousTradesInq::CProCli), "P");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::COrderNo), "            4711");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradePrice), "123.45");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradeTime), "") << "time 0 is blank";
    EXPECT_EQ(TradeCell(1, CPreviousTradesInq::CTradeTime), "10:05");
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CAccount), "") << "a host page has no account";
    EXPECT_EQ(TradeCell(2, CPreviousTradesInq::CTradeNo), "");
    EXPECT_EQ(window->GridOf(CPreviousTradesInq::TradesGrid)->currentRow(), 0);
    // One borrow trade of quantity 2 at 123.45 gives a value of 246.90 and an average of 123.45.
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 0), "1");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 2), "246.90");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 3), "123.45");
    EXPECT_NE(window->StatusText(), "End of list.");

    // A second copy of the same reply was not asked for: nothing changes.
    window->OnReplyBytes(1, reply.data(), reply.size());
    EXPECT_EQ(TradeCell(1, CPreviousTradesInq::CTradeNo), "32");
}

TEST_F(PreviousTradesWindowTest, EmptyHostPageShowsEndOfListAndErrorsGoBackToTheCriteria)
{
    gApp.m_MarketSession[1].m_nManagerType = 1;
    testhost::InquiryService service;
    Ask();
    ASSERT_FALSE(requests.posted.empty());
    const auto reply = Answer(service);
    // A reply with no records still shows the grids, with zero totals and "End of list.".
    window->OnReplyBytes(1, reply.data(), reply.size());
    ASSERT_TRUE(window->IsShowingTrades());
    EXPECT_EQ(TradeCell(0, CPreviousTradesInq::CTradeNo), "");
    EXPECT_EQ(Cell(CPreviousTradesInq::TotalsGrid, 0, 0), "0");
    EXPECT_EQ(window->StatusText(), "End of list.");

    Ask();
    // The status line keeps the error text up to and including its first dot.
    const auto error = ErrorReply(1061, "Security is suspended. Try later. Really.");
    window->OnReplyBytes(1, error.data(), error.size());
    EXPECT_FALSE(window->IsShowingTrades());
    EXPECT_EQ(window->StatusText(), "Security is suspended.");
}

TEST_F(PreviousTradesWindowTest, ShortErrorReplyIsReadWithinItsBytes)
{
    gApp.m_MarketSession[1].m_nManagerType = 1;
    Ask();
    auto error = ErrorReply(1061, "No");
    error.resize(52); // the text is cut by the end of the reply
    // The reply is 52 bytes long, so only the two bytes "No" fall within it, and the reading stops
    // there.
    window->OnReplyBytes(1, error.data(), error.size());
    EXPECT_EQ(window->StatusText(), "No");
}

TEST_F(PreviousTradesWindowTest, RowClicksAndTheCancellationCommandHandTheTradeToTheTradeWindow)
{
    StoreTrades(3);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades());
    // Clicks use source 16 and take the trade of the clicked row. Only the click with the flag set
    // asks for submission at once.
    window->OnTradeRowClicked(2, false);
    window->OnTradeRowClicked(1, true);
    // With no current row, the cancellation command (source 0) takes the first row's trade, 1.
    window->GridOf(CPreviousTradesInq::TradesGrid)->setCurrentCell(-1, -1);
    window->SendMessage(WM_ORDER_ACTION, 2, 0);
    ASSERT_EQ(handed.size(), 3u);
    struct Want {
        i16 mode, source;
        u32 trade, atOnce;
    } const want[] = {{2, 16, 2, 0}, {2, 16, 3, 1}, {2, 0, 1, 0}}; // rows: borrow 1, 3, then lend 2
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(+handed[i].nMode, want[i].mode) << i;
        EXPECT_EQ(+handed[i].nSource, want[i].source) << i;
        EXPECT_EQ(+handed[i].lTradeNumber, want[i].trade) << i;
        EXPECT_EQ(+handed[i].bSubmitAtOnce, want[i].atOnce) << i;
        EXPECT_EQ(+handed[i].nMarket, 1) << i;
    }
}

TEST_F(PreviousTradesWindowTest, KeysGoToAnOpenTradeWindow)
{
    StoreTrades(6);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades());
    // Down (40) returns false when no trade window is open, which leaves the grid to move on its
    // own.
    EXPECT_FALSE(window->OnTradesKey(40)) << "without a trade window the grid moves itself";
    tradeWindowOpen = true;
    EXPECT_TRUE(window->OnTradesKey(40));
    EXPECT_TRUE(window->OnTradesKey(13));
    EXPECT_TRUE(window->OnTradesKey(34));
    window->GridOf(CPreviousTradesInq::TradesGrid)->setCurrentCell(3, 0);
    EXPECT_TRUE(window->OnTradesKey(36));
    window->GridOf(CPreviousTradesInq::TradesGrid)->setCurrentCell(3, 0);
    EXPECT_TRUE(window->OnTradesKey(40)) << "Down on the last row stays there";
    EXPECT_TRUE(window->OnTradesKey(27));
    const auto got = trade.Only(WM_TRADE_ACTION);
    std::vector<std::pair<WPARAM, LPARAM>> actions;
    for (const auto& g : got)
        actions.emplace_back(g.wParam, g.lParam);
    // The first page is 1, 3, 5 (borrowed) and 2 (lent); the next one 4 and 6.
    const std::vector<std::pair<WPARAM, LPARAM>> want = {{40, 3}, {13, 0}, {34, 4}, {36, 1}, {40, 2}, {27, 0}};
    EXPECT_EQ(actions, want);
    EXPECT_TRUE(window->IsShowingTrades()) << "Esc went to the trade window";
}

TEST_F(PreviousTradesWindowTest, OutputsTakeTheVisibleColumnsOfThePage)
{
    StoreTrades(1);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades());
    const QString copy = window->ClipboardText();
    // The clipboard text uses CRLF line ends. It holds a headline indented by 47 blanks, a blank
    // line, the contract line, the rows and a closing line.
    const QStringList lines = copy.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QString(47, ' ') + "PREVIOUS TRADES  REPORT");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith(QString(12, ' ') + "N\t")) << lines[2].toStdString();
    EXPECT_EQ(lines[lines.size() - 2], QString(47, ' ') + "End of PREVIOUS TRADES  REPORT");

    const QStringList print = window->PrintLines();
    // The print lines place the closing title second and an empty heading line third, ahead of the
    // contract line.
    EXPECT_EQ(print[0], "PREVIOUS TRADES REPORT");
    EXPECT_EQ(print[1], "End of PREVIOUS TRADES  REPORT");
    EXPECT_EQ(print[2], "") << "the column heading line of the print is empty";
    EXPECT_TRUE(print[3].startsWith(QString(12, ' ') + "N      ")) << print[3].toStdString();

    // Hiding the trade number column takes it out of every output; showing it gives its show width.
    EXPECT_TRUE(copy.contains("\t1\t"));
    // Command 22412 toggles the trade number column. Once hidden, the column's tab-separated cell
    // is gone from the copy, and showing it again restores a width of 90.
    window->OnContextCommand(22412);
    EXPECT_FALSE(window->ClipboardText().contains("\t1\t"));
    window->OnContextCommand(22412);
    EXPECT_EQ(window->GridOf(CPreviousTradesInq::TradesGrid)->columnWidth(CPreviousTradesInq::CTradeNo), 90);

    const QString dir = QString::fromStdString(folder);
    for (const char* name : {"/page.TXT", "/page.csv"}) {
        ASSERT_TRUE(window->ExportTo(dir + name));
        QFile file(dir + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList got = QTextStream(&file).readAll().split('\n');
        ASSERT_GE(got.size(), 3);
        const bool txt = QString::fromLatin1(name).endsWith("TXT");
        // The TXT export pads fields with blanks and the CSV export separates them with commas. In
        // both files the third line holds the contract.
        EXPECT_EQ(got[2].contains(txt ? "N       " : "N      ,"), true) << name << got[2].toStdString();
    }
}

TEST_F(PreviousTradesWindowTest, MenuTogglesTheHeaderGridLinesAndTheParticipantColumn)
{
    StoreTrades(1);
    Ask();
    ASSERT_TRUE(window->IsShowingTrades());
    // With its header the trades grid starts right under the contract line, which is a whole
    // line of its font high; without it, at 57.
    const QTableWidget* contract = window->GridOf(CPreviousTradesInq::SecurityGrid);
    ASSERT_NE(contract, nullptr);
    EXPECT_GE(contract->height(), contract->fontMetrics().height());
    EXPECT_EQ(window->TradesTop(), contract->geometry().bottom() + 1);
    // Command 22400 toggles the header, and without it the trades grid starts at 57. The menu then
    // offers "Show &Header".
    window->OnContextCommand(22400);
    EXPECT_EQ(window->TradesTop(), 57);
    EXPECT_TRUE(window->TradesMenuTexts().contains("Show &Header"));
    window->OnContextCommand(22400);
    EXPECT_EQ(window->TradesTop(), contract->geometry().bottom() + 1);

    EXPECT_TRUE(window->TradesMenuTexts().contains("Show &Grid Lines"));
    // Command 22402 turns grid lines on, and the menu entry changes to "Hide &Grid Lines".
    window->OnContextCommand(22402);
    EXPECT_TRUE(window->HasGridLines());
    EXPECT_TRUE(window->TradesMenuTexts().contains("Hide &Grid Lines"));

    EXPECT_TRUE(window->TradesMenuTexts().contains("&Participant")) << "offered unchecked";
    // Command 22416 shows the participant column at a width of 80 and checks its menu entry.
    window->OnContextCommand(22416);
    EXPECT_EQ(window->GridOf(CPreviousTradesInq::TradesGrid)->columnWidth(CPreviousTradesInq::CParticipant), 80);
    EXPECT_TRUE(window->TradesMenuTexts().contains("&Participant [x]"));
}

TEST(PreviousTradesTexts, TimesAndErrorTexts)
{
    struct Case {
        int64_t seconds;
        const char* text;
    } const times[] = {{0, ""}, {-5, ""}, {10 * 3600 + 5 * 60 + 59, "10:05"}, {86400 + 60, "00:01"}};
    for (const Case& c : times)
        EXPECT_EQ(CPreviousTradesInq::FormatTradeTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // The text is cut just after its first dot. Text without a dot is kept whole.
    EXPECT_EQ(CPreviousTradesInq::CutAfterFirstDot("One. Two."), "One.");
    EXPECT_EQ(CPreviousTradesInq::CutAfterFirstDot("No dot"), "No dot");
}

} // namespace

namespace {

// What the user reads in the status line when the trades object refuses the criteria: the texts
// themselves, not only their ids.
TEST_F(PreviousTradesWindowTest, RefusedCriteriaShowTheirTextInTheStatusLine)
{
    StoreTrades(2);
    // With the clock at noon, a start of 13:00 lies after now. Each case starts over with
    // InitTask, so no earlier case leaves fields behind.
    kztest::FixWallClock([] { return UtilTime::HostToUnix(int64_t(kDay) + 12 * 3600) * 1000; });
    struct Case {
        const char* start;
        const char* end;
        const char* symbol;
        const char* text;
    };
    const Case cases[] = {
        {"10:00", "HH:MM", "BOND1", "Enter Valid End Time"},
        {"HH:MM", "10:00", "BOND1", "Enter Valid Start Time"},
        {"13:00", "14:00", "BOND1", "Start time must be less than the current time"},
        {"10:00", "09:00", "BOND1", "Start Time must be less than the End Time"},
        {"HH:MM", "HH:MM", "NOSUCH", "Invalid Security."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->InitTask(CComInquiryWnd::PreviousTrades, 0);
        window->SetFieldText(CComInquiryWnd::FMarketType, QStringLiteral("N"));
        window->SetFieldText(CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
        window->SetFieldText(CComInquiryWnd::FSymbol, QString::fromLatin1(c.symbol));
        window->SetFieldText(CComInquiryWnd::FSeries, QStringLiteral("GS"));
        window->SetFieldText(CComInquiryWnd::FSettlement, QString::fromLatin1(kExpiry));
        window->SetFieldText(CPreviousTradesInq::FStartTime, QString::fromLatin1(c.start));
        window->SetFieldText(CPreviousTradesInq::FEndTime, QString::fromLatin1(c.end));
        window->Submit();
        EXPECT_FALSE(window->IsShowingTrades());
        // Each refusal leaves the criteria on screen and shows the text itself in the status line.
        EXPECT_EQ(window->StatusText(), QString::fromLatin1(c.text));
    }
}

} // namespace
