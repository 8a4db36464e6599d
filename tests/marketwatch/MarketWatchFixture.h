/*
 * MarketWatchDb answers the local database's look-ups from maps the test fills, and returns -2 for
 * any key it lacks. WatchRecorder reads the blocks a recording window kept for two messages, drops
 * any it cannot parse, and returns them decoded. Registration builds a token registration record,
 * so a test can compare it with what Registrations returns.
 */
#pragma once
// What the market watch tests share: a local database that knows a few securities, host
// messages of the market watch broadcasts as the test host sends them, and a window that
// records the update blocks and registrations that reach it.
#include "marketwatch/CMwUpdateBlock.h"
#include "marketwatch/MarketWatchRecords.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records_clients.h"
#include "localdb/ldb_records_marketdata.h"
#include "platform/KzWindowMessages.h"
#include "support/RecordingWindow.h"
#include "MarketWatchFeed.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kztest {

// Securities by token; every other look-up fails as on an empty database.
class MarketWatchDb : public CRDMDB {
public:
    std::map<int32_t, ldb_security_info> securities;
    std::map<uint32_t, ldb_oi_info> openInterest;
    std::map<int32_t, ldb_market_info> pictures; // by token, any book type
    std::vector<std::pair<std::string, int32_t>> indexTokens;

    int16_t GetAllIndexTokens(std::vector<std::pair<std::string, int32_t>>& out) override
    {
        out = indexTokens;
        return 0;
    }

    // Add overwrites any security already held under the same token. The reference it returns
    // stays valid while more securities are added, because std::map keeps its entries in place.
    ldb_security_info& Add(int32_t token, const char* instrument, const char* symbol, const char* series)
    {
        ldb_security_info s{};
        s.token = token;
        // The record starts zeroed and each copy stops one byte short of the field, so every name
        // stays NUL-terminated even when the source fills the field.
        std::strncpy(s.instrument_name, instrument, sizeof s.instrument_name - 1);
        std::strncpy(s.symbol, symbol, sizeof s.symbol - 1);
        std::strncpy(s.series, series, sizeof s.series - 1);
        s.expiry_date = -1;
        s.strike_price = -1;
        // Three bytes are copied, so the terminator is included.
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
    int16_t IsValidSecurity(ldb_security_key key, ldb_security_info* out) override
    {
        // Securities are scanned in token order, and the first whose instrument, symbol and series
        // match on the first 7, 11 and 3 characters wins.
        for (const auto& [token, s] : securities)
            if (std::strncmp(s.instrument_name, key.instrument_name, 7) == 0 && std::strncmp(s.symbol, key.symbol, 11) == 0 &&
                std::strncmp(s.series, key.series, 3) == 0) {
                *out = s;
                return 0;
            }
        return -2;
    }
    // Every instrument name is accepted, and the instrument list reads as empty.
    int16_t ValidateInstrument(const char*, ldb_instrument_info*) override { return 1; }
    int16_t ReadMultipleInstrument(LdbList<ldb_instrument_info>&) override { return 0; }
    int16_t GetWatchInfo(uint32_t, int16_t, uint32_t, ldb_watch_info*, int16_t) override { return -2; }
    int16_t GetCompInfoPane(int16_t, std::vector<const ldb_watch_composition*>&, int16_t, int16_t) override { return -2; }
    int16_t GetMktInfoTokBook(ldb_market_key key, ldb_market_info* out) override
    {
        // Only the key's token is used, so one picture per token answers every book type.
        auto it = pictures.find(key.token);
        if (it == pictures.end())
            return -2;
        *out = it->second;
        return 0;
    }
    int16_t GetOIInfo(uint32_t token, ldb_oi_info* out) override
    {
        auto it = openInterest.find(token);
        if (it == openInterest.end())
            return -2;
        *out = it->second;
        return 0;
    }
};

// Keeps the update blocks and registrations posted to it, decoded.
class WatchRecorder : public RecordingWindow {
public:
    std::vector<CMwUpdateBlock::Content> Updates() const
    {
        std::vector<CMwUpdateBlock::Content> out;
        for (const Bytes& b : BlocksOf(WM_MW_UPDATE)) {
            CMwUpdateBlock::Content c;
            // A block that fails to parse is skipped, so Updates can hold fewer entries than
            // blocks were posted.
            if (CMwUpdateBlock::Read(b.data(), b.size(), c))
                out.push_back(c);
        }
        return out;
    }
    std::vector<mw::MWTOKENREG> Registrations() const
    {
        std::vector<mw::MWTOKENREG> out;
        for (const Bytes& b : BlocksOf(WM_MW_TOKEN_CHANGE))
            if (b.size() >= sizeof(mw::MWTOKENREG)) {
                mw::MWTOKENREG r;
                std::memcpy(&r, b.data(), sizeof r);
                out.push_back(r);
            }
        return out;
    }

protected:
    bool CarriesBlock(UINT message) const override
    {
        // Updates and Registrations read blocks only for these two messages.
        return message == WM_MW_UPDATE || message == WM_MW_TOKEN_CHANGE || RecordingWindow::CarriesBlock(message);
    }
};

inline mw::MWTOKENREG Registration(int32_t token, int type, int pane, HWND watch = nullptr, int32_t underlying = 0)
{
    mw::MWTOKENREG r;
    r.token = token;
    r.marketType = type;
    r.pane = pane;
    r.underlyingToken = underlying;
    // The handle is kept as a 64-bit integer, and the default null watch is stored as 0.
    r.watch = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(watch));
    return r;
}

} // namespace kztest
