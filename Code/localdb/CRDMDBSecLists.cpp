// Security lists: by name prefix, by selection, by portfolio, by listing date and ISIN; the
// symbol maps and expiry dates of the session's search lists.
#include "localdb/CRDMDB.h"
#include "localdb/CRDMDBMarketDataText.h"

#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{
using ldbmd::CopyUpToTerminator;

// The fields most lists show; the rest of the entry stays zero.
std::unique_ptr<ldb_security_info> SelectionCopy(const ldb_security_info& r)
{
    // The entry is value-initialised, so every field not copied below is zero.
    auto e = std::make_unique<ldb_security_info>();
    e->ticker_selection = r.ticker_selection;
    e->token = r.token;
    CRDMDB::CopyContractParts(e.get(), r);
    CopyUpToTerminator(e->company_name, r.company_name, sizeof r.company_name);
    e->maturity_date = r.maturity_date;
    e->asset_token = r.asset_token;
    e->contract_qualifier = r.contract_qualifier;
    // All four market entries carry only their eligibility.
    for (int i = 0; i < 4; ++i)
        e->market[i].eligibility = r.market[i].eligibility;
    CopyUpToTerminator(e->isin, r.isin, sizeof r.isin);
    return e;
}

// Whether the text of the given width begins with the prefix, byte for byte: no pattern
// characters, upper and lower case distinct.
bool BeginsWith(const char* text, size_t width, const char* prefix, size_t prefixLen)
{
    // The prefix must fit within the text's length, measured up to its terminator or the width,
    // and then match byte for byte. With text "ABC", "AB" passes (2 <= 3); "ABCD" fails (4 > 3).
    // An empty prefix passes any text.
    return prefixLen <= strnlen(text, width) && std::memcmp(text, prefix, prefixLen) == 0;
}

// The selection field's own text, up to its terminator or width, is the prefix. An empty selection
// field therefore accepts every record.
bool TextPrefix(const char* selection, size_t selWidth, const char* text, size_t width)
{
    return BeginsWith(text, width, selection, strnlen(selection, selWidth));
}

// Instrument name and symbol are always prefix tests. Series is skipped when it is "XX", and
// option type when it starts with a space or is "AL" or "XX". Expiry and strike must match exactly
// unless they are zero, which accepts any value.
bool PassesSelection(const ldb_security_key& sel, const ldb_security_info& r)
{
    if (!TextPrefix(sel.instrument_name, sizeof sel.instrument_name, r.instrument_name, sizeof r.instrument_name))
        return false;
    if (!TextPrefix(sel.symbol, sizeof sel.symbol, r.symbol, sizeof r.symbol))
        return false;
    if (std::strncmp(sel.series, "XX", 2) != 0 &&
        !TextPrefix(sel.series, sizeof sel.series, r.series, sizeof r.series))
        return false;
    if (sel.option_type[0] != ' ' && std::strncmp(sel.option_type, "AL", 2) != 0 &&
        std::strncmp(sel.option_type, "XX", 2) != 0 &&
        !TextPrefix(sel.option_type, sizeof sel.option_type, r.option_type, sizeof r.option_type))
        return false;
    if (sel.expiry_date != 0 && sel.expiry_date != r.expiry_date)
        return false;
    return sel.strike_price == 0 || sel.strike_price == r.strike_price;
}

struct NamePrefix
{
    // Twenty-eight bytes hold at most 26 bytes of text, so the value always ends in zero bytes.
    char value[28] = {};
    size_t length = 0;
    explicit NamePrefix(const char* text)
    {
        // A null prefix keeps length 0 and copies nothing, and so matches every company name.
        if (text)
            length = strnlen(text, 26);
        std::memcpy(value, text ? text : "", length);
    }
};
} // namespace

int16_t CRDMDB::WalkByName(const char* namePrefix, const ldb_security_key* selection,
                           LdbList<ldb_security_info>& out)
{
    const NamePrefix prefix(namePrefix);
    return CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info rec{};
        // The cursor starts at the first company-name key at or after the prefix. Names that share
        // the prefix follow one another in key order from there.
        LdbCursor walk(m_db, s, ldb::KEY_SEC_COMPANY, LdbFrom::AtOrAfter, prefix.value, &rec);
        // The result says only whether the cursor found a starting row, not whether any row was
        // listed: 0 even when nothing passes the selection.
        const int16_t result = walk ? 0 : -2;
        // The walk ends at the first company name that no longer begins with the prefix.
        for (; walk && BeginsWith(rec.company_name, sizeof rec.company_name, prefix.value, prefix.length); walk.Step())
            if (!selection || PassesSelection(*selection, rec))
                out.push_back(SelectionCopy(rec));
        return result;
    });
}

