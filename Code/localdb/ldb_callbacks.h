#pragma once
// What the list operations hand each row to: the filters and display objects of the windows
// that call them. The windows implement these; the database only walks and counts.
#include "localdb/ldb_records.h"

#include <cstdint>
#include <string>
#include <vector>

// One line block of the full message window (four lines, times, sequence, the line at which the
// wanted count was met or -1, the line count).
struct MessageData
{
    std::string lines[4];
    uint32_t logTime = 0;
    uint32_t seqLow = 0;
    uint32_t seqHigh = 0;
    int mark = -1;
    int lineCount = 0;
};

// A 72-byte display row of the outstanding-orders window.
struct OSOrderDisplayRow
{
    char bytes[72];
};

// The outstanding-orders model of the lending market.
class IOutstandingOrdersFilter
{
public:
    virtual ~IOutstandingOrdersFilter() = default;
    // 1 shows the row. May set *stop, or rewrite restartKey and set *restart.
    virtual int MatchOrderByFilter(ldb_price_order_key* restartKey, const ldb_order_info& row, int side,
                                   int* restart, int* stop, int mode) = 0;
    virtual void AddOrderRow(const ldb_order_info& row, int side, std::vector<OSOrderDisplayRow>& list) = 0;
    // 1 counts the row; 0 with *stop set ends the walk.
    virtual int AddToTotals(const ldb_price_order_key& key, const ldb_order_info& row, int* stop) = 0;
    // 0 when the row is a current open order of another security that passes the filters.
    virtual int IsOrderExcluded(const ldb_price_order_key& key, const ldb_order_info& row) = 0;
};

// The activity log's row test: 1 accept, 2 end of the walk, anything else skips.
class IActivityRowFilter
{
public:
    virtual ~IActivityRowFilter() = default;
    virtual int TestRow(ldb_order_info row, const unsigned char (&key)[64]) = 0;
    virtual void MovePosition(int delta) = 0;
    virtual void SetRowCount(int count) = 0;
};

// The previous-trades display object: its key, direction and row count, a row handler and one
// end handler per mode (0 to 5). Handlers answer 1 to end, 3 to restart from a rewritten key.
class IPrevTradesDisplay
{
public:
    virtual ~IPrevTradesDisplay() = default;
    virtual ldb_trade_list_key& Key() = 0;
    virtual int Direction() const = 0;
    virtual int RowCount() const = 0;
    virtual int OnRow(const ldb_order_info& row, int mode) = 0;
    virtual int OnEnd(int mode, ldb_order_info& buffer) = 0;
};

// Trade totals by side, with the window's filter.
class ITradeTotals
{
public:
    virtual ~ITradeTotals() = default;
    virtual bool Accept(const unsigned char (&key)[44], const ldb_order_info& row) = 0;
    int32_t buyQty = 0;
    double buyValue = 0;
    double buyAverage = 0;
    int32_t buyCount = 0;
    int32_t sellQty = 0;
    double sellValue = 0;
    double sellAverage = 0;
    int32_t sellCount = 0;
};

// The 94-byte security descriptor that GetNewSecurityZORA fills.
struct ldb_security_descriptor
{
    char bytes[94];
};
