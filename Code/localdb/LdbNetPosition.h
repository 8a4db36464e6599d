#pragma once
// The net position arithmetic that the client-wise position and the order book's listing share.
#include "localdb/ldb_records.h"

// Whether an order-trade row counts in a net position: trades only (11, and 12 as changed by the
// exchange); the auction book keeps its own.
inline bool LdbOpensPosition(const ldb_order_info& row)
{
    return (row.state == 11 || row.state == 12) && row.book_type != 7;
}

// A trade's value in currency units (the price is in hundredths).
inline double LdbTradeValue(const ldb_order_info& row)
{
    return static_cast<double>(row.trade_price) * static_cast<double>(row.trade_qty) / 100.0;
}

// Adds a trade's quantity and value to the bought (side 1) or sold (side 2) columns of a position
// and their average price (another side adds nothing); the net figures follow.
inline void LdbAddToPosition(ldb_netpos_row& pos, int side, double qty, double value)
{
    if (side == 1)
    {
        pos.bought_qty += qty;
        pos.bought_value += value;
        if (pos.bought_qty != 0)
            pos.avg_buy = pos.bought_value / pos.bought_qty;
    }
    else if (side == 2)
    {
        pos.sold_qty += qty;
        pos.sold_value += value;
        if (pos.sold_qty != 0)
            pos.avg_sell = pos.sold_value / pos.sold_qty;
    }
    pos.net_value = pos.sold_value - pos.bought_value;
    pos.net_qty = pos.bought_qty - pos.sold_qty;
}
