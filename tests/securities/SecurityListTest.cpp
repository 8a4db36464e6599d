// The security list: its search modes and filters, the rows and texts they give, the current
// security, rows from a market watch, sorting, printing, keys; and the portfolio half: saving
// (one portfolio at a time, a failed save keeps the old one), moving, removing, deleting, the
// exchange-defined portfolios of the host's replies and the free-float guard.
#include "securities/CSecurityList.h"
#include "securities/CSecurityPrint.h"
#include "controls/CKPOleDropTarget.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/WindowTypes.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/SessionCoreView.h"
#include "support/RecordingWindow.h"

#include "SecuritiesFixture.h"
#include "SecuritiesService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::HostPortfolioEntry;
using testhost::SecuritiesService;

namespace {

// Each test gets a reset application, an in-memory store with five securities, a recording network
// window and one open list. TearDown checks that every global block allocated meanwhile has been
// freed.
class SecurityListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        InstallSessionCoreView();
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        // The previous store is kept so that TearDown can put it back.
        m_old = GetKovaPlusDB();
        // The store must be installed before Open, because Open fills the instrument combo from
        // it: ALL plus the two instruments set below gives the three entries the first test
        // expects.
        SetKovaPlusDB(&m_db);
        // The free-float table outlives a list. It is cleared here and in TearDown, so a table
        // loaded by one test never lets another test's save through.
        CSecurityList::ClearFreeFloat();
        // INDEX is left out of the instruments, so the index token below never gets an instrument
        // entry in the combo.
        m_db.instruments = {{"EQUITY", 1}, {"SLBINS", 201}};
        // The last three one-character flags are the eligibility of markets N, O and D. '1' is
        // eligible: for ALPHA the ELIGIBLE filter gives ALPHA:N and ALPHA:D, but not ALPHA:O.
        Security(11, "EQUITY", "ALPHA", "EQ", "ALPHA LTD", "1", "0", "1", "INE000A01001");
        Security(12, "EQUITY", "BETA", "EQ", "BETA CORP", "0", "1", "1", "INE000B01001");
        // ZALPHA shares ALPHA's ISIN, so an ISIN search returns both. Its expiry is later than
        // ZBETA's (1000000000 against 900000000), so sorting by date puts ZBETA first.
        Security(150001, "SLBINS", "ZALPHA", "SL", "ALPHA LENDING", "1", "1", "1", "INE000A01001").expiry_date = 1000000000;
        Security(150002, "SLBINS", "ZBETA", "SL", "BETA LENDING", "0", "1", "1", "INE000Z01001").expiry_date = 900000000;
        // The index token has an empty ISIN. No search in these tests ever lists it.
        Security(26500, "INDEX", "NIZEX", "XX", "NIZEX INDEX", "1", "1", "1", "");
        m_net.CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        // This is the baseline that TearDown compares the live block count against.
        m_blocks = kz::LiveBlockCount();
        // Open hands out the single instance. A second Open while it lives returns nullptr.
        m_list = CSecurityList::Open();
        ASSERT_NE(m_list, nullptr);
    }
    void TearDown() override
    {
        // The Escape test closes the list itself, so the delete only happens when an instance is
        // still alive.
        if (CSecurityList* l = CSecurityList::Instance())
            delete l;
        // Posted work is drained before the network window and store go away, so that no queued
        // handler reaches them afterwards.
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        CSecurityList::ClearFreeFloat();
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    // This adds a record to the store and returns a reference to it, so that callers can set
    // further fields such as expiry_date. Only the first character of n, o and d is used.
    ldb_security_info& Security(int32_t token, const char* instrument, const char* symbol, const char* series, const char* name,
                                const char* n, const char* o, const char* d, const char* isin)
    {
        ldb_security_info& s = m_db.Add(token, instrument, symbol, series);
        std::strcpy(s.company_name, name);
        std::strcpy(s.isin, isin);
        s.market[0].eligibility = n[0];
        s.market[1].eligibility = o[0];
        s.market[2].eligibility = d[0];
        return s;
    }
    // A missing cell gives an empty string, so every column has one entry per row and columns from
    // the same list line up by index.
    QStringList Column(int listId, int column) const
    {
        QStringList out;
        QTableWidget* list = m_list->List(listId);
        for (int r = 0; r < list->rowCount(); ++r)
            out << (list->item(r, column) ? list->item(r, column)->text() : QString());
        return out;
    }
    // "SYMBOL:letter" of each row.
    QStringList Rows(int listId = CSecurityList::IDC_SECURITIES) const
    {
        QStringList out;
        // Column 2 holds the symbol and column 0 the market letter; this is the layout that
        // RowTextsAndNothingFound spells out.
        const QStringList symbols = Column(listId, 2), letters = Column(listId, 0);
        for (int i = 0; i < symbols.size(); ++i)
            out << symbols[i] + QLatin1Char(':') + letters[i];
        return out;
    }
    // All four filters are written on every call, so a filter from an earlier search never carries
    // over. The empty default name means no name filter.
    void Search(const char* instrument, const char* market = "ALL", const char* eligibility = "ALL", const char* name = "")
    {
        m_list->InstrumentCombo()->setCurrentText(QString::fromLatin1(instrument));
        m_list->BookTypeCombo()->setCurrentText(QString::fromLatin1(market));
        m_list->EligibilityCombo()->setCurrentText(QString::fromLatin1(eligibility));
        m_list->NameEdit()->setText(QString::fromLatin1(name));
        m_list->OnSearch();
    }
    // The selection is replaced, not extended. Only the securities list gets the click handler,
    // which publishes the current security; portfolio-list selections are read later by OnRemove.
    void SelectRows(int listId, std::initializer_list<int> rows)
    {
        QTableWidget* list = m_list->List(listId);
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (listId == CSecurityList::IDC_SECURITIES)
            m_list->OnSecurityListClick();
    }
    // The reply is posted as session 1's data block and pumped, so the list has handled it before
    // the caller checks anything.
    void Deliver(const Bytes& reply)
    {
        gApp.m_Utility.PostBlockToWindow(m_list, static_cast<u16>(WM_DATA_BLOCK), 1, reply.data(), i16(reply.size()));
        PumpAll();
    }
    // Type 'U' is used for user portfolios and 'E' for exchange-defined ones. The update_time of
    // an 'E' record is what a portfolio request later carries, for example 500 here.
    static ldb_portf_info Record(const char* name, char type, uint32_t token, int16_t marketType, uint32_t time = 0)
    {
        ldb_portf_info p{};
        std::strcpy(p.name, name);
        p.type = type;
        p.token = token;
        p.market_type = marketType;
        p.update_time = time;
        return p;
    }
    // Each stored row with this name becomes "type:token:market_type", in store order. For
    // example, a user row for token 11 in market 1 reads "U:11:1".
    std::vector<std::string> Stored(const char* name) const
    {
        std::vector<std::string> out;
        for (const auto& p : m_db.portfolios)
            if (std::strcmp(p.name, name) == 0)
                out.push_back(std::string(1, p.type) + ":" + std::to_string(p.token) + ":" + std::to_string(p.market_type));
        return out;
    }

    CKovaPlusDB* m_old = nullptr;
    SecuritiesDb m_db;
    RecordingWindow m_net;
    // This records every message box shown and supplies the queued answers.
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    CSecurityList* m_list = nullptr;
};

