// The live contract through the real program: the demo exchange as scripts/run.sh starts it
// (prices streaming, the house's book), both markets logged on and README.md's two rows in the
// market watch (DEMO00001 EQ and ZDEMO00001 SL 25DEC2027). On each row the user opens the windows
// that show a contract's figures: Snap Quote, Market Movement, Active Security List, Market
// Inquiry, and the Index Graph beside the index window. Each shows figures, and they are the
// figures the market watch row showed around the moment the window's answer came: the rows move
// with every broadcast, so a window's figures are compared with the states the row passed
// through while the story waited for the answer (and one broadcast after it).
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "depth/CMktInq.h"
#include "marketwatch/CMarketWatch.h"
#include "securities/CActiveSec.h"
#include "securities/CMarketMovement.h"
#include "securities/CSnapQuote.h"
#include "session/CAppSession.h"
#include "tickers/CIndexGraph.h"
#include "tickers/CIndexWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace story::kzt_live_contract_story {
namespace {

constexpr uint32_t kEquityToken = 1, kLendingToken = 150001;
const QString kLendingSymbol = QStringLiteral("ZDEMO00001");

// What a market watch row shows of its contract's market.
struct RowFigures {
    QString buyQty, buyPrice, sellPrice, sellQty, ltp, tradedQty, high, low;
    bool operator==(const RowFigures&) const = default;
    std::string Text() const
    {
        return QStringList{buyQty, buyPrice, sellPrice, sellQty, ltp, tradedQty, high, low}.join(QLatin1Char(' ')).toStdString();
    }
};

RowFigures ReadRow(CMarketWatch* watch, uint32_t token)
{
    const int row = RowOf(watch, token);
    if (row < 0)
        return {};
    auto cell = [&](int c) { return watch->GetGrid()->GetCellText(row, c).trimmed(); };
    return {cell(mw::col::BuyVol), cell(mw::col::BuyPrice), cell(mw::col::SellPrice), cell(mw::col::SellVol),
            cell(mw::col::LTP),    cell(mw::col::TrdQty),   cell(mw::col::High),      cell(mw::col::Low)};
}

bool Priced(const RowFigures& f) { return !f.ltp.isEmpty() && f.ltp != QStringLiteral("0.00") && !f.tradedQty.isEmpty(); }

// The states one row passed through while the story sampled it.
class RowHistory {
public:
    RowHistory(CMarketWatch* watch, uint32_t token) : m_watch(watch), m_token(token) { Sample(); }
    void Sample()
    {
        const RowFigures now = ReadRow(m_watch, m_token);
        if (m_states.empty() || !(m_states.back() == now))
            m_states.push_back(now);
    }
    const RowFigures& Last() const { return m_states.back(); }
    // Whether one of the states the row showed satisfies `matches`.
    bool Showed(const std::function<bool(const RowFigures&)>& matches) const
    {
        for (const RowFigures& s : m_states)
            if (matches(s))
                return true;
        return false;
    }
    std::string Text() const
    {
        std::string out;
        for (const RowFigures& s : m_states)
            out += "\n  row: " + s.Text();
        return out;
    }

private:
    CMarketWatch* m_watch;
    uint32_t m_token;
    std::vector<RowFigures> m_states;
};

// Samples the row until it shows the next broadcast (a few rounds at most).
void WaitForNextRound(RowHistory& history)
{
    const RowFigures at = history.Last();
    ScriptedUser::WaitUntil(
        [&] {
            history.Sample();
            return !(history.Last() == at);
        },
        10000);
}

// Waits for `shown` while sampling the row, then for the row's next broadcast: the answer may
// come from the round the row is about to show. (The local store of the broadcasts may also be
// a round behind the row: a story samples a round before it asks, WaitForNextRound.)
bool WaitSampling(RowHistory& history, const std::function<bool()>& shown)
{
    if (!ScriptedUser::WaitUntil(
            [&] {
                history.Sample();
                return shown();
            },
            kStepMs))
        return false;
    WaitForNextRound(history);
    return true;
}

// README.md's walk-through up to its two rows, both priced by the stream: the market watch.
CMarketWatch* BothRowsLive(StoryWorld& world)
{
    EXPECT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
    if (::testing::Test::HasFailure())
        return nullptr;
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    EXPECT_NE(watch, nullptr);
    if (!watch)
        return nullptr;
    EXPECT_TRUE(TypeEquityRow(world, watch, kStepMs));
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return RowOf(watch, kEquityToken) >= 0; }, kStepMs)) << DescribeRow(watch, 0);
    watch->setFocus();
    world.User().Press(Qt::Key_Down);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == 1; }, kStepMs));
    EXPECT_GE(EnterLendingRow(world, watch, kLendingSymbol), 0) << DescribeRow(watch, 1) << "\n" << world.Screen();
    for (uint32_t token : {kEquityToken, kLendingToken})
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return Priced(ReadRow(watch, token)); }, kStepMs))
            << "token " << token << ": " << ReadRow(watch, token).Text();
    return ::testing::Test::HasFailure() ? nullptr : watch;
}

