/*
 * Checks CFullMessageWindow, which pages the journal of stored message lines for one market at a
 * time. The fixture stores ten records, and each test calls InitTask only after gApp's market and
 * logon flags are set. Rows are then read back through GetRowText, PageLines and FullLines. Paging
 * keys, the offline filter, the export and copy menus, market tabs, colours, the download notice
 * and the saved grid-line setting are each driven through the window's key, menu and colour entry
 * points. MenuTyping answers the popup menus from a timer while they run, and AnsweredFileDialogs
 * answers the file dialogs and records each question asked.
 */
#include "StoredMessagesFixture.h"

#include "controls/CKPTabCtrl.h"
#include "msgwindows/CFullMessageWindow.h"
#include "msgwindows/CMessageOutput.h"
#include "support/FakeServices.h"
#include "shell/CUtilSession.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include "support/ColourBlocks.h"

namespace kztest {
namespace {

// Ten two-line messages of the lending market, one a minute, alternately of groups ORD and TRD.
class FullMessageWindowTest : public StoredMessagesFixture {
protected:
    // Rebuilt for every test and reset in TearDown before the fixture's own teardown, so the
    // window is gone before anything the fixture set up is closed.
    std::unique_ptr<CFullMessageWindow> wnd;

    void SetUp() override
    {
        StoredMessagesFixture::SetUp();
        for (int i = 0; i < 10; ++i) {
            // Times run from 10:00:00 to 10:09:00; odd records go to TRD and even ones to ORD,
            // which the filter test counts on.
            const std::string time = "10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00";
            StoreMessage(1, HostAt("15DEC2026", time.c_str()), i % 2 ? "TRD" : "ORD", "rec " + std::to_string(i), 2);
        }
        // Both the current and the message market are the lending market, yet neither market is
        // logged on; the market tests raise those flags themselves.
        gApp.m_nCurrentMarket = 1;
        g_nMessageMarket = 1;
        gApp.m_bMsgDownloadInProgress = 0;
        wnd = std::make_unique<CFullMessageWindow>();
        // Six rows hold three two-line records, so the opening page shows records 7 to 9.
        wnd->SetPageRows(6);
    }
    void TearDown() override
    {
        wnd.reset();
        // Tests raise these logon flags on the shared gApp; clearing them keeps the next test from
        // starting logged on.
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        gApp.m_bMsgDownloadInProgress = 0;
        StoredMessagesFixture::TearDown();
    }
    // Collects every row of the page, empty ones included, so a comparison also checks that unused
    // rows stay blank.
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < wnd->GetPageRows(); ++r)
            out.append(wnd->GetRowText(r));
        return out;
    }
};

TEST_F(FullMessageWindowTest, PagesRunThroughTheStoredLines)
{
    wnd->InitTask(0, 0);
    EXPECT_EQ(Rows(), (QStringList{"rec 7 line 0", "rec 7 line 1", "rec 8 line 0", "rec 8 line 1", "rec 9 line 0",
                                   "rec 9 line 1"}));
    wnd->OnKeyDown(Qt::Key_Home);
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("rec 0 line 0"));
    EXPECT_EQ(wnd->GetRowText(5), QStringLiteral("rec 2 line 1"));
    wnd->OnKeyDown(Qt::Key_PageUp); // already at the start
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("rec 0 line 0"));
    wnd->OnKeyDown(Qt::Key_PageDown);
    // Page Down moves the top from record 0 to record 2: the last record of one page heads the
    // next.
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("rec 2 line 0"));
    wnd->OnKeyDown(Qt::Key_PageUp);
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("rec 0 line 0"));
    wnd->OnKeyDown(Qt::Key_End);
    // End returns to the newest page, with its last line in the bottom row.
    EXPECT_EQ(wnd->GetRowText(5), QStringLiteral("rec 9 line 1"));
    wnd->OnKeyDown(Qt::Key_PageDown); // nothing after the newest
    EXPECT_EQ(wnd->GetRowText(5), QStringLiteral("rec 9 line 1"));
}

