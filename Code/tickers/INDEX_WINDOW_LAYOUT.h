#pragma once
// The index window's layout record: the first 60 bytes of the layout state that themes keep
// (fifteen 32-bit little-endian numbers), followed in the state block by three NUL-terminated
// texts: the column layout, the row layout and the frame caption.
#include <cstddef>
#include <cstdint>

struct INDEX_WINDOW_LAYOUT {
    static constexpr std::size_t kSize = 60;
    int32_t grid[4] = {1, 1, 223, 17};   // left, top, right, bottom in the window's client
    int32_t up[4] = {224, 1, 242, 9};
    int32_t down[4] = {224, 9, 242, 17};
    int32_t displayMode = 1;             // 1 short, 0 full
    int32_t header = 0;
    int32_t gridLines = 1;

    void Write(unsigned char* out) const;
    // False when fewer than kSize bytes are given.
    bool Read(const unsigned char* in, std::size_t length);
};
