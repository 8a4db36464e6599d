// The opening bell: every security of both markets changes at once and the demo exchange's
// broadcasts arrive as fast as it sends them, while the dealer works the keyboard.
//
// The desk (FloodDesk.h) is the whole program logged on to both markets with its windows open;
// one sender floods it, another of the same kind floods the yardstick (a plain receiver in a
// thread of its own that reads, expands and unpacks the same datagrams with the terminal's own
// code, the same number a call, and keeps each security's latest figures in plain structs).
//  - BM_HeldRate: the highest rate (datagrams a second) the yardstick and the terminal each hold
//    in three full trials after a warm-up, with nothing lost (FloodTrial.h), found by the same
//    rule (HeldRate.h), their trials taking turns so that both see the same load; their ratio,
//    and the processor-time ratio (the yardstick's thread's processor time a datagram at its held
//    rate over all the terminal's threads' at its held rate);
//    during a held trial of the terminal, each of its threads' share of its processor time and
//    the broadcast worker's time by stage; for every full trial it did not hold, the queues at
//    their back-pressure mark.
//  - BM_KeysUnderLoad: at half the terminal's held rate, the time from a key event's arrival in
//    the GUI thread's queue to the end of the frame that paints its effect (PaintProbe.h):
//    Down/Up on the market watch (the rows that change places) and F1 (the order window's first
//    paint), then the same with the feed stopped; resident memory at the flood's start and after
//    KZ_FLOOD_MEMORY_SECONDS of it, and whether anything was lost meanwhile.
//
// Settings (environment, since the benchmark library owns the command line):
//   KZ_FLOOD_SECURITIES      securities a market (100, 500, 2000; default 500)
//   KZ_FLOOD_SECONDS         length of a full trial (default 10)
//   KZ_FLOOD_SCREEN_SECONDS  length of a screening trial (default 3)
//   KZ_FLOOD_WARM_SECONDS    length of the warm-up before each set of full trials (default 2)
//   KZ_FLOOD_TRIALS          full trials a rate must hold (default 3)
//   KZ_FLOOD_START           first screening rate (default 8000)
//   KZ_FLOOD_RATE            the terminal: hold this rate or not, no search
//   KZ_FLOOD_YARDSTICK_RATE  the yardstick: the same; KZ_FLOOD_YARDSTICK=0 leaves it out
//   KZ_FLOOD_SENDERS         sender threads of each sender (default 3)
//   KZ_FLOOD_MEMORY_SECONDS  length of the flood at half rate (default 60)
//   KZ_FLOOD_PRESSES         Down/Up presses each way (default 1000); KZ_FLOOD_F1_PRESSES (default 100)
//   KZ_FLOOD_COMPRESS_EVERY  every n-th packet LZO-compressed (default 2; 1 all, 0 none)
//   KZ_FLOOD_ROUND_MB        room for a trial's rounds (default 1024): every trial sends rounds of its
//                            own, never sent before; past this room it sends them over again and ends
//                            with a new one (the trial's line says so). KZ_FLOOD_MEMORY_ROUND_MB (64)
//                            the same for the memory run; KZ_FLOOD_BUILDERS threads pack them (6)
//   KZ_FLOOD_ODD_LOT_EVERY, KZ_FLOOD_AUCTION_EVERY, KZ_FLOOD_SECOND_AUCTION_EVERY
//                            which securities have an odd-lot book (capital market) and auctions 1
//                            and 2 (both markets): every 4th, 8th and 16th (0: none)
//   KZ_FLOOD_POST_QUEUE_LIMIT the queues' limit (a receiver lags from a quarter of it): smaller, the
//                            lagging receivers' keeping is met at lower rates
//   KZ_FLOOD_SAMPLE_SECONDS  resident memory and the logs' sizes every so many seconds of the
//                            memory run (default 60); KZ_FLOOD_EXIT_CHECK=1 ends the terminal as
//                            at a clean exit after the run and lists the logs it left
//   KZ_FLOOD_SERIES          print, every 10 ms of a trial, each queue's peak, the socket's buffer and
//                            drops, and each thread's milliseconds on a processor / waiting for one
// A short run: KZ_FLOOD_SECONDS=4 KZ_FLOOD_SCREEN_SECONDS=1 KZ_FLOOD_MEMORY_SECONDS=15
// KZ_FLOOD_PRESSES=200 KZ_FLOOD_F1_PRESSES=20 (a few minutes a size).
#include "FloodDesk.h"
#include "FloodTrial.h"
#include "HeldRate.h"
#include "PaintProbe.h"

