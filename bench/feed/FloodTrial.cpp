#include "FloodTrial.h"

#include "hostcomm/BroadcastBuffer.h"
#include "session/CAppSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <pthread.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace flood {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

} // namespace

const char* KindName(HeldRateSearch::Kind kind)
{
    switch (kind) {
    case HeldRateSearch::Kind::Screen: return "screen";
    case HeldRateSearch::Kind::WarmUp: return "warm-up";
    case HeldRateSearch::Kind::Hold: return "full";
    }
    return "";
}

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
        // The scheduler's own count of the thread's time on a processor, in nanoseconds, where
        // the kernel keeps it (the ticks above are of 10 ms).
        std::ifstream sched("/proc/self/task/" + std::string(e->d_name) + "/schedstat");
        double run = -1;
        if (sched >> run && run >= 0)
            t.seconds = run / 1e9;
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

std::size_t QueuedNow(std::vector<std::size_t>* each)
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

void Serve(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    RunLoop(1, [end] { return Clock::now() >= end; });
}

double Drain(const Desk& desk, double limit)
{
    // Empty for 100 ms on end: the time counts up to the start of that spell.
    const auto start = Clock::now();
    auto emptySince = start;
    int quiet = 0;
    RunLoop(5, [&] {
        const bool empty = QueuedNow() == 0 && UdpSockets(desk.port).queuedBytes == 0;
        if (empty && quiet == 0)
            emptySince = Clock::now();
        quiet = empty ? quiet + 1 : 0;
        return quiet >= 20 || Since(start) >= limit;
    });
    return quiet >= 20 ? std::chrono::duration<double>(emptySince - start).count() : Since(start);
}

std::string Trial::AtTheMark() const
{
    // From a quarter of the queue limit the broadcast worker keeps a receiver's latest pictures
    // and its events instead of posting them (it reads on); half the limit is where the
    // interactive window would stop reading for the order path.
    const std::size_t mark = kz::PostQueueLimit() / 2, resume = kz::PostQueueLimit() / 4;
    std::string out;
    const auto queues = Queues();
    for (std::size_t i = 0; i < mostEach.size() && i < queues.size(); ++i)
        if (mostEach[i] >= resume) {
            char share[160];
            std::snprintf(share, sizeof share, " (%zu or more %.1f %% of the trial, %zu or more %.1f %%)", resume,
                          i < atResumeShare.size() ? 100.0 * atResumeShare[i] : 0.0, mark,
                          i < atMarkShare.size() ? 100.0 * atMarkShare[i] : 0.0);
            out += (out.empty() ? "" : ", ") + queues[i].first + share;
        }
    return out;
}

