// The opening bell: every security of both markets changes at once and the demo exchange's
// broadcasts arrive as fast as it sends them, while the dealer works the keyboard.
//
// The terminal is the whole program (tests/story's StoryWorld: the demo exchange on 127.0.0.1, the
// terminal started as its entry point starts it), logged on to both markets, with two market watch
// panes of up to 500 rows (both markets' securities), market by price and market by order of the
// first security, both tickers and the index window open. A sender thread multicasts rounds of
// the demo feed (FloodFeed.h) to the terminal's group and port.
//  - BM_PlainReceiveLoop: the yardstick: the same datagrams received, expanded and unpacked into
//    plain structs in one loop, as fast as the machine allows; each stage's share.
//  - BM_FloodHighestRate: the highest rate (datagrams a second) the terminal takes for a trial
//    with nothing lost (no drop in the socket, no post refused by a full queue, the market watch
//    showing the last round's prices once the queues are empty) and no queue left growing (what
//    is queued at the end drains within a twentieth of the trial); its ratio to the yardstick;
//    during the best passing trial, each of the terminal's threads' share of the terminal's
//    processor time (the GUI thread, each worker by what it holds, any thread with a name of its
//    own; the sender and the demo exchange apart) and the broadcast worker's time by stage
//    (receive, expand, unpack, route). A trial at a rate the sender could not hold is not taken,
//    and says so.
//  - BM_KeysUnderLoad: at half that rate, the time from a key event's arrival in the GUI thread's
//    queue to its effect: Down/Up on the market watch (the current row moves) and F1 (the order
//    window is shown), then the same with the feed stopped; resident memory at the flood's start
//    and after KZ_FLOOD_MEMORY_SECONDS of it.
//
// Settings (environment, since the benchmark library owns the command line):
//   KZ_FLOOD_SECURITIES   securities a market (100, 500, 2000; default 500)
//   KZ_FLOOD_SECONDS      length of a rate trial (default 10)
//   KZ_FLOOD_MEMORY_SECONDS  length of the flood at half rate (default 60)
//   KZ_FLOOD_PRESSES      Down/Up presses each way (default 1000); KZ_FLOOD_F1_PRESSES (default 100)
//   KZ_FLOOD_COMPRESS_EVERY  every n-th packet LZO-compressed (default 2; 1 all, 0 none)
//   KZ_FLOOD_RATE         skip the search and take this rate as the highest
//   KZ_FLOOD_WARM         with KZ_FLOOD_RATE: a 2 s trial at a quarter of it first, so the one
//                         trial does not begin with the terminal's first sight of each security
//   KZ_FLOOD_SERIES       print every queue's length and the socket's drops every 10 ms of a trial
#include "FloodFeed.h"

#include "StoryWorld.h"
#include "benchmain.h"
#include "support/PrivateHome.h"

#include "LogonService.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "hostcomm/BroadcastBuffer.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "logon/CLogon.h"
#include "shell/CMDIChild.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "orderentry/COrderWindow.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "settings/UtilLog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using story::ScriptedUser;
using story::StoryWorld;

double Setting(const char* name, double otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : otherwise;
}

int Securities() { return int(Setting("KZ_FLOOD_SECURITIES", 500)); }

// --- The process: a home of its own and a workstation's screen, as the story tests' main ------

std::unique_ptr<kztest::PrivateHome> g_home;
std::unique_ptr<QTemporaryDir> g_screenDir;

const bool g_environment = [] {
    kzbench::RunHooks hooks;
    hooks.beforeApplication = [](char**) {
        g_home = std::make_unique<kztest::PrivateHome>();
        g_screenDir = std::make_unique<QTemporaryDir>();
        QFile screen(g_screenDir->filePath(QStringLiteral("screen.json")));
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(R"({"screens":[{"name":"flood","x":0,"y":0,"width":1280,"height":1024,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            screen.close();
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.fileName().toStdString()).c_str(), 1);
        }
        // Real boxes, answered by the scripted user as a person answers them.
        setenv("KZ_SCRIPTED_DIALOGS", "0", 1);
    };
    hooks.start = [] {
        QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
        QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    };
    return kzbench::Register(std::move(hooks));
}();

// --- Threads, queues and memory ----------------------------------------------------------------

struct ThreadTime {
    std::string name;
    double seconds = 0;
};