// Only one list may exist at a time. Print stays disabled until a search finds rows, and the ISIN
// edit stays disabled until the ISIN check is set.
TEST_F(SecurityListTest, OnlyOneListAndItOffersTheLendingMarket)
{
    EXPECT_EQ(CSecurityList::Open(), nullptr);
    EXPECT_EQ(m_list->BookTypeCombo()->count(), 4);
    EXPECT_EQ(m_list->EligibilityCombo()->itemText(2), QStringLiteral("NOT ELIGIBLE"));
    EXPECT_EQ(m_list->InstrumentCombo()->itemText(0), QStringLiteral("ALL"));
    // The store's instruments follow, whatever status its full walk reports.
    ASSERT_EQ(m_list->InstrumentCombo()->count(), 3);
    EXPECT_EQ(m_list->InstrumentCombo()->itemText(2), QStringLiteral("SLBINS"));
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_PRINT)->isEnabled());
    EXPECT_FALSE(m_list->IsinEdit()->isEnabled());
}

TEST_F(SecurityListTest, SearchModesAndFilters)
{
    struct Case {
        const char* name;
        const char* instrument;
        const char* market;
        const char* eligibility;
        QStringList rows;
    };
    // Worked through the flags: each equity gives one row per market N, O and D, while a lending
    // token gives only N. ELIGIBLE keeps ALPHA N and D, BETA O and D, and ZALPHA N. ZBETA is not
    // eligible in N, so it drops out.
    const Case cases[] = {
        {"everything", "ALL", "ALL", "ALL",
         {"ALPHA:N", "ALPHA:O", "ALPHA:D", "BETA:N", "BETA:O", "BETA:D", "ZALPHA:N", "ZBETA:N"}},
        {"normal market", "ALL", "NORMAL", "ALL", {"ALPHA:N", "BETA:N", "ZALPHA:N", "ZBETA:N"}},
        {"odd lot: lending tokens left out", "ALL", "ODDLOT", "ALL", {"ALPHA:O", "BETA:O"}},
        {"eligible only; a lending token stops after N", "ALL", "ALL", "ELIGIBLE",
         {"ALPHA:N", "ALPHA:D", "BETA:O", "BETA:D", "ZALPHA:N"}},
        {"not eligible", "ALL", "ALL", "NOT ELIGIBLE", {"ALPHA:O", "BETA:N", "ZBETA:N"}},
        {"one instrument, any market: lending tokens give N only", "SLBINS", "ODDLOT", "ALL", {"ZALPHA:N", "ZBETA:N"}},
    };
    // The status count must equal the number of rows in every case, so the status is rebuilt on
    // each search.
    for (const Case& c : cases) {
        Search(c.instrument, c.market, c.eligibility);
        EXPECT_EQ(Rows(), c.rows) << c.name;
        EXPECT_EQ(m_list->StatusText(), QStringLiteral("%1 records found.").arg(c.rows.size())) << c.name;
    }
}

