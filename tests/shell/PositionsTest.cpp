// Standard places of the tickers and message windows, the window look-ups and the rectangle
// helpers.
#include "FramesFixture.h"

#include "shell/CPosition.h"
#include "shell/CUtilWindows.h"
#include "core/WindowTypes.h"

#include <functional>

namespace kzt_positions_test {

namespace {

// Fixture on FrameTest (m_host, m_area, SetScreen, ViewAt, MakeFrame) that sets the screen and the
// MDI area together. It sets gApp's X and Y factors to the screen size over 800x600, so 1920x1080
// gives 2.4 and 1.8.
class PositionTest : public FrameTest {
protected:
    void UseScreen(int width, int height)
    {
        SetScreen(width, height, 26);
        // The MDI area is 100 pixels shorter than the screen, so the client rectangle the
        // placements measure is smaller than the screen.
        m_area.setGeometry(0, 0, width, height - 100);
        gApp.m_fXFactor = float(width) / 800.0f;
        gApp.m_fYFactor = float(height) / 600.0f;
    }
    int ClientWidth() const { return m_host.GetClientRect().width(); }
    int ClientHeight() const { return m_host.GetClientRect().height(); }
    // The frame that hosts the view registered as the index-th window of a type.
    CMDIChild* FrameOf(int type, int index = 0) { return ViewAt(type, index)->GetParentFrame(); }
};

} // namespace

TEST_F(PositionTest, TickersStackAsStrips)
{
    // Strips are 23 high and span the client width at both screen sizes, so their height does not
    // follow the Y factor.
    for (QSize screen : {QSize(800, 600), QSize(1920, 1080)}) {
        UseScreen(screen.width(), screen.height());
        CAppFactory factory;
        CMDIChild* cm = factory.CreateCMTickerWindow(TRUE);
        // The CM ticker is placed on the first strip at creation, while the ZORA ticker is created
        // hidden.
        CMDIChild* zora = factory.CreateZORATickerWindow(TRUE);
        ASSERT_TRUE(cm && zora);
        EXPECT_EQ(cm->geometry(), QRect(0, 0, ClientWidth(), 23));
        EXPECT_FALSE(zora->isVisible());
        // The ticker placed while the other one shows goes to the second strip.
        zora->show();
        // Placed while CM shows, ZORA goes to y 23 and CM stays at 0. IsTickerVisible then reports
        // strips 0 and 1 as shown and strip 2 as not.
        CPosition().Place(WindowType::ZORATicker);
        EXPECT_EQ(zora->geometry(), QRect(0, 23, ClientWidth(), 23));
        EXPECT_EQ(cm->geometry(), QRect(0, 0, ClientWidth(), 23));
        EXPECT_EQ(CPosition().IsTickerVisible(0), 1);
        EXPECT_EQ(CPosition().IsTickerVisible(1), 1);
        EXPECT_EQ(CPosition().IsTickerVisible(2), 0);
        // TearDown then SetUp clears the frames and session, so the second screen size starts from
        // the same state as the first.
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTest, MessageWindowSitsAtTheBottom)
{
    for (QSize screen : {QSize(800, 600), QSize(1920, 1080)}) {
        UseScreen(screen.width(), screen.height());
        // A docked toolbar 26 pixels high.
        m_host.m_bToolbar = true;
        m_host.m_bToolbarFloating = false;
        m_host.m_nToolbarHeight = 26;
        CMDIChild* frame = CAppFactory().CreateMessageWindow(TRUE);
        ASSERT_NE(frame, nullptr);
        CPosition().Place(WindowType::MessageWindow);
        // The window is 36 high and as wide as the client. It stands on the docked toolbar: its
        // top is the client height minus 36 minus 26.
        EXPECT_EQ(frame->geometry(), QRect(0, ClientHeight() - 36 - 26, ClientWidth(), 36));
        // A floating toolbar takes no room at the bottom.
        m_host.m_bToolbarFloating = true;
        CPosition().Place(WindowType::MessageWindow);
        EXPECT_EQ(frame->geometry(), QRect(0, ClientHeight() - 36, ClientWidth(), 36));
        // An index without a registered window is not placed.
        gApp.m_nMsgWndIndex = 5;
        frame->setGeometry(1, 1, 50, 50);
        CPosition().Place(WindowType::MessageWindow);
        EXPECT_EQ(frame->geometry(), QRect(1, 1, 50, 50));
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTest, FullMessageWindowFillsTheHeightBetween)
{
    struct Case { int width, height; };
    for (const Case& c : {Case{800, 600}, Case{1920, 1080}, Case{1024, 768}}) {
        UseScreen(c.width, c.height);
        m_host.m_bToolbar = true;
        m_host.m_nToolbarHeight = 26;
        gApp.m_bMenuShown = 1;
        CAppFactory factory;
        factory.CreateCMTickerWindow(TRUE);
        factory.CreateZORATickerWindow(TRUE)->show();
        CMDIChild* full = factory.CreateFullMessageWindow(TRUE);
        ASSERT_NE(full, nullptr);
        EXPECT_FALSE(full->isVisible());
        // The height left between the two 23-pixel strips (top 46) and the bottom: the screen
        // height less 26, the 36-pixel message window, the 26-pixel toolbar, the menu height and
        // the 46 above.
        const int height = c.height - 26 - 36 - 26 - ScreenMetrics::Get().cyMenu - 46;
        EXPECT_EQ(full->geometry(), QRect(0, 46, ClientWidth(), height)) << c.width;
        // The row count is the number of whole 17-pixel rows that fit. The list inside is cut to
        // exactly that many rows, and its width is the client width minus 52.5, truncated by int.
        EXPECT_EQ(gApp.m_nFullMsgRows, height / 17);
        // The standard height recorded for the type reads 459 at every screen size tried.
        EXPECT_EQ(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).nStdHeight, 459);
        QWidget* list = full->GetCurrentView()->findChild<QWidget*>(QStringLiteral("FullMessageList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->geometry(), QRect(0, 0, int(ClientWidth() - 52.5), (height / 17) * 17));

        // Shown, it is not moved.
        full->show();
        full->setGeometry(5, 5, 100, 100);
        // Place does not move a full message window that is already shown.
        CPosition().Place(WindowType::FullMessageWindow);
        EXPECT_EQ(full->geometry(), QRect(5, 5, 100, 100));
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTest, OtherTypesAndNoMainFrameChangeNothing)
{
    CMDIChild* frame = CAppFactory().CreateCMTickerWindow(TRUE);
    frame->setGeometry(3, 3, 40, 40);
    // Types with no standard place, including the unknown 99, leave the CM ticker where it was
    // set. With the MDI host cleared, even a CM ticker placement changes nothing.
    for (int type : {WindowType::KOVAMain, WindowType::Logon, WindowType::MBP, WindowType::MarketWatch, WindowType::MktInq, 99})
        CPosition().Place(type);
    EXPECT_EQ(frame->geometry(), QRect(3, 3, 40, 40));
    CMdiHost::Set(nullptr);
    CPosition().Place(WindowType::CMTicker);
    EXPECT_EQ(frame->geometry(), QRect(3, 3, 40, 40));
}

TEST_F(PositionTest, TopWindowOfTypeWithoutActivationList)
{
    CUtilWindows util;
    CAppFactory().CreateMarketWatchWindow(TRUE);
    // Without activation tracking, the search starts at slot 1, so a lone window in slot 0 yields
    // null while a second one in slot 1 is found. FindWindowIndex with nullptr returns the first
    // empty slot.
    EXPECT_EQ(util.GetTopWindowOfType(WindowType::MarketWatch), nullptr) << "slot 0 is never looked at";
    CAppFactory().CreateMarketWatchWindow(TRUE);
    EXPECT_EQ(util.GetTopWindowOfType(WindowType::MarketWatch), ViewAt(WindowType::MarketWatch, 1));
    EXPECT_EQ(util.GetFirstMarketWatch(), ViewAt(WindowType::MarketWatch, 0));
    EXPECT_EQ(util.FindWindowIndex(WindowType::MarketWatch, ViewAt(WindowType::MarketWatch, 1)), 1);
    EXPECT_EQ(util.FindWindowIndex(WindowType::MarketWatch, nullptr), 2) << "the first empty slot";
    EXPECT_EQ(util.FocusMarketWatch(), 1);
}

TEST_F(PositionTest, TopWindowOfTypeFollowsActivation)
{
    CUtilWindows util;
    // With tracking on, the frame order decides, and the handle added last counts as topmost.
    // Hiding that frame falls back to the other, and a type with no windows gives null.
    gApp.m_bTrackActivation = 1;
    CMDIChild* a = CAppFactory().CreateMBPWindow(TRUE);
    CMDIChild* b = CAppFactory().CreateMBPWindow(TRUE);
    gApp.AddToFrameOrder(b->GetSafeHwnd());
    gApp.AddToFrameOrder(a->GetSafeHwnd());
    EXPECT_EQ(util.GetTopWindowOfType(WindowType::MBP), a->GetCurrentView());
    a->hide();
    EXPECT_EQ(util.GetTopWindowOfType(WindowType::MBP), b->GetCurrentView());
    EXPECT_EQ(util.GetTopWindowOfType(WindowType::MBO), nullptr);
}

TEST_F(PositionTest, TopDepthWindowLooksPastOrderWindows)
{
    CUtilWindows util;
    CMDIChild* mbp = CAppFactory().CreateMBPWindow(TRUE);
    CMDIChild* order = CAppFactory().CreateOrderWindow(TRUE);
    CMDIChild* trades = CAppFactory().CreateTradeWindow(TRUE);
    order->show();
    // Rewrites m_FrameZOrder under the registry lock. The last handle appended is the top of the
    // order.
    auto setOrder = [](std::initializer_list<CMDIChild*> frames) {
        auto lock = gApp.LockRegistry();
        gApp.m_FrameZOrder.clear();
        for (CMDIChild* f : frames)
            gApp.m_FrameZOrder.append(f->GetSafeHwnd());
    };
    setOrder({});
    EXPECT_EQ(util.GetTopDepthWindow(), nullptr) << "empty list";
    // The walk goes down from the top, skipping order windows. The first other window decides: a
    // visible depth window is returned, and anything else, including a hidden depth window, ends
    // with null.
    setOrder({mbp, order});
    EXPECT_EQ(util.GetTopDepthWindow(), mbp->GetCurrentView());
    mbp->hide();
    setOrder({mbp, order});
    EXPECT_EQ(util.GetTopDepthWindow(), nullptr) << "a hidden depth window below the order window";
    mbp->show();
    // Any other window on top ends the walk.
    setOrder({mbp, order, trades});
    EXPECT_EQ(util.GetTopDepthWindow(), nullptr);
    setOrder({order});
    EXPECT_EQ(util.GetTopDepthWindow(), nullptr) << "only order windows";
}

TEST_F(PositionTest, ClosingATypeDestroysASharedFrameOnce)
{
    CMDIChild* frame = CAppFactory().CreateMessageWindow(TRUE);
    QPointer<CMDIChild> guard(frame);
    // One message frame fills two MessageWindow task entries. Closing the type clears both, and
    // the frame is deleted only once the deferred deletes run.
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MessageWindow), 2);
    CUtilWindows().CloseWindowsOfType(WindowType::MessageWindow);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MessageWindow), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd, nullptr);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 1).pWnd, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PositionTest, ScaleRectToScreen)
{
    CUtilWindows util;
    gApp.m_fThemeXFactor = 2.0f;
    gApp.m_fThemeYFactor = 1.5f;
    struct Case { i32 in[4]; float fx, fy; int result; i32 out[4]; };
    // Each row gives left, top, right, bottom, then the factors, the result and the rect
    // afterwards. Negative factors leave the rect as is. Factor 0 uses the theme factors on right
    // and bottom (110 × 2 = 220, 70 × 1.5 = 105). A zero-width rect or an all-zero rect is refused
    // with 0 and left untouched.
    const Case cases[] = {
        {{10, 20, 110, 70}, -1.0f, -1.0f, 1, {10, 20, 110, 70}},
        {{10, 20, 110, 70}, 0.0f, 0.0f, 1, {10, 20, 220, 105}},
        {{10, 20, 110, 70}, 0.0f, 1000.0f, 1, {10, 30, 220, 80}},
        {{10, 20, 110, 70}, 0.5f, -1.0f, 1, {10, 20, 55, 70}},
        {{10, 20, 10, 70}, 0.0f, 0.0f, 0, {10, 20, 10, 70}},
        {{0, 0, 0, 0}, 0.0f, 0.0f, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        i32 r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(util.ScaleRectToScreen(r, c.fx, c.fy), c.result);
        EXPECT_EQ(std::vector<i32>(r, r + 4), std::vector<i32>(c.out, c.out + 4));
    }
}

TEST_F(PositionTest, ParseRectText)
{
    CUtilWindows util;
    struct Case { const char* text; int result; };
    // Four comma-separated numbers are needed. All zeros, right and bottom below left and top,
    // three numbers, or empty text give 0, while spaces around the numbers are accepted.
    for (const Case& c : {Case{"0,0,0,0", 0}, Case{"10,10,5,5", 0}, Case{"0,0,800,600", 1}, Case{"1,2,3", 0},
                          Case{"", 0}, Case{" 5, 6 ,50,60", 1}}) {
        i32 r[4] = {9, 9, 9, 9};
        EXPECT_EQ(util.ParseRectText(QString::fromLatin1(c.text), r), c.result) << c.text;
    }
    i32 r[4];
    // A successful parse writes the four numbers in the given order.
    util.ParseRectText(QStringLiteral("0,0,800,600"), r);
    EXPECT_EQ(std::vector<i32>(r, r + 4), (std::vector<i32>{0, 0, 800, 600}));
}

TEST_F(PositionTest, DefaultWindowRectAndBars)
{
    SetScreen(1024, 768);
    CUtilWindows util;
    i32 r[4] = {5, 100, 300, 160};
    // On 1024x768 the rect is moved to top 605 and bottom 665, keeping its 60-pixel height from
    // 100..160.
    util.GetDefaultWindowRect(r);
    EXPECT_EQ(r[3], 665);
    EXPECT_EQ(r[1], 605);
    m_host.m_bToolbar = true;
    m_host.m_nToolbarHeight = 24;
    // The sum of the 24-pixel toolbar, the menu height, 26 more and one pixel.
    EXPECT_EQ(util.GetTopBarsHeight(), 24 + ScreenMetrics::Get().cyMenu + 26 + 1);
}

// A market watch docked below the ticker strips follows their lower edge both ways; one the user
// placed lower, or higher beside them, stays where it is.
TEST_F(PositionTest, AMarketWatchBelowTheStripsFollowsThemAsTheyAreSwitchedOnAndOff)
{
    CAppFactory factory;
    CMDIChild* cm = factory.CreateCMTickerWindow(TRUE);
    CMDIChild* zora = factory.CreateZORATickerWindow(TRUE);
    CMDIChild* docked = factory.CreateMarketWatchWindow(TRUE);
    ASSERT_TRUE(cm && zora && docked);
    // A market watch placed below the strips by hand, which every step must leave alone.
    CMDIChild* lower = MakeFrame(WindowType::MarketWatch, WS_CHILD | WS_VISIBLE, QRect(0, 300, 400, 200));
    ASSERT_NE(lower, nullptr);
    cm->setGeometry(0, 0, ClientWidth(), 23);
    // Docked right under the CM strip, whose bottom is 23. Its bottom edge is row 422.
    docked->setGeometry(0, 23, 600, 400);
    lower->setGeometry(0, 300, 400, 200);
    struct Step {
        const char* name;
        std::function<void()> act;
        int top;
    };
    const Step steps[] = {
        {"the lending strip shown below the other", [&] { zora->setGeometry(0, 20, ClientWidth(), 23); zora->show(); }, 43},
        {"the lending strip hidden", [&] { zora->hide(); }, 23},
        {"the capital market's strip hidden", [&] { cm->hide(); }, 0},
        {"the capital market's strip shown", [&] { cm->show(); }, 23},
    };
    // The strips' bottom is read before each change and passed to FollowStrips. The docked
    // window's top then moves to the new edge (43, 23, 0, 23) while its bottom stays at 422, so it
    // stretches rather than shifts.
    for (const Step& step : steps) {
        const int before = CPosition().StripsBottom();
        step.act();
        CPosition().FollowStrips(before);
        EXPECT_EQ(docked->geometry(), QRect(QPoint(0, step.top), QPoint(599, 422))) << step.name;
        EXPECT_EQ(lower->geometry(), QRect(0, 300, 400, 200)) << step.name;
    }
}

// The client area shrinks and grows back: the message window stands at its foot each time, a
// window across its width stays across it, one at its right edge stays there, one inside it stays
// put and one larger than it shrinks into it.
TEST_F(PositionTest, WindowsFollowTheClientAreaAsItChangesSize)
{
    CAppFactory factory;
    CMDIChild* messages = factory.CreateMessageWindow(TRUE);
    ASSERT_NE(messages, nullptr);
    CPosition().Place(WindowType::MessageWindow);
    const QSize whole = m_host.GetClientRect().size();
    // Spans the client with 2 pixels to spare on each side.
    CMDIChild* across = MakeFrame(WindowType::CMTicker, WS_CHILD | WS_VISIBLE, QRect(-2, 1, whole.width() + 4, 23));
    // Flush with the client's right edge.
    CMDIChild* right = MakeFrame(WindowType::IndexWindow, WS_CHILD | WS_VISIBLE, QRect(whole.width() - 249, 40, 249, 26));
    CMDIChild* inside = MakeFrame(WindowType::MBP, WS_CHILD | WS_VISIBLE, QRect(100, 100, 300, 200));
    // Larger than either target client size, so it has to shrink to fit.
    CMDIChild* large = MakeFrame(WindowType::OrderWindow, WS_CHILD | WS_VISIBLE, QRect(20, 30, 900, 640));
    ASSERT_TRUE(across && right && inside && large);
    // The 10x10 minimum lets the frames shrink far enough.
    for (CMDIChild* f : {across, right, inside, large})
        f->setMinimumSize(10, 10);
    across->setGeometry(-2, 1, whole.width() + 4, 23);
    right->setGeometry(whole.width() - 249, 40, 249, 26);
    inside->setGeometry(100, 100, 300, 200);
    large->setGeometry(20, 30, 900, 640);
    // Distance from the client's foot to the message window's bottom edge, expected to stay the
    // same after each resize.
    const int gap = whole.height() - messages->geometry().bottom();

    for (const QSize area : {QSize(700, 450), QSize(1000, 700)}) {
        const QSize before = m_host.GetClientRect().size();
        // Changes m_area by the difference, so the client rectangle becomes exactly the wanted
        // size.
        m_area.resize(m_area.size() + (area - before));
        const QSize client = m_host.GetClientRect().size();
        ASSERT_EQ(client, area);
        // Given the old size, the message window keeps its gap and full width, and the spanning
        // frame keeps its 2-pixel overhang. The right-edge frame stays flush, the inner frame
        // stays put, and the large frame fits the client within a 4-pixel margin.
        CPosition().FollowClientArea(before);
        EXPECT_EQ(messages->geometry().bottom(), client.height() - gap) << area.width();
        EXPECT_EQ(messages->width(), client.width()) << area.width();
        EXPECT_EQ(across->geometry(), QRect(-2, 1, client.width() + 4, 23)) << area.width();
        EXPECT_EQ(right->geometry(), QRect(client.width() - 249, 40, 249, 26)) << area.width();
        EXPECT_EQ(inside->geometry(), QRect(100, 100, 300, 200)) << area.width();
        const QRect room = QRect(QPoint(0, 0), client).adjusted(-4, -4, 4, 4);
        EXPECT_TRUE(room.contains(large->geometry())) << area.width() << ": " << large->x() << "," << large->y() << " "
                                                      << large->width() << "x" << large->height();
    }
}

} // namespace kzt_positions_test
