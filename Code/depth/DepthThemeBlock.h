#pragma once
// The theme block of a depth window (market by price, market by order): four u32 flags (buy
// header, sell header, grid lines, highlight), then three zero-ended texts (buy layout, sell
// layout, caption).
#include "platform/KzTypes.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace depth {

// Allocates the block with std::malloc (the theme code frees it with std::free) into *block;
// returns its size, 0 when it would not fit the 16-bit size or memory is short.
u16 WriteThemeBlock(void** block, const uint32_t (&flags)[4], const QString& buy, const QString& sell,
                    const QString& caption);

// Reads a block of at least 16 bytes: the flags, and as many of the three texts as start inside
// it (none read past its end; a text without its zero runs to the end). Returns how many texts
// started inside the block; `texts` beyond that are left as they were.
int ReadThemeBlock(const char* block, std::size_t length, uint32_t (&flags)[4], QString* const (&texts)[3]);

} // namespace depth
