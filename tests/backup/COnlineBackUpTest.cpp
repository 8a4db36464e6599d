/*
 * Drives the COnlineBackUp dialog through its widgets and slots as a user would, with the wall
 * clock fixed and a writer factory that hands out the fixture's writers on the seeded database.
 * The tests then check status texts, written files, the criteria a run built, LastEnd and the
 * timer. gApp's market sessions and, in one test, gApp.m_pDB are set before a dialog is built, and
 * several tests build new dialogs after changing them, so each is put back at the end. The static
 * typing and book-type helpers are tested without a dialog.
 */
#include "controls/InstrumentList.h"
#include "platform/TestClocks.h"
#include "BackupFixture.h"

#include "backup/COnlineBackUp.h"
#include "controls/CPathEdit.h"
#include "controls/ControlSession.h"
#include "session/CAppSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace kztest {
namespace {

// The dialog of a logged-on lending-market user, with the clock at `now` and the writers of the
// fixture's database.
class OnlineBackupDialogTest : public BackupFixture {
protected:
    // Host seconds of the fixed clock, as HostTime gives them; SetNow changes it.
    i64 now = 0;
    std::unique_ptr<COnlineBackUp> dialog;

    void SetUp() override
    {
        BackupFixture::SetUp();
        // Market 1 is logged on before the dialog is built; a dialog built with only market 0
        // logged on offers no market, as TheLoginMarketListOffersTheLendingMarketAlone shows.
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_lUserId = 42;
        SetNow("10:30:20");
        dialog = std::make_unique<COnlineBackUp>();
        // Every run the dialog starts gets its writer from Writer(), on the seeded database.
        dialog->SetWriterFactory([this]() -> std::unique_ptr<CMktOnlineBackup> { return Writer(); });
        dialog->m_pFolder->setText(folder.path());
        // Orders of both sides.
        dialog->m_pCategories->setCurrentRow(1);
        // Each click toggles, so after these three the Order category is ticked with both sides;
        // the "no side" case clicks both sides again to untick them.
        dialog->m_pCategoryCheck->click();
        dialog->m_pBorrow->click();
        dialog->m_pLend->click();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the clock is released, and market 1 is logged off so its
        // state does not carry into the next test.
        dialog.reset();
        kztest::FixWallClock(nullptr);
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
    }
    void SetNow(const char* time)
    {
        now = HostTime("15DEC2026", time);
        // The fixed clock returns Unix milliseconds, the Unix seconds of the host time times 1000;
        // the lambda keeps its own copy, so a later SetNow simply replaces the clock.
        const i64 unix = UtilTime::HostToUnix(now);
        kztest::FixWallClock([unix] { return unix * 1000; });
    }
};

TEST_F(OnlineBackupDialogTest, AManualRunBacksUpItsMinutesAndReports)
{
    db.records = {Order()};
    // Trace: at 10:30:20 the end minute is 10:30, so the window ends at 10:31:00, which is also
    // kept as LastEnd for the next timed run, and the status names that minute. No box appears
    // because no earlier file exists.
    dialog->OnOK();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Last Backup taken at 10:30"));
    EXPECT_FALSE(File("ORDERZORA.TXT").isEmpty());
    // From the start minute's first second to the end minute's last one.
    EXPECT_EQ(dialog->Criteria().lStartTime, HostTime("15DEC2026", "09:00:00"));
    EXPECT_EQ(dialog->Criteria().lEndTime, HostTime("15DEC2026", "10:31:00"));
    EXPECT_EQ(dialog->LastEnd(), HostTime("15DEC2026", "10:31:00"));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(OnlineBackupDialogTest, TimedRunsTakeEachRecordOnce)
{
    ldb_order_info boundary = Order();
    // Trace: the first tick's window ends at 10:31:00 exclusive, so this record waits; the tick at
    // 10:32 starts from LastEnd 10:31:00 and takes it; the tick at 10:33 finds nothing new. Timed
    // runs append, so the newline count is the number of lines written over all ticks.
    boundary.entry_time = HostTime("15DEC2026", "10:31:00");
    db.records = {boundary};
    SetNow("10:31:00");
    dialog->OnTimer(); // 09:00:00 up to 10:31:00, the record's second not included
    EXPECT_TRUE(File("ORDERZORA.TXT").isEmpty());
    SetNow("10:32:00");
    dialog->OnTimer(); // from 10:31:00 on
    SetNow("10:33:00");
    dialog->OnTimer();
    EXPECT_EQ(File("ORDERZORA.TXT").count('\n'), 1);
    EXPECT_EQ(dialog->LastEnd(), HostTime("15DEC2026", "10:33:00"));
    EXPECT_TRUE(boxes.texts().empty()) << "timed runs show no boxes";
}

TEST_F(OnlineBackupDialogTest, ThePeriodicTimerNeedsAnIntervalAndStopsWithItsBox)
{
    dialog->m_pPeriodic->click();
    EXPECT_FALSE(dialog->m_pOK->isEnabled());
    // A zero interval is refused: the timer stays off and the status says why.
    dialog->m_pInterval->setTime(QTime(0, 0));
    dialog->OnStartStop();
    EXPECT_FALSE(dialog->IsTimerRunning());
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("The backup interval must be at least one minute"));
    dialog->m_pInterval->setTime(QTime(1, 30));
    dialog->OnStartStop();
    EXPECT_TRUE(dialog->IsTimerRunning());
    // 1:30 is 90 minutes, 5400 seconds, so the timer fires every 5400000 ms.
    EXPECT_EQ(dialog->TimerInterval(), 5400 * 1000);
    EXPECT_EQ(dialog->m_pStartStop->text(), QStringLiteral("Stop"));
    // Exit only hides the dialog while the timer runs.
    dialog->show();
    dialog->OnExit();
    EXPECT_TRUE(dialog->IsTimerRunning());
    EXPECT_FALSE(dialog->isVisible());
    // Unticking the box stops the timer.
    dialog->m_pPeriodic->click();
    EXPECT_FALSE(dialog->IsTimerRunning());
    EXPECT_EQ(dialog->m_pStartStop->text(), QStringLiteral("Start"));
    EXPECT_TRUE(dialog->m_pOK->isEnabled());
}

TEST_F(OnlineBackupDialogTest, WrongChoicesEndTheRunWithTheirMessage)
{
    struct Case {
        const char* what;
        void (*edit)(COnlineBackUp&);
        const char* status;
    };
    // Trace: an end of 10:31 lies after the fixed 10:30:20, an end of 08:00 lies before the
    // default start 09:00, and a start number of 5 with no end number fails the numbers check.
    const Case cases[] = {
        {"no folder", [](COnlineBackUp& d) { d.m_pFolder->clear(); }, "Directory Field is empty"},
        {"no client", [](COnlineBackUp& d) { d.m_pClient->setCurrentText(QString()); }, "Client I/D has to be entered"},
        {"bad start date", [](COnlineBackUp& d) { d.m_pStartDate->setText(QStringLiteral("32XYZ2026")); },
         "Start date is invalid. Type date as DDMMMYYYY"},
        {"bad end time", [](COnlineBackUp& d) { d.m_pEndTime->setText(QStringLiteral("25:00")); },
         "End time is invalid. Type time as HH:MM"},
        {"end in the next minute", [](COnlineBackUp& d) { d.m_pEndTime->setText(QStringLiteral("10:31")); },
         "End Date and Time must be Less than Current Date and Time"},
        {"start after end", [](COnlineBackUp& d) { d.m_pEndTime->setText(QStringLiteral("08:00")); },
         "Start Date and Time must be Less than End Date and Time"},
        {"start number without end", [](COnlineBackUp& d) { d.m_pStartNo->setText(QStringLiteral("5")); },
         "Order Start No. must be Less than Order End No."},
        {"no side", [](COnlineBackUp& d) { d.m_pBorrow->click(); d.m_pLend->click(); },
         "Borrow and/or Lend choice must be given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown and SetUp rebuild the dialog, clock and sessions so one case's edit cannot
        // reach the next; gtest still calls TearDown once after the loop.
        TearDown();
        SetUp();
        c.edit(*dialog);
        // Records are seeded after the edit, so a check that wrongly passed would write
        // ORDERZORA.TXT, which the last expectation catches.
        db.records = {Order()};
        dialog->OnOK();
        EXPECT_EQ(dialog->StatusText(), QString::fromLatin1(c.status));
        EXPECT_TRUE(File("ORDERZORA.TXT").isEmpty());
    }
}

TEST_F(OnlineBackupDialogTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    WriteFile("ORDERZORA.TXT", "kept\r\n");
    db.records = {Order()};
    // The queued IDNO answers the overwrite box, so the old file stays byte for byte; the box text
    // is the whole path, two blanks and the question. The later IDYES lets the second run replace
    // it.
    boxes.pushAnswer(IDNO);
    dialog->OnOK();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QDir(folder.path()).filePath("ORDERZORA.TXT") +
                                    QStringLiteral("  file already exists. Delete the old File?"));
    EXPECT_EQ(File("ORDERZORA.TXT"), QByteArray("kept\r\n"));
    boxes.pushAnswer(IDYES);
    dialog->OnOK();
    EXPECT_NE(File("ORDERZORA.TXT"), QByteArray("kept\r\n"));
}

// A folder path wider than its field shows its beginning and "…", the whole path as the tool
// tip; the run writes into the whole path, not the shown one.
TEST_F(OnlineBackupDialogTest, ALongFolderShowsElidedAndTheRunUsesTheWholePath)
{
    const QString deep = QDir(folder.path()).filePath(QStringLiteral("lending-market-backups/december-2026/second-half/desk-one"));
    ASSERT_TRUE(QDir().mkpath(deep));
    dialog->m_pFolder->setText(deep);
    dialog->m_pCategories->setCurrentRow(0); // the folder goes round the category change
    dialog->m_pCategories->setCurrentRow(1);
    auto* field = qobject_cast<CPathEdit*>(dialog->m_pFolder);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), deep);
    EXPECT_EQ(field->toolTip(), deep);
    // With the caret at 0 the shown text starts at the path's beginning and ends in U+2026, and
    // everything before that mark is a prefix of the whole path.
    EXPECT_EQ(field->cursorPosition(), 0);
    const QString shown = field->ShownText();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(deep.startsWith(shown.chopped(1)));
    db.records = {Order()};
    dialog->OnOK();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Last Backup taken at 10:30"));
    EXPECT_TRUE(QFile::exists(QDir(deep).filePath(QStringLiteral("ORDERZORA.TXT"))));
}

