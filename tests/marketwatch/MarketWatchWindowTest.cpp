// The market watch window: panes, rows typed in by symbol and series with their checks and
// texts, the row limits, and the live prices of the update blocks with their colours.
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMwPriceRules.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"

#include "MarketWatchFixture.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include "support/ColourBlocks.h"
#include "controls/ControlNotify.h"
#include "WatchSession.h"
#include <cstring>

#include <memory>

using namespace kztest;
using namespace mw;

namespace {

class MarketWatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kztest::StartWatchSession();
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        gApp.m_MarketSession[1].m_wMWRefreshMs = 60000;
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ").market[0].status = 3;
        m_db.Add(150001, "ZORINS", "ZALPHA", "SL");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watches.clear();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks) << "every block posted to a window is freed by it";
    }

    CMarketWatch& Open()
    {
        auto w = std::make_unique<CMarketWatch>();
        w->CreateEndpoint();
        w->resize(900, 400);
        m_watches.push_back(std::move(w));
        return *m_watches.back();
    }

    static MWSECURITYKEY Key(const char* instrument, const char* symbol, const char* series)
    {
        MWSECURITYKEY k;
        std::strncpy(k.instrument, instrument, sizeof k.instrument - 1);
        std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
        std::strncpy(k.series, series, sizeof k.series - 1);
        return k;
    }

    static void Post(CMarketWatch& w, const CMwUpdateBlock::Content& c)
    {
        w.PostMessage(WM_MW_UPDATE, WPARAM(c.market), reinterpret_cast<LPARAM>(CMwUpdateBlock::Make(c)));
        PumpAll();
    }

    static QString Cell(CMarketWatch& w, int row, int col) { return w.GetGrid()->GetCellText(row, col); }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_handler;
    WatchRecorder m_net;
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    std::vector<std::unique_ptr<CMarketWatch>> m_watches;
};

} // namespace

TEST_F(MarketWatchWindowTest, ViewsTakeNewPanesAndTheSixthGetsNone)
{
    for (int i = 1; i <= 5; ++i) {
        CMarketWatch& w = Open();
        EXPECT_EQ(w.GetPaneNumber(), i);
        EXPECT_EQ(w.GetCaption(), QStringLiteral("MW%1").arg(i));
    }
    EXPECT_TRUE(m_boxes.texts().empty());
    CMarketWatch& sixth = Open();
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CMarketWatch::kNoPaneText));
    EXPECT_EQ(sixth.GetPaneNumber(), kNoPane);
    // A view without a pane keeps no rows: nothing is added, nothing registered.
    EXPECT_EQ(sixth.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), -2);
    PumpAll();
    EXPECT_EQ(sixth.GetRowToken(0), 0u);
    EXPECT_TRUE(m_handler.Registrations().empty());
}

TEST_F(MarketWatchWindowTest, TypedSymbolAndSeriesFillTheRowAndRegisterIt)
{
    CMarketWatch& w = Open();
    w.show();
    w.OnMarketWatchKey();
    ASSERT_TRUE(w.GetGrid()->IsEditingRow());
    QTest::keyClicks(w.Editor(col::Symbol), QStringLiteral("alpha"));
    QTest::keyClicks(w.Editor(col::Series), QStringLiteral("eq"));
    QTest::keyClick(w.Editor(col::Series), Qt::Key_Return);
    QApplication::processEvents();
    PumpAll();
    EXPECT_FALSE(w.GetGrid()->IsEditingRow());
    EXPECT_EQ(w.GetRowToken(0), 11u);
    EXPECT_EQ(w.GetRowType(0), 1);
    const QString expected[kColumns] = {"N", "EQUITY", "ALPHA", "EQ", "", "?", "0", "0.00", "0.00", "0", "0.00",
                                        "0", "", "0.00", "0.00", "0.00", "0.00"};
    for (int c = 0; c < kColumns; ++c)
        EXPECT_EQ(Cell(w, 0, c), expected[c]) << "column " << c;
    const auto regs = m_handler.Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(+regs[0].token, 11);
    EXPECT_EQ(+regs[0].marketType, 1);
    EXPECT_EQ(+regs[0].pane, 1);
    EXPECT_EQ(+regs[0].watch, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w.GetSafeHwnd())));
    // A capital-market row asks the host for no snapshot.
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 0u);
}

