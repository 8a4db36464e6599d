// Market movement: the contract checks and their texts, the request to the market's host, the
// intervals and totals of the host's answers over several messages, errors, lying counts, and
// the saved and printed reports.
#include "securities/CMarketMovement.h"
#include "securities/CSecurityPrint.h"
#include "core/UtilTime.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "support/RecordingWindow.h"

#include "SecuritiesFixture.h"
#include "SecuritiesService.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::HostInterval;
using testhost::HostMovement;
using testhost::SecuritiesService;

namespace {

// Each test starts with both market sessions logged on, the process database swapped for a
// SecuritiesDb holding two capital market and two lending contracts, and the two recording windows
// registered as the network windows that requests are posted to.
class MarketMovementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        // The previous database is kept so TearDown can put it back for the tests that follow.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ABC", "EQ");
        m_db.Add(12, "EQUITY", "SUSP", "EQ");
        m_db.Add(150001, "SLBINS", "ZABC", "SL");
        // Add returns a reference into the map, so this changes the stored record's first market
        // status to 3 while every other contract keeps the 1 that Add writes; the contract checks
        // expect ZSUSP to be refused as suspended.
        m_db.Add(150002, "SLBINS", "ZSUSP", "SL").market[0].status = 3;
        for (RecordingWindow* w : {&m_cm, &m_zora})
            w->CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &m_cm);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_zora);
        // The block count is read before the dialog exists, so TearDown's check covers every block
        // the dialog and its exchanges allocate, and none that SetUp made.
        m_blocks = kz::LiveBlockCount();
        m_dialog = std::make_unique<CMarketMovement>();
    }
    void TearDown() override
    {
        // The dialog is destroyed first and the queue is pumped after it, so blocks still posted
        // to it are handled before the count is compared; the windows are unregistered and the
        // database restored only once nothing can reach them.
        m_dialog.reset();
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        // Equal counts mean every block allocated during the test was released again.
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    void Deliver(const Bytes& reply, int market)
    {
        // Hands one host reply to the dialog as a posted data block tagged with the market number,
        // then pumps so the dialog reads it before the caller's next check; some tests pass a
        // market no session uses, to see the reply dropped.
        gApp.m_Utility.PostBlockToWindow(m_dialog.get(), static_cast<u16>(WM_DATA_BLOCK), u16(market), reply.data(), i16(reply.size()));
        PumpAll();
    }
    void Exchange(RecordingWindow& net, int market)
    {
        // The pump first lets a request posted by OnSearch reach the recording window; each
        // recorded request then gets the service's whole answer, message by message in the
        // service's order, and the window is cleared so a later Exchange does not answer the same
        // request again.
        PumpAll();
        for (const Bytes& request : net.BlocksOf(WM_HOST_REQUEST))
            for (const Bytes& reply : m_host.Answer(request))
                Deliver(reply, market);
        net.Clear();
    }
    // 09:55:30 on the exchange's clock today, in host seconds.
    static uint32_t At95530() { return uint32_t(UtilTime::CalendarSeconds(2026, 12, 15, 9 * 3600 + 55 * 60 + 30) - UtilTime::kHostEpochWallSeconds); }
    // Builds a movement with one totals record of kind 0 followed by the given count of interval
    // records of kind 1, so Movement(10) holds 11 records in all. Interval i has buy 100+i, sell
    // 200+i, traded 10*i, high 10000+i and low 9900+i; interval 3 therefore shows buy 103, traded
    // 30 and a high of 100.03, with prices kept in hundredths.
    static HostMovement Movement(int intervals)
    {
        HostMovement m;
        // With five-minute intervals from this start, interval i is shown at 09:55 plus 5*i
        // minutes, so interval 9 reads 10:40.
        m.startTime = At95530();
        m.intervalMinutes = 5;
        m.open = 10000;
        m.lastTradedPrice = 10250;
        // The totals record carries the summary the tests expect: buy 5000, sell 6000, traded 700,
        // a high of 10400 shown as 104.00 and a low of 9800 shown as 98.00.
        m.records.push_back({0, 0, 5000, 6000, 700, 10400, 9800});
        for (int i = 0; i < intervals; ++i)
            m.records.push_back({1, int16_t(i), 100.0 + i, 200.0 + i, 10.0 * i, 10000 + i, 9900 + i});
        return m;
    }

    CKovaPlusDB* m_old = nullptr;
    SecuritiesDb m_db;
    RecordingWindow m_cm{"cm"}, m_zora{"zora"};
    SecuritiesService m_host;
    // The live block count at the end of SetUp, compared in TearDown.
    long long m_blocks = 0;
    std::unique_ptr<CMarketMovement> m_dialog;
};