TEST_F(FullMessageWindowTest, AStoredLineHoldingWhatNoHostTextCarriesKeepsItsRowEmpty)
{
    // A line stored before such lines were refused on arrival.
    MESSAGE_LINE_RECORD r{};
    r.log_time = HostAt("15DEC2026", "10:10:00");
    r.seq_low = seq++;
    std::strncpy(r.category, "SYS", sizeof r.category);
    r.txn_code = 6501;
    r.line_count = 2;
    std::strcpy(r.lines[0], "10:10:00  M/C :1  <P\xA5\xA7\xB3:");
    std::strcpy(r.lines[1], "\t\tsecond line");
    r.stream = -1;
    ASSERT_EQ(db.AddMessageToLDB(&r, 1), 0);
    wnd->InitTask(0, 0);
    const QStringList rows = Rows();
    // The page holds records 8 and 9 and then the SYS record; the SYS record's first line holds
    // what no host text carries, so its row is blank while its second line still shows.
    EXPECT_EQ(rows.mid(2), (QStringList{"rec 9 line 0", "rec 9 line 1", "", "\t\tsecond line"}));
    // Nor does it reach what the window exports.
    for (const QString& line : wnd->FullLines())
        EXPECT_FALSE(line.contains(QStringLiteral("<P"))) << line.toStdString();
}

TEST_F(FullMessageWindowTest, ARecordThatDoesNotFitEndsThePage)
{
    // With five rows a third record would need two rows but only one is left, so the page holds
    // records 8 and 9, the fifth row stays empty and PageLines counts 4.
    wnd->SetPageRows(5);
    wnd->InitTask(0, 0);
    EXPECT_EQ(Rows(), (QStringList{"rec 8 line 0", "rec 8 line 1", "rec 9 line 0", "rec 9 line 1", ""}));
    EXPECT_EQ(wnd->PageLines().size(), 4);
}

TEST_F(FullMessageWindowTest, TheFilterDecidesWhatIsPaged)
{
    // Keeps only the TRD lines of ZORA, which are the odd records: the last page shows records 5,
    // 7 and 9, and FullLines holds their 10 lines.
    auto entry = std::make_unique<COffLineFilter::Filter>();
    std::strcpy(entry->strMarket, "ZORA");
    std::strcpy(entry->szCategory, "TRD");
    wnd->GetFilter().AddEntry(std::move(entry));
    wnd->InitTask(0, 0);
    EXPECT_EQ(Rows(), (QStringList{"rec 5 line 0", "rec 5 line 1", "rec 7 line 0", "rec 7 line 1", "rec 9 line 0",
                                   "rec 9 line 1"}));
    EXPECT_EQ(wnd->FullLines().size(), 10);
    // Closing the window drops the entries.
    wnd->CloseTask();
    EXPECT_TRUE(wnd->GetFilter().Entries().empty());
    // After CloseTask the filter is empty, so all 20 lines of the ten records come back.
    EXPECT_EQ(wnd->FullLines().size(), 20);
}

TEST_F(FullMessageWindowTest, ExportTakesThePageOrTheWholeJournal)
{
    const QString chosen = QDir(store.path()).filePath(QStringLiteral("full.txt"));
    // Every file dialog is answered with the chosen path and its question recorded, so both
    // exports write the same file.
    AnsweredFileDialogs files(chosen);
    wnd->InitTask(0, 0);
    wnd->OnMenuCommand(CFullMessageWindow::ExportPage);
    QFile page(chosen);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("rec 7 line 0\nrec 7 line 1\nrec 8 line 0\nrec 8 line 1\nrec 9 line 0\nrec 9 line 1\n"));
    // Closed before the second export rewrites the file, then reopened to read the new contents.
    page.close();
    wnd->OnMenuCommand(CFullMessageWindow::ExportFull);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The full export holds every stored line: 10 records of 2 lines each.
    EXPECT_EQ(page.readAll().count('\n'), 20);
    ASSERT_EQ(files.asked.size(), 2u);
    for (const auto& question : files.asked) {
        EXPECT_TRUE(question.save);
        EXPECT_TRUE(question.suggested.endsWith(QStringLiteral("FullMessageWindow DataExport.txt"))) << question.suggested.toStdString();
    }
}

