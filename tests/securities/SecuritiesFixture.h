#pragma once
// What the security window tests share: a database that knows a few securities by token.
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace kztest {

class SecuritiesDb : public CRDMDB {
public:
    std::map<int32_t, ldb_security_info> securities;
    std::map<std::string, int16_t> instruments;          // name -> code
    std::map<std::string, ldb_shortdescriptor_info> shortDescriptors[2];
    std::map<int32_t, ldb_market_info> pictures;         // stored market pictures by token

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
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override
    {
        auto it = instruments.find(name);
        if (it == instruments.end())
            return -2;
        *out = ldb_instrument_info{};
        out->instrument_id = it->second;
        std::strncpy(out->instrument_name, name, sizeof out->instrument_name - 1);
        return 0;
    }
    int16_t GetAllInstruments(LdbList<ldb_instrument_info>& out) override
    {
        for (const auto& [name, code] : instruments) {
            auto i = std::make_unique<ldb_instrument_info>();
            i->instrument_id = code;
            std::strncpy(i->instrument_name, name.c_str(), sizeof i->instrument_name - 1);
            out.push_back(std::move(i));
        }
        return 0;
    }
    int16_t GetShortInfoShort(const char* description, ldb_shortdescriptor_info* out, int16_t market) override
    {
        if (market < 0 || market > 1)
            return -2;
        auto it = shortDescriptors[market].find(description);
        if (it == shortDescriptors[market].end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t GetSecurityIndicator(int32_t token, char* indicator) override
    {
        if (!securities.count(token))
            return -2;
        std::memcpy(indicator, "SL", 3);
        return 0;
    }
    int16_t MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out) override
    {
        auto it = pictures.find(key.token);
        if (it == pictures.end())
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
