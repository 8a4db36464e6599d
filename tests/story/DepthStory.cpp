// Market depth through the real program: after the logon the trader opens market by price, market
// by order and market inquiry from the common inquiry window by their keys, types the contract
// and presses Enter; the demo exchange's answer fills the window and its broadcasts keep it
// current. Market by price also opens from a market watch row.
#include "StoryWorld.h"

#include "DepthService.h"
#include "MarketByOrderService.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "depth/CMktInq.h"
#include "inquiries/CComInquiryWnd.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_depth_story {
namespace {

// The common inquiry window on the screen, opened for `kind`.
CComInquiryWnd* InquiryWindow(int kind)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = StoryWorld::TaskWindow<CComInquiryWnd>(WindowType::ComInquiryWnd, i))
            if (w->InquiryKind() == kind && w->isVisible())
                return w;
    return nullptr;
}

template <class Window>
Window* ShownWindow(int type, uint32_t token)
{
    for (int i = 0; i < gApp.GetTaskCount(type); ++i)
        if (auto* w = StoryWorld::TaskWindow<Window>(type, i))
            if (w->Token() == token && w->isVisible())
                return w;
    return nullptr;
}

CMBP* ShownMBP(uint32_t token) { return ShownWindow<CMBP>(WindowType::MBP, token); }
CMBO* ShownMBO(uint32_t token) { return ShownWindow<CMBO>(WindowType::MBO, token); }

QString Cell(CGridCtrl* grid, int row, int col) { return grid ? grid->GetCellText(row, col).trimmed() : QString(); }

// The trader puts the cursor in a field, replaces its text and moves on.
void TypeInto(ScriptedUser& user, CComInquiryWnd* w, int field, const QString& text)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr) << "field " << field;
    edit->setFocus(Qt::OtherFocusReason);
    ScriptedUser::WaitUntil([&] { return edit->hasFocus(); }, kStepMs);
    edit->selectAll();
    user.Type(text);
}

// Sends `message` on the market's broadcast stream until `shown` holds (the first datagrams may
// go out before the window's interest has reached the handlers).
bool BroadcastUntil(StoryWorld& world, int market, const testhost::Bytes& message, const std::function<bool()>& shown)
{
    for (int i = 0; i < 100 && !shown(); ++i) {
        world.Exchange().Broadcast(market, {message});
        ScriptedUser::WaitUntil(shown, 500);
    }
    return shown();
}

CMktInq* ShownMarketInquiry()
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MktInq); ++i)
        if (auto* w = StoryWorld::TaskWindow<CMktInq>(WindowType::MktInq, i))
            if (w->isVisible())
                return w;
    return nullptr;
}

// Every cell of the market inquiry grid, trimmed, for finding a figure wherever its market puts it.
QStringList MarketInquiryCells()
{
    QStringList cells;
    if (CMktInq* w = ShownMarketInquiry(); w && w->Grid())
        for (int r = 0; r < CMktInq::kRows; ++r)
            for (int c = 0; c < CMktInq::kCols; ++c)
                cells << w->Grid()->GetCellText(r, c).trimmed();
    return cells;
}

} // namespace

