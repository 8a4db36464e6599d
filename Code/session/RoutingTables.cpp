/*
 * Builds three fixed routing tables, looks up a host transaction code in them and posts a private
 * copy of the message to every registered window of each type the code's mask names.
 * BuildRoutingTables fills and sorts the tables once; LookupRoute, DeliverByMask and RouteMessage
 * then read them through FindRouteEntry and ForEachRoutedType. Alongside, a process-wide registry
 * holds each window's ROUTE_FILTER under a mutex with a change counter. Each router keeps a
 * RouteFilterView copy and refreshes it only when that counter has moved. RouteFilterHolder ties
 * one window's published filter to the holder's lifetime.
 */
#include "session/RoutingTables.h"

#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/UtilLog.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <mutex>

namespace {

// Mask of window types of one table.
constexpr u32 T(std::initializer_list<int> types)
{
    // Worked example: T({1, 15}) sets bits 2 and 16, giving 0x10004. Every table uses t % 30, so
    // T({61}) in table 2 sets bit 2, just as T({1}) does in table 0.
    u32 m = 0;
    for (int t : types)
        m |= u32{1} << ((t % 30) + 1);
    return m;
}

// One mask shared by a run of codes. An entry stored with enabled 0 is still found by
// FindRouteEntry but is refused by LookupRoute.
struct Group {
    u32 mask;
    std::initializer_list<int> codes;
    i16 enabled = 1;
};

// Appends one entry per code in the order given and advances *count. Once kRoutingTableSize
// entries are stored, the rest are dropped without notice; sorting happens later, in
// BuildRoutingTables.
void fill(ROUTE_ENTRY* table, i32* count, std::initializer_list<Group> groups)
{
    for (const Group& g : groups) {
        for (int code : g.codes) {
            if (*count >= kRoutingTableSize)
                return;
            table[*count] = ROUTE_ENTRY{static_cast<i16>(code), g.mask, g.enabled};
            ++*count;
        }
    }
}

// Codes a..b inclusive, for the runs of consecutive codes of the message server.
#define KZ_RANGE_2124_2138 2124, 2125, 2126, 2127, 2128, 2129, 2130, 2131, 2132, 2133, 2134, 2135, 2136, 2137, 2138

void fillTable0(ROUTE_ENTRY* t, i32* n)
{
    // Code 1121 is stored disabled here, so table 0 routes nothing for it while table 1 still
    // sends it to type 30.
    fill(t, n, {
        {T({0}), {1121}, 0},
        {T({1}), {1111, 1601, 2301, 2311, 5134, 7203, 7206, 7304, 7306, 7307, 7308, 7309, 7320, 7321, 7324, 18130}},
        {T({1, 15}), {7325, 7326}},
        {T({1, 27}), {6585}},
        {T({1, 5, 24}), {7305, 18720}},
        {T({8}), {1023}},
        {T({9}), {1011}},
        {T({5, 9}), {1021}},
        {T({9, 17}), {1001}},
        {T({5, 27}), {6013, 18120}},
        {T({5, 12, 16, 24}), {7200, 18701}},
        {T({6, 15}), {1201, 7207}},
        {T({8, 16, 24}), {7211}},
        {T({14, 24}), {1131, 7130, 7201, 7202, 18702, 18703}},
        {T({16}), {7208, 18705}},
        {T({16, 27}), {6581}},
        {T({17}), {1772}},
        {T({20}), {1711, 1721, 1731, 1741}},
        {T({20, 27}), {2061}},
        {T({21}), {1723, 1725}},
        {T({22}), {1701}},
        {T({22, 27}), {5439, 5441, 5446, 5561, 5566, 5570}},
        {T({23, 27}), {6511, 6521, 6522, 6531}},
        {T({26}), {9021}},
        {T({26, 27}), {2001, 2003, 2011, 2021, 2081}},
        {T({27}), {2005, 2007, 2008, 2009, 2012, 2023, 2025, 2027, 2029, 2031, 2033, 2035, 2041, 2042, 2044,
                   2071, 2072, 2073, 2074, 2075, 2076, 2077, 2078, 2101, 2103, 2104, 2105, 2107, 2119,
                   KZ_RANGE_2124_2138, 2154, 2155, 2156, 2162, 2170, 2171, 2172, 2173, 2212, 2222, 2231, 2282,
                   2286, 2287, 2288, 2292, 2321, 4001, 4002, 4006, 4007, 4009, 4010, 4501, 4502, 4504, 4505,
                   4506, 4507, 4508, 4509, 4510, 4511, 4512, 5294, 5295, 5428, 5442, 5447, 5483, 5484, 5717,
                   5719, 5720, 5722, 5731, 5733, 6501, 6571, 6583, 6584, 7011, 7021, 7031, 7322, 9002, 9004,
                   9010, 9011, 18724}},
        {T({28}), {1041}},
    });
}

void fillTable1(ROUTE_ENTRY* t, i32* n)
{
    // The mask-0 entry lets LookupRoute succeed for 7200 and 18701, but ForEachRoutedType stops at
    // once, so table 1 adds no posts for them.
    fill(t, n, {
        {0, {7200, 18701}}, // found, delivered nowhere
        {T({30}), {1121}},
        {T({31}), {1241}},
        {T({32}), {1071, 1078}},
        {T({33}), {1061, 1141}},
        {T({35}), {1101}},
        {T({36}), {1776}},
        {T({37}), {1051}},
        {T({40}), {1031}},
        {T({42}), {1021, 1062, 1821, 1824, 1827, 1833, 1836, 1901, 1992, 1993, 5294, 6013, 7305, 18201, 18720}},
        {T({42, 47}), {6581}},
        {T({44}), {1001}},
        {T({45}), {1171}},
        {T({46}), {2101, 2104, 5303, 5305, 5719}},
        {T({47}), {1091, 6582}},
        {T({49}), {1301, 7211}},
        {T({50}), {1073, 7205}},
        {T({51}), {1064, 5111, 5113, 5115}},
        {T({51, 52}), {5733}},
        {T({51, 54}), {5731}},
        {T({52}), {5134, 5722}},
        {T({52, 54}), {5127}},
        {T({53}), {5123, 5125, 5717}},
        {T({54}), {5129, 5720}},
        {T({55}), {1783, 1785}},
        {T({56}), {4006, 4007, 4009, 4010}},
        {T({56, 57}), {4001, 4002}},
        {T({57}), {9021}},
        {T({58}), {7202, 18703}},
        {T({59}), {7208, 18705}},
        {u32{1} << 31, {5297}}, // type 60 through the last bit of this table
    });
}

void fillTable2(ROUTE_ENTRY* t, i32* n)
{
    // T({61}) sets bit 2, which in this table stands for type 30*2 + 2 - 1 = 61, the best prices'
    // helper.
    fill(t, n, {
        {T({61}), {7208, 18705}},
        {T({63}), {5127, 5585, 5724}},
        {T({66}), {5136, 5323, 5741}},
        {T({67}), {5117, 5119, 5428}},
    });
}

} // namespace

