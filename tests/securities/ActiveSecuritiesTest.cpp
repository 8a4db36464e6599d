// Active securities: the request that opening and refresh send, the list the host's answers
// fill (several messages for one request), the totals, lying counts, and the printed lines.
#include "securities/CActiveSec.h"
#include "securities/CSecurityPrint.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzPrinterDefaults.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "support/RecordingWindow.h"

#include "SecuritiesFixture.h"
#include "SecuritiesService.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::HostActiveSecurity;
using testhost::SecuritiesService;

namespace {

// Only the lending market is logged on. A test database holds fourteen SL securities, tokens
// 150001 to 150014 with symbols SYM0 to SYM13, and a recording window takes the interactive
// lending network slot so every host request can be inspected.
class ActiveSecuritiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        for (int i = 0; i < 14; ++i)
            m_db.Add(150001 + i, "SLBINS", ("SYM" + std::to_string(i)).c_str(), "SL").expiry_date = 1000000000;
        m_net.CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        // The count of live blocks is noted here so TearDown can check that every block allocated
        // during the test was freed.
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        // The sheet is a single instance; deleting it, then pumping, lets its posted events and
        // blocks be handled before the network window is detached.
        if (CActiveSec* s = CActiveSec::Instance())
            delete s;
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    // Pumps after opening so the request posted at open is in m_net when the test looks.
    CActiveSec* Open()
    {
        EXPECT_TRUE(CActiveSec::ShowActiveSecList());
        PumpAll();
        return CActiveSec::Instance();
    }
    // Hands every request the window sent to the host and the host's answers back to the window.
    void Exchange(CActiveSec* sheet)
    {
        PumpAll();
        for (const Bytes& request : m_net.BlocksOf(WM_HOST_REQUEST))
            for (const Bytes& reply : m_host.Answer(request))
                Deliver(sheet, reply, 1);
        // Clearing means the next Exchange answers only requests sent after this one.
        m_net.Clear();
    }
    static void Deliver(CActiveSec* sheet, const Bytes& reply, int market)
    {
        // The market index travels as the message parameter of WM_DATA_BLOCK, and the sheet
        // handles the block during the pump that follows.
        gApp.m_Utility.PostBlockToWindow(sheet, static_cast<u16>(WM_DATA_BLOCK), u16(market), reply.data(), i16(reply.size()));
        PumpAll();
    }
    // Record i carries a traded value of 2500000·(i+1), a quantity of 100·(i+1), i+1 trades, and
    // opening, high and low prices of 10000, 10500 and 9900. Record 0 thus shows 25.00 lakhs and
    // prices of 100.00, 105.00 and 99.00.
    static std::vector<HostActiveSecurity> Records(int n, int firstToken = 150001)
    {
        std::vector<HostActiveSecurity> out;
        for (int i = 0; i < n; ++i)
            out.push_back({firstToken + i, 2500000.0 * (i + 1), uint32_t(100 * (i + 1)), uint32_t(i + 1), 10000, 10500, 9900});
        return out;
    }

    CKovaPlusDB* m_old = nullptr;
    SecuritiesDb m_db;
    RecordingWindow m_net;
    SecuritiesService m_host;
    long long m_blocks = 0;
};

TEST_F(ActiveSecuritiesTest, OpeningAsksTheLendingHostOnceAndWaits)
{
    CActiveSec* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    // The single request decodes to the request character 'N'.
    EXPECT_EQ(SecuritiesService::DecodeActiveSecRequest(requests[0]), std::optional<char>('N'));
    EXPECT_EQ(sheet->StatusText(), QStringLiteral("Sending Request To Host..."));
    // Refresh stays disabled until the host has answered.
    EXPECT_FALSE(sheet->RefreshButton()->isEnabled());
    // A refresh while waiting sends nothing; a second opening only brings the list forward.
    sheet->Refresh();
    EXPECT_TRUE(CActiveSec::ShowActiveSecList());
    PumpAll();
    EXPECT_EQ(CActiveSec::Instance(), sheet);
    EXPECT_EQ(m_net.BlocksOf(WM_HOST_REQUEST).size(), 1u);
}