TEST(DepthStory, MarketByPriceFromTheInquiryWindowFollowsTheDepthBroadcast)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    // F6 opens the common inquiry window for market by price.
    world.PressOnTheWatch(Qt::Key_F6);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return InquiryWindow(CComInquiryWnd::MarketByPrice) != nullptr; }, kStepMs))
        << world.Screen();
    CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice);
    TypeInto(world.User(), inquiry, CComInquiryWnd::FInstrument, QStringLiteral("EQUITY"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSymbol, QStringLiteral("DEMO00001"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSeries, QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);

    // The exchange answers 1020 with the demo book, which the window shows.
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMBP(1) && Cell(ShownMBP(1)->Grid(CMBP::BuyGrid), 0, 2) == "100.00"; },
                                        kStepMs))
        << "status '" << inquiry->StatusText().toStdString() << "'\n" << world.Screen();
    EXPECT_GE(world.Exchange().Depth().Questions(), 1);
    CMBP* mbp = ShownMBP(1);
    EXPECT_EQ(Cell(mbp->Grid(CMBP::SellGrid), 0, 0), "100.50");
    EXPECT_EQ(Cell(mbp->Grid(CMBP::BuyGrid), 4, 2), "99.00");
    EXPECT_EQ(Cell(mbp->Grid(CMBP::TitleGrid), 0, 3), "DEMO00001");
    EXPECT_EQ(Cell(mbp->Grid(CMBP::PriceGrid), 0, 3), "100.25");

    // A depth broadcast of a better bid moves the book.
    testhost::DepthBook book = testhost::DepthService::DemoBook(0);
    book.buy[0].price = 10010;
    book.buy[0].quantity = 700;
    book.lastTradePrice = 10040;
    const testhost::Bytes depth = testhost::DepthService::Depth(0, book);
    ASSERT_TRUE(BroadcastUntil(world, 0, depth, [&] { return Cell(mbp->Grid(CMBP::BuyGrid), 0, 2) == "100.10"; }))
        << "buy row 0: " << Cell(mbp->Grid(CMBP::BuyGrid), 0, 1).toStdString() << " / "
        << Cell(mbp->Grid(CMBP::BuyGrid), 0, 2).toStdString() << "\nappln.log:\n" << world.AppLog().toStdString();
    EXPECT_EQ(Cell(mbp->Grid(CMBP::BuyGrid), 0, 1), "700");
    EXPECT_EQ(Cell(mbp->Grid(CMBP::PriceGrid), 0, 3), "100.40");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(DepthStory, MarketByPriceOpensFromAMarketWatchRow)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs)) << world.Screen();
    world.User().Type(QStringLiteral("DEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u; }, kStepMs)) << world.Screen();

    // F6 on the row: the inquiry window comes up with the row's contract, and Enter asks for it.
    world.PressOnTheWatch(Qt::Key_F6);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return InquiryWindow(CComInquiryWnd::MarketByPrice) != nullptr || ShownMBP(1); },
                                        kStepMs))
        << world.Screen();
    if (CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice)) {
        EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FSymbol), "DEMO00001");
        EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FSeries), "EQ");
        EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FInstrument), "EQUITY");
        ScriptedUser::FocusOn(inquiry->GetControl(CComInquiryWnd::FSeries), kStepMs);
        world.User().Press(Qt::Key_Return);
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMBP(1) && Cell(ShownMBP(1)->Grid(CMBP::BuyGrid), 0, 2) == "100.00"; },
                                        kStepMs))
        << world.Screen();
    EXPECT_EQ(Cell(ShownMBP(1)->Grid(CMBP::TitleGrid), 0, 3), "DEMO00001");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(DepthStory, MarketByOrderFromTheInquiryWindowFollowsTheOrderDepthBroadcast)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    // F5 opens the common inquiry window for market by order; "O" asks for the odd-lot book.
    world.PressOnTheWatch(Qt::Key_F5);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return InquiryWindow(CComInquiryWnd::MarketByOrder) != nullptr; }, kStepMs))
        << world.Screen();
    CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByOrder);
    TypeInto(world.User(), inquiry, CComInquiryWnd::FMarketType, QStringLiteral("O"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FInstrument, QStringLiteral("EQUITY"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSymbol, QStringLiteral("DEMO00001"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSeries, QStringLiteral("EQ"));
    EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FBookType), "Odd Lot");
    world.User().Press(Qt::Key_Return);

    // The demo book of token 1 trades around 101.00: best bid 100.95, best offer 101.05.
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMBO(1) && Cell(ShownMBO(1)->Grid(CMBO::BuyGrid), 0, 4) == "100.95"; },
                                        kStepMs))
        << "status '" << inquiry->StatusText().toStdString() << "'\n" << world.Screen();
    CMBO* mbo = ShownMBO(1);
    const int16_t book = mbo->BookType();

    // A better bid joins the book and the exchange broadcasts its order depth.
    testhost::MarketByOrderService::Order better;
    better.side = 1;
    better.qty = 900;
    better.price = 10099;
    world.Exchange().MarketByOrder().AddOrder(1, uint16_t(book), 0, better);
    const testhost::Bytes depth = world.Exchange().MarketByOrder().DepthBroadcast(1, uint16_t(book), 0);
    ASSERT_FALSE(depth.empty());
    ASSERT_TRUE(BroadcastUntil(world, 0, depth, [&] { return Cell(mbo->Grid(CMBO::BuyGrid), 0, 4) == "100.99"; }))
        << "buy row 0 price: " << Cell(mbo->Grid(CMBO::BuyGrid), 0, 4).toStdString() << "\nappln.log:\n"
        << world.AppLog().toStdString();
    EXPECT_EQ(Cell(mbo->Grid(CMBO::BuyGrid), 1, 4), "100.95");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(DepthStory, MarketInquiryOfALendingSecurityShowsTheHostsFigures)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");

    // F11 opens the common inquiry window for the market inquiry.
    world.PressOnTheWatch(Qt::Key_F11);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return InquiryWindow(CComInquiryWnd::MarketInquiry) != nullptr; }, kStepMs))
        << world.Screen();
    CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketInquiry);
    TypeInto(world.User(), inquiry, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSymbol, QStringLiteral("ZDEMO00001"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSeries, QStringLiteral("SL"));
    TypeInto(world.User(), inquiry, CComInquiryWnd::FSettlement, QStringLiteral("25DEC2027"));
    world.User().Press(Qt::Key_Return);

    // The exchange answers 1000 with the demo quote: last price 100.25, open 100.10.
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return MarketInquiryCells().contains(QStringLiteral("100.25")); }, kStepMs))
        << "status '" << inquiry->StatusText().toStdString() << "', requests " << world.Exchange().MarketInquiry().Requests()
        << ", cells " << MarketInquiryCells().join(QLatin1Char('|')).toStdString() << "\n" << world.Screen();
    EXPECT_EQ(world.Exchange().MarketInquiry().LastToken(), 150001u);
    EXPECT_TRUE(MarketInquiryCells().contains(QStringLiteral("100.10")));
    EXPECT_EQ(+ShownMarketInquiry()->InquiryRow().token, 150001u);
    // Its "as of" is the title bar's clock (the exchange's time), to the minute.
    const auto* frame = dynamic_cast<const QWidget*>(gApp.m_pMainFrame);
    ASSERT_NE(frame, nullptr);
    const auto titleBarMinute = [frame] { return frame->windowTitle().right(8).left(5); };
    const QString before = titleBarMinute();
    const QString title = ShownMarketInquiry()->TitleText();
    const QString shown = title.section(QStringLiteral("as  of  "), 1).left(5);
    // The title bar's clock moves at its timer, once a second: just after a minute's turn it may
    // still show the minute before, until its next tick (a few seconds on a loaded machine; an
    // "as of" a minute ahead is not waited for).
    EXPECT_TRUE(shown == before || ScriptedUser::WaitUntil([&] { return titleBarMinute() == shown; }, kStepMs))
        << "'" << title.toStdString() << "', the title bar " << before.toStdString() << " then "
        << titleBarMinute().toStdString();
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_depth_story
