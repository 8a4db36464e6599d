// Snap quote: what Enter asks of the host, the strip the answer shows and for how long, the
// suspended and error cases, stored pictures, short descriptors, Esc, and the CSV export.
#include "securities/CSnapQuote.h"
#include "shell/WindowServices.h"
#include "core/WindowTypes.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/SessionCoreView.h"
#include "support/RecordingWindow.h"

#include "SecuritiesFixture.h"
#include "SecuritiesService.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QCompleter>
#include <gtest/gtest.h>
#include "support/ColourBlocks.h"
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPixmap>

using namespace kztest;
using testhost::HostSnapQuote;
using testhost::SecuritiesService;

namespace {

// Logs on markets 0 and 1, makes 1 current, and sets system parameter 7 of market 1, which the
// tests treat as the quote's display time in seconds. Swaps in a test securities database and a
// recording network window, so host requests can be inspected rather than sent.
class SnapQuoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        // Thirty seconds keeps the quote up for the length of each test, unless a test lowers it.
        gApp.m_MarketSession[1].m_wSystemParams[7] = 30;
        gApp.m_nCurrentMarket = 1;
        // Saved so TearDown can put the previous database back.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.instruments = {{"EQUITY", 1}, {"SLBINS", 201}};
        m_db.Add(11, "EQUITY", "ABC", "EQ");
        // Only ZALPHA gets an expiry date. ZBETA's series is XX, which the suspended test expects
        // to be shown empty.
        m_db.Add(150001, "SLBINS", "ZALPHA", "SL").expiry_date = 1000000000;
        m_db.Add(150002, "SLBINS", "ZBETA", "XX");
        m_net.CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        // The live block count before the window exists. TearDown expects the same count once the
        // window is gone and queued posts are pumped, so every posted request or reply block must
        // be released.
        m_blocks = kz::LiveBlockCount();
        m_snap = std::make_unique<CSnapQuote>();
        m_snap->resize(760, 24);
        m_snap->InitTask(10);
    }
    void TearDown() override
    {
        // Clears the selected market-watch row, so one test's F9 preset does not reach the next
        // test.
        std::memset(gApp.m_SelectedSecurity, 0, sizeof gApp.m_SelectedSecurity);
        // The window is destroyed before pumping, so blocks still queued for it are delivered or
        // released before the count is compared.
        m_snap.reset();
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }

    // Adds the instrument to the list first, because a name such as EQUITY may not be offered
    // there, and setCurrentText would otherwise not select it. Pumping lets the posted request
    // reach the recording window.
    void Enter(const char* instrument, const char* symbol, const char* series)
    {
        m_snap->Combo(CSnapQuote::Instrument)->addItem(QString::fromLatin1(instrument));
        m_snap->Combo(CSnapQuote::Instrument)->setCurrentText(QString::fromLatin1(instrument));
        m_snap->Field(CSnapQuote::Symbol)->setText(QString::fromLatin1(symbol));
        m_snap->Field(CSnapQuote::Series)->setText(QString::fromLatin1(series));
        m_snap->Submit();
        PumpAll();
    }
    void Deliver(const Bytes& reply, int market = 1)
    {
        // Posts the reply as a data block, with the market number in the word parameter. The size
        // is narrowed to i16, which the replies used here fit.
        gApp.m_Utility.PostBlockToWindow(m_snap.get(), static_cast<u16>(WM_DATA_BLOCK), u16(market), reply.data(), i16(reply.size()));
        PumpAll();
    }
    void Exchange()
    {
        // Each recorded host request is answered by the fake service, and its replies go back to
        // the window.
        for (const Bytes& request : m_net.BlocksOf(WM_HOST_REQUEST))
            for (const Bytes& reply : m_host.Answer(request))
                Deliver(reply);
        // Cleared so a later Exchange does not answer the same requests again.
        m_net.Clear();
    }
    // Both ends of the column range are included.
    QStringList Cells(int from, int to) const
    {
        QStringList out;
        for (int c = from; c <= to; ++c)
            out << m_snap->CellText(c);
        return out;
    }

    CKovaPlusDB* m_old = nullptr;
    SecuritiesDb m_db;
    RecordingWindow m_net;
    SecuritiesService m_host;
    long long m_blocks = 0;
    std::unique_ptr<CSnapQuote> m_snap;
};