TEST_F(MarketWatchWindowTest, MissingFieldsKeepTheEditOpenAndUnknownSecuritiesAreSaidOnTheRow)
{
    CMarketWatch& w = Open();
    w.OnMarketWatchKey();
    w.Editor(col::Symbol)->setText(QStringLiteral("ALPHA"));
    EXPECT_TRUE(w.Editor(col::Series)->text().isEmpty()) << w.Editor(col::Series)->text().toStdString();
    EXPECT_FALSE(w.ValidateRowEditors()); // no series
    w.Editor(col::Symbol)->setText(QStringLiteral("Symbol"));
    w.Editor(col::Series)->setText(QStringLiteral("EQ"));
    EXPECT_FALSE(w.ValidateRowEditors()); // the placeholder's word is no symbol
    w.Editor(col::Symbol)->setText(QStringLiteral("ALPHA"));
    EXPECT_TRUE(w.ValidateRowEditors());
    w.GetGrid()->EndRowEdit(0);

    EXPECT_EQ(w.AddSecurity(Key("EQUITY", "NOSUCH", "EQ"), 3, 1, 0, 1, 0, 1), -1);
    EXPECT_EQ(w.GetRowMessage(3), QString::fromLatin1(CMarketWatch::kNoSecurityText));
    EXPECT_EQ(w.AddSecurity(Key("EQUITY", "NOSUCH", "EQ"), 4, 1, 1, 0, 1, 0), -1);
    EXPECT_TRUE(w.GetRowMessage(4).isEmpty()); // quiet
    // A later good add clears the message.
    EXPECT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 3, 1, 0, 1, 0, 1), 0);
    EXPECT_TRUE(w.GetRowMessage(3).isEmpty());
}

TEST_F(MarketWatchWindowTest, DuplicateIsToldOnceAndTheRowIsStillFilled)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 1, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 2, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(m_boxes.texts(), std::vector<QString>{QString::fromLatin1(CMarketWatch::kDuplicateText)});
    EXPECT_EQ(w.GetRowToken(1), 11u);
    EXPECT_EQ(w.GetRowToken(2), 11u);
}

TEST_F(MarketWatchWindowTest, RowLimits)
{
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    g.SetRowCount(475);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 474, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(g.GetRowCount(), 500);
    // The last position of a grid of 480 rows does not grow it.
    g.SetRowCount(480);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "BETA", "EQ"), 479, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(g.GetRowCount(), 480);
    g.SetRowCount(510);
    EXPECT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 509, 1, 0, 1, 0, 1), -2);
    EXPECT_EQ(w.GetRowToken(509), 0u);
    EXPECT_EQ(m_boxes.texts().back(), QString::fromLatin1(CMarketWatch::kRowLimitText));
}

TEST_F(MarketWatchWindowTest, SuspendedSecurityShowsItsMessage)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "BETA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(w.GetRowMessage(0), QString::fromLatin1(CMarketWatch::kSuspendedText));
    w.ApplyRowStatus(0, 3, 1);
    EXPECT_EQ(w.GetRowMessage(0), QString::fromLatin1(CMarketWatch::kExpelledText));
}

