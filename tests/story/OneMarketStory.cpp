// One market on the screen: with the demo exchange as scripts/run.sh starts it and README.md's two
// rows in the market watch (DEMO00001 EQ and ZDEMO00001 SL 25DEC2027), the user holds the market
// still (the exchange's stream paused once the terminal has taken its last round) and opens, on
// each row, every window that shows a contract's figures. Each shows figures, and they are the
// figures the exchange broadcast last, as the row shows them: last price, best prices and
// quantities, traded quantity, high and low, wherever the window shows them. A window that does
// not serve the row's market says so instead. The times the windows show are the title bar's
// clock and the last trade's. The index window and the index graph show the last index values
// broadcast.
#include "OneMarketSteps.h"

#include "controls/CGEdit.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "depth/CMktInq.h"
#include "inquiries/CComInquiryWnd.h"
#include "securities/CActiveSec.h"
#include "securities/CMarketMovement.h"
#include "securities/CSnapQuote.h"
#include "tickers/CIndexGraph.h"
#include "tickers/CIndexWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace story::kzt_one_market_story {
namespace {

using Field = MarketFigures::Field;
constexpr uint32_t kEquityToken = 1, kLendingToken = 150001;

// README.md's walk-through up to its two rows, both priced by the stream: the market watch.
CMarketWatch* TheWalkThroughsRows(StoryWorld& world)
{
    EXPECT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
    CMarketWatch* watch = ::testing::Test::HasFailure() ? nullptr : StoryWorld::FirstMarketWatch();
    if (!watch)
        return nullptr;
    EXPECT_TRUE(TypeEquityRow(world, watch, kStepMs));
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return RowOf(watch, kEquityToken) >= 0; }, kStepMs)) << DescribeRow(watch, 0);
    watch->setFocus();
    world.User().Press(Qt::Key_Down);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == 1; }, kStepMs));
    EXPECT_GE(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")), 0) << DescribeRow(watch, 1);
    // A new row shows zeros until the stream's next round reaches it.
    auto priced = [&](uint32_t token) {
        const MarketFigures f = WatchRowFigures(watch, token);
        return !f[Field::Ltp].isEmpty() && f[Field::Ltp] != QLatin1String("0.00") && !f[Field::Traded].isEmpty() &&
               f[Field::Traded] != QLatin1String("0");
    };
    for (uint32_t token : {kEquityToken, kLendingToken})
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return priced(token); }, kStepMs))
            << "token " << token << ": " << WatchRowFigures(watch, token).Text();
    return ::testing::Test::HasFailure() ? nullptr : watch;
}

// The row the windows are opened on.
struct Desk {
    StoryWorld& world;
    uint32_t token;
    int market;
    QString symbol;
};

// What a window showed of the row's contract.
struct Shown {
    bool answered = false; // the window came and answered: with figures, or with what it says
    MarketFigures figures;
    QString said;          // its status line
    QString asOf;          // "HH:MM" of the moment it says it shows, when it shows one
    bool asOfNow = false;  // that moment lies between the asking and the reading, by the title bar
    QString tradeTime;     // "HH:MM" of the last trade, when it shows one
    QString interval;      // "HH:MM" the latest interval of the day's course starts, when it shows one
    std::string trace;     // what else it showed, for failure messages
};

QString Cell(CGridCtrl* grid, int row, int col) { return grid ? grid->GetCellText(row, col).trimmed() : QString(); }

// Esc in `window` as a person presses it there; true once it is gone from the screen (hidden,
// or deleted as it closed).
bool CloseWithEsc(StoryWorld& world, QWidget* window, QWidget* focus = nullptr)
{
    const QPointer<QWidget> w = window;
    if (!w || !w->isVisible())
        return true;
    w->activateWindow();
    (focus ? focus : w.data())->setFocus(Qt::OtherFocusReason);
    world.User().Press(Qt::Key_Escape);
    return ScriptedUser::WaitUntil([&] { return !w || !w->isVisible(); }, kStepMs);
}

