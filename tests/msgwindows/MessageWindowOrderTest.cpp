// An order started while a message window is active comes from the first market watch's row.
#include "MsgWindowsFixture.h"

#include "core/WindowTypes.h"
#include "msgwindows/CMessageWindow.h"
#include "shell/CMDIChildView.h"

#include <cstring>

namespace kztest {
namespace {

// The record the order initiator hands round; only the parts the windows write matter here.
struct OrderRecord {
    char symbol[11] = {};
    i16 source = 0;
};

// A market watch whose current row is one fixed security.
class RowWatch : public CMDIChildView {
public:
    BOOL GetOrderRecord(void* record) override
    {
        std::strcpy(static_cast<OrderRecord*>(record)->symbol, "ACME");
        static_cast<OrderRecord*>(record)->source = 7;
        ++asked;
        return TRUE;
    }
    int asked = 0;
};

class MessageWindowOrderTest : public MsgWindowsFixture {
protected:
    CMessageWindow wnd;

    void SetUp() override
    {
        MsgWindowsFixture::SetUp();
        gApp.m_bRestoreFocus = 0;
        CMessageWindow::SetOrderSourceWriter([](void* r, i16 source) { static_cast<OrderRecord*>(r)->source = source; });
    }
    void TearDown() override
    {
        CMessageWindow::SetOrderSourceWriter({});
        gApp.m_bRestoreFocus = 0;
        MsgWindowsFixture::TearDown();
    }
};

TEST_F(MessageWindowOrderTest, TheFirstMarketWatchFillsTheRecordMarkedAsTheMessageWindows)
{
    RowWatch hidden;
    RowWatch shown;
    for (RowWatch* w : {&hidden, &shown}) {
        w->CreateEndpoint(QStringLiteral("MarketWatch"));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MarketWatch, w), 0);
    }
    shown.show();
    OrderRecord record;
    EXPECT_EQ(wnd.GetOrderRecord(&record), TRUE);
    EXPECT_STREQ(record.symbol, "ACME");
    EXPECT_EQ(record.source, CMessageWindow::kOrderSource);
    EXPECT_EQ(hidden.asked, 0) << "a hidden market watch is passed over";
    EXPECT_EQ(shown.asked, 1);
    EXPECT_EQ(gApp.m_bRestoreFocus, 1) << "the focus comes back to the message window";
    for (RowWatch* w : {&hidden, &shown}) {
        gApp.RemoveRegisteredWindow(WindowType::MarketWatch, w);
        w->DestroyWindow();
    }
}

TEST_F(MessageWindowOrderTest, WithoutAMarketWatchTheRecordIsLeftAlone)
{
    OrderRecord record;
    std::strcpy(record.symbol, "KEEP");
    EXPECT_EQ(wnd.GetOrderRecord(&record), TRUE);
    EXPECT_STREQ(record.symbol, "KEEP");
    EXPECT_EQ(record.source, 0);
    EXPECT_EQ(gApp.m_bRestoreFocus, 0);
}

} // namespace
} // namespace kztest