TEST_F(ActiveSecuritiesTest, AnswersOfOneRequestAppendAndTheNextRequestReplaces)
{
    m_host.SetActiveSecurities(Records(14));
    CActiveSec* sheet = Open();
    Exchange(sheet);
    // The host's answers to one request are appended, not replaced, so all fourteen rows remain.
    ASSERT_EQ(sheet->List()->rowCount(), 14) << "11 then 3 records";
    EXPECT_TRUE(sheet->StatusText().isEmpty());
    EXPECT_TRUE(sheet->RefreshButton()->isEnabled());
    EXPECT_EQ(sheet->List()->item(13, 0)->text(), QStringLiteral("SYM13"));
    EXPECT_EQ(sheet->List()->item(0, 1)->text(), QStringLiteral("SL"));
    EXPECT_EQ(sheet->List()->item(0, 3)->text(), QStringLiteral("       25.00")) << "rupees in lakhs";
    EXPECT_EQ(sheet->List()->item(1, 4)->text(), QStringLiteral("      200"));
    EXPECT_EQ(sheet->List()->item(1, 5)->text(), QStringLiteral("        2"));
    EXPECT_EQ(sheet->List()->item(0, 6)->text(), QStringLiteral("   100.00"));
    EXPECT_EQ(sheet->List()->item(0, 7)->text(), QStringLiteral("   105.00"));
    EXPECT_EQ(sheet->List()->item(0, 8)->text(), QStringLiteral("    99.00"));
    EXPECT_FALSE(sheet->List()->item(0, 2)->text().isEmpty());
    // Totals and rows are in the same unit: the sum of the rows is the total.
    EXPECT_EQ(sheet->TotalValue(), QStringLiteral("2625.00"));
    EXPECT_EQ(sheet->TotalQty(), QStringLiteral("10500"));
    EXPECT_EQ(sheet->TotalTrades(), QStringLiteral("105"));

    m_host.SetActiveSecurities(Records(2));
    // A new request empties the list before its own answers arrive, so only two rows remain.
    sheet->Refresh();
    Exchange(sheet);
    EXPECT_EQ(sheet->List()->rowCount(), 2);
}

// Every cell shows whole, the exchange's ten-character symbols among them, and every column is in
// view without scrolling: the list takes the width its columns need.
TEST_F(ActiveSecuritiesTest, EveryCellShowsWholeAndEveryColumnIsInView)
{
    for (int i = 0; i < 3; ++i)
        m_db.Add(150101 + i, "ZORINS", ("ZDEMO0000" + std::to_string(i + 1)).c_str(), "SL").expiry_date = 1000000000;
    std::vector<HostActiveSecurity> records = Records(3, 150101);
    // Record 0 carries a very large value and quantity so that the value and quantity columns have
    // to widen.
    records[0].tradedValue = 1234567890123.0;
    records[0].tradedQty = 4000000000u;
    m_host.SetActiveSecurities(records);
    CActiveSec* sheet = Open();
    Exchange(sheet);
    sheet->show();
    QApplication::processEvents();
    QTableWidget* list = sheet->List();
    ASSERT_EQ(list->rowCount(), 3);
    int columns = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        columns += list->columnWidth(c);
        const int heading = list->horizontalHeader()->fontMetrics().horizontalAdvance(list->horizontalHeaderItem(c)->text());
        EXPECT_GE(list->columnWidth(c), heading) << list->horizontalHeaderItem(c)->text().toStdString();
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString text = list->item(r, c)->text().trimmed();
            // Each cell needs its trimmed text width plus 6 pixels of margin.
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(text) + 6) << text.toStdString();
        }
    }
    // The columns together must fit in the viewport, so no horizontal scrolling is needed.
    EXPECT_GE(list->viewport()->width(), columns);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    sheet->hide();
}

TEST_F(ActiveSecuritiesTest, UnknownTokensAreLeftOutAndTheirNeighboursKeepTheirCells)
{
    std::vector<HostActiveSecurity> records = Records(3);
    // Token 999999 is not in the test database, so its record has no symbol and is left out.
    records[1].token = 999999;
    m_host.SetActiveSecurities(records);
    CActiveSec* sheet = Open();
    Exchange(sheet);
    ASSERT_EQ(sheet->List()->rowCount(), 2);
    // The third record moves up to row 1 with every cell its own, its low price included.
    EXPECT_EQ(sheet->List()->item(1, 0)->text(), QStringLiteral("SYM2"));
    EXPECT_EQ(sheet->List()->item(1, 8)->text(), QStringLiteral("    99.00"));
}

