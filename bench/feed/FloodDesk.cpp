/*
 * Builds a benchmark desk and checks a market data terminal against a flood of broadcasts. It
 * starts a scripted world around a demo exchange, logs on to both markets, and opens market watch
 * panes, the market by price and market by order windows, the tickers and the index window. It
 * then prepares the flood rounds, two senders and a plain receiver (the yardstick). After a trial,
 * the Differences methods compare what was sent with four sources: the local store's pictures and
 * index points, the tickers' trades, the shown grid cells and the yardstick's figures. Each method
 * counts mismatches and keeps the first message. The desk is built at most once per process
 * through TheDesk. Trades reach the shared tap, guarded by its mutex, through the linker-wrapped
 * ticker entry point.
 */
#include "FloodDesk.h"
#include "FloodTrial.h"

#include "LogonMessages.h"
#include "LogonService.h"
#include "MarketWatchFeed.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "orderentry/COrderWindow.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "settings/UtilLog.h"
#include "shell/CMDIChild.h"
#include "tickers/TickerRecord.h"

#include <QApplication>
#include <QMdiArea>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

namespace flood {

using story::ScriptedUser;
using story::StoryWorld;

namespace {

using Clock = std::chrono::steady_clock;

// Bound of 180,000 ms (three minutes) on each wait of the logon sequence, from the logon window's
// appearance to both desks being ready.
constexpr int kStepMs = 180000;
// Host seconds count from 1980; the index store's points give Unix time.
constexpr int64_t kHostEpochOffset = 315513000;

// Walks the task list of one window type in order and returns the first window of the wanted class
// that is visible. Hidden windows, and tasks of another class, are passed over. Returns null when
// none is shown.
template <class Window>
Window* Shown(int type)
{
    for (int i = 0; i < gApp.GetTaskCount(type); ++i)
        if (auto* w = dynamic_cast<Window*>(gApp.GetTaskInfo(type, i).pWnd))
            if (w->isVisible())
                return w;
    return nullptr;
}

// Same walk as Shown but over the inquiry windows only, keeping the first visible one whose
// InquiryKind matches kind (market by price or market by order).
CComInquiryWnd* InquiryWindow(int kind)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = dynamic_cast<CComInquiryWnd*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, i).pWnd))
            if (w->InquiryKind() == kind && w->isVisible())
                return w;
    return nullptr;
}

} // namespace

// An environment variable read as a number. Unset or empty gives the fallback, while text that
// atof cannot parse gives 0. For example, KZ_FLOOD_SECURITIES=750 gives 750.0.
double Setting(const char* name, double otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : otherwise;
}

// Securities per market, 500 unless overridden. The int cast drops any fraction, so 750.9 gives
// 750.
int Securities() { return int(Setting("KZ_FLOOD_SECURITIES", 500)); }

// The first visible order entry window, or null when none is open.
COrderWindow* OrderWindow() { return Shown<COrderWindow>(WindowType::OrderWindow); }

// The watch's window made the active one and the keyboard given to it, as a click on it does.
bool FocusWatch(CMarketWatch* watch)
{
    // When the watch sits in a frame, the frame is made the MDI area's active subwindow, raised
    // and activated. The tab holding this watch is then selected so the watch itself is on screen.
    if (CMDIChild* frame = watch->GetParentFrame()) {
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->raise();
        frame->activateWindow();
        frame->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < frame->GetTabCount(); ++i)
            if (frame->GetTabView(i) == watch)
                frame->ActivateTab(i);
    }
    watch->setFocus(Qt::OtherFocusReason);
    // Focus on any descendant, such as a grid's cell editor, counts as the watch having the
    // keyboard.
    const auto inWatch = [watch] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == watch || watch->isAncestorOf(f));
    };
    if (inWatch())
        return true;
    // Focus may not land at once. The poll asks again on every check for up to 2 s.
    ScriptedUser::WaitUntil([watch, inWatch] {
        watch->setFocus(Qt::OtherFocusReason);
        return inWatch();
    }, 2000);
    // The message is only a diagnostic. The result is re-read below, so focus that arrives between
    // the two checks still returns true.
    if (!inWatch())
        std::fprintf(stderr, "flood: the watch did not take the keyboard (frame %p, mdi %p, focus %s)\n",
                     static_cast<void*>(watch->GetParentFrame()),
                     watch->GetParentFrame() ? static_cast<void*>(watch->GetParentFrame()->mdiArea()) : nullptr,
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    return inWatch();
}


// Counts every occurrence of the three phrases in the log text, so a line carrying two phrases
// counts twice.
int Desk::AppLogRefusals() const
{
    const QString log = world->AppLog();
    // A lagging receiver's kept trades and messages past their bound are dropped and logged too.
    return int(log.count(QStringLiteral("posts to it are refused")) + log.count(QStringLiteral("were refused")) +
               log.count(QStringLiteral("further messages for it are dropped")));
}