int16_t CRDMDB::GetMultipleSecurity(const char* namePrefix, LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetMultipleSecurity");
    return WalkByName(namePrefix, nullptr, out);
}

int16_t CRDMDB::GetMultipleSecBySelection(const char* namePrefix, ldb_security_key selection,
                                          LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetMultipleSecBySelection");
    return WalkByName(namePrefix, &selection, out);
}

// The key argument is ignored: every security is listed in contract-key order, and the answer is 1
// whatever was found.
int16_t CRDMDB::GetMultipleSecurity(ldb_security_key, LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetMultipleSecurity");
    return CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info rec{};
        for (LdbCursor walk(m_db, s, ldb::KEY_SEC_CONTRACT, LdbFrom::First, nullptr, &rec); walk; walk.Step())
            out.push_back(SelectionCopy(rec));
        return 1;
    });
}

int16_t CRDMDB::GetMultipleSecBySelection(ldb_security_key selection, LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetMultipleSecBySelection");
    // Only the cursor's start uses -1 for a zero expiry or strike. Filtering still uses the
    // caller's selection, where zero accepts any value.
    ldb_security_key start = selection;
    if (start.expiry_date == 0)
        start.expiry_date = -1;
    if (start.strike_price == 0)
        start.strike_price = -1;
    return CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info rec{};
        LdbCursor walk(m_db, s, ldb::KEY_SEC_CONTRACT, LdbFrom::AtOrAfter, &start, &rec);
        const int16_t result = walk ? 0 : -2;
        // No early stop: every row from the start to the end of the contract key is tested.
        for (; walk; walk.Step())
            if (PassesSelection(selection, rec))
                out.push_back(SelectionCopy(rec));
        return result;
    });
}

// The key argument is ignored. Each entry carries only token, expiry, strike and ticker selection.
// *stop is checked before each row, so another thread setting it ends the walk at the next step.
int16_t CRDMDB::GetMultipleSecRecord(ldb_security_key, LdbList<ldb_security_info>& out, int32_t* stop)
{
    m_db.Trace("GetMultipleSecRecord");
    return CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info rec{};
        LdbCursor walk(m_db, s, ldb::KEY_SEC_CONTRACT, LdbFrom::First, nullptr, &rec);
        const bool any = static_cast<bool>(walk);
        for (; walk && (!stop || *stop == 0); walk.Step())
        {
            auto e = std::make_unique<ldb_security_info>();
            e->token = rec.token;
            e->expiry_date = rec.expiry_date;
            e->strike_price = rec.strike_price;
            e->ticker_selection = rec.ticker_selection;
            out.push_back(std::move(e));
        }
        // It answers 0 only when the table had rows and the walk was stopped through *stop; a walk
        // that ran to the end answers -2.
        return any && stop && *stop != 0 ? 0 : -2;
    });
}

int16_t CRDMDB::GetMultipleSecurities(ldb_security_key selection, LdbList<ldb_security_info>& out,
                                      int32_t expiryFlag, int32_t strikeFlag)
{
    m_db.Trace("GetMultipleSecurities");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // The start key takes instrument, symbol, option type, expiry and strike from the selection;
    // its series and other fields stay zero.
    ldb_security_key start{};
    std::memcpy(start.instrument_name, selection.instrument_name, sizeof start.instrument_name);
    std::memcpy(start.symbol, selection.symbol, sizeof start.symbol);
    std::memcpy(start.option_type, selection.option_type, sizeof start.option_type);
    start.expiry_date = selection.expiry_date;
    start.strike_price = selection.strike_price;
    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return -3;
    auto same = [](const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; };
    ldb_security_info seen{};
    bool anySeen = false;
    bool listed = false;
    ldb_security_info rec{};
    for (LdbCursor walk(m_db, s, ldb::KEY_SEC_CONTRACT, LdbFrom::After, &start, &rec); walk; walk.Step())
    {
        // seen holds the last rejected row and is cleared by each taken row. A rejected row
        // followed by another with the same instrument, symbol, expiry, strike and option type
        // therefore ends the walk.
        if (anySeen && same(rec.instrument_name, seen.instrument_name, 7) && same(rec.symbol, seen.symbol, 11) &&
            rec.expiry_date == seen.expiry_date && rec.strike_price == seen.strike_price &&
            same(rec.option_type, seen.option_type, 3))
            break;
        // The first 7 bytes of instrument name and 11 of symbol must match, and a strike of -1 is
        // never taken. Expiry and strike are compared only when their flags are set, and the
        // option type "ALL" accepts every type.
        const bool take = same(rec.instrument_name, selection.instrument_name, 7) &&
                          same(rec.symbol, selection.symbol, 11) && rec.strike_price != -1 &&
                          (!expiryFlag || rec.expiry_date == selection.expiry_date) &&
                          (!strikeFlag || rec.strike_price == selection.strike_price) &&
                          (same(selection.option_type, "ALL", 3) || same(rec.option_type, selection.option_type, 3));
        if (take)
        {
            auto e = std::make_unique<ldb_security_info>();
            e->token = rec.token;
            CopyUpToTerminator(e->instrument_name, rec.instrument_name, sizeof rec.instrument_name);
            CopyUpToTerminator(e->symbol, rec.symbol, sizeof rec.symbol);
            CopyUpToTerminator(e->option_type, rec.option_type, sizeof rec.option_type);
            e->expiry_date = rec.expiry_date;
            e->strike_price = rec.strike_price;
            out.push_back(std::move(e));
            listed = true;
            anySeen = false;
        }
        else
        {
            seen = rec;
            anySeen = true;
        }
    }
    // 0 when at least one row was listed, -2 otherwise.
    return listed ? 0 : -2;
}

