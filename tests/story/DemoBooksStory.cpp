// Every book its own, on the screen: the demo exchange as scripts/run.sh starts it broadcasts
// the capital market's further books beside the regular lot. A trader puts DEMO00001's odd lot
// in the market watch (Mkt "O"): the row shows the odd lot's figures, and F5 on it shows the odd
// lot's orders in market by order; the same window, asked for DEMO00001's second auction, shows
// that auction's orders and line. Market by price opened for DEMO00001's regular lot and for its
// retail-debt book shows each book's own figures, side by side, and each follows its own book.
// The market is held still (the exchange's stream paused once the terminal has taken its round)
// whenever the screen is compared with what the exchange broadcast last.
#include "MarketWatchSteps.h"
#include "OneMarketSteps.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "marketwatch/CMarketWatch.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace story::kzt_demo_books_story {
namespace {

using Field = MarketFigures::Field;
using testhost::DemoFeed;
constexpr uint32_t kDemo00001 = 1;

QString Cell(CGridCtrl* grid, int row, int col) { return grid ? grid->GetCellText(row, col).trimmed() : QString(); }

// The row of the watch that shows `token` in the market type of `letter`; -1 when none does.
int RowOfBook(CMarketWatch* watch, uint32_t token, const QString& letter)
{
    for (int row = 0; row < watch->GetGrid()->GetRowCount(); ++row)
        if (watch->GetRowToken(row) == token && watch->GetGrid()->GetCellText(row, mw::col::Mkt).trimmed() == letter)
            return row;
    return -1;
}

// F4, Down in Mkt to the market type's letter, then DEMO00001 as a newcomer types it; Enter. The
// row that shows it, -1 when none came.
int TypeDemo00001Row(StoryWorld& world, CMarketWatch* watch, const QString& letter)
{
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    if (!ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs))
        return -1;
    // Mkt takes no typing: its list steps with the arrow keys, N, O, D, A.
    CGEdit* mkt = watch->Editor(mw::col::Mkt);
    if (!mkt || !ScriptedUser::FocusOn(mkt, kStepMs))
        return -1;
    for (int i = 0; i < 4 && mkt->text() != letter; ++i) {
        const QString before = mkt->text();
        world.User().Press(Qt::Key_Down);
        ScriptedUser::WaitUntil([&] { return mkt->text() != before; }, kStepMs);
    }
    if (mkt->text() != letter)
        return -1;
    CGEdit* instrument = watch->Editor(mw::col::Instrument);
    if (!ScriptedUser::FocusOn(instrument, kStepMs))
        return -1;
    instrument->selectAll();
    world.User().Type(QStringLiteral("EQUITY"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("DEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    ScriptedUser::WaitUntil([&] { return RowOfBook(watch, kDemo00001, letter) >= 0; }, kStepMs);
    return RowOfBook(watch, kDemo00001, letter);
}

// What the market watch row of a book shows.
MarketFigures RowFigures(CMarketWatch* watch, int row)
{
    MarketFigures f;
    auto cell = [&](int c) { return watch->GetGrid()->GetCellText(row, c).trimmed(); };
    f[Field::Ltp] = cell(mw::col::LTP);
    f[Field::BuyQty] = cell(mw::col::BuyVol);
    f[Field::BuyPrice] = cell(mw::col::BuyPrice);
    f[Field::SellPrice] = cell(mw::col::SellPrice);
    f[Field::SellQty] = cell(mw::col::SellVol);
    f[Field::Traded] = cell(mw::col::TrdQty);
    f[Field::High] = cell(mw::col::High);
    f[Field::Low] = cell(mw::col::Low);
    return f;
}

// The trader puts the cursor in a field of the inquiry window and replaces its text.
void TypeInto(StoryWorld& world, CComInquiryWnd* w, int field, const QString& text)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr) << "field " << field;
    ASSERT_TRUE(ScriptedUser::FocusOn(edit, kStepMs)) << "field " << field;
    edit->selectAll();
    world.User().Type(text);
}

// Enter in the inquiry window's symbol field, as a person submits the criteria.
void Submit(StoryWorld& world, CComInquiryWnd* w)
{
    ASSERT_TRUE(ScriptedUser::FocusOn(w->GetControl(CComInquiryWnd::FSymbol), kStepMs));
    world.User().Press(Qt::Key_Return);
}

// Esc in `window` as a person presses it there; true once it is gone from the screen.
bool CloseWithEsc(StoryWorld& world, QWidget* window)
{
    const QPointer<QWidget> w = window;
    if (!w || !w->isVisible())
        return true;
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    world.User().Press(Qt::Key_Escape);
    return ScriptedUser::WaitUntil([&] { return !w || !w->isVisible(); }, kStepMs);
}

// A book's first orders as market by order shows them: each side's rows, quantity and price.
QStringList OrdersShown(CMBO* w)
{
    QStringList out;
    for (int r = 0; r < 5; ++r) {
        out << Cell(w->Grid(CMBO::BuyGrid), r, 2) + QLatin1Char('@') + Cell(w->Grid(CMBO::BuyGrid), r, 4);
        out << Cell(w->Grid(CMBO::SellGrid), r, 2) + QLatin1Char('@') + Cell(w->Grid(CMBO::SellGrid), r, 0);
    }
    return out;
}

QStringList OrdersBroadcast(const DemoFeed::Quote& q)
{
    const auto buys = DemoFeed::FirstOrders(q, 1), sells = DemoFeed::FirstOrders(q, 2);
    QStringList out;
    for (size_t r = 0; r < 5; ++r) {
        out << (r < buys.size() ? QtyText(buys[r].quantity) + QLatin1Char('@') + PriceText(buys[r].price) : QStringLiteral("@"));
        out << (r < sells.size() ? QtyText(sells[r].quantity) + QLatin1Char('@') + PriceText(sells[r].price) : QStringLiteral("@"));
    }
    return out;
}

// The header line of market by order: book, traded quantity, high, low and last price.
QStringList HeaderShown(CMBO* w)
{
    CGridCtrl* h = w->Grid(CMBO::HeaderGrid);
    return {Cell(h, 0, 0), Cell(h, 0, 2), Cell(h, 0, 5), Cell(h, 0, 6), Cell(h, 0, 7), Cell(h, 0, 8)};
}

QStringList HeaderBroadcast(const DemoFeed::Quote& q, const char* book)
{
    return {QString::fromLatin1(book), QStringLiteral("DEMO00001"), QtyText(q.traded), PriceText(q.high), PriceText(q.low),
            PriceText(q.last)};
}

// The auction line: number, status, initiator's side, price and quantity, the auction's price
// and quantity.
QStringList AuctionShown(CMBO* w)
{
    CGridCtrl* a = w->Grid(CMBO::AuctionGrid);
    return {Cell(a, 0, 0), Cell(a, 0, 1), Cell(a, 0, 2), Cell(a, 0, 3), Cell(a, 0, 4), Cell(a, 0, 5), Cell(a, 0, 7)};
}

QStringList AuctionBroadcast(const DemoFeed::Quote& q)
{
    const DemoFeed::AuctionLine& a = q.auctionLine;
    return {QString::number(q.auction), QString(QChar::fromLatin1("APCSMFX"[a.status - 1])),
            a.initiator == 1 ? QStringLiteral("BUY") : QStringLiteral("SELL"),
            a.initiatorPrice == 0 ? QStringLiteral("ATA") : PriceText(a.initiatorPrice), QtyText(a.initiatorQty),
            PriceText(a.price), QtyText(a.qty)};
}

// The market-by-order window on the screen for a book of DEMO00001; null when none is.
CMBO* MarketByOrderOf(int16_t book, int16_t auction)
{
    CMBO* w = ShownFor<CMBO>(WindowType::MBO, kDemo00001);
    return w && w->BookType() == book && (book != DemoFeed::kAuction || w->AuctionNo() == auction) ? w : nullptr;
}

// The market-by-price window on the screen for a book of DEMO00001; null when none is.
CMBP* MarketByPriceOf(int16_t book)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MBP); ++i)
        if (auto* w = StoryWorld::TaskWindow<CMBP>(WindowType::MBP, i))
            if (w->isVisible() && w->Token() == kDemo00001 && w->BookType() == book)
                return w;
    return nullptr;
}