// Logs on to whichever market the logon window shows first, then returns to the logon window and
// logs on to the other. Returns an empty string on success, or the failing step with a description
// of the screen.
std::string Desk::LogOnToBothMarkets()
{
    // User 2001 for market 1 and 1001 for market 0. Both share the same member id and password.
    const auto userOf = [](int market) { return market == 1 ? QStringLiteral("2001") : QStringLiteral("1001"); };
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        return "no logon window: " + StoryWorld::DescribeScreen().toStdString();
    const auto shownMarket = [] {
        const QString text = StoryWorld::LogonWindow()->Edit(CLogon::kMarket)->text().trimmed();
        // Maps the logon window's market field to an index: "ZORA" gives 1, "CM" gives 0, and
        // anything else (including an empty field not yet filled) gives -1, which the waits treat
        // as not ready.
        return text == QStringLiteral("ZORA") ? 1 : text == QStringLiteral("CM") ? 0 : -1;
    };
    if (!ScriptedUser::WaitUntil([&] { return shownMarket() >= 0; }, kStepMs))
        return "no market in the logon window";
    const int first = shownMarket();
    world->TypeLogon(userOf(first), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([first] { return StoryWorld::DeskReady(first); }, kStepMs))
        return "first market never ready: " + StoryWorld::DescribeScreen().toStdString();
    // Lets the first market's message download finish before leaving its desk. A time-out is
    // ignored and the sequence goes on.
    ScriptedUser::WaitUntil([] { return gApp.m_bMsgDownloadInProgress == 0; }, kStepMs);
    world->BackToLogon();
    if (!ScriptedUser::WaitUntil([&] { return StoryWorld::LogonWindowReady() && shownMarket() >= 0; }, kStepMs))
        return "no second logon: " + StoryWorld::DescribeScreen().toStdString();
    // The second user is chosen from the market now shown, not assumed to be the one not yet
    // logged on.
    world->TypeLogon(userOf(shownMarket()), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(1) && StoryWorld::DeskReady(0); }, kStepMs))
        return "second market never ready: " + StoryWorld::DescribeScreen().toStdString();
    return {};
}

