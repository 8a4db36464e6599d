/*
 * Drives the order status window through its inquiry cycle: Ask fills the market and order number
 * and submits, posts are recorded instead of sent, and tests feed replies back by hand through
 * OnReply. Tests cover paging of trades, the reply time-out, error texts at each market's offset,
 * local-database lookups for user type 0, opening from an order record, export, colours, menus and
 * trade column toggling. State 1 is an order shown and state 0 the criteria. CloseTask between
 * inquiries puts the window back at the criteria.
 */
#include "OrderStatusFixture.h"

#include "controls/CGEdit.h"
#include "orderstatus/COrderStatusWin.h"
#include "platform/KzGlobalMem.h"
#include "session/CAppSession.h"
#include "controls/CGStatic.h"
#include "support/ColourBlocks.h"
#include "support/FakeServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTableWidget>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

class OrderStatusWindowTest : public OrderStatusTest
{
protected:
    // User type 3 sends inquiries to the host. Each market gets its own broker id, copied with its
    // terminating NUL as six bytes, and its own branch, so a post can be matched to the market it
    // went to.
    void SetUp() override
    {
        OrderStatusTest::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        for (int m = 0; m < 2; ++m) {
            CMarketSession& ms = gApp.m_MarketSession[m];
            ms.m_bLoggedOn = 1;
            ms.m_nUserType = 3;
            std::memcpy(ms.m_szBrokerId, m == 0 ? "CM001" : "ZM001", 6);
            ms.m_nBranchId = int16_t(10 + m);
        }
        win = std::make_unique<COrderStatusWin>();
    }

    void TearDown() override
    {
        win.reset();
        // The reply time-out is static, so a test that shortens it would leak into the next one;
        // the default of 30000 is restored here.
        COrderStatusWin::SetReplyTimeout(30000);
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        OrderStatusTest::TearDown();
    }

    // Unlike the host-service fixture, Ask neither closes the previous task nor delivers a reply;
    // each test does both itself.
    void Ask(int market, const QString& number)
    {
        QString name;
        static_cast<QLineEdit*>(win->GetControl(COrderStatusWin::MarketEdit))->setText(CAppSession::GetMarketName(name, market));
        static_cast<QLineEdit*>(win->GetControl(COrderStatusWin::OrderNoEdit))->setText(number);
        win->Submit();
    }

    QString Cell(int grid, int row, int col) const
    {
        const QTableWidgetItem* item = win->GridAt(grid)->item(row, col);
        return item ? item->text() : QString();
    }

    kztest::RecordedHostRequests requests;
    // Bound to requests.posted; requests is declared first, so the reference is valid when posts
    // is initialised.
    std::vector<kztest::RecordedHostRequests::Request>& posts = requests.posted;
    std::unique_ptr<COrderStatusWin> win;
};

TEST_F(OrderStatusWindowTest, HostInquiryGoesToTheOrdersMarketAndAGoodReplyIsShown)
{
    for (int market : {0, 1}) {
        posts.clear();
        win->CloseTask();
        // Only the market edit differs between the two passes, and the post is expected to go to
        // that market.
        Ask(market, "202612150000017");
        ASSERT_EQ(posts.size(), 1u) << market;
        EXPECT_EQ(posts[0].market, market);
        // The request carries the asking market's broker id at byte 40.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(posts[0].bytes.data()) + 40, 5), market == 0 ? "CM001" : "ZM001");
        EXPECT_TRUE(win->IsPending());
        EXPECT_EQ(win->MessageLine(), "Order Status");

        // Four trades with a count of 4. The trades grid shows three rows a page, so the fourth
        // trade lands alone on page two.
        const auto reply = Reply(202612150000017.0, {{1, 10, 10001, 50}, {2, 20, 10002, 60}, {3, 30, 10003, 70}, {4, 40, 10004, 80}}, 4);
        win->OnReply(reply.data(), reply.size(), market);
        EXPECT_FALSE(win->IsPending());
        EXPECT_EQ(win->State(), 1);
        EXPECT_EQ(Cell(COrderStatusWin::OrderGrid, 0, 0), "202612150000017");
        EXPECT_EQ(Cell(COrderStatusWin::OrderGrid, 0, 7), "ACCOUNT123");
        EXPECT_EQ(Cell(COrderStatusWin::TermsGrid, 0, 8), "TRD");
        EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 0, 3), "1");
        EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 2, 3), "3");
        // 34 pages forward and 33 back; moving past either end keeps the page and only sets the
        // message line.
        win->OnPageKey(34);
        EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 0, 3), "4");
        EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 1, 3), "");
        win->OnPageKey(34);
        EXPECT_EQ(win->MessageLine(), "End of list.");
        win->OnPageKey(33);
        EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 0, 3), "1");
        win->OnPageKey(33);
        EXPECT_EQ(win->MessageLine(), "First page is being viewed.");
    }
}