// The expected columns are market letter, instrument, symbol, series, date, name, eligibility text
// and ISIN. The date column is only checked for being non-empty.
TEST_F(SecurityListTest, RowTextsAndNothingFound)
{
    Search("SLBINS", "ALL", "ALL", "ALPHA");
    ASSERT_EQ(m_list->List(CSecurityList::IDC_SECURITIES)->rowCount(), 1);
    const QStringList expected{"N", "SLBINS", "ZALPHA", "SL", "", "ALPHA LENDING", "ELIGIBLE", "INE000A01001"};
    for (int c = 0; c < 8; ++c) {
        if (c != 4) {
            EXPECT_EQ(Column(CSecurityList::IDC_SECURITIES, c)[0], expected[c]) << c;
        }
    }
    EXPECT_FALSE(Column(CSecurityList::IDC_SECURITIES, 4)[0].isEmpty());
    EXPECT_TRUE(m_list->Button(CSecurityList::IDC_PRINT)->isEnabled());

    // The name filter is case-sensitive. An empty result also disables Print and Select All.
    Search("ALL", "ALL", "ALL", "alpha");
    EXPECT_EQ(m_list->List(CSecurityList::IDC_SECURITIES)->rowCount(), 0) << "names match with their case";
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("No records found."));
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_PRINT)->isEnabled());
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_SELECT_ALL)->isEnabled());
    // The typed name reaches the database as typed, quotes and wildcards included.
    Search("ALL", "ALL", "ALL", "A'%_\"; --");
    EXPECT_EQ(m_db.namesAsked.back(), "A'%_\"; --");
}

// In ISIN mode the lending token ZALPHA gets all three markets, and the NOT ELIGIBLE choice has no
// effect. Without ISIN mode, NOT ELIGIBLE alone would give only ALPHA:O for this ISIN.
TEST_F(SecurityListTest, IsinGivesThreeRowsWhateverTheFiltersAndTodaysListingSkipsLendingAndIndexTokens)
{
    m_list->IsinCheck()->setChecked(true);
    m_list->OnIsinCheck();
    EXPECT_TRUE(m_list->IsinEdit()->isEnabled());
    EXPECT_FALSE(m_list->NameEdit()->isEnabled());
    m_list->IsinEdit()->setText(QStringLiteral("INE000A01001"));
    m_list->EligibilityCombo()->setCurrentText(QStringLiteral("NOT ELIGIBLE"));
    m_list->OnSearch();
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "ALPHA:O", "ALPHA:D", "ZALPHA:N", "ZALPHA:O", "ZALPHA:D"}));

    m_list->IsinCheck()->setChecked(false);
    m_list->OnIsinCheck();
    m_list->TodaysListingCheck()->setChecked(true);
    m_list->OnTodaysListingCheck();
    // The first search only shows which listing date the list asks for. The tokens are then dated
    // with it and searched again.
    m_list->OnSearch();
    EXPECT_NE(m_db.listingToday, 0u);
    for (int32_t token : {11, 12, 150001, 26500})
        m_db.securities[token].listing_date = m_db.listingToday;
    m_list->OnSearch();
    // ZALPHA and the index are dated today but still missing, and ZBETA is not dated today. The
    // equity rows are the eligible ones, even though the combo still reads NOT ELIGIBLE from
    // above.
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "ALPHA:D", "BETA:O", "BETA:D"}));
}

// Row 2 of the NORMAL search is ZALPHA:N. The published record holds NUL-terminated texts, and
// they are read here at offsets 0, 2, 9, 20 and 35.
TEST_F(SecurityListTest, SelectionPublishesTheCurrentSecurityAndSetToMarketWatchNeedsOne)
{
    Search("ALL", "NORMAL");
    m_list->OnSecuritiesToMarketWatch();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("No Securities Selected"));
    SelectRows(CSecurityList::IDC_SECURITIES, {2});
    unsigned char record[52] = {};
    CUtility::GetSessionSecurityRecord(record);
    const char* text = reinterpret_cast<const char*>(record);
    EXPECT_STREQ(text, "N");
    EXPECT_STREQ(text + 2, "SLBINS");
    EXPECT_STREQ(text + 9, "ZALPHA");
    EXPECT_STREQ(text + 20, "SL");
    EXPECT_STREQ(text + 35, "-1");
    EXPECT_TRUE(m_list->Button(CSecurityList::IDC_SET_TO_MW)->isEnabled());
    // Clearing the selection also disables Set to Market Watch, so the button follows the
    // selection.
    m_list->OnClearAll();
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_SET_TO_MW)->isEnabled());
}

