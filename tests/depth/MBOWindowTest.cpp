// The market-by-order window fed as the routing feeds it: the reply and the depth broadcasts
// fill its six grids, matched to its own security, book and auction, each changed figure
// coloured by the direction of its change; status messages; menu, report and settings.
#include "depth/CMBO.h"

#include "MBOFixture.h"
#include "controls/CGridCtrl.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace kztest::mbo;

class MBOWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        // Status 2 makes the header show O, and series XX of token 88 is the case
        // SeriesXXShowsTwoBlanks checks.
        db.AddSecurity(77, "EQUITY", "ACME", "EQ", 2);
        db.AddSecurity(88, "EQUITY", "XYZ", "XX", 1);
        window.CreateEndpoint();
        // The criteria token 77, book 1 and auction 0 decide which messages this window takes.
        window.SetToken(77);
        window.SetBookType(1);
        window.SetAuctionNumber(0);
        INQUIRY_ROW row{};
        std::strcpy(row.instrument, "EQUITY");
        std::strcpy(row.symbol, "ACME");
        std::strcpy(row.series, "EQ");
        window.SetInquiryRow(row, 1);
    }
    void TearDown() override
    {
        window.DestroyWindow();
        SetKovaPlusDB(old);
    }
    QString Cell(int grid, int row, int col) const { return window.Grid(grid)->GetCellText(row, col); }
    int Pair(int grid, int row, int col) const { return window.CellPair(grid, row, col); }

    // A reply for the window's security: two buy and three sell orders.
    std::vector<uint8_t> Book(int16_t code = 1011, uint32_t token = 77, uint16_t book = 1, uint16_t auction = 0)
    {
        // One set of figures is placed through LayoutOf's offsets, so it fits the reply or either
        // broadcast layout.
        auto m = code == 1011 ? Reply(token, book, auction) : Broadcast(code, token, book, auction);
        const mbomsg::Layout& l = mbomsg::LayoutOf(code);
        PutEntry(m, l.orders, 0, 1, 500, 10150, 0x00, 0);
        PutEntry(m, l.orders, 1, 2, 300, 10100, 0xC0, 150);
        PutEntry(m, l.orders, 5, 1, 200, 10200, 0x40, 0);
        // An all-ones price, read as -1, shows as ATO; entry 7's price of 0 shows as ATA.
        PutEntry(m, l.orders, 6, 3, 100, 0xFFFFFFFF, 0x00, 0);
        PutEntry(m, l.orders, 7, 3, 100, 0, 0x00, 0);
        hostmsg::PutU32BE(m.data() + l.lastPrice, 10125);
        hostmsg::PutU32BE(m.data() + l.highPrice, 10300);
        hostmsg::PutU32BE(m.data() + l.lowPrice, 10000);
        hostmsg::PutU32BE(m.data() + l.avgPrice, 10110);
        // A percent change of 125 hundredths shows as 1.25.
        hostmsg::PutU32BE(m.data() + l.percentChange, 125);
        m[l.netChangeInd] = '+';
        // Traded quantity 4200 goes in 64 or 32 bits according to the layout.
        if (l.wideTradedQty)
            PutU64BE(m.data() + l.tradedQty, 4200);
        else
            hostmsg::PutU32BE(m.data() + l.tradedQty, 4200);
        // With this flag set, the sell total shows with a leading "*".
        hostmsg::PutU16BE(m.data() + l.totalSellFlag, 1);
        // The reply layout carries its totals as doubles; the broadcast layout carries them as
        // 64-bit integers.
        if (l.doubleTotals) {
            PutDouble(m, l.totalBuyQty, 800.0);
            PutDouble(m, l.totalSellQty, 400.0);
        } else {
            PutU64BE(m.data() + l.totalBuyQty, 800);
            PutU64BE(m.data() + l.totalSellQty, 400);
        }
        return m;
    }
    // Stores the double's bit pattern big-endian, as the reply carries its totals.
    static void PutDouble(std::vector<uint8_t>& m, size_t at, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        PutU64BE(m.data() + at, bits);
    }

    FakeDepthDB db;
    CKovaPlusDB* old = nullptr;
    CMBO window;
};