// Keys typed into whichever menu is open, one a turn, as a person reads and types; what each
// menu offered is kept.
class MenuTyping {
public:
    // Every 20 ms the timer looks at the open popup, records its items with disabled ones marked,
    // and types the next key only when the menu differs from the last one recorded; once the keys
    // run out it does nothing, and the timer stops when the object is destroyed at the end of its
    // scope.
    explicit MenuTyping(QList<int> keys) : m_Keys(std::move(keys))
    {
        m_Timer.setInterval(20);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || m_Keys.isEmpty())
                return;
            QStringList items;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    items.append(a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (grey)")));
            if (!m_Menus.isEmpty() && m_Menus.last() == items)
                return; // the key just typed has not changed the menu yet
            m_Menus.append(items);
            QTest::keyClick(menu, static_cast<Qt::Key>(m_Keys.takeFirst()));
        });
        m_Timer.start();
    }
    const QList<QStringList>& Menus() const { return m_Menus; }

private:
    QList<int> m_Keys;
    QList<QStringList> m_Menus;
    QTimer m_Timer;
};

TEST_F(FullMessageWindowTest, ExportAndCopyKeysOfferTheirMenusAndTakeTheSelection)
{
    const QString chosen = QDir(store.path()).filePath(QStringLiteral("chosen.txt"));
    AnsweredFileDialogs files(chosen);
    wnd->resize(600, 300);
    wnd->show();
    wnd->SetPageRows(6); // the page the rows below are counted on
    wnd->InitTask(0, 0);
    // Rows 2 and 3 are record 8's two lines, which the Selection export must write.
    wnd->SelectRows(2, 3);
    {
        // Typed on the lines, as the window gives them the focus.
        MenuTyping typing({Qt::Key_E, Qt::Key_S});
        auto* lines = wnd->findChild<QTableWidget*>();
        ASSERT_NE(lines, nullptr);
        // The menu runs while the key is handled and the timer types into it meanwhile; the
        // assertions that follow rely on both menus having been recorded and closed once keyClick
        // returns.
        QTest::keyClick(lines, Qt::Key_E);
        ASSERT_EQ(typing.Menus().size(), 2);
        EXPECT_EQ(typing.Menus()[0], QStringList{QStringLiteral("&Export")});
        EXPECT_EQ(typing.Menus()[1], (QStringList{"&Full", "&Selection", "&Page"}));
    }
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("rec 8 line 0\nrec 8 line 1\n"));
    ASSERT_EQ(files.asked.size(), 1u);

    QApplication::clipboard()->clear();
    {
        MenuTyping typing({Qt::Key_C, Qt::Key_P});
        // C opens a Copy menu and P copies the whole page rather than the selection, so the
        // clipboard gets records 7 to 9.
        wnd->OnKeyDown(Qt::Key_C);
        ASSERT_EQ(typing.Menus().size(), 2);
        EXPECT_EQ(typing.Menus()[0], QStringList{QStringLiteral("&Copy")});
    }
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("rec 7 line 0"))) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("rec 9 line 1")));

    // Without a selection the export menu greys its Selection entry; Esc leaves it untouched.
    wnd->SelectRows(-1, -1);
    {
        // Two Escapes close the submenu and then the top menu without a choice, so no file dialog
        // is asked.
        MenuTyping typing({Qt::Key_E, Qt::Key_Escape, Qt::Key_Escape});
        wnd->OnKeyDown(Qt::Key_E);
        ASSERT_GE(typing.Menus().size(), 2);
        EXPECT_EQ(typing.Menus()[1], (QStringList{"&Full", "&Selection (grey)", "&Page"}));
    }
    // Still only the one question of the Selection export above.
    EXPECT_EQ(files.asked.size(), 1u);
}

