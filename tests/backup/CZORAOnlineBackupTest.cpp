/*
 * Checks CZORAOnlineBackup without the dialog: the exact bytes of an order and a trade line, which
 * record fields feed which order columns, which records each filter keeps, the result code of each
 * run, when a file is appended to or replaced, what the file check reports, the logged-off columns
 * and a database that does not open. Table-driven tests start each row from a fresh Order() or
 * Trade() and clear whatever the previous row left, be it files in the folder or changed criteria.
 */
#include "BackupFixture.h"

#include <QFileInfo>

namespace kztest {
namespace {

// The line Order() prints: 35 fixed-width columns joined by commas and ended by CRLF. User id 42
// comes from the session, the company name and "2.00-3.00" from the security stub, price 250
// prints as 2.50, and both entry columns print kEntry.
const char* const kOrderLine =
    "         1234567,"
    "1 ,"
    "ABC       ,"
    "X1,"
    "30JAN2026,"
    "ABC LIMITED              ,"
    "4 ,"
    "1 ,"
    "1 ,"
    "42   ,"
    "7  ,"
    "2,"
    "10       ,"
    "5        ,"
    "90       ,"
    "100      ,"
    "0        ,"
    "0,"
    "10       ,"
    "     2.50,"
    "TM01 ,"
    "0,"
    "Nil                 ,"
    "0,"
    "1,"
    "CL1       ,"
    "PART1       ,"
    "N,"
    "0   ,"
    "0 ,"
    "15 DEC 2026 10:15:30,"
    "2.00-3.00        ,"
    "Nil                      ,"
    "15 DEC 2026 10:15:30,"
    "Nil  \r\n";

// The line Trade() prints: 25 columns with a comma after the last one too. The borrow recall mark
// prints 3 in column 11, the price has its own wider column, the time is kTradeTime, and the order
// number 1234567 shared with Order() appears in column 22.
const char* const kTradeLine =
    "501             ,"
    "11,"
    "ABC       ,"
    "X1,"
    "30JAN2026 ,"
    "ABC LIMITED              ,"
    "4 ,"
    "1 ,"
    "1 ,"
    "42   ,"
    "7  ,"
    "3,"
    "10       ,"
    "        2.50,"
    "1,"
    "CL1       ,"
    "Nil         ,"
    "N,"
    "0   ,"
    "0 ,"
    "15 DEC 2026 10:20:00,"
    "Nil                 ,"
    "         1234567,"
    "Nil  ,"
    "Nil                 ,\r\n";

TEST_F(BackupFixture, BothFilesAreWrittenByteForByte)
{
    db.records = {Order(), Trade()};
    EXPECT_EQ(Run(), backup::kDone);
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray(kOrderLine));
    EXPECT_EQ(File("TRADEZORA.TXT"), QByteArray(kTradeLine));
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(BackupFixture, ColumnsFollowTheirRecordFields)
{
    // Stop-loss book type, a market order's price, a borrow price stored negative, long symbols,
    // NUL and blank marks, a named counterparty of a negotiated order, commas in free texts
    // and a missing expiry.
    struct Case {
        const char* what;
        void (*edit)(ldb_order_info&);
        int column;          // 0-based column of the order line
        const char* expected;
    };
    // Traces: a nonzero trigger turns book type 1 into 3; price_kind '1' prints 0.01 whatever the
    // price; the borrow price -250 prints as 2.50; "RC" in capitals still gives 3 on the borrow
    // side and "rp" gives 4 on the lend side; blank and NUL marks both print 0; the comma in "A,B"
    // becomes a blank, so the line still splits into 35.
    const Case cases[] = {
        {"trigger makes stop loss", [](ldb_order_info& r) { r.trigger_price = 1; }, 7, "3 "},
        {"market order price", [](ldb_order_info& r) { r.price_kind = '1'; }, 19, "     0.01"},
        {"borrow price", [](ldb_order_info& r) { r.side = 1; r.price = -250; }, 19, "     2.50"},
        {"long symbol unpadded", [](ldb_order_info& r) { std::strcpy(r.symbol, "ABCDEFGHIJ"); }, 2, "ABCDEFGHIJ"},
        {"borrow recall mark", [](ldb_order_info& r) { r.side = 1; std::strcpy(r.recall_repay, "RC"); }, 11, "3"},
        {"lend repay mark", [](ldb_order_info& r) { std::strcpy(r.recall_repay, "rp"); }, 11, "4"},
        {"AON blank", [](ldb_order_info& r) { r.fill_condition = ' '; }, 17, "0"},
        {"AON set", [](ldb_order_info& r) { r.fill_condition = '1'; }, 17, "1"},
        {"order type NUL", [](ldb_order_info& r) { r.price_kind = '\0'; }, 21, "0"},
        {"good till never printed", [](ldb_order_info& r) { r.good_till = 12345; }, 22, "Nil                 "},
        {"negotiated counterparty", [](ldb_order_info& r) { r.book_type = 4; std::strcpy(r.counter_party, "OPB1"); }, 34, "OPB1 \r\n"},
        {"remarks with comma", [](ldb_order_info& r) { std::strcpy(r.remarks, "A,B"); }, 32, "A B                      "},
        {"no expiry", [](ldb_order_info& r) { r.expiry_date = 0; }, 4, "Nil"},
        {"no latest entry", [](ldb_order_info& r) { r.state_time = 0; }, 30, "Nil                 "},
        {"blank participant", [](ldb_order_info& r) { std::strcpy(r.lending_participant, " "); }, 26, "Nil         "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ldb_order_info r = Order();
        c.edit(r);
        db.records = {r};
        // Trades are switched off so each case writes the order file alone, and a non-periodic Run
        // replaces it, so only this case's line is read.
        categories[backup::kTrades].bSelected = 0;
        ASSERT_EQ(Run(), backup::kDone);
        const QList<QByteArray> columns = File("ORDERZORA.TXT").split(',');
        // The last column keeps its CRLF, which is why the counterparty case expects "OPB1 \r\n".
        ASSERT_EQ(columns.size(), 35);
        EXPECT_EQ(columns[c.column], QByteArray(c.expected));
    }
}

TEST_F(BackupFixture, RecordsAreSelectedByTheirOwnKindSideAndBounds)
{
    struct Case {
        const char* what;
        bool trade;
        void (*edit)(ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA&);
        bool allBuy;
        bool selected;
    };
    // Traces: a record at the start time is kept and one at the end time is not; a lower bound
    // equal to the order number keeps it, a lone upper bound of 100 drops 1234567, and trade
    // bounds of 502 and 500 each drop trade 501.
    const Case cases[] = {
        {"plain order", false, [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA&) {}, false, true},
        {"Pro is the member itself", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             // "Pro" picks only an account equal to the member id "ABC": "AB" and an empty account
             // fail, and "All Client" leaves that account out.
             std::strcpy(r.account, "ABC");
             BACKUP_CRITERIA::Set(c.szClientAc, QStringLiteral("Pro"));
         }, false, true},
        {"Pro is not a prefix of the member", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             std::strcpy(r.account, "AB");
             BACKUP_CRITERIA::Set(c.szClientAc, QStringLiteral("Pro"));
         }, false, false},
        {"Pro is not an empty account", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             std::memset(r.account, 0, sizeof r.account);
             BACKUP_CRITERIA::Set(c.szClientAc, QStringLiteral("Pro"));
         }, false, false},
        {"All Client leaves the member out", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             std::strcpy(r.account, "ABC");
             BACKUP_CRITERIA::Set(c.szClientAc, QStringLiteral("All Client"));
         }, false, false},
        {"one client", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             BACKUP_CRITERIA::Set(c.szClientAc, QStringLiteral("CL2"));
         }, false, false},
        {"upper order bound alone", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.dOrderNoTo = 100; }, false, false},
        {"lower order bound alone", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.dOrderNoFrom = 1234567; }, false, true},
        {"trade below its range", true,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.lTradeNoFrom = 502; }, false, false},
        {"trade above its range", true,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.lTradeNoTo = 500; }, false, false},
        {"window end is not in the window", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.lEndTime = r.entry_time; }, false, false},
        {"window start is in the window", false,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.lStartTime = r.entry_time; }, false, true},
        {"lend order with only borrow orders chosen", false,
         [](ldb_order_info&, BACKUP_CATEGORY* k, BACKUP_CRITERIA&) { k[backup::kOrders].bSell = 0; }, false, false},
        {"borrow order with only borrow trades chosen", false,
         [](ldb_order_info& r, BACKUP_CATEGORY* k, BACKUP_CRITERIA&) {
             // Sides are chosen per kind: a borrow order is dropped when only the trades kind has
             // its borrow side on.
             r.side = 1;
             k[backup::kOrders].bBuy = 0;
             k[backup::kTrades].bSell = 0;
         }, false, false},
        {"all borrow takes a borrow order outside the window", false,
         [](ldb_order_info& r, BACKUP_CATEGORY* k, BACKUP_CRITERIA& c) {
             // All Borrow takes the borrow order although no kind is chosen and the window is
             // empty, its start and end being equal.
             r.side = 1;
             k[0].bSelected = k[1].bSelected = 0;
             c.lEndTime = c.lStartTime;
         }, true, true},
        {"all borrow leaves a lend order", false,
         [](ldb_order_info&, BACKUP_CATEGORY* k, BACKUP_CRITERIA&) { k[0].bSelected = k[1].bSelected = 0; }, true,
         false},
        {"history row of an order", false, [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA&) { r.marker = 0; },
         false, false},
        {"history row of a rejected trade cancellation", true,
         [](ldb_order_info& r, BACKUP_CATEGORY*, BACKUP_CRITERIA&) {
             // A marker of 0 drops an order's history row, but this trade history row with state
             // 16 is still written.
             r.marker = 0;
             r.state = 16;
         }, false, true},
        {"other book type", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) { c.nBookType = 2; }, false, false},
        {"other instrument", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             BACKUP_CRITERIA::Set(c.szInstrument, QStringLiteral("BOND"));
         }, false, false},
        {"other expiry", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             BACKUP_CRITERIA::Set(c.szExpiryDate, QStringLiteral("27FEB2026"));
         }, false, false},
        {"same expiry", false,
         [](ldb_order_info&, BACKUP_CATEGORY*, BACKUP_CRITERIA& c) {
             BACKUP_CRITERIA::Set(c.szExpiryDate, QStringLiteral("30JAN2026"));
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again to reset the categories and criteria the previous case changed, and the
        // folder is emptied so the previous case's file does not count as written.
        SetUp();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        ldb_order_info r = c.trade ? Trade() : Order();
        c.edit(r, categories, criteria);
        db.records = {r};
        // c.allBuy is Run's first argument, the All Borrow choice.
        Run(c.allBuy);
        const QByteArray file = File(c.trade ? "TRADEZORA.TXT" : "ORDERZORA.TXT");
        EXPECT_EQ(!file.isEmpty(), c.selected);
    }
}

