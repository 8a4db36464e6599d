#pragma once
// What the colour tests of the window suites share: a record whose colours differ from every
// built-in colour and from each other, and the colour scheme's way of handing a window new
// colours (the record into the window's block, then the colour-changed message).
#include "core/ColourRecords.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"

#include <QColor>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

namespace kztest {

// Colour i of a distinct record.
inline COLORREF DistinctColour(int i)
{
    return KzRgb(unsigned(11 + i), unsigned(101 + 3 * i), unsigned(201 - 5 * i));
}

template <typename Record>
Record DistinctColours()
{
    static_assert(sizeof(Record) % sizeof(COLORREF) == 0);
    Record r;
    COLORREF c[sizeof(Record) / sizeof(COLORREF)];
    for (std::size_t i = 0; i < sizeof c / sizeof c[0]; ++i)
        c[i] = DistinctColour(int(i));
    std::memcpy(&r, c, sizeof r);
    return r;
}

// Writes `record` into the block of `window` and sends it the colour-changed message. The
// window must have a handle.
template <typename Record>
void ApplyColourRecord(KzWindow& window, IColourWindow& colours, const Record& record)
{
    std::memcpy(colours.ColourBlock(), &record, sizeof record);
    EXPECT_EQ(window.SendMessage(WM_APPLY_COLOURS, 0, 0), 0);
}

inline QColor AsQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

template <typename Record>
bool SameColours(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace kztest