TEST_F(MarketMovementTest, ContractChecksAndWhereTheRequestGoes)
{
    // Each case logs on the sessions it names and searches with a fresh dialog. toMarket says
    // which recording window must receive the single request: 0 for the capital market, 1 for the
    // lending market, -1 for none, in which case the status line must carry the refusal text and
    // the dialog must stay idle.
    struct Case {
        const char* name;
        bool cm, zora;
        const char* instrument;
        int code;
        const char* symbol;
        const char* series;
        const char* status; // null: sent
        int toMarket;
    };
    const Case cases[] = {
        {"capital market", true, true, "EQUITY", 1, "ABC", "EQ", nullptr, 0},
        {"lending market", true, true, "SLBINS", 201, "ZABC", "SL", nullptr, 1},
        {"capital market with only ZORA", false, true, "EQUITY", 1, "ABC", "EQ",
         "Capital Market Data not available in the current logged on ZORA market.", -1},
        {"lending market with only CM", true, false, "SLBINS", 201, "ZABC", "SL",
         "ZORA Data not available in the currently logged in Capital Market.", -1},
        {"suspended", true, true, "SLBINS", 201, "ZSUSP", "SL", "Security/Contract is suspended in the normal market.", -1},
        {"unknown", true, true, "EQUITY", 1, "NONE", "EQ", "Not a valid contract", -1},
    };
    for (const Case& c : cases) {
        gApp.m_MarketSession[0].m_bLoggedOn = c.cm;
        gApp.m_MarketSession[1].m_bLoggedOn = c.zora;
        // A local dialog per case keeps one case's busy state from blocking the next case's
        // search.
        CMarketMovement dialog;
        dialog.SetContract(QStringLiteral("NORMAL"), QString::fromLatin1(c.instrument), c.code, QString::fromLatin1(c.symbol),
                           QString::fromLatin1(c.series));
        dialog.OnSearch();
        PumpAll();
        if (c.status) {
            EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(c.status)) << c.name;
            EXPECT_FALSE(dialog.IsBusy()) << c.name;
        } else {
            EXPECT_EQ(dialog.StatusText(), QStringLiteral("Sending Request To The Host ")) << c.name;
            EXPECT_TRUE(dialog.IsBusy()) << c.name;
            EXPECT_FALSE(dialog.SearchButton()->isEnabled()) << c.name;
        }
        EXPECT_EQ(m_cm.Count(WM_HOST_REQUEST), c.toMarket == 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(m_zora.Count(WM_HOST_REQUEST), c.toMarket == 1 ? 1u : 0u) << c.name;
        // Both windows are cleared so that each case counts only its own request.
        m_cm.Clear();
        m_zora.Clear();
    }
}

TEST_F(MarketMovementTest, TheTypedInstrumentChoosesTheMarket)
{
    m_db.instruments = {{"EQUITY", 1}, {"SLBINS", 201}};
    // Code 0 leaves the market to the instrument name; with SLBINS mapped to 201 in the database,
    // the request is expected only at the lending market's window.
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("SLBINS"), 0, QStringLiteral("ZABC"), QStringLiteral("SL"));
    m_dialog->OnSearch();
    PumpAll();
    EXPECT_EQ(m_zora.Count(WM_HOST_REQUEST), 1u);
    EXPECT_EQ(m_cm.Count(WM_HOST_REQUEST), 0u);
}

TEST_F(MarketMovementTest, RequestLeavesAsTheHostReadsIt)
{
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    PumpAll();
    const auto requests = m_cm.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    // The service decodes the request as the host would, so this checks the encoded symbol, series
    // and book type rather than the dialog's own fields.
    const auto f = SecuritiesService::DecodeMovementRequest(requests[0]);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->symbol, "ABC");
    EXPECT_EQ(f->series, "EQ");
    EXPECT_EQ(f->bookType, 1);
    EXPECT_TRUE(f->blanksElsewhere);
    EXPECT_EQ(m_cm.Only(WM_HOST_REQUEST)[0].value(), 0);
}

