#pragma once
// One row of the index window: the figures of one index in display units.
#include <cstdint>

struct INDEX_DATA {
    char name[22] = {};
    double value = 0.0;
    double high = 0.0;
    double low = 0.0;
    double open = 0.0;
    double prevClose = 0.0;
    double percentChange = 0.0;
    double week52High = 0.0;
    double week52Low = 0.0;
    int32_t upMoves = 0;
    int32_t downMoves = 0;
    double marketCap = 0.0;     // the broadcast's figure / 10,000,000
    char indicator = ' ';
    int32_t updated = 0;        // 1 once a broadcast has updated the row
};
