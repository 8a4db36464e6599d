#pragma once
// The exchange's ticker and index feed: the trade tickers of both markets (18703 capital market,
// 7202 lending market), the index broadcast 7207 with every figure of its records, the index
// reply 1201 of the flagship index and the index map reply 7326. Messages are built in internal
// form (header in processor order, body big-endian), as TestHost sends them.
#include "TestHost.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

struct TickerTrade
{
    uint32_t token = 0;
    int16_t marketType = 1; // 1 normal, 2 odd lot, 3 retail debt, 4 auction
    int32_t price = 0;      // hundredths
    int32_t quantity = 0;
};

struct IndexFigures
{
    std::string name;       // at most 21 characters, blank-padded on the wire
    int32_t current = 0;    // hundredths, like every value below
    int32_t high = 0;
    int32_t low = 0;
    int32_t open = 0;
    int32_t prevClose = 0;
    int32_t percentChange = 0;
    int32_t week52High = 0;
    int32_t week52Low = 0;
    int32_t upMoves = 0;
    int32_t downMoves = 0;
    double marketCap = 0.0;
    char indicator = ' ';
};

struct IndexMapEntry
{
    std::string name;       // 26 characters, blank-padded
    std::string second;     // 10 characters, blank-padded
    char flag = ' ';
    uint32_t number = 0;
};

class TickerFeed
{
public:
    // 18703 (market 0) or 7202 (market 1); `declared` replaces the record count when >= 0.
    static Bytes Tickers(int market, const std::vector<TickerTrade>& trades, int declared = -1);
    // 7207 at `logTime` (host seconds); `declared` replaces the record count when >= 0.
    static Bytes Indices(const std::vector<IndexFigures>& records, uint32_t logTime, int declared = -1, int16_t error = 0);
    // 1201: {host time, value in hundredths} points.
    static Bytes IndexReply(const std::vector<std::pair<uint32_t, int32_t>>& points, int16_t error = 0);
    // 7326.
    static Bytes IndexMap(const std::vector<IndexMapEntry>& entries);

    // A day's worth of made-up trades and index values for the demo: `step` advances them.
    static std::vector<TickerTrade> DemoTrades(int market, int step);
    static std::vector<IndexFigures> DemoIndices(int step);
};

} // namespace testhost