// The market of the last message handled is shown only while it is logged on; otherwise the
// market in front.
TEST_F(FullMessageWindowTest, AMarketNotLoggedOnGivesWayToTheMarketInFront)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    g_nMessageMarket = 0;
    // Message market 0 is not logged on, so the window falls back to market 1, the market in
    // front.
    wnd->InitTask(0, 0);
    EXPECT_EQ(wnd->GetMarket(), 1);
    EXPECT_EQ(wnd->GetRowText(5), QStringLiteral("rec 9 line 1"));
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    wnd->InitTask(0, 0);
    EXPECT_EQ(wnd->GetMarket(), 0);
}

TEST_F(FullMessageWindowTest, MarketsSwitchOnlyBetweenLoggedOnOnes)
{
    wnd->InitTask(0, 0);
    // N moves to the next logged-on market; with none logged on, or with only the shown one, the
    // market stays 1.
    wnd->OnKeyDown(Qt::Key_N); // nothing logged on: the window stays as it is
    EXPECT_EQ(wnd->GetMarket(), 1);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    wnd->OnKeyDown(Qt::Key_N);
    EXPECT_EQ(wnd->GetMarket(), 1);
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    wnd->OnKeyDown(Qt::Key_N);
    EXPECT_EQ(wnd->GetMarket(), 0);
    EXPECT_EQ(wnd->GetRowText(0), QString()) << "no capital-market line is stored";
}

// A page is as many whole lines as the list's height holds: the newest lines fill it, and no
// row lies out of sight under the list's lower edge.
TEST_F(FullMessageWindowTest, APageFillsTheListsHeightWithWholeLines)
{
    for (int height : {160, 300, 700}) {
        SCOPED_TRACE(height);
        wnd->resize(600, height);
        wnd->show();
        QApplication::processEvents();
        wnd->InitTask(0, 0);
        auto* lines = wnd->findChild<QTableWidget*>();
        ASSERT_NE(lines, nullptr);
        // Integer division drops any partly visible row, so the page never reaches under the
        // list's lower edge.
        const int viewport = lines->viewport()->height();
        const int rowHeight = lines->rowHeight(0);
        ASSERT_GT(rowHeight, lines->fontMetrics().height()) << "a line's letters fit its row";
        EXPECT_EQ(wnd->GetPageRows(), viewport / rowHeight);
        EXPECT_EQ(lines->rowCount(), wnd->GetPageRows());
        // The last page: the newest record's lines are on it, and every row in sight that the
        // stored lines can fill is filled.
        const int rows = wnd->GetPageRows();
        // Records are two lines and one that does not fit ends the page, so only an even count
        // fills, capped at the 20 stored lines: 7 rows give 6 filled rows, ending with record 9's
        // second line.
        const int filled = std::min(20, rows - rows % 2);
        EXPECT_EQ(wnd->GetRowText(filled - 1), QStringLiteral("rec 9 line 1"));
        for (int r = 0; r < filled; ++r)
            EXPECT_FALSE(wnd->GetRowText(r).isEmpty()) << "row " << r;
        EXPECT_EQ(lines->verticalScrollBar()->maximum(), 0) << "the page needs no scrolling";
    }
}

// One tab per logged-on market in market order, each in the window's own colours, the shown
// market's tab selected.
TEST_F(FullMessageWindowTest, MarketTabsFollowTheLoggedOnMarketsInTheWindowsColours)
{
    wnd->resize(600, 300);
    // Distinct back and text colours, so the tab colours can be traced to these two fields.
    wnd->m_Colours.clrBack = 0x123456;
    wnd->m_Colours.clrText = 0x00FF00;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    wnd->InitTask(0, 0);
    CKPTabCtrl* tabs = wnd->GetTabs();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("ZORA"));
    EXPECT_EQ(wnd->GetTabMarket(0), 1);
    // A tab index past the last tab has no market and gives -1.
    EXPECT_EQ(wnd->GetTabMarket(1), -1);
    EXPECT_EQ(tabs->width(), 52) << "about 63 pixels a market, less 10";

    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    wnd->InitTask(0, 0);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("CM"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("ZORA"));
    EXPECT_EQ(wnd->GetTabMarket(0), 0);
    EXPECT_EQ(wnd->GetTabMarket(1), 1);
    EXPECT_EQ(tabs->currentIndex(), 1) << "the lending market is shown";
    // The tab strip widens with the number of markets: 52 pixels for one, 115 for two.
    EXPECT_EQ(tabs->width(), 115);
    // The tabs sit 35 pixels above the window's bottom edge.
    EXPECT_EQ(tabs->y(), wnd->height() - 35);
    for (int tab = 0; tab < 2; ++tab) {
        ASSERT_TRUE(tabs->HasTabColor(tab));
        EXPECT_EQ(tabs->GetTabColor(tab).bk, 0x123456u);
        EXPECT_EQ(tabs->GetTabColor(tab).text, 0x00FF00u);
    }
    wnd->OnKeyDown(Qt::Key_N);
    EXPECT_EQ(tabs->currentIndex(), 0) << "the tab follows the market";
}

