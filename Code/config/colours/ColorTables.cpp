/*
 * Maps window-kind numbers to the record vectors of COLOR_TABLES and gives bounds-checked access
 * to their records. WithTable holds the one switch from kind to vector; Record, Size and Grow each
 * pass it a generic lambda, so a kind added there becomes reachable through all three. Kinds 0 and
 * 101 are not in the switch: they are single frame colours kept as plain fields and handled before
 * it. Init resets every table and field and then sets each table's starting length.
 */
#include "config/colours/ColorTables.h"

namespace {

// Calls f with the kind's table; false for a kind without one.
template <class Tables, class F>
bool WithTable(Tables& t, int kind, F&& f)
{
    // Tables whose names end in Unused are reached by no kind here, so only Init touches them.
    switch (kind) {
    case 1: f(t.logon); return true;
    case 2: f(t.cmTicker); return true;
    case 3: f(t.zoraTicker); return true;
    case 4: f(t.message); return true;
    case 5: f(t.mbp); return true;
    case 6: f(t.index); return true;
    case 7: f(t.marketWatch); return true;
    case 8: f(t.spreadMbp); return true;
    case 9: f(t.commonInquiry); return true;
    case 10: f(t.fullMessage); return true;
    case 11: f(t.marketInquiry); return true;
    case 12: f(t.mbo); return true;
    case 13: f(t.indexGraph); return true;
    case 20: f(t.order); return true;
    case 21: f(t.spreadOrder); return true;
    case 22: f(t.trade); return true;
    case 28: f(t.outstandingOrders); return true;
    case 30: f(t.snapQuote); return true;
    case 31: f(t.spdOutOrders); return true;
    case 33: f(t.previousTrades); return true;
    case 37: f(t.activityLog); return true;
    case 39: f(t.spdActivityLog); return true;
    case 40: f(t.orderStatus); return true;
    case 41: f(t.spdOrderStatus); return true;
    case 47: f(t.auctionInquiry); return true;
    default: return false;
    }
}

} // namespace

void COLOR_TABLES::Init(std::size_t watches)
{
    *this = COLOR_TABLES{};
    // The reset above empties every vector, so these lengths are the only records a new scheme
    // has, each value-initialised.
    message.resize(3);
    // The market-watch table is sized by the caller, every other table by a fixed count.
    marketWatch.resize(watches);
    mbp.resize(2);
    mbo.resize(2);
    commonInquiry.resize(2);
    logon.resize(2);
    fullMessage.resize(2);
    cmTicker.resize(2);
    zoraTicker.resize(2);
    index.resize(2);
    marketInquiry.resize(2);
    spreadMbp.resize(1);
    indexGraph.resize(1);
    previousTradesUnused.resize(1);
    activityLogUnused.resize(1);
    previousTrades.resize(1);
    activityLog.resize(1);
    spdActivityLog.resize(1);
    orderStatus.resize(1);
    spdOrderStatus.resize(1);
    trade.resize(1);
    spreadOrder.resize(2);
    order.resize(1);
    activityLogUnused2.resize(1);
    auctionInquiry.resize(1);
    outstandingOrders.resize(1);
    outstandingUnused.resize(1);
    spdOutOrders.resize(2);
    snapQuote.resize(1);
    zcycUnused.resize(1);
}

void* COLOR_TABLES::Record(int kind, std::size_t i)
{
    // Kind 0 ignores the index: Record(0, 3) still gives the frame colour.
    if (kind == 0)
        return &m_crFrame;
    if (kind == 101)
        return &m_crFramePicture;
    void* out = nullptr;
    // An index past the table's end gives null rather than growing it; an unknown kind leaves out
    // null.
    WithTable(*this, kind, [&](auto& v) { out = i < v.size() ? static_cast<void*>(&v[i]) : nullptr; });
    return out;
}

const void* COLOR_TABLES::Record(int kind, std::size_t i) const
{
    // The non-const Record only takes addresses and changes nothing, so the const version can
    // delegate to it.
    return const_cast<COLOR_TABLES*>(this)->Record(kind, i);
}

std::size_t COLOR_TABLES::Size(int kind) const
{
    // Reports 1 for the two frame kinds, matching Record's single field.
    if (kind == 0 || kind == 101)
        return 1;
    std::size_t n = 0;
    WithTable(*this, kind, [&](const auto& v) { n = v.size(); });
    return n;
}

void COLOR_TABLES::Grow(int kind, std::size_t count)
{
    WithTable(*this, kind, [&](auto& v) {
        // Never shrinks; for a kind without a table Grow does nothing.
        if (v.size() < count)
            v.resize(count);
    });
}