int16_t CRDMDB::GetMultipleSecByPorf(const char* portfolioName12, LdbList<ldb_security_info>& out,
                                     const char* portfolioName, LdbList<ldb_portf_info>& entries,
                                     int16_t dbIndex)
{
    m_db.Trace("GetMultipleSecByPorf");
    DBSLOT* idv = OpenSlot(dbIndex);
    DBSLOT* com = OpenSlot(-1);
    // A missing slot, dbIndex -1 or a null name all answer 1, the same value as a portfolio that
    // is not found.
    if (!idv || !com || dbIndex == -1 || !portfolioName12)
        return 1;
    char name[12] = {};
    // The find key uses at most 11 bytes of the name, zero-filled. The rows kept are those whose
    // name equals portfolioName, or this same name when portfolioName is null.
    std::memcpy(name, portfolioName12, strnlen(portfolioName12, 11));
    char wanted[12] = {};
    const char* compare = portfolioName ? portfolioName : name;
    std::memcpy(wanted, compare, strnlen(compare, 11));
    // The common database first, then the individual one: the order every operation holding
    // both keeps. Each path gives back what it took.
    LdbReadLock secLock(m_db, com, ldb::LDB_SECURITY);
    if (!secLock)
        return -3;
    LdbReadLock lock(m_db, idv, ldb::LDB_PORTFOLIO);
    if (!lock)
        return -3;
    ldb_portf_info p{};
    // Portfolio rows are found through key 2007 of the individual database, starting at the first
    // row whose key matches the name.
    int16_t r = m_db.KeyFindRead(0, 2007, name, &p, idv);
    const bool found = r == 0;
    while (r == 0 && std::strncmp(p.name, wanted, sizeof p.name) == 0)
    {
        ldb_security_info sec{};
        const int32_t token = static_cast<int32_t>(p.token);
        // A row whose token is not in the common security table adds nothing to either list. So
        // out and entries stay the same length, entry i belonging to security i.
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &token, &sec, com) == 0)
        {
            auto e = std::make_unique<ldb_security_info>();
            e->ticker_selection = sec.ticker_selection;
            e->token = sec.token;
            CRDMDB::CopyContractParts(e.get(), sec);
            for (int i = 0; i < 4; ++i)
                e->market[i].eligibility = sec.market[i].eligibility;
            e->amount = sec.amount;
            e->regular_lot = sec.regular_lot;
            out.push_back(std::move(e));
            // The portfolio entry carries only the row's market type.
            auto entry = std::make_unique<ldb_portf_info>();
            entry->market_type = p.market_type;
            entries.push_back(std::move(entry));
        }
        r = m_db.KeyNextRead(0, 2007, &p, idv);
    }
    lock.Free();
    // The walk ends at another portfolio or at the key's end; either way the portfolio was
    // listed whole, which its callers read as 0.
    return found ? 0 : 1;
}