std::map<int, ThreadTime> ThreadTimes()
{
    std::map<int, ThreadTime> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0)
            continue;
        std::ifstream stat("/proc/self/task/" + std::string(e->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        const auto open = text.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        ThreadTime t;
        t.name = text.substr(open + 1, close - open - 1);
        if (tid == getpid())
            t.name = "GUI";
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atof(field.c_str());
            if (i == 15)
                stime = std::atof(field.c_str());
        }
        t.seconds = (utime + stime) / tick;
        out[tid] = t;
    }
    closedir(dir);
    return out;
}

// What each worker thread of the terminal is, by its kernel thread id: asked of each worker
// slot's thread window in its own thread. Workers hold: 1 the broadcast windows, 2 the
// interactive windows, 3 market by order, message server and index store, 4 the inquiry and
// market-watch stores, 5 the market-watch, ticker and helper handlers.
std::map<int, std::string> WorkerThreads()
{
    static const char* const kWhat[] = {"", "broadcast", "interactive", "mbo/msg/index store", "inquiry+watch stores",
                                        "watch+ticker handlers"};
    std::map<int, std::string> out;
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
        HWND h = gApp.GetThreadWindow(slot);
        if (!h)
            continue;
        int tid = 0;
        if (kz::SendCall(h, [&tid](KzWindow&) { tid = int(::gettid()); }) && tid > 0)
            out[tid] = "worker " + std::to_string(slot) +
                       (slot < int(std::size(kWhat)) ? std::string(" (") + kWhat[slot] + ")" : std::string());
    }
    return out;
}

double ResidentMb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The queues between the threads: the GUI thread's (through the frame) and each worker's.
std::vector<std::pair<std::string, HWND>> Queues()
{
    std::vector<std::pair<std::string, HWND>> out;
    if (gApp.m_pMainFrame)
        out.emplace_back("GUI", gApp.m_pMainFrame->GetSafeHwnd());
    for (int slot = 1; slot <= 5; ++slot)
        if (HWND h = gApp.GetThreadWindow(slot))
            out.emplace_back("worker " + std::to_string(slot), h);
    return out;
}

std::size_t QueuedNow(std::vector<std::size_t>* each = nullptr)
{
    std::size_t total = 0;
    for (const auto& [name, hwnd] : Queues()) {
        const std::size_t n = kz::PostedCount(hwnd);
        total += n;
        if (each)
            each->push_back(n);
    }
    return total;
}

// --- The desk -----------------------------------------------------------------------------------

constexpr int kStepMs = 180000;

template <class Window>
Window* Shown(int type)
{
    for (int i = 0; i < gApp.GetTaskCount(type); ++i)
        if (auto* w = dynamic_cast<Window*>(gApp.GetTaskInfo(type, i).pWnd))
            if (w->isVisible())
                return w;
    return nullptr;
}

CComInquiryWnd* InquiryWindow(int kind)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = dynamic_cast<CComInquiryWnd*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, i).pWnd))
            if (w->InquiryKind() == kind && w->isVisible())
                return w;
    return nullptr;
}

COrderWindow* OrderWindow() { return Shown<COrderWindow>(WindowType::OrderWindow); }

// The watch's window made the active one and the keyboard given to it, as a click on it does.
bool FocusWatch(CMarketWatch* watch)
{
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
    const auto inWatch = [watch] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == watch || watch->isAncestorOf(f));
    };
    if (inWatch())
        return true;
    ScriptedUser::WaitUntil([watch, inWatch] {
        watch->setFocus(Qt::OtherFocusReason);
        return inWatch();
    }, 2000);
    if (!inWatch())
        std::fprintf(stderr, "flood: the watch did not take the keyboard (frame %p, mdi %p, focus %s)\n",
                     static_cast<void*>(watch->GetParentFrame()),
                     watch->GetParentFrame() ? static_cast<void*>(watch->GetParentFrame()->mdiArea()) : nullptr,
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    return inWatch();
}

struct Desk {
    std::unique_ptr<StoryWorld> world;
    std::vector<std::vector<uint32_t>> tokens;
    std::unique_ptr<flood::FloodRounds> rounds;
    std::unique_ptr<flood::FloodSender> sender;
    CMarketWatch* panes[2] = {nullptr, nullptr};
    uint16_t port = 0;
    std::string error;
    double highestRate = 0;
    double yardstickRate = 0;

    bool Build();
    std::string LogOnToBothMarkets();
    bool OpenWindows();
    int AppLogRefusals() const
    {
        const QString log = world->AppLog();
        return int(log.count(QStringLiteral("posts to it are refused")) + log.count(QStringLiteral("were refused")));
    }
    // Rows of pane 0 whose last traded price is not the last round's.
    int StaleRows() const;
};

