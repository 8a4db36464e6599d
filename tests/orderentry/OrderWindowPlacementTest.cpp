// The order window among the other task windows: where its strip is placed, which window has the
// focus after each opening, and the branch and user fields of the market that decides them.
#include "OrderWindowFixture.h"

#include "core/WindowTypes.h"
#include "shell/CPosition.h"
#include "shell/FramesFixture.h"

#include <QTest>

namespace {

class OrderWindowPlacementTest : public OrderWindowFixture {
protected:
    OrderWindowPlacementTest() : m_host(&m_area) {}

    void SetUp() override
    {
        OrderWindowFixture::SetUp();
        ScreenMetrics m;
        m.cxScreen = 1024;
        m.cyScreen = 768;
        m.cyCaption = 26;
        ScreenMetrics::Set(m);
        m_area.setGeometry(0, 0, 1024, 700);
        m_area.show();
        m_area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_area));
        CMdiHost::Set(&m_host);
        gApp.m_bTrackActivation = 1;
        m_order = CAppFactory().CreateOrderWindow(TRUE);
        ASSERT_NE(m_order, nullptr);
        m_view = dynamic_cast<COrderWindow*>(m_order->GetCurrentView());
        ASSERT_NE(m_view, nullptr);
        m_view->SetOrderFactory([this] { return new COrderZORA(values, &helper); });
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CMdiHost::Set(nullptr);
        ScreenMetrics::Reset();
        OrderWindowFixture::TearDown();
    }
    // A task window of another kind (the suite's stand-in views), shown and activated as the
    // user would have left it, its resize lock at 1.
    CMDIChild* Other(int type)
    {
        CMDIChild* frame = CAppFactory().CreateByType(type, TRUE);
        EXPECT_NE(frame, nullptr) << type;
        if (!frame)
            return nullptr;
        frame->show();
        gApp.AddToFrameOrder(frame->GetSafeHwnd());
        frame->SetResizeLock(1);
        return frame;
    }
    void OpenFramed(const ORDER_INIT_DATA& r)
    {
        m_view->OpenTask(0, &r, sizeof r);
        Pump();
    }
    // The window (frame) that holds the keyboard focus, or null.
    static CMDIChild* FocusFrame()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                return frame;
        return nullptr;
    }
    static QWidget* FocusWidget() { return QApplication::focusWidget(); }

    QMdiArea m_area;
    CSimpleMdiHost m_host;
    ScopedViewClass m_orderClass{WindowType::OrderWindow, "COrderWindow",
                                 [] { return static_cast<CMDIChildView*>(new COrderWindow); }};
    CMDIChild* m_order = nullptr;
    COrderWindow* m_view = nullptr;
};

} // namespace