TEST_F(ActiveSecuritiesTest, LyingCountsAreDroppedAndCapitalMarketAnswersChangeNothing)
{
    CActiveSec* sheet = Open();
    Bytes lying = SecuritiesService::ActiveSecReply(Records(3), 1, 1, 1);
    // Two header bytes are overwritten so that the count the reply states no longer matches the
    // three records it carries; the whole reply is dropped and the request stays pending.
    lying[38] = 0;
    lying[39] = 12;
    Deliver(sheet, lying, 1);
    EXPECT_EQ(sheet->List()->rowCount(), 0);
    EXPECT_TRUE(sheet->IsRequestPending()) << "still waiting for a sound answer";
    // A sound reply delivered as the capital market (0) is ignored.
    Deliver(sheet, SecuritiesService::ActiveSecReply(Records(3), 1, 1, 1), 0);
    EXPECT_EQ(sheet->List()->rowCount(), 0);
    Bytes cut = SecuritiesService::ActiveSecReply(Records(3), 1, 1, 1);
    // A reply cut to 200 bytes is dropped as well.
    cut.resize(200);
    Deliver(sheet, cut, 1);
    EXPECT_EQ(sheet->List()->rowCount(), 0);
}

TEST_F(ActiveSecuritiesTest, WithoutTheLendingMarketThereIsNoPageAndNothingIsSentOrPrinted)
{
    // Lending is logged off before opening, so the sheet is built without the lending page, and
    // Refresh and Print have nothing to act on.
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    kztest::RecordedPrinting printing;
    CActiveSec* sheet = Open();
    EXPECT_FALSE(sheet->HasLendingPage());
    sheet->Refresh();
    sheet->PrintList();
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);
    EXPECT_TRUE(printing.printed.empty());
}

TEST_F(ActiveSecuritiesTest, PrintCarriesTitleHeadingsAndOneLinePerRow)
{
    m_host.SetActiveSecurities(Records(2));
    CActiveSec* sheet = Open();
    Exchange(sheet);
    kztest::RecordedPrinting printing;
    std::vector<CSecurityPrint::Job> jobs;
    sheet->PrintList();
    jobs = kztest::PrintedJobs(printing);
    // The whole list prints as one job with a title and a closing line.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("ACTIVE SECURITY  REPORT"));
    EXPECT_EQ(jobs[0].closing, QStringLiteral("End of REPORT"));
    const QStringList& l = jobs[0].lines;
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[0], QString());
    EXPECT_EQ(l[1], QStringLiteral(" Symbol :   Series     Traded Value   Traded       No.Of    Opening\t High        Low "));
    EXPECT_EQ(l[5], QStringLiteral("  "));
    EXPECT_TRUE(l[7].startsWith(QStringLiteral(" SYM0   SL   "))) << l[7].toStdString();
    EXPECT_TRUE(l[9].endsWith(QStringLiteral("    99.00"))) << l[9].toStdString();
}

TEST_F(ActiveSecuritiesTest, PrintGoesOutOnLandscapeA4WhateverWasChosenBefore)
{
    m_host.SetActiveSecurities(Records(2));
    CActiveSec* sheet = Open();
    Exchange(sheet);
    // A portrait, printer-paper default is set beforehand to show that PrintList overrides it.
    kz::PrinterDefaults::Set(kz::PrinterDefaults::kPortrait, kz::PrinterDefaults::kPrinterPaper);
    // The page set-up in force when the report reaches the print view.
    struct AtPrint final : kz::Printing {
        bool Available() override { return true; }
        bool PrintLines(const QStringList&, bool) override
        {
            // Records the page set-up in force at the moment the lines are printed, not at the
            // moment the test checks.
            seen.push_back(kz::PrinterDefaults::Current());
            return true;
        }
        bool PreviewLines(const QStringList&, bool) override { return false; }
        bool PrintRaw(const std::string&, const std::string&, int) override { return false; }
        int PageLength() override { return 0; }
        int AskPrintChoice(const QString&, bool*) override { return 0; }
        std::vector<kz::PrinterDefaults> seen;
    } printer;
    {
        // The recording printer is installed only for this block, and the earlier hook returns
        // when it ends.
        kz::Installed<kz::Printing> installed(&printer);
        sheet->PrintList();
    }
    // Puts the printer defaults back so later tests do not inherit the changed set-up.
    kz::PrinterDefaults::Reset();
    ASSERT_EQ(printer.seen.size(), 1u);
    EXPECT_EQ(printer.seen[0].orientation, kz::PrinterDefaults::kLandscape);
    EXPECT_EQ(printer.seen[0].paper, kz::PrinterDefaults::kPaperA4);
}

} // namespace