#include "benchmain.h"
#include "support/PrivateHome.h"

#include "controls/CGridCtrl.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace flood;
using Clock = std::chrono::steady_clock;
using story::ScriptedUser;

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


const bool g_teardown = [] {
    kzbench::RunHooks hooks;
    hooks.stop = [] { EndTheDesk(); };
    return kzbench::Register(std::move(hooks));
}();

Desk* DeskFor(benchmark::State& state)
{
    std::string error;
    Desk* desk = TheDesk(&error);
    if (!desk)
        state.SkipWithError(error.c_str());
    return desk;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// What the run found, printed together at its end.
struct Summary {
    std::string loadBefore, loadAfter;
    double yardstick = 0, yardstickFailed = 0, terminal = 0, terminalFailed = 0;
    double yardstickUs = 0, terminalUs = 0; // processor time a datagram at the held rates
    bool yardstickSenderBound = false, terminalSenderBound = false;
    std::string limits;
    std::string keys, memory;
    std::string lossRule;
} g_summary;

std::string CpuRatio()
{
    if (g_summary.yardstickUs <= 0 || g_summary.terminalUs <= 0)
        return "not measured (a side held no rate)";
    char text[320];
    std::snprintf(text, sizeof text,
                  "%.3f (the yardstick's thread %.2f us of processor time a datagram at its held rate / the terminal's threads "
                  "together %.2f us at its held rate; each thread's time on a processor from /proc/self/task/*/schedstat over the "
                  "last held full trial and its drain)",
                  g_summary.yardstickUs / g_summary.terminalUs, g_summary.yardstickUs, g_summary.terminalUs);
    return text;
}

// --- The held rates ------------------------------------------------------------------------------

struct Side {
    const char* name;
    bool yardstick;
    HeldRateSearch search;
    std::vector<Trial> failedFull;
    Trial lastHeld;
    double senderFailedAt = 0; // the lowest rate whose trial the sender could not hold
};

void Step(Desk& desk, Side& side)
{
    const HeldRateSearch::Trial next = side.search.Next();
    const double seconds = next.kind == HeldRateSearch::Kind::Hold     ? Setting("KZ_FLOOD_SECONDS", 10)
                           : next.kind == HeldRateSearch::Kind::WarmUp ? Setting("KZ_FLOOD_WARM_SECONDS", 2)
                                                                       : Setting("KZ_FLOOD_SCREEN_SECONDS", 3);
    Trial t = side.yardstick ? RunYardstickTrial(desk, next.kind, next.rate, seconds)
                             : RunTerminalTrial(desk, next.kind, next.rate, seconds);
    if (next.kind != HeldRateSearch::Kind::WarmUp && !t.SenderKeptUp())
        side.senderFailedAt = side.senderFailedAt > 0 ? std::min(side.senderFailedAt, t.rate) : t.rate;
    if (next.kind == HeldRateSearch::Kind::Hold)
        (t.Passed() ? side.lastHeld : side.failedFull.emplace_back()) = t;
    side.search.Tell(t.Passed());
}

HeldRateRule Rule(const char* fixedSetting)
{
    HeldRateRule rule;
    rule.start = Setting("KZ_FLOOD_START", rule.start);
    rule.trialsToHold = std::max(1, int(Setting("KZ_FLOOD_TRIALS", rule.trialsToHold)));
    rule.fixed = Setting(fixedSetting, 0);
    return rule;
}

void BM_HeldRate(benchmark::State& state)
{
    Desk* desk = DeskFor(state);
    if (!desk)
        return;
    g_summary.loadBefore = LoadAverage();
    g_summary.lossRule = desk->LossRule();
    std::fprintf(stderr, "flood: nothing lost means: %s\n", g_summary.lossRule.c_str());
    Side yardstick{"yardstick", true, HeldRateSearch(Rule("KZ_FLOOD_YARDSTICK_RATE")), {}, {}, 0};
    Side terminal{"terminal", false, HeldRateSearch(Rule("KZ_FLOOD_RATE")), {}, {}, 0};
    const bool withYardstick = Setting("KZ_FLOOD_YARDSTICK", 1) != 0;
    for (auto _ : state) {
        // One trial each in turn, the yardstick first: both see the same load.
        while ((withYardstick && !yardstick.search.Done()) || !terminal.search.Done()) {
            if (withYardstick && !yardstick.search.Done())
                Step(*desk, yardstick);
            if (!terminal.search.Done())
                Step(*desk, terminal);
        }
    }
    desk->yardstickRate = yardstick.search.Held();
    desk->heldRate = terminal.search.Held();
    g_summary.yardstick = yardstick.search.Held();
    g_summary.yardstickFailed = yardstick.search.FailedAbove() > 0 ? yardstick.search.FailedAbove() : yardstick.search.ScreenFailed();
    g_summary.terminal = terminal.search.Held();
    g_summary.terminalFailed = terminal.search.FailedAbove() > 0 ? terminal.search.FailedAbove() : terminal.search.ScreenFailed();
    // The search stopped at a rate the sender could not send: the receiver's rate is at least the
    // one held.
    g_summary.yardstickSenderBound = yardstick.senderFailedAt > 0 && yardstick.senderFailedAt <= g_summary.yardstickFailed * 1.0001;
    g_summary.terminalSenderBound = terminal.senderFailedAt > 0 && terminal.senderFailedAt <= g_summary.terminalFailed * 1.0001;
    if (terminal.lastHeld.rate > 0)
        PrintShares(terminal.lastHeld);
    if (yardstick.lastHeld.rate > 0)
        PrintShares(yardstick.lastHeld);
    // What holds the terminal back: the queues at their mark in the full trials it did not hold.
    for (const Trial& t : terminal.failedFull) {
        std::string most;
        const auto queues = Queues();
        for (std::size_t i = 0; i < t.mostEach.size() && i < queues.size(); ++i)
            most += (i ? ", " : "") + queues[i].first + " " + std::to_string(t.mostEach[i]);
        const std::string mark = t.AtTheMark();
        char line[512];
        std::snprintf(line, sizeof line,
                      "  %.0f/s: %zu dropped, %d stored, %d shown and %d securities' trades stale, drained in %.3f s, socket peak %zu "
                      "KB; queues at the marks: %s; most queued: %s\n",
                      t.rate, t.drops, t.staleStored, t.staleShown, t.staleTrades, t.drainSeconds, t.socketPeak / 1024,
                      mark.empty() ? "none" : mark.c_str(), most.c_str());
        g_summary.limits += line;
    }
    // Processor time a datagram at the held rates: the yardstick's thread, and all the terminal's
    // threads, over the last held full trial of each (the trial and its drain).
    if (yardstick.lastHeld.sent > 0)
        g_summary.yardstickUs = 1e6 * ProcessorSeconds(yardstick.lastHeld) / double(yardstick.lastHeld.sent);
    if (terminal.lastHeld.sent > 0)
        g_summary.terminalUs = 1e6 * ProcessorSeconds(terminal.lastHeld) / double(terminal.lastHeld.sent);
    const double perDatagram = desk->rounds->MessagesPerDatagram();
    state.counters["yardstick_cpu_us_per_datagram"] = g_summary.yardstickUs;
    state.counters["terminal_cpu_us_per_datagram"] = g_summary.terminalUs;
    state.counters["cpu_ratio"] = g_summary.terminalUs > 0 ? g_summary.yardstickUs / g_summary.terminalUs : 0;
    state.counters["held_datagrams_per_s"] = g_summary.terminal;
    state.counters["held_messages_per_s"] = g_summary.terminal * perDatagram;
    state.counters["yardstick_datagrams_per_s"] = g_summary.yardstick;
    state.counters["ratio_to_yardstick"] = g_summary.yardstick > 0 ? g_summary.terminal / g_summary.yardstick : 0;
    state.counters["securities_per_market"] = Securities();
}
BENCHMARK(BM_HeldRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Keys under the flood ------------------------------------------------------------------------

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

// A key handed to the GUI thread as an event, run when the thread's queue reaches it.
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

struct KeyTime {
    double toState = -1;  // ms to the state change (the row moved, the window exists)
    double toPaint = -1;  // ms to the end of the frame that painted it
};

// The key joins the GUI thread's queue behind whatever the feed queued: the time runs from the
// event's posting. It ends at the frame that paints the effect: a paint for which `painted`
// holds, once `changed` holds.
KeyTime TimeKey(QWidget* target, int key, const std::function<bool()>& changed, const PaintProbe::Shows& painted)
{
    KeyTime out;
    KeyArrival arrival;
    const auto t0 = Clock::now();
    const auto ms = [t0](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
    PaintProbe probe([&](QWidget* w, const QPaintEvent& e) { return changed() && painted(w, e); });
    const auto look = [&] {
        if (out.toState < 0 && changed())
            out.toState = ms(Clock::now());
    };
    arrival.press = [&] {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key(key));
        look();
    };
    QCoreApplication::postEvent(&arrival, new QEvent(QEvent::User));
    RunLoop(1, [&] {
        look();
        return probe.Seen() || Clock::now() - t0 > std::chrono::seconds(10);
    });
    if (probe.Seen())
        out.toPaint = ms(probe.End());
    return out;
}

struct KeyLatencies {
    Latencies arrows, arrowsState, f1, f1State;
    int failures = 0;
};

bool InOrderWindow(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (dynamic_cast<COrderWindow*>(w))
            return true;
    return false;
}

void PressKeys(Desk& desk, int presses, int f1Presses, KeyLatencies& out)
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
        const int after = before + (down ? 1 : -1);
        // The new current row painted: the band of its cells in the viewport (any paint of the
        // viewport when the move scrolled it out of sight).
        const auto rowPainted = [grid, after](QWidget* w, const QPaintEvent& e) {
            if (w != grid->viewport())
                return false;
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const QRect cell = grid->GetVisibleCellRect(after, c, 0);
                if (!cell.isEmpty())
                    return e.region().intersects(QRect(0, cell.top(), w->width(), cell.height()));
            }
            return true;
        };
        const KeyTime t = TimeKey(grid, down ? Qt::Key_Down : Qt::Key_Up, [&] { return grid->GetCurrentRow() == after; }, rowPainted);
        if (t.toPaint < 0) {
            ++out.failures;
            continue;
        }
        out.arrows.ms.push_back(t.toPaint);
        out.arrowsState.ms.push_back(t.toState);
    }
    for (int i = 0; i < f1Presses; ++i) {
        FocusWatch(watch);
        grid->SetCurrentRow(0, 1);
        Serve(20);
        const KeyTime t = TimeKey(grid, Qt::Key_F1, [] { return OrderWindow() != nullptr; },
                                  [](QWidget* w, const QPaintEvent&) { return InOrderWindow(w); });
        if (t.toPaint < 0)
            ++out.failures;
        else {
            out.f1.ms.push_back(t.toPaint);
            out.f1State.ms.push_back(t.toState);
        }
        // Esc closes the order window; the next press starts from the watch again.
        ScriptedUser::WaitUntil([] { return OrderWindow() != nullptr; }, 5000);
        if (COrderWindow* w = OrderWindow()) {
            w->activateWindow();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(w), Qt::Key_Escape);
        }
        ScriptedUser::WaitUntil([] { return OrderWindow() == nullptr; }, 5000);
    }
}