TEST_F(MarketMovementTest, MessagesOfEightKeepItBusyAndIntervalsFollowInTheHostsOrder)
{
    m_host.SetMovement("ABC", "EQ", Movement(10)); // 11 records: a message of 8, then one of 3
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    PumpAll();
    const auto request = m_cm.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(request.size(), 1u);
    // The replies are handed over one at a time instead of through Exchange, so the state between
    // the two messages can be checked.
    const auto replies = m_host.Answer(request[0]);
    ASSERT_EQ(replies.size(), 2u);
    Deliver(replies[0], 0);
    // A full message of eight records does not end the reply, so the dialog stays busy with Search
    // disabled.
    EXPECT_TRUE(m_dialog->IsBusy());
    EXPECT_FALSE(m_dialog->SearchButton()->isEnabled());
    m_dialog->OnSearch(); // busy: nothing is sent
    // The short second message ends the reply: the dialog is idle, Search and Save are enabled and
    // the status line is cleared.
    Deliver(replies[1], 0);
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_TRUE(m_dialog->SearchButton()->isEnabled());
    EXPECT_TRUE(m_dialog->SaveButton()->isEnabled());
    EXPECT_TRUE(m_dialog->StatusText().isEmpty());
    // There is still one request, so the search made while busy posted nothing.
    EXPECT_EQ(m_cm.Count(WM_HOST_REQUEST), 1u);

    QTableWidget* list = m_dialog->List();
    // Eleven records give ten rows, because the totals record fills the value fields and not the
    // list.
    ASSERT_EQ(list->rowCount(), 10);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("09:55   "));
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("10:00   "));
    EXPECT_EQ(list->item(9, 0)->text(), QStringLiteral("10:40   ")) << "the second message's intervals come after the first's";
    EXPECT_EQ(list->item(3, 1)->text(), QStringLiteral("103"));
    EXPECT_EQ(list->item(3, 3)->text(), QStringLiteral("30"));
    EXPECT_EQ(list->item(3, 4)->text(), QStringLiteral("100.03"));
    EXPECT_EQ(m_dialog->ValueText(CMarketMovement::TotalBorrow), QStringLiteral("5000"));
    EXPECT_EQ(m_dialog->ValueText(CMarketMovement::TotalTraded), QStringLiteral("700"));
    EXPECT_EQ(m_dialog->ValueText(CMarketMovement::HighPrice), QStringLiteral("104.00"));
    EXPECT_EQ(m_dialog->ValueText(CMarketMovement::OpenPrice), QStringLiteral("100.00"));
    EXPECT_EQ(m_dialog->ValueText(CMarketMovement::LastTradedPrice), QStringLiteral("102.50"));
    // The capital market layout leaves the open interest field empty.
    EXPECT_TRUE(m_dialog->ValueText(CMarketMovement::OpeningOI).isEmpty());
}

TEST_F(MarketMovementTest, EmptyLastMessageEndsBusyAndErrorsGoToTheStatusLine)
{
    m_host.SetMovement("ABC", "EQ", Movement(7)); // 8 records, then an empty message
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    // Eight records fill one whole message, so only the empty message that follows ends the
    // exchange; the list shows the seven intervals.
    Exchange(m_cm, 0);
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_EQ(m_dialog->List()->rowCount(), 7);

    // A second search is posted and its request dropped from the window unanswered, so only the
    // error reply below reaches the dialog.
    m_dialog->OnSearch();
    PumpAll();
    m_cm.Clear();
    // The error's text goes to the status line as it is, the dialog leaves busy, and Save stays
    // disabled because no movement arrived.
    Deliver(SecuritiesService::MovementError(7, "Contract not traded today"), 0);
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Contract not traded today"));
    EXPECT_TRUE(m_dialog->SearchButton()->isEnabled());
    EXPECT_FALSE(m_dialog->SaveButton()->isEnabled());
}

TEST_F(MarketMovementTest, ARequestThatCannotBePostedLeavesTheDialogUsable)
{
    // With no capital market window registered the post fails; the checks run without pumping, so
    // the dialog must report the failure at once.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_TRUE(m_dialog->SearchButton()->isEnabled());
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Request could not be sent to the host"));
}

TEST_F(MarketMovementTest, LyingCountsAndOtherMarketsAreDropped)
{
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    PumpAll();
    // Three malformed or misrouted replies follow, and each must be dropped.
    HostMovement mv = Movement(3);
    Bytes lying = SecuritiesService::MovementReply(mv, 0, 4);
    lying[47] = 6; // six records claimed, four carried
    Deliver(lying, 0);
    Bytes nine = SecuritiesService::MovementReply(mv, 0, 4);
    nine[47] = 9;
    // Nine records are claimed and the block is padded with zero bytes.
    nine.resize(74 + 450, 0);
    Deliver(nine, 0);
    // A well-formed reply tagged with market 2, which no session in these tests uses.
    Deliver(SecuritiesService::MovementReply(mv, 0, 4), 2);
    // None of the three was taken: the dialog still waits and the list is empty.
    EXPECT_TRUE(m_dialog->IsBusy());
    EXPECT_EQ(m_dialog->List()->rowCount(), 0);
}