std::string Desk::LogOnToBothMarkets()
{
    const auto userOf = [](int market) { return market == 1 ? QStringLiteral("2001") : QStringLiteral("1001"); };
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        return "no logon window: " + StoryWorld::DescribeScreen().toStdString();
    const auto shownMarket = [] {
        const QString text = StoryWorld::LogonWindow()->Edit(CLogon::kMarket)->text().trimmed();
        return text == QStringLiteral("ZORA") ? 1 : text == QStringLiteral("CM") ? 0 : -1;
    };
    if (!ScriptedUser::WaitUntil([&] { return shownMarket() >= 0; }, kStepMs))
        return "no market in the logon window";
    const int first = shownMarket();
    world->TypeLogon(userOf(first), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([first] { return StoryWorld::DeskReady(first); }, kStepMs))
        return "first market never ready: " + StoryWorld::DescribeScreen().toStdString();
    ScriptedUser::WaitUntil([] { return gApp.m_bMsgDownloadInProgress == 0; }, kStepMs);
    world->BackToLogon();
    if (!ScriptedUser::WaitUntil([&] { return StoryWorld::LogonWindowReady() && shownMarket() >= 0; }, kStepMs))
        return "no second logon: " + StoryWorld::DescribeScreen().toStdString();
    world->TypeLogon(userOf(shownMarket()), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(1) && StoryWorld::DeskReady(0); }, kStepMs))
        return "second market never ready: " + StoryWorld::DescribeScreen().toStdString();
    return {};
}