TEST_F(OnlineBackupDialogTest, EachCategoryKeepsItsOwnChoices)
{
    dialog->m_pFileName->setText(QStringLiteral("MYORDERS"));
    dialog->m_pStartNo->setText(QStringLiteral("12"));
    dialog->m_pCategories->setCurrentRow(0); // to "Trade"
    // Trace: Trade was never edited, so it shows its default file name, an empty start number for
    // 0 and an unticked box. Clearing its name and coming back still shows the default, while
    // Order keeps "MYORDERS" and 12.
    EXPECT_EQ(dialog->m_pFileName->text(), QStringLiteral("TRADEZORA.TXT"));
    EXPECT_EQ(dialog->m_pStartNo->text(), QString()) << "0 shows as empty";
    EXPECT_FALSE(dialog->m_pCategoryCheck->isChecked());
    dialog->m_pFileName->clear();
    dialog->m_pCategories->setCurrentRow(1); // back to "Order"
    EXPECT_EQ(dialog->m_pFileName->text(), QStringLiteral("MYORDERS"));
    EXPECT_EQ(dialog->m_pStartNo->text(), QStringLiteral("12"));
    EXPECT_TRUE(dialog->m_pCategoryCheck->isChecked());
    dialog->m_pCategories->setCurrentRow(0);
    EXPECT_EQ(dialog->m_pFileName->text(), QStringLiteral("TRADEZORA.TXT")) << "an empty name keeps the default";

    // "All Borrow" takes the borrow side of both kinds and locks the window and the numbers.
    dialog->m_pAllBorrow->click();
    EXPECT_EQ(dialog->StatusText(),
              QStringLiteral("This will select all buy orders and trades overriding date, time and number specifications."));
    EXPECT_FALSE(dialog->m_pStartDate->isEnabled());
    EXPECT_FALSE(dialog->m_pCategories->isEnabled());
    EXPECT_TRUE(dialog->m_pBorrow->isChecked());
    // The second click unlocks the fields and unticks Borrow, although SetUp had ticked it.
    dialog->m_pAllBorrow->click();
    EXPECT_TRUE(dialog->m_pStartDate->isEnabled());
    EXPECT_FALSE(dialog->m_pBorrow->isChecked());
}