// The strip is 67 pixels high across the screen with its bottom edge just above the first
// message window, whose newest lines stay in sight; a caption adds its height and 4 pixels above;
// without a message window the strip starts 500 pixels down. Every opening places it again.
TEST_F(OrderWindowPlacementTest, TheStripSitsJustAboveTheFirstMessageWindow)
{
    struct Case {
        bool messageWindow;
        bool caption;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        CMDIChild* message = nullptr;
        if (c.messageWindow) {
            message = CAppFactory().CreateMessageWindow(TRUE);
            ASSERT_NE(message, nullptr);
            CPosition().Place(WindowType::MessageWindow);
        }
        m_order->SetCaptionVisible(c.caption);
        const int height = 67 + (c.caption ? 26 + 4 : 0);
        for (i16 mode : {i16(5), i16(3)}) {
            m_order->setGeometry(5, 5, 300, 40);
            ORDER_INIT_DATA r = Entry();
            r.nMode = mode;
            OpenFramed(r);
            const QRect placed = m_order->GetWindowRect();
            // Screen coordinates: from 500 down to 566 without a message window.
            const int bottom = message ? message->GetWindowRect().top() - 1 : 566;
            EXPECT_EQ(placed.bottom(), bottom) << c.messageWindow << c.caption << mode;
            EXPECT_EQ(placed.height(), height) << c.messageWindow << c.caption << mode;
            EXPECT_EQ(placed.width(), 1024) << c.messageWindow << c.caption << mode;
            EXPECT_EQ(placed.left(), 0) << c.messageWindow << c.caption << mode;
            m_view->CloseTask();
        }
        if (message)
            message->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The frame keeps the order window's placement values: the borders never size it, it stands at
// order level 40, and its limits hold it at least 700 wide and 67 high, with room for a caption.
TEST_F(OrderWindowPlacementTest, TheFrameKeepsTheOrderWindowsPlacementValues)
{
    OpenFramed(Entry());
    const PLACEMENT_RECORD& p = m_order->Placement();
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 500);
    EXPECT_EQ(p.bottom, 567);
    EXPECT_EQ(p.nMinWidth, 700);
    EXPECT_EQ(p.nMinHeight, 67);
    EXPECT_GE(p.nMaxHeight, 96);
    EXPECT_EQ(+p.byMoveMode, 2);
    EXPECT_EQ(+p.byResizeMode, 0);
    EXPECT_EQ(+p.byOrderLevel, 40);
    EXPECT_EQ(+p.byVisibleState, 0);
    EXPECT_EQ(+p.byTabState, 2);
    EXPECT_EQ(+p.byCaptionState, 0);
    EXPECT_EQ(+p.byTitleLimit, 25);
    EXPECT_EQ(m_view->GetCaption(), QStringLiteral("Order Window"));
    m_view->CloseTask();
}

// After an entry opening the focus ends on the Action field, or on the market by price window on
// top when the order came from it asking for the focus back (nFocusReturn 1), with its resize lock
// at 2. An auction inquiry on top also gets resize lock 2 but not the focus. A hidden market by
// price window takes nothing back.
TEST_F(OrderWindowPlacementTest, AnEntryHandsTheFocusBackToTheMarketByPriceWindowThatAskedForIt)
{
    enum Holder { Action, Depth };
    struct Case {
        const char* name;
        bool depth;
        bool depthHidden;
        bool auction;
        int focusReturn;
        Holder holder;
    } cases[] = {
        {"depth asks back", true, false, false, 1, Depth},
        {"depth does not ask", true, false, false, -1, Action},
        {"asked, no depth window", false, false, false, 1, Action},
        {"asked, depth window hidden", true, true, false, 1, Action},
        {"auction on top", false, false, true, -1, Action},
        {"auction and depth asking back", true, false, true, 1, Depth},
    };
    for (const Case& c : cases) {
        CMDIChild* depth = c.depth ? Other(WindowType::MBP) : nullptr;
        CMDIChild* auction = c.auction ? Other(WindowType::AucInquiry) : nullptr;
        if (depth && c.depthHidden)
            depth->hide();
        ORDER_INIT_DATA r = Entry();
        r.nSource = 4;
        r.nFocusReturn = c.focusReturn;
        OpenFramed(r);
        EXPECT_TRUE(m_order->isVisible()) << c.name;
        EXPECT_EQ(m_view->OrderState(), COrderWindow::Entry) << c.name;
        if (c.holder == Depth) {
            EXPECT_EQ(FocusFrame(), depth) << c.name;
            EXPECT_EQ(depth->GetFocusMode(), 2) << c.name;
        } else {
            EXPECT_EQ(FocusWidget(), m_view->Edit(COrderWindow::fAction)) << c.name;
            if (depth)
                EXPECT_EQ(depth->GetFocusMode(), 1) << c.name << ": a depth window that kept nothing keeps its lock";
        }
        if (auction)
            EXPECT_EQ(auction->GetFocusMode(), 2) << c.name;
        // The selection made for the trader stays: the Quantity text is selected.
        EXPECT_EQ(m_view->Edit(COrderWindow::fQuantity)->selectedText(), "600") << c.name;
        m_view->CloseTask();
        for (CMDIChild* f : {depth, auction})
            if (f)
                f->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The order-number step of a modification or a cancellation leaves the focus in the outstanding
// orders window on top, where the order is picked; without a visible one in Order number.
TEST_F(OrderWindowPlacementTest, TheOrderNumberStepLeavesTheFocusInTheOutstandingOrders)
{
    struct Case {
        i16 mode;
        bool list;
        bool listHidden;
    } cases[] = {{3, true, false}, {4, true, false}, {3, false, false}, {4, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        CMDIChild* list = c.list ? Other(WindowType::OutstandingOrdersInq) : nullptr;
        if (list && c.listHidden)
            list->hide();
        ORDER_INIT_DATA r = Entry(c.mode == 3 ? 2 : 1);
        r.nMode = c.mode;
        r.nSource = 14;
        OpenFramed(r);
        EXPECT_TRUE(m_view->IsFieldVisible(COrderWindow::fOrderNumber)) << c.mode;
        if (c.list && !c.listHidden)
            EXPECT_EQ(FocusFrame(), list) << c.mode;
        else
            EXPECT_EQ(FocusWidget(), m_view->Edit(COrderWindow::fOrderNumber)) << c.mode << c.list;
        EXPECT_TRUE(m_order->isVisible());
        m_view->CloseTask();
        if (list)
            list->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A stored order's flag characters would pick Open/Close and Cover/Uncover from their lists, but
// nothing fills those lists in this market: the fields stay empty and hidden, and the change goes
// out as any other.
TEST_F(OrderWindowPlacementTest, AStoredOrdersFlagCharactersSelectNothingInThisMarket)
{
    ORDER_INIT_DATA r = Entry(2);
    r.nMode = 3;
    OpenFramed(r);
    ORDER_RECORD stored = Order();
    stored.nMode = 3;
    stored.dOrderNumber = 1000000000000042.0;
    std::memcpy(stored.szFlagChars, "0CV0", 4);
    m_view->OpenTask(1, &stored, sizeof stored);
    Pump();
    ASSERT_EQ(m_view->OpenSubCode(), 1);
    for (int f : {COrderWindow::fOpenClose, COrderWindow::fCoverUncover}) {
        EXPECT_TRUE(m_view->Edit(f)->CompletionList().isEmpty()) << f;
        EXPECT_EQ(m_view->Text(f), "") << f;
        EXPECT_FALSE(m_view->IsFieldVisible(f)) << f;
    }
    EXPECT_EQ(m_view->Text(COrderWindow::fQuantity), "100");
    EXPECT_TRUE(m_view->Edit(COrderWindow::fBook)->hasFocus());
}

// With both markets signed on, the market whose user type decides Branch id and User id is the
// Market field's for a quick cancellation of every book and instrument, the capital market for
// the odd-lot and retail-debt books, and otherwise the instrument's market (auctions are a
// lending-market book); one market
// signed on decides alone; with none (or a Market field that names neither) the fields stay.
TEST_F(OrderWindowPlacementTest, TheBranchAndUserFieldsFollowTheMarketThatDecides)
{
    // The capital market's user is a dealer of branch 7, the lending market's a corporate manager.
    gApp.m_MarketSession[0].m_nUserType = 3;
    gApp.m_MarketSession[0].m_nBranchId = 7;
    gApp.m_MarketSession[0].m_lUserId = 101;
    gApp.m_MarketSession[1].m_nUserType = 4;
    gApp.m_MarketSession[1].m_nBranchId = 3;
    enum Decides { Capital, Lending, Nobody };
    struct Case {
        bool capital, lending;
        const char* book;
        const char* instrument;
        const char* market;
        Decides decides;
    } cases[] = {
        {true, true, "ALL", "INSTR", "CM", Capital},
        {true, true, "ALL", "INSTR", "ZORA", Lending},
        {true, true, "ALL", "INSTR", "", Nobody},
        {true, true, "AU", "EQUITY", "ZORA", Lending},
        {true, true, "OL", "EQUITY", "ZORA", Capital},
        {true, true, "RL", "EQUITY", "CM", Lending},   // EQUITY is a lending instrument here
        {true, true, "SL", "FUTSTK", "ZORA", Capital},
        {true, true, "ALL", "FUTSTK", "ZORA", Capital}, // a named instrument decides
        {false, true, "ALL", "INSTR", "CM", Lending},
        {true, false, "ALL", "INSTR", "ZORA", Capital},
        {false, false, "RL", "EQUITY", "ZORA", Nobody},
    };
    ORDER_INIT_DATA r{};
    r.nMode = 6;
    r.nSide = 1;
    r.nMarket = 1;
    SET_TEXT(r.szInstrument, "INSTR");
    SET_TEXT(r.szSymbol, "SYMBOL");
    Open(r);
    for (const Case& c : cases) {
        gApp.m_MarketSession[0].m_bLoggedOn = c.capital;
        gApp.m_MarketSession[1].m_bLoggedOn = c.lending;
        window->SetText(COrderWindow::fBook, QLatin1String(c.book));
        window->SetText(COrderWindow::fInstrument, QLatin1String(c.instrument));
        window->SetText(COrderWindow::fMarket, QLatin1String(c.market));
        window->SetText(COrderWindow::fBranch, "99");
        window->SetText(COrderWindow::fUser, "99");
        window->EnableField(COrderWindow::fBranch, false);
        window->SetBranchUserFields();
        const std::string name = std::string(c.book) + " " + c.instrument + " " + c.market + " " +
                                 (c.capital ? "CM" : "") + (c.lending ? "ZORA" : "");
        switch (c.decides) {
        case Capital:
            EXPECT_EQ(window->Text(COrderWindow::fBranch), "7") << name;
            EXPECT_EQ(window->Text(COrderWindow::fUser), "101") << name;
            EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fBranch)) << name;
            EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fUser)) << name;
            break;
        case Lending:
            // The prompt (the field's text limit cuts "BRID" to three characters).
            EXPECT_TRUE(QStringLiteral("BRID").startsWith(window->Text(COrderWindow::fBranch))) << name;
            EXPECT_NE(window->Text(COrderWindow::fBranch), "") << name;
            EXPECT_EQ(window->Text(COrderWindow::fUser), "USER") << name;
            EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fBranch)) << name;
            EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fUser)) << name;
            break;
        case Nobody:
            EXPECT_EQ(window->Text(COrderWindow::fBranch), "99") << name;
            EXPECT_EQ(window->Text(COrderWindow::fUser), "99") << name;
            EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fBranch)) << name;
            break;
        }
    }
}

