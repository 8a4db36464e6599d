/*
 * Stands in for the local database with maps and vectors that a test fills beforehand. Each read
 * override looks its key up, copies the stored record out and returns ldb::kOk, or returns
 * ldb::kNotFound when nothing matches. Two reads also log the arguments they were given
 * (numberKinds, offlineCalls), so a test can check what the caller asked for. The order-number and
 * trade-number reads also require the key's marker to be 1 and 2 respectively, so a key built for
 * the other index is not found even when its number is stored.
 */
#pragma once
// The stored orders and trades the slip engine and the offline print dialog read.
#include "localdb/CRDMDB.h"

#include <map>
#include <memory>
#include <vector>

namespace kztest {

class SlipDbSpy : public CRDMDB {
public:
    std::map<double, ldb_order_info> ordersByNumber;   // key B: the order
    std::map<int32_t, ldb_order_info> ordersByTrade;   // key Z: by trade number
    // Every record GetAllTrdInfo hands back for a trade number; the caller's vector is replaced as
    // a whole.
    std::map<int32_t, std::vector<ldb_order_info>> tradeSides;
    std::vector<double> numbers;
    std::vector<ldb_order_info> offline;
    struct OfflineCall {
        int confirmation, modification, cancellation, rejection, kind, dbIndex;
        double lowest, highest;
    };
    std::vector<OfflineCall> offlineCalls;
    std::vector<int> numberKinds;

    int16_t ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t) override
    {
        auto it = ordersByNumber.find(key->order_no);
        if (it == ordersByNumber.end() || key->marker != 1)
            return ldb::kNotFound;
        *out = it->second;
        return ldb::kOk;
    }
    int16_t ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t) override
    {
        auto it = ordersByTrade.find(key->trade_no);
        if (it == ordersByTrade.end() || key->marker != 2)
            return ldb::kNotFound;
        *out = it->second;
        return ldb::kOk;
    }
    int16_t GetAllTrdInfo(const ldb_trade_key* key, std::vector<ldb_order_info>& out, int16_t) override
    {
        auto it = tradeSides.find(key->trade_no);
        if (it == tradeSides.end())
            return ldb::kNotFound;
        out = it->second;
        return ldb::kOk;
    }
    // The kind is only logged: every call gets the same numbers back, whatever kind is asked for.
    int16_t GetAllOrderTradeNum(std::vector<double>& out, int kind, int16_t) override
    {
        numberKinds.push_back(kind);
        out = numbers;
        return ldb::kOk;
    }
    // The filter arguments are logged but not applied, so every record in offline is returned on
    // every call.
    int16_t ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification,
                                     int cancellation, int rejection, int kind, int16_t dbIndex, double lowest,
                                     double highest) override
    {
        offlineCalls.push_back({confirmation, modification, cancellation, rejection, kind, dbIndex, lowest, highest});
        for (const ldb_order_info& r : offline)
            out.push_back(std::make_unique<ldb_order_info>(r));
        // The records are appended to out, so the status also counts records that were already in
        // out before the call.
        return out.empty() ? ldb::kNotFound : ldb::kOk;
    }
};

} // namespace kztest