// A filled row typed over keeps saying why its edit was refused while its prices go on moving;
// once the edit ends, the next prices take the message away as ever.
TEST_F(MarketWatchWindowTest, AFilledRowBeingEditedKeepsItsRefusalWhileItsPricesMove)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    CMwUpdateBlock::Content c;
    c.code = TC_BCAST_ONLY_MBP;
    MWBESTPRICE b;
    b.token = 11;
    b.bookType = 1;
    b.bestBuyPrice = 201;
    b.bestSellPrice = 203;
    b.lastTradedPrice = 202;
    c.best.push_back(b);
    CMWThrdHndResult r;
    r.token = 11;
    r.marketType = 1;
    c.results.push_back(r);

    w.GetGrid()->SetCurrentRow(0, 1);
    w.OnMarketWatchKey();
    w.Editor(col::Symbol)->clear();
    EXPECT_FALSE(w.ValidateRowEditors());
    const QString refusal = QString::fromLatin1(CMarketWatch::kNoSymbolText);
    EXPECT_EQ(w.GetRowMessage(0), refusal);
    Post(w, c);
    EXPECT_EQ(w.GetRowMessage(0), refusal) << "the prices moved under the open edit";
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("2.01"));

    w.GetGrid()->EndRowEdit(0);
    w.ShowRowMessage(0, refusal);
    b.bestBuyPrice = 199;
    c.best = {b};
    Post(w, c);
    EXPECT_EQ(w.GetRowMessage(0), QString());
}

TEST_F(MarketWatchWindowTest, BestPricesChangeTheCellsWithTheirColours)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    CGridCtrl& g = *w.GetGrid();
    CMwUpdateBlock::Content c;
    c.code = TC_BCAST_ONLY_MBP;
    MWBESTPRICE b;
    b.token = 11;
    b.bookType = 1;
    b.bestBuyPrice = 201;
    b.bestBuyQuantity = 50;
    b.bestSellPrice = 203;
    b.bestSellQuantity = 60;
    b.lastTradedPrice = 11239;
    b.closePrice = 10000;
    b.tradedQuantity = 900;
    b.highPrice = 11500;
    b.lowPrice = 9900;
    b.indicator = 0x80;
    c.best.push_back(b);
    CMWThrdHndResult r;
    r.token = 11;
    r.marketType = 1;
    r.percentChange = 12.3999;
    c.results.push_back(r);
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("2.01"));
    EXPECT_EQ(Cell(w, 0, col::BuyVol), QStringLiteral("50"));
    EXPECT_EQ(Cell(w, 0, col::SellPrice), QStringLiteral("2.03"));
    EXPECT_EQ(Cell(w, 0, col::LTP), QStringLiteral("112.39"));
    EXPECT_EQ(Cell(w, 0, col::TrdQty), QStringLiteral("900"));
    EXPECT_EQ(Cell(w, 0, col::PercentChange), QStringLiteral("12.39"));
    EXPECT_EQ(Cell(w, 0, col::PriceChange), QStringLiteral("12.39"));
    EXPECT_EQ(Cell(w, 0, col::High), QStringLiteral("115.00"));
    EXPECT_EQ(Cell(w, 0, col::LTPIndicator), QStringLiteral("+"));
    EXPECT_EQ(Cell(w, 0, col::UpdateIndicator), QStringLiteral(" "));
    // Rising buy price: white on blue, blinking; a sell price that rose from 0 on best prices is a
    // fall (the sell side's rule is the other way round).
    EXPECT_EQ(g.GetCellHighlightBk(0, col::BuyPrice), (long long)w.m_Colours[CMarketWatch::RiseBk]);
    EXPECT_GT(g.GetCellHighlightCount(0, col::BuyPrice), 0);
    EXPECT_EQ(g.GetCellHighlightBk(0, col::SellPrice), (long long)w.m_Colours[CMarketWatch::FallBk]);
    // Trd Qty takes its colour without blinking.
    EXPECT_EQ(g.GetCellHighlightCount(0, col::TrdQty), 0);

    // The same prices again change nothing: 2.01 is read back as 201, not as 200.
    g.SetCellHighlightCount(0, col::BuyPrice, 0);
    Post(w, c);
    EXPECT_EQ(g.GetCellHighlightCount(0, col::BuyPrice), 0);

    // Book type 2 leaves buy, sell and LTP alone but moves the rest.
    c.best[0].bookType = 2;
    c.best[0].bestBuyPrice = 100;
    c.best[0].bestSellPrice = 100;
    c.best[0].lastTradedPrice = 9876;
    c.best[0].tradedQuantity = 950;
    c.results[0].percentChange = -1.239;
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("2.01"));
    EXPECT_EQ(Cell(w, 0, col::SellPrice), QStringLiteral("2.03"));
    EXPECT_EQ(Cell(w, 0, col::LTP), QStringLiteral("112.39"));
    EXPECT_EQ(Cell(w, 0, col::TrdQty), QStringLiteral("950"));
    EXPECT_EQ(Cell(w, 0, col::PercentChange), QStringLiteral("-1.23"));
    EXPECT_EQ(Cell(w, 0, col::PriceChange), QStringLiteral("-1.24"));
}