// Rows from a market watch go in before the search rows. A series of "XX" is shown as an empty
// cell.
TEST_F(SecurityListTest, RowsFromAMarketWatchGoFirstAndSortingByDatePutsUndatedFirst)
{
    Search("SLBINS");
    m_list->AddWatchRows({{11, "N", "EQUITY", "ALPHA", "EQ", "-1", "ALPHA LTD"}, {12, "N", "EQUITY", "BETA", "XX", "-1", "BETA CORP"}});
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "BETA:N", "ZALPHA:N", "ZBETA:N"}));
    EXPECT_EQ(Column(CSecurityList::IDC_SECURITIES, 3)[1], QString());
    EXPECT_EQ(m_list->RowOf(CSecurityList::IDC_SECURITIES, 1).token, 12);
    // Column 4 sorts by date. The undated watch rows come first, then ZBETA (900000000) before
    // ZALPHA (1000000000). Sorting by column 2 then restores symbol order.
    m_list->SortList(CSecurityList::IDC_SECURITIES, 4);
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "BETA:N", "ZBETA:N", "ZALPHA:N"}));
    m_list->SortList(CSecurityList::IDC_SECURITIES, 2);
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "BETA:N", "ZALPHA:N", "ZBETA:N"}));
}

// Printing an empty list gives only a status message and no job.
TEST_F(SecurityListTest, PrintLinesOfBothLists)
{
    m_list->PrintList(CSecurityList::IDC_SECURITIES);
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("No Data avilable for Printing"));
    std::strcpy(m_db.securities[11].company_name, "A VERY LONG COMPANY NAME");
    Search("EQUITY", "NORMAL");
    kztest::RecordedPrinting printing;
    std::vector<CSecurityPrint::Job> jobs;
    // There are three lines: the heading plus the two rows of the EQUITY NORMAL search, ALPHA and
    // BETA. The long name is printed in full after the fixed-width columns.
    m_list->PrintList(CSecurityList::IDC_SECURITIES);
    jobs = kztest::PrintedJobs(printing);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral(" Security List Print Info"));
    EXPECT_EQ(jobs[0].closing, QStringLiteral("End of Report"));
    ASSERT_EQ(jobs[0].lines.size(), 3);
    EXPECT_EQ(jobs[0].lines[0], QStringLiteral("Mkt   Instr       Symbol          Ser     Settlement Date         Security Name     "));
    EXPECT_EQ(jobs[0].lines[1], QStringLiteral("N     EQUITY      ALPHA           EQ                       A VERY LONG COMPANY NAME"));

    // A portfolio can be printed before it is saved. Its title carries the typed name, and its
    // lines use wider columns than the securities print.
    m_list->PortfolioCombo()->setEditText(QStringLiteral("MINE"));
    SelectRows(CSecurityList::IDC_SECURITIES, {0});
    m_list->OnMove();
    m_list->PrintList(CSecurityList::IDC_PORTFOLIO);
    jobs = kztest::PrintedJobs(printing);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].title, QStringLiteral(" Portfolio List Print Info") + QString(16, QLatin1Char(' ')) + QStringLiteral("     PORTFOLIO : MINE"));
    EXPECT_EQ(jobs[1].lines[1], QStringLiteral("N         EQUITY          ALPHA               EQ                               "));
}

TEST_F(SecurityListTest, DraggedRowsCarryTheirKindAndTheDialogTakesThemIntoThePortfolio)
{
    // The drop target serves the portfolio list. Whether a drop is taken depends only on the mime
    // text, so of the two texts below only the first is accepted.
    CKPOleDropTarget* target = m_list->DropTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_pTargetWnd, m_list->List(CSecurityList::IDC_PORTFOLIO));
    QMimeData rows, watchRows;
    rows.setText(QStringLiteral("39"));
    watchRows.setText(QStringLiteral("7"));
    EXPECT_TRUE(target->IsAcceptable(&rows));
    EXPECT_FALSE(target->IsAcceptable(&watchRows));
    Search("ALL", "NORMAL");
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 1});
    // The drag image holds one line per selected row, so two rows make it taller than one.
    const QPixmap two = m_list->DragImage();
    SelectRows(CSecurityList::IDC_SECURITIES, {0});
    EXPECT_GT(two.height(), m_list->DragImage().height()) << "one line per selected row";
}