// The value beside the `nth` label `label` of the market inquiry (from 0, in reading order).
QString InquiryValue(CMktInq* w, const QString& label, int nth = 0)
{
    for (int r = 0; r < CMktInq::kRows; ++r)
        for (int c = 0; c + 1 < CMktInq::kCols; ++c)
            if (w->Grid()->GetCellText(r, c).trimmed() == label && nth-- == 0)
                return w->Grid()->GetCellText(r, c + 1).trimmed();
    return {};
}

// F11 on the row: the market inquiry of the row's contract.
Shown OpenMarketInquiry(Desk& d)
{
    Shown s;
    const int asked = d.world.Exchange().MarketInquiry().Requests();
    const QString askedAt = TitleBarMinute();
    d.world.PressOnTheWatch(Qt::Key_F11);
    CMktInq* w = nullptr;
    s.answered = ScriptedUser::WaitUntil(
        [&] {
            w = StoryWorld::ShownWindow<CMktInq>(WindowType::MktInq);
            return w && w->InquiryRow().token == d.token && !InquiryValue(w, QStringLiteral("SYMBOL")).isEmpty();
        },
        kStepMs);
    if (!s.answered) {
        s.trace = d.world.Screen();
        return s;
    }
    s.figures[Field::Ltp] = InquiryValue(w, QStringLiteral("LTP"));
    s.figures[Field::BuyQty] = InquiryValue(w, QStringLiteral("Best"));
    s.figures[Field::BuyPrice] = InquiryValue(w, QStringLiteral("Buy Pr"));
    s.figures[Field::SellPrice] = InquiryValue(w, QStringLiteral("Sell Pr"));
    s.figures[Field::SellQty] = InquiryValue(w, QStringLiteral("Best"), 1);
    s.figures[Field::Traded] = InquiryValue(w, QStringLiteral("Tr.Qty."));
    s.figures[Field::High] = InquiryValue(w, QStringLiteral("High"));
    s.figures[Field::Low] = InquiryValue(w, QStringLiteral("Low"));
    s.asOf = w->TitleText().section(QStringLiteral("as  of  "), 1).left(5);
    s.asOfNow = ShownBetween(askedAt, s.asOf);
    s.tradeTime = InquiryValue(w, QStringLiteral("LTT")).left(5);
    s.trace = std::string(d.world.Exchange().MarketInquiry().Requests() > asked ? "the exchange's answer" : "the store's answer") +
              ", title '" + w->TitleText().toStdString() + "', symbol " + InquiryValue(w, QStringLiteral("SYMBOL")).toStdString();
    EXPECT_TRUE(CloseWithEsc(d.world, w, w->Grid())) << "market inquiry";
    return s;
}

// The snap quote's strip after Enter: the quote, or what its status line says instead.
Shown AskSnapQuote(Desk& d, CSnapQuote* w)
{
    Shown s;
    d.world.User().Press(Qt::Key_Return);
    s.answered = ScriptedUser::WaitUntil(
        [&] {
            const QString status = w->StatusText().trimmed();
            return w->IsQuoteShown() || (!status.isEmpty() && status != QLatin1String("Your request is being processed.."));
        },
        kStepMs);
    if (!w->IsQuoteShown()) {
        s.said = w->StatusText().trimmed();
        return s;
    }
    s.figures[Field::BuyQty] = w->CellText(7);
    s.figures[Field::BuyPrice] = w->CellText(8);
    s.figures[Field::SellPrice] = w->CellText(9);
    s.figures[Field::SellQty] = w->CellText(10);
    s.figures[Field::Ltp] = w->CellText(12);
    return s;
}

