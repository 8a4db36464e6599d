/*
 * Stands in for the local database reader: the constructor installs this object as the reader and
 * the destructor removes it, so a test fills the public maps and vectors with its fake records and
 * then calls the code under test while the fake is alive. Each lookup fills its output and returns
 * 0 on a hit, or returns -2 when nothing matches, except the multi-security selection, which
 * returns 0 even when it finds nothing. The two security lookups also append every key they are
 * asked for to lastKeys, so a test can check what the code searched for.
 */
#pragma once
// An in-memory stand-in for the local database reads of the core utilities.
#include "localdb/CoreRecordReader.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class FakeRecordReader : public CoreRecordReader
{
public:
    FakeRecordReader() { Install(this); }
    ~FakeRecordReader() override { Install(nullptr); }

    std::map<std::string, std::string> instruments;   // "symbol|series" -> instrument name
    std::map<double, ldb_order_info> orders;
    std::vector<ldb_security_info> securities;        // matched on instrument, symbol, expiry, strike, option
    std::map<int32_t, int32_t> assetTokens;           // contract -> underlying
    std::map<int32_t, int32_t> indexValues;           // index token -> value in hundredths
    std::map<int32_t, int32_t> marketPrices;          // token -> last traded price in hundredths
    std::map<std::string, int16_t> instrumentIds;
    std::vector<ldb_security_key> lastKeys;

    int16_t GetInstrument(const ldb_symbol_series_key& key, char* name) override
    {
        // Looks up "symbol|series"; at most 7 characters of the name are copied.
        const auto it = instruments.find(std::string(key.symbol) + "|" + key.series);
        if (it == instruments.end())
            return -2;
        std::strncpy(name, it->second.c_str(), 7);
        return 0;
    }
    int16_t ReadOrderTradeIndexB(const ldb_order_key& key, ldb_order_info* out) override
    {
        const auto it = orders.find(key.order_no);
        // Only marker 1 finds an order; any other marker returns -2 even for a stored order
        // number.
        if (key.marker != 1 || it == orders.end())
            return -2;
        *out = it->second;
        return 0;
    }
    // The strike price is compared only when withStrike is set; the selection below ignores it.
    static bool Matches(const ldb_security_key& k, const ldb_security_info& s, bool withStrike)
    {
        return std::strcmp(k.instrument_name, s.instrument_name) == 0 && std::strcmp(k.symbol, s.symbol) == 0
               && k.expiry_date == s.expiry_date && std::strcmp(k.option_type, s.option_type) == 0
               && (!withStrike || k.strike_price == s.strike_price);
    }
    int16_t IsValidSecurity(const ldb_security_key& key, ldb_security_info* out) override
    {
        // Recorded before matching, so keys that find nothing are kept too.
        lastKeys.push_back(key);
        for (const auto& s : securities)
            if (Matches(key, s, true)) {
                *out = s;
                // The first match in vector order wins.
                return 0;
            }
        return -2;
    }
    int16_t GetMultipleSecBySelection(const ldb_security_key& key, std::vector<ldb_security_info>& out) override
    {
        lastKeys.push_back(key);
        // Cleared first, so out holds only this selection's results.
        out.clear();
        // An empty symbol selects every security of the instrument, in the vector's order
        // (the tests list them in contract order), as the database's prefix match does.
        for (const auto& s : securities)
            if (key.symbol[0] == '\0' ? std::strcmp(key.instrument_name, s.instrument_name) == 0
                                       : Matches(key, s, false))
                out.push_back(s);
        return 0;
    }
    int16_t GetSecurityAssetToken(int32_t token, ldb_security_info* out) override
    {
        const auto it = assetTokens.find(token);
        if (it == assetTokens.end())
            return -2;
        // Only token and asset_token are written; the rest of out is left as the caller had it.
        out->token = token;
        out->asset_token = it->second;
        return 0;
    }
    int16_t GetSpotFromToken(int32_t token, ldb_index_info* out) override
    {
        const auto it = indexValues.find(token);
        if (it == indexValues.end())
            return -2;
        // Only current_index is written.
        out->current_index = it->second;
        return 0;
    }
    int16_t GetMarketInfo(int32_t token, ldb_market_info* out) override
    {
        const auto it = marketPrices.find(token);
        if (it == marketPrices.end())
            return -2;
        // Only last_traded_price is written.
        out->last_traded_price = it->second;
        return 0;
    }
    int16_t GetInstrumentInfo(const char* name, ldb_instrument_info* out) override
    {
        const auto it = instrumentIds.find(name);
        if (it == instrumentIds.end())
            return -2;
        // Only instrument_id is written.
        out->instrument_id = it->second;
        return 0;
    }
};
