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

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct OrderRecord {
    char symbol[11] = {};
    i16 source = 0;
};

class RowWatch : public CMDIChildView {
public:
    BOOL GetOrderRecord(void* record) override
    {
        std::strcpy(static_cast<OrderRecord*>(record)->symbol, "ACME");
        return TRUE;
    }
};

class TickerOrderTest : public ::testing::Test {
protected:
    kztest::TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;

    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        gApp.m_bRestoreFocus = 0;
        SetTickerOrderSourceWriter([](void* r, i16 source) { static_cast<OrderRecord*>(r)->source = source; });
    }
    void TearDown() override
    {
        SetTickerOrderSourceWriter({});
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
    const Case cases[] = {{&cm, 20}, {&zora, 20}, {&index, 19}};

    // Without a market watch the record stays as it was.
    for (const Case& c : cases) {
        OrderRecord record;
        EXPECT_EQ(c.view->GetOrderRecord(&record), TRUE);
        EXPECT_EQ(record.symbol[0], 0);
        EXPECT_EQ(record.source, 0);
    }
    EXPECT_EQ(gApp.m_bRestoreFocus, 0);

    RowWatch watch;
    watch.CreateEndpoint(QStringLiteral("MarketWatch"));
    ASSERT_GE(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    watch.show();
    for (const Case& c : cases) {
        gApp.m_bRestoreFocus = 0;
        OrderRecord record;
        EXPECT_EQ(c.view->GetOrderRecord(&record), TRUE);
        EXPECT_STREQ(record.symbol, "ACME");
        EXPECT_EQ(record.source, c.source);
        EXPECT_EQ(gApp.m_bRestoreFocus, 1) << "the focus comes back to the window";
    }
    gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
    watch.DestroyWindow();
}

} // namespace