// The cursor on the row of `token`, with the arrow keys.
bool CursorOn(StoryWorld& world, CMarketWatch* watch, uint32_t token)
{
    return ArrowTo(world, watch, RowOf(watch, token));
}

// The market inquiry window's value beside the label `label` (the first such label).
QString InquiryValue(CMktInq* w, const QString& label)
{
    for (int r = 0; r < CMktInq::kRows; ++r)
        for (int c = 0; c + 1 < CMktInq::kCols; ++c)
            if (w->Grid()->GetCellText(r, c).trimmed() == label)
                return w->Grid()->GetCellText(r, c + 1).trimmed();
    return {};
}

CMktInq* ShownMarketInquiry()
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MktInq); ++i)
        if (auto* w = StoryWorld::TaskWindow<CMktInq>(WindowType::MktInq, i))
            if (w->isVisible())
                return w;
    return nullptr;
}

QString ActiveCell(CActiveSec* sheet, int row, int column)
{
    const QTableWidgetItem* item = sheet->List()->item(row, column);
    return item ? item->text().trimmed() : QString();
}

int ActiveRowOf(CActiveSec* sheet, const QString& symbol)
{
    for (int r = 0; sheet->List() && r < sheet->List()->rowCount(); ++r)
        if (ActiveCell(sheet, r, 0) == symbol)
            return r;
    return -1;
}

} // namespace