// A book that has not traded today (an auction before its first trade) has no last price: its
// row shows no change, neither in per cent nor in price, until it trades.
TEST_F(MarketWatchWindowTest, BestPricesBeforeTheFirstTradeShowNoChange)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    CMwUpdateBlock::Content c;
    c.code = TC_BCAST_ONLY_MBP;
    MWBESTPRICE b;
    b.token = 11;
    b.bookType = 1;
    b.bestBuyPrice = 9900;
    b.bestBuyQuantity = 50;
    b.closePrice = 10000;
    c.best.push_back(b);
    CMWThrdHndResult r;
    r.token = 11;
    r.marketType = 1;
    r.percentChange = -100.0;
    c.results.push_back(r);
    const QString change = Cell(w, 0, col::PriceChange), percent = Cell(w, 0, col::PercentChange);
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("99.00"));
    EXPECT_EQ(Cell(w, 0, col::PriceChange), change) << "not the whole close as a fall";
    EXPECT_EQ(Cell(w, 0, col::PercentChange), percent);
    // Its first trade shows the change.
    c.best[0].lastTradedPrice = 10050;
    c.results[0].percentChange = 0.5;
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::PriceChange), QStringLiteral("0.50"));
}

TEST_F(MarketWatchWindowTest, WatchUpdateSellPriceToZeroFallsAndFromZeroRises)
{
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    CGridCtrl& g = *w.GetGrid();
    CMwUpdateBlock::Content c;
    c.code = TC_BCAST_MW_UPDATE;
    MWWATCHRECORD rec;
    rec.token = 11;
    rec.quote[0].sellPrice = 500;
    rec.quote[0].sellVolume = 10;
    rec.quote[0].buyPrice = 499;
    c.watch.push_back(rec);
    CMWThrdHndResult r;
    r.token = 11;
    r.marketType = 1;
    r.status = 1;
    c.results.push_back(r);
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::SellPrice), QStringLiteral("5.00"));
    EXPECT_EQ(g.GetCellHighlightBk(0, col::SellPrice), (long long)w.m_Colours[CMarketWatch::RiseBk]);
    c.watch[0].quote[0].sellPrice = 0;
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::SellPrice), QStringLiteral("0.00"));
    EXPECT_EQ(g.GetCellHighlightBk(0, col::SellPrice), (long long)w.m_Colours[CMarketWatch::FallBk]);
    // A result saying suspended shows it on the row.
    c.results[0].status = 3;
    Post(w, c);
    EXPECT_EQ(w.GetRowMessage(0), QString::fromLatin1(CMarketWatch::kSuspendedText));
    // Without a result for the row's market type the row is not updated.
    c.results[0].marketType = 2;
    c.watch[0].quote[0].buyPrice = 777;
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("4.99"));
}

TEST_F(MarketWatchWindowTest, SnapshotsOfTheLendingMarketOnlyAndNotOnError)
{
    CMarketWatch& w = Open();
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 0, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 1, 1, 0, 1, 0, 1), 0);
    CMwUpdateBlock::Content c;
    c.code = TC_MW_SNAPSHOT_RESPONSE;
    c.market = 1;
    MWSNAPSHOT s;
    s.token = 150001;
    s.marketType = 1;
    s.status = 1;
    s.buyPrice = 402;
    s.lastTradedPrice = 803;
    s.error = 7;
    c.snapshots.push_back(s);
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(w, 1, col::BuyPrice), QStringLiteral("0.00"));
    c.snapshots[0].error = 0;
    c.market = 0;
    Post(w, c); // the capital market's replies are not for the market watch
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("0.00"));
    c.market = 1;
    Post(w, c);
    EXPECT_EQ(Cell(w, 0, col::BuyPrice), QStringLiteral("4.02"));
    EXPECT_EQ(Cell(w, 1, col::LTP), QStringLiteral("8.03"));
    EXPECT_EQ(Cell(w, 0, col::UpdateIndicator), QStringLiteral(" "));
}