TEST_F(MBOWindowTest, ReplyFillsHeaderBooksAndTotals)
{
    Deliver(window, Book());
    // From the left: book 1 as RL, names, status O, traded 4200, high 10300, low 10000, last
    // 10125, average 10110, sign and 1.25.
    const std::vector<QString> header = {"RL", "EQUITY", "ACME", "EQ", "O", "4200", "103.00", "100.00",
                                         "101.25", "101.10", "+", "1.25"};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, c), header[size_t(c)]) << "header cell " << c;
    // Buy grid: Trader, Terms, Qty, Min Fill, Price.
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 0), "*    ");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.50");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 2), "      500");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 3), "      0.00") << "no minimum fill shows 0.00 in ten characters";
    EXPECT_EQ(Cell(CMBO::BuyGrid, 1, 1), "MF");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 1, 3), "      1.50") << "the minimum fill uses the price's format";
    EXPECT_EQ(Cell(CMBO::BuyGrid, 1, 0), "") << "only the first row shows the trader mark";
    // Sell grid: Price, Min Fill, Qty, Terms, Trader.
    EXPECT_EQ(Cell(CMBO::SellGrid, 0, 0), "    102.00");
    EXPECT_EQ(Cell(CMBO::SellGrid, 0, 3), "AON");
    EXPECT_EQ(Cell(CMBO::SellGrid, 1, 0), "ATO");
    // Pair 3 marks the ATO and ATA cells.
    EXPECT_EQ(Pair(CMBO::SellGrid, 1, 0), 3);
    EXPECT_EQ(Cell(CMBO::SellGrid, 2, 0), "ATA");
    EXPECT_EQ(Pair(CMBO::SellGrid, 2, 0), 3);
    // Rows past the book are blank.
    for (int r = 2; r < 5; ++r)
        EXPECT_EQ(Cell(CMBO::BuyGrid, r, 2), " ");
    EXPECT_EQ(Cell(CMBO::SellGrid, 3, 2), " ");
    EXPECT_EQ(Cell(CMBO::BuyTotalGrid, 0, 0), "         800");
    EXPECT_EQ(Cell(CMBO::BuyTotalGrid, 0, 1), "Total Buy");
    // Marked because totalSellFlag was set to 1 in Book.
    EXPECT_EQ(Cell(CMBO::SellTotalGrid, 0, 1), "*                400");
    EXPECT_EQ(Cell(CMBO::SellTotalGrid, 0, 0), "Total Sell");
    // A first update on empty cells: every compared cell gets pair 0.
    EXPECT_EQ(Pair(CMBO::HeaderGrid, 0, 8), 0);
    EXPECT_EQ(Pair(CMBO::BuyGrid, 0, 4), 0);
    // An auction line is written for the auction book only.
    EXPECT_EQ(Cell(CMBO::AuctionGrid, 0, 0), "");
    EXPECT_EQ(window.TradingStatus(), 'O');
}

TEST_F(MBOWindowTest, ChangesAreColouredByTheirDirection)
{
    Deliver(window, Book());
    auto next = Book(7200);
    const mbomsg::Layout& l = mbomsg::BroadcastLayout();
    PutEntry(next, l.orders, 0, 1, 600, 10125, 0x00, 0); // buy price falls, quantity rises
    PutEntry(next, l.orders, 5, 1, 200, 10175, 0x40, 0); // sell price falls
    hostmsg::PutU32BE(next.data() + l.lastPrice, 10200);
    // The broadcast total is an integer, so 350 is written plainly. The marked text still reads as
    // 0, so this cell gets no colour.
    PutU64BE(next.data() + l.totalSellQty, 350);
    Deliver(window, next);
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.25");
    // Buy 10150 to 10125 gives pair 1, and quantity 500 to 600 gives pair 2. On the sell side a
    // fall from 10200 to 10175 gives pair 2, while the last price 10125 to 10200 gives pair 2 as a
    // rise.
    EXPECT_EQ(Pair(CMBO::BuyGrid, 0, 4), 1) << "a falling buy price gets the fall colours";
    EXPECT_EQ(Pair(CMBO::SellGrid, 0, 0), 2) << "a falling sell price gets the rise colours";
    EXPECT_EQ(Pair(CMBO::BuyGrid, 0, 2), 2);
    EXPECT_EQ(Pair(CMBO::HeaderGrid, 0, 8), 2);
    EXPECT_EQ(Pair(CMBO::HeaderGrid, 0, 6), 0) << "unchanged figures get pair 0";
    EXPECT_EQ(Pair(CMBO::SellTotalGrid, 0, 1), 0) << "a marked total reads as 0: never coloured";
    // 101.15 read back from its text is 10115 hundredths exactly.
    EXPECT_EQ(CMBO::ReadCellNumber(QStringLiteral("    101.15"), true), 10115);
    // Text that does not read as a number, such as ATO or a total with its mark, gives 0.
    EXPECT_EQ(CMBO::ReadCellNumber(QStringLiteral("ATO"), true), 0);
    EXPECT_EQ(CMBO::ReadCellNumber(QStringLiteral("*       400"), false), 0);
}