TEST_F(MarketMovementTest, SavedReportOfEachMarket)
{
    // Two intervals give the report's two rows: 09:55 with buy 100, sell 200, traded 0, high
    // 100.00 and low 99.00, then 10:00 with each of those one higher and traded 10.
    m_host.SetMovement("ABC", "EQ", Movement(2));
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    Exchange(m_cm, 0);
    // The column headings sit between two rules of 87 dashes, while the rule closing the rows has
    // 91.
    const QString rule87 = QString(87, QLatin1Char('-'));
    const QString cm = QStringLiteral("\t\t\tCM MARKET MOVEMENT INFORMATION\n\t\t-------------------------------------------\n\n"
                                      "Market : NORMAL\t\tSymbol: ABC\tSeries: EQ\t"
                                      "Total Buy Order Qty : 5000\tTotal Sell Order Qty: 6000\tTotal Trade Qty : 700\n\n"
                                      "High Price : 104.00  Low Price : 98.00  Open Price : 100.00  Last Trade Price : 102.50\n\n") +
                       rule87 + QStringLiteral("\nInterval    Buy Ord Qty     Sell Ord Qty     Trade Qty    High Price   Low Price\n") +
                       rule87 + QStringLiteral("\n") +
                       QStringLiteral("09:55          100            200            0              100.00         99.00          \n"
                                      "10:00          101            201            10             100.01         99.01          \n") +
                       QString(91, QLatin1Char('-')) +
                       QStringLiteral("\n\n\t\t-------------------------------------------\n\t\t\tEnd of Report");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MktMovement.txt"));
    ASSERT_TRUE(m_dialog->SaveReport(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), cm);
    // Saving into a folder that does not exist must report failure.
    EXPECT_FALSE(m_dialog->SaveReport(dir.filePath(QStringLiteral("no/such/folder/r.txt"))));

    // A lending token: the FO layout, its last three columns blank.
    m_host.SetMovement("ZABC", "SL", Movement(1));
    // The second search on the same dialog replaces the first one's contract and rows.
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("SLBINS"), 201, QStringLiteral("ZABC"), QStringLiteral("SL"),
                          QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("XX"));
    m_dialog->OnSearch();
    // This reply goes through the lending market's window and is tagged with market 1.
    Exchange(m_zora, 1);
    const QString fo = QString::fromLatin1(m_dialog->ReportText());
    EXPECT_TRUE(fo.startsWith(QStringLiteral("\t\t\tFO MARKET MOVEMENT INFORMATION\n\t\t-------------------------------------------\n\n"
                                             "Market : NORMAL\tInst. Name :SLBINS\tSymbol: ZABC\t\n\n")))
        << fo.toStdString();
    // The open interest labels appear with no values after them.
    EXPECT_TRUE(fo.contains(QStringLiteral(" Opening Open Interest:  \t\tTodays high Open Int : \t\tTodays Low Open Int :  \n\n")));
    EXPECT_TRUE(fo.contains(QString(109, QLatin1Char('-')) + QStringLiteral("\nTime      BuyOrdQty")));
    // The three blank columns at the end of the row are padded with 36 spaces.
    EXPECT_TRUE(fo.contains(QStringLiteral("\n09:55       100         200         0           100.00      99.00       ") + QString(36, QLatin1Char(' ')) +
                            QStringLiteral("\n")));
}

TEST_F(MarketMovementTest, PrintedReport)
{
    m_host.SetMovement("ABC", "EQ", Movement(2));
    m_dialog->SetContract(QStringLiteral("NORMAL"), QStringLiteral("EQUITY"), 1, QStringLiteral("ABC"), QStringLiteral("EQ"));
    m_dialog->OnSearch();
    Exchange(m_cm, 0);
    // RecordedPrinting captures what OnPrint prints, and PrintedJobs splits each job into its
    // title, closing line and body.
    kztest::RecordedPrinting printing;
    std::vector<CSecurityPrint::Job> jobs;
    m_dialog->OnPrint();
    jobs = kztest::PrintedJobs(printing);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("MARKET  MOVEMENT  REPORT"));
    EXPECT_EQ(jobs[0].closing, QStringLiteral("End of MARKET  MOVEMENT  REPORT"));
    ASSERT_EQ(jobs[0].lines.size(), 5);
    // The settlement date stays empty for a capital market contract.
    EXPECT_EQ(jobs[0].lines[0], QStringLiteral("Market : NORMAL\tInst. Name :EQUITY\tSymbol: ABC\tSeries: EQ\tSettlement Date : "));
    EXPECT_EQ(jobs[0].lines[1], QStringLiteral("Total Buy Order Qty : 5000\tTotal Sell Order Qty : 6000\tTotal Traded Qty  : 700"));
    EXPECT_EQ(jobs[0].lines[2], QStringLiteral("High Price: 104.00  Low Price  : 98.00  Open Price : 100.00  Last Traded Price: 102.50"));
    EXPECT_EQ(jobs[0].lines[4], QStringLiteral("10:00      101   201   10   100.01   99.01"));
}

} // namespace