bool Desk::OpenWindows()
{
    // Up to 1,000 securities: pane 1 the capital market's first, then the lending market's, up to
    // 500 rows, pane 2 the other way round. Beyond: every security once, 500 a pane, as many panes
    // as that takes, up to the five the program opens.
    const std::size_t total = tokens[0].size() + tokens[1].size();
    // Two panes while both markets fit in two panes, else one pane per kMaxRowPosition securities
    // rounded up, capped at kMaxPanes. With 500 rows and 5 panes as the comment above gives: 800 a
    // market (1,600) makes 4 panes, and 1,500 a market (3,000) makes 6, capped at 5.
    const int count = total <= 2 * std::size_t(mw::kMaxRowPosition) ? 2
                                                                   : int(std::min<std::size_t>(mw::kMaxPanes,
                                                                                               (total + mw::kMaxRowPosition - 1) / mw::kMaxRowPosition));
    // Every slot starts null and is filled as its pane is found. Pane 0 is the watch the desk
    // already has.
    panes.assign(std::size_t(count), nullptr);
    panes[0] = StoryWorld::FirstMarketWatch();
    if (!panes[0]) {
        error = "no market watch";
        return false;
    }
    // The capital market's tokens first, then the lending market's, sliced 500 a pane in the
    // many-pane case.
    std::vector<uint32_t> all = tokens[0];
    all.insert(all.end(), tokens[1].begin(), tokens[1].end());
    for (int p = 0; p < count; ++p) {
        CMarketWatch* watch = panes[std::size_t(p)];
        if (p > 0) {
            // A new watch is asked of pane 0 by its command. After up to 5 s, the last watch in
            // the task list that is not already a pane is taken. A null watch here means no new
            // one appeared.
            const int before = gApp.GetTaskCount(WindowType::MarketWatch);
            panes[0]->setFocus();
            panes[0]->SendMessage(WM_COMMAND, WPARAM(CMarketWatch::kCmdNewWatch), 0);
            ScriptedUser::WaitUntil([before] { return gApp.GetTaskCount(WindowType::MarketWatch) > before; }, 5000);
            for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i)
                if (auto* w = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd);
                    w && std::find(panes.begin(), panes.end(), w) == panes.end())
                    watch = w;
            if (!watch) {
                error = "no pane " + std::to_string(p + 1) + ": " + StoryWorld::DescribeScreen().toStdString();
                return false;
            }
            panes[std::size_t(p)] = watch;
        }
        std::vector<std::pair<i32, int>> items;
        // Two-pane case: pane 0 takes market 0 then market 1, and pane 1 the reverse, each
        // stopping at kMaxRowPosition rows. With 500 a market, pane 0 holds only capital market
        // rows and pane 1 only lending ones.
        if (total <= 2 * std::size_t(mw::kMaxRowPosition)) {
            for (int k = 0; k < 2; ++k)
                for (uint32_t t : tokens[std::size_t(p == 0 ? k : 1 - k)])
                    if (items.size() < std::size_t(mw::kMaxRowPosition))
                        items.emplace_back(i32(t), 1);
        } else {
            // Many-pane case: pane p takes positions p*500 up to p*500+499 of the joined list.
            // Securities past the last pane's slice appear in no pane.
            for (std::size_t i = std::size_t(p) * mw::kMaxRowPosition; i < all.size() && items.size() < std::size_t(mw::kMaxRowPosition); ++i)
                items.emplace_back(i32(all[i]), 1);
        }
        // Row 0 is made current before and after the add, so the first row stays current once the
        // rows exist.
        watch->GetGrid()->SetCurrentRow(0, 1);
        watch->AddSecurityItems(items, false);
        watch->GetGrid()->SetCurrentRow(0, 1);
        // The predicate never holds, so this is a fixed 200 ms pause between panes.
        ScriptedUser::WaitUntil([] { return false; }, 200);
    }
    // The first pane in front, its first row (the capital market's first security) current.
    FocusWatch(panes[0]);
    // Market by price and market by order of the first row, as a dealer opens them: the key on
    // the row, then Enter in the inquiry window when one asks for the contract.
    for (const auto& [key, kind] : {std::pair{Qt::Key_F6, int(CComInquiryWnd::MarketByPrice)},
                                    std::pair{Qt::Key_F5, int(CComInquiryWnd::MarketByOrder)}}) {
        // A plain int copy of the structured binding, so the lambdas can capture it by value.
        const int k = kind;
        const auto opened = [k] {
            return k == CComInquiryWnd::MarketByPrice ? Shown<CMBP>(WindowType::MBP) != nullptr : Shown<CMBO>(WindowType::MBO) != nullptr;
        };
        // Up to three attempts. Each one refocuses pane 0, reselects its first row, presses the
        // key and waits 5 s for either the inquiry window or the depth window itself.
        for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
            FocusWatch(panes[0]);
            panes[0]->GetGrid()->SetCurrentRow(0, 1);
            ScriptedUser::WaitUntil([] { return false; }, 50);
            std::fprintf(stderr, "flood: key %x on %s\n", unsigned(key),
                         QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            world->User().Press(key);
            ScriptedUser::WaitUntil([k, opened] { return InquiryWindow(k) != nullptr || opened(); }, 5000);
            // The inquiry window appeared but the depth window did not. Its fields are filled and
            // Enter confirms the inquiry.
            if (CComInquiryWnd* inquiry = InquiryWindow(k); inquiry && !opened()) {
                // The contract typed in full: the window may offer the other market's. Market by
                // order asks for the odd-lot book, the one the demo exchange answers.
                for (const auto& [field, text] : {std::pair{int(CComInquiryWnd::FMarketType), k == CComInquiryWnd::MarketByOrder ? "O" : "N"},
                                                  std::pair{int(CComInquiryWnd::FInstrument), "EQUITY"},
                                                  std::pair{int(CComInquiryWnd::FSymbol), "DEMO00001"},
                                                  std::pair{int(CComInquiryWnd::FSeries), "EQ"}}) {
                    // Fields that are absent or disabled are skipped. Each one is focused and its
                    // text selected, so the typing replaces what the window proposed.
                    auto* edit = qobject_cast<CGEdit*>(inquiry->GetControl(field));
                    if (!edit || !edit->isEnabled())
                        continue;
                    edit->setFocus(Qt::OtherFocusReason);
                    ScriptedUser::WaitUntil([edit] { return edit->hasFocus(); }, 2000);
                    edit->selectAll();
                    world->User().Type(QString::fromLatin1(text));
                }
                ScriptedUser::WaitUntil([] { return false; }, 50);
                world->User().Press(Qt::Key_Return);
            }
            // Waits up to 10 s for the depth window whether or not an inquiry was answered, before
            // any further attempt.
            ScriptedUser::WaitUntil(opened, 10000);
        }
        if (!opened()) {
            CComInquiryWnd* inquiry = InquiryWindow(k);
            // After three failed attempts, the error carries the inquiry window's status and its
            // five field texts (or "none"), the screen and the scripted user's transcript.
            error = "key " + std::to_string(key) + " opened nothing: inquiry " +
                    (inquiry ? "'" + inquiry->StatusText().toStdString() + "' " + inquiry->FieldText(CComInquiryWnd::FMarketType).toStdString() +
                                   "/" + inquiry->FieldText(CComInquiryWnd::FInstrument).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FSymbol).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FSeries).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FBookType).toStdString()
                             : std::string("none")) +
                    " " + StoryWorld::DescribeScreen().toStdString() + "\n" + world->User().Transcript().toStdString();
            return false;
        }
    }
    // Both tickers and the index window, by their keys on the frame.
    for (const auto& [type, key] : {std::pair{WindowType::CMTicker, Qt::Key_W}, std::pair{WindowType::ZORATicker, Qt::Key_Q},
                                    std::pair{WindowType::IndexWindow, Qt::Key_I}}) {
        // Only the first task of each type is looked at. A window not yet open or hidden is opened
        // by Ctrl and its key with pane 0 focused. A window that still fails to appear within 5 s
        // is not reported as an error.
        KzWindow* w = gApp.GetTaskInfo(type, 0).pWnd;
        auto* widget = dynamic_cast<QWidget*>(w);
        if (!widget || !widget->isVisible()) {
            FocusWatch(panes[0]);
            world->User().Press(key, Qt::ControlModifier);
            const int t = type;
            ScriptedUser::WaitUntil([t] {
                auto* shown = dynamic_cast<QWidget*>(gApp.GetTaskInfo(t, 0).pWnd);
                return shown && shown->isVisible();
            }, 5000);
        }
    }
    // Leaves pane 0 focused with its first row current and a 300 ms pause, the state the trials
    // start from.
    FocusWatch(panes[0]);
    panes[0]->GetGrid()->SetCurrentRow(0, 1);
    ScriptedUser::WaitUntil([] { return false; }, 300);
    return true;
}