// The order grids do not draw a changed cell themselves: the window repaints them with each
// book it applies, not only when a highlight runs out on its timer (under a feed faster than
// that timer the orders first shown would stay on the screen).
TEST_F(MBOWindowTest, EachAppliedBookRepaintsTheOrderGridsAtOnce)
{
    window.resize(900, 300);
    window.show();
    // Waits up to 10000 ms for the window and the buy viewport to be visible, since paint events
    // come only to visible widgets.
    ASSERT_TRUE(kz::PumpUntil([&] { return window.isVisible() && window.Grid(CMBO::BuyGrid)->viewport()->isVisible(); }, 10000));
    Deliver(window, Book());
    // Lets the first book's paints run before the counters go in, so only paints caused by the
    // second book are counted.
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        // Counts paint events and returns false, so painting itself still goes on.
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } buy, sell;
    window.Grid(CMBO::BuyGrid)->viewport()->installEventFilter(&buy);
    window.Grid(CMBO::SellGrid)->viewport()->installEventFilter(&sell);
    auto next = Book(7200);
    const mbomsg::Layout& l = mbomsg::BroadcastLayout();
    PutEntry(next, l.orders, 0, 1, 600, 10125, 0x00, 0);
    PutEntry(next, l.orders, 5, 1, 250, 10175, 0x40, 0);
    Deliver(window, next);
    QCoreApplication::processEvents();
    EXPECT_GT(buy.paints, 0);
    EXPECT_GT(sell.paints, 0);
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    101.25");
}

TEST_F(MBOWindowTest, OnlyItsOwnSecurityBookAndAuctionChangeTheWindow)
{
    Deliver(window, Book());
    const QString before = Cell(CMBO::BuyGrid, 0, 4);
    // Price 99900 would show 999.00 if any of these messages were taken.
    auto other = Book(7200, 88);
    PutEntry(other, mbomsg::BroadcastLayout().orders, 0, 1, 9, 99900, 0, 0);
    Deliver(window, other);
    // The window's token, but book 2.
    auto otherBook = Book(18701, 77, 2);
    PutEntry(otherBook, mbomsg::BroadcastLayout().orders, 0, 1, 9, 99900, 0, 0);
    Deliver(window, otherBook);
    CMBO auction;
    auction.CreateEndpoint();
    auction.SetToken(77);
    auction.SetBookType(7);
    auction.SetAuctionNumber(12);
    // Auction 13 against the window's 12 is ignored and leaves the grid empty, while auction 12
    // fills it.
    Deliver(auction, Book(7200, 77, 7, 13));
    EXPECT_EQ(auction.Grid(CMBO::BuyGrid)->GetCellText(0, 4), "") << "another auction of the same book";
    Deliver(auction, Book(7200, 77, 7, 12));
    EXPECT_EQ(auction.Grid(CMBO::BuyGrid)->GetCellText(0, 4), "    101.50");
    auction.DestroyWindow();
    // The lending market's broadcast reaches the window too; its layout is not read.
    auto lending = Book(7200);
    PutEntry(lending, mbomsg::BroadcastLayout().orders, 0, 1, 9, 99900, 0, 0);
    Deliver(window, lending, 1);
    // A broadcast cut short is not read past its end.
    auto cut = Book(7200);
    PutEntry(cut, mbomsg::BroadcastLayout().orders, 0, 1, 9, 99900, 0, 0);
    // 400 bytes is less than the 476-byte broadcast layout.
    Deliver(window, cut, 0, 400);
    // None of the wrong-token, wrong-book, lending or cut messages moved the price set by the
    // first reply.
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), before);

    // Another security's broadcast, passed over unread, still marks later replies as the host's.
    CMBO fromDatabase;
    fromDatabase.CreateEndpoint();
    INQUIRY_ROW row{};
    fromDatabase.SetInquiryRow(row, 0);
    // SwapReply reads 0 before any broadcast has come and 1 after one.
    ASSERT_EQ(fromDatabase.SwapReply(), 0u);
    Deliver(fromDatabase, other);
    EXPECT_EQ(fromDatabase.SwapReply(), 1u);
    fromDatabase.DestroyWindow();

    // A security the database does not know: the grids keep their texts.
    db.securities.erase(77);
    Deliver(window, cut);
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), before);
}