// The security selection sits in its group; the category group carries the shown category's name.
TEST_F(OnlineBackupDialogTest, TheGroupsCarryTheirCaptions)
{
    EXPECT_EQ(dialog->m_pSecurityGroup->title(), QStringLiteral("Security / Contract Descriptor"));
    for (QWidget* w : std::initializer_list<QWidget*>{dialog->m_pMarketType, dialog->m_pInstrument, dialog->m_pSymbol,
                                                      dialog->m_pSeries, dialog->m_pExpiry})
        EXPECT_TRUE(dialog->m_pSecurityGroup->isAncestorOf(w));
    for (QWidget* w : std::initializer_list<QWidget*>{dialog->m_pCategoryCheck, dialog->m_pBorrow, dialog->m_pLend,
                                                      dialog->m_pStartNo, dialog->m_pEndNo, dialog->m_pFileName})
        EXPECT_TRUE(dialog->m_pCategoryGroup->isAncestorOf(w));
    // The category group's title and the category box's text follow the row: row 0 is Trade, row 1
    // is Order.
    EXPECT_EQ(dialog->m_pCategoryGroup->title(), QStringLiteral("Order"));
    dialog->m_pCategories->setCurrentRow(0);
    EXPECT_EQ(dialog->m_pCategoryGroup->title(), QStringLiteral("Trade"));
    EXPECT_EQ(dialog->m_pCategoryCheck->text(), QStringLiteral("Trade"));
    dialog->m_pCategories->setCurrentRow(1);
    EXPECT_EQ(dialog->m_pCategoryGroup->title(), QStringLiteral("Order"));
}