TEST_F(BackupFixture, ResultCodesTellWhatWasWritten)
{
    struct Case {
        const char* what;
        bool order, trade;      // seeded records
        bool chooseOrders, chooseTrades;
        int expected;
        bool orderFile, tradeFile;
    };
    const Case cases[] = {
        {"both written", true, true, true, true, backup::kDone, true, true},
        {"no trade", true, false, true, true, backup::kOrdersOnly, true, false},
        {"no order", false, true, true, true, backup::kTradesOnly, false, true},
        {"orders only, none", false, true, true, false, backup::kNoOrder, false, false},
        {"trades only, none", true, false, false, true, backup::kNoTrade, false, false},
        {"nothing at all", false, false, true, true, backup::kNoRecords, false, false},
        {"nothing chosen", true, true, false, false, backup::kNothingChosen, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        db.records.clear();
        if (c.order)
            db.records.push_back(Order());
        if (c.trade)
            db.records.push_back(Trade());
        if (c.order && !c.trade)
            db.records.push_back(Trade()), db.records.back().trade_no = 9999, criteria.lTradeNoTo = 600;
        categories[backup::kOrders].bSelected = c.chooseOrders;
        categories[backup::kTrades].bSelected = c.chooseTrades;
        EXPECT_EQ(Run(), c.expected);
        EXPECT_EQ(QFileInfo::exists(QDir(folder.path()).filePath("ORDERZORA.TXT")), c.orderFile);
        EXPECT_EQ(QFileInfo::exists(QDir(folder.path()).filePath("TRADEZORA.TXT")), c.tradeFile);
        // The bound goes to -1 after each case so the 600 from the "no trade" row cannot reach a
        // later row.
        criteria.lTradeNoTo = -1;
    }
    // A chosen kind without a side.
    categories[backup::kOrders] = {1, 0, 0, QString(), 0, 0};
    EXPECT_EQ(Run(), backup::kNothingChosen);
}

TEST_F(BackupFixture, AChosenKindWithoutASideNeedsItsAllChoice)
{
    // Orders chosen without a side pass only with "All Borrow", trades only with "All Lend".
    struct Case {
        const char* what;
        BACKUP_CATEGORY orders, trades;
        bool allBuy, allSell;
        int expected;
    };
    const BACKUP_CATEGORY none{0, 0, 0, QString(), 0, 0};
    const BACKUP_CATEGORY bare{1, 0, 0, QString(), 0, 0};
    const BACKUP_CATEGORY lend{1, 0, 1, QString(), 0, 0};
    // Trace: the seeded order lends on side 2 and the trade borrows on side 1, so All Borrow
    // writes only the trade file, giving kTradesOnly, and All Lend only the order file, giving
    // kOrdersOnly, even with no kind chosen. A bare kind without its own All choice ends the whole
    // run with kNothingChosen, even when the other kind has a side.
    const Case cases[] = {
        {"bare orders", bare, none, false, false, backup::kNothingChosen},
        {"bare orders, all borrow", bare, none, true, false, backup::kTradesOnly},
        {"bare orders, all lend", bare, none, false, true, backup::kNothingChosen},
        {"bare trades", none, bare, false, false, backup::kNothingChosen},
        {"bare trades, all lend", none, bare, false, true, backup::kOrdersOnly},
        {"bare trades, all borrow", none, bare, true, false, backup::kNothingChosen},
        {"both bare, both all", bare, bare, true, true, backup::kDone},
        {"both bare, all borrow", bare, bare, true, false, backup::kNothingChosen},
        {"orders with a side, bare trades, all lend", lend, bare, false, true, backup::kOrdersOnly},
        {"orders with a side, bare trades", lend, bare, false, false, backup::kNothingChosen},
        {"nothing chosen, all lend", none, none, false, true, backup::kOrdersOnly},
    };
    db.records = {Order(), Trade()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        categories[backup::kOrders] = c.orders;
        categories[backup::kTrades] = c.trades;
        EXPECT_EQ(Run(c.allBuy, c.allSell), c.expected);
    }
}

TEST_F(BackupFixture, ARunThatSelectsNothingKeepsTheLastBackup)
{
    WriteFile("ORDERZORA.TXT", "earlier backup\r\n");
    db.records = {Order()};
    // No record has instrument "NOSUCH", so the run selects nothing, returns kNoOrder and leaves
    // the earlier file as it was rather than emptying it.
    BACKUP_CRITERIA::Set(criteria.szInstrument, QStringLiteral("NOSUCH"));
    categories[backup::kTrades].bSelected = 0;
    EXPECT_EQ(Run(), backup::kNoOrder);
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray("earlier backup\r\n"));
}