TEST_F(OrderStatusWindowTest, UnansweredInquiryEndsAfterTheTimeOutAndLateOrLyingRepliesAreDropped)
{
    // A 20 ms time-out lets the event loop below end the inquiry quickly; TearDown restores the
    // default.
    COrderStatusWin::SetReplyTimeout(20);
    Ask(1, "202612150000017");
    ASSERT_TRUE(win->IsPending());
    // A count larger than the entries sent is not the answer.
    const auto lying = Reply(7.0, {{1, 10, 100, 5}}, 9);
    win->OnReply(lying.data(), lying.size(), 1);
    EXPECT_TRUE(win->IsPending());
    QElapsedTimer t;
    t.start();
    // Pumps events, capped at 5 s, until the time-out fires.
    while (win->IsPending() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(win->IsPending());
    EXPECT_EQ(win->State(), 0);
    EXPECT_EQ(win->MessageLine(), "No reply from the host.");
    // The time-out enables the order number edit again for another try.
    EXPECT_TRUE(win->GetControl(COrderStatusWin::OrderNoEdit)->isEnabled());
    // A late reply after the time-out changes nothing.
    const auto late = Reply(7.0, {}, 0);
    win->OnReply(late.data(), late.size(), 1);
    EXPECT_EQ(win->State(), 0);
}

TEST_F(OrderStatusWindowTest, ErrorReplyShowsItsTextAndLocalUsersReadTheOrdersOwnDatabase)
{
    // The number 123 is refused before anything is posted.
    Ask(1, "123");
    EXPECT_EQ(win->MessageLine(), "Order Number is required.");
    EXPECT_TRUE(posts.empty());

    // Each market's side puts the error text at its own place: the capital market's at 50, the
    // lending market's at 52. Read at the other market's place the text would lose or gain two
    // characters.
    struct ErrorCase {
        int market;
        std::size_t at;
    };
    for (const ErrorCase c : {ErrorCase{0, 50}, ErrorCase{1, 52}}) {
        SCOPED_TRACE(c.market);
        win->CloseTask();
        Ask(c.market, "202612150000017");
        ASSERT_TRUE(win->IsPending());
        // The buffer reaches 128 bytes past the text offset and is marked with transaction code
        // 1031 and 16000 at byte 10.
        std::vector<uint8_t> err(c.at + 128, 0);
        hostmsg::SetTransactionCode(err.data(), 1031);
        const int16_t code = 16000;
        std::memcpy(err.data() + 10, &code, 2);
        // Both buffers start with the 24-byte XX text at 50, and the real text is written over it
        // at the market's own place. For market 0 it sits at 50 with ". " left behind it. For
        // market 1 it sits at 52, so a read at 50 would show the XX.
        std::memcpy(err.data() + 50, "XXOrder does not exist. ", 24);
        std::memcpy(err.data() + c.at, "Order does not exist. ", 22);
        win->OnReply(err.data(), err.size(), c.market);
        EXPECT_FALSE(win->IsPending());
        EXPECT_EQ(win->State(), 0);
        // The expected line has no trailing period or spaces.
        EXPECT_EQ(win->MessageLine(), "Order does not exist");
    }

    // User type 0 makes market 0 read the local database instead of posting.
    gApp.m_MarketSession[0].m_nUserType = 0;
    ldb_order_info order = Order(3003003.0);
    order.qty_remaining = 250;
    // The order and its trade are stored under the same number; the grids then show the remaining
    // 250 and the trade's 9.
    ASSERT_EQ(db.AddOrderInfoLDB(0, 0, 0, &order), 0);
    const ldb_order_info trade = Trade(3003003.0, 11, 9, 100);
    ASSERT_EQ(db.AddOrderInfoLDB(0, 0, 0, &trade), 0);
    Ask(0, "3003003");
    EXPECT_EQ(win->State(), 1);
    EXPECT_EQ(Cell(COrderStatusWin::SecurityGrid, 0, 3), "BOND1");
    EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 0, 3), "9");
    EXPECT_EQ(Cell(COrderStatusWin::QuantityGrid, 0, 3), "250");

    win->CloseTask();
    gApp.m_MarketSession[1].m_nUserType = 0;
    // The order was stored for market 0 only, so the market 1 lookup finds nothing; this text ends
    // in a period, unlike the host-service one.
    Ask(1, "3003003");
    EXPECT_EQ(win->MessageLine(), "Order Status not available.");

    // With market 1 logged off, the inquiry ends with the log-in message.
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    Ask(1, "3003003");
    EXPECT_EQ(win->MessageLine(), "Request Failed.     Please Log Into CM Market For this Enquiry.");
}