// Clears every slot and count first, so a repeated build starts empty. It then sorts each filled
// prefix by code; the binary search in FindRouteEntry depends on this order and on no code
// standing twice in a table.
void BuildRoutingTables(ROUTING_TABLE* tables, i32* counts)
{
    for (int t = 0; t < kRoutingTableCount; ++t) {
        std::fill(std::begin(tables[t]), std::end(tables[t]), ROUTE_ENTRY{});
        counts[t] = 0;
    }
    fillTable0(tables[0], &counts[0]);
    fillTable1(tables[1], &counts[1]);
    fillTable2(tables[2], &counts[2]);
    for (int t = 0; t < kRoutingTableCount; ++t)
        std::sort(tables[t], tables[t] + counts[t],
                  [](const ROUTE_ENTRY& a, const ROUTE_ENTRY& b) { return a.code < b.code; });
}

const ROUTE_ENTRY* FindRouteEntry(const ROUTE_ENTRY* table, i32 count, i16 code)
{
    if (!table || count <= 0)
        return nullptr;
    // Clamped so that a count larger than the array cannot take the search past its 200 entries.
    count = std::min<i32>(count, kRoutingTableSize);
    const ROUTE_ENTRY* end = table + count;
    // lower_bound gives the first entry whose code is not below the wanted one; only an exact
    // match is returned.
    const ROUTE_ENTRY* it = std::lower_bound(table, end, code,
                                             [](const ROUTE_ENTRY& e, i16 c) { return e.code < c; });
    return it != end && it->code == code ? it : nullptr;
}