TEST_F(SnapQuoteTest, OpeningOffersTheLendingMarketsEntries)
{
    // With market 1 current, only market type "N" is offered, and the symbol field starts with the
    // text "SYMBOL".
    EXPECT_EQ(m_snap->Combo(CSnapQuote::MarketType)->count(), 1);
    EXPECT_EQ(m_snap->Combo(CSnapQuote::MarketType)->itemText(0), QStringLiteral("N"));
    EXPECT_EQ(m_snap->Combo(CSnapQuote::BookType)->itemText(0), QStringLiteral("Regular Lot"));
    EXPECT_EQ(m_snap->Combo(CSnapQuote::Instrument)->currentText(), QStringLiteral("SLBINS"));
    EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("SYMBOL"));
    EXPECT_FALSE(m_snap->IsQuoteShown());
}

// F9 on a market watch row: the window takes the lending instrument by its code whatever the
// exchange calls it, and a lending row's contract whole, so that Enter asks for its quote. A
// capital-market row gives no lending contract: the instrument follows the current market.
TEST_F(SnapQuoteTest, F9OnALendingRowPresetsItsWholeContractAndEnterShowsItsQuote)
{
    // Here the lending instrument is listed only as ZORINS. SLBINS is gone.
    m_db.instruments = {{"EQUITY", 1}, {"ZORINS", 51}};
    m_db.Add(150003, "ZORINS", "ZDEMO1", "SL").expiry_date = 1000000000;
    struct Row {
        const char* instrument;
        const char* symbol;
        const char* series;
        const char* date;
        int currentMarket;
        const char* shownInstrument;
        const char* shownSeries;
        bool asks;
    };
    // The first two rows preset the whole contract whatever the current market. An EQUITY row in
    // market 0 leaves the instrument and series empty. In market 1 it leaves ZORINS with no
    // series. In both EQUITY cases nothing is asked.
    const Row rows[] = {
        {"ZORINS", "ZDEMO1", "SL", "09SEP2011", 1, "ZORINS", "SL", true},
        {"ZORINS", "ZDEMO1", "SL", "09SEP2011", 0, "ZORINS", "SL", true},
        {"EQUITY", "ABC", "EQ", "", 0, "", "", false},
        {"EQUITY", "ABC", "EQ", "", 1, "ZORINS", "", false},
    };
    m_host.SetQuote(150003, HostSnapQuote{1, 0, 500, 10025, 700, 10050, 10040});
    InstallSessionCoreView(); // the window reads the current row's contract through it
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.instrument) + " current market " + std::to_string(row.currentMarket));
        // The row is written at fixed offsets: the market letter at 0, the instrument at 2, the
        // symbol at 9, the series at 20 and the date at 23. Because the buffer is zeroed and each
        // field is followed by a spare byte, strncpy leaves every field terminated.
        unsigned char* r = gApp.m_SelectedSecurity;
        std::memset(r, 0, 52);
        r[0] = 'N';
        std::strncpy(reinterpret_cast<char*>(r + 2), row.instrument, 6);
        std::strncpy(reinterpret_cast<char*>(r + 9), row.symbol, 10);
        std::strncpy(reinterpret_cast<char*>(r + 20), row.series, 2);
        std::strncpy(reinterpret_cast<char*>(r + 23), row.date, 11);
        gApp.m_nCurrentMarket = row.currentMarket;
        m_net.Clear();
        // InitTask reads the selected row again each time the window opens.
        m_snap->InitTask(10);
        EXPECT_EQ(m_snap->Combo(CSnapQuote::Instrument)->currentText(), QString::fromLatin1(row.shownInstrument));
        EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QString::fromLatin1(row.symbol));
        EXPECT_EQ(m_snap->Field(CSnapQuote::Series)->text(), QString::fromLatin1(row.shownSeries));
        m_snap->Submit();
        PumpAll();
        // On failure the status text shows why nothing was sent.
        EXPECT_EQ(m_net.BlocksOf(WM_HOST_REQUEST).size(), row.asks ? 1u : 0u) << m_snap->StatusText().toStdString();
        if (!row.asks)
            continue;
        Exchange();
        ASSERT_TRUE(m_snap->IsQuoteShown());
        EXPECT_EQ(Cells(0, 3), (QStringList{"ZDEMO1", "SL", "N", "ZORINS"}));
        EXPECT_EQ(m_snap->CellText(4), QStringLiteral("09SEP2011"));
        // Prices arrive in hundredths: 10025 is shown as 100.25.
        EXPECT_EQ(m_snap->CellText(8), QStringLiteral("100.25"));
        // Returns to the criteria line before the next row opens the window.
        m_snap->CloseTask();
    }
}