TEST_F(OrderStatusWindowTest, CopyAndExportAreBuiltFromTheShownGrids)
{
    Ask(1, "202612150000017");
    const auto reply = Reply(202612150000017.0, {{5, 10, 10001, 50}}, 1);
    win->OnReply(reply.data(), reply.size(), 1);
    // Report() is built from the shown grids: grid 3 is the trades grid, with its header row first
    // and the one trade at row 1.
    const OrderStatusReport report = win->Report();
    ASSERT_EQ(report.grids[3].size(), 4u);
    EXPECT_EQ(report.grids[3][0][0], "Trd Qty");
    EXPECT_EQ(report.grids[3][1][3], "5");
    const std::string path = ::testing::TempDir() + "os-export.txt";
    {
        // Answers the save dialog with path and records each question; the scope ends it before
        // the file is read.
        kztest::AnsweredFileDialogs files(QString::fromStdString(path));
        win->OnContextCommand(COrderStatusWin::Export);
        ASSERT_EQ(files.asked.size(), 1u);
        // The suggested name carries no file ending.
        EXPECT_EQ(files.asked[0].suggested, QStringLiteral("OSDataExport"));
    }
    std::ifstream f(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("202612150000017"), std::string::npos);
    // A .txt path also gets CRLF lines.
    EXPECT_NE(all.find("END OF REPORT\r\n"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(OrderStatusWindowTest, OpeningFromAnOrderAlwaysShowsThatOrdersNumber)
{
    auto open = [&](double number, int16_t market) {
        // Builds the 192-byte order record that InitTask takes as a global memory handle: the
        // order number as a double at byte 8 and the market as an int16 at byte 22.
        HGLOBAL block = kz::GlobalAlloc(192);
        auto* p = static_cast<uint8_t*>(kz::GlobalLock(block));
        std::memset(p, 0, 192);
        std::memcpy(p + 8, &number, sizeof number);
        std::memcpy(p + 22, &market, sizeof market);
        kz::GlobalUnlock(block);
        win->InitTask(0, reinterpret_cast<LPARAM>(block));
        return static_cast<QLineEdit*>(win->GetControl(COrderStatusWin::OrderNoEdit))->text();
    };
    EXPECT_EQ(open(202612150000017.0, 1), "202612150000017");
    // A short number replaces the remembered longer one.
    EXPECT_EQ(open(1234567.0, 1), "1234567");
    // The last opened number is remembered per market and read back through LastOrderNo.
    EXPECT_EQ(COrderStatusWin::LastOrderNo(1), 1234567.0);
    // A record naming no market leaves the remembered numbers alone.
    open(99999999.0, 7);
    EXPECT_EQ(COrderStatusWin::LastOrderNo(1), 1234567.0);
}

namespace order_status_colours_test {

// The window, its captions and grids take the background and text colours, the message line
// the error line colours.
TEST_F(OrderStatusWindowTest, AppliedColoursReachTheCaptionsTheGridsAndTheMessageLine)
{
    // Fails to compile if the colour record for this window type differs in size from
    // COLOR_ORDSTAT.
    static_assert(ColourRecordBytes(COrderStatusWin::kWindowType) == sizeof(COLOR_ORDSTAT));
    // The endpoint is created before any colours are applied.
    ASSERT_TRUE(win->CreateEndpoint());
    // Every field gets a different colour, so a field applied in the wrong place shows up.
    const auto c = kztest::DistinctColours<COLOR_ORDSTAT>();
    kztest::ApplyColourRecord(*win, *win, c);
    EXPECT_EQ(win->palette().color(QPalette::Window), kztest::AsQColor(c.clrBack));
    for (int g = COrderStatusWin::SecurityGrid; g <= COrderStatusWin::QuantityGrid; ++g) {
        EXPECT_EQ(win->GridAt(g)->palette().color(QPalette::Base), kztest::AsQColor(c.clrBack)) << g;
        EXPECT_EQ(win->GridAt(g)->palette().color(QPalette::Text), kztest::AsQColor(c.clrText)) << g;
    }
    struct Slot {
        int slot;
        COLORREF back, text;
    } statics[] = {{0, c.clrBack, c.clrText}, {2, c.clrBack, c.clrText}, {3, c.clrErrorBack, c.clrErrorText}};
    for (const Slot& s : statics) {
        CGStatic* st = win->GetStatic(s.slot);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->GetBkColor(), s.back) << s.slot;
        EXPECT_EQ(st->GetTextColor(), s.text) << s.slot;
    }
    // Grabbing slot 3 checks that the error background is actually painted, not only stored.
    EXPECT_EQ(QColor(win->GetStatic(3)->grab().toImage().pixel(2, 2)), kztest::AsQColor(c.clrErrorBack));
    win->DestroyWindow();
}

// The record SessionColours hands out; it stays zero until the test fills it.
COLOR_ORDSTAT g_sessionColours{};

// The session's colour records as a loaded scheme leaves them: only the order status window's.
class SessionColours final : public kz::DefaultColours {
public:
    const void* DefaultRecord(int windowType, std::size_t size) override
    {
        // Only a request for this window type with the exact record size gets the record; any
        // other request gets nullptr.
        return windowType == COrderStatusWin::kWindowType && size == sizeof g_sessionColours ? &g_sessionColours : nullptr;
    }

private:
    kz::Installed<kz::DefaultColours> m_Installed{this};
};

TEST_F(OrderStatusWindowTest, ANewWindowTakesTheSessionRecordElseTheBuiltInOne)
{
    // The built-in record, seen when no scheme is installed.
    const COLOR_ORDSTAT builtIn{KzRgb(244, 164, 211), KzRgb(0, 0, 0), KzRgb(255, 255, 255), KzRgb(0, 0, 0)};
    EXPECT_TRUE(kztest::SameColours(win->Colours(), builtIn));
    g_sessionColours = kztest::DistinctColours<COLOR_ORDSTAT>();
    std::optional<SessionColours> scheme;
    // The scheme is installed only while fresh is constructed, so the checks after reset show what
    // construction took.
    scheme.emplace();
    COrderStatusWin fresh;
    scheme.reset();
    EXPECT_TRUE(kztest::SameColours(fresh.Colours(), g_sessionColours));
    EXPECT_EQ(fresh.GetStatic(3)->GetBkColor(), g_sessionColours.clrErrorBack);
    EXPECT_EQ(fresh.GridAt(COrderStatusWin::OrderGrid)->palette().color(QPalette::Base),
              kztest::AsQColor(g_sessionColours.clrBack));
}

} // namespace order_status_colours_test

// Before the first order the grids hold their sample texts; a shown order names its book ("RL",
// and "MT" for a stop-loss order with the MIT flag) and each headerless cell names its column in
// its tool tip.
TEST_F(OrderStatusWindowTest, GridsShowSamplesThenTheBookNameAndNameTheirColumnsInToolTips)
{
    EXPECT_EQ(Cell(COrderStatusWin::OrderGrid, 0, 5), "1234567.8912");
    EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 2, 3), "200306240000194");
    // Trades column 1 scales 240 by the session's X factor; security column 3 is a fixed 190.
    EXPECT_EQ(win->GridAt(COrderStatusWin::TradesGrid)->columnWidth(1), int(240 * gApp.m_fXFactor));
    EXPECT_EQ(win->GridAt(COrderStatusWin::SecurityGrid)->columnWidth(3), 190);

    gApp.m_MarketSession[0].m_nUserType = 0;
    struct Case {
        int16_t book, mit;
        const char* name;
    };
    double number = 4004001.0;
    for (const Case c : {Case{1, 0, "RL"}, Case{3, 0, "SL"}, Case{3, 1, "MT"}}) {
        win->CloseTask();
        ldb_order_info order = Order(number);
        order.book_type = c.book;
        // The MIT flag is an int16 kept in reserved94; book 3 shows SL without it and MT with it.
        std::memcpy(order.reserved94, &c.mit, sizeof c.mit);
        ASSERT_EQ(db.AddOrderInfoLDB(0, 0, 0, &order), 0);
        Ask(0, QString::number(number, 'f', 0));
        // Each case stores a new order number, so it does not meet the previous case's record.
        number += 1;
        ASSERT_EQ(win->State(), 1) << win->MessageLine().toStdString();
        EXPECT_EQ(Cell(COrderStatusWin::SecurityGrid, 0, 0), QString::fromLatin1(c.name));
    }
    const QTableWidgetItem* symbol = win->GridAt(COrderStatusWin::SecurityGrid)->item(0, 3);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->toolTip(), "Symbol");
    // An order grid cell has a tool tip exactly when it has text.
    EXPECT_EQ(win->GridAt(COrderStatusWin::OrderGrid)->item(0, 8)->toolTip().isEmpty(),
              Cell(COrderStatusWin::OrderGrid, 0, 8).isEmpty());
    EXPECT_EQ(win->GridAt(COrderStatusWin::TermsGrid)->item(0, 4)->toolTip(), "Order type");
}