// Resident memory and the local databases' logs during the memory run: a line every
// KZ_FLOOD_SAMPLE_SECONDS (60), and each log's largest size over the run.
class MemorySampler {
public:
    explicit MemorySampler(std::string folder) : m_folder(std::move(folder)), m_thread([this] { Run(); }) {}
    ~MemorySampler()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (const auto& [name, size] : m_largest)
            std::fprintf(stderr, "flood: largest log %s %.1f MB\n", name.c_str(), size / 1e6);
    }
    static std::map<std::string, std::uintmax_t> Logs(const std::string& folder)
    {
        std::map<std::string, std::uintmax_t> logs;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "-wal") == 0) {
                std::error_code sizeError;
                const auto size = std::filesystem::file_size(it->path(), sizeError);
                logs[name] = sizeError ? 0 : size;
            }
        }
        return logs;
    }

private:
    void Run()
    {
        const double every = Setting("KZ_FLOOD_SAMPLE_SECONDS", 60);
        const auto start = Clock::now();
        auto next = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
        std::unique_lock lock(m_lock);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; });
            const auto logs = Logs(m_folder);
            for (const auto& [name, size] : logs)
                m_largest[name] = std::max(m_largest[name], size);
            if (Clock::now() >= next) {
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
                std::string text;
                for (const auto& [name, size] : logs) {
                    char one[160];
                    std::snprintf(one, sizeof one, " %s %.1f MB", name.c_str(), size / 1e6);
                    text += one;
                }
                std::fprintf(stderr, "flood: at %.0f s resident %.1f MB;%s\n",
                             std::chrono::duration<double>(Clock::now() - start).count(), ResidentMb(), text.c_str());
            }
        }
    }
    std::string m_folder;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::map<std::string, std::uintmax_t> m_largest;
    std::thread m_thread;
};

