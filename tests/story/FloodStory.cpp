// The market's open through the real program: the same broadcasts (watch records, best prices,
// depth, tickers and index values of twenty securities, some packets compressed) sent once slowly,
// one datagram at a time, and once as a burst, back to back. After the burst the market watch,
// market by price, the capital market's ticker and the index window show exactly what they
// showed after the slow run: the figures of each security's last messages, nothing lost, nothing
// stale, in the market watch the same rise and fall colours and the same cells highlighted, and in
// the market by price the same rise and fall colours.
#include "StoryWorld.h"

#include "DemoFeed.h"
#include "LogonService.h"
#include "MarketWatchFeed.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "tickers/CGTicker.h"
#include "tickers/CIndexWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace story::kzt_flood_story {
namespace {

constexpr int kStepMs = 120000;
constexpr int kSecurities = 20;

using Bytes = testhost::Bytes;

// The datagrams of `rounds` rounds of the demo feed for the capital market's first securities,
// every other packet compressed, as the host packs them.
std::vector<Bytes> Datagrams(const std::vector<uint32_t>& tokens, uint32_t seed, int rounds)
{
    testhost::DemoFeed feed({tokens, {}}, seed);
    std::vector<Bytes> out;
    size_t packet = 0;
    for (int r = 0; r < rounds; ++r) {
        feed.Step();
        for (const auto& group : testhost::DemoFeed::Datagrams(feed.Messages(0, 1400000000u + uint32_t(r)))) {
            std::vector<testhost::BroadcastPacket> packets;
            for (const Bytes& m : group)
                packets.push_back({m, packet++ % 2 == 0});
            Bytes d = testhost::TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(0), packets);
            if (d.size() > 1024) {
                for (auto& p : packets)
                    p.compress = false;
                d = testhost::TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(0), packets);
            }
            out.push_back(std::move(d));
        }
    }
    return out;
}

std::size_t Queued()
{
    std::size_t n = gApp.m_pMainFrame ? kz::PostedCount(gApp.m_pMainFrame->GetSafeHwnd()) : 0;
    for (int slot = 1; slot <= 5; ++slot)
        if (HWND h = gApp.GetThreadWindow(slot))
            n += kz::PostedCount(h);
    return n;
}

// Every queue between the threads empty for a while: what arrived has been applied.
bool Settled()
{
    int quiet = 0;
    return ScriptedUser::WaitUntil([&] {
        quiet = Queued() == 0 ? quiet + 1 : 0;
        return quiet >= 30;
    }, kStepMs);
}

struct Screen {
    std::vector<QString> watch, mbp, ticker, indices;
    // The market watch cells' rise or fall colours and whether each is lit, beside `watch`.
    std::vector<QString> colours;
    // The market by price cells' rise or fall colours, beside `mbp`.
    std::vector<QString> mbpColours;
};

QString Colours(CGridCtrl* grid, int r, int c, const QString& text)
{
    return QStringLiteral("%1 [%2/%3%4]")
        .arg(text)
        .arg(grid->GetCellHighlightBk(r, c))
        .arg(grid->GetCellHighlightText(r, c))
        .arg(grid->IsCellHighlighted(r, c) > 0 ? QStringLiteral(" lit") : QString());
}

CIndexWindow* ShownIndexWindow()
{
    auto* w = dynamic_cast<CIndexWindow*>(gApp.GetTaskInfo(WindowType::IndexWindow, 0).pWnd);
    return w && w->isVisible() ? w : nullptr;
}

// The colours of the cells whose text the messages changed (one they left alone keeps what the
// other prices' run gave it, which compared with different values in the two runs).
std::vector<QString> ChangedColours(const std::vector<QString>& before, const std::vector<QString>& after,
                                    const std::vector<QString>& colours)
{
    std::vector<QString> out;
    for (size_t i = 0; i < before.size() && i < after.size() && i < colours.size(); ++i)
        if (before[i] != after[i])
            out.push_back(colours[i]);
    return out;
}

