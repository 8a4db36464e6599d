#pragma once
// The order as the order status window shows it, and one trade row of it.
#include "localdb/ldb_records.h"

#include <cstdint>

struct ORDER_STATUS_RECORD
{
    uint16_t UserType = 0; // user type of the market's logged-on user
    uint16_t Market = 0;   // 0 capital market, 1 lending market: chooses amount formatting and database
    char align4[4] = {};
    ldb_order_info order{};
};
static_assert(sizeof(ORDER_STATUS_RECORD) == 304);

struct ORDER_STATUS_ACTIVITY_REC
{
    uint32_t TradeNo = 0;
    uint32_t TradeQty = 0;
    int32_t TradePrice = 0;
    uint8_t ActivityKey[8] = {}; // the host's key of the row, as received; zero for stored trades
    uint32_t TradeTime = 0;
    uint8_t TradeTag[5] = {};    // as received; not shown
};
