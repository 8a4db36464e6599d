#pragma once
// The dealer's desk the flood runs into, and the yardstick beside it.
//
// The terminal is the whole program (tests/story's StoryWorld: the demo exchange on 127.0.0.1, the
// terminal started as its entry point starts it), logged on to both markets, with two market watch
// panes of up to 500 rows (both markets' securities; the second a tab behind the first), market
// by price and market by order of the first security, both tickers and the index window open.
// One sender (FloodSender) multicasts rounds of the demo feed to the terminal's group and port;
// another of the same kind sends the same rounds to the same group at the yardstick's port.
//
// After a flood, what the terminal kept is compared with the last round sent: the market pictures
// and index values in the local database (read as another thread reads them, once committed),
// and the cells the market watch panes and market by price show.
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
    std::unique_ptr<FloodSender> yardstickSender; // the same rounds, to the yardstick
    CMarketWatch* panes[2] = {nullptr, nullptr};
    uint16_t port = 0; // the terminal's, in processor order
    std::string error;
    // The search's results, for the benchmarks that follow it.
    double heldRate = 0;
    double yardstickRate = 0;

    bool Build();
    int AppLogRefusals() const;
    // Securities (and index values) whose stored record differs from the last round; the first
    // difference in `first`. -1 when there is no database.
    int StoredDifferences(const Round& last, std::string* first) const;
    // Rows of the market watch panes and levels of market by price that do not show the last
    // round's figures.
    int ShownDifferences(const Round& last, std::string* first) const;
    // Securities whose figures the yardstick kept differ from the last round.
    int YardstickDifferences(const Round& last, std::string* first) const;

private:
    std::string LogOnToBothMarkets();
    bool OpenWindows();
};

// The desk of the run, built at the first call; null (and the reason in `error`) when it could
// not be built.
Desk* TheDesk(std::string* error);
// Ends the desk's world (the program's windows and threads) before the application goes.
void EndTheDesk();

COrderWindow* OrderWindow();
// The watch's window made the active one and the keyboard given to it, as a click on it does.
bool FocusWatch(CMarketWatch* watch);

} // namespace flood
