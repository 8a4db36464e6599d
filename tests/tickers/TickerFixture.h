#pragma once
// What the ticker and index tests share: a database that knows a few securities and records the
// locks, the index points and the index updates asked of it.
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_marketdata.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kztest {

class TickerDb : public CRDMDB {
public:
    std::map<int32_t, ldb_security_info> securities;
    std::vector<std::string> events;          // "lock", "free", "find <token>"
    std::vector<int> failLockAt;              // lock requests (0-based) that fail
    int lockRequests = 0;
    std::vector<ldb_index_value_info> points;
    int failPointAt = -1;                     // AddIndexValuesToLDB call (0-based) that fails
    int pointCalls = 0;
    std::vector<std::vector<unsigned char>> infoUpdates;
    std::vector<ldb_bcastmap_info> maps;

    ldb_security_info& Add(int32_t token, const char* symbol, const char* series, uint16_t tickerBits)
    {
        ldb_security_info s{};
        s.token = token;
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        std::strncpy(s.series, series, sizeof s.series - 1);
        s.expiry_date = -1;
        s.ticker_selection = tickerBits;
        return securities[token] = s;
    }
    int16_t LDBRecLock(int, const char*, int16_t) override
    {
        events.push_back("lock");
        for (int f : failLockAt)
            if (f == lockRequests) {
                ++lockRequests;
                return -3;
            }
        ++lockRequests;
        return 0;
    }
    int16_t LDBRecFree(int, int16_t) override
    {
        events.push_back("free");
        return 0;
    }
    int16_t GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t) override
    {
        auto it = securities.find(token);
        if (it == securities.end())
            return 1;
        *out = it->second;
        return 0;
    }
    int16_t AddIndexValuesToLDB(ldb_index_value_info record) override
    {
        if (pointCalls++ == failPointAt)
            return -2;
        points.push_back(record);
        return 0;
    }
    int16_t UpdtIndexOnBcast(const unsigned char* message, size_t length) override
    {
        infoUpdates.emplace_back(message, message + length);
        return 0;
    }
    int16_t UpdateBcastMapTable(const ldb_bcastmap_info* record) override
    {
        maps.push_back(*record);
        return 0;
    }
};

} // namespace kztest