TEST_F(MarketWatchWindowTest, SnapshotRequestsArePacedByTheRefreshInterval)
{
    CMarketWatch& w = Open();
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 0, 1, 0, 1, 0, 1), 0);
    PumpAll();
    const auto requests = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    const testhost::Bytes& m = requests[0];
    ASSERT_GE(m.size(), 44u);
    EXPECT_EQ(hostmsg::GetTransactionCode(m.data()), 1130);
    EXPECT_EQ(hostmsg::GetMessageLength(m.data()), 44);
    const testhost::Bytes body(m.begin() + 38, m.begin() + 44);
    EXPECT_EQ(body, (testhost::Bytes{0x00, 0x02, 0x49, 0xF1, 0x00, 0x01}));
    EXPECT_FALSE(w.IsRefreshGateOpen());
    // A second typed add within the interval sends nothing; the gate opens with the timer.
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 1, 1, 0, 1, 0, 1), 0);
    PumpAll();
    EXPECT_EQ(m_net.Count(WM_HOST_REQUEST), 1u);
    w.OnTimer(CMarketWatch::kRefreshTimer);
    EXPECT_TRUE(w.IsRefreshGateOpen());
}

namespace {

// The market watch file handler as the watch reaches it: each save request with its rows.
class SaveRowsRecorder : public KzWindow {
public:
    struct Save {
        MWSAVEHEADER header;
        std::vector<MWSAVEROW> rows;
    };
    std::vector<Save> saves;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OPEN_TASK) {
            if (lParam)
                kz::GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
            return 1;
        }
        if (message != WM_MW_SAVE_PORTFOLIO)
            return KzWindow::WindowProc(message, wParam, lParam);
        auto block = reinterpret_cast<HGLOBAL>(lParam);
        const auto size = std::size_t(kz::GlobalSize(block));
        if (const auto* bytes = static_cast<const unsigned char*>(kz::GlobalLock(block)); bytes && size >= sizeof(MWSAVEHEADER)) {
            Save s;
            std::memcpy(&s.header, bytes, sizeof s.header);
            for (std::size_t at = sizeof s.header; at + sizeof(MWSAVEROW) <= size; at += sizeof(MWSAVEROW)) {
                MWSAVEROW r;
                std::memcpy(&r, bytes + at, sizeof r);
                s.rows.push_back(r);
            }
            saves.push_back(s);
            kz::GlobalUnlock(block);
        }
        kz::GlobalFree(block);
        return 1;
    }
};

// The lending market's interactive window; over TCP it sends only on credit.
class CreditedNetRecorder : public WatchRecorder, public ICreditedWindow {
public:
    bool tcp = true;
    int GetMarket() const override { return 1; }
    bool UsesTcpTransport() const override { return tcp; }
};

} // namespace

