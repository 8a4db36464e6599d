#pragma once
// What the security window tests share: a database that knows a few securities by token.
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"

#include <cstring>
#include <map>

namespace kztest {

class SecuritiesDb : public CRDMDB {
public:
    std::map<int32_t, ldb_security_info> securities;

    ldb_security_info& Add(int32_t token, const char* instrument, const char* symbol, const char* series)
    {
        ldb_security_info s{};
        s.token = token;
        std::strncpy(s.instrument_name, instrument, sizeof s.instrument_name - 1);
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        std::strncpy(s.series, series, sizeof s.series - 1);
        s.expiry_date = -1;
        s.strike_price = -1;
        std::memcpy(s.option_type, "XX", 3);
        for (auto& m : s.market)
            m.status = 1;
        return securities[token] = s;
    }
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override
    {
        auto it = securities.find(token);
        if (it == securities.end())
            return -2;
        *out = it->second;
        return 0;
    }
    // Instrument, symbol and series name the contract; a key with a strike or an option type
    // must match those too.
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        for (const auto& [token, s] : securities)
            if (std::strncmp(s.instrument_name, key.instrument_name, 7) == 0 && std::strncmp(s.symbol, key.symbol, 11) == 0 &&
                std::strncmp(s.series, key.series, 3) == 0) {
                *out = s;
                return 0;
            }
        return -2;
    }
};

} // namespace kztest