// F9 on the row, Enter: the snap quote of the row's contract. Esc brings the criteria back with
// the contract, and Enter asks again: the same quote, the market being still.
Shown OpenSnapQuote(Desk& d)
{
    const int asked = d.world.Exchange().Securities().Requests(1120);
    CSnapQuote* w = d.world.OpenByKey<CSnapQuote>(WindowType::SnapQuote, Qt::Key_F9);
    if (!w) {
        Shown none;
        none.trace = d.world.Screen();
        return none;
    }
    // The strip takes the row's contract (a lending one whole, with its settlement date).
    const QString series = d.market == 1 ? QStringLiteral("SL") : QString(), date = d.market == 1 ? kDemoSettlement : QString();
    auto criteriaOfTheRow = [&] {
        return w->Field(CSnapQuote::Symbol)->text() == d.symbol &&
               (d.market == 0 || (w->Field(CSnapQuote::Series)->text() == series && w->Field(CSnapQuote::SettlementDate)->text() == date));
    };
    ScriptedUser::WaitUntil(criteriaOfTheRow, kStepMs);
    Shown s = AskSnapQuote(d, w);
    if (w->IsQuoteShown()) {
        w->activateWindow();
        d.world.User().Press(Qt::Key_Escape);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->IsQuoteShown(); }, kStepMs)) << "snap quote";
        EXPECT_TRUE(criteriaOfTheRow()) << "after Esc: symbol '" << w->Field(CSnapQuote::Symbol)->text().toStdString() << "' series '"
                                        << w->Field(CSnapQuote::Series)->text().toStdString() << "' settlement date '"
                                        << w->Field(CSnapQuote::SettlementDate)->text().toStdString() << "'";
        w->Field(CSnapQuote::Symbol)->setFocus();
        const Shown again = AskSnapQuote(d, w);
        EXPECT_EQ(again.figures, s.figures) << "asked again: " << again.figures.Text() << ", status '" << again.said.toStdString() << "'";
    }
    const int requests = d.world.Exchange().Securities().Requests(1120) - asked;
    s.trace = "instrument '" + w->Combo(CSnapQuote::Instrument)->currentText().toStdString() + "', symbol '" +
              w->Field(CSnapQuote::Symbol)->text().toStdString() + "', requests 1120: " + std::to_string(requests);
    // A contract it does not quote is not asked for either.
    if (!w->IsQuoteShown()) {
        EXPECT_EQ(requests, 0) << s.trace;
    }
    // Esc from the quote: the criteria; Esc there: the short-descriptor field; Esc again: away.
    if (w->IsQuoteShown()) {
        w->activateWindow();
        d.world.User().Press(Qt::Key_Escape);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->IsQuoteShown(); }, kStepMs)) << "snap quote";
    }
    for (int i = 0; i < 2 && w->isVisible(); ++i) {
        const bool shortDescriptor = w->IsShortDescMode();
        w->activateWindow();
        w->Field(CSnapQuote::Symbol)->setFocus();
        d.world.User().Press(Qt::Key_Escape);
        ScriptedUser::WaitUntil([&] { return !w->isVisible() || w->IsShortDescMode() != shortDescriptor; }, kStepMs);
    }
    EXPECT_FALSE(w->isVisible()) << "snap quote";
    return s;
}