// The client box offers the three fixed choices and then the client master's accounts in the
// order read; the reader answers -2 when it found some.
TEST_F(OnlineBackupDialogTest, TheClientBoxListsTheClientMaster)
{
    // The dialog is built after the pointer is set, and the pointer is cleared at the end so no
    // later dialog reads this fixture's db.
    gApp.m_pDB = &db;
    db.clients = {"ZED1", "ABC2"};
    db.clientResult = -2;
    COnlineBackUp withClients;
    // The accounts follow the three fixed choices in the order read, not sorted, and "All" is
    // shown first.
    EXPECT_EQ(withClients.ClientChoices(), (QStringList{QStringLiteral("All"), QStringLiteral("All Clients"),
                                                        QStringLiteral("Pro"), QStringLiteral("ZED1"),
                                                        QStringLiteral("ABC2")}));
    EXPECT_EQ(withClients.m_pClient->currentText(), QStringLiteral("All"));

    db.clients.clear();
    db.clientResult = 7;
    COnlineBackUp without;
    EXPECT_EQ(without.ClientChoices(),
              (QStringList{QStringLiteral("All"), QStringLiteral("All Clients"), QStringLiteral("Pro")}));
    gApp.m_pDB = nullptr;
}

// The security selection offers the lending market's instruments under "NORMAL"; the fields open
// with an instrument and what is typed narrows the run.
TEST_F(OnlineBackupDialogTest, TheSecuritySelectionNarrowsTheRun)
{
    using kz::controls::ControlSession;
    // The instrument list exists before the dialog is built; "EQ" is left out of the dialog's list
    // while the other two follow "ALL".
    kztest::InstrumentList instruments1(std::vector<kztest::InstrumentList::Instrument>{{QStringLiteral("EQ"), 5}, {QStringLiteral("LENDX"), 60}, {QStringLiteral("OPTX"), 1001}});
    COnlineBackUp d;
    QStringList instruments;
    for (int i = 0; i < d.m_pInstrument->count(); ++i)
        instruments << d.m_pInstrument->itemText(i);
    EXPECT_EQ(instruments, (QStringList{QStringLiteral("ALL"), QStringLiteral("LENDX"), QStringLiteral("OPTX")}))
        << "no capital-market instrument";
    ASSERT_EQ(d.m_pMarketType->count(), 1);
    EXPECT_EQ(d.m_pMarketType->currentText(), QStringLiteral("NORMAL"));
    // Under "ALL" every selection field is disabled, and strike and option type are hidden as
    // well.
    for (QWidget* w : std::initializer_list<QWidget*>{d.m_pSymbol, d.m_pSeries, d.m_pExpiry, d.m_pStrike, d.m_pOptionType})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(d.m_pStrike->isHidden());
    EXPECT_TRUE(d.m_pOptionType->isHidden());

    d.m_pSymbol->setText(QStringLiteral("OLD"));
    d.m_pInstrument->setCurrentIndex(1);
    // OnInstrumentChange is called directly after the index change; it enables symbol, series and
    // expiry and empties what was typed, here "OLD".
    d.OnInstrumentChange();
    EXPECT_TRUE(d.m_pSymbol->isEnabled());
    EXPECT_TRUE(d.m_pSeries->isEnabled());
    EXPECT_TRUE(d.m_pExpiry->isEnabled());
    EXPECT_TRUE(d.m_pSymbol->text().isEmpty()) << "a new instrument empties the fields";
    d.m_pSymbol->setText(QStringLiteral("ABC"));
    d.m_pSeries->setText(QStringLiteral("BL"));
    // A book-type choice keeps what was typed for the instrument.
    d.m_pBookType->setCurrentIndex(2);
    d.OnSelectionFieldChange();
    EXPECT_EQ(d.m_pSymbol->text(), QStringLiteral("ABC"));

    d.m_pFolder->setText(folder.path());
    d.m_pCategories->setCurrentRow(1);
    d.m_pCategoryCheck->click();
    d.m_pBorrow->click();
    // Only Borrow is clicked on this dialog, so the Order category runs with one side; the
    // criteria checked below come from the fields typed above.
    d.OnOK();
    EXPECT_STREQ(d.Criteria().szInstrument, "LENDX");
    EXPECT_STREQ(d.Criteria().szSymbol, "ABC");
    EXPECT_STREQ(d.Criteria().szSeries, "BL");
    // Book-type index 2 becomes nBookType 3 in the criteria.
    EXPECT_EQ(d.Criteria().nBookType, 3);

    // Under "ALL" a choice leaves the fields empty.
    d.m_pInstrument->setCurrentIndex(0);
    d.OnInstrumentChange();
    d.m_pBookType->setCurrentIndex(1);
    d.OnSelectionFieldChange();
    EXPECT_TRUE(d.m_pSymbol->text().isEmpty());
    EXPECT_FALSE(d.m_pSymbol->isEnabled());
}