TEST_F(SecurityListTest, KeysStartOrdersAndEscCloses)
{
    kztest::RecordedOrders orders;
    // F1 and F2 each start an order, with side 1 and side 2 respectively.
    QTest::keyClick(m_list, Qt::Key_F1);
    QTest::keyClick(m_list, Qt::Key_F2);
    ASSERT_EQ(orders.started.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The record names no security: the initiator reads it from the list's first selected row.
        EXPECT_EQ(orders.started[i].nSide, i + 1);
        EXPECT_EQ(orders.started[i].nMode, 5) << "an order entry; the initiator drops mode 7";
        EXPECT_EQ(orders.started[i].nSource, 7);
        EXPECT_EQ(orders.started[i].szSymbol[0], '\0');
    }
    QTest::keyClick(m_list, Qt::Key_Escape);
    PumpAll();
    // The close ends with a deferred delete. It is flushed before checking that the instance and
    // the task entry are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CSecurityList::Instance(), nullptr);
    EXPECT_EQ(gApp.GetTaskCount(CSecurityList::kWindowType), 0);
}

// Moving with nothing selected only sets a status. With the name MINE typed, rows 0 and 2 go to
// the portfolio list first.
TEST_F(SecurityListTest, MovingSkipsRowsAlreadyThereAndRemoveTakesTheSelectedOnes)
{
    Search("ALL", "NORMAL");
    m_list->PortfolioCombo()->setEditText(QStringLiteral("MINE"));
    m_list->OnMove();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("No Security has been selected"));
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 2});
    m_list->OnMove();
    // Move All appends the remaining BETA and ZBETA and skips ALPHA and ZALPHA, which are already
    // there, so earlier rows keep their places.
    m_list->OnMoveAll();
    EXPECT_EQ(Rows(CSecurityList::IDC_PORTFOLIO), (QStringList{"ALPHA:N", "ZALPHA:N", "BETA:N", "ZBETA:N"}));
    SelectRows(CSecurityList::IDC_PORTFOLIO, {0, 1, 3});
    // Removing rows 0, 1 and 3 leaves only BETA. A second remove finds nothing selected, and its
    // status message differs in case from the move message.
    m_list->OnRemove();
    EXPECT_EQ(Rows(CSecurityList::IDC_PORTFOLIO), (QStringList{"BETA:N"}));
    m_list->OnRemove();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("No security has been selected"));
}

// The trailing spaces of "MINE  " are trimmed before storing. Both rows are stored as user rows
// with market type 1.
TEST_F(SecurityListTest, SavingNewAndExistingPortfolios)
{
    Search("ALL", "NORMAL");
    m_list->PortfolioCombo()->setEditText(QStringLiteral("MINE  "));
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 2});
    m_list->OnMove();
    m_list->OnSavePortfolio();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Portfolio has been Saved"));
    EXPECT_EQ(Stored("MINE"), (std::vector<std::string>{"U:11:1", "U:150001:1"}));
    EXPECT_EQ(m_list->PortfolioCombo()->count(), 1);
    EXPECT_EQ(m_list->PortfolioCombo()->currentText(), QStringLiteral("MINE"));

    // Saving under an existing user name replaces its rows rather than adding to them. The combo
    // keeps a single MINE entry.
    m_list->OnRemoveAll();
    SelectRows(CSecurityList::IDC_SECURITIES, {1});
    m_list->OnMove();
    m_list->OnSavePortfolio();
    EXPECT_EQ(Stored("MINE"), (std::vector<std::string>{"U:12:1"}));
    EXPECT_EQ(m_list->PortfolioCombo()->count(), 1) << "no second entry";
}

// The cases are refused in order: empty name, one-character name, a name already used (here by an
// exchange portfolio), and KESTA. KESTA is refused by a message box, since the free-float table is
// empty. The store keeps only its one record.
TEST_F(SecurityListTest, RefusedSaves)
{
    m_db.portfolios.push_back(Record("NIZEX", 'E', 11, 1, 500));
    Search("ALL", "NORMAL");
    SelectRows(CSecurityList::IDC_SECURITIES, {0});
    m_list->OnMove();
    struct Case { const char* name; const char* status; bool box; };
    const Case cases[] = {
        {"", "No Record has been selected", false},
        {"Q", "Invalid Portfolio Name. Should be more than One Character", false},
        {"NIZEX", "Portfolio already exists", false},
        {"KESTA", "", true},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        m_list->PortfolioCombo()->setEditText(QString::fromLatin1(c.name));
        m_list->OnSavePortfolio();
        if (c.box)
            EXPECT_EQ(m_boxes.texts(), (std::vector<QString>{"Free float factor is not available for all/any of the constituents"})) << c.name;
        else
            EXPECT_EQ(m_list->StatusText(), QString::fromLatin1(c.status)) << c.name;
    }
    EXPECT_EQ(m_db.portfolios.size(), 1u);
    EXPECT_EQ(Stored("NIZEX"), (std::vector<std::string>{"E:11:1"}));
}

