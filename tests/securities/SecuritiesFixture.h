/*
 * Stands in for the local securities store behind the security windows: tests fill its public maps
 * and vectors directly, SetKovaPlusDB makes it the store the windows query, and each override
 * answers from those containers with 0 when something is found and -2 when nothing is. Securities
 * are keyed by token and walked in ascending token order, so searches return matches sorted by
 * token. Portfolio records live in one vector in arrival order, a counter lets a test make one add
 * fail, and two fields record what the searches were asked. PrintedJobs turns recorded print
 * output into a title, a closing line and a body for the print checks.
 */
#pragma once
// What the security window tests share: a database that knows a few securities by token.
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "securities/CSecurityPrint.h"
#include "support/FakeServices.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

namespace kztest {

class SecuritiesDb : public CRDMDB {
public:
    // Keyed by token; every search walks it in ascending token order.
    std::map<int32_t, ldb_security_info> securities;
    std::map<std::string, int16_t> instruments;          // name -> code
    // One map per market, 0 and 1, keyed by the description text GetShortInfoShort is asked for.
    std::map<std::string, ldb_shortdescriptor_info> shortDescriptors[2];
    std::map<int32_t, ldb_market_info> pictures;         // stored market pictures by token
    std::vector<ldb_portf_info> portfolios;              // the individual database's records, in order
    int addsBeforeFailure = -1;                          // AddPortfRecord fails once after this many have passed
    uint32_t listingToday = 0;                           // what GetSecListedToday was asked for
    std::vector<std::string> namesAsked;                 // the name texts the searches were given

    // Stores a record with the given names, an expiry and strike of -1, option type XX and every
    // market status 1, replacing any earlier record with that token. strncpy into a zeroed record,
    // limited to one less than each field, keeps a terminating zero even for long texts. The
    // returned reference points into the map and stays valid across later Adds, so callers can
    // adjust the stored record after the call.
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
        // The record was zeroed first, so the copied name keeps its terminating zero.
        std::strncpy(out->instrument_name, name, sizeof out->instrument_name - 1);
        return 0;
    }
    int16_t GetAllInstruments(LdbList<ldb_instrument_info>& out) override
    {
        // One entry per instrument, in name order.
        for (const auto& [name, code] : instruments) {
            auto i = std::make_unique<ldb_instrument_info>();
            i->instrument_id = code;
            std::strncpy(i->instrument_name, name.c_str(), sizeof i->instrument_name - 1);
            out.push_back(std::move(i));
        }
        return -2; // as the store does after a full walk
    }
    int16_t GetShortInfoShort(const char* description, ldb_shortdescriptor_info* out, int16_t market) override
    {
        // Markets other than 0 and 1 are refused before the two-element array is indexed.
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
        // Any known token gets the indicator SL, copied with its terminating zero.
        std::memcpy(indicator, "SL", 3);
        return 0;
    }
    int16_t MktInfoExistingInLDB(ldb_market_key key, ldb_market_info* out) override
    {
        // Only the key's token is looked at.
        auto it = pictures.find(key.token);
        if (it == pictures.end())
            return -2;
        *out = it->second;
        return 0;
    }
    // --- Searches: names are case-sensitive prefixes; empty texts and "XX" match anything. ---
    static bool Prefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
    // A record matches when the key's instrument is empty or equal in its first 7 characters, the
    // record's symbol starts with the key's symbol (so an empty key symbol matches all), and the
    // key's series is empty, XX or a prefix of the record's series.
    bool Selected(const ldb_security_info& s, const ldb_security_key& k) const
    {
        return (!k.instrument_name[0] || std::strncmp(s.instrument_name, k.instrument_name, 7) == 0) &&
               Prefix(s.symbol, k.symbol) && (!k.series[0] || std::strcmp(k.series, "XX") == 0 || Prefix(s.series, k.series));
    }
    // Appends a copy of every matching record in token order. The result is -2 only when the list
    // is empty afterwards, so a list that arrived non-empty yields 0 even if nothing matched.
    template <typename Match>
    int16_t Collect(LdbList<ldb_security_info>& out, Match match)
    {
        for (const auto& [token, s] : securities)
            if (match(s))
                out.push_back(std::make_unique<ldb_security_info>(s));
        return out.empty() ? -2 : 0;
    }
    int16_t GetMultipleSecurity(const char* name, LdbList<ldb_security_info>& out) override
    {
        // Each name text is kept in namesAsked so tests can check what the windows searched for.
        namesAsked.emplace_back(name);
        return Collect(out, [&](const ldb_security_info& s) { return Prefix(s.company_name, name); });
    }
    int16_t GetMultipleSecurity(ldb_security_key, LdbList<ldb_security_info>& out) override
    {
        // The key is ignored and every security is returned.
        return Collect(out, [](const ldb_security_info&) { return true; });
    }
    int16_t GetMultipleSecBySelection(ldb_security_key k, LdbList<ldb_security_info>& out) override
    {
        return Collect(out, [&](const ldb_security_info& s) { return Selected(s, k); });
    }
    int16_t GetMultipleSecBySelection(const char* name, ldb_security_key k, LdbList<ldb_security_info>& out) override
    {
        namesAsked.emplace_back(name);
        return Collect(out, [&](const ldb_security_info& s) { return Prefix(s.company_name, name) && Selected(s, k); });
    }
    int16_t GetSecListedToday(uint32_t date, LdbList<ldb_security_info>& out) override
    {
        // The date asked for is kept, and only records with exactly that listing date match.
        listingToday = date;
        return Collect(out, [&](const ldb_security_info& s) { return s.listing_date == date; });
    }
    int16_t GetISIN(const char* isin, LdbList<ldb_security_info>& out) override
    {
        // Only the first 13 characters of the ISIN are compared.
        return Collect(out, [&](const ldb_security_info& s) { return std::strncmp(s.isin, isin, 13) == 0; });
    }