// F6 on the row: the market-by-price inquiry comes with the row's contract; Enter.
Shown OpenMarketByPrice(Desk& d)
{
    Shown s;
    d.world.PressOnTheWatch(Qt::Key_F6);
    if (!ScriptedUser::WaitUntil(
            [&] { return InquiryWindow(CComInquiryWnd::MarketByPrice) || ShownFor<CMBP>(WindowType::MBP, d.token); }, kStepMs)) {
        s.trace = d.world.Screen();
        return s;
    }
    if (CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice)) {
        QWidget* symbol = inquiry->GetControl(CComInquiryWnd::FSymbol);
        symbol->setFocus();
        ScriptedUser::WaitUntil([&] { return symbol->hasFocus(); }, kStepMs);
        d.world.User().Press(Qt::Key_Return);
    }
    CMBP* w = nullptr;
    s.answered = ScriptedUser::WaitUntil(
        [&] {
            w = ShownFor<CMBP>(WindowType::MBP, d.token);
            return w && !Cell(w->Grid(CMBP::PriceGrid), 0, 3).isEmpty() && !Cell(w->Grid(CMBP::BuyGrid), 0, 2).isEmpty();
        },
        kStepMs);
    if (!s.answered) {
        CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice);
        s.said = inquiry ? inquiry->StatusText() : QString();
        s.trace = d.world.Screen();
        return s;
    }
    s.figures[Field::Ltp] = Cell(w->Grid(CMBP::PriceGrid), 0, 3);
    s.figures[Field::High] = Cell(w->Grid(CMBP::PriceGrid), 0, 1);
    s.figures[Field::Low] = Cell(w->Grid(CMBP::PriceGrid), 0, 2);
    s.figures[Field::Traded] = Cell(w->Grid(CMBP::ChangeGrid), 0, 3);
    s.figures[Field::BuyQty] = Cell(w->Grid(CMBP::BuyGrid), 0, 1);
    s.figures[Field::BuyPrice] = Cell(w->Grid(CMBP::BuyGrid), 0, 2);
    s.figures[Field::SellPrice] = Cell(w->Grid(CMBP::SellGrid), 0, 0);
    s.figures[Field::SellQty] = Cell(w->Grid(CMBP::SellGrid), 0, 1);
    s.trace = "title " + Cell(w->Grid(CMBP::TitleGrid), 0, 3).toStdString();
    EXPECT_TRUE(CloseWithEsc(d.world, w)) << "market by price";
    if (CComInquiryWnd* inquiry = InquiryWindow(CComInquiryWnd::MarketByPrice)) {
        EXPECT_TRUE(CloseWithEsc(d.world, inquiry)) << "market-by-price inquiry";
    }
    return s;
}

// The trader puts the cursor in a field of the inquiry window and replaces its text.
void TypeInto(StoryWorld& world, CComInquiryWnd* w, int field, const QString& text)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr) << "field " << field;
    edit->setFocus(Qt::OtherFocusReason);
    ScriptedUser::WaitUntil([&] { return edit->hasFocus(); }, kStepMs);
    edit->selectAll();
    world.User().Type(text);
}

// F5 on the row: the market-by-order inquiry serves the capital market's odd-lot and auction
// books only, so it takes neither row's contract and says so. On the capital market's row the
// trader then asks for the security's odd-lot book, which the window shows.
Shown OpenMarketByOrder(Desk& d)
{
    Shown s;
    d.world.PressOnTheWatch(Qt::Key_F5);
    CComInquiryWnd* inquiry = nullptr;
    s.answered = ScriptedUser::WaitUntil([&] { return (inquiry = InquiryWindow(CComInquiryWnd::MarketByOrder)) != nullptr; }, kStepMs);
    if (!s.answered) {
        s.trace = d.world.Screen();
        return s;
    }
    s.said = inquiry->StatusText().trimmed();
    s.trace = "symbol field '" + inquiry->FieldText(CComInquiryWnd::FSymbol).toStdString() + "'";
    if (d.market == 0) {
        TypeInto(d.world, inquiry, CComInquiryWnd::FMarketType, QStringLiteral("O"));
        TypeInto(d.world, inquiry, CComInquiryWnd::FInstrument, QStringLiteral("EQUITY"));
        TypeInto(d.world, inquiry, CComInquiryWnd::FSymbol, d.symbol);
        TypeInto(d.world, inquiry, CComInquiryWnd::FSeries, QStringLiteral("EQ"));
        const QString askedAt = TitleBarMinute();
        d.world.User().Press(Qt::Key_Return);
        CMBO* w = nullptr;
        const bool shown = ScriptedUser::WaitUntil(
            [&] {
                w = ShownFor<CMBO>(WindowType::MBO, d.token);
                return w && !Cell(w->Grid(CMBO::HeaderGrid), 0, 8).isEmpty();
            },
            kStepMs);
        if (!shown) {
            s.trace += ", odd lot: status '" + inquiry->StatusText().toStdString() + "'";
            s.answered = false;
            return s;
        }
        s.figures[Field::Traded] = Cell(w->Grid(CMBO::HeaderGrid), 0, 5);
        s.figures[Field::High] = Cell(w->Grid(CMBO::HeaderGrid), 0, 6);
        s.figures[Field::Low] = Cell(w->Grid(CMBO::HeaderGrid), 0, 7);
        s.figures[Field::Ltp] = Cell(w->Grid(CMBO::HeaderGrid), 0, 8);
        s.figures[Field::BuyQty] = Cell(w->Grid(CMBO::BuyGrid), 0, 2);
        s.figures[Field::BuyPrice] = Cell(w->Grid(CMBO::BuyGrid), 0, 4);
        s.figures[Field::SellPrice] = Cell(w->Grid(CMBO::SellGrid), 0, 0);
        s.figures[Field::SellQty] = Cell(w->Grid(CMBO::SellGrid), 0, 2);
        s.asOf = w->TitleText().section(QStringLiteral("as  of  "), 1).trimmed().left(5);
        s.asOfNow = ShownBetween(askedAt, s.asOf);
        EXPECT_EQ(Cell(w->Grid(CMBO::HeaderGrid), 0, 2), d.symbol) << "market by order";
        s.trace += ", odd lot: book '" + Cell(w->Grid(CMBO::HeaderGrid), 0, 0).toStdString() + "' symbol '" +
                   Cell(w->Grid(CMBO::HeaderGrid), 0, 2).toStdString() + "', title '" + w->TitleText().toStdString() + "'";
        EXPECT_TRUE(CloseWithEsc(d.world, w)) << "market by order";
    }
    if ((inquiry = InquiryWindow(CComInquiryWnd::MarketByOrder))) {
        EXPECT_TRUE(CloseWithEsc(d.world, inquiry)) << "market-by-order inquiry";
    }
    return s;
}

