#pragma once
// The routing tables: which window types want each host transaction code.
// Table t covers window types 30*t .. 30*t+29; in an entry's mask, bit b (1..31) stands for
// window type 30*t + b - 1 and bit 0 is never used. Each table is sorted by code (signed
// 16-bit) and no code stands twice in one table, so a binary search finds it.
#include "platform/KzTypes.h"

#include <cstdint>
#include <vector>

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

// --- Windows that show one security ------------------------------------------------------------
//
// A window that shows one security of a broadcast every security has (depth) passes over the
// others unread. It says so here, and the network window leaves those messages out before it
// copies them: a flood of depth then costs the window's thread nothing. Only messages without an
// error code, of market 0 or 1 and of the filter's codes are judged; every other message still
// reaches the window, which decides as before.
struct ROUTE_FILTER {
    i16 codes[2] = {};       // the broadcasts judged
    u32 token = 0;           // the security wanted, as the message carries it (big-endian)
    struct Market {
        bool byToken = false; // false: none of the market's judged messages is wanted
        u16 tokenAt = 0;      // where the token stands
        u16 minSize = 0;      // a shorter message is delivered: the window reports or drops it
    } market[2];
    // The judged messages the window wants go to it through the best prices' helper (window type
    // 61), queued behind the best prices sent before them: a window that compares each message
    // with what the one before left on screen then sees them in the order they were sent, whether
    // they come slowly or in a burst. Without a helper they are delivered as usual.
    bool throughHelper = false;
};

// True when `filter` leaves the message out. `message` holds `size` bytes, has no error code
// and belongs to `market` (the low byte of the routed value).
bool RouteFilterLeavesOut(const ROUTE_FILTER& filter, i16 code, int market, const u8* message, int size);

// True when a message that `filter` does not leave out goes to the window through the helper:
// whole messages of the filter's codes and judged markets only (a short one still reaches the
// window directly, which reports it).
bool RouteFilterHandsOver(const ROUTE_FILTER& filter, i16 code, int market, int size);

// Sets or replaces the filter of `window`; ClearRouteFilter makes it receive everything again.
// Any message routed after the call returns is judged by the new filter.
void SetRouteFilter(HWND window, const ROUTE_FILTER& filter);
void ClearRouteFilter(HWND window);

// A router's copy of the filters, taken again only when one has changed (one atomic load).
class RouteFilterView {
public:
    void Refresh();
    bool Empty() const { return m_filters.empty(); }
    // The filter of `window`, or null.
    const ROUTE_FILTER* Find(HWND window) const;

private:
    struct Entry {
        HWND window;
        ROUTE_FILTER filter;
    };
    std::uint64_t m_at = 0;
    std::vector<Entry> m_filters;
};

// A window's filter: Set replaces it, SetNone withdraws it, and it goes with its holder. A window
// without a handle gets nothing to filter: a null window publishes nothing.
class RouteFilterHolder {
public:
    RouteFilterHolder() = default;
    ~RouteFilterHolder() { SetNone(nullptr); }
    RouteFilterHolder(const RouteFilterHolder&) = delete;
    RouteFilterHolder& operator=(const RouteFilterHolder&) = delete;
    void Set(HWND window, const ROUTE_FILTER& filter);
    // `window` receives every message again.
    void SetNone(HWND window);
    // True once Set or SetNone has spoken for `window` (not null).
    bool IsFor(HWND window) const { return window && window == m_hWnd; }

private:
    HWND m_hWnd = nullptr;
    bool m_bSet = false;
};