// Tab out of an emptied Branch id or User id puts back the defaults of the market that decides,
// in both fields: for a corporate manager both prompts (a branch typed before included), for a
// branch manager the own branch and the User prompt.
TEST_F(OrderWindowPlacementTest, AnEmptiedBranchOrUserFieldTakesTheDecidingMarketsDefaults)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_nUserType = 5;
    gApp.m_MarketSession[0].m_nBranchId = 7;
    gApp.m_MarketSession[1].m_nUserType = 4;
    ORDER_INIT_DATA r{};
    r.nMode = 6;
    r.nSide = 1;
    r.nMarket = 1;
    SET_TEXT(r.szInstrument, "INSTR");
    SET_TEXT(r.szSymbol, "SYMBOL");
    Open(r);
    ASSERT_EQ(window->Text(COrderWindow::fMarket), "ZORA");
    ASSERT_TRUE(window->IsFieldEnabled(COrderWindow::fBranch));
    // The lending market's corporate manager: both fields are typed, and an emptied one gets its
    // prompt back.
    Type(COrderWindow::fBranch, "12");
    Type(COrderWindow::fUser, "");
    Key(Edit(COrderWindow::fUser), Qt::Key_Backspace);
    Key(Edit(COrderWindow::fUser), Qt::Key_Tab);
    EXPECT_EQ(window->Text(COrderWindow::fUser), "USER");
    EXPECT_TRUE(QStringLiteral("BRID").startsWith(window->Text(COrderWindow::fBranch)))
        << window->Text(COrderWindow::fBranch).toStdString();
    EXPECT_NE(window->Text(COrderWindow::fBranch), "");
    EXPECT_TRUE(window->IsFieldEnabled(COrderWindow::fBranch));

    // The capital market's branch manager decides once the Market field names it.
    ASSERT_TRUE(window->SelectWord(COrderWindow::fMarket, "CM"));
    window->Validate(COrderWindow::fMarket);
    EXPECT_EQ(window->Text(COrderWindow::fBranch), "7");
    Type(COrderWindow::fUser, "");
    Key(Edit(COrderWindow::fUser), Qt::Key_Backspace);
    Key(Edit(COrderWindow::fUser), Qt::Key_Tab);
    EXPECT_EQ(window->Text(COrderWindow::fUser), "USER");
    EXPECT_EQ(window->Text(COrderWindow::fBranch), "7");
    EXPECT_FALSE(window->IsFieldEnabled(COrderWindow::fBranch));
}