// The lists fill as the window opens, after the line was first laid out (a window shown with
// empty lists): each box still shows its entry whole.
TEST_F(SnapQuoteTest, TheListsShowTheirEntriesWholeOnceFilled)
{
    // Empties the lists and lays the window out before InitTask fills them, so the width check
    // covers lists filled after the first layout.
    for (auto c : {CSnapQuote::MarketType, CSnapQuote::Instrument, CSnapQuote::BookType})
        m_snap->Combo(c)->clear();
    m_snap->resize(1200, 26);
    m_snap->show();
    QApplication::processEvents();
    m_snap->InitTask(10);
    QApplication::processEvents();
    for (auto c : {CSnapQuote::MarketType, CSnapQuote::Instrument, CSnapQuote::BookType}) {
        QComboBox* box = m_snap->Combo(c);
        ASSERT_GT(box->count(), 0) << c;
        if (box->currentIndex() < 0)
            box->setCurrentIndex(0);
        // Asks the style for the combo's edit-field rectangle, which is the space the current text
        // actually gets.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = box->isEditable();
        opt.frame = box->hasFrame();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->currentText())) << box->currentText().toStdString();
    }
    m_snap->hide();
}

TEST_F(SnapQuoteTest, EnterAsksTheHostAndTheAnswerIsShownForTheDisplayTime)
{
    // Indicator 0xA0 yields '#' in cell 6 and '+' in cell 13, while cell 11 stays blank. Prices
    // 10025, 10050 and 10040 show as 100.25, 100.50 and 100.40.
    m_host.SetQuote(150001, HostSnapQuote{1, 0xA0, 500, 10025, 700, 10050, 10040});
    Enter("SLBINS", "ZALPHA", "SL");
    EXPECT_EQ(m_snap->StatusText(), QStringLiteral("Your request is being processed.."));
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    // The request carries "ZA", the first two letters of ZALPHA, the token and market type 1.
    const auto f = SecuritiesService::DecodeSnapQuoteRequest(requests[0]);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->alpha, "ZA");
    EXPECT_EQ(f->token, 150001);
    EXPECT_EQ(f->marketType, 1);
    Exchange();
    ASSERT_TRUE(m_snap->IsQuoteShown());
    // While the quote shows, the criteria fields are hidden.
    EXPECT_TRUE(m_snap->Field(CSnapQuote::Symbol)->isHidden());
    EXPECT_EQ(Cells(0, 3), (QStringList{"ZALPHA", "SL", "N", "SLBINS"}));
    EXPECT_FALSE(m_snap->CellText(4).isEmpty()) << "settlement date";
    EXPECT_EQ(Cells(5, 13), (QStringList{"SL", "#", "500", "100.25", "100.50", "700", " ", "100.40", "+"}));
    // Model column 2 (market type) is displayed first, and column 3 second.
    EXPECT_EQ(m_snap->Grid()->GetColumnPosition(2), 0) << "market type first";
    EXPECT_EQ(m_snap->Grid()->GetColumnPosition(3), 1);
    // The first row's span reaches the column where cell 13 is displayed, covering the whole
    // strip.
    EXPECT_EQ(m_snap->Grid()->GetRowSpanColumn(0), m_snap->Grid()->GetColumnPosition(13));

    // A display time of 0 seconds gives the criteria line back at once.
    gApp.m_MarketSession[1].m_wSystemParams[7] = 0;
    Enter("SLBINS", "ZALPHA", "SL");
    Exchange();
    // The quote leaves on a timer, so the wait keeps pumping for up to 30 seconds. No row is
    // selected, so the symbol field returns to "SYMBOL".
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            PumpAll();
            return !m_snap->IsQuoteShown();
        },
        30000));
    EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("SYMBOL"));
}

TEST_F(SnapQuoteTest, OpeningResetsThePrimaryInquiryWindowWhenOneIsRegistered)
{
    // No primary inquiry window: opening again posts nothing anywhere (and does not fail).
    m_snap->InitTask(10);
    PumpAll();
    RecordingWindow inquiry("inquiry");
    inquiry.CreateEndpoint();
    // Registers a recording window as the primary inquiry window. Opening again then posts it one
    // reset.
    ASSERT_GE(gApp.RegisterWindow(WindowType::ComInquiryWnd, &inquiry), 0);
    m_snap->InitTask(10);
    PumpAll();
    EXPECT_EQ(inquiry.Count(WM_RESET_TASK), 1u);
    // Unregistered before the stack object goes, so the application keeps no pointer to it.
    gApp.RemoveRegisteredWindow(WindowType::ComInquiryWnd, &inquiry);
}