QStringList Differences(const std::vector<QString>& a, const std::vector<QString>& b, const char* what)
{
    QStringList out;
    if (a.size() != b.size())
        out << QStringLiteral("%1: %2 cells after the slow run, %3 after the burst").arg(what).arg(a.size()).arg(b.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            out << QStringLiteral("%1 #%2: \"%3\" slowly, \"%4\" after the burst").arg(what).arg(i).arg(a[i], b[i]);
    return out;
}

CMBP* ShownMBP()
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MBP); ++i)
        if (auto* w = dynamic_cast<CMBP*>(gApp.GetTaskInfo(WindowType::MBP, i).pWnd); w && w->isVisible())
            return w;
    return nullptr;
}

CComInquiryWnd* InquiryWindow()
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = dynamic_cast<CComInquiryWnd*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, i).pWnd);
            w && w->InquiryKind() == CComInquiryWnd::MarketByPrice && w->isVisible())
            return w;
    return nullptr;
}

void FocusWatch(CMarketWatch* watch)
{
    if (CMDIChild* frame = watch->GetParentFrame()) {
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->activateWindow();
    }
    ScriptedUser::WaitUntil([watch] {
        watch->setFocus(Qt::OtherFocusReason);
        QWidget* f = QApplication::focusWidget();
        return f && (f == watch || watch->isAncestorOf(f));
    }, kStepMs);
}

Screen Read(CMarketWatch* watch, CMBP* mbp)
{
    Screen s;
    CGridCtrl* grid = watch->GetGrid();
    for (int r = 0; r < kSecurities; ++r)
        for (int c = mw::col::BuyVol; c <= mw::col::Low; ++c) {
            s.watch.push_back(grid->GetCellText(r, c).trimmed());
            s.colours.push_back(Colours(grid, r, c, s.watch.back()));
        }
    for (int id = CMBP::ContractGrid; id <= CMBP::PriceGrid; ++id)
        if (CGridCtrl* g = mbp->Grid(id))
            for (int r = 0; r < g->GetRowCount(); ++r)
                for (int c = 0; c < g->GetColumnCount(); ++c) {
                    const QString text = g->GetCellText(r, c).trimmed();
                    // The clock of the window's last update moves with the wall clock.
                    s.mbp.push_back(text.contains(QStringLiteral(" as of ")) ? QString() : text);
                    // Every message rewrites every cell, so each colour is the direction of the
                    // last change whatever came before the runs. Whether it is still lit depends
                    // on the window's timer, not on the messages.
                    s.mbpColours.push_back(QStringLiteral("%1 (grid %2 %3,%4) [%5/%6]")
                                               .arg(s.mbp.back())
                                               .arg(id)
                                               .arg(r)
                                               .arg(c)
                                               .arg(g->GetCellHighlightBk(r, c))
                                               .arg(g->GetCellHighlightText(r, c)));
                }
    CGTicker::WithTicker(0, [&](CGTicker& t) {
        for (const auto& e : t.Queue().Snapshot().entries)
            s.ticker.push_back(QString::fromStdString(e.text));
    });
    if (CIndexWindow* indices = ShownIndexWindow())
        for (const QString& line : indices->GridText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            s.indices.push_back(line);
    return s;
}

} // namespace