// What market by price shows of its book.
MarketFigures PriceWindowFigures(CMBP* w)
{
    MarketFigures f;
    f[Field::Ltp] = Cell(w->Grid(CMBP::PriceGrid), 0, 3);
    f[Field::High] = Cell(w->Grid(CMBP::PriceGrid), 0, 1);
    f[Field::Low] = Cell(w->Grid(CMBP::PriceGrid), 0, 2);
    f[Field::Traded] = Cell(w->Grid(CMBP::ChangeGrid), 0, 3);
    f[Field::BuyQty] = Cell(w->Grid(CMBP::BuyGrid), 0, 1);
    f[Field::BuyPrice] = Cell(w->Grid(CMBP::BuyGrid), 0, 2);
    f[Field::SellPrice] = Cell(w->Grid(CMBP::SellGrid), 0, 0);
    f[Field::SellQty] = Cell(w->Grid(CMBP::SellGrid), 0, 1);
    return f;
}

// The book as last broadcast, with the stream held still.
DemoFeed::Quote Held(StoryWorld& world, int16_t book, uint16_t auction = 0)
{
    const std::optional<DemoFeed::Quote> q = world.Exchange().LastBroadcast(0, kDemo00001, book, auction);
    EXPECT_TRUE(q.has_value()) << "book " << book << " auction " << auction;
    return q.value_or(DemoFeed::Quote{});
}

} // namespace