// Order matters: the world starts, the tokens are derived, logon happens, auto-lock is disabled,
// the windows open, then rounds, senders and the yardstick are built. Any failure stores error and
// returns false, leaving later members unset.
bool Desk::Build()
{
    const int n = Securities();
    testhost::DemoExchange::Options options;
    options.securities = n;
    options.participants = 20;
    options.feedPeriodMs = 0;
    world = std::make_unique<StoryWorld>(options, 0);
    // The program's log in the world's folder, where the refusals of full queues are counted.
    UtilLog::SetAppLogFile(world->Folder() + QStringLiteral("/appln.log"));
    // Each rule pairs the text of a box the program may raise during setup with the button the
    // scripted user answers it with.
    world->User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world->User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    world->User().AddRule({QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")});
    if (!world->Start()) {
        error = world->Error().toStdString();
        return false;
    }
    // tokens[0] holds the capital market's securities and tokens[1] the lending market's, built by
    // the same generator with the same count n.
    for (int m = 0; m < 2; ++m) {
        std::vector<uint32_t> t;
        for (const auto& s : testhost::LogonService::MakeSecurities(m, n, 0))
            t.push_back(uint32_t(s.token));
        tokens.push_back(std::move(t));
    }
    // The checks find a security's last quote by its token alone.
    for (uint32_t t : tokens[0])
        if (std::find(tokens[1].begin(), tokens[1].end(), t) != tokens[1].end()) {
            error = "security " + std::to_string(t) + " is in both markets";
            return false;
        }
    if (const std::string e = LogOnToBothMarkets(); !e.empty()) {
        error = e;
        return false;
    }
    // The dealer's own time-out of none: a run lasts longer than the exchange's idle period, and
    // the lock's sign-off box would hold the GUI thread in the middle of a trial.
    for (int m = 0; m < 2; ++m)
        gApp.m_MarketSession[m].m_nAutoLockPeriod = 0;
    if (!OpenWindows())
        return false;
    BookPlan plan;
    // Each book plan rate keeps its default unless the matching environment variable is set.
    plan.oddLotEvery = int(Setting("KZ_FLOOD_ODD_LOT_EVERY", plan.oddLotEvery));
    plan.auctionEvery = int(Setting("KZ_FLOOD_AUCTION_EVERY", plan.auctionEvery));
    plan.secondAuctionEvery = int(Setting("KZ_FLOOD_SECOND_AUCTION_EVERY", plan.secondAuctionEvery));
    // The rounds' times start past the demo exchange's own index points and count a second a round.
    rounds = std::make_unique<FloodRounds>(tokens, int(Setting("KZ_FLOOD_COMPRESS_EVERY", 2)), plan, testhost::logon::HostNow() + 120,
                                          std::size_t(Setting("KZ_FLOOD_ROUND_MB", 1024)) << 20,
                                          int(Setting("KZ_FLOOD_BUILDERS", 6)));
    // One round is prepared here, so the report below has a measured build time and the books and
    // index names exist before the receivers are set up.
    rounds->Prepare(1);
    // At least one sender thread, even if KZ_FLOOD_SENDERS is 0 or negative.
    const int threads = std::max(1, int(Setting("KZ_FLOOD_SENDERS", 3)));
    std::size_t further[2] = {0, 0};
    // Further books tallied per market, market 0 against every other value.
    for (const BookId& b : rounds->Books())
        ++further[b.market == 0 ? 0 : 1];
    std::fprintf(stderr,
                 "flood: %d securities a market and %zu further books (capital market %zu: odd-lot and auctions, lending market "
                 "%zu: auctions), %.0f datagrams a round (%.1f messages a datagram), %d lanes over %d sender threads; every trial "
                 "sends rounds of its own, built before it (a round took %.1f ms); %d panes show %d rows\n",
                 n, further[0] + further[1], further[0], further[1], rounds->DatagramsPerRound(), rounds->MessagesPerDatagram(),
                 rounds->lanes, threads, 1000.0 * rounds->LastBuildSeconds(), int(panes.size()), ShownRows());
    // A smaller queue limit makes a receiver lag (and its feed be kept for it) at a lower rate.
    if (const double limit = Setting("KZ_FLOOD_POST_QUEUE_LIMIT", 0); limit > 0) {
        // Only a positive setting changes the limit. The report shows a receiver lagging from a
        // quarter of it, for example 4,000 posts lagging from 1,000.
        kz::SetPostQueueLimit(std::size_t(limit));
        std::fprintf(stderr, "flood: the queues' limit %zu posts, a receiver lags from %zu\n", kz::PostQueueLimit(),
                     kz::PostQueueLimit() / 4);
    }
    const uint16_t swapped = world->Exchange().BroadcastPort();
    // The 16-bit value's two bytes are exchanged, so 0x901F becomes 0x1F90. The result is the port
    // the terminal reads and the flood sender targets.
    port = uint16_t((swapped >> 8) | (swapped << 8));
    sender = std::make_unique<FloodSender>(*rounds, world->Exchange().Group(), port, threads);
    // The yardstick reads both markets' streams from the same multicast group on the loopback
    // interface. It is given the same slots, tokens, books and index names the rounds use, so its
    // figures compare with the sent ones.
    yardstick = std::make_unique<PlainReceiver>(world->Exchange().Group(), "127.0.0.1",
                                                std::vector<uint8_t>{testhost::MarketWatchFeed::StreamId(0),
                                                                     testhost::MarketWatchFeed::StreamId(1)},
                                                rounds->Slots(), tokens, rounds->Books(), rounds->Last().indexNames);
    // Starts the ticker tap with an empty digest over the rounds' token slots.
    TapTrades(&rounds->Slots());
    // The tap was already set before this check, so a failed socket leaves it active while the
    // desk reports an error.
    if (!yardstick->Ok()) {
        error = "the yardstick's socket could not be opened";
        return false;
    }
    // A second sender over the same rounds but aimed at the yardstick's port, so both receivers
    // can be fed the same datagrams.
    yardstickSender = std::make_unique<FloodSender>(*rounds, world->Exchange().Group(), yardstick->Port(), threads);
    const UdpState terminalSockets = UdpSockets(port);
    std::fprintf(stderr, "flood: the terminal reads port %u with %d socket(s), the yardstick port %u with %d\n", unsigned(port),
                 terminalSockets.sockets, unsigned(yardstick->Port()), UdpSockets(yardstick->Port()).sockets);
    return true;
}

namespace {

// The desk is built at most once per process. A failed build stays in g_desk with its error, so
// every later call reports the same error instead of retrying.
std::unique_ptr<Desk> g_desk;
bool g_tried = false;

void Note(std::string* first, const std::string& what)
{
    // Keeps only the first message: later notes are dropped once first is non-empty, and a null
    // first takes none.
    if (first && first->empty())
        *first = what;
}

// The digits of a cell's text as a number ("1,250" and "*       3" alike); -1 without digits.
long long Digits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    // A decimal point is dropped like any other non-digit, so "2.50" gives 250 and "-12" gives 12.
    return digits.isEmpty() ? -1 : digits.toLongLong();
}

// A cell's price in hundredths, rounded half away from zero: "12.345" gives 1235 and " 7.5 " gives
// 750. Text that is not a number, empty included, gives -1.
long long Hundredths(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::llround(v * 100.0) : -1;
}

} // namespace

// Builds the desk on the first call only. Returns null, with the error copied to errorOut when
// given, if the build failed.
Desk* TheDesk(std::string* errorOut)
{
    if (!g_tried) {
        g_tried = true;
        g_desk = std::make_unique<Desk>();
        if (!g_desk->Build())
            std::fprintf(stderr, "flood: the desk could not be set up: %s\n", g_desk->error.c_str());
    }
    if (!g_desk || !g_desk->error.empty()) {
        if (errorOut)
            *errorOut = g_desk ? g_desk->error : "no desk";
        return nullptr;
    }
    return g_desk.get();
}

// Stops both senders before the receiver and the world they send into. The rounds, panes and
// g_desk stay, so TheDesk does not rebuild afterwards.
void EndTheDesk()
{
    if (!g_desk)
        return;
    g_desk->sender.reset();
    g_desk->yardstickSender.reset();
    g_desk->yardstick.reset();
    g_desk->world.reset();
}

namespace {

std::string Trimmed(const char* text, std::size_t width)
{
    // The stored name is a fixed-width field that need not end in a null, so strnlen bounds the
    // copy to width. Trailing spaces are then removed, for example "IDX1  " becomes "IDX1".
    std::string name(text, strnlen(text, width));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

ldb_market_key KeyOf(const BookId& id)
{
    ldb_market_key key{};
    key.token = int32_t(id.token);
    key.book_type = id.book;
    // Only auction books carry their auction number in the key; the regular and odd-lot books
    // carry 0.
    key.auction_word = int16_t(id.book == kAuctionBook ? id.auction : 0);
    return key;
}

// Every book the trial sent, the regular ones first.
template <class Each>
void ForEachBook(const Sent& sent, Each each)
{
    // The regular books are not kept in sent.books. Each is formed from a market's quotes with
    // book kRegularBook and auction 0.
    for (int m = 0; m < 2; ++m)
        for (const Quote& q : sent.quotes[m])
            each(BookId{m, q.token, kRegularBook, 0}, q);
    for (const auto& [id, q] : sent.books)
        each(id, q);
}

std::string PictureDiffers(const ldb_market_info& info, const Quote& q)
{
    // Checks run in sequence and stop at the first one that reports, so only one kind of
    // difference is described per book.
    std::string d = CommonDiffers(info, q);
    if (d.empty())
        d = LevelsDiffer(info, q);
    if (d.empty())
        d = OrdersDiffer(info, q);
    return d;
}

// The trades the ticker feed hands to the tickers (worker thread 5), digested by security: the
// bench's link wraps the tickers' entry point for a trade (bench/feed/CMakeLists.txt).
struct TickerTap {
    std::mutex lock;
    // Null while no trial is tapped. The wrapped entry point then passes trades on without
    // counting them.
    const TokenSlots* tokens = nullptr;
    TradeDigest trades;
    // Trades counted since the last TapTrades call.
    std::size_t count = 0;
} g_tap;

// Both markets' tickers; the token tells the market (the flood's tokens differ between them).
std::string TradesDiffer(const Sent& sent, const TradeDigest& got, const TokenSlots& tokenSlots, int* differ)
{
    std::string first;
    for (std::size_t slot = 0; slot < tokenSlots.Size(); ++slot) {
        const uint64_t want = slot < sent.trades.count.size() ? sent.trades.count[slot] : 0;
        const uint64_t have = slot < got.count.size() ? got.count[slot] : 0;
        const bool same = want == have && (want == 0 || sent.trades.hash[slot] == got.hash[slot]);
        if (same)
            continue;
        ++*differ;
        if (first.empty())
            first = "trades of " + std::to_string(tokenSlots.Token(slot)) + ": " + std::to_string(have) + " where " + std::to_string(want) +
                    " were sent" + (want == have ? " (others, or in another order)" : "");
    }
    return first;
}

} // namespace

void TapTrades(const TokenSlots* tokenSlots)
{
    // Under the tap's lock, the slot map is replaced and the digest resized to its size, with the
    // count set back to 0. A null map turns the tap off.
    std::lock_guard lock(g_tap.lock);
    g_tap.tokens = tokenSlots;
    g_tap.trades.Resize(tokenSlots ? tokenSlots->Size() : 0);
    g_tap.count = 0;
}

void Desk::ForgetTrades() { TapTrades(&rounds->Slots()); }

// The digest is copied under the lock, so the comparison runs without holding up the ticker
// thread's wrapped calls.
int Desk::TradeDifferences(const Sent& sent, std::string* first) const
{
    TradeDigest got;
    {
        std::lock_guard lock(g_tap.lock);
        got = g_tap.trades;
    }
    int differ = 0;
    const std::string d = TradesDiffer(sent, got, rounds->Slots(), &differ);
    if (!d.empty())
        Note(first, "the tickers' " + d);
    return differ;
}

// Returns -1 when there is no local store, else the number of differing books, indices and index
// points. First gets the first description.
int Desk::StoredDifferences(const Sent& sent, bool points, std::string* first) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return -1;
    int differ = 0;
    ForEachBook(sent, [&](const BookId& id, const Quote& q) {
        ldb_market_info info{};
        std::string d;
        // A non-zero return from the lookup means the book has no stored picture, counted as one
        // difference.
        if (db->GetMktInfoTokBook(KeyOf(id), &info) != 0)
            d = "no stored market picture";
        else
            d = PictureDiffers(info, q);
        if (!d.empty()) {
            ++differ;
            Note(first, "stored market picture of " + id.Name() + ": " + d);
        }
    });
    std::vector<ldb_index_info> indices;
    db->ReadAllIndexInfo(indices);
    for (const auto& last : sent.indices) {
        const ldb_index_info* stored = nullptr;
        // Names are matched after trimming. If two stored indices trim to the same name, the last
        // one wins.
        for (const auto& i : indices)
            if (Trimmed(i.index_name, sizeof i.index_name) == last.name)
                stored = &i;
        if (!stored || stored->current_index != last.current) {
            ++differ;
            Note(first, "stored index " + last.name + ": " +
                            (stored ? std::to_string(stored->current_index) + " where " + std::to_string(last.current) + " was sent"
                                    : std::string("not stored")));
        }
    }
    if (!points)
        return differ;
    // Every value of the trial, each a point of its index at its round's time.
    for (std::size_t i = 0; i < sent.indexNames.size() && i < sent.indexPoints.size(); ++i) {
        std::vector<std::pair<float, int64_t>> stored;
        int count = 0;
        db->GetIndexData(sent.indexNames[i].c_str(), stored, &count);
        std::unordered_map<uint32_t, int32_t> byTime;
        for (const auto& [value, time] : stored) {
            // Stored times count from the Unix epoch and the trial's from the host's epoch, so the
            // offset is subtracted. Only points within the trial's first and last round times are
            // kept. Values are held as hundredths, so 1234.56f gives 123456.
            const int64_t host = time - kHostEpochOffset;
            if (host >= int64_t(sent.firstTime) && host <= int64_t(sent.lastTime))
                byTime[uint32_t(host)] = int32_t(std::llround(double(value) * 100.0));
        }
        std::size_t missing = 0, other = 0;
        std::string d;
        for (const auto& [time, value] : sent.indexPoints[i]) {
            const auto it = byTime.find(time);
            if (it == byTime.end())
                ++missing;
            else if (it->second != value)
                ++other;
            // Only the first missing or differing point of an index is described. All of them are
            // counted.
            if (d.empty() && (it == byTime.end() || it->second != value))
                d = "the value " + std::to_string(value) + " at " + std::to_string(time) +
                    (it == byTime.end() ? std::string(" not stored") : " stored as " + std::to_string(it->second));
        }
        if (missing || other) {
            // Each missing or differing point adds one, so one index can add many differences.
            differ += int(missing + other);
            Note(first, "stored points of index " + sent.indexNames[i] + ": " + std::to_string(missing) + " of " +
                            std::to_string(sent.indexPoints[i].size()) + " missing, " + std::to_string(other) + " other; " + d);
        }
    }
    return differ;
}

std::string Desk::LossRule() const
{
    // Every further book that is not odd-lot is counted as an auction.
    std::size_t oddLot = 0, auctions = 0, securities = tokens[0].size() + tokens[1].size();
    for (const BookId& b : rounds->Books())
        (b.book == kOddLotBook ? oddLot : auctions)++;
    std::set<uint32_t> shown;
    // Collects the distinct shown tokens the rounds' slots know. Of returning Size or more marks a
    // token outside the flood, such as one pane row shown twice.
    for (CMarketWatch* pane : panes)
        if (pane)
            for (int r = 0; r < pane->GetGrid()->GetRowCount(); ++r)
                if (rounds->Slots().Of(pane->GetRowToken(r)) < rounds->Slots().Size())
                    shown.insert(pane->GetRowToken(r));
    const CMBO* mbo = Shown<CMBO>(WindowType::MBO);
    char text[1400];
    // The rule text is formatted into a fixed 1,400-byte buffer, and snprintf cuts off anything
    // longer.
    std::snprintf(text, sizeof text,
                  "no datagram dropped by the socket, none refused by the sender's socket, no post refused and no kept message "
                  "dropped (appln.log), the sender at 97 %% of the rate or more and the queues drained within %.1f s; then, within "
                  "5 s, the stored market picture of every book sent (%zu: %zu securities' regular books, %zu odd-lot books, %zu "
                  "auctions) as the trial's last round left it (traded quantity, day's prices, last trade, 10 levels, first 5 orders "
                  "a side), the stored value of %zu indices and every one of the trial's index values among its stored points, every "
                  "security's trades as the ticker feed handed them to the tickers equal to those sent (count and order), 8 figures of "
                  "every row of %d market watch panes (%d rows, %zu of the %zu securities: the program opens 5 panes of 500 rows at most), market by "
                  "price's 10 levels and market by order's header and 10 orders (%s); the yardstick: the same books from its depth "
                  "and best prices, every trade and every index value in order. Every round is new (the traded quantities only grow)",
                  kDrainAllowance, securities + oddLot + auctions, securities, oddLot, auctions, rounds->Last().indexNames.size(),
                  int(panes.size()), ShownRows(), shown.size(), securities,
                  mbo ? BookId{0, mbo->Token(), mbo->BookType(), uint16_t(mbo->AuctionNo() > 0 ? mbo->AuctionNo() : 0)}.Name().c_str()
                      : "none open");
    return text;
}

int Desk::ShownRows() const
{
    // Rows across all panes, counted from each grid, so duplicate rows count twice.
    int rows = 0;
    for (CMarketWatch* pane : panes)
        if (pane)
            rows += pane->GetGrid()->GetRowCount();
    return rows;
}

int Desk::ShownDifferences(const Sent& sent, std::string* first) const
{
    // Regular books only, keyed by token. Rows whose token was not sent are skipped rather than
    // counted.
    const auto quotes = sent.RegularByToken();
    int differ = 0;
    for (std::size_t p = 0; p < panes.size(); ++p) {
        CMarketWatch* pane = panes[p];
        if (!pane)
            continue;
        CGridCtrl* grid = pane->GetGrid();
        for (int r = 0; r < grid->GetRowCount(); ++r) {
            const auto it = quotes.find(pane->GetRowToken(r));
            if (it == quotes.end())
                continue;
            const Quote& q = *it->second;
            const QString ltp = grid->GetCellText(r, mw::col::LTP).trimmed();
            std::string d;
            // The last price is compared as text with two decimals, for example 12345 sent must
            // show as "123.45".
            if (ltp != QString::number(double(q.last) / 100.0, 'f', 2))
                d = "last price shows \"" + ltp.toStdString() + "\"";
            for (const auto& [column, name, want] : {std::tuple{mw::col::BuyPrice, "buy price", int64_t(q.buy[0].price)},
                                                     std::tuple{mw::col::BuyVol, "buy quantity", int64_t(q.buy[0].quantity)},
                                                     std::tuple{mw::col::SellPrice, "sell price", int64_t(q.sell[0].price)},
                                                     std::tuple{mw::col::SellVol, "sell quantity", int64_t(q.sell[0].quantity)},
                                                     std::tuple{mw::col::TrdQty, "traded quantity", int64_t(q.traded)},
                                                     std::tuple{mw::col::High, "high", int64_t(q.high)},
                                                     std::tuple{mw::col::Low, "low", int64_t(q.low)}}) {
                std::int64_t shown = -1;
                // Once a row has one difference the remaining columns are not read. A cell whose
                // figure cannot be read counts as differing and is shown as -1.
                if (d.empty() && (!grid->GetCellFigure(r, column, shown) || shown != want))
                    d = std::string(name) + " shows " + std::to_string(shown) + " (\"" +
                        grid->GetCellText(r, column).trimmed().toStdString() + "\") where " + std::to_string(want) + " was sent";
            }
            if (!d.empty()) {
                // Each differing row adds one, however many of its cells differ.
                ++differ;
                Note(first, "market watch pane " + std::to_string(p + 1) + " row " + std::to_string(r + 1) + " (" +
                                std::to_string(q.token) + "): " + d);
            }
        }
    }
    // Only the first visible market by price window is checked. Showing a token that was not sent,
    // or missing either grid, adds one difference.
    if (CMBP* mbp = Shown<CMBP>(WindowType::MBP)) {
        const auto it = quotes.find(mbp->Token());
        CGridCtrl* grids[2] = {mbp->Grid(CMBP::BuyGrid), mbp->Grid(CMBP::SellGrid)};
        if (it == quotes.end() || !grids[0] || !grids[1]) {
            ++differ;
            Note(first, "market by price shows no security of the flood");
        } else {
            const Quote& q = *it->second;
            std::string d;
            for (int side = 0; side < 2 && d.empty(); ++side)
                for (int r = 0; r < testhost::DemoFeed::kLevels && d.empty(); ++r) {
                    const testhost::FeedLevel& level = side == 0 ? q.buy[r] : q.sell[r];
                    // Buy: orders, quantity, price; sell: price, quantity, orders.
                    const int priceCol = side == 0 ? 2 : 0, ordersCol = side == 0 ? 0 : 2;
                    const QString price = grids[side]->GetCellText(r, priceCol), quantity = grids[side]->GetCellText(r, 1),
                                  orders = grids[side]->GetCellText(r, ordersCol);
                    // The orders column is compared only when the sent level carries orders. A
                    // level with 0 orders leaves that column unchecked.
                    if (Hundredths(price) != level.price || Digits(quantity) != level.quantity ||
                        (level.orders > 0 && Digits(orders) != level.orders))
                        d = std::string(side == 0 ? "buy" : "sell") + " level " + std::to_string(r + 1) + " shows " +
                            orders.trimmed().toStdString() + " / " + quantity.trimmed().toStdString() + " / " +
                            price.trimmed().toStdString() + " where " + std::to_string(level.orders) + " / " +
                            std::to_string(level.quantity) + " / " + std::to_string(level.price) + " was sent";
                }
            if (!d.empty()) {
                ++differ;
                Note(first, "market by price of " + std::to_string(q.token) + ": " + d);
            }
        }
    }
    // Market by order of a further book: its header's traded quantity and last price, and the first
    // five orders of each side, as the book's last depth broadcast carried them.
    if (CMBO* mbo = Shown<CMBO>(WindowType::MBO)) {
        // The book is always looked up in market 0. A non-auction book gets auction number 0.
        const BookId id{0, mbo->Token(), mbo->BookType(), uint16_t(mbo->BookType() == kAuctionBook ? mbo->AuctionNo() : 0)};
        const Quote* q = sent.Find(id);
        CGridCtrl* header = mbo->Grid(CMBO::HeaderGrid);
        CGridCtrl* grids[2] = {mbo->Grid(CMBO::BuyGrid), mbo->Grid(CMBO::SellGrid)};
        std::string d;
        // Checks in order: a known book, the header's traded quantity in column 5, then the last
        // price in column 8. Orders are compared only when all three pass.
        if (!q || !header || !grids[0] || !grids[1])
            d = "shows " + id.Name() + ", a book the flood does not send";
        else if (Digits(header->GetCellText(0, 5)) != q->traded)
            d = "traded quantity shows \"" + header->GetCellText(0, 5).trimmed().toStdString() + "\" where " +
                std::to_string(q->traded) + " was sent";
        else if (Hundredths(header->GetCellText(0, 8)) != q->last)
            d = "last price shows \"" + header->GetCellText(0, 8).trimmed().toStdString() + "\" where " + std::to_string(q->last) +
                " was sent";
        for (int side = 1; side <= 2 && d.empty() && q; ++side) {
            // Buy: Trader, Terms, Buy Qty, Min Fill Qty, Buy Price; sell: Sell Price, Min Fill Qty,
            // Sell Qty, Terms, Trader.
            CGridCtrl* grid = grids[side - 1];
            const int priceCol = side == 1 ? 4 : 0;
            const auto orders = testhost::DemoFeed::FirstOrders(*q, side);
            for (int r = 0; r < 5 && d.empty(); ++r) {
                const QString price = grid->GetCellText(r, priceCol), quantity = grid->GetCellText(r, 2);
                // Rows past the sent orders must show an empty price and quantity. Any leftover
                // text there counts as a difference.
                const bool wanted = std::size_t(r) < orders.size();
                const bool ok = wanted ? Hundredths(price) == orders[std::size_t(r)].price &&
                                             Digits(quantity) == orders[std::size_t(r)].quantity
                                       : price.trimmed().isEmpty() && quantity.trimmed().isEmpty();
                if (!ok)
                    d = std::string(side == 1 ? "buy" : "sell") + " order " + std::to_string(r + 1) + " shows " +
                        quantity.trimmed().toStdString() + " @ " + price.trimmed().toStdString() + " where " +
                        (wanted ? std::to_string(orders[std::size_t(r)].quantity) + " @ " + std::to_string(orders[std::size_t(r)].price)
                                : std::string("none")) +
                        " was sent";
            }
        }
        if (!d.empty()) {
            ++differ;
            Note(first, "market by order of " + id.Name() + ": " + d);
        }
    }
    return differ;
}

// The depth stream is checked for the common figures and the orders, and the best prices stream
// for the common figures and the levels. The first check that fails is the one described, and each
// book adds at most one.
int Desk::YardstickDifferences(const Sent& sent, std::string* first) const
{
    int differ = 0;
    ForEachBook(sent, [&](const BookId& id, const Quote& q) {
        std::string d;
        const ldb_market_info* depth = yardstick->FromDepth(id);
        const ldb_market_info* best = yardstick->FromBestPrices(id);
        if (!depth || !best)
            d = depth ? "no best prices" : "no depth";
        else if (d = CommonDiffers(*depth, q); d.empty())
            if (d = OrdersDiffer(*depth, q); d.empty())
                if (d = CommonDiffers(*best, q); d.empty())
                    d = LevelsDiffer(*best, q);
        if (!d.empty()) {
            ++differ;
            Note(first, "the yardstick's figures of " + id.Name() + ": " + d);
        }
    });
    // Trade differences are added straight into differ, one for each differing token slot.
    const std::string trades = TradesDiffer(sent, yardstick->Trades(), rounds->Slots(), &differ);
    if (!trades.empty())
        Note(first, "the yardstick's " + trades);
    const TradeDigest values = yardstick->IndexValues();
    for (std::size_t i = 0; i < sent.indexNames.size(); ++i)
        if (i >= values.count.size() || values.count[i] != sent.indexValues.count[i] || values.hash[i] != sent.indexValues.hash[i]) {
            ++differ;
            Note(first, "the yardstick's values of index " + sent.indexNames[i] + ": " +
                            std::to_string(i < values.count.size() ? values.count[i] : 0) + " where " +
                            std::to_string(sent.indexValues.count[i]) + " were sent");
        }
    return differ;
}

} // namespace flood