    // --- Portfolios ---------------------------------------------------------------------------
    int16_t PortfolioExists(const char* name, ldb_portf_info* out, int16_t) override
    {
        // Names compare on at most 11 characters and the first record with the name wins; on a
        // miss the output is zeroed before -2 is returned.
        for (const auto& p : portfolios)
            if (std::strncmp(p.name, name, 11) == 0) {
                *out = p;
                return 0;
            }
        *out = ldb_portf_info{};
        return -2;
    }
    int16_t ReadMultiplePortfName(const char*, std::vector<std::string>& out, int16_t) override
    {
        // The map drops duplicate names and sorts them, so each portfolio name appears once, in
        // byte order.
        std::map<std::string, int> names;
        for (const auto& p : portfolios)
            names[p.name] = 1;
        for (const auto& [n, _] : names)
            out.push_back(n);
        return 0;
    }
    int16_t GetMultipleSecByPorf(const char* name, LdbList<ldb_security_info>& out, const char*, LdbList<ldb_portf_info>& entries, int16_t) override
    {
        // Entries whose token is not a known security are skipped, so out and entries stay
        // parallel, with one security per kept entry.
        for (const auto& p : portfolios)
            if (std::strncmp(p.name, name, 11) == 0 && securities.count(int32_t(p.token))) {
                out.push_back(std::make_unique<ldb_security_info>(securities[int32_t(p.token)]));
                entries.push_back(std::make_unique<ldb_portf_info>(p));
            }
        return out.empty() ? -2 : 0;
    }
    int16_t GetTotalPortfSecurities(const char* name, std::vector<const ldb_portf_info*>& out, int16_t) override
    {
        for (const auto& p : portfolios)
            if (std::strncmp(p.name, name, 11) == 0)
                out.push_back(new ldb_portf_info(p)); // handed out as the store does: the caller frees
        return 0;
    }
    int16_t DeleteLDBPortfRecord(const char* name, int16_t) override
    {
        // Removes every record of that name and reports 0 even when none existed.
        std::erase_if(portfolios, [&](const ldb_portf_info& p) { return std::strncmp(p.name, name, 11) == 0; });
        return 0;
    }
    int16_t AddPortfRecord(const ldb_portf_info* record, int16_t) override
    {
        // With addsBeforeFailure at 2, two adds pass and count it down to 0; the third returns -3
        // without storing anything and resets the counter to -1, and every later add passes.
        if (addsBeforeFailure == 0) {
            addsBeforeFailure = -1; // one failure, as a full disk or a lock timeout gives
            return -3;
        }
        if (addsBeforeFailure > 0)
            --addsBeforeFailure;
        portfolios.push_back(*record);
        return 0;
    }
    int16_t GetPortfUpdateTime(uint32_t* time, int16_t) override
    {
        *time = 0;
        // The latest update time among records of type E, the type OnPortfResponce gives its
        // entries; 0 when there are none.
        for (const auto& p : portfolios)
            if (p.type == 'E')
                *time = std::max(*time, p.update_time);
        return 0;
    }
    int16_t OnPortfResponce(int32_t count, const unsigned char* entries, size_t length, int16_t) override
    {
        // Reads 20-byte entries and stops at count or at the last whole entry within length,
        // whichever comes first: count 3 with length 50 reads two entries.
        for (int32_t i = 0; i < count && size_t(i + 1) * 20 <= length; ++i) {
            const unsigned char* e = entries + 20 * i;
            ldb_portf_info p{};
            std::memcpy(p.name, e, 10);
            // Trailing spaces and zeros of the 10-byte name are cleared from the end backwards.
            for (int c = 9; c >= 0 && (p.name[c] == ' ' || p.name[c] == 0); --c)
                p.name[c] = 0;
            // Token and update time are big-endian: bytes 0, 0, 1, 44 give token 300.
            p.token = uint32_t(e[10]) << 24 | uint32_t(e[11]) << 16 | uint32_t(e[12]) << 8 | e[13];
            p.update_time = uint32_t(e[14]) << 24 | uint32_t(e[15]) << 16 | uint32_t(e[16]) << 8 | e[17];
            // A Y in byte 18 removes the records matching both name and token; any other value
            // appends the entry as type E with market type 1.
            if (e[18] == 'Y') {
                std::erase_if(portfolios, [&](const ldb_portf_info& q) { return std::strncmp(q.name, p.name, 11) == 0 && q.token == p.token; });
            } else {
                p.type = 'E';
                p.market_type = 1;
                portfolios.push_back(p);
            }
        }
        return 0;
    }

    // Instrument, symbol and series name the contract; a key with a strike or an option type
    // must match those too.
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        // Returns the first record in token order whose instrument, symbol and series match on 7,
        // 11 and 3 characters.
        for (const auto& [token, s] : securities)
            if (std::strncmp(s.instrument_name, key.instrument_name, 7) == 0 && std::strncmp(s.symbol, key.symbol, 11) == 0 &&
                std::strncmp(s.series, key.series, 3) == 0) {
                *out = s;
                return 0;
            }
        return -2;
    }
};

// What the security windows printed, one job each: the print view's title and closing line,
// then the body after its empty heading line. A job whose heading line is not empty shows as a
// job without body, so such a fault fails the body's checks.
inline std::vector<CSecurityPrint::Job> PrintedJobs(const RecordedPrinting& printing)
{
    std::vector<CSecurityPrint::Job> jobs;
    for (const QStringList& lines : printing.printed) {
        CSecurityPrint::Job job;
        // value gives an empty string when a job printed fewer lines.
        job.title = lines.value(0);
        job.closing = lines.value(1);
        if (lines.size() > 2 && lines[2].isEmpty())
            job.lines = lines.mid(3);
        jobs.push_back(job);
    }
    return jobs;
}

} // namespace kztest
