// The first market watch completes an order's initial data (FormatMarketRecord, as the
// outstanding orders window asks it for a new order): a record that names its security takes the
// quantity and price of that security's row by its side; a record that names none takes the
// current row's security with its quantity and price.
#include "orderentry/OrderWindowCommands.h"

#include "controls/CGridCtrl.h"
#include "core/ORDER_INIT_DATA.h"
#include "core/WindowTypes.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"

#include "marketwatch/MarketWatchFixture.h"
#include "marketwatch/WatchSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace marketrecordtest {

using namespace kztest;
namespace col = mw::col;

// Starts a watch session and swaps in a security database with three securities, keeping the
// previous one for TearDown to restore. It also registers a recording handler as the market watch
// thread handler.
class MarketRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartWatchSession();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        // GAMMA of series BE is known to the database but is never put in a watch row. It serves
        // the "in no row" case.
        m_db.Add(13, "EQUITY", "GAMMA", "BE");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
    }
    void TearDown() override
    {
        // The watch is unregistered before it is freed, and events are pumped afterwards. The
        // thread handler goes last, and the static rows-loaded flag is reset so the next test
        // starts unloaded.
        if (m_watch)
            gApp.RemoveRegisteredWindow(WindowType::MarketWatch, m_watch.get());
        m_watch.reset();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
    }
    // A market watch with ALPHA in row 0 (current) and BETA in row 3, both priced.
    CMarketWatch& OpenPricedWatch()
    {
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(900, 400);
        gApp.RegisterWindow(WindowType::MarketWatch, m_watch.get());
        CMarketWatch::SetRowsLoaded(true);
        const auto add = [this](int row, const char* symbol) {
            mw::MWSECURITYKEY k;
            std::memcpy(k.instrument, "EQUITY", sizeof "EQUITY");
            std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
            std::strncpy(k.series, "EQ", sizeof k.series - 1);
            // AddSecurity returns 0 on success. Rows 1 and 2 stay empty between ALPHA at row 0 and
            // BETA at row 3.
            EXPECT_EQ(m_watch->AddSecurity(k, row, 1, 0, 0, 1, 0), 0);
        };
        add(0, "ALPHA");
        add(3, "BETA");
        // Pumps queued events so the added rows are in the grid before their price cells are
        // written.
        PumpAll();
        CGridCtrl& g = *m_watch->GetGrid();
        const auto price = [&g](int row, const char* buyVol, const char* buy, const char* sell, const char* sellVol) {
            g.SetCellText(row, col::BuyVol, QString::fromLatin1(buyVol), 0);
            g.SetCellText(row, col::BuyPrice, QString::fromLatin1(buy), 0);
            g.SetCellText(row, col::SellPrice, QString::fromLatin1(sell), 0);
            g.SetCellText(row, col::SellVol, QString::fromLatin1(sellVol), 0);
        };
        // ALPHA has a buy side of 150 at 2.01 and a sell side of 2.03 with 75. BETA has a buy side
        // of 40 at 7.05 and a sell side of 7.10 with 25.
        price(0, "150", "2.01", "2.03", "75");
        price(3, "40", "7.05", "7.10", "25");
        g.SetCurrentRow(0, 1);
        return *m_watch;
    }
    static ORDER_INIT_DATA NewOrder(i16 side, const char* symbol)
    {
        ORDER_INIT_DATA r;
        // Zeroing the whole record, padding included, lets later tests compare records byte for
        // byte with memcmp.
        std::memset(&r, 0, sizeof r);
        r.nSide = side;
        // Mode 5, source 10 and market 1 are non-zero, so the tests can see that
        // FormatMarketRecord leaves them alone.
        r.nMode = 5;
        r.nSource = 10;
        r.nMarket = 1;
        std::strcpy(r.szInstrument, "EQUITY");
        std::strcpy(r.szSymbol, symbol);
        std::strcpy(r.szSeries, "EQ");
        return r;
    }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_handler;
    std::unique_ptr<CMarketWatch> m_watch;
};