TEST(DemoBooksStory, MarketByOrderShowsTheOrdersOfDemo00001sOddLotAndOfItsSecondAuction)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);

    // The odd lot's row: Mkt "O", EQUITY DEMO00001 EQ; it shows the odd lot, not the regular lot.
    const int row = TypeDemo00001Row(world, watch, QStringLiteral("O"));
    ASSERT_GE(row, 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    // A new row shows zeros until the stream's next round reaches it.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RowFigures(watch, row)[Field::Traded].toLongLong() > 0; }, kStepMs))
        << RowFigures(watch, row).Text();
    world.Exchange().PauseStream();
    const DemoFeed::Quote oddLot = Held(world, DemoFeed::kOddLot);
    const DemoFeed::Quote regular = Held(world, DemoFeed::kRegularLot);
    ASSERT_NE(oddLot.traded, regular.traded);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return RowFigures(watch, row) == BroadcastFigures(oddLot); }, kStepMs))
        << "the odd lot: " << BroadcastFigures(oddLot).Text() << "\nthe row:     " << RowFigures(watch, row).Text();

    // F5 on the row: market by order comes with the odd lot's criteria; Enter shows its orders.
    ASSERT_TRUE(ArrowTo(world, watch, row));
    world.PressOnTheWatch(Qt::Key_F5);
    CComInquiryWnd* inquiry = nullptr;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return (inquiry = InquiryWindow(CComInquiryWnd::MarketByOrder)) != nullptr; }, kStepMs))
        << world.Screen();
    EXPECT_EQ(inquiry->StatusText().trimmed(), QString());
    EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FMarketType), "O");
    EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FBookType), "Odd Lot");
    EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FSymbol), "DEMO00001");
    ASSERT_NO_FATAL_FAILURE(Submit(world, inquiry));
    CMBO* mbo = nullptr;
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return (mbo = MarketByOrderOf(DemoFeed::kOddLot, 0)) && OrdersShown(mbo) == OrdersBroadcast(oddLot); }, kStepMs))
        << "broadcast: " << OrdersBroadcast(oddLot).join(QLatin1Char(' ')).toStdString() << "\nshown:     "
        << (mbo ? OrdersShown(mbo).join(QLatin1Char(' ')).toStdString() : std::string("no window")) << "\n" << world.Screen();
    ASSERT_NE(mbo, nullptr);
    EXPECT_EQ(HeaderShown(mbo), HeaderBroadcast(oddLot, "OL"));
    // The market moves on; the window follows the odd lot's broadcasts.
    {
        world.Exchange().ResumeStream();
        const int rounds = world.Exchange().StreamRounds();
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return world.Exchange().StreamRounds() >= rounds + 3; }, kStepMs));
        world.Exchange().PauseStream();
        const DemoFeed::Quote later = Held(world, DemoFeed::kOddLot);
        EXPECT_TRUE(ScriptedUser::WaitUntil(
            [&] { return OrdersShown(mbo) == OrdersBroadcast(later) && HeaderShown(mbo) == HeaderBroadcast(later, "OL"); }, kStepMs))
            << "broadcast: " << OrdersBroadcast(later).join(QLatin1Char(' ')).toStdString() << " / "
            << HeaderBroadcast(later, "OL").join(QLatin1Char(' ')).toStdString() << "\nshown:     "
            << OrdersShown(mbo).join(QLatin1Char(' ')).toStdString() << " / " << HeaderShown(mbo).join(QLatin1Char(' ')).toStdString();
    }
    ASSERT_TRUE(CloseWithEsc(world, mbo));

    // F5 again; the trader asks for DEMO00001's auction 2 instead: its orders and its line, not
    // those of auction 1 the same security also has.
    ASSERT_TRUE(ArrowTo(world, watch, row));
    world.PressOnTheWatch(Qt::Key_F5);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return (inquiry = InquiryWindow(CComInquiryWnd::MarketByOrder)) != nullptr; }, kStepMs))
        << world.Screen();
    // The market type steps with the arrow keys (N, O, D, A); the book follows it.
    QWidget* type = inquiry->GetControl(CComInquiryWnd::FMarketType);
    ASSERT_TRUE(ScriptedUser::FocusOn(type, kStepMs));
    for (int i = 0; i < 4 && inquiry->FieldText(CComInquiryWnd::FMarketType) != QLatin1String("A"); ++i) {
        const QString before = inquiry->FieldText(CComInquiryWnd::FMarketType);
        world.User().Press(Qt::Key_Down);
        ScriptedUser::WaitUntil([&] { return inquiry->FieldText(CComInquiryWnd::FMarketType) != before; }, kStepMs);
    }
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return inquiry->FieldText(CComInquiryWnd::FBookType) == QLatin1String("Auction"); }, kStepMs))
        << "market type '" << inquiry->FieldText(CComInquiryWnd::FMarketType).toStdString() << "'";
    ASSERT_NO_FATAL_FAILURE(TypeInto(world, inquiry, CComInquiryWnd::FAuctionNo, QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(Submit(world, inquiry));
    const DemoFeed::Quote second = Held(world, DemoFeed::kAuction, 2);
    const DemoFeed::Quote first = Held(world, DemoFeed::kAuction, 1);
    ASSERT_NE(AuctionBroadcast(first), AuctionBroadcast(second));
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return (mbo = MarketByOrderOf(DemoFeed::kAuction, 2)) && OrdersShown(mbo) == OrdersBroadcast(second); }, kStepMs))
        << "broadcast: " << OrdersBroadcast(second).join(QLatin1Char(' ')).toStdString() << "\nshown:     "
        << (mbo ? OrdersShown(mbo).join(QLatin1Char(' ')).toStdString() : std::string("no window")) << "\nstatus '"
        << inquiry->StatusText().toStdString() << "'\n" << world.Screen();
    ASSERT_NE(mbo, nullptr);
    EXPECT_EQ(AuctionShown(mbo), AuctionBroadcast(second));
    EXPECT_EQ(HeaderShown(mbo), HeaderBroadcast(second, "AU"));

    // The market moves on; the window follows auction 2 alone.
    world.Exchange().ResumeStream();
    const int rounds = world.Exchange().StreamRounds();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return world.Exchange().StreamRounds() >= rounds + 3; }, kStepMs));
    world.Exchange().PauseStream();
    const DemoFeed::Quote later = Held(world, DemoFeed::kAuction, 2);
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return OrdersShown(mbo) == OrdersBroadcast(later) && AuctionShown(mbo) == AuctionBroadcast(later); }, kStepMs))
        << "broadcast: " << OrdersBroadcast(later).join(QLatin1Char(' ')).toStdString() << " / "
        << AuctionBroadcast(later).join(QLatin1Char(' ')).toStdString() << "\nshown:     "
        << OrdersShown(mbo).join(QLatin1Char(' ')).toStdString() << " / " << AuctionShown(mbo).join(QLatin1Char(' ')).toStdString();
    world.Exchange().ResumeStream();
    EXPECT_TRUE(CloseWithEsc(world, mbo));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(DemoBooksStory, MarketByPriceOfTwoBooksOfDemo00001ShowsEachBooksOwnFigures)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    // DEMO00001's regular lot (Mkt "N") and its retail-debt book (Mkt "D"), a row each.
    std::map<int16_t, int> rows;
    rows[DemoFeed::kRegularLot] = TypeDemo00001Row(world, watch, QStringLiteral("N"));
    ASSERT_GE(rows[DemoFeed::kRegularLot], 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, rows[DemoFeed::kRegularLot] + 1));
    rows[DemoFeed::kRetailDebt] = TypeDemo00001Row(world, watch, QStringLiteral("D"));
    ASSERT_GE(rows[DemoFeed::kRetailDebt], 0) << DescribeRow(watch, 1) << "\n" << world.Screen();
    for (const auto& [book, row] : rows)
        ASSERT_TRUE(ScriptedUser::WaitUntil([&, row = row] { return RowFigures(watch, row)[Field::Traded].toLongLong() > 0; }, kStepMs))
            << "book " << book << ": " << RowFigures(watch, row).Text();
    world.Exchange().PauseStream();

    // F6 on each row: the market by price of the row's book (the inquiry window, when it comes,
    // holds the row's contract: Enter asks for it).
    for (const auto& [book, row] : rows) {
        SCOPED_TRACE(testing::Message() << "book " << book);
        ASSERT_TRUE(ArrowTo(world, watch, row));
        world.PressOnTheWatch(Qt::Key_F6);
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [&, book = book] { return InquiryWindow(CComInquiryWnd::MarketByPrice) || MarketByPriceOf(book); }, kStepMs))
            << world.Screen();
        if (CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice)) {
            EXPECT_EQ(inquiry->FieldText(CComInquiryWnd::FBookType),
                      book == DemoFeed::kRetailDebt ? QStringLiteral("Retail Debt") : QStringLiteral("Regular Lot"));
            ASSERT_NO_FATAL_FAILURE(Submit(world, inquiry));
        }
        ASSERT_TRUE(ScriptedUser::WaitUntil([&, book = book] { return MarketByPriceOf(book) != nullptr; }, kStepMs)) << world.Screen();
    }

    // Both windows on the screen, each with its own book's figures.
    const auto eachShowsItsBook = [&](const char* when) {
        SCOPED_TRACE(when);
        const MarketFigures regular = BroadcastFigures(Held(world, DemoFeed::kRegularLot));
        const MarketFigures debt = BroadcastFigures(Held(world, DemoFeed::kRetailDebt));
        ASSERT_NE(regular[Field::Traded], debt[Field::Traded]);
        for (const auto& [book, expected] : {std::pair{DemoFeed::kRegularLot, regular}, std::pair{DemoFeed::kRetailDebt, debt}}) {
            CMBP* w = nullptr;
            EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return (w = MarketByPriceOf(book)) && PriceWindowFigures(w) == expected; },
                                                kStepMs))
                << "book " << book << ": broadcast " << expected.Text() << "\nshown:  "
                << (w ? PriceWindowFigures(w).Text() : std::string("no window")) << "\n" << world.Screen();
            // The book's market watch row shows it too.
            EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return RowFigures(watch, rows[book]) == expected; }, kStepMs))
                << "book " << book << ": broadcast " << expected.Text() << "\nthe row: " << RowFigures(watch, rows[book]).Text();
        }
    };
    eachShowsItsBook("asked");
    // The market moves on; each window follows its own book's broadcasts.
    world.Exchange().ResumeStream();
    const int rounds = world.Exchange().StreamRounds();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return world.Exchange().StreamRounds() >= rounds + 3; }, kStepMs));
    world.Exchange().PauseStream();
    eachShowsItsBook("three rounds later");
    world.Exchange().ResumeStream();
    for (int16_t book : {DemoFeed::kRetailDebt, DemoFeed::kRegularLot})
        EXPECT_TRUE(CloseWithEsc(world, MarketByPriceOf(book))) << "book " << book;
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_demo_books_story