// The store fails after two adds while three rows are being saved. The two rows MINE had before
// the save are still what the store holds.
TEST_F(SecurityListTest, AFailedSaveKeepsThePreviousPortfolio)
{
    m_db.portfolios = {Record("MINE", 'U', 12, 1), Record("MINE", 'U', 150002, 1)};
    Search("ALL", "NORMAL");
    m_list->PortfolioCombo()->setEditText(QStringLiteral("MINE"));
    m_list->OnRemoveAll();
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 1, 2});
    m_list->OnMove();
    m_db.addsBeforeFailure = 2;
    m_list->OnSavePortfolio();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Portfolio could not be saved"));
    EXPECT_EQ(Stored("MINE"), (std::vector<std::string>{"U:12:1", "U:150002:1"}));
}

// Opening the QFile WriteOnly truncates it, so the second write replaces the heading-only file.
TEST_F(SecurityListTest, FreeFloatTableGuardsTheIndexPortfolios)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FreeFloat.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Token|Name|Factor\n");
    file.close();
    EXPECT_TRUE(CSecurityList::LoadFreeFloat(path));
    double factor = 0;
    // A file holding only the heading still loads, but finds nothing.
    EXPECT_FALSE(CSecurityList::LookupFreeFloat(11, factor)) << "a heading alone gives an empty table";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The 150001 line has an extra field and still loads, giving 0.7 from its last field. Token 11
    // appears twice, and the second line's 0.55 is the one kept.
    file.write("Token|Name|Factor\n11|ALPHA|0.45\n150001|ZALPHA|x|0.7\n11|ALPHA|0.55\n");
    file.close();
    EXPECT_TRUE(CSecurityList::LoadFreeFloat(path));
    ASSERT_TRUE(CSecurityList::LookupFreeFloat(11, factor));
    EXPECT_DOUBLE_EQ(factor, 0.55) << "a later line wins";
    ASSERT_TRUE(CSecurityList::LookupFreeFloat(150001, factor));
    EXPECT_DOUBLE_EQ(factor, 0.7);

    // With factors for both rows, KESTA now saves. The earlier MINE saves went through with an
    // empty table, so the guard depends on the name.
    Search("ALL", "NORMAL");
    m_list->PortfolioCombo()->setEditText(QStringLiteral("KESTA"));
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 2});
    m_list->OnMove();
    m_list->OnSavePortfolio();
    EXPECT_EQ(Stored("KESTA"), (std::vector<std::string>{"U:11:1", "U:150001:1"}));
}

// Deleting is refused for an exchange portfolio and for a name the store lacks. A user portfolio
// asks first, and the IDNO answer keeps it.
TEST_F(SecurityListTest, DeletingAsksAndExchangePortfoliosStay)
{
    m_db.portfolios = {Record("MINE", 'U', 11, 1), Record("NIZEX", 'E', 12, 1, 5)};
    m_list->FillPortfolioCombo();
    m_list->PortfolioCombo()->setCurrentText(QStringLiteral("NIZEX"));
    m_list->OnDeletePortfolio();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Cannot delete exchange defined portfolio"));
    m_list->PortfolioCombo()->setCurrentText(QStringLiteral("GONE"));
    m_list->OnDeletePortfolio();
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("This Portfolio does not exist"));

    m_list->PortfolioCombo()->setCurrentIndex(m_list->PortfolioCombo()->findText(QStringLiteral("MINE")));
    m_boxes.pushAnswer(IDNO);
    m_list->OnDeletePortfolio();
    EXPECT_EQ(Stored("MINE").size(), 1u);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, QStringLiteral("Are You Sure!"));
    EXPECT_EQ(m_boxes.boxes()[0].caption, QStringLiteral("Warning"));
    // With no answer queued, this second call deletes MINE. The combo is left with NIZEX only.
    m_list->OnDeletePortfolio();
    EXPECT_TRUE(Stored("MINE").empty());
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Portfolio has been deleted"));
    EXPECT_EQ(m_list->PortfolioCombo()->count(), 1);
}