TEST_F(BackupFixture, TimedRunsAddTheirLinesAndOtherRunsReplace)
{
    db.records = {Order()};
    categories[backup::kTrades].bSelected = 0;
    // Two periodic runs give the line twice. A non-periodic run replaces the file, and so does a
    // periodic run with All Lend, which returns kOrdersOnly as only an order is seeded.
    ASSERT_EQ(Run(false, false, true), backup::kDone);
    ASSERT_EQ(Run(false, false, true), backup::kDone);
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray(kOrderLine) + QByteArray(kOrderLine));
    ASSERT_EQ(Run(), backup::kDone);
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray(kOrderLine));
    // With an all choice a timed run replaces as well.
    ASSERT_EQ(Run(false, true, true), backup::kOrdersOnly);
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray(kOrderLine));
}

TEST_F(BackupFixture, TheFileCheckFindsFolderAndFile)
{
    auto w = Writer();
    categories[backup::kOrders].strFileName = QStringLiteral("MINE.TXT");
    QString path = folder.path() + QStringLiteral("/");
    // Traces: 2 when the folder exists but the file does not, 0 once the file exists, 3 for a
    // missing folder. The path is extended in place with the kind's file name, strFileName when
    // set or TRADEZORA.TXT by default, and a trailing separator is not doubled.
    EXPECT_EQ(w->CheckBackupFile(backup::kOrders, path, categories), 2);
    EXPECT_EQ(path, folder.path() + QStringLiteral("/MINE.TXT")) << "no second separator";
    WriteFile("MINE.TXT", "x");
    path = folder.path();
    EXPECT_EQ(w->CheckBackupFile(backup::kOrders, path, categories), 0);
    path = folder.path();
    EXPECT_EQ(w->CheckBackupFile(backup::kTrades, path, categories), 2);
    EXPECT_EQ(path, folder.path() + QStringLiteral("/TRADEZORA.TXT"));
    path = folder.path() + QStringLiteral("/missing");
    EXPECT_EQ(w->CheckBackupFile(backup::kTrades, path, categories), 3);
}