TEST_F(SnapQuoteTest, SuspendedShowsOnlyTheContractAndSuspendedAndXxSeriesIsEmpty)
{
    // A quote whose first value is 3 is shown as suspended here.
    m_host.SetQuote(150002, HostSnapQuote{3, 0, 1, 2, 3, 4, 5});
    Enter("SLBINS", "ZBETA", "XX");
    Exchange();
    ASSERT_TRUE(m_snap->IsQuoteShown());
    EXPECT_EQ(Cells(0, 3), (QStringList{"ZBETA", "", "N", "SLBINS"}));
    EXPECT_EQ(m_snap->CellText(5), QStringLiteral("SUSPENDED"));
    // Everything but the contract cells and "SUSPENDED" stays empty, and the span ends at cell 5.
    for (int c : {4, 6, 7, 8, 9, 10, 12})
        EXPECT_TRUE(m_snap->CellText(c).isEmpty()) << c;
    EXPECT_EQ(m_snap->Grid()->GetRowSpanColumn(0), m_snap->Grid()->GetColumnPosition(5));
}

TEST_F(SnapQuoteTest, HostErrorsTrimmedOnTheStatusLineAndBadRepliesDropped)
{
    Enter("SLBINS", "ZALPHA", "SL");
    m_net.Clear();
    // The trailing blanks and the full stop are trimmed before the text reaches the status line.
    Deliver(SecuritiesService::SnapQuoteError(16, "Security is not available for trading.   "));
    EXPECT_EQ(m_snap->StatusText(), QStringLiteral("Security is not available for trading"));
    EXPECT_FALSE(m_snap->IsQuoteShown());
    Bytes shortReply = SecuritiesService::SnapQuoteReply(150001, 1, HostSnapQuote{});
    // Cut to 60 bytes, the reply is dropped and shows nothing.
    shortReply.resize(60);
    Deliver(shortReply);
    // A whole reply tagged with market 0 is dropped as well.
    Deliver(SecuritiesService::SnapQuoteReply(150001, 1, HostSnapQuote{}), 0);
    EXPECT_FALSE(m_snap->IsQuoteShown());
}

TEST_F(SnapQuoteTest, CapitalMarketContractsAreNotAskedAndWithoutTheLendingMarketNothingIsSent)
{
    // EQUITY is a capital-market contract, so no quote is asked for it.
    Enter("EQUITY", "ABC", "EQ");
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);
    EXPECT_FALSE(m_snap->IsQuoteShown());
    // With market 1 logged off, nothing is sent and the status says data is not available.
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    Enter("SLBINS", "ZALPHA", "SL");
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);
    EXPECT_EQ(m_snap->StatusText(), QStringLiteral("Data not available"));
}

TEST_F(SnapQuoteTest, AStoredPictureIsShownWithoutAsking)
{
    // A stored picture for token 150001 makes the window show the quote without a host request.
    // Level 0 gives 40 at 99.80 in cells 7-8, level 5 gives 100.10 and 60 in cells 9-10, 9990
    // shows as 99.90, and flag 2 puts '#' in cell 11 only.
    ldb_market_info info{};
    info.token = 150001;
    info.last_traded_price = 9990;
    info.levels[0].quantity = 40;
    info.levels[0].price = 9980;
    info.levels[5].quantity = 60;
    info.levels[5].price = 10010;
    info.total_buy_flag = 2;
    info.net_change_ind = '-';
    m_db.pictures[150001] = info;
    Enter("SLBINS", "ZALPHA", "SL");
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);
    ASSERT_TRUE(m_snap->IsQuoteShown());
    EXPECT_EQ(Cells(6, 13), (QStringList{" ", "40", "99.80", "100.10", "60", "#", "99.90", "-"}));
}