int RoutingTableIndexOf(int windowType)
{
    // Integer division truncates toward zero, so types -29..-1 also give table 0, while type 65
    // gives table 2.
    const int t = windowType / 30;
    return t >= 0 && t < kRoutingTableCount ? t : 0;
}

u32 RoutingMaskOf(int windowType)
{
    const int t = RoutingTableIndexOf(windowType);
    // Example: type 45 gives table 1 and shift 45 - 30 + 1 = 16, which ForEachRoutedType turns
    // back into 30 + 16 - 1 = 45. Adding 32 before the second modulo keeps the shift in 0..31 even
    // when the difference is negative, so the shift stays defined.
    const int shift = ((windowType - 30 * t + 1) % 32 + 32) % 32;
    return u32{1} << shift;
}

// --- Windows that show one security ------------------------------------------------------------

namespace {

// A message of one of the filter's codes, of a market it judges by.
bool judges(const ROUTE_FILTER& filter, i16 code, int market)
{
    // Markets outside 0 and 1 are never judged, which also keeps filter.market[market] in bounds
    // for both callers.
    return (market == 0 || market == 1) && (code == filter.codes[0] || code == filter.codes[1]);
}

} // namespace

bool RouteFilterLeavesOut(const ROUTE_FILTER& filter, i16 code, int market, const u8* message, int size)
{
    if (!message || !judges(filter, code, market))
        return false;
    const ROUTE_FILTER::Market& m = filter.market[market];
    if (size < int(m.minSize))
        return false;
    if (!m.byToken)
        return true;
    // The four token bytes must lie inside the message. With tokenAt 10 the message needs at least
    // 14 bytes, so a 13-byte message is delivered unjudged.
    if (int(m.tokenAt) + 4 > size)
        return false;
    const u8* p = message + m.tokenAt;
    // Read big-endian byte by byte, so the comparison does not depend on host byte order or
    // alignment.
    const u32 token = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
    return token != filter.token;
}

bool RouteFilterHandsOver(const ROUTE_FILTER& filter, i16 code, int market, int size)
{
    if (!filter.throughHelper || !judges(filter, code, market))
        return false;
    const ROUTE_FILTER::Market& m = filter.market[market];
    // Repeats the size tests of RouteFilterLeavesOut: only a message long enough to have had its
    // token compared goes to the helper, and a short one reaches the window directly.
    return m.byToken && size >= int(m.minSize) && size >= int(m.tokenAt) + 4;
}

namespace {

// changes starts at 1 while RouteFilterView::m_at starts at 0, so a view's first Refresh always
// copies.
struct FilterRegistry {
    std::mutex lock;
    std::vector<std::pair<HWND, ROUTE_FILTER>> filters;
    // Changed under the lock after each change; a router that reads a new value takes a copy.
    std::atomic<std::uint64_t> changes{1};
};

FilterRegistry& filterRegistry()
{
    // Never destroyed: a window that ends while the process exits still withdraws its filter.
    static FilterRegistry* registry = new FilterRegistry;
    return *registry;
}

void replaceFilter(HWND window, const ROUTE_FILTER* filter)
{
    // A null window is ignored, so nothing is ever stored under a null handle.
    if (!window)
        return;
    FilterRegistry& r = filterRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = std::find_if(r.filters.begin(), r.filters.end(), [&](const auto& e) { return e.first == window; });
    // A filter replaces the window's entry or appends a new one, and a null filter erases it.
    // Clearing a window that has no entry returns before the counter moves, so views do not
    // recopy.
    if (filter && it != r.filters.end())
        it->second = *filter;
    else if (filter)
        r.filters.emplace_back(window, *filter);
    else if (it != r.filters.end())
        r.filters.erase(it);
    else
        return;
    // Bumped while the lock is held, so a view that sees the new value and then takes the lock
    // copies a list that already includes this change.
    r.changes.fetch_add(1, std::memory_order_release);
}

} // namespace

void SetRouteFilter(HWND window, const ROUTE_FILTER& filter) { replaceFilter(window, &filter); }
void ClearRouteFilter(HWND window) { replaceFilter(window, nullptr); }