// Choosing an exchange portfolio fills the portfolio list but locks Save and Delete. Print and To
// Market Watch stay enabled.
TEST_F(SecurityListTest, ExchangePortfoliosShowLockedAndFollowTheHostsReplies)
{
    m_db.portfolios = {Record("NIZEX", 'E', 11, 1, 500)};
    m_list->FillPortfolioCombo();
    EXPECT_EQ(Rows(CSecurityList::IDC_PORTFOLIO), (QStringList{"ALPHA:N"}));
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_PF_SAVE)->isEnabled());
    EXPECT_FALSE(m_list->Button(CSecurityList::IDC_PF_DELETE)->isEnabled());
    EXPECT_TRUE(m_list->Button(CSecurityList::IDC_PF_PRINT)->isEnabled());
    EXPECT_TRUE(m_list->Button(CSecurityList::IDC_PF_TO_MW)->isEnabled());

    // A request carries the stored update_time, 500 here, and a second request is refused while
    // the first is outstanding.
    ASSERT_TRUE(m_list->RequestExchangePortfolios());
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Sending message to Host "));
    EXPECT_FALSE(m_list->RequestExchangePortfolios()) << "one request at a time";
    PumpAll();
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(SecuritiesService::DecodePortfolioRequest(requests[0]), std::optional<uint32_t>(500));

    SecuritiesService host;
    // After the reply, NIZEX holds only 12 and 150001: token 11, whose flag is 'Y', is not kept,
    // and OLD is never stored. The portfolio list follows the new rows.
    host.SetPortfolios({{"NIZEX", 11, 600, 'Y'}, {"NIZEX", 12, 600, 'N'}, {"NIZEX", 150001, 600, 'A'}, {"OLD", 12, 400, 'N'}});
    for (const Bytes& reply : host.Answer(requests[0]))
        Deliver(reply);
    EXPECT_FALSE(m_list->IsDownloading()) << "a finished download ends the wait";
    EXPECT_EQ(Stored("NIZEX"), (std::vector<std::string>{"E:12:1", "E:150001:1"}));
    EXPECT_EQ(Rows(CSecurityList::IDC_PORTFOLIO), (QStringList{"BETA:N", "ZALPHA:N"}));
    EXPECT_TRUE(m_list->RequestExchangePortfolios());
}

// A reply claiming more entries than it carries is dropped whole: nothing is stored and the wait
// continues. The error reply then ends the wait and shows its code.
TEST_F(SecurityListTest, PortfolioErrorRepliesAndLyingCounts)
{
    ASSERT_TRUE(m_list->RequestExchangePortfolios());
    Bytes lying = SecuritiesService::PortfolioReply({{"NIZEX", 11, 600, 'N'}});
    lying[39] = 2; // two entries claimed, one carried
    Deliver(lying);
    EXPECT_TRUE(m_db.portfolios.empty());
    EXPECT_TRUE(m_list->IsDownloading());
    Deliver(SecuritiesService::PortfolioReply({}, 23));
    EXPECT_EQ(m_list->StatusText(), QStringLiteral("Could Not Download Exchange defined portfolios - Error Code 23"));
    EXPECT_FALSE(m_list->IsDownloading());
}

} // namespace

namespace {

// A shown market watch, as the list finds it among the windows of type 7.
class WatchStandIn : public QWidget, public RecordingWindow {
};

// The list hands over a global block of a u32 count followed by 6-byte entries, each a token and a
// 16-bit value. This reads them, stopping once the reader fails, and then unlocks and frees the
// block, so the TearDown block count still matches.
std::vector<std::pair<int32_t, int16_t>> Items(HGLOBAL block)
{
    std::vector<std::pair<int32_t, int16_t>> out;
    const auto* bytes = static_cast<const uint8_t*>(kz::GlobalLock(block));
    if (!bytes)
        return out;
    hostmsg::ByteReader in(bytes, kz::GlobalSize(block));
    for (uint32_t i = 0, n = in.U32(0); i < n && in.Ok(); ++i)
        out.emplace_back(in.I32(4 + 6 * i), in.I16(8 + 6 * i));
    kz::GlobalUnlock(block);
    kz::GlobalFree(block);
    return out;
}

} // namespace

