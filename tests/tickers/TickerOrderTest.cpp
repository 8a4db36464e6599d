// An order started while a ticker or the index window is active takes the first visible market
// watch's current row, marked with the window it was started from.
#include "tickers/CCMTicker.h"
#include "tickers/CIndexWindow.h"
#include "tickers/CZORATicker.h"
#include "tickers/TickerHooks.h"

#include "TickerFixture.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "core/ORDER_INIT_DATA.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A market watch whose current row always gives the symbol ACME and reports success, leaving every
// other field of the record as it was.
class RowWatch : public CMDIChildView {
public:
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override
    {
        std::strcpy(record->szSymbol, "ACME");
        return TRUE;
    }
};

class TickerOrderTest : public ::testing::Test {
protected:
    kztest::TickerDb m_db;
    // The global database in place before the test, put back in TearDown so later tests see it
    // again.
    CKovaPlusDB* m_old = nullptr;

    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // Reset on both sides so each check sees only the focus request made by the call under
        // test.
        gApp.m_bRestoreFocus = 0;
    }
    void TearDown() override
    {
        gApp.m_bRestoreFocus = 0;
        SetKovaPlusDB(m_old);
    }
};

TEST_F(TickerOrderTest, TickersAndTheIndexWindowHandOnTheMarketWatchRow)
{
    CCMTicker cm;
    CZORATicker zora;
    CIndexWindow index;
    struct Case {
        CMDIChildView* view;
        i16 source;
    };
    // Each window paired with the nSource value its order record must carry once a market watch is
    // present.
    const Case cases[] = {{&cm, 20}, {&zora, 20}, {&index, 19}};

    // Without a market watch the record stays as it was.
    for (const Case& c : cases) {
        ORDER_INIT_DATA record{};
        EXPECT_EQ(c.view->GetOrderRecord(&record), TRUE);
        EXPECT_EQ(record.szSymbol[0], 0);
        EXPECT_EQ(record.nSource, 0);
    }
    EXPECT_EQ(gApp.m_bRestoreFocus, 0);

    RowWatch watch;
    watch.CreateEndpoint(QStringLiteral("MarketWatch"));
    // The window must be registered as a market watch and shown before the tickers can find it as
    // the first visible one.
    ASSERT_GE(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    watch.show();
    for (const Case& c : cases) {
        gApp.m_bRestoreFocus = 0;
        ORDER_INIT_DATA record{};
        EXPECT_EQ(c.view->GetOrderRecord(&record), TRUE);
        EXPECT_STREQ(record.szSymbol, "ACME");
        EXPECT_EQ(record.nSource, c.source);
        EXPECT_EQ(gApp.m_bRestoreFocus, 1) << "the focus comes back to the window";
    }
    // Unregistered before it is destroyed so no later lookup reaches a dead window.
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
    watch.DestroyWindow();
}

} // namespace