// The short menu at the criteria, the full one with an order shown; Esc from the market right
// after the full menu only clears its mark. A trades column hidden from the header comes back at
// its default width.
TEST_F(OrderStatusWindowTest, MenusByStateAndTradesColumnsFromTheHeader)
{
    // In the criteria state the menu has two entries only.
    EXPECT_EQ(win->MenuTexts(), (QStringList{"System Configuration", "Show caption"}));
    Ask(1, "202612150000017");
    const auto reply = Reply(202612150000017.0, {{5, 10, 10001, 50}}, 1);
    win->OnReply(reply.data(), reply.size(), 1);
    ASSERT_EQ(win->State(), 1);
    EXPECT_EQ(win->MenuTexts(), (QStringList{"System Configuration", "Preview", "Print", "Export", "Copy",
                                             "Show caption", "Hide Header"}));
    // Header hides the header and turns the entry's text to Show Header.
    win->OnContextCommand(COrderStatusWin::Header);
    EXPECT_EQ(win->MenuTexts().back(), "Show Header");

    // Records previews and prints instead of reaching a printer.
    kztest::RecordedPrinting printing;
    win->OnContextCommand(COrderStatusWin::Preview);
    EXPECT_EQ(printing.previewed.size(), 1u);
    EXPECT_TRUE(printing.printed.empty()) << "a preview prints nothing";

    win->ToggleTradeColumn(1);
    EXPECT_TRUE(win->GridAt(COrderStatusWin::TradesGrid)->isColumnHidden(1));
    win->ToggleTradeColumn(1);
    EXPECT_FALSE(win->GridAt(COrderStatusWin::TradesGrid)->isColumnHidden(1));
    // Shown again, the column returns at its default width from TradeColumnWidth.
    EXPECT_EQ(win->GridAt(COrderStatusWin::TradesGrid)->columnWidth(1), win->TradeColumnWidth(1));
}
