#pragma once
// One trial of the flood at a rate, for the terminal or for the yardstick, and how it is judged.
//
// A trial passes when the sender held the rate and nothing was lost: no datagram dropped by the
// receiving socket, none refused by the sender's socket, no post refused by a full queue (the
// terminal's log), and, once the flood has settled, every book's stored market picture (every
// security's regular book, the odd-lot books and the auctions), every index's stored value and
// every index value of the trial among its stored points, every trade the tickers were handed
// (those sent, in the order sent), and the cells of every row of the market watch panes, market
// by price and market by order (the terminal), or the kept figures, trades and index values (the
// yardstick), those the trial sent; and what waited at the end (queues and the socket's buffer)
// was taken within kDrainAllowance.
#include "FloodDesk.h"
#include "HeldRate.h"

#include "platform/KzWindow.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace flood {

// With nothing lost, what can wait at a trial's end is bounded by the socket's buffer and the
// receivers' back-pressure marks: a fraction of a second of the feed. A receiver slower than
// the feed by a few per cent fills them within a 10 s trial and loses datagrams; one slower by
// less would end a trial with its buffers fuller than this allowance lets it take.
constexpr double kDrainAllowance = 0.2;

struct ThreadTime {
    std::string name;
    double seconds = 0;
};
std::map<int, ThreadTime> ThreadTimes();
// The terminal's worker threads by kernel thread id, named by what they hold.
std::map<int, std::string> WorkerThreads();
double ResidentMb();
// The queues between the threads: the GUI thread's (through the frame) and each worker's.
std::vector<std::pair<std::string, HWND>> Queues();
std::size_t QueuedNow(std::vector<std::size_t>* each = nullptr);

// Runs the GUI thread's own event loop (it sleeps when nothing is due, as the program's does),
// calling `sample` every `everyMs` until it returns true.
void RunLoop(int everyMs, const std::function<bool()>& sample);
// Serves the GUI thread's events for `ms`.
void Serve(int ms);
// Waits until every queue of the terminal and its socket's buffer are empty; the seconds it took.
double Drain(const Desk& desk, double limit);

struct Trial {
    bool yardstick = false;
    HeldRateSearch::Kind kind = HeldRateSearch::Kind::Screen;
    double rate = 0, achieved = 0, seconds = 0;
    std::size_t sent = 0, drops = 0, sendErrors = 0, received = 0;
    int refused = 0;
    int staleStored = 0, staleShown = 0; // the yardstick's in staleStored
    int staleTrades = 0;                 // securities whose trades the tickers (or the yardstick) did not get as sent
    std::size_t rounds = 0, distinctRounds = 0; // sent, and of them never sent before
    double buildSeconds = 0;
    std::string firstDifference;
    std::size_t mostQueued = 0, socketPeak = 0;
    std::vector<std::size_t> mostEach; // by Queues()' order
    std::vector<double> atMarkShare;   // the share of the trial each queue spent at the mark
    std::vector<double> atResumeShare; // at or above the level the broadcast worker reads again at
    double drainSeconds = 0;
    std::map<int, ThreadTime> cpu;
    std::map<int, double> waitedForCpu; // seconds each thread was ready to run and not running
    double wall = 0;
    // The broadcast thread's stages over the trial and its drain, seconds.
    double receive = 0, expand = 0, unpack = 0, route = 0;

    // The sender held the rate asked of it (a trial at a rate it cannot send says nothing).
    bool SenderKeptUp() const { return achieved >= 0.97 * rate; }
    bool Lost() const { return drops || sendErrors || refused || staleStored || staleShown || staleTrades; }
    bool Passed() const { return SenderKeptUp() && !Lost() && drainSeconds <= kDrainAllowance; }
    // The queues that reached the level from which the broadcast worker keeps a receiver's feed
    // instead of posting it (a quarter of the queue limit), with the share of the trial they
    // spent at or above it and at or above half the limit.
    std::string AtTheMark() const;
};

Trial RunTerminalTrial(Desk& desk, HeldRateSearch::Kind kind, double rate, double seconds);
Trial RunYardstickTrial(Desk& desk, HeldRateSearch::Kind kind, double rate, double seconds);
// Nothing lost once a flood is over: drops since `drops0`, refusals since `refused0`, and the
// stored and shown figures, waited for until they are the last round's or `settleSeconds` pass.
void JudgeTerminal(Desk& desk, Trial& t, std::size_t drops0, int refused0, double settleSeconds);
void PrintTrial(const Trial& t);
// Each of the terminal's threads' share of its processor time during the trial, the
// yardstick's, and the broadcast worker's time by stage.
void PrintShares(const Trial& t);
// Processor time over the trial and its drain, seconds: the terminal's threads together, or the
// yardstick's thread.
double ProcessorSeconds(const Trial& t);

const char* KindName(HeldRateSearch::Kind kind);

} // namespace flood