// "Login Market" offers the lending market while it, or no market, is logged on; with only the
// capital market logged on it is empty and the dialog runs nothing.
TEST_F(OnlineBackupDialogTest, TheLoginMarketListOffersTheLendingMarketAlone)
{
    ASSERT_EQ(dialog->m_pLoginMarket->count(), 1);
    EXPECT_EQ(dialog->m_pLoginMarket->currentText(), QStringLiteral("ZORA"));
    EXPECT_TRUE(dialog->m_pOK->isEnabled());
    // Choosing it again sets the dialog up anew for it.
    dialog->m_pAllBorrow->click();
    // Choosing the market again through OnLoginMarketChange unticks All Borrow and shows
    // TRADEZORA.TXT, the Trade category's default.
    dialog->OnLoginMarketChange();
    EXPECT_FALSE(dialog->m_pAllBorrow->isChecked());
    EXPECT_EQ(dialog->m_pFileName->text(), QStringLiteral("TRADEZORA.TXT"));

    // With only market 0 logged on, the new dialog lists no market and disables both OK and the
    // periodic box; market 0 is logged off at the end because TearDown clears only market 1.
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    COnlineBackUp capitalOnly;
    EXPECT_EQ(capitalOnly.m_pLoginMarket->count(), 0);
    EXPECT_FALSE(capitalOnly.m_pOK->isEnabled());
    EXPECT_FALSE(capitalOnly.m_pPeriodic->isEnabled());
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
}