bool Desk::OpenWindows()
{
    // Pane 1: the capital market's securities first, then the lending market's, up to 500 rows;
    // pane 2 the other way round.
    panes[0] = StoryWorld::FirstMarketWatch();
    if (!panes[0]) {
        error = "no market watch";
        return false;
    }
    for (int p = 0; p < 2; ++p) {
        CMarketWatch* watch = panes[p];
        if (p == 1) {
            panes[0]->setFocus();
            panes[0]->SendMessage(WM_COMMAND, WPARAM(CMarketWatch::kCmdNewWatch), 0);
            ScriptedUser::WaitUntil([] { return gApp.GetTaskCount(WindowType::MarketWatch) >= 2; }, 5000);
            for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i)
                if (auto* w = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd); w && w != panes[0])
                    watch = w;
            if (!watch || watch == panes[0]) {
                error = "no second pane: " + StoryWorld::DescribeScreen().toStdString();
                return false;
            }
            panes[1] = watch;
        }
        std::vector<std::pair<i32, int>> items;
        for (int k = 0; k < 2; ++k)
            for (uint32_t t : tokens[std::size_t(p == 0 ? k : 1 - k)])
                if (items.size() < 500)
                    items.emplace_back(i32(t), 1);
        watch->GetGrid()->SetCurrentRow(0, 1);
        watch->AddSecurityItems(items, false);
        watch->GetGrid()->SetCurrentRow(0, 1);
        ScriptedUser::WaitUntil([] { return false; }, 200);
    }
    // The first pane in front, its first row (the capital market's first security) current.
    FocusWatch(panes[0]);
    // Market by price and market by order of the first row, as a dealer opens them: the key on
    // the row, then Enter in the inquiry window when one asks for the contract.
    for (const auto& [key, kind] : {std::pair{Qt::Key_F6, int(CComInquiryWnd::MarketByPrice)},
                                    std::pair{Qt::Key_F5, int(CComInquiryWnd::MarketByOrder)}}) {
        const int k = kind;
        const auto opened = [k] {
            return k == CComInquiryWnd::MarketByPrice ? Shown<CMBP>(WindowType::MBP) != nullptr : Shown<CMBO>(WindowType::MBO) != nullptr;
        };
        for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
            FocusWatch(panes[0]);
            panes[0]->GetGrid()->SetCurrentRow(0, 1);
            ScriptedUser::WaitUntil([] { return false; }, 50);
            std::fprintf(stderr, "flood: key %x on %s\n", unsigned(key),
                         QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            world->User().Press(key);
            ScriptedUser::WaitUntil([k, opened] { return InquiryWindow(k) != nullptr || opened(); }, 5000);
            if (CComInquiryWnd* inquiry = InquiryWindow(k); inquiry && !opened()) {
                // The contract typed in full: the window may offer the other market's. Market by
                // order asks for the odd-lot book, the one the demo exchange answers.
                for (const auto& [field, text] : {std::pair{int(CComInquiryWnd::FMarketType), k == CComInquiryWnd::MarketByOrder ? "O" : "N"},
                                                  std::pair{int(CComInquiryWnd::FInstrument), "EQUITY"},
                                                  std::pair{int(CComInquiryWnd::FSymbol), "DEMO00001"},
                                                  std::pair{int(CComInquiryWnd::FSeries), "EQ"}}) {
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
            ScriptedUser::WaitUntil(opened, 10000);
        }
        if (!opened()) {
            CComInquiryWnd* inquiry = InquiryWindow(k);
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
    FocusWatch(panes[0]);
    panes[0]->GetGrid()->SetCurrentRow(0, 1);
    ScriptedUser::WaitUntil([] { return false; }, 300);
    return true;
}

int Desk::StaleRows() const
{
    const flood::Round* last = sender->LastRound();
    if (!last)
        return -1;
    std::map<uint32_t, int32_t> lastPrice;
    for (int m = 0; m < 2; ++m)
        for (const auto& q : last->quotes[m])
            lastPrice[q.token] = q.last;
    int stale = 0;
    CGridCtrl* grid = panes[0]->GetGrid();
    for (int r = 0; r < grid->GetRowCount(); ++r) {
        const uint32_t token = panes[0]->GetRowToken(r);
        const auto it = lastPrice.find(token);
        if (it == lastPrice.end())
            continue;
        const QString want = QString::number(double(it->second) / 100.0, 'f', 2);
        if (grid->GetCellText(r, mw::col::LTP).trimmed() != want)
            ++stale;
    }
    return stale;
}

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
    world->User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world->User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    world->User().AddRule({QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")});
    if (!world->Start()) {
        error = world->Error().toStdString();
        return false;
    }
    for (int m = 0; m < 2; ++m) {
        std::vector<uint32_t> t;
        for (const auto& s : testhost::LogonService::MakeSecurities(m, n, 0))
            t.push_back(uint32_t(s.token));
        tokens.push_back(std::move(t));
    }
    if (const std::string e = LogOnToBothMarkets(); !e.empty()) {
        error = e;
        return false;
    }
    if (!OpenWindows())
        return false;
    const auto start = Clock::now();
    rounds = std::make_unique<flood::FloodRounds>(tokens, 6, int(Setting("KZ_FLOOD_COMPRESS_EVERY", 2)));
    std::fprintf(stderr, "flood: %d securities a market, %zu datagrams (%zu messages, %.1f a datagram) in %zu rounds, built in %.1f s\n",
                 n, rounds->datagrams, rounds->messages, rounds->MessagesPerDatagram(), rounds->rounds.size(),
                 std::chrono::duration<double>(Clock::now() - start).count());
    const uint16_t swapped = world->Exchange().BroadcastPort();
    port = uint16_t((swapped >> 8) | (swapped << 8));
    sender = std::make_unique<flood::FloodSender>(*rounds, world->Exchange().Group(), port);
    return true;
}

Desk* g_desk = nullptr;

Desk* TheDesk(benchmark::State& state)
{
    static std::unique_ptr<Desk> desk;
    static bool tried = false;
    if (!tried) {
        tried = true;
        desk = std::make_unique<Desk>();
        if (!desk->Build()) {
            std::fprintf(stderr, "flood: the desk could not be set up: %s\n", desk->error.c_str());
            g_desk = desk.get();
            state.SkipWithError(desk->error.c_str());
            return nullptr;
        }
        g_desk = desk.get();
    }
    if (!g_desk || !g_desk->error.empty()) {
        state.SkipWithError(g_desk ? g_desk->error.c_str() : "no desk");
        return nullptr;
    }
    return g_desk;
}

const bool g_teardown = [] {
    kzbench::RunHooks hooks;
    hooks.stop = [] {
        if (g_desk && g_desk->world)
            g_desk->world.reset();
    };
    return kzbench::Register(std::move(hooks));
}();

// --- One trial at a rate ------------------------------------------------------------------------

struct Trial {
    double rate = 0, achieved = 0;
    std::size_t sent = 0, drops = 0, sendErrors = 0;
    int refused = 0, stale = 0;
    std::size_t queuedAtEnd = 0, mostQueued = 0;
    std::vector<std::size_t> mostEach; // by Queues()' order
    double drainSeconds = 0;
    std::map<int, ThreadTime> cpu;
    double wall = 0;
    // The broadcast thread's stages over the trial and its drain, seconds.
    double receive = 0, expand = 0, unpack = 0, route = 0;
    // The sender held the rate asked of it (a trial at a rate it cannot send says nothing).
    bool SenderKeptUp() const { return achieved >= 0.97 * rate; }
    bool Passed(double seconds) const
    {
        return SenderKeptUp() && drops == 0 && sendErrors == 0 && refused == 0 && stale == 0 && drainSeconds <= std::max(0.5, seconds / 20);
    }
};

// Runs the GUI thread's own event loop (it sleeps when nothing is due, as the program's does),
// calling `sample` every `everyMs` until it returns true.
void RunLoop(int everyMs, const std::function<bool()>& sample)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(everyMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (sample())
            loop.quit();
    });
    timer.start();
    if (!sample())
        loop.exec();
}

// Serves the GUI thread's events for `ms`.
void Serve(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    RunLoop(1, [end] { return Clock::now() >= end; });
}

// Waits until every queue is empty (and the socket's buffer read); the seconds it took.
double Drain(double limit)
{
    const auto start = Clock::now();
    int quiet = 0;
    RunLoop(5, [&] {
        quiet = QueuedNow() == 0 ? quiet + 1 : 0;
        return quiet >= 20 || std::chrono::duration<double>(Clock::now() - start).count() >= limit;
    });
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Trial RunTrial(Desk& desk, double rate, double seconds)
{
    Trial t;
    t.rate = rate;
    Drain(30);
    const std::size_t drops0 = flood::UdpDrops(desk.port);
    const int refused0 = desk.AppLogRefusals();
    const auto cpu0 = ThreadTimes();
    broadcast::SetStageTiming(true);
    auto& stages = broadcast::Stages();
    const double ns = 1e-9;
    const double receive0 = double(stages.receive.load()) * ns, expand0 = double(stages.expand.load()) * ns,
                 unpack0 = double(stages.unpack.load()) * ns, route0 = double(stages.route.load()) * ns;
    const std::size_t sent0 = desk.sender->Sent();
    const std::size_t errors0 = desk.sender->SendErrors();
    const auto start = Clock::now();
    desk.sender->Start(rate, seconds);
    RunLoop(10, [&] {
        std::vector<std::size_t> each;
        t.mostQueued = std::max(t.mostQueued, QueuedNow(&each));
        t.mostEach.resize(std::max(t.mostEach.size(), each.size()));
        for (std::size_t i = 0; i < each.size(); ++i)
            t.mostEach[i] = std::max(t.mostEach[i], each[i]);
        if (std::getenv("KZ_FLOOD_SERIES")) {
            std::string line = std::to_string(std::chrono::duration<double>(Clock::now() - start).count());
            for (auto n : each) line += " " + std::to_string(n);
            line += " drops " + std::to_string(flood::UdpDrops(desk.port) - drops0);
            std::fprintf(stderr, "series %s\n", line.c_str());
        }
        return !desk.sender->Running();
    });
    desk.sender->Wait();
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    t.queuedAtEnd = QueuedNow();
    t.drainSeconds = Drain(60) - 0.1; // the quiet spell the drain waits for (20 x 5 ms) is not backlog
    t.drainSeconds = std::max(0.0, t.drainSeconds);
    const auto cpu1 = ThreadTimes();
    t.receive = double(stages.receive.load()) * ns - receive0;
    t.expand = double(stages.expand.load()) * ns - expand0;
    t.unpack = double(stages.unpack.load()) * ns - unpack0;
    t.route = double(stages.route.load()) * ns - route0;
    for (const auto& [tid, after] : cpu1) {
        const auto before = cpu0.find(tid);
        ThreadTime d = after;
        d.seconds -= before == cpu0.end() ? 0 : before->second.seconds;
        if (d.seconds > 0)
            t.cpu[tid] = d;
    }
    t.sent = desk.sender->Sent() - sent0;
    t.sendErrors = desk.sender->SendErrors() - errors0;
    t.achieved = desk.sender->AchievedRate();
    t.drops = flood::UdpDrops(desk.port) - drops0;
    t.refused = desk.AppLogRefusals() - refused0;
    t.stale = desk.StaleRows();
    std::fprintf(stderr,
                 "flood: trial %.0f datagrams/s (sent at %.0f): %zu sent (%zu refused by the sender's socket), %zu dropped by the socket, %d posts refused, "
                 "%d rows stale, most queued %zu, queued at the end %zu, drained in %.2f s -> %s%s\n",
                 rate, t.achieved, t.sent, t.sendErrors, t.drops, t.refused, t.stale, t.mostQueued, t.queuedAtEnd, t.drainSeconds,
                 t.Passed(seconds) ? "taken" : "NOT taken",
                 t.SenderKeptUp() ? "" : " (the SENDER could not keep up: the rate was not tried)");
    std::string most;
    const auto queues = Queues();
    for (std::size_t i = 0; i < t.mostEach.size() && i < queues.size(); ++i)
        most += (i ? ", " : "") + queues[i].first + " " + std::to_string(t.mostEach[i]);
    std::fprintf(stderr, "flood:   most queued by queue: %s\n", most.c_str());
    return t;
}

// The terminal's threads: the GUI thread, the worker slots and any thread that has a name of
// its own (a store thread, say); not the sender, nor the demo exchange's and the benchmark's
// own threads (unnamed threads of the process, which carry its name).
bool TerminalThread(const std::string& name)
{
    static const std::string process = [] {
        std::ifstream comm("/proc/self/comm");
        std::string n;
        std::getline(comm, n);
        return n;
    }();
    return name != process && name != "flood sender";
}

void PrintShares(const Trial& t)
{
    const std::map<int, std::string> workers = WorkerThreads();
    double terminal = 0, outside = 0;
    std::vector<std::pair<double, std::string>> rows, others;
    for (const auto& [tid, time] : t.cpu) {
        std::string name = time.name;
        if (const auto w = workers.find(tid); w != workers.end())
            name = w->second;
        if (name == "GUI" || workers.count(tid) || TerminalThread(name)) {
            terminal += time.seconds;
            rows.emplace_back(time.seconds, name + " [" + std::to_string(tid) + "]");
        } else {
            outside += time.seconds;
            others.emplace_back(time.seconds, name + " [" + std::to_string(tid) + "]");
        }
    }
    std::sort(rows.rbegin(), rows.rend());
    std::sort(others.rbegin(), others.rend());
    std::fprintf(stderr,
                 "flood: the terminal's processor time at %.0f datagrams/s over %.1f s: %.2f s (%.0f %% of one core); "
                 "share of it and busy share of the thread's own time:\n",
                 t.rate, t.wall, terminal, t.wall > 0 ? 100.0 * terminal / t.wall : 0.0);
    for (const auto& [sec, name] : rows)
        if (sec >= 0.01)
            std::fprintf(stderr, "  %-36s %7.2f s  %5.1f %% of the terminal, busy %5.1f %%\n", name.c_str(), sec,
                         terminal > 0 ? 100.0 * sec / terminal : 0.0, t.wall > 0 ? 100.0 * sec / t.wall : 0.0);
    for (const auto& [sec, name] : others)
        if (sec >= 0.01)
            std::fprintf(stderr, "  outside the terminal: %-22s %7.2f s\n", name.c_str(), sec);
    (void)outside;
    // The broadcast worker's own time by stage (timed in the worker; the rest is its message
    // loop: socket events, wake-ups, timers).
    double broadcastCpu = 0;
    for (const auto& [tid, time] : t.cpu)
        if (const auto w = workers.find(tid); w != workers.end() && w->second.rfind("worker 1 ", 0) == 0)
            broadcastCpu += time.seconds;
    const double staged = t.receive + t.expand + t.unpack + t.route;
    if (broadcastCpu > 0 && staged > 0) {
        // The stages are timed by the clock on the wall inside the worker (a thread's own clock
        // costs a system call a reading): a stage where the thread was preempted or waited for a
        // lock counts that time too, so the shares are of the timed stages, beside the thread's
        // processor time.
        const auto pct = [staged](double x) { return 100.0 * x / staged; };
        std::fprintf(stderr,
                     "flood: the broadcast worker (%.2f s of processor time, %.1f us a datagram): timed stages %.2f s: receive "
                     "%.1f %%, expand %.1f %%, unpack %.1f %%, route (a copy and a post a receiver) %.1f %%\n",
                     broadcastCpu, t.sent ? 1e6 * broadcastCpu / double(t.sent) : 0.0, staged, pct(t.receive), pct(t.expand),
                     pct(t.unpack), pct(t.route));
    }
}

// --- Benchmarks ---------------------------------------------------------------------------------

void BM_PlainReceiveLoop(benchmark::State& state)
{
    Desk* desk = TheDesk(state);
    if (!desk)
        return;
    flood::PlainStats s;
    for (auto _ : state) {
        // As many passes as make two seconds at least.
        int passes = 1;
        for (;;) {
            s = flood::PlainReceiveLoop(*desk->rounds, passes);
            if (s.seconds >= 2 || passes >= 64)
                break;
            passes *= 2;
        }
    }
    desk->yardstickRate = s.Rate();
    const double staged = s.receive + s.expand + s.unpack;
    state.counters["datagrams_per_s"] = s.Rate();
    state.counters["messages_per_s"] = s.seconds > 0 ? double(s.messages) / s.seconds : 0;
    state.counters["receive_share"] = staged > 0 ? s.receive / staged : 0;
    state.counters["expand_share"] = staged > 0 ? s.expand / staged : 0;
    state.counters["unpack_share"] = staged > 0 ? s.unpack / staged : 0;
}
BENCHMARK(BM_PlainReceiveLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FloodHighestRate(benchmark::State& state)
{
    Desk* desk = TheDesk(state);
    if (!desk)
        return;
    const double seconds = Setting("KZ_FLOOD_SECONDS", 10);
    Trial best;
    for (auto _ : state) {
        if (const double fixed = Setting("KZ_FLOOD_RATE", 0); fixed > 0) {
            if (std::getenv("KZ_FLOOD_WARM"))
                RunTrial(*desk, fixed / 4, 2);
            best = RunTrial(*desk, fixed, seconds);
        } else {
            // Doubling from a rate every machine takes, then halving the gap three times; as far
            // as the yardstick's rates (the sender held 512,000 a second here).
            double good = 0, bad = 0;
            for (double rate = 1000; rate <= 1024000; rate *= 2) {
                Trial t = RunTrial(*desk, rate, seconds);
                if (!t.Passed(seconds)) {
                    bad = rate;
                    break;
                }
                good = rate;
                best = t;
            }
            for (int step = 0; step < 3 && bad > 0; ++step) {
                const double rate = good > 0 ? (good + bad) / 2 : bad / 2;
                Trial t = RunTrial(*desk, rate, seconds);
                if (t.Passed(seconds)) {
                    good = rate;
                    best = t;
                } else {
                    bad = rate;
                }
            }
        }
    }
    desk->highestRate = best.rate;
    if (best.rate > 0)
        PrintShares(best);
    const double perDatagram = desk->rounds->MessagesPerDatagram();
    state.counters["highest_datagrams_per_s"] = best.rate;
    state.counters["highest_messages_per_s"] = best.rate * perDatagram;
    state.counters["yardstick_datagrams_per_s"] = desk->yardstickRate;
    state.counters["ratio_to_yardstick"] = desk->yardstickRate > 0 ? best.rate / desk->yardstickRate : 0;
    state.counters["securities_per_market"] = Securities();
}
BENCHMARK(BM_FloodHighestRate)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Latencies {
    std::vector<double> ms;
    double Quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, std::size_t(std::ceil(q * double(s.size()))) - (q > 0 ? 1 : 0))];
    }
};

// A key handed to the GUI thread as an event joins its queue behind whatever the feed queued:
// the time runs from the event's posting to the moment its effect is seen (at once after the key
// when the key's handler makes it, else at the first look after it, every millisecond).
class KeyArrival : public QObject {
public:
    std::function<void()> press;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        press();
        return true;
    }
};