// The tickers' entry point for a trade, wrapped at the bench's link: every trade the ticker feed
// hands on is counted before the ticker takes it.
class CGTicker;
// The linker's wrap option sends the program's calls to the __wrap_ function below, while this
// __real_ name resolves to the original entry point.
extern "C" void __real__ZN8CGTicker15AddTickerRecordERK13TICKER_RECORDP11CKovaPlusDB(CGTicker* self, const TICKER_RECORD& record,
                                                                                     CKovaPlusDB* db);
extern "C" void __wrap__ZN8CGTicker15AddTickerRecordERK13TICKER_RECORDP11CKovaPlusDB(CGTicker* self, const TICKER_RECORD& record,
                                                                                     CKovaPlusDB* db)
{
    {
        // The lock covers only the tally and is released before the real call, so the ticker's own
        // work never runs under the tap's lock.
        std::lock_guard lock(flood::g_tap.lock);
        if (flood::g_tap.tokens) {
            flood::g_tap.trades.Add(flood::g_tap.tokens->Of(record.token), record.price, record.quantity);
            ++flood::g_tap.count;
        }
    }
    // Every trade is passed on to the ticker, whether or not the tap is active.
    __real__ZN8CGTicker15AddTickerRecordERK13TICKER_RECORDP11CKovaPlusDB(self, record, db);
}