// F9 on the lending row: the strip comes with the row's whole contract, Enter shows its quote
// for the display time, and the quote is the row's best prices and last price. On the capital
// market's row the strip asks nothing: the snap quote serves the lending market alone. Esc
// twice (to the short-descriptor field, then away) closes it.
TEST(LiveContractStory, SnapQuoteShowsTheLendingRowsQuote)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = BothRowsLive(world);
    ASSERT_NE(watch, nullptr) << world.Screen();

    ASSERT_TRUE(CursorOn(world, watch, kLendingToken));
    CSnapQuote* snap = world.OpenByKey<CSnapQuote>(WindowType::SnapQuote, Qt::Key_F9);
    ASSERT_NE(snap, nullptr) << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return snap->Field(CSnapQuote::SettlementDate)->text() == kDemoSettlement; }, kStepMs))
        << snap->Field(CSnapQuote::Series)->text().toStdString();
    EXPECT_EQ(snap->Field(CSnapQuote::Symbol)->text(), kLendingSymbol);
    EXPECT_EQ(snap->Field(CSnapQuote::Series)->text(), QStringLiteral("SL"));
    RowHistory row(watch, kLendingToken);
    WaitForNextRound(row);
    world.User().Press(Qt::Key_Return);
    // The quote shows for the host's display time (the lending market's eighth system word).
    ASSERT_TRUE(WaitSampling(row, [&] { return snap->IsQuoteShown(); }))
        << "status '" << snap->StatusText().toStdString() << "', display time "
        << gApp.m_MarketSession[1].m_wSystemParams[7] << " s";
    const QString buyQty = snap->CellText(7), buyPrice = snap->CellText(8), sellPrice = snap->CellText(9),
                  sellQty = snap->CellText(10), ltp = snap->CellText(12);
    EXPECT_EQ(snap->CellText(0), kLendingSymbol);
    EXPECT_EQ(snap->CellText(4), kDemoSettlement);
    EXPECT_TRUE(row.Showed([&](const RowFigures& f) {
        return f.buyQty == buyQty && f.buyPrice == buyPrice && f.sellPrice == sellPrice && f.sellQty == sellQty && f.ltp == ltp;
    })) << "quote " << QStringList{buyQty, buyPrice, sellPrice, sellQty, ltp}.join(QLatin1Char(' ')).toStdString() << row.Text();
    // Esc from the quote: the criteria again, with the row's whole contract.
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !snap->IsQuoteShown(); }, kStepMs));
    EXPECT_EQ(snap->Field(CSnapQuote::Series)->text(), QStringLiteral("SL"));
    EXPECT_EQ(snap->Field(CSnapQuote::SettlementDate)->text(), kDemoSettlement);
    for (int i = 0; i < 2 && snap->isVisible(); ++i) {
        snap->Field(CSnapQuote::Symbol)->setFocus();
        world.User().Press(Qt::Key_Escape);
    }
    EXPECT_FALSE(snap->isVisible());

    // The capital market's row: nothing is asked, no quote is shown.
    const int asked = world.Exchange().Securities().Requests(1120);
    ASSERT_TRUE(CursorOn(world, watch, kEquityToken));
    snap = world.OpenByKey<CSnapQuote>(WindowType::SnapQuote, Qt::Key_F9);
    ASSERT_NE(snap, nullptr) << world.Screen();
    world.User().Press(Qt::Key_Return);
    ScriptedUser::WaitUntil([&] { return !snap->StatusText().isEmpty() || snap->IsQuoteShown(); }, kStepMs);
    EXPECT_FALSE(snap->IsQuoteShown());
    EXPECT_EQ(world.Exchange().Securities().Requests(1120), asked);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// Shift+F10 on each row: Search brings the day's course, interval by interval, and the day's