TEST_F(SnapQuoteTest, EscGoesToShortDescriptorsAndBack)
{
    // The short-descriptor field completes from the session's short descriptors.
    QComboBox descriptors;
    descriptors.addItem(QStringLiteral("ZA1"));
    QComboBox* const before = gApp.m_pShortDescList;
    // The session list is swapped in only for the Esc that builds the completer. The completer
    // keeps that list's model afterwards, as the model check shows.
    gApp.m_pShortDescList = &descriptors;
    m_snap->CloseTask();
    gApp.m_pShortDescList = before;
    EXPECT_TRUE(m_snap->IsShortDescMode());
    EXPECT_TRUE(m_snap->Field(CSnapQuote::Symbol)->text().isEmpty());
    ASSERT_NE(m_snap->Field(CSnapQuote::Symbol)->completer(), nullptr);
    EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->completer()->model(), descriptors.model());
    m_snap->Field(CSnapQuote::Symbol)->setText(QStringLiteral("NOPE"));
    m_snap->Submit();
    EXPECT_EQ(m_snap->StatusText(), QStringLiteral(" Short Descriptor Does Not Exist"));
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);

    ldb_shortdescriptor_info sd{};
    sd.token = 150001;
    sd.qualifier = 1;
    std::strcpy(sd.description, "ZA1");
    // Once the descriptor is known, Submit sends a request for its token 150001.
    m_db.shortDescriptors[1]["ZA1"] = sd;
    m_snap->Field(CSnapQuote::Symbol)->setText(QStringLiteral("ZA1"));
    m_snap->Submit();
    PumpAll();
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(SecuritiesService::DecodeSnapQuoteRequest(requests[0])->token, 150001);

    // A second Esc returns to the criteria line with its symbol completer.
    m_snap->CloseTask();
    EXPECT_FALSE(m_snap->IsShortDescMode());
    EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("SYMBOL"));
    const QCompleter* symbols = m_snap->Field(CSnapQuote::Symbol)->completer();
    ASSERT_NE(symbols, nullptr);
    EXPECT_NE(symbols->model(), descriptors.model()) << "the criteria line takes symbols again";
}

// Esc in the short-descriptor field, with no quote shown, closes the strip: the keyboard alone
// gets rid of it, and it comes back on the criteria line.
TEST_F(SnapQuoteTest, EscInTheShortDescriptorFieldClosesTheStrip)
{
    // Shown so that visibility can be checked. Esc without a quote enters short-descriptor mode,
    // and a second Esc hides the window and resets it to the criteria line.
    m_snap->show();
    m_snap->CloseTask();
    ASSERT_TRUE(m_snap->IsShortDescMode());
    EXPECT_TRUE(m_snap->isVisible());
    m_snap->CloseTask();
    EXPECT_FALSE(m_snap->isVisible());
    EXPECT_FALSE(m_snap->IsShortDescMode());
    EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("SYMBOL"));
    EXPECT_FALSE(m_snap->IsQuoteShown());
}

// The quote goes after its display time, or at Esc: the criteria line comes back with the
// row's contract whole, so that Enter asks again (an empty series and date found no contract).
TEST_F(SnapQuoteTest, AfterTheQuoteTheCriteriaHoldTheRowsContractAndEnterAsksAgain)
{
    m_db.instruments = {{"EQUITY", 1}, {"ZORINS", 51}};
    m_db.Add(150003, "ZORINS", "ZDEMO1", "SL").expiry_date = 1000000000;
    m_host.SetQuote(150003, HostSnapQuote{1, 0, 500, 10025, 700, 10050, 10040});
    InstallSessionCoreView();
    unsigned char* r = gApp.m_SelectedSecurity;
    std::memset(r, 0, 52);
    r[0] = 'N';
    std::strcpy(reinterpret_cast<char*>(r + 2), "ZORINS");
    std::strcpy(reinterpret_cast<char*>(r + 9), "ZDEMO1");
    std::strcpy(reinterpret_cast<char*>(r + 20), "SL");
    std::strcpy(reinterpret_cast<char*>(r + 23), "09SEP2011");
    struct Way {
        const char* name;
        int displaySeconds;
    };
    // Both ways of leaving the quote are tried: the timer, with a display time of 0, and Esc, with
    // 30 seconds. Each is asked twice, so the restored criteria are shown to be enough for a
    // second request.
    for (const Way way : {Way{"display time over", 0}, Way{"Esc on the quote", 30}}) {
        SCOPED_TRACE(way.name);
        gApp.m_MarketSession[1].m_wSystemParams[7] = uint16_t(way.displaySeconds);
        m_snap->InitTask(10);
        for (int ask = 0; ask < 2; ++ask) {
            m_net.Clear();
            m_snap->Submit();
            PumpAll();
            ASSERT_EQ(m_net.BlocksOf(WM_HOST_REQUEST).size(), 1u) << "ask " << ask << ": " << m_snap->StatusText().toStdString();
            Exchange();
            if (way.displaySeconds == 0)
                EXPECT_TRUE(QTest::qWaitFor([this] { return !m_snap->IsQuoteShown(); }));
            else
                m_snap->CloseTask();
            ASSERT_FALSE(m_snap->IsQuoteShown());
            EXPECT_FALSE(m_snap->IsShortDescMode());
            EXPECT_EQ(m_snap->Combo(CSnapQuote::Instrument)->currentText(), QStringLiteral("ZORINS"));
            EXPECT_EQ(m_snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("ZDEMO1"));
            EXPECT_EQ(m_snap->Field(CSnapQuote::Series)->text(), QStringLiteral("SL"));
            EXPECT_EQ(m_snap->Field(CSnapQuote::SettlementDate)->text(), QStringLiteral("09SEP2011"));
        }
    }
}