void RouteFilterView::Refresh()
{
    FilterRegistry& r = filterRegistry();
    // Fast path: a single acquire load and no lock when nothing has changed since the last copy.
    if (r.changes.load(std::memory_order_acquire) == m_at)
        return;
    std::lock_guard<std::mutex> hold(r.lock);
    m_filters.clear();
    for (const auto& [window, filter] : r.filters)
        m_filters.push_back(Entry{window, filter});
    // Read under the lock, where no change can happen, so m_at matches exactly the list just
    // copied.
    m_at = r.changes.load(std::memory_order_relaxed);
}

const ROUTE_FILTER* RouteFilterView::Find(HWND window) const
{
    // Linear search over the copy, which holds one entry per window that has a filter.
    for (const Entry& e : m_filters)
        if (e.window == window)
            return &e.filter;
    return nullptr;
}

void RouteFilterHolder::Set(HWND window, const ROUTE_FILTER& filter)
{
    // Moving the holder to another window first withdraws the old window's filter, so one holder
    // never leaves two filters published.
    if (m_bSet && m_hWnd != window)
        ClearRouteFilter(m_hWnd);
    m_hWnd = window;
    // A null window publishes nothing and leaves m_bSet false, after any earlier filter has been
    // withdrawn.
    m_bSet = window != nullptr;
    if (window)
        SetRouteFilter(window, filter);
}

void RouteFilterHolder::SetNone(HWND window)
{
    // Withdraws only what this holder published; m_hWnd still records the new window, so IsFor
    // answers for it.
    if (m_bSet)
        ClearRouteFilter(m_hWnd);
    m_hWnd = window;
    m_bSet = false;
}

// --- Delivery through the session's registry ----------------------------------------------

namespace {

// The one place where a routed message leaves the routing: a private copy for one window.
u32 deliverCopy(HWND window, u16 value, const void* data, i16 size)
{
    static CUtilBlocks blocks; // WM_DATA_BLOCK charges no credit, so a private helper serves
    return blocks.PostBlockToWindow(window, static_cast<u16>(WM_DATA_BLOCK), value, data, size);
}

} // namespace

const ROUTE_ENTRY* CAppSession::LookupRoute(int table, i16 code) const
{
    if (table < 0 || table >= kRoutingTableCount)
        return nullptr;
    const ROUTE_ENTRY* e = FindRouteEntry(m_RoutingTables[table], m_nRoutingCount[table], code);
    // A disabled entry counts as absent.
    return e && e->enabled == 1 ? e : nullptr;
}

int CAppSession::DeliverByMask(int table, u32 mask, u16 value, const void* data, i16 size) const
{
    int posted = 0;
    ForEachRoutedType(table, mask, [&](int type) {
        // Types at or beyond kWindowTypeCount are skipped before GetRegisteredHandles is asked
        // about them.
        if (type >= kWindowTypeCount)
            return;
        // The handles are taken under the lock and posted to without it; a window that died
        // meanwhile refuses the post and its copy is freed by the poster.
        for (HWND h : GetRegisteredHandles(type))
            posted += static_cast<int>(deliverCopy(h, value, data, size));
    });
    // The number of copies posted across all types in the mask; 0 when no registered window took
    // one.
    return posted;
}

int CAppSession::RouteMessage(i16 code, u16 value, const void* data, i16 size) const
{
    int posted = 0;
    // Every table is consulted and their posts are summed, so a code listed in several tables
    // reaches each; for example, 7208 goes to types 16, 59 and 61.
    for (int t = 0; t < kRoutingTableCount; ++t)
        if (const ROUTE_ENTRY* e = LookupRoute(t, code))
            posted += DeliverByMask(t, e->mask, value, data, size);
    return posted;
}

int CAppSession::RouteMessageLogged(i16 code, u16 value, const void* data, i16 size, u32 packetCount) const
{
    const int posted = RouteMessage(code, value, data, size);
    // Logged only when no window at all took a copy: the code was absent, disabled or masked to
    // nothing, or every window refused the post.
    if (posted == 0)
        UtilLog::WriteAppLog(QString::asprintf("Route faild: TCode - %d, Pckt Count:%u", static_cast<int>(code),
                                              static_cast<unsigned>(packetCount)));
    return posted;
}