TEST_F(BackupFixture, AnUnwritableFolderIsReportedPerKind)
{
    db.records = {Order(), Trade()};
    auto w = Writer();
    QString path = folder.path() + QStringLiteral("/missing");
    w->CheckBackupFile(backup::kOrders, path, categories);
    // A folder that does not exist fails the orders kind with kOrderFile; with orders unchosen,
    // the same folder fails trades with kTradeFile.
    EXPECT_EQ(w->RunBackup(FALSE, FALSE, categories, criteria), backup::kOrderFile);
    categories[backup::kOrders].bSelected = 0;
    auto t = Writer();
    path = folder.path() + QStringLiteral("/missing");
    t->CheckBackupFile(backup::kTrades, path, categories);
    EXPECT_EQ(t->RunBackup(FALSE, FALSE, categories, criteria), backup::kTradeFile);
}

TEST_F(BackupFixture, LoggedOffLinesNameTheTypedUserAndBranch)
{
    db.records = {Order()};
    categories[backup::kTrades].bSelected = 0;
    BACKUP_CRITERIA::Set(criteria.szUserId, QStringLiteral("77"));
    BACKUP_CRITERIA::Set(criteria.szBranchId, QStringLiteral("12"));
    auto w = Writer();
    BACKUP_SESSION s;
    // When logged off, columns 9 and 10 print the user and branch typed in the criteria, padded to
    // 5 and 3 characters.
    s.bLoggedOff = true;
    w->SetSession(s);
    QString path = folder.path();
    w->CheckBackupFile(backup::kOrders, path, categories);
    ASSERT_EQ(w->RunBackup(FALSE, FALSE, categories, criteria), backup::kDone);
    const QList<QByteArray> columns = File("ORDERZORA.TXT").split(',');
    EXPECT_EQ(columns[9], QByteArray("77   "));
    EXPECT_EQ(columns[10], QByteArray("12 "));
}

TEST_F(BackupFixture, ADatabaseThatDoesNotOpenIsReported)
{
    db.records = {Order()};
    auto w = Writer();
    w->SetOpenDatabase([] { return false; });
    EXPECT_EQ(w->RunBackup(FALSE, FALSE, categories, criteria), backup::kNoDatabase);
    // Two boxes are shown, and the first names the database, with its two blanks as printed.
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Error while opening  Individual database"));
}

TEST(BackupBlanks, MakeBlankStringIsBounded)
{
    std::string s = "x";
    // Trace: 3 replaces "x" with three blanks, while 0, -4 and 50 each leave an empty string.
    CMktOnlineBackup::MakeBlankString(s, 3);
    EXPECT_EQ(s, "   ");
    CMktOnlineBackup::MakeBlankString(s, 0);
    EXPECT_EQ(s, "");
    CMktOnlineBackup::MakeBlankString(s, -4);
    EXPECT_EQ(s, "");
    CMktOnlineBackup::MakeBlankString(s, 50);
    EXPECT_EQ(s, "");
}

} // namespace
} // namespace kztest