// The colour-changed message takes the record into the lines, their grid lines and the tabs.
TEST_F(FullMessageWindowTest, AppliedColoursReachTheLinesTheGridLinesAndTheTabs)
{
    // Compile-time check that the colour record for this window type is exactly the size of
    // COLOR_FULLMSGDISPLAY.
    static_assert(ColourRecordBytes(CFullMessageWindow::kWindowType) == sizeof(COLOR_FULLMSGDISPLAY));
    ASSERT_TRUE(wnd->CreateEndpoint());
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    wnd->InitTask(0, 0);
    const auto c = DistinctColours<COLOR_FULLMSGDISPLAY>();
    // Both grid states are checked: with grid lines on, the style sheet carries the grid-line
    // colour; with them off, it carries the back colour instead.
    for (bool grid : {false, true}) {
        if (wnd->IsGridShown() != grid)
            wnd->OnMenuCommand(CFullMessageWindow::GridLines);
        ApplyColourRecord(*wnd, *wnd, c);
        auto* lines = wnd->findChild<QTableWidget*>();
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->palette().color(QPalette::Base), AsQColor(c.clrBack));
        EXPECT_EQ(lines->palette().color(QPalette::Text), AsQColor(c.clrText));
        EXPECT_TRUE(lines->styleSheet().contains(AsQColor(grid ? c.clrGridLines : c.clrBack).name())) << grid;
        ASSERT_TRUE(wnd->GetTabs()->HasTabColor(0));
        EXPECT_EQ(wnd->GetTabs()->GetTabColor(0).bk, c.clrBack);
        EXPECT_EQ(wnd->GetTabs()->GetTabColor(0).text, c.clrText);
    }
    // The endpoint created at the start is destroyed here, before the window object itself.
    wnd->DestroyWindow();
}

TEST_F(FullMessageWindowTest, ADownloadShowsOnlyItsNotice)
{
    gApp.m_bMsgDownloadInProgress = 1;
    // While a download is in progress the page is only the centred notice, and Home does not page
    // it away.
    wnd->InitTask(0, 0);
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("Full Message Display - Download in Progress"));
    EXPECT_TRUE(wnd->IsRowCentred(0));
    wnd->OnKeyDown(Qt::Key_Home);
    EXPECT_EQ(wnd->GetRowText(0), QStringLiteral("Full Message Display - Download in Progress"));
}

TEST_F(FullMessageWindowTest, GridLinesStayAsSavedOverLoads)
{
    wnd->LoadSettings();
    EXPECT_FALSE(wnd->IsGridShown()) << "a new user starts without grid lines";
    // Two rounds toggle the setting on and then off; each state is saved, read by a fresh window,
    // and read again by this one.
    for (int round = 0; round < 2; ++round) {
        wnd->OnMenuCommand(CFullMessageWindow::GridLines);
        const bool shown = wnd->IsGridShown();
        ASSERT_TRUE(wnd->SaveSettings(0));
        CFullMessageWindow other;
        other.LoadSettings();
        EXPECT_EQ(other.IsGridShown(), shown);
        wnd->LoadSettings();
        EXPECT_EQ(wnd->IsGridShown(), shown) << "round " << round;
    }
}

} // namespace
} // namespace kztest