TEST_F(MBOWindowTest, AHostErrorIsShownUpToItsLastFullStop)
{
    kz::MessageBoxRecorder boxes;
    auto m = Reply(77, 1, 0);
    // Error 16 with its text at 50. Only "Security is suspended." is shown, and the header stays
    // empty.
    hostmsg::SetErrorCode(m.data(), 16);
    const char text[] = "Security is suspended. Try later";
    std::memcpy(m.data() + 50, text, sizeof text);
    Deliver(window, m);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Security is suspended."));
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 2), "");
}

TEST_F(MBOWindowTest, AuctionBookWritesItsLineAndFollowsItsStatus)
{
    CMBO auction;
    auction.CreateEndpoint();
    auction.SetToken(77);
    auction.SetBookType(7);
    auction.SetAuctionNumber(12);
    auto m = Book(1011, 77, 7, 12);
    const mbomsg::Layout& l = mbomsg::ReplyLayout();
    // Status 2 shows as P, the second letter, and initiator 1 shows as BUY.
    hostmsg::PutU16BE(m.data() + l.auctionStatus, 2);
    hostmsg::PutU16BE(m.data() + l.initiatorSide, 1);
    hostmsg::PutU32BE(m.data() + l.auctionValues + 4, 900);
    Deliver(auction, m);
    // Book 7 shows as AU.
    EXPECT_EQ(auction.Grid(CMBO::HeaderGrid)->GetCellText(0, 0), "AU");
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 0), "12");
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 1), "P");
    EXPECT_EQ(auction.CellPair(CMBO::AuctionGrid, 0, 1), 3) << "the status left its blank";
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 2), "BUY");
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 3), "ATA");
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 4), "900");

    // 6581 for another auction changes nothing; for this one the status letter.
    auto status = Message(6581, 60);
    // The auction number sits at 50 and the status letter at 52; the first delivery names 13, not
    // this window's 12.
    hostmsg::PutU16BE(status.data() + 50, 13);
    status[52] = 'C';
    Deliver(auction, status);
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 1), "P");
    hostmsg::PutU16BE(status.data() + 50, 12);
    Deliver(auction, status);
    EXPECT_EQ(auction.Grid(CMBO::AuctionGrid)->GetCellText(0, 1), "C");
    // A 6013 for a security shown in book 7 changes no status.
    auto open = Message(6013, 60);
    hostmsg::PutU32BE(open.data() + 50, 77);
    // Book 7 ignores 6013, so the status stays O from the database record.
    Deliver(auction, open);
    EXPECT_EQ(auction.TradingStatus(), 'O') << "from the record's fourth status (2)";
    auction.DestroyWindow();
}

TEST_F(MBOWindowTest, OpenStatusChangesTheRegularBooksOnly)
{
    // Replaces 77's record with status 1, so the first reply shows P.
    db.AddSecurity(77, "EQUITY", "ACME", "EQ", 1);
    Deliver(window, Book());
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 4), "P");
    // 18120 carries its token at 50, like 6013; 88 is not this window's token.
    auto open = Message(18120, 60);
    hostmsg::PutU32BE(open.data() + 50, 88);
    Deliver(window, open);
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 4), "P");
    hostmsg::PutU32BE(open.data() + 50, 77);
    Deliver(window, open);
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 4), "O");
    // The changed status cell gets pair 3.
    EXPECT_EQ(Pair(CMBO::HeaderGrid, 0, 4), 3);
    // The token at 50 needs bytes up to 53, so 52 bytes do not reach it.
    Deliver(window, open, 0, 52); // too short to hold the token: nothing read
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 4), "O");
}