namespace {

// A thread's time on a processor and waiting for one, nanoseconds (/proc/self/task/<tid>/schedstat).
struct SchedTimes {
    double run = 0, wait = 0;
};
SchedTimes ReadSched(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    SchedTimes t;
    in >> t.run >> t.wait;
    return t;
}

// Every queue's length every 2 ms and the socket's every 10 ms, from a thread of the bench's own
// (named, so that its time is not taken for the terminal's): a queue's peak between two looks of
// the GUI thread's timer would be missed, and the GUI thread is the terminal's.
class QueueSampler {
public:
    // `threads`: the terminal's threads whose time on and waiting for a processor the series shows.
    QueueSampler(uint16_t port, std::size_t drops0, bool series, std::vector<std::pair<std::string, int>> threads)
        : m_threads(std::move(threads))
    {
        for (const auto& [name, hwnd] : Queues())
            m_queues.push_back(hwnd);
        m_most.assign(m_queues.size(), 0);
        m_atMark.assign(m_queues.size(), 0);
        m_atResume.assign(m_queues.size(), 0);
        m_thread = std::thread([this, port, drops0, series] {
            pthread_setname_np(pthread_self(), "flood sampler");
            const std::size_t mark = kz::PostQueueLimit() / 2, resume = kz::PostQueueLimit() / 4;
            const auto start = Clock::now();
            std::vector<std::size_t> window(m_queues.size(), 0);
            std::vector<SchedTimes> sched;
            for (const auto& [name, tid] : m_threads)
                sched.push_back(ReadSched(tid));
            for (int tick = 0; !m_stop.load(); ++tick) {
                std::size_t total = 0;
                for (std::size_t i = 0; i < m_queues.size(); ++i) {
                    const std::size_t n = kz::PostedCount(m_queues[i]);
                    total += n;
                    window[i] = std::max(window[i], n);
                    m_most[i] = std::max(m_most[i], n);
                    m_atMark[i] += n >= mark;
                    m_atResume[i] += n >= resume;
                }
                m_mostTotal = std::max(m_mostTotal, total);
                ++m_samples;
                if (tick % 5 == 4) {
                    const UdpState socket = UdpSockets(port);
                    m_socketPeak = std::max(m_socketPeak, socket.queuedBytes);
                    if (series) {
                        std::string line = std::to_string(Since(start));
                        for (std::size_t& n : window) {
                            line += " " + std::to_string(n);
                            n = 0;
                        }
                        line += " socket " + std::to_string(socket.queuedBytes) + " drops " + std::to_string(socket.drops - drops0);
                        // Each thread's milliseconds on a processor / waiting for one since the last line.
                        for (std::size_t i = 0; i < m_threads.size(); ++i) {
                            const SchedTimes now = ReadSched(m_threads[i].second);
                            char part[96];
                            std::snprintf(part, sizeof part, " %s %.1f/%.1f", m_threads[i].first.c_str(), (now.run - sched[i].run) / 1e6,
                                          (now.wait - sched[i].wait) / 1e6);
                            line += part;
                            sched[i] = now;
                        }
                        std::fprintf(stderr, "series %s\n", line.c_str());
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~QueueSampler()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Stop(Trial& t)
    {
        m_stop = true;
        m_thread.join();
        t.mostEach = m_most;
        t.mostQueued = m_mostTotal;
        t.socketPeak = m_socketPeak;
        t.atMarkShare.clear();
        t.atResumeShare.clear();
        for (std::size_t i = 0; i < m_atMark.size(); ++i) {
            t.atMarkShare.push_back(m_samples ? double(m_atMark[i]) / double(m_samples) : 0.0);
            t.atResumeShare.push_back(m_samples ? double(m_atResume[i]) / double(m_samples) : 0.0);
        }
    }

private:
    std::vector<std::pair<std::string, int>> m_threads;
    std::vector<HWND> m_queues;
    std::vector<std::size_t> m_most, m_atMark, m_atResume;
    std::size_t m_mostTotal = 0, m_socketPeak = 0, m_samples = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

void JudgeTerminal(Desk& desk, Trial& t, std::size_t drops0, int refused0, double settleSeconds)
{
    const Sent* sent = desk.sender->LastSent();
    if (!sent) {
        t.staleStored = -1;
        return;
    }
    t.rounds = sent->rounds;
    t.distinctRounds = sent->distinctRounds;
    // The stores commit within their group's time and the panes apply their pending rows at
    // their next drain: waited for, up to a limit, then what still differs counts as lost. The
    // index points (a read of every point of every index) are compared once the rest agrees.
    const auto start = Clock::now();
    RunLoop(50, [&] {
        t.firstDifference.clear();
        t.staleStored = desk.StoredDifferences(*sent, false, &t.firstDifference);
        t.staleShown = desk.ShownDifferences(*sent, &t.firstDifference);
        t.staleTrades = desk.TradeDifferences(*sent, &t.firstDifference);
        if (t.staleStored == 0 && t.staleShown == 0 && t.staleTrades == 0)
            t.staleStored = desk.StoredDifferences(*sent, true, &t.firstDifference);
        return (t.staleStored == 0 && t.staleShown == 0 && t.staleTrades == 0) || Since(start) >= settleSeconds;
    });
    t.drops = UdpDrops(desk.port) - drops0;
    t.refused = desk.AppLogRefusals() - refused0;
}

Trial RunTerminalTrial(Desk& desk, HeldRateSearch::Kind kind, double rate, double seconds)
{
    Trial t;
    t.kind = kind;
    t.rate = rate;
    t.seconds = seconds;
    Drain(desk, 30);
    desk.ForgetTrades();
    const std::size_t drops0 = UdpDrops(desk.port);
    const int refused0 = desk.AppLogRefusals();
    // The trial's rounds are built before its clocks start.
    desk.rounds->Prepare(std::max(1.0, rate * seconds));
    t.buildSeconds = desk.rounds->LastBuildSeconds();
    t.rounds = desk.rounds->Last().rounds;
    t.distinctRounds = desk.rounds->Last().distinctRounds;
    const auto cpu0 = ThreadTimes();
    std::map<int, SchedTimes> sched0;
    for (const auto& [tid, time] : cpu0)
        sched0[tid] = ReadSched(tid);
    broadcast::SetStageTiming(true);
    auto& stages = broadcast::Stages();
    const double ns = 1e-9;
    const double receive0 = double(stages.receive.load()) * ns, expand0 = double(stages.expand.load()) * ns,
                 unpack0 = double(stages.unpack.load()) * ns, route0 = double(stages.route.load()) * ns;
    const std::size_t sent0 = desk.sender->Sent();
    const std::size_t errors0 = desk.sender->SendErrors();
    const auto start = Clock::now();
    desk.sender->Send(rate);
    {
        std::vector<std::pair<std::string, int>> threads{{"GUI", int(getpid())}};
        for (const auto& [tid, name] : WorkerThreads())
            threads.emplace_back("w" + name.substr(7, name.find(' ', 7) - 7), tid);
        QueueSampler sampler(desk.port, drops0, std::getenv("KZ_FLOOD_SERIES") != nullptr, threads);
        RunLoop(10, [&] { return !desk.sender->Running(); });
        sampler.Stop(t);
    }
    desk.sender->Wait();
    t.wall = Since(start);
    t.drainSeconds = Drain(desk, 60);
    const auto cpu1 = ThreadTimes();
    for (const auto& [tid, before] : sched0)
        t.waitedForCpu[tid] = (ReadSched(tid).wait - before.wait) / 1e9;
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
    // A warm-up is not judged: only its drops are counted, for the record.
    if (kind == HeldRateSearch::Kind::WarmUp)
        t.drops = UdpDrops(desk.port) - drops0;
    else
        JudgeTerminal(desk, t, drops0, refused0, 5);
    PrintTrial(t);
    return t;
}

Trial RunYardstickTrial(Desk& desk, HeldRateSearch::Kind kind, double rate, double seconds)
{
    Trial t;
    t.yardstick = true;
    t.kind = kind;
    t.rate = rate;
    t.seconds = seconds;
    PlainReceiver& yardstick = *desk.yardstick;
    FloodSender& sender = *desk.yardstickSender;
    const uint16_t port = yardstick.Port();
    // The terminal's stage timing is off: the yardstick unpacks with the same code.
    broadcast::SetStageTiming(false);
    const std::size_t drops0 = UdpDrops(port);
    const std::size_t sent0 = sender.Sent(), errors0 = sender.SendErrors(), received0 = yardstick.Datagrams();
    const std::size_t refused0 = yardstick.Refused();
    desk.rounds->Prepare(std::max(1.0, rate * seconds));
    t.buildSeconds = desk.rounds->LastBuildSeconds();
    t.rounds = desk.rounds->Last().rounds;
    t.distinctRounds = desk.rounds->Last().distinctRounds;
    yardstick.ForgetEvents();
    const auto cpu0 = ThreadTimes();
    std::map<int, SchedTimes> sched0;
    for (const auto& [tid, time] : cpu0)
        if (time.name == "yardstick")
            sched0[tid] = ReadSched(tid);
    const auto start = Clock::now();
    sender.Send(rate);
    RunLoop(10, [&] {
        t.socketPeak = std::max(t.socketPeak, UdpSockets(port).queuedBytes);
        return !sender.Running();
    });
    sender.Wait();
    t.wall = Since(start);
    t.sent = sender.Sent() - sent0;
    t.sendErrors = sender.SendErrors() - errors0;
    t.achieved = sender.AchievedRate();
    // Taken once every datagram sent was read or dropped and the socket is empty.
    const auto stopped = Clock::now();
    RunLoop(1, [&] {
        t.received = yardstick.Datagrams() - received0;
        t.drops = UdpDrops(port) - drops0;
        return (t.received + t.drops >= t.sent && UdpSockets(port).queuedBytes == 0) || Since(stopped) >= 30;
    });
    t.drainSeconds = Since(stopped);
    for (const auto& [tid, before] : sched0)
        t.waitedForCpu[tid] = (ReadSched(tid).wait - before.wait) / 1e9;
    const auto cpu1 = ThreadTimes();
    for (const auto& [tid, after] : cpu1) {
        const auto before = cpu0.find(tid);
        ThreadTime d = after;
        d.seconds -= before == cpu0.end() ? 0 : before->second.seconds;
        if (d.seconds > 0)
            t.cpu[tid] = d;
    }
    if (const Sent* sent = sender.LastSent()) {
        t.rounds = sent->rounds;
        t.distinctRounds = sent->distinctRounds;
        if (kind != HeldRateSearch::Kind::WarmUp)
            t.staleStored = desk.YardstickDifferences(*sent, &t.firstDifference);
    }
    t.refused = int(yardstick.Refused() - refused0);
    PrintTrial(t);
    return t;
}

namespace {

std::string RoundsText(const Trial& t)
{
    char text[160];
    if (t.distinctRounds >= t.rounds)
        std::snprintf(text, sizeof text, "every one new, built in %.2f s", t.buildSeconds);
    else
        std::snprintf(text, sizeof text, "%zu new sent over again for want of room, the last one new, built in %.2f s", t.distinctRounds,
                      t.buildSeconds);
    return text;
}

} // namespace

void PrintTrial(const Trial& t)
{
    if (t.yardstick) {
        double busy = 0, waited = 0;
        for (const auto& [tid, time] : t.cpu)
            if (time.name == "yardstick")
                busy += time.seconds;
        for (const auto& [tid, seconds] : t.waitedForCpu)
            waited += seconds;
        std::fprintf(stderr,
                     "flood: yardstick %s trial %.0f datagrams/s (sent at %.0f) for %.1f s: %zu sent (%zu refused by the sender's "
                     "socket; %zu rounds, %s), %zu read, %zu dropped by the socket, %d refused by the unpacking, %d books, securities' "
                     "trades or indices' values stale, read within %.3f s of the last, socket "
                     "peak %zu KB, thread busy %.0f %% and waiting for a processor %.2f s -> %s%s%s%s\n",
                     KindName(t.kind), t.rate, t.achieved, t.wall, t.sent, t.sendErrors, t.rounds, RoundsText(t).c_str(), t.received,
                     t.drops, t.refused, t.staleStored, t.drainSeconds, t.socketPeak / 1024, t.wall > 0 ? 100.0 * busy / t.wall : 0.0, waited,
                     t.kind == HeldRateSearch::Kind::WarmUp ? "(warm-up)" : t.Passed() ? "held" : "NOT held",
                     t.SenderKeptUp() ? "" : " (the SENDER could not keep up: the rate was not tried)",
                     t.firstDifference.empty() ? "" : "; first: ", t.firstDifference.c_str());
        return;
    }
    std::fprintf(stderr,
                 "flood: terminal %s trial %.0f datagrams/s (sent at %.0f) for %.1f s: %zu sent (%zu refused by the sender's socket; "
                 "%zu rounds, %s), %zu dropped by the socket, %d posts refused, %d stored records, %d shown rows or windows and %d "
                 "securities' trades stale, most queued %zu, socket peak %zu KB, drained in %.3f s -> %s%s%s%s\n",
                 KindName(t.kind), t.rate, t.achieved, t.wall, t.sent, t.sendErrors, t.rounds, RoundsText(t).c_str(), t.drops, t.refused,
                 t.staleStored, t.staleShown, t.staleTrades, t.mostQueued, t.socketPeak / 1024, t.drainSeconds,
                 t.kind == HeldRateSearch::Kind::WarmUp ? "(warm-up)" : t.Passed() ? "held" : "NOT held",
                 t.SenderKeptUp() ? "" : " (the SENDER could not keep up: the rate was not tried)",
                 t.firstDifference.empty() ? "" : "; first: ", t.firstDifference.c_str());
    std::string most;
    const auto queues = Queues();
    for (std::size_t i = 0; i < t.mostEach.size() && i < queues.size(); ++i)
        most += (i ? ", " : "") + queues[i].first + " " + std::to_string(t.mostEach[i]);
    const std::string mark = t.AtTheMark();
    std::fprintf(stderr, "flood:   most queued by queue: %s%s%s\n", most.c_str(), mark.empty() ? "" : "; at the back-pressure marks: ",
                 mark.c_str());
    // Ready to run and not running: on a loaded machine, the time each thread lost to the others.
    std::string waited;
    const auto workers = WorkerThreads();
    for (const auto& [tid, seconds] : t.waitedForCpu) {
        const auto w = workers.find(tid);
        const std::string name = tid == int(getpid()) ? std::string("GUI") : w != workers.end() ? w->second.substr(0, 8) : "";
        if (!name.empty() && seconds >= 0.005) {
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.2f s", waited.empty() ? "" : ", ", name.c_str(), seconds);
            waited += part;
        }
    }
    if (!waited.empty())
        std::fprintf(stderr, "flood:   waited for a processor: %s\n", waited.c_str());
}

namespace {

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
    return name != process && name != "flood sender" && name != "yardstick" && name != "flood sampler";

} // namespace
}

double ProcessorSeconds(const Trial& t)
{
    const std::map<int, std::string> workers = WorkerThreads();
    double seconds = 0;
    for (const auto& [tid, time] : t.cpu) {
        const bool terminal = time.name == "GUI" || workers.count(tid) || TerminalThread(time.name);
        if (t.yardstick ? time.name == "yardstick" : terminal)
            seconds += time.seconds;
    }
    return seconds;
}

void PrintShares(const Trial& t)
{
    if (t.yardstick) {
        double busy = 0;
        for (const auto& [tid, time] : t.cpu)
            if (time.name == "yardstick")
                busy += time.seconds;
        std::fprintf(stderr,
                     "flood: the yardstick's thread at %.0f datagrams/s over %.1f s: %.2f s of processor time (busy %.0f %%), %.2f us "
                     "a datagram\n",
                     t.rate, t.wall, busy, t.wall > 0 ? 100.0 * busy / t.wall : 0.0, t.sent ? 1e6 * busy / double(t.sent) : 0.0);
        return;
    }
    const std::map<int, std::string> workers = WorkerThreads();
    double terminal = 0, outside = 0;
    std::vector<std::tuple<double, std::string, double>> rows; // seconds, name, waited for a processor
    std::vector<std::pair<double, std::string>> others;
    for (const auto& [tid, time] : t.cpu) {
        std::string name = time.name;
        if (const auto w = workers.find(tid); w != workers.end())
            name = w->second;
        if (name == "GUI" || workers.count(tid) || TerminalThread(name)) {
            terminal += time.seconds;
            const auto waited = t.waitedForCpu.find(tid);
            rows.emplace_back(time.seconds, name + " [" + std::to_string(tid) + "]",
                              waited != t.waitedForCpu.end() ? waited->second : 0.0);
        } else {
            outside += time.seconds;
            others.emplace_back(time.seconds, name + " [" + std::to_string(tid) + "]");
        }
    }
    std::sort(rows.rbegin(), rows.rend());
    std::sort(others.rbegin(), others.rend());
    std::fprintf(stderr,
                 "flood: the terminal's processor time at %.0f datagrams/s over %.1f s: %.2f s (%.0f %% of one core); "
                 "share of it, busy share of the thread's own time, and time it was ready to run and waited for a processor:\n",
                 t.rate, t.wall, terminal, t.wall > 0 ? 100.0 * terminal / t.wall : 0.0);
    for (const auto& [sec, name, waited] : rows)
        if (sec >= 0.01)
            std::fprintf(stderr, "  %-36s %7.2f s  %5.1f %% of the terminal, busy %5.1f %%, waited %.2f s\n", name.c_str(), sec,
                         terminal > 0 ? 100.0 * sec / terminal : 0.0, t.wall > 0 ? 100.0 * sec / t.wall : 0.0, waited);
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


} // namespace flood
