#pragma once
// The dealer's desk the flood runs into, and the yardstick beside it.
//
// The terminal is the whole program (tests/story's StoryWorld: the demo exchange on 127.0.0.1, the
// terminal started as its entry point starts it), logged on to both markets, with market watch
// panes of up to 500 rows (two, or as many as it takes to show every security, up to the five
// the program opens; the others tabs behind the first), market by price of the first security's
// regular book and market by order of its odd-lot book, both tickers and the index window open.
// One sender (FloodSender) multicasts rounds of the demo feed to the terminal's group and port;
// another of the same kind sends rounds of the same kind to the same group at the yardstick's port.
//
// After a flood, what the terminal kept is compared with what the trial sent: every book's market
// picture and every index value in the local database (read as another thread reads them, once
// committed), every trade the ticker feed handed to the tickers (TickerTap), and the cells every
// row of the market watch panes, market by price and market by order show.
#include "FloodFeed.h"

#include "StoryWorld.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMarketWatch;
class COrderWindow;

namespace flood {

// A setting of the environment (the benchmark library owns the command line).
double Setting(const char* name, double otherwise);
int Securities();

struct Desk {
    std::unique_ptr<story::StoryWorld> world;
    std::vector<std::vector<uint32_t>> tokens;
    std::unique_ptr<FloodRounds> rounds;
    std::unique_ptr<FloodSender> sender;          // to the terminal
    std::unique_ptr<PlainReceiver> yardstick;
    std::unique_ptr<FloodSender> yardstickSender; // rounds of the same kind, to the yardstick
    std::vector<CMarketWatch*> panes;
    uint16_t port = 0; // the terminal's, in processor order
    std::string error;
    // The search's results, for the benchmarks that follow it.
    double heldRate = 0;
    double yardstickRate = 0;

    bool Build();
    int AppLogRefusals() const;
    // Books whose stored market picture differs from the last round's and indices whose stored
    // value differs from the last sent; with `points`, also every index value of the trial missing
    // from (or other in) the index's stored points. The first difference in `first`. -1 when there
    // is no database.
    int StoredDifferences(const Sent& sent, bool points, std::string* first) const;
    // Rows of the market watch panes, market by price and market by order that do not show the
    // last round's figures of their book.
    int ShownDifferences(const Sent& sent, std::string* first) const;
    // Securities whose trades, as the ticker feed handed them to the tickers since the last
    // ForgetTrades, are not those the trial sent, in the same order.
    int TradeDifferences(const Sent& sent, std::string* first) const;
    void ForgetTrades();
    // Books whose figures the yardstick kept differ from the last round, securities whose trades
    // and indices whose values it kept are not those sent.
    int YardstickDifferences(const Sent& sent, std::string* first) const;
    // Rows the panes show (every security of the flood when it is at most 2,500).
    int ShownRows() const;
    // What the comparison after a trial covers, in words, for the bench's output.
    std::string LossRule() const;

private:
    std::string LogOnToBothMarkets();
    bool OpenWindows();
};

// The desk of the run, built at the first call; null (and the reason in `error`) when it could
// not be built.
Desk* TheDesk(std::string* error);
// Ends the desk's world (the program's windows and threads) before the application goes.
void EndTheDesk();

// From now on the trades the ticker feed hands to the tickers are digested by `tokenSlots`.
void TapTrades(const TokenSlots* tokenSlots);

COrderWindow* OrderWindow();
// The watch's window made the active one and the keyboard given to it, as a click on it does.
bool FocusWatch(CMarketWatch* watch);

} // namespace flood