TEST_F(MBOWindowTest, SeriesXXShowsTwoBlanks)
{
    // Closing unsets the criteria, which is what lets the next SetToken take 88.
    window.CloseTask();
    window.SetToken(88);
    window.SetBookType(1);
    window.SetAuctionNumber(0);
    Deliver(window, Book(7200, 88));
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 3), "  ");
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 2), "XYZ");
}

TEST_F(MBOWindowTest, ClosingUnsetsTheCriteriaSoTheNextInquiryIsShown)
{
    Deliver(window, Book());
    window.SetToken(88); // taken only while unset
    EXPECT_EQ(window.Token(), 77u);
    window.CloseTask();
    EXPECT_FALSE(window.HasCriteria());
    // Closing also blanks the grids.
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), " ");
    Deliver(window, Book()); // nobody's criteria: ignored
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), " ");
    window.SetToken(88);
    window.SetBookType(1);
    window.SetAuctionNumber(0);
    Deliver(window, Book(1011, 88));
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 2), "XYZ");
}

TEST_F(MBOWindowTest, ReportCarriesTheVisibleFiguresWithTheSeparatorsOfItsKind)
{
    Deliver(window, Book());
    const QStringList copy = window.ReportLines(CMBO::ReportKind::Copy);
    ASSERT_GE(copy.size(), 20);
    // Title and end lines are indented by 47 blanks.
    EXPECT_EQ(copy.first(), QString(47, ' ') + "MARKET  BY  ORDER  REPORT");
    EXPECT_EQ(copy.last(), QString(47, ' ') + "End of MARKET  BY  ORDER  REPORT");
    EXPECT_EQ(copy[1], "");
    // The book line starts with 12 blanks, the book RL and a TAB.
    EXPECT_TRUE(copy[2].startsWith(QString(12, ' ') + "RL\t")) << copy[2].toStdString();
    EXPECT_TRUE(copy[3].startsWith("    ")) << "the auction line, even of a regular book";
    // Headings then five rows; every book line has a blank before the TAB between the sides.
    int bookLines = 0;
    for (const QString& line : copy)
        if (line.contains(" \t") && (line.contains("Trader") || line.contains("101.50") || line.count('\t') >= 9))
            ++bookLines;
    EXPECT_GE(bookLines, 6);
    EXPECT_TRUE(copy.filter("Buy Price").size() == 1 && copy.filter("Sell Price").size() == 1);
    // The totals line is third from the end.
    const QString totals = copy[copy.size() - 3];
    EXPECT_TRUE(totals.startsWith(QString(9, ' '))) << totals.toStdString();
    EXPECT_TRUE(totals.contains("Total Buy\tTotal Sell")) << totals.toStdString();

    // The text export replaces TABs with blanks around "|", and the comma export puts "," after
    // blanks.
    const QStringList text = window.ReportLines(CMBO::ReportKind::ExportText);
    EXPECT_FALSE(text.join("").contains('\t'));
    EXPECT_FALSE(text.filter(" " + QString(6, ' ') + "|" + QString(6, ' ')).isEmpty());
    const QStringList comma = window.ReportLines(CMBO::ReportKind::ExportComma);
    EXPECT_FALSE(comma.filter(QString(6, ' ') + ",").isEmpty());

    // A hidden column is not in the report.
    window.OnMenuCommand(CMBO::CmdFirstColumn + 4); // buy price
    // Toggling the command hides the column by giving it width 0, and toggling again restores 80
    // times m_fXFactor.
    EXPECT_EQ(window.Grid(CMBO::BuyGrid)->GetColumnWidth(4), 0);
    EXPECT_TRUE(window.ReportLines(CMBO::ReportKind::Copy).filter("Buy Price").isEmpty());
    window.OnMenuCommand(CMBO::CmdFirstColumn + 4);
    EXPECT_EQ(window.Grid(CMBO::BuyGrid)->GetColumnWidth(4), int(80 * gApp.m_fXFactor));

    // The print form puts both titles first, without indentation, followed by a blank line.
    const QStringList print = window.PrintLines();
    EXPECT_EQ(print[0], "MARKET  BY  ORDER  REPORT");
    EXPECT_EQ(print[1], "End of MARKET  BY  ORDER  REPORT");
    EXPECT_EQ(print[2], "");
    EXPECT_FALSE(print.filter("   |   ").isEmpty());
    EXPECT_TRUE(print.last().startsWith("\t    ")) << print.last().toStdString();
    EXPECT_TRUE(print.last().contains("\t\t          |   ")) << print.last().toStdString();
}