// A host snapshot stores each row it fills at once, alone and with its new values; a refused
// snapshot stores nothing.
TEST_F(MarketWatchWindowTest, SnapshotReplyStoresEachFilledRowAlone)
{
    m_db.Add(150002, "ZORINS", "ZBETA", "SL");
    SaveRowsRecorder files;
    files.CreateEndpoint();
    gApp.RegisterWindow(WindowType::MktWatchDBHandler, &files);
    gApp.m_nCurrentMarket = 1;
    CMarketWatch& w = Open();
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 0, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZBETA", "SL"), 1, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 2, 1, 0, 1, 0, 1), 0);
    w.GetGrid()->MoveRow(2, 5); // the second ZALPHA row now stands at display position 5
    PumpAll();
    files.saves.clear();

    CMwUpdateBlock::Content c;
    c.code = TC_MW_SNAPSHOT_RESPONSE;
    c.market = 1;
    MWSNAPSHOT s;
    s.token = 150001;
    s.marketType = 1;
    s.status = 1;
    s.buyVolume = 40;
    s.buyPrice = 402;
    s.lastTradedPrice = 803;
    s.error = 9;
    c.snapshots.push_back(s);
    Post(w, c);
    EXPECT_TRUE(files.saves.empty()) << "a refused snapshot changes and stores nothing";

    c.snapshots[0].error = 0;
    Post(w, c);
    ASSERT_EQ(files.saves.size(), 2u);
    const int positions[] = {0, 5};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& save = files.saves[i];
        EXPECT_EQ(+save.header.range.firstRow, positions[i]) << i;
        EXPECT_EQ(+save.header.range.lastRow, positions[i]) << i;
        EXPECT_EQ(+save.header.range.pane, w.GetPaneNumber());
        EXPECT_EQ(+save.header.range.storeDetails, 1);
        EXPECT_EQ(+save.header.range.closed, 0);
        EXPECT_EQ(+save.header.range.deleted, 0);
        EXPECT_EQ(+save.header.range.reset, 0);
        EXPECT_EQ(+save.header.range.market, 1);
        ASSERT_EQ(save.rows.size(), 1u);
        EXPECT_EQ(+save.rows[0].token, 150001);
        EXPECT_EQ(+save.rows[0].buyVolume, 40);
        EXPECT_EQ(+save.rows[0].buyPrice, 402);
        EXPECT_EQ(+save.rows[0].lastTradedPrice, 803);
    }
    gApp.RemoveRegisteredWindow(WindowType::MktWatchDBHandler, &files);
}

// Over a credited (TCP) channel a snapshot request goes only while the lending market has send
// credit, and it is dropped, not held, without; other channels send regardless of credit.
TEST_F(MarketWatchWindowTest, SnapshotRequestNeedsSendCreditOverTcpAndIsDroppedWithout)
{
    CreditedNetRecorder net;
    net.CreateEndpoint();
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &net);
    const i16 creditBefore = gApp.m_Utility.GetInvitationCredit(1);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    const struct {
        bool tcp;
        i16 credit;
        std::size_t sent;
    } cases[] = {{true, 0, 0}, {true, -1, 0}, {true, 1, 1}, {false, 0, 1}};
    for (const auto& k : cases) {
        net.Clear();
        net.tcp = k.tcp;
        gApp.m_Utility.SetInvitationCredit(1, k.credit);
        CMarketWatch& w = Open();
        // A new window's refresh gate is open: only the channel and its credit decide.
        ASSERT_EQ(w.AddSecurity(Key("ZORINS", "ZALPHA", "SL"), 0, 1, 0, 1, 0, 1), 0);
        PumpAll();
        EXPECT_EQ(net.Count(WM_HOST_REQUEST), k.sent) << "tcp " << k.tcp << " credit " << k.credit;
        if (k.sent && k.tcp)
            EXPECT_EQ(gApp.m_Utility.GetInvitationCredit(1), k.credit - 1) << "the request is charged";
        m_watches.clear();
        PumpAll();
    }
    gApp.m_Utility.SetInvitationCredit(1, creditBefore);
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
}

TEST_F(MarketWatchWindowTest, BlocksNotMeantForTheWindowAreFreedUnread)
{
    CMarketWatch& w = Open();
    for (UINT message : {WM_DATA_BLOCK, WM_MW_UPDATE, WM_INDEX_DATA}) {
        HGLOBAL block = kz::GlobalAlloc(16);
        std::memset(kz::GlobalLock(block), 0x5A, 16);
        kz::GlobalUnlock(block);
        w.PostMessage(message, 0x12345678, reinterpret_cast<LPARAM>(block));
    }
    PumpAll();
    EXPECT_EQ(w.GetRowToken(0), 0u);
}

