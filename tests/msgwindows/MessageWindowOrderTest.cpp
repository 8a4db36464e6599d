// An order started while a message window is active comes from the first market watch's row.
#include "MsgWindowsFixture.h"

#include "core/WindowTypes.h"
#include "msgwindows/CMessageWindow.h"
#include "shell/CMDIChildView.h"
#include "core/ORDER_INIT_DATA.h"

#include <cstring>

namespace kztest {
namespace {

// A market watch whose current row is one fixed security.
class RowWatch : public CMDIChildView {
public:
    // Stands in for a market watch's current row. It fills a fixed symbol and source 7, and counts
    // calls so the test can tell which watch was asked.
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override
    {
        std::strcpy(record->szSymbol, "ACME");
        // The message window is expected to overwrite this source with its own kOrderSource.
        record->nSource = 7;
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
        // The focus flag lives in the shared session, so it is cleared before and after each test
        // so that no value reaches the next test.
        gApp.m_bRestoreFocus = 0;
    }
    void TearDown() override
    {
        gApp.m_bRestoreFocus = 0;
        MsgWindowsFixture::TearDown();
    }
};

// Two market watches are registered but only one is shown. The record must come from the shown
// one, carry the message window's source, and set the flag that returns focus to it.
TEST_F(MessageWindowOrderTest, TheFirstMarketWatchFillsTheRecordMarkedAsTheMessageWindows)
{
    RowWatch hidden;
    RowWatch shown;
    for (RowWatch* w : {&hidden, &shown}) {
        w->CreateEndpoint(QStringLiteral("MarketWatch"));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MarketWatch, w), 0);
    }
    shown.show();
    // Value-initialised, so every field the watch does not write stays zero.
    ORDER_INIT_DATA record{};
    EXPECT_EQ(wnd.GetOrderRecord(&record), TRUE);
    EXPECT_STREQ(record.szSymbol, "ACME");
    EXPECT_EQ(record.nSource, CMessageWindow::kOrderSource);
    EXPECT_EQ(hidden.asked, 0) << "a hidden market watch is passed over";
    EXPECT_EQ(shown.asked, 1);
    EXPECT_EQ(gApp.m_bRestoreFocus, 1) << "the focus comes back to the message window";
    for (RowWatch* w : {&hidden, &shown}) {
        gApp.RemoveRegisteredWindow(WindowType::MarketWatch, w);
        w->DestroyWindow();
    }
}

// With no market watch registered, the call still returns TRUE. It leaves the symbol as it was and
// the source at zero, and it does not ask for focus back.
TEST_F(MessageWindowOrderTest, WithoutAMarketWatchTheRecordIsLeftAlone)
{
    ORDER_INIT_DATA record{};
    std::strcpy(record.szSymbol, "KEEP");
    EXPECT_EQ(wnd.GetOrderRecord(&record), TRUE);
    EXPECT_STREQ(record.szSymbol, "KEEP");
    EXPECT_EQ(record.nSource, 0);
    EXPECT_EQ(gApp.m_bRestoreFocus, 0);
}

} // namespace
} // namespace kztest
