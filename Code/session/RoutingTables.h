#pragma once
// The routing tables: which window types want each host transaction code.
// Table t covers window types 30*t .. 30*t+29; in an entry's mask, bit b (1..31) stands for
// window type 30*t + b - 1 and bit 0 is never used. Each table is sorted by code (signed
// 16-bit) and no code stands twice in one table, so a binary search finds it.
#include "platform/KzTypes.h"

struct ROUTE_ENTRY {
    i16 code = 0;
    u32 mask = 0;
    i16 enabled = 0; // 1 = the entry routes
};

inline constexpr int kRoutingTableCount = 3;
inline constexpr int kRoutingTableSize = 200;

using ROUTING_TABLE = ROUTE_ENTRY[kRoutingTableSize];

// Fills the three tables with the fixed contents, sets their counts and sorts them.
void BuildRoutingTables(ROUTING_TABLE* tables, i32* counts);

// Binary search over the first `count` entries of a sorted table; null when the code is absent.
// A found entry may be disabled: the caller tests `enabled`.
const ROUTE_ENTRY* FindRouteEntry(const ROUTE_ENTRY* table, i32 count, i16 code);

// Window type -> table index (type / 30, 0 beyond the third table) and mask bit.
int RoutingTableIndexOf(int windowType);
u32 RoutingMaskOf(int windowType);

// Calls fn(windowType) for every bit of `mask` from bit 1 upwards, in table `table`.
template <class Fn>
void ForEachRoutedType(int table, u32 mask, Fn&& fn)
{
    for (int b = 1; b < 32; ++b) {
        if ((mask >> b) == 0)
            break;
        if (mask & (u32{1} << b))
            fn(30 * table + b - 1);
    }
}