TEST(FloodStory, AfterABurstTheWindowsShowWhatTheSameMessagesSentSlowlyShow)
{
    testhost::DemoExchange::Options options;
    options.securities = kSecurities;
    StoryWorld world(options, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    // The twenty securities in the first watch's rows, market by price of the first, the ticker.
    std::vector<uint32_t> tokens;
    std::vector<std::pair<i32, int>> rows;
    for (const auto& s : testhost::LogonService::MakeSecurities(0, kSecurities, 0)) {
        tokens.push_back(uint32_t(s.token));
        rows.emplace_back(i32(s.token), 1);
    }
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    watch->GetGrid()->SetCurrentRow(0, 1);
    ASSERT_EQ(watch->AddSecurityItems(rows, false), kSecurities);
    // Highlights last longer than the story, so that which cells are lit depends on the messages
    // alone, not on how long the slow sending took.
    watch->GetGrid()->SetHighlightDuration(255);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(kSecurities - 1) == tokens.back(); }, kStepMs));
    watch->GetGrid()->SetCurrentRow(0, 1);
    FocusWatch(watch);
    world.User().Press(Qt::Key_F6);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return InquiryWindow() || ShownMBP(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    if (CComInquiryWnd* inquiry = InquiryWindow(); inquiry && !ShownMBP()) {
        ScriptedUser::FocusOn(inquiry->GetControl(CComInquiryWnd::FSeries), kStepMs);
        world.User().Press(Qt::Key_Return);
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMBP() != nullptr; }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    CMBP* mbp = ShownMBP();
    bool tickerShown = false;
    CGTicker::WithTicker(0, [&](CGTicker& t) { tickerShown = t.isVisible(); });
    if (!tickerShown) {
        FocusWatch(watch);
        world.User().Press(Qt::Key_W, Qt::ControlModifier);
    }
    ScriptedUser::WaitUntil([&] {
        CGTicker::WithTicker(0, [&](CGTicker& t) { tickerShown = t.isVisible() && t.IsAccepting(); });
        return tickerShown;
    }, kStepMs);
    ASSERT_TRUE(tickerShown) << "the capital market's ticker is not shown";
    if (!ShownIndexWindow()) {
        FocusWatch(watch);
        world.User().Press(Qt::Key_I, Qt::ControlModifier);
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownIndexWindow() != nullptr; }, kStepMs)) << "the index window is not shown";
    ASSERT_TRUE(Settled());

    const uint16_t swapped = world.Exchange().BroadcastPort();
    const uint16_t port = uint16_t((swapped >> 8) | (swapped << 8));
    const auto send = [&](const std::vector<Bytes>& datagrams, bool slowly) {
        for (const Bytes& d : datagrams) {
            ASSERT_TRUE(world.Exchange().Host().SendDatagram(d, port));
            if (slowly) {
                ASSERT_TRUE(Settled());
            }
        }
        ASSERT_TRUE(Settled());
    };
    const std::vector<Bytes> messages = Datagrams(tokens, 48, 4);
    const std::vector<Bytes> other = Datagrams(tokens, 7, 2);

    // Both runs start from the other prices, so that a cell's colour (the direction of its last
    // change) has the same value before it to compare with.
    send(other, true);
    const Screen before = Read(watch, mbp);
    send(messages, true);
    const Screen slow = Read(watch, mbp);
    ASSERT_FALSE(slow.ticker.empty()) << "the ticker showed no trade";
    // The last traded prices are those of the last round.
    testhost::DemoFeed expected({tokens, {}}, 48);
    for (int r = 0; r < 4; ++r)
        expected.Step();
    for (int r = 0; r < kSecurities; ++r)
        EXPECT_EQ(watch->GetGrid()->GetCellText(r, mw::col::LTP).trimmed(),
                  QString::number(double(expected.Quotes(0)[size_t(r)].last) / 100.0, 'f', 2))
            << "row " << r;

    // The other prices again, then the same messages at once.
    send(other, true);
    const Screen again = Read(watch, mbp);
    ASSERT_EQ(again.watch, before.watch);
    ASSERT_NE(again.watch, slow.watch) << "the other prices changed nothing";
    send(messages, false);
    const Screen burst = Read(watch, mbp);

    // Colours and lit cells of every cell the messages changed.
    const std::vector<QString> slowColours = ChangedColours(before.watch, slow.watch, slow.colours);
    const std::vector<QString> burstColours = ChangedColours(before.watch, slow.watch, burst.colours);
    EXPECT_GT(slowColours.size(), slow.colours.size() / 2);
    ASSERT_FALSE(slow.indices.empty()) << "the index window shows no index";
    EXPECT_NE(before.indices, slow.indices) << "the messages changed no index";
    QStringList wrong = Differences(slow.watch, burst.watch, "market watch") + Differences(slow.mbp, burst.mbp, "market by price") +
                        Differences(slow.mbpColours, burst.mbpColours, "market by price colours") +
                        Differences(slowColours, burstColours, "market watch colours") +
                        Differences(slow.indices, burst.indices, "index window");
    // The ticker's tail: the trades of the last round, in order.
    const size_t tail = std::min<size_t>({slow.ticker.size(), burst.ticker.size(), 10});
    ASSERT_GT(tail, 0u);
    wrong += Differences(std::vector<QString>(slow.ticker.end() - std::ptrdiff_t(tail), slow.ticker.end()),
                         std::vector<QString>(burst.ticker.end() - std::ptrdiff_t(tail), burst.ticker.end()), "ticker");
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(world.AppLog().count(QStringLiteral("refused")), 0) << world.AppLog().toStdString();
}

} // namespace story::kzt_flood_story