TEST_F(MBOWindowTest, ExportChoosesItsSeparatorsByTheFileNameAndTellsAFailure)
{
    Deliver(window, Book());
    QTemporaryDir dir;
    struct Case { const char* name; bool blanks; };
    // The ".txt" extension is matched in any case and gives blank-and-bar separators; any other
    // name, even one without an extension, gives commas.
    for (const Case c : {Case{"book.txt", true}, Case{"BOOK.TXT", true}, Case{"book.csv", false}, Case{"book", false}}) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(window.ExportTo(path)) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Lines end in CRLF, and the file ends with the end title.
        EXPECT_TRUE(bytes.endsWith("REPORT\r\n"));
        EXPECT_EQ(bytes.contains("      |      "), c.blanks) << c.name;
        EXPECT_EQ(bytes.contains("      ,"), !c.blanks) << c.name;
    }
    kz::MessageBoxRecorder boxes;
    // A path inside a directory that does not exist fails and shows one message box.
    EXPECT_FALSE(window.ExportTo(dir.filePath("missing/book.txt")));
    EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(MBOWindowTest, MenuOffersTheOppositeOfEachStateAndCommandsSwitchIt)
{
    const auto labels = [&] {
        // The menu is built fresh on each call and deleted by the unique_ptr; separators are
        // skipped.
        std::unique_ptr<QMenu> menu(window.BuildContextMenu());
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    QStringList l = labels();
    EXPECT_TRUE(l.contains("Disable &HighLight"));
    EXPECT_TRUE(l.contains("Show &Grid Lines"));
    EXPECT_EQ(l.last(), "&Copy");
    window.OnMenuCommand(CMBO::CmdHighlight);
    window.OnMenuCommand(CMBO::CmdGridLines);
    l = labels();
    EXPECT_TRUE(l.contains("Enable &HighLight"));
    EXPECT_TRUE(l.contains("Hide &Grid Lines"));
    // With highlighting off a changed header figure shows black on white, a book figure normal.
    COLORREF text = 1, bk = 1;
    window.Grid(CMBO::HeaderGrid)->GetHighlightColorPair(&text, &bk, 2);
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(bk, 0xFFFFFFu);
    window.Grid(CMBO::BuyGrid)->GetHighlightColorPair(&text, &bk, 2);
    // Book grids with highlighting off show a changed figure on the normal background.
    EXPECT_EQ(bk, window.Colours().clrBack) << "the normal background";
    // "Hide &Header" while only one side shows its header; choosing it then shows both.
    window.Grid(CMBO::BuyGrid)->ShowHeader(1);
    window.Grid(CMBO::SellGrid)->ShowHeader(0);
    EXPECT_TRUE(labels().contains("Hide &Header"));
    window.OnMenuCommand(CMBO::CmdHeader);
    EXPECT_TRUE(window.IsHeaderShown(CMBO::BuyGrid));
    EXPECT_TRUE(window.IsHeaderShown(CMBO::SellGrid));
    EXPECT_EQ(window.Grid(CMBO::BuyGrid)->geometry().top(), 53);
    window.OnMenuCommand(CMBO::CmdHeader);
    EXPECT_FALSE(window.IsHeaderShown(CMBO::SellGrid));
    EXPECT_EQ(window.Grid(CMBO::SellGrid)->geometry().top(), 68);
}

TEST_F(MBOWindowTest, AnOrderStartedHereTakesTheBestOrderOfTheOtherSide)
{
    Deliver(window, Book());
    // A buy takes the best sell, entry 5 at 10200 for 200; a sell takes the best buy, entry 0 at
    // 10150 for 500.
    ORDER_INIT_DATA buy{};
    buy.nSide = 1;
    ASSERT_TRUE(window.GetOrderRecord(&buy));
    EXPECT_STREQ(buy.szPrice, "102.00");
    EXPECT_STREQ(buy.szQuantity, "200");
    EXPECT_STREQ(buy.szSymbol, "ACME");
    EXPECT_EQ(buy.nSource, 5);
    ORDER_INIT_DATA sell{};
    sell.nSide = 2;
    ASSERT_TRUE(window.GetOrderRecord(&sell));
    EXPECT_STREQ(sell.szPrice, "101.50");
    EXPECT_STREQ(sell.szQuantity, "500");
}

// The theme's way in: the block as ApplySettingsBlock takes it, a block shorter than the flags
// refused, and null back to a new window's headings, grid lines and highlight.
TEST_F(MBOWindowTest, ThemeStateTakesTheBlockAndNullRestoresTheDefaults)
{
    window.OnMenuCommand(CMBO::CmdHighlight);
    window.OnMenuCommand(CMBO::CmdGridLines);
    window.SetCaption(QStringLiteral("My book"));
    void* raw = nullptr;
    // The caller owns the returned block and frees it with std::free.
    const u16 size = window.GetSettingsBlock(&raw);
    std::unique_ptr<void, decltype(&std::free)> block(raw, &std::free);
    ASSERT_GT(size, 16);

    CMBO other;
    EXPECT_TRUE(other.ApplyThemeState(block.get(), size));
    EXPECT_FALSE(other.IsHighlight());
    EXPECT_TRUE(other.IsGridLines());
    EXPECT_EQ(other.Settings().strCaption, QStringLiteral("My book"));
    // 15 bytes is refused and leaves grid lines as they were.
    EXPECT_FALSE(other.ApplyThemeState(block.get(), 15));
    EXPECT_TRUE(other.IsGridLines());

    // Null restores highlight on and grid lines off, but keeps the caption.
    EXPECT_TRUE(other.ApplyThemeState(nullptr, 0));
    EXPECT_TRUE(other.IsHighlight());
    EXPECT_FALSE(other.IsGridLines());
    EXPECT_EQ(other.Settings().strCaption, QStringLiteral("My book"));
}

TEST_F(MBOWindowTest, SettingsBlockComesBackAsItWasSaved)
{
    window.OnMenuCommand(CMBO::CmdHighlight);
    window.OnMenuCommand(CMBO::CmdGridLines);
    window.SetCaption(QStringLiteral("My book"));
    void* block = nullptr;
    const u16 size = window.GetSettingsBlock(&block);
    ASSERT_GT(size, 16);
    CMBO other;
    // ApplySettingsBlock takes the same bytes GetSettingsBlock produced and restores the flags and
    // the caption.
    other.ApplySettingsBlock(static_cast<const char*>(block), size);
    std::free(block);
    EXPECT_FALSE(other.IsHighlight());
    EXPECT_TRUE(other.IsGridLines());
    EXPECT_EQ(other.Settings().strCaption, QStringLiteral("My book"));
    EXPECT_EQ(other.Settings().strBuyLayout.isEmpty(), false);
    // A block cut inside its texts reads no further than it goes.
    const char cut[20] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, '0', ':', '6', '0'};
    other.ApplySettingsBlock(cut, sizeof cut);
    // The buy header is shown after applying the cut block.
    EXPECT_TRUE(other.IsHeaderShown(CMBO::BuyGrid));
    const QString saved = window.SettingsText();
    // The caption appears between bars in the settings text.
    EXPECT_TRUE(saved.contains("|My book|")) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("|1|0|")) << saved.toStdString();
}

} // namespace

// "&Configure Color" opens the colour page of the sheet for this window.
TEST_F(MBOWindowTest, ConfigureColourChoosesThisWindowsColourPage)
{
    // Both globals are zeroed first, so the values checked afterwards must come from the command.
    gApp.m_nSysConfigPage = 0;
    gApp.m_nColorPageType = 0;
    window.OnMenuCommand(CMBO::CmdConfigureColour);
    // The command writes the window's own type as the colour page type and sets the configuration
    // page to 2.
    EXPECT_EQ(gApp.m_nColorPageType, CMBO::kWindowType);
    EXPECT_EQ(gApp.m_nSysConfigPage, 2);
}
