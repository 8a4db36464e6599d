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
    // Keyed by token, so every walk over it (selection, full listing, portfolio) yields securities
    // in ascending token order.
    std::map<int32_t, ldb_security_info> securities;
    std::vector<std::string> events;          // "lock", "free", "find <token>"
    // Each entry is compared with the running request count, so {1} makes only the second lock
    // fail; the count still advances on failure, so the next lock succeeds.
    std::vector<int> failLockAt;              // lock requests (0-based) that fail
    int lockRequests = 0;
    std::vector<ldb_index_value_info> points;
    // At -1 no call can fail, because pointCalls starts at 0 and only grows.
    int failPointAt = -1;                     // AddIndexValuesToLDB call (0-based) that fails
    int pointCalls = 0;
    // A byte-for-byte copy of each message handed to UpdtIndexOnBcast, one element per call.
    std::vector<std::vector<unsigned char>> infoUpdates;
    std::vector<ldb_bcastmap_info> maps;
    std::map<std::string, int32_t> indexCloses;                                   // name -> previous close
    std::map<std::string, std::vector<std::pair<float, int64_t>>> indexValues;    // name -> stored points
    // Name to token; ReadIndexInfo looks it up by name, GetIndexInfo by token.
    std::map<std::string, int32_t> indexTokens;

    // The record starts zeroed and the copies stop one byte short of each field, so symbol and
    // series always end in a terminator. A second Add with the same token replaces the whole
    // record. The reference returned points into the map, so a caller can go on filling fields of
    // the stored security.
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
    // The event is logged before the failure check, so a failing lock still shows as "lock" in the
    // sequence.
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
    int securityReads = 0;
    // Every read is counted, found or not; an unknown token returns 1 and leaves *out untouched.
    int16_t GetSecInfobLock(int32_t token, ldb_security_info* out, int32_t) override
    {
        ++securityReads;
        auto it = securities.find(token);
        if (it == securities.end())
            return 1;
        *out = it->second;
        return 0;
    }
    int16_t AddIndexValuesToLDB(ldb_index_value_info record) override
    {
        // Post-increment compares the count before this call: with failPointAt 0 the first call
        // fails, its record is dropped, and later calls succeed.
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
    // The count is written even when the table is empty, so a caller sees 0 alongside the -2.
    int16_t GetAllIndex(std::map<std::string, int32_t>& out, int16_t* count) override
    {
        out = indexCloses;
        if (count)
            *count = int16_t(out.size());
        return out.empty() ? -2 : 0;
    }
    int16_t GetIndexData(const char* indexName28, std::vector<std::pair<float, int64_t>>& points, int* count) override
    {
        auto it = indexValues.find(indexName28);
        // An unknown name and a name stored with no points both end as an empty list and -2.
        points = it == indexValues.end() ? std::vector<std::pair<float, int64_t>>{} : it->second;
        if (count)
            *count = int(points.size());
        return points.empty() ? -2 : 0;
    }
    int16_t ReadIndexInfo(const char* indexName24, LdbList<ldb_index_info>& out) override
    {
        auto it = indexTokens.find(indexName24);
        if (it == indexTokens.end())
            return -2;
        // Appends one zero-initialised record carrying the token and the name truncated to leave a
        // terminator.
        auto rec = std::make_unique<ldb_index_info>();
        rec->token = it->second;
        std::strncpy(rec->index_name, it->first.c_str(), sizeof rec->index_name - 1);
        out.push_back(std::move(rec));
        return 0;
    }
    int16_t GetIndexInfo(int32_t token, ldb_index_info* out) override
    {
        // A linear scan in name order, so if two names share a token the alphabetically first one
        // is returned.
        for (const auto& [name, t] : indexTokens)
            if (t == token) {
                *out = ldb_index_info{};
                out->token = t;
                std::strncpy(out->index_name, name.c_str(), sizeof out->index_name - 1);
                return 0;
            }
        return -2;
    }
    // The deletion of stale index information: each call, the names of the rows whose flag is
    // not 1, read as the database reads a row (name at the start, flag at byte 103).
    std::vector<std::vector<std::string>> deletions;
    int16_t DeleteInvalidIndexInfoData(std::vector<INDEX_DATA*>& rows) override
    {
        std::vector<std::string> names;
        for (INDEX_DATA* row : rows) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(row);
            int32_t flag = 0;
            std::memcpy(&flag, bytes + 103, sizeof flag);
            if (flag != 1)
                names.emplace_back(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 21));
        }
        // Pushed even when empty, so deletions holds one list per call.
        deletions.push_back(names);
        return 0;
    }
    int writes = 0;
    std::vector<ldb_index_info> indexInfo;
    std::map<uint32_t, int32_t> openInterest;
    int16_t ReadAllIndexInfo(std::vector<ldb_index_info>& out) override
    {
        out = indexInfo;
        return out.empty() ? -2 : 0;
    }
    int16_t GetOIInfo(uint32_t token, ldb_oi_info* out) override
    {
        auto it = openInterest.find(token);
        if (it == openInterest.end())
            return -2;
        *out = ldb_oi_info{};
        out->token = token;
        out->current_oi = it->second;
        return 0;
    }
    std::vector<ldb_portf_info> portfolio; // the one portfolio "MYPF"
    std::vector<std::pair<std::string, int16_t>> instruments; // name, code
    std::vector<ldb_security_key> selections;                 // the searches asked for
    // Instruments are appended in vector order with their codes, negative ones included; an empty
    // table returns 7 rather than the -2 used elsewhere.
    int16_t ReadMultipleInstrument(LdbList<ldb_instrument_info>& out) override
    {
        for (const auto& [name, code] : instruments) {
            auto i = std::make_unique<ldb_instrument_info>();
            std::strncpy(i->instrument_name, name.c_str(), sizeof i->instrument_name - 1);
            i->instrument_id = code;
            out.push_back(std::move(i));
        }
        return instruments.empty() ? 7 : 0;
    }
    // Instrument, symbol and series as prefixes, expiry and strike exact unless 0.
    int16_t GetMultipleSecBySelection(ldb_security_key key, LdbList<ldb_security_info>& out) override
    {
        selections.push_back(key);
        // An empty wanted string matches anything, since its length is 0; "AC" matches "ACME" but
        // "acme" does not, as the comparison is case-sensitive.
        const auto prefix = [](const char* want, const char* have) { return std::strncmp(have, want, std::strlen(want)) == 0; };
        for (const auto& [token, s] : securities)
            if (prefix(key.instrument_name, s.instrument_name) && prefix(key.symbol, s.symbol) && prefix(key.series, s.series) &&
                (std::strncmp(key.option_type, "AL", 2) == 0 || prefix(key.option_type, s.option_type)) &&
                (key.expiry_date == 0 || key.expiry_date == s.expiry_date) &&
                (key.strike_price == 0 || key.strike_price == s.strike_price))
                out.push_back(std::make_unique<ldb_security_info>(s));
        // Checks the whole list, so anything already in out before the call also counts as a
        // result.
        return out.empty() ? -2 : 0;
    }
    // The key is ignored: every stored security is returned.
    int16_t GetMultipleSecurity(ldb_security_key, LdbList<ldb_security_info>& out) override
    {
        for (const auto& [token, s] : securities)
            out.push_back(std::make_unique<ldb_security_info>(s));
        return out.empty() ? -2 : 0;
    }
    int32_t GetTickerSelection(int32_t token) override
    {
        auto it = securities.find(token);
        // An unknown token reads as a flag word of 0.
        return it == securities.end() ? 0 : it->second.ticker_selection;
    }
    int16_t WriteSecInfo(uint32_t token, const void*, const unsigned char* item) override
    {
        // Every call is counted, including ones for unknown tokens that write nothing.
        ++writes;
        auto it = securities.find(int32_t(token));
        if (it == securities.end())
            return 1;
        uint16_t mask;
        // The new flag word is the two bytes at offset 4 of item, copied whole over
        // ticker_selection.
        std::memcpy(&mask, item + 4, sizeof mask);
        it->second.ticker_selection = mask;
        return 0;
    }
    int16_t PortfolioExists(const char* name, ldb_portf_info*, int16_t) override
    {
        // Only the name "MYPF" exists; any other name gives -2.
        return std::string(name) == "MYPF" ? 0 : -2;
    }
    int16_t GetMultipleSecByPorf(const char*, LdbList<ldb_security_info>& out, const char*, LdbList<ldb_portf_info>& entries,
                                 int16_t) override
    {
        // Each portfolio entry is returned, but a security is added only for a known token, so the
        // two lists can differ in length.
        for (const auto& e : portfolio) {
            entries.push_back(std::make_unique<ldb_portf_info>(e));
            if (auto it = securities.find(int32_t(e.token)); it != securities.end())
                out.push_back(std::make_unique<ldb_security_info>(it->second));
        }
        return 0;
    }
    int16_t UpdateBcastMapTable(const ldb_bcastmap_info* record) override
    {
        maps.push_back(*record);
        return 0;
    }
};

} // namespace kztest