// Return in a criteria field asks once: the field's own Enter and the strip's are one key.
TEST_F(SnapQuoteTest, ReturnInAFieldAsksTheHostOnce)
{
    m_host.SetQuote(150001, HostSnapQuote{1, 0, 500, 10025, 700, 10050, 10040});
    m_snap->Combo(CSnapQuote::Instrument)->setCurrentText(QStringLiteral("SLBINS"));
    m_snap->Field(CSnapQuote::Symbol)->setText(QStringLiteral("ZALPHA"));
    m_snap->Field(CSnapQuote::Series)->setText(QStringLiteral("SL"));
    // Each field's Return, sent through the real key path, yields exactly one host request.
    for (CSnapQuote::Criteria c : {CSnapQuote::Symbol, CSnapQuote::Series}) {
        SCOPED_TRACE(int(c));
        m_net.Clear();
        QTest::keyClick(m_snap->Field(c), Qt::Key_Return);
        PumpAll();
        EXPECT_EQ(m_net.BlocksOf(WM_HOST_REQUEST).size(), 1u);
    }
}

// The first Esc leaves the symbol field alone on the strip: a little wider than on the criteria
// line, near the left edge and saying what it takes, not a bare white bar across the strip. The
// criteria line gives it back its place.
TEST_F(SnapQuoteTest, TheShortDescriptorFieldStandsAtTheLeftAndSaysWhatItTakes)
{
    m_snap->resize(1200, 26);
    m_snap->show();
    QApplication::processEvents();
    QLineEdit* field = m_snap->Field(CSnapQuote::Symbol);
    const QRect onTheLine = field->geometry();
    ASSERT_GT(onTheLine.width(), 0);
    m_snap->CloseTask();
    QApplication::processEvents();
    ASSERT_TRUE(m_snap->IsShortDescMode());
    // After Esc the field sits 10 pixels from the left, 20 pixels wider than on the criteria line.
    EXPECT_EQ(field->geometry().left(), 10);
    EXPECT_EQ(field->width(), onTheLine.width() + 20);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Short Descriptor"));
    // The second Esc hides the strip. Showing it and calling InitTask again puts the field back at
    // its old geometry with no placeholder.
    m_snap->CloseTask();
    m_snap->show();
    m_snap->InitTask(10);
    QApplication::processEvents();
    EXPECT_EQ(field->geometry(), onTheLine);
    EXPECT_TRUE(field->placeholderText().isEmpty());
    m_snap->hide();
}