double TimeKey(QWidget* target, int key, const std::function<bool()>& done)
{
    KeyArrival arrival;
    Clock::time_point t0, t1;
    bool seen = false;
    arrival.press = [&] {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key(key));
        if (done()) {
            t1 = Clock::now();
            seen = true;
        }
    };
    t0 = Clock::now();
    QCoreApplication::postEvent(&arrival, new QEvent(QEvent::User));
    RunLoop(1, [&] {
        if (!seen && done()) {
            t1 = Clock::now();
            seen = true;
        }
        return seen || Clock::now() - t0 > std::chrono::seconds(10);
    });
    return seen ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1;
}

void PressKeys(Desk& desk, int presses, int f1Presses, Latencies& arrows, Latencies& f1, int* failures)
{
    CMarketWatch* watch = desk.panes[0];
    CGridCtrl* grid = watch->GetGrid();
    const int rows = std::min(grid->GetRowCount(), 480);
    bool down = true;
    for (int i = 0; i < presses; ++i) {
        if (i == 0)
            FocusWatch(watch);
        Serve(5 + i % 7);
        const int before = grid->GetCurrentRow();
        if (before >= rows - 1)
            down = false;
        if (before <= 0)
            down = true;
        const double ms = TimeKey(grid, down ? Qt::Key_Down : Qt::Key_Up, [&] { return grid->GetCurrentRow() != before; });
        if (ms < 0)
            ++*failures;
        else
            arrows.ms.push_back(ms);
    }
    for (int i = 0; i < f1Presses; ++i) {
        FocusWatch(watch);
        grid->SetCurrentRow(0, 1);
        Serve(20);
        const double ms = TimeKey(grid, Qt::Key_F1, [] { return OrderWindow() != nullptr; });
        if (ms < 0) {
            ++*failures;
            continue;
        }
        f1.ms.push_back(ms);
        // Esc closes the order window; the next press starts from the watch again.
        if (COrderWindow* w = OrderWindow()) {
            w->activateWindow();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(w), Qt::Key_Escape);
        }
        ScriptedUser::WaitUntil([] { return OrderWindow() == nullptr; }, 5000);
    }
}