// figures are the row's: last price, high, low and traded quantity.
TEST(LiveContractStory, MarketMovementShowsEachRowsDay)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = BothRowsLive(world);
    ASSERT_NE(watch, nullptr) << world.Screen();

    for (uint32_t token : {kLendingToken, kEquityToken}) {
        SCOPED_TRACE("token " + std::to_string(token));
        ASSERT_TRUE(CursorOn(world, watch, token));
        RowHistory row(watch, token);
        bool searched = false, answered = false;
        QString status, ltp, high, low, traded;
        int intervals = 0;
        world.User().AddDialogHandler(QStringLiteral("Market Movement"), [&](QDialog* dialog) {
            auto* movement = dynamic_cast<CMarketMovement*>(dialog);
            if (!movement) {
                dialog->reject();
                return;
            }
            movement->SearchButton()->setFocus();
            WaitForNextRound(row);
            world.User().Press(Qt::Key_Return);
            searched = true;
            // Answered: the day's figures, or the host's refusal on the status line.
            WaitSampling(row, [&] {
                return !movement->IsBusy() && (!movement->StatusText().isEmpty() ||
                                               !movement->ValueText(CMarketMovement::LastTradedPrice).isEmpty());
            });
            answered = movement->StatusText().isEmpty() && !movement->ValueText(CMarketMovement::LastTradedPrice).isEmpty();
            status = movement->StatusText();
            ltp = movement->ValueText(CMarketMovement::LastTradedPrice);
            high = movement->ValueText(CMarketMovement::HighPrice);
            low = movement->ValueText(CMarketMovement::LowPrice);
            traded = movement->ValueText(CMarketMovement::TotalTraded);
            intervals = movement->List()->rowCount();
            dialog->reject();
        });
        world.PressOnTheWatch(Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return searched && !CMarketMovement::Instance(); }, kStepMs))
            << StoryWorld::DescribeScreen().toStdString();
        EXPECT_TRUE(answered) << "status '" << status.toStdString() << "'";
        EXPECT_GT(intervals, 0) << "status '" << status.toStdString() << "'";
        EXPECT_TRUE(row.Showed([&](const RowFigures& f) {
            return f.ltp == ltp && f.high == high && f.low == low && f.tradedQty == traded;
        })) << "movement: last " << ltp.toStdString() << " high " << high.toStdString() << " low " << low.toStdString()
            << " traded " << traded.toStdString() << row.Text();
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// Ctrl+S: the lending market's active securities list the lending row's security with the
// row's traded quantity, high and low; Refresh asks again and keeps up. The list is the lending
// market's alone, so the capital market's row has no line in it.
TEST(LiveContractStory, ActiveSecurityListShowsTheLendingRowsTrades)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = BothRowsLive(world);
    ASSERT_NE(watch, nullptr) << world.Screen();

    RowHistory row(watch, kLendingToken);
    WaitForNextRound(row);
    world.PressOnTheWatch(Qt::Key_S, Qt::ControlModifier);
    CActiveSec* sheet = nullptr;
    // Answered: the request is no longer pending (the host's first answer arrived).
    auto answered = [&] {
        sheet = CActiveSec::Instance();
        return sheet && sheet->isVisible() && !sheet->IsRequestPending();
    };
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask == 0 ? "opened" : "refreshed");
        if (ask == 1) {
            row = RowHistory(watch, kLendingToken);
            WaitForNextRound(row);
            QTest::mouseClick(sheet->RefreshButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(WaitSampling(row, answered)) << (sheet ? sheet->StatusText().toStdString() : std::string("no list"));
        const int r = ActiveRowOf(sheet, kLendingSymbol);
        ASSERT_GE(r, 0) << "rows " << sheet->List()->rowCount() << ", total trades " << sheet->TotalTrades().toStdString();
        const QString traded = ActiveCell(sheet, r, 4), high = ActiveCell(sheet, r, 7), low = ActiveCell(sheet, r, 8);
        EXPECT_EQ(ActiveCell(sheet, r, 1), QStringLiteral("SL"));
        EXPECT_EQ(ActiveCell(sheet, r, 2), kDemoSettlement);
        EXPECT_NE(ActiveCell(sheet, r, 5), QStringLiteral("0")) << "trades";
        EXPECT_NE(sheet->TotalTrades(), QStringLiteral("0"));
        EXPECT_TRUE(row.Showed([&](const RowFigures& f) { return f.tradedQty == traded && f.high == high && f.low == low; }))
            << "active: traded " << traded.toStdString() << " high " << high.toStdString() << " low " << low.toStdString()
            << row.Text();
        EXPECT_EQ(ActiveRowOf(sheet, QStringLiteral("DEMO00001")), -1);
    }
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// F11 on each row: the market inquiry shows the row's contract with the row's last price, traded
// quantity and best prices, whether it was answered by the exchange (the lending market's first
// inquiry) or from the local store of the broadcasts (every later one, and the capital market).
TEST(LiveContractStory, MarketInquiryAgreesWithEachRow)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = BothRowsLive(world);
    ASSERT_NE(watch, nullptr) << world.Screen();

    struct Ask {
        uint32_t token;
        const char* symbol;
    };
    for (const Ask& ask : {Ask{kLendingToken, "ZDEMO00001"}, Ask{kLendingToken, "ZDEMO00001"}, Ask{kEquityToken, "DEMO00001"}}) {
        SCOPED_TRACE(std::string(ask.symbol));
        ASSERT_TRUE(CursorOn(world, watch, ask.token));
        const int hostAnswers = world.Exchange().MarketInquiry().Requests();
        RowHistory row(watch, ask.token);
        WaitForNextRound(row);
        world.PressOnTheWatch(Qt::Key_F11);
        CMktInq* inquiry = nullptr;
        ASSERT_TRUE(WaitSampling(row, [&] {
            inquiry = ShownMarketInquiry();
            return inquiry && inquiry->InquiryRow().token == ask.token && !InquiryValue(inquiry, QStringLiteral("LTP")).isEmpty();
        })) << world.Screen();
        const QString ltp = InquiryValue(inquiry, QStringLiteral("LTP")), traded = InquiryValue(inquiry, QStringLiteral("Tr.Qty.")),
                      buy = InquiryValue(inquiry, QStringLiteral("Buy Pr")), sell = InquiryValue(inquiry, QStringLiteral("Sell Pr"));
        EXPECT_EQ(InquiryValue(inquiry, QStringLiteral("SYMBOL")), QString::fromLatin1(ask.symbol));
        EXPECT_TRUE(row.Showed([&](const RowFigures& f) {
            return f.ltp == ltp && f.tradedQty == traded && f.buyPrice == buy && f.sellPrice == sell;
        })) << (world.Exchange().MarketInquiry().Requests() > hostAnswers ? "the exchange's answer: " : "the local answer: ")
            << "LTP " << ltp.toStdString() << " traded " << traded.toStdString() << " buy " << buy.toStdString() << " sell "
            << sell.toStdString() << row.Text();
        world.User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMarketInquiry() == nullptr; }, kStepMs)) << world.Screen();
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// Shift+PgUp opens the index graph with the keyboard; choosing KESTA charts the day's values,
// whose last is the value the index window shows; Esc closes the graph.
TEST(LiveContractStory, IndexGraphChartsTheDayAndEscClosesIt)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    CMarketWatch* watch = BothRowsLive(world);
    ASSERT_NE(watch, nullptr) << world.Screen();

    CIndexGraph* graph = world.OpenByKey<CIndexGraph>(WindowType::IndexGraph, Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_NE(graph, nullptr) << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return graph->isAncestorOf(QApplication::focusWidget()); }, kStepMs))
        << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nobody");
    EXPECT_GT(graph->pos().y(), 0) << "over the menu bar";
    QListWidget* list = graph->List();
    const auto found = list->findItems(QStringLiteral("KESTA"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QRect item = list->visualItemRect(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return graph->Charted().count(QStringLiteral("KESTA")) == 1; }, kStepMs));
    const int position = graph->Charted().at(QStringLiteral("KESTA")).position;
    // The day's values inside the graph's time window, and the axes labelled.
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            graph->Render();
            const CSeries* s = graph->Graph().Series(position);
            return s && s->VisibleCount() > 1;
        },
        kStepMs))
        << "window " << CIndexGraph::GraphToWall(graph->From()).toString().toStdString() << " to "
        << CIndexGraph::GraphToWall(graph->To()).toString().toStdString() << ", points "
        << (graph->Graph().Series(position) ? graph->Graph().Series(position)->Raw().size() : 0);
    bool labelled = false;
    for (const CAxis::Tick& t : graph->Graph().TimeAxis().ComputeTicks(graph->width()))
        labelled = labelled || !t.label.isEmpty();
    EXPECT_TRUE(labelled) << "the time axis has no labels";
    // Its newest value is the index window's.
    auto* indices = StoryWorld::TaskWindow<CIndexWindow>(WindowType::IndexWindow);
    ASSERT_NE(indices, nullptr);
    QString shown, charted;
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            const int r = indices->Rows().RowOf("KESTA");
            shown = r >= 0 ? QString::fromStdString(indices->Rows().CellsOf(r).value) : QString();
            const CSeries* s = graph->Graph().Series(position);
            charted = s && !s->Raw().empty() ? QString::asprintf("%.2f", double(s->Raw().back().value)) : QString();
            return !shown.isEmpty() && shown == charted;
        },
        kStepMs))
        << "index window " << shown.toStdString() << ", graph " << charted.toStdString();

    // Esc, with the keyboard still in the graph, closes it.
    graph->activateWindow();
    list->setFocus();
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !graph->isVisible(); }, kStepMs));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_live_contract_story