TEST_F(MarketRecordTest, ANamedSecurityTakesTheQuantityAndPriceOfItsRowBySide)
{
    OpenPricedWatch();
    struct Case {
        i16 side;
        const char* symbol;
        const char* quantity;
        const char* price;
    } cases[] = {
        {1, "BETA", "25", "7.10"}, // a buy at the row's sell side, though another row is current
        {2, "BETA", "40", "7.05"}, // a sell at its buy side
        {1, "ALPHA", "75", "2.03"},
        {2, "ALPHA", "150", "2.01"},
    };
    for (const Case& c : cases) {
        ORDER_INIT_DATA r = NewOrder(c.side, c.symbol);
        ASSERT_TRUE(FormatMarketRecord(r)) << c.symbol << " " << c.side;
        EXPECT_STREQ(r.szQuantity, c.quantity) << c.symbol << " " << c.side;
        EXPECT_STREQ(r.szPrice, c.price) << c.symbol << " " << c.side;
        // The record's own security, side, mode, source and market stay.
        EXPECT_STREQ(r.szSymbol, c.symbol);
        EXPECT_STREQ(r.szInstrument, "EQUITY");
        EXPECT_STREQ(r.szSeries, "EQ");
        EXPECT_EQ(r.nSide, c.side);
        EXPECT_EQ(r.nMode, 5);
        EXPECT_EQ(r.nSource, 10);
        EXPECT_EQ(r.nMarket, 1);
    }
}

TEST_F(MarketRecordTest, ASecurityInNoRowOrUnknownLeavesTheRecordAsItWas)
{
    OpenPricedWatch();
    // GAMMA is known but in no row, and OMEGA is unknown to the database. Both must return false
    // and leave the record byte-identical, including a quantity of "10" set beforehand.
    for (const char* symbol : {"GAMMA", "OMEGA"}) {
        ORDER_INIT_DATA r = NewOrder(1, symbol);
        if (std::strcmp(symbol, "GAMMA") == 0)
            std::strcpy(r.szSeries, "BE");
        std::strcpy(r.szQuantity, "10");
        const ORDER_INIT_DATA before = r;
        EXPECT_FALSE(FormatMarketRecord(r)) << symbol;
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << symbol;
    }
}

TEST_F(MarketRecordTest, ARecordNamingNoSecurityTakesTheCurrentRowsSecurityAndPrices)
{
    CMarketWatch& w = OpenPricedWatch();
    // Makes BETA's row current, so an empty record picks up BETA. As a sell (side 2) it takes the
    // buy side: 40 at 7.05.
    w.GetGrid()->SetCurrentRow(3, 1);
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nSide = 2;
    ASSERT_TRUE(FormatMarketRecord(r));
    EXPECT_STREQ(r.szInstrument, "EQUITY");
    EXPECT_STREQ(r.szSymbol, "BETA");
    EXPECT_STREQ(r.szSeries, "EQ");
    // The market is not filled from the row, so it stays at the zeroed 0.
    EXPECT_EQ(r.nMarket, 0);
    EXPECT_STREQ(r.szQuantity, "40");
    EXPECT_STREQ(r.szPrice, "7.05");

    // An empty current row gives nothing.
    w.GetGrid()->SetCurrentRow(1, 1);
    std::memset(&r, 0, sizeof r);
    EXPECT_FALSE(FormatMarketRecord(r));
    EXPECT_STREQ(r.szSymbol, "");
}

TEST_F(MarketRecordTest, WithoutAMarketWatchNothingIsFilled)
{
    // No watch is opened in this test, so FormatMarketRecord finds none and fills neither quantity
    // nor price.
    ORDER_INIT_DATA r = NewOrder(1, "BETA");
    EXPECT_FALSE(FormatMarketRecord(r));
    EXPECT_STREQ(r.szQuantity, "");
    EXPECT_STREQ(r.szPrice, "");
}

} // namespace marketrecordtest