std::string Figures(const Latencies& l)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f / %.1f / %.1f", l.Quantile(0.5), l.Quantile(0.99), l.Quantile(1.0));
    return text;
}

void BM_KeysUnderLoad(benchmark::State& state)
{
    Desk* desk = DeskFor(state);
    if (!desk)
        return;
    const double rate = desk->heldRate > 0 ? desk->heldRate / 2 : Setting("KZ_FLOOD_RATE", 2000) / 2;
    const double memorySeconds = Setting("KZ_FLOOD_MEMORY_SECONDS", 60);
    const int presses = int(Setting("KZ_FLOOD_PRESSES", 1000));
    const int f1Presses = int(Setting("KZ_FLOOD_F1_PRESSES", 100));
    KeyLatencies loaded, idle;
    double rssStart = 0, rssEnd = 0, roundsMb = 0;
    Trial flood;
    for (auto _ : state) {
        Drain(*desk, 30);
        desk->ForgetTrades();
        const std::size_t drops0 = UdpDrops(desk->port);
        const int refused0 = desk->AppLogRefusals();
        // The flood's rounds are built before the first look at the memory and kept small
        // (KZ_FLOOD_MEMORY_ROUND_MB): sent over again, the last one new.
        desk->rounds->Prepare(rate * memorySeconds, std::size_t(Setting("KZ_FLOOD_MEMORY_ROUND_MB", 64)) << 20);
        roundsMb = double(desk->rounds->RoundBytes()) / double(1 << 20);
        flood.buildSeconds = desk->rounds->LastBuildSeconds();
        rssStart = ResidentMb();
        const auto start = Clock::now();
        {
            const MemorySampler sampler(desk->world->Folder().toStdString());
            desk->sender->Send(rate);
            Serve(1000); // the flood under way
            PressKeys(*desk, presses, f1Presses, loaded);
            RunLoop(10, [desk] { return !desk->sender->Running(); });
            desk->sender->Wait();
            rssEnd = ResidentMb();
        }
        std::fprintf(stderr,
                     "flood: %.0f s at %.0f datagrams/s: resident %.1f MB at the start, %.1f MB at the end (the bench's rounds "
                     "%.1f MB of it)\n",
                     std::chrono::duration<double>(Clock::now() - start).count(), rate, rssStart, rssEnd, roundsMb);
        flood.rate = rate;
        flood.drainSeconds = Drain(*desk, 60);
        JudgeTerminal(*desk, flood, drops0, refused0, 5);
        PressKeys(*desk, presses, f1Presses, idle);
        // KZ_FLOOD_EXIT_CHECK=1: the terminal ends as at a clean exit and starts again (nothing
        // after this benchmark uses it); the logs it left are what the exit left, and the new
        // terminal's open writes a page or two.
        if (Setting("KZ_FLOOD_EXIT_CHECK", 0) != 0 && desk->world->Restart()) {
            std::string text;
            for (const auto& [name, size] : MemorySampler::Logs(desk->world->Folder().toStdString()))
                text += " " + name + " " + std::to_string(size) + " bytes";
            std::fprintf(stderr, "flood: logs after a clean exit and a new start:%s\n", text.empty() ? " none" : text.c_str());
        }
    }
    g_summary.loadAfter = LoadAverage();
    char text[1024];
    std::snprintf(text, sizeof text,
                  "  keys at %.0f datagrams/s, to the end of the frame that paints the change, ms, median / p99 / max:\n"
                  "    Down/Up under the flood %s, feed stopped %s (to the row's move alone: medians %.2f and %.2f)\n"
                  "    F1 under the flood %s, feed stopped %s (to the order window's existence alone: medians %.1f and %.1f)\n"
                  "    presses that saw no paint within 10 s: %d\n",
                  rate, Figures(loaded.arrows).c_str(), Figures(idle.arrows).c_str(), loaded.arrowsState.Quantile(0.5),
                  idle.arrowsState.Quantile(0.5), Figures(loaded.f1).c_str(), Figures(idle.f1).c_str(), loaded.f1State.Quantile(0.5),
                  idle.f1State.Quantile(0.5), loaded.failures + idle.failures);
    g_summary.keys = text;
    std::snprintf(text, sizeof text,
                  "  memory over %.0f s at %.0f datagrams/s: %.1f -> %.1f MB (%+.1f %% of the %.1f MB without the bench's rounds); "
                  "lost meanwhile: %zu dropped, %d posts refused, %d stored records, %d shown rows or windows and %d securities' "
                  "trades stale%s%s\n",
                  memorySeconds, rate, rssStart, rssEnd, rssStart > roundsMb ? 100.0 * (rssEnd - rssStart) / (rssStart - roundsMb) : 0.0,
                  rssStart - roundsMb, flood.drops, flood.refused, flood.staleStored, flood.staleShown, flood.staleTrades,
                  flood.firstDifference.empty() ? "" : "; first: ",
                  flood.firstDifference.c_str());
    g_summary.memory = text;
    const auto put = [&state](const char* name, const Latencies& l) {
        state.counters[std::string(name) + "_median_ms"] = l.Quantile(0.5);
        state.counters[std::string(name) + "_p99_ms"] = l.Quantile(0.99);
        state.counters[std::string(name) + "_max_ms"] = l.Quantile(1.0);
    };
    state.counters["rate_datagrams_per_s"] = rate;
    put("arrow_loaded", loaded.arrows);
    put("arrow_idle", idle.arrows);
    put("f1_loaded", loaded.f1);
    put("f1_idle", idle.f1);
    state.counters["presses_timed_out"] = loaded.failures + idle.failures;
    state.counters["rss_start_mb"] = rssStart;
    state.counters["rss_after_mb"] = rssEnd;
    state.counters["rss_growth"] = rssStart > roundsMb ? (rssEnd - rssStart) / (rssStart - roundsMb) : 0;
    state.counters["dropped"] = double(flood.drops);
    state.counters["refused"] = flood.refused;
    state.counters["stale"] = flood.staleStored + flood.staleShown + flood.staleTrades;
}
BENCHMARK(BM_KeysUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

// The run's figures together, once the benchmarks are done.
const bool g_summaryPrinted = [] {
    kzbench::RunHooks hooks;
    hooks.stop = [] {
        if (g_summary.loadBefore.empty())
            return;
        const auto rate = [](double held, bool senderBound, double failed) {
            char text[128];
            std::snprintf(text, sizeof text, "%s%.0f", senderBound ? "at least " : "", held);
            std::string out = text;
            if (failed > 0) {
                std::snprintf(text, sizeof text, " (not held at %.0f%s)", failed, senderBound ? ", which the sender could not send" : "");
                out += text;
            }
            return out;
        };
        std::fprintf(stderr,
                     "flood: summary at %d securities a market (load average %s before, %s after):\n"
                     "  yardstick held %s datagrams/s\n"
                     "  terminal held %s datagrams/s\n"
                     "  ratio %.3f (held rates)\n"
                     "  processor-time ratio %s\n"
                     "  nothing lost means: %s\n"
                     "%s%s"
                     "  full trials the terminal did not hold:\n%s",
                     Securities(), g_summary.loadBefore.c_str(), g_summary.loadAfter.c_str(),
                     rate(g_summary.yardstick, g_summary.yardstickSenderBound, g_summary.yardstickFailed).c_str(),
                     rate(g_summary.terminal, g_summary.terminalSenderBound, g_summary.terminalFailed).c_str(),
                     g_summary.yardstick > 0 ? g_summary.terminal / g_summary.yardstick : 0.0, CpuRatio().c_str(),
                     g_summary.lossRule.c_str(), g_summary.keys.c_str(),
                     g_summary.memory.c_str(), g_summary.limits.empty() ? "  none\n" : g_summary.limits.c_str());
    };
    return kzbench::Register(std::move(hooks));
}();

} // namespace