TEST_F(SnapQuoteTest, ExportWritesTheStripWithItsHeadings)
{
    m_host.SetQuote(150001, HostSnapQuote{1, 0, 500, 10025, 700, 10050, 10040});
    Enter("SLBINS", "ZALPHA", "SL");
    Exchange();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SnapQuoteDataExport.csv"));
    m_snap->ExportToCsv(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("N,SLBINS,ZALPHA,SL,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(",500,100.25,100.50,700,")) << lines[1].toStdString();
}

} // namespace

namespace {

// Collects the texts of the menu's non-separator actions, then deletes the menu, so each menu the
// caller builds is freed here.
QStringList MenuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    delete menu;
    return out;
}

TEST_F(SnapQuoteTest, ContextMenuOffersTheGridItemsOnlyWithAQuoteAndHidesGridLines)
{
    // Without a quote, only the two window items are offered.
    EXPECT_EQ(MenuTexts(m_snap->BuildContextMenu()), (QStringList{"System Config&uration", "&Hide Caption"}));
    m_host.SetQuote(150001, HostSnapQuote{1, 0, 500, 10025, 700, 10050, 10040});
    Enter("SLBINS", "ZALPHA", "SL");
    Exchange();
    EXPECT_EQ(MenuTexts(m_snap->BuildContextMenu()),
              (QStringList{"System Config&uration", "&Hide Caption", "Hide &Grid", "&Copy", "&Export"}));
    // Command 53 toggles the grid lines, as the two calls and the flipped menu text show.
    m_snap->OnMenuCommand(53);
    EXPECT_FALSE(m_snap->IsGridShown());
    EXPECT_EQ(MenuTexts(m_snap->BuildContextMenu())[2], QStringLiteral("Show &Grid"));
    m_snap->OnMenuCommand(53);
    EXPECT_TRUE(m_snap->IsGridShown());
}

// Background and text reach the window and the quote's grid; the seventh colour draws the grid
// lines, which stay hidden when the user hid them.
TEST_F(SnapQuoteTest, AppliedColoursReachTheWindowAndTheGrid)
{
    // The colour record this window type expects must be exactly the size of COLOR_SNAPQUOTE.
    static_assert(ColourRecordBytes(CSnapQuote::kWindowType) == sizeof(COLOR_SNAPQUOTE));
    ASSERT_NE(m_snap->GetSafeHwnd(), nullptr);
    const auto c = DistinctColours<COLOR_SNAPQUOTE>();
    for (bool lines : {true, false}) {
        // Sets the grid lines to the wanted state before the colours are applied.
        if (m_snap->IsGridShown() != lines)
            m_snap->OnMenuCommand(53);
        ApplyColourRecord(*m_snap, *m_snap, c);
        EXPECT_EQ(m_snap->palette().color(QPalette::Window), AsQColor(c.clrBack));
        EXPECT_EQ(m_snap->palette().color(QPalette::WindowText), AsQColor(c.clrText));
        EXPECT_EQ(m_snap->Grid()->GetBkColor(), c.clrBack);
        EXPECT_EQ(m_snap->Grid()->GetTextColor(), c.clrText);
        // Shown grid lines take clrOther[4]. Hidden ones take the background colour, so they
        // cannot be seen.
        EXPECT_EQ(m_snap->Grid()->GetGridLineColor(), lines ? c.clrOther[4] : c.clrBack);
        EXPECT_EQ(m_snap->IsGridShown(), lines);
    }
    // With the grid hidden, a pixel near the corner must show the window's own background.
    m_snap->Grid()->hide();
    EXPECT_EQ(QColor(m_snap->grab().toImage().pixel(m_snap->width() - 2, m_snap->height() - 2)), AsQColor(c.clrBack));
}

// The session's default records: the snap quote's kind only, of the size it asks for.
class SnapSessionColours final : public kz::DefaultColours {
public:
    // Records every window type asked for. It returns the record only for the snap quote, and only
    // when the asked size matches the record's size; otherwise nullptr.
    const void* DefaultRecord(int windowType, std::size_t size) override
    {
        asked.push_back(windowType);
        return windowType == WindowType::SnapQuote && size == sizeof record ? &record : nullptr;
    }
    COLOR_SNAPQUOTE record{};
    std::vector<int> asked;

private:
    // Constructed with this object, so that a window built while it lives asks it for its default
    // record, as the test below relies on.
    kz::Installed<kz::DefaultColours> m_Installed{this};
};

TEST_F(SnapQuoteTest, ANewWindowTakesTheSessionRecordElseTheBuiltInOne)
{
    // m_snap was built before any session record existed, so it carries the built-in colours.
    EXPECT_EQ(m_snap->Colours().clrBack, KzRgb(100, 150, 0));
    EXPECT_EQ(m_snap->Colours().clrText, KzRgb(0, 0, 0));
    SnapSessionColours session;
    session.record = DistinctColours<COLOR_SNAPQUOTE>();
    // Building the window asks for the snap-quote record exactly once and takes it whole, grid
    // included.
    CSnapQuote fresh;
    EXPECT_EQ(session.asked, std::vector<int>{WindowType::SnapQuote});
    EXPECT_TRUE(SameColours(fresh.Colours(), session.record));
    EXPECT_EQ(fresh.Grid()->GetBkColor(), session.record.clrBack);
}

} // namespace