// A registered market watch that is not shown receives nothing. Once shown, it gets one post with
// wParam 0.
TEST_F(SecurityListTest, SetToMarketWatchPostsToTheShownWatchWhichReadsTheRowsAsItems)
{
    WatchStandIn watch;
    watch.CreateEndpoint();
    gApp.RegisterWindow(WindowType::MarketWatch, &watch);
    Search("ALL", "NORMAL");
    SelectRows(CSecurityList::IDC_SECURITIES, {0, 2});
    // Not shown: nothing is posted.
    m_list->OnSecuritiesToMarketWatch();
    PumpAll();
    EXPECT_EQ(watch.Count(WM_ADD_SELECTED_SECURITIES), 0u);
    watch.show();
    m_list->OnSecuritiesToMarketWatch();
    PumpAll();
    ASSERT_EQ(watch.Count(WM_ADD_SELECTED_SECURITIES), 1u);
    EXPECT_EQ(watch.Params(WM_ADD_SELECTED_SECURITIES)[0], 0u);
    using Items_ = std::vector<std::pair<int32_t, int16_t>>;
    // wParam 0 asks for the selected rows of the securities list and wParam 1 for the portfolio
    // list. A list with nothing to give returns 0 and allocates no block.
    EXPECT_EQ(Items(reinterpret_cast<HGLOBAL>(m_list->SendMessage(WM_SECURITY_LIST_ITEMS, 0, 0))),
              (Items_{{11, 0}, {150001, 0}}));
    EXPECT_EQ(m_list->SendMessage(WM_SECURITY_LIST_ITEMS, 1, 0), 0) << "the portfolio list is empty";

    m_list->PortfolioCombo()->setEditText(QStringLiteral("MINE"));
    // Rows 0 and 2 are still selected, so they move first, then row 1 (BETA) is moved after them.
    // To Market Watch then posts the whole portfolio in its row order.
    m_list->OnMove();
    SelectRows(CSecurityList::IDC_SECURITIES, {1});
    m_list->OnMove();
    m_list->OnPortfolioToMarketWatch();
    PumpAll();
    EXPECT_EQ(watch.Count(WM_ADD_LISTED_SECURITIES), 1u);
    EXPECT_EQ(Items(reinterpret_cast<HGLOBAL>(m_list->SendMessage(WM_SECURITY_LIST_ITEMS, 1, 0))),
              (Items_{{11, 0}, {150001, 0}, {12, 0}}));
    m_list->OnClearAll();
    EXPECT_EQ(m_list->SendMessage(WM_SECURITY_LIST_ITEMS, 0, 0), 0);
    // The watch is unregistered before it goes out of scope, so the application keeps no pointer
    // to it.
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
}

// "Create Portfolio" of a market watch: its entries become the first rows; the block stays the
// sender's, and a count beyond the block is not read.
TEST_F(SecurityListTest, PortfolioEntriesOfAMarketWatchBecomeTheFirstRows)
{
    Search("SLBINS");
    // Each entry holds the token at 0, the letter at 4, the instrument at 6, the symbol at 13, the
    // series at 24, the date at 28 and the name at 42. The unused bytes are zeroed first.
    constexpr std::size_t kEntry = CSecurityList::kPortfolioEntrySize;
    HGLOBAL block = kz::GlobalAlloc(2 * kEntry);
    auto* bytes = static_cast<uint8_t*>(kz::GlobalLock(block));
    std::memset(bytes, 0, 2 * kEntry);
    const struct {
        int32_t token;
        const char *letter, *symbol, *series;
        int32_t date;
        const char* name;
    } entries[] = {{11, "N", "ALPHA", "EQ", -1, "ALPHA LTD"}, {150001, "O", "ZALPHA", "XX", 1000000000, "ALPHA LENDING"}};
    for (std::size_t i = 0; i < 2; ++i) {
        uint8_t* at = bytes + kEntry * i;
        hostmsg::ByteWriter(at, kEntry).I32(0, entries[i].token).I32(28, entries[i].date);
        std::strcpy(reinterpret_cast<char*>(at + 4), entries[i].letter);
        std::strcpy(reinterpret_cast<char*>(at + 6), "EQUITY");
        std::strcpy(reinterpret_cast<char*>(at + 13), entries[i].symbol);
        std::strcpy(reinterpret_cast<char*>(at + 24), entries[i].series);
        std::strcpy(reinterpret_cast<char*>(at + 42), entries[i].name);
    }
    kz::GlobalUnlock(block);
    // wParam claims 1000 entries, but only two fit in the block and only those are read. The block
    // stays live, so freeing it is left to this sender.
    EXPECT_EQ(m_list->SendMessage(WM_SECURITY_LIST_PORTFOLIO, 1000, reinterpret_cast<LPARAM>(block)), 1);
    ASSERT_TRUE(kz::IsLiveBlock(block));
    kz::GlobalFree(block);
    // The entries come before the search rows. The letter "O" gives ZALPHA:O next to the search's
    // ZALPHA:N, and the series "XX" and the date -1 show as empty cells.
    EXPECT_EQ(Rows(), (QStringList{"ALPHA:N", "ZALPHA:O", "ZALPHA:N", "ZBETA:N"}));
    EXPECT_EQ(Column(CSecurityList::IDC_SECURITIES, 3)[1], QString());
    EXPECT_EQ(Column(CSecurityList::IDC_SECURITIES, 4)[0], QString());
    EXPECT_FALSE(Column(CSecurityList::IDC_SECURITIES, 4)[1].isEmpty());
    EXPECT_EQ(Column(CSecurityList::IDC_SECURITIES, 5)[1], QStringLiteral("ALPHA LENDING"));
    EXPECT_EQ(m_list->RowOf(CSecurityList::IDC_SECURITIES, 1).token, 150001);
    EXPECT_EQ(m_list->RowOf(CSecurityList::IDC_SECURITIES, 1).typeIndex, 1);
}