void BM_KeysUnderLoad(benchmark::State& state)
{
    Desk* desk = TheDesk(state);
    if (!desk)
        return;
    const double rate = desk->highestRate > 0 ? desk->highestRate / 2 : Setting("KZ_FLOOD_RATE", 2000) / 2;
    const double memorySeconds = Setting("KZ_FLOOD_MEMORY_SECONDS", 60);
    const int presses = int(Setting("KZ_FLOOD_PRESSES", 1000));
    const int f1Presses = int(Setting("KZ_FLOOD_F1_PRESSES", 100));
    Latencies loadedArrows, loadedF1, idleArrows, idleF1;
    int failures = 0;
    double rssStart = 0, rssEnd = 0;
    std::size_t drops = 0;
    int refused = 0;
    for (auto _ : state) {
        Drain(30);
        const std::size_t drops0 = flood::UdpDrops(desk->port);
        const int refused0 = desk->AppLogRefusals();
        rssStart = ResidentMb();
        const auto start = Clock::now();
        desk->sender->Start(rate, memorySeconds);
        Serve(1000); // the flood under way
        PressKeys(*desk, presses, f1Presses, loadedArrows, loadedF1, &failures);
        RunLoop(10, [desk] { return !desk->sender->Running(); });
        desk->sender->Wait();
        rssEnd = ResidentMb();
        std::fprintf(stderr, "flood: %.0f s at %.0f datagrams/s: resident %.1f MB at the start, %.1f MB at the end\n",
                     std::chrono::duration<double>(Clock::now() - start).count(), rate, rssStart, rssEnd);
        Drain(60);
        drops = flood::UdpDrops(desk->port) - drops0;
        refused = desk->AppLogRefusals() - refused0;
        PressKeys(*desk, presses, f1Presses, idleArrows, idleF1, &failures);
    }
    state.counters["rate_datagrams_per_s"] = rate;
    state.counters["arrow_loaded_median_ms"] = loadedArrows.Quantile(0.5);
    state.counters["arrow_loaded_p99_ms"] = loadedArrows.Quantile(0.99);
    state.counters["arrow_loaded_max_ms"] = loadedArrows.Quantile(1.0);
    state.counters["arrow_idle_median_ms"] = idleArrows.Quantile(0.5);
    state.counters["arrow_idle_p99_ms"] = idleArrows.Quantile(0.99);
    state.counters["arrow_idle_max_ms"] = idleArrows.Quantile(1.0);
    state.counters["f1_loaded_median_ms"] = loadedF1.Quantile(0.5);
    state.counters["f1_loaded_p99_ms"] = loadedF1.Quantile(0.99);
    state.counters["f1_loaded_max_ms"] = loadedF1.Quantile(1.0);
    state.counters["f1_idle_median_ms"] = idleF1.Quantile(0.5);
    state.counters["f1_idle_p99_ms"] = idleF1.Quantile(0.99);
    state.counters["f1_idle_max_ms"] = idleF1.Quantile(1.0);
    state.counters["presses_timed_out"] = failures;
    state.counters["rss_start_mb"] = rssStart;
    state.counters["rss_after_mb"] = rssEnd;
    state.counters["rss_growth"] = rssStart > 0 ? rssEnd / rssStart - 1 : 0;
    state.counters["dropped"] = double(drops);
    state.counters["refused"] = refused;
}
BENCHMARK(BM_KeysUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