TEST(OnlineBackupTyping, TheClientBoxTakesLettersAndDigitsWithABeepForEachOther)
{
    struct Case {
        const char* typed;
        int caret;
        const char* kept;
        int caretAfter;
        int removed;
    };
    // Trace of "A, B." with the caret at 5: the comma, blank and dot are removed, 3 in all, and
    // since all three lay before the caret it moves from 5 to 2; the return value is that count.
    const Case cases[] = {
        {"A-1", 2, "A1", 1, 1},
        {"A 1", 3, "A1", 2, 1},
        {"AB12", 4, "AB12", 4, 0},
        {"A, B.", 5, "AB", 2, 3},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.typed);
        int caret = c.caret;
        EXPECT_EQ(COnlineBackUp::TypeClient(text, caret), c.removed) << c.typed;
        EXPECT_EQ(text, QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(caret, c.caretAfter) << c.typed;
    }
}

TEST(OnlineBackupBookTypes, NamesGiveTheirCodes)
{
    // "regular lot" in lower case still maps to 1, and an unknown name gives 0, the same as "ALL".
    EXPECT_EQ(COnlineBackUp::GetBookTypeCode(QStringLiteral("ALL")), 0);
    EXPECT_EQ(COnlineBackUp::GetBookTypeCode(QStringLiteral("regular lot")), 1);
    EXPECT_EQ(COnlineBackUp::GetBookTypeCode(QStringLiteral("Stop Loss")), 3);
    EXPECT_EQ(COnlineBackUp::GetBookTypeCode(QStringLiteral("Auction")), 7);
    EXPECT_EQ(COnlineBackUp::GetBookTypeCode(QStringLiteral("other")), 0);
}

} // namespace
} // namespace kztest

namespace kztest {
namespace {

// Types the characters one by one at the end, as a person does.
QString TypeBackupTime(const char* keys)
{
    // The caret is put at the end after each key and TypeTime edits text in place, so each key is
    // judged against what the earlier keys left.
    QString text;
    for (const char* k = keys; *k; ++k) {
        text += QLatin1Char(*k);
        int caret = int(text.size());
        COnlineBackUp::TypeTime(text, caret);
    }
    return text;
}

TEST(OnlineBackupTyping, TimesAreTypedAsHoursAndMinutes)
{
    // Traces: "9" typed first is refused; after "2" a 4 is refused; after "12" a third digit
    // brings a colon with it, "12:3"; a fifth digit is dropped once "HH:MM" is full; after "12" a
    // 7 is refused; a letter is dropped.
    EXPECT_EQ(TypeBackupTime("9"), QString());
    EXPECT_EQ(TypeBackupTime("24"), QStringLiteral("2"));
    EXPECT_EQ(TypeBackupTime("123"), QStringLiteral("12:3"));
    EXPECT_EQ(TypeBackupTime("12305"), QStringLiteral("12:30"));
    EXPECT_EQ(TypeBackupTime("127"), QStringLiteral("12"));
    EXPECT_EQ(TypeBackupTime("1a"), QStringLiteral("1"));
}

} // namespace
} // namespace kztest
