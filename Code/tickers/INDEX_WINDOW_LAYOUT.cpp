/*
 * Converts the layout record to and from its 60-byte form of fifteen little-endian 32-bit numbers.
 * EachField fixes one field order for both directions: the grid, up and down rectangles four
 * numbers each, then display mode, header and grid lines. Write and Read therefore always agree.
 */
#include "tickers/INDEX_WINDOW_LAYOUT.h"

namespace {
// The fields in record order.
template <typename Layout, typename F>
void EachField(Layout& l, F f)
{
    for (auto* rect : {l.grid, l.up, l.down})
        for (int i = 0; i < 4; ++i)
            f(rect[i]);
    f(l.displayMode);
    f(l.header);
    f(l.gridLines);
}
} // namespace

void INDEX_WINDOW_LAYOUT::Write(unsigned char* out) const
{
    std::size_t at = 0;
    EachField(*this, [&](const int32_t& v) {
        // Going through uint32_t keeps the shifts well defined for negative numbers.
        const uint32_t u = uint32_t(v);
        for (int b = 0; b < 4; ++b)
            out[at++] = static_cast<unsigned char>(u >> (8 * b));
    });
}

bool INDEX_WINDOW_LAYOUT::Read(const unsigned char* in, std::size_t length)
{
    // A null or short block returns false before any field changes, so the record keeps its
    // previous values.
    if (!in || length < kSize)
        return false;
    std::size_t at = 0;
    EachField(*this, [&](int32_t& v) {
        uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= uint32_t(in[at++]) << (8 * b);
        v = int32_t(u);
    });
    return true;
}
