#pragma once
// One stored value of a chart series.
#include <cstdint>

struct GRAPHPOINT {
    float value = 0.0f;  // display units (an index in points)
    int64_t time = 0;    // seconds: host time + kHostToGraphSeconds
    static constexpr int64_t kHostToGraphSeconds = 315513000;
};