int16_t CRDMDB::WalkEqual(int field, const void* key, size_t keySize, size_t offset,
                          LdbList<ldb_security_info>& out)
{
    return CommonRead(ldb::LDB_SECURITY, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_security_info rec{};
        // The cursor is placed by an equal find on the given key field.
        LdbCursor walk(m_db, s, field, LdbFrom::Equal, key, &rec);
        const int16_t result = walk ? 0 : -2;
        // Rows are listed while the record's bytes at offset equal the key over keySize bytes; the
        // first row that differs ends the walk.
        for (; walk && std::memcmp(reinterpret_cast<const char*>(&rec) + offset, key, keySize) == 0; walk.Step())
            out.push_back(SelectionCopy(rec));
        return result;
    });
}

int16_t CRDMDB::GetSecListedToday(uint32_t listingDate, LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetSecListedToday");
    // The key bytes are compared with the record's listing_date field, so only that exact date is
    // listed.
    return WalkEqual(ldb::KEY_SEC_LISTING_DATE, &listingDate, sizeof listingDate,
                     offsetof(ldb_security_info, listing_date), out);
}

int16_t CRDMDB::GetISIN(const char* isin16, LdbList<ldb_security_info>& out)
{
    m_db.Trace("GetISIN");
    if (!isin16)
        return -2;
    // At most 12 characters are copied into a zeroed buffer, so byte 12 is always zero. The
    // 13-byte compare then needs the stored ISIN to end at the same place.
    char isin[16] = {};
    std::memcpy(isin, isin16, strnlen(isin16, 12));
    // The stored field is 13 bytes with its terminator; compare the text and its end.
    return WalkEqual(ldb::KEY_SEC_ISIN, isin, 13, offsetof(ldb_security_info, isin), out);
}

std::vector<ExpiryDate> PrepareExpiryDateInfoData(const std::vector<int32_t>& hostDates)
{
    // Each date from its calendar parts; no text goes through the user's locale.
    std::vector<ExpiryDate> dates;
    for (int32_t host : hostDates)
    {
        // Zero and negative host dates are skipped.
        if (host <= 0)
            continue;
        uint16_t year = 0, date[3] = {}, time[4] = {};
        UtilTime::SplitHostTime(host, &year, date, time);
        // Each entry keeps the year and the second and third parts SplitHostTime gives for the
        // date.
        dates.push_back({year, date[1], date[2]});
    }
    // Equal dates stay: the list has one entry per date handed in.
    std::stable_sort(dates.begin(), dates.end());
    return dates;
}

int16_t CRDMDB::PrepareSearchData(LdbTextMap& first, LdbTextMap& second, int32_t tokenLimit)
{
    m_db.Trace("PrepareSearchData");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // The whole table in one read under one lock: a statement over the token key costs a few
    // milliseconds even for a large table, where a key step and a lock per security cost a
    // transaction each.
    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return -3;
    std::vector<int32_t> expiries;
    std::unordered_set<int32_t> seenExpiries;
    ldb_security_info rec{};
    // Starting after -1 covers every token above -1 in token order.
    const int32_t below = -1;
    bool firstRecord = true;
    m_db.KeyWalkRead(0, ldb::KEY_SEC_TOKEN, LdbWalkFrom::After, &below, &rec,
                     [&] {
                         const std::string symbol(rec.symbol, strnlen(rec.symbol, sizeof rec.symbol));
                         // The first row is classed by IsSecurityToken, and each later row by
                         // whether its token is below tokenLimit. Rows of the first class go to
                         // first, the rest to second.
                         const bool cm =
                             firstRecord ? UtilVocab::IsSecurityToken(rec.token) != 0 : rec.token < tokenLimit;
                         if (cm)
                         {
                             // Each map pairs a symbol with itself, so repeated symbols leave one
                             // entry.
                             first[symbol] = symbol;
                         }
                         else
                         {
                             second[symbol] = symbol;
                             // Only rows of the second class give expiry dates. Each positive date
                             // is kept once, in the order first met.
                             if (rec.expiry_date > 0 && seenExpiries.insert(rec.expiry_date).second)
                                 expiries.push_back(rec.expiry_date);
                         }
                         firstRecord = false;
                         return true;
                     },
                     s);
    // Nothing read: an empty (or unreadable) table, and the expiry dates stay as they were.
    if (firstRecord)
        return -2;
    {
        // The whole list is replaced under the mutex that ExpiryDates also takes, so a reader gets
        // either the old list or the new one.
        std::lock_guard expiryLock(m_expiryMutex);
        m_expiryDates = PrepareExpiryDateInfoData(expiries);
    }
    return 0;
}

std::vector<ExpiryDate> CRDMDB::ExpiryDates()
{
    std::lock_guard lock(m_expiryMutex);
    // The list is returned by value, a copy taken while the mutex is held.
    return m_expiryDates;
}