// The latest "HH:MM" of a list of them, compared as times of one day.
QString Latest(const QStringList& times)
{
    QString latest;
    for (const QString& t : times)
        if (t > latest)
            latest = t;
    return latest;
}

// Shift+F10 on the row, Search: the day's course of the row's contract.
Shown OpenMarketMovement(Desk& d)
{
    Shown s;
    bool searched = false;
    d.world.User().AddDialogHandler(QStringLiteral("Market Movement"), [&](QDialog* dialog) {
        auto* w = dynamic_cast<CMarketMovement*>(dialog);
        if (!w) {
            dialog->reject();
            return;
        }
        w->SearchButton()->setFocus();
        d.world.User().Press(Qt::Key_Return);
        searched = true;
        s.answered = ScriptedUser::WaitUntil(
            [&] { return !w->IsBusy() && (!w->StatusText().isEmpty() || !w->ValueText(CMarketMovement::LastTradedPrice).isEmpty()); },
            kStepMs);
        s.said = w->StatusText().trimmed();
        s.figures[Field::Ltp] = w->ValueText(CMarketMovement::LastTradedPrice);
        s.figures[Field::High] = w->ValueText(CMarketMovement::HighPrice);
        s.figures[Field::Low] = w->ValueText(CMarketMovement::LowPrice);
        s.figures[Field::Traded] = w->ValueText(CMarketMovement::TotalTraded);
        QStringList starts;
        for (int r = 0; r < w->List()->rowCount(); ++r)
            if (const QTableWidgetItem* item = w->List()->item(r, 0))
                starts << item->text().trimmed().left(5);
        s.interval = Latest(starts);
        s.trace = std::to_string(starts.size()) + " intervals";
        dialog->reject();
    });
    d.world.PressOnTheWatch(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return searched && !CMarketMovement::Instance(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    d.world.User().AddDialogHandler(QStringLiteral("Market Movement"), [](QDialog* dialog) { dialog->reject(); });
    return s;
}

// Ctrl+S: the active securities of the lending market; the row's contract's line in it.
Shown OpenActiveSecurities(Desk& d)
{
    Shown s;
    d.world.PressOnTheWatch(Qt::Key_S, Qt::ControlModifier);
    CActiveSec* w = nullptr;
    s.answered = ScriptedUser::WaitUntil(
        [&] {
            w = CActiveSec::Instance();
            return w && w->isVisible() && !w->IsRequestPending() && w->List() && w->List()->rowCount() > 0;
        },
        kStepMs);
    if (!w) {
        s.trace = d.world.Screen();
        return s;
    }
    s.said = w->StatusText().trimmed();
    QStringList symbols;
    for (int r = 0; w->List() && r < w->List()->rowCount(); ++r) {
        auto cell = [&](int c) { return w->List()->item(r, c) ? w->List()->item(r, c)->text().trimmed() : QString(); };
        symbols << cell(0);
        if (cell(0) != d.symbol)
            continue;
        s.figures[Field::Traded] = cell(4);
        s.figures[Field::High] = cell(7);
        s.figures[Field::Low] = cell(8);
    }
    s.trace = "lines: " + symbols.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(CloseWithEsc(d.world, w, w->List())) << "active security list";
    return s;
}

// A window opened on a row, and what it must show there.
struct WindowCase {
    const char* window;
    Shown (*open)(Desk&);
    std::vector<Field> agreeing; // shown, and the exchange's last broadcast
    std::vector<Field> filled;   // shown, of a book the row does not show
    QString says;                // its status line
    bool clock;                  // the time it says it shows is the title bar's when it answered
};

const std::vector<Field> kAll = {Field::Ltp,    Field::BuyQty, Field::BuyPrice, Field::SellPrice,
                                 Field::SellQty, Field::Traded, Field::High,     Field::Low};
const std::vector<Field> kQuote = {Field::Ltp, Field::BuyQty, Field::BuyPrice, Field::SellPrice, Field::SellQty};
const std::vector<Field> kDay = {Field::Ltp, Field::Traded, Field::High, Field::Low};
const std::vector<Field> kTrades = {Field::Traded, Field::High, Field::Low};
const QString kNotAvailable = QStringLiteral("Function Not Available");

// The windows on the lending row: the snap quote and the active securities serve the lending
// market; market by order answers only for the capital market's odd-lot and auction books.
const std::vector<WindowCase> kLendingRow = {
    {"market inquiry", OpenMarketInquiry, kAll, {}, {}, true},
    // The lending market's first inquiry is the exchange's answer, a later one the store's.
    {"market inquiry again", OpenMarketInquiry, kAll, {}, {}, true},
    {"snap quote", OpenSnapQuote, kQuote, {}, {}, false},
    {"market by price", OpenMarketByPrice, kAll, {}, {}, false},
    {"market by order", OpenMarketByOrder, {}, {}, kNotAvailable, false},
    {"market movement", OpenMarketMovement, kDay, {}, {}, false},
    {"active securities", OpenActiveSecurities, kTrades, {}, {}, false},
};

// The windows on the capital market's row: the snap quote asks nothing and the active
// securities have no line for it; market by order shows the security's odd-lot book once asked.
const std::vector<WindowCase> kEquityRow = {
    {"market inquiry", OpenMarketInquiry, kAll, {}, {}, true},
    {"snap quote", OpenSnapQuote, {}, {}, QStringLiteral("Not a valid contract"), false},
    {"market by price", OpenMarketByPrice, kAll, {}, {}, false},
    {"market by order", OpenMarketByOrder, {}, kAll, kNotAvailable, true},
    {"market movement", OpenMarketMovement, kDay, {}, {}, false},
    {"active securities", OpenActiveSecurities, {}, {}, {}, false},
};

bool Has(const std::vector<Field>& fields, Field f) { return std::find(fields.begin(), fields.end(), f) != fields.end(); }

// The stream held still once the terminal has taken its last round: the row shows the figures
// the exchange broadcast last, and the store the windows answer from holds them. Each window
// opened on the row then shows them, or says why it does not; the stream goes on afterwards.
void EveryWindowAtOneMoment(uint32_t token, int market, const QString& symbol, const std::vector<WindowCase>& windows)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = TheWalkThroughsRows(world);
    ASSERT_NE(watch, nullptr) << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, RowOf(watch, token)));

    world.Exchange().PauseStream();
    const std::optional<testhost::DemoFeed::Quote> last = world.Exchange().LastBroadcast(market, token);
    ASSERT_TRUE(last.has_value());
    const MarketFigures broadcast = BroadcastFigures(*last);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return WatchRowFigures(watch, token) == broadcast; }, kStepMs))
        << "broadcast: " << broadcast.Text() << "\nthe row:   " << WatchRowFigures(watch, token).Text();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return StoredFigures(token) == broadcast; }, kStepMs))
        << "broadcast: " << broadcast.Text() << "\nstored:    " << StoredFigures(token).Text();

    Desk desk{world, token, market, symbol};
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(ArrowTo(world, watch, RowOf(watch, token)));
        const Shown s = c.open(desk);
        ASSERT_TRUE(s.answered) << s.trace;
        EXPECT_EQ(s.said, c.says) << s.trace;
        const bool showsNone = c.agreeing.empty() && c.filled.empty();
        for (int i = 0; i < MarketFigures::FieldCount; ++i) {
            const Field f = Field(i);
            const QString& shown = s.figures[f];
            if (Has(c.agreeing, f)) {
                EXPECT_EQ(shown, broadcast[f]) << MarketFigures::Name(f) << "; shown: " << s.figures.Text() << "; " << s.trace;
            } else if (Has(c.filled, f)) {
                EXPECT_FALSE(shown.isEmpty()) << MarketFigures::Name(f) << "; shown: " << s.figures.Text() << "; " << s.trace;
            } else if (showsNone) {
                EXPECT_TRUE(shown.isEmpty()) << MarketFigures::Name(f) << " of a market it does not serve; " << s.trace;
            }
        }
        if (c.clock) {
            EXPECT_TRUE(s.asOfNow) << "as of '" << s.asOf.toStdString() << "', the title bar " << TitleBarMinute().toStdString()
                                   << "; " << s.trace;
        }
        if (!s.tradeTime.isNull()) {
            EXPECT_EQ(s.tradeTime, MinuteOfHostTime(last->lastTime)) << "the last trade's time; " << s.trace;
        }
        if (!s.interval.isNull()) {
            // The day's course reaches the interval of the last trade.
            const uint32_t open = testhost::democlock::OpenOf(last->lastTime);
            const uint32_t from = open + (last->lastTime - open) / (testhost::DemoFeed::kIntervalMinutes * 60) *
                                             (testhost::DemoFeed::kIntervalMinutes * 60);
            EXPECT_EQ(s.interval, MinuteOfHostTime(from)) << "the latest interval; " << s.trace;
        }
    }
    // The market moves on.
    world.Exchange().ResumeStream();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !(WatchRowFigures(watch, token) == broadcast); }, kStepMs));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace

TEST(OneMarketStory, EveryWindowOnTheLendingRowShowsTheLastBroadcast)
{
    EveryWindowAtOneMoment(kLendingToken, 1, QStringLiteral("ZDEMO00001"), kLendingRow);
}

TEST(OneMarketStory, EveryWindowOnTheCapitalMarketRowShowsTheLastBroadcast)
{
    EveryWindowAtOneMoment(kEquityToken, 0, QStringLiteral("DEMO00001"), kEquityRow);
}

// The index window shows every index's last broadcast value, and the index graph charts KESTA up
// to that value, at the minute it was broadcast.
TEST(OneMarketStory, TheIndexWindowAndGraphShowTheLastIndexBroadcast)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = TheWalkThroughsRows(world);
    ASSERT_NE(watch, nullptr) << world.Screen();
    auto* indices = StoryWorld::TaskWindow<CIndexWindow>(WindowType::IndexWindow);
    ASSERT_NE(indices, nullptr);

    world.Exchange().PauseStream();
    // The stream's thread is parked: its indices stay as they were broadcast.
    const std::vector<testhost::DemoFeed::Index> last = world.Exchange().Stream()->Indices();
    ASSERT_FALSE(last.empty());
    for (const testhost::DemoFeed::Index& index : last) {
        const QString expected = PriceText(index.figures.current);
        QString shown;
        EXPECT_TRUE(ScriptedUser::WaitUntil(
            [&] {
                const int r = indices->Rows().RowOf(index.figures.name);
                shown = r >= 0 ? QString::fromStdString(indices->Rows().CellsOf(r).value) : QString();
                return shown == expected;
            },
            kStepMs))
            << index.figures.name << ": broadcast " << expected.toStdString() << ", the index window " << shown.toStdString();
    }

    // The store the graph charts from holds KESTA's last value.
    const testhost::DemoFeed::Index& kesta = last.front();
    ASSERT_EQ(kesta.figures.name, "KESTA");
    const IndexPoint broadcast{PriceText(kesta.points.back().second), MinuteOfHostTime(kesta.points.back().first)};
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return StoredIndexNewest("KESTA") == broadcast; }, kStepMs))
        << "broadcast " << broadcast.Text() << ", stored " << StoredIndexNewest("KESTA").Text();

    // Shift+PgUp: the graph takes the keyboard; the cursor to KESTA in its list, Enter.
    CIndexGraph* graph = world.OpenByKey<CIndexGraph>(WindowType::IndexGraph, Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_NE(graph, nullptr) << world.Screen();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return graph->isAncestorOf(QApplication::focusWidget()); }, kStepMs))
        << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nobody");
    QListWidget* list = graph->List();
    const auto found = list->findItems(QStringLiteral("KESTA"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const int wanted = list->row(found.front());
    // The arrow keys select as they move (a cursor resting on KESTA unselected moves off and back).
    list->setFocus();
    auto selected = [&] { return list->selectedItems().size() == 1 && list->row(list->selectedItems().front()) == wanted; };
    for (int i = 0; i < 2 * list->count() && !selected(); ++i) {
        const int at = list->currentRow();
        const bool down = at < wanted || (at == wanted && wanted + 1 < list->count());
        world.User().Press(down ? Qt::Key_Down : Qt::Key_Up);
        ScriptedUser::WaitUntil([&] { return list->currentRow() != at; }, kStepMs);
    }
    ASSERT_TRUE(selected()) << "the cursor on " << list->currentRow() << ", KESTA on " << wanted;
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return graph->Charted().count(QStringLiteral("KESTA")) == 1; }, kStepMs))
        << "charted: " << graph->Charted().size();
    const int position = graph->Charted().at(QStringLiteral("KESTA")).position;
    IndexPoint charted;
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            const CSeries* s = graph->Graph().Series(position);
            if (!s || s->Raw().empty())
                return false;
            const GRAPHPOINT& newest = s->Raw().back();
            charted = {QString::asprintf("%.2f", double(newest.value)),
                       MinuteOfHostTime(uint32_t(newest.time - GRAPHPOINT::kHostToGraphSeconds))};
            return charted == broadcast;
        },
        kStepMs))
        << "broadcast " << broadcast.Text() << ", the graph's newest point " << charted.Text();
    // Its time window holds the exchange's clock.
    const QString from = CIndexGraph::GraphToWall(graph->From()).toString(QStringLiteral("HH:mm"));
    const QString to = CIndexGraph::GraphToWall(graph->To()).toString(QStringLiteral("HH:mm"));
    EXPECT_TRUE(from <= TitleBarMinute() && TitleBarMinute() <= to)
        << "the graph from " << from.toStdString() << " to " << to.toStdString() << ", the title bar " << TitleBarMinute().toStdString();
    world.Exchange().ResumeStream();
    // Esc, with the keyboard in the graph, closes it.
    EXPECT_TRUE(CloseWithEsc(world, graph, list));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_one_market_story