TEST_F(MarketWatchWindowTest, EscOnTheGridKeepsTheMarketWatchOpen)
{
    CMarketWatch& w = Open();
    w.show();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    w.GetGrid()->SelectRange(0, 0, 0, 5);
    QTest::keyClick(w.GetGrid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.GetGrid()->GetSelStartRow(), -1);
    w.HideTask(0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MarketWatchWindowTest, InsertOpensAnEmptyRowAtTheCurrentPositionAndEnterOnTheLastRowGrowsTheGrid)
{
    CMarketWatch& w = Open();
    w.show();
    CGridCtrl& g = *w.GetGrid();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 0, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "BETA", "EQ"), 1, 1, 0, 1, 0, 1), 0);
    g.SetCurrentRow(1, 1);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Insert);
    QApplication::processEvents();
    const int inserted = g.GetRowOrderArray()[1];
    EXPECT_EQ(w.GetRowToken(inserted), 0u) << "an empty row now stands at position 1";
    EXPECT_EQ(w.GetRowToken(g.GetRowOrderArray()[2]), 12u) << "BETA moved down";
    EXPECT_TRUE(g.IsEditingRow());
    EXPECT_EQ(g.GetEditingRow(), inserted);
    g.EndRowEdit(0);

    const int rows = g.GetRowCount();
    g.SetCurrentRow(g.GetRowOrderArray()[std::size_t(rows - 1)], 1);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.GetRowCount(), rows + 25);
}

// A log-off saves the trade settings first and stops when a market watch refuses.
TEST_F(MarketWatchWindowTest, AgreesToASaveOfTheTradeSettings)
{
    CMarketWatch& w = Open();
    EXPECT_EQ(kz::SendMessage(w.GetSafeHwnd(), WM_APPLY_SETTINGS, 0, 2), 1);
}

// The keys on the grid outside an edit: Home and End go to the first and last filled rows,
// a letter to a symbol starting with it, numeric-pad * clears the row in place and
// Shift+Delete clears it and moves it to the end.
TEST_F(MarketWatchWindowTest, RowKeysMoveToFilledRowsAndClearRows)
{
    m_db.Add(13, "EQUITY", "GAMMA", "EQ");
    CMarketWatch& w = Open();
    w.show();
    CGridCtrl& g = *w.GetGrid();
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "ALPHA", "EQ"), 2, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "BETA", "EQ"), 4, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(w.AddSecurity(Key("EQUITY", "GAMMA", "EQ"), 6, 1, 0, 1, 0, 1), 0);
    PumpAll();
    const auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        g.setFocus();
        QTest::keyClick(&g, Qt::Key(key), mods);
        QApplication::processEvents();
        PumpAll();
    };
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int current;
    } moves[] = {{Qt::Key_End, Qt::NoModifier, 6}, {Qt::Key_Home, Qt::NoModifier, 2}, {Qt::Key_G, Qt::NoModifier, 6}};
    for (const auto& m : moves) {
        press(m.key, m.mods);
        EXPECT_EQ(g.GetCurrentRow(), m.current) << "key " << m.key;
    }

    // * on the numeric pad: the row is emptied where it stands.
    g.SetCurrentRow(4, 1);
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(w.GetRowToken(4), 0u);
    EXPECT_EQ(g.GetRowPosition(4), 4);

    // Shift+Delete: GAMMA's row is emptied and goes to the end; the previous position is current.
    g.SetCurrentRow(6, 1);
    press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w.GetRowToken(6), 0u);
    EXPECT_EQ(g.GetRowPosition(6), g.GetRowCount() - 1);
    EXPECT_EQ(g.GetCurrentRow(), g.GetRowOrderArray()[5]);
    EXPECT_EQ(w.GetRowToken(2), 11u);
}

// The watch's colour block is a COLOR_MKTWATCH record: the colour-changed message takes it into
// the grid (rise and fall pairs, current row, selection, grid lines, index-key rows) and the
// window; a scheme knows each watch by its pane number.
TEST_F(MarketWatchWindowTest, AppliedColoursReachTheGridAndTheWatchIsKnownByItsPane)
{
    static_assert(ColourRecordBytes(WindowType::MarketWatch) == sizeof(COLOR_MKTWATCH));
    CMarketWatch& first = Open();
    CMarketWatch& second = Open();
    EXPECT_EQ(first.ColourWatchNumber(), first.GetPaneNumber());
    EXPECT_EQ(second.ColourWatchNumber(), second.GetPaneNumber());
    EXPECT_NE(first.ColourWatchNumber(), second.ColourWatchNumber());

    const auto c = DistinctColours<COLOR_MKTWATCH>();
    for (bool lines : {true, false}) {
        CMarketWatch& w = lines ? first : second;
        if (w.AreGridLinesShown() != lines)
            w.OnMenuCommand(CMarketWatch::kCmdGridLines);
        ASSERT_EQ(w.AreGridLinesShown(), lines);
        ApplyColourRecord(w, w, c);
        CGridCtrl& g = *w.GetGrid();
        EXPECT_EQ(g.GetTextColor(), c.clrText);
        EXPECT_EQ(g.GetBkColor(), c.clrBack);
        COLORREF text = 0, back = 0;
        g.GetHighlightColorPair(&text, &back, CMwPriceRules::kRise);
        EXPECT_EQ(text, c.clrRiseText);
        EXPECT_EQ(back, c.clrRiseBack);
        g.GetHighlightColorPair(&text, &back, CMwPriceRules::kFall);
        EXPECT_EQ(text, c.clrFallText);
        EXPECT_EQ(back, c.clrFallBack);
        g.GetHighlightColorPair(&text, &back, 3);
        EXPECT_EQ(back, c.clrIndicator);
        EXPECT_EQ(g.GetCurrentRowBkColor(), c.clrRowSelector);
        EXPECT_EQ(g.GetSelectionBkColor(), c.clrSelectionBack);
        EXPECT_EQ(g.GetSelectionTextColor(), c.clrSelectionText);
        EXPECT_EQ(g.GetGridLineColor(), lines ? c.clrGridLines : c.clrBack) << "hidden lines stay hidden";
        EXPECT_EQ(w.palette().color(QPalette::Window), AsQColor(c.clrBack));
    }
}

TEST_F(MarketWatchWindowTest, StartsWithTheBuiltInColours)
{
    CMarketWatch& w = Open();
    COLOR_MKTWATCH c;
    std::memcpy(&c, w.ColourBlock(), sizeof c);
    const COLORREF highlight = kz::controls::FromQColor(w.palette().color(QPalette::Highlight));
    EXPECT_EQ(c.clrBack, KzRgb(0, 0, 0));
    EXPECT_EQ(c.clrText, KzRgb(255, 255, 255));
    EXPECT_EQ(c.clrRiseBack, KzRgb(0, 0, 255));
    EXPECT_EQ(c.clrFallBack, KzRgb(255, 0, 0));
    EXPECT_EQ(c.clrRowSelector, KzRgb(100, 150, 0));
    EXPECT_EQ(c.clrSelectionBack, highlight);
    EXPECT_EQ(c.clrSelectionText, KzRgb(255, 255, 255));
    EXPECT_EQ(c.clrGridLines, KzRgb(81, 81, 81));
}

namespace {

// An open security list as F4 on the watch reaches it: the commands it is sent.
class SecurityListCommands : public QWidget, public KzWindow {
public:
    std::vector<WPARAM> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return KzWindow::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// With the security list open, F4 on the watch is the list's "Set To MW" and nothing else, whether
// or not securities are selected there (the list says so when none is); with the list hidden F4
// edits the row.
TEST_F(MarketWatchWindowTest, F4WithTheSecurityListOpenIsItsSetToMarketWatch)
{
    CMarketWatch& w = Open();
    w.show();
    SecurityListCommands list;
    list.CreateEndpoint();
    list.show();
    gApp.RegisterWindow(WindowType::SecurityList, &list);
    w.OnMarketWatchKey();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(LOWORD(list.commands[0]), 1036);
    EXPECT_FALSE(w.GetGrid()->IsEditingRow());

    list.hide();
    w.OnMarketWatchKey();
    EXPECT_EQ(list.commands.size(), 1u);
    EXPECT_TRUE(w.GetGrid()->IsEditingRow());
    w.GetGrid()->EndRowEdit(0);
    gApp.RemoveRegisteredWindow(WindowType::SecurityList, &list);
}
