// Order-entry defaults, order-entry limits and price limits; quantity limits per security and
// their updates from the host; interest and dividend figures.
#include "localdb/CRDMDB.h"

#include "core/UtilTime.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Reads and writes the order-entry default row, per-contract order-entry limit rows,
// per-instrument price-limit settings, per-symbol quantity-limit rows with their summary stamp,
// and interest and dividend values, each under a read lock or a write scope on the record type it
// touches. A price-limit setting becomes order-entry limits in three steps: PriceBand reads a
// contract's daily range text, EntryBand derives one side's band inside that range, and
// WriteEntryLimit rewrites or adds the contract's limit row. Operations that hold both the common
// database (slot -1) and slot 1 take the common database's lock first. Quantity limits come from
// host messages at fixed byte offsets, and the summary stamp is stored only after the entries
// commit.
constexpr int kIntDivKey = ldb::KEY_INT_DIV;
constexpr int kSuoqlKey = 19005;
constexpr int kPrcLimSideKey = 16008;

// Bounded copy of a text into a field: at most size - 1 characters, the rest zero.
void CopyText(char* dst, size_t size, const char* src, size_t srcMax)
{
    // The whole field is zeroed first, so a null source leaves an empty field. At most size - 1
    // bytes are copied, so the last byte always stays a terminator.
    std::memset(dst, 0, size);
    if (!src)
        return;
    // Copying stops at the first zero byte or at the smaller of the two bounds. With a 6-byte
    // field and the source "ABCDEFGH", "ABCDE" is kept.
    const size_t n = strnlen(src, std::min(srcMax, size - 1));
    std::memcpy(dst, src, n);
}

// Text of a fixed-width field that may lack its terminator.
std::string FieldText(const void* p, size_t width)
{
    const char* c = static_cast<const char*>(p);
    // The text ends at the first zero byte, or after width bytes when the field has none.
    return std::string(c, strnlen(c, width));
}

std::string TrimRight(std::string s)
{
    // Only blanks are removed; tabs and other characters stay.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A decimal text ("1500", "1500.5", "-2.25") as hundredths; false when it is not one.
bool ParseHundredths(const std::string& text, int32_t* out)
{
    size_t i = 0;
    bool negative = false;
    // One leading sign is allowed. '+' is accepted and leaves the value positive.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    {
        whole = whole * 10 + (text[i] - '0');
        // Checking after each digit means the later whole * 100 always fits in int32. Any whole
        // part above 21474836 is refused.
        if (whole > INT32_MAX / 100)
            return false;
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == '.')
    {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fractionDigits)
        {
            // Digits past the second are accepted only when they are zeros. So "2.250" gives 225,
            // while "2.251" is refused.
            if (fractionDigits >= 2)
            {
                if (text[i] != '0')
                    return false; // finer than hundredths: no stored strike can equal it
                continue;
            }
            fraction = fraction * 10 + (text[i] - '0');
        }
    }
    // Trailing characters are refused, and so is a text with no digits at all ("", "-", ".").
    if (i != text.size() || digits + fractionDigits == 0)
        return false;
    // One fraction digit means tenths. For "1500.5" the fraction 5 becomes 50, giving 1500 * 100 +
    // 50 = 150050.
    if (fractionDigits == 1)
        fraction *= 10;
    const int64_t v = whole * 100 + fraction;
    *out = static_cast<int32_t>(negative ? -v : v);
    return true;
}

int32_t ReadI32(const unsigned char* p)
{
    int32_t v;
    // memcpy reads the unaligned bytes in the host's byte order.
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ClampAdd(int32_t a, int32_t b)
{
    // The sum is taken in 64 bits and then clamped to 0..INT32_MAX. For example, 5 + (-8) gives 0,
    // and INT32_MAX + 1 gives INT32_MAX.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum < 0)
        return 0;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// The symbol of a host entry: blank-padded, at most width characters, trailing blanks removed.
void HostSymbol(char (&dst)[11], const unsigned char* src, size_t width)
{
    // Because dst holds 11 bytes and CopyText keeps one for the terminator, at most 10 characters
    // survive.
    const std::string s = TrimRight(FieldText(src, width));
    CopyText(dst, sizeof dst, s.c_str(), s.size());
}

// A key value of the quantity-limit table from a caller's symbol (at most 11 bytes).
struct SymbolKey
{
    // Twelve bytes, and the constructor copies at most 11 of them, so text is always terminated. A
    // null symbol leaves an all-zero key.
    char text[12] = {};
    explicit SymbolKey(const char* symbol)
    {
        if (symbol)
            std::memcpy(text, symbol, strnlen(symbol, 11));
    }
};

// One limits row (order-entry or quantity limits) that read(row) reads (a store status, 0 read)
// under recordType's read lock, freed right after, into *out: 0 read, -2 the lock was refused or
// nothing was read.
template <class Row, class Read>
int16_t ReadLimitRow(CRDMAppDatabase& db, DBSLOT* s, int recordType, Row* out, Read read)
{
    // The row is value-initialised and copied to *out only after a successful read, so *out is
    // untouched when -2 is returned.
    Row row{};
    if (LdbLockedRead(db, s, recordType, -2, [&] { return read(row); }) != 0)
        return -2;
    *out = row;
    return 0;
}
} // namespace

// ---- Order-entry defaults ------------------------------------------------------------------

int16_t CRDMDB::GetOrdEntDef(ldb_ord_ent_def* out, uint16_t market)
{
    m_db.Trace("GetOrdEntDef");
    DBSLOT* s = OpenSlot(static_cast<int16_t>(market));
    // The slot is opened before the arguments are checked. Markets other than 0 and 1 are refused.
    if (!s || !out || market > 1)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_ORD_ENT_DEF);
    if (!lock)
        return -2;
    ldb_ord_ent_def row{};
    // The record type holds one row, and the first row is the one read.
    const int16_t r = m_db.RecFrstRead(ldb::LDB_ORD_ENT_DEF, 0, &row, s);
    // The lock is freed before the copy; the copy works only on the local row.
    lock.Free();
    if (r != 0)
        return -2;
    // Each text is re-terminated inside the caller's field even when the stored field fills its
    // whole width.
    CopyText(out->book_name, sizeof out->book_name, row.book_name, sizeof row.book_name);
    CopyText(out->remarks, sizeof out->remarks, row.remarks, sizeof row.remarks);
    out->qty_source = row.qty_source;
    out->market_type = row.market_type;
    out->pro_cli = row.pro_cli;
    CopyText(out->account, sizeof out->account, row.account, sizeof row.account);
    return 0;
}

int16_t CRDMDB::AddOrdEntDef(ldb_ord_ent_def record, int16_t market)
{
    m_db.Trace("AddOrdEntDef");
    DBSLOT* s = OpenSlot(market);
    if (!s || market < 0)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_ORD_ENT_DEF);
    if (!tx)
        return -2;
    ldb_ord_ent_def row{};
    // The type holds a single row: when a first row exists it is rewritten in place, otherwise a
    // new one is added.
    const bool found = m_db.RecFrstRead(ldb::LDB_ORD_ENT_DEF, 0, &row, s) == 0;
    // Every text is copied whole and terminated inside its field.
    CopyText(row.book_name, sizeof row.book_name, record.book_name, sizeof record.book_name);
    CopyText(row.remarks, sizeof row.remarks, record.remarks, sizeof record.remarks);
    row.qty_source = record.qty_source;
    row.market_type = record.market_type;
    row.pro_cli = record.pro_cli;
    CopyText(row.account, sizeof row.account, record.account, sizeof record.account);
    // RecWrite rewrites the row that the RecFrstRead above made current.
    const int16_t r = found ? m_db.RecWrite(0, &row, s) : m_db.FillNew(ldb::LDB_ORD_ENT_DEF, 0, &row, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

// ---- Order-entry limits --------------------------------------------------------------------

int16_t CRDMDB::GetOrdEntLim(const unsigned char* contractKey32, ldb_ord_ent_lim* out, int16_t dbIndex)
{
    m_db.Trace("GetOrdEntLim");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !contractKey32 || !out)
        return -2;
    return ReadLimitRow(m_db, s, ldb::LDB_ORD_ENT_LIM, out, [&](ldb_ord_ent_lim& row) {
        // The caller's 32-byte key is passed to the keyed lookup as it is.
        return m_db.KeyFindRead(0, ldb::KEY_ORD_ENT_LIM, contractKey32, &row, s);
    });
}

// Only the buy and sell minimum and maximum and the check flag are copied; every other field of
// *out keeps its value.
int16_t CRDMDB::GetOrdEntLmts(const unsigned char* contractKey32, ldb_ord_ent_lim* out, int16_t dbIndex)
{
    m_db.Trace("GetOrdEntLmts");
    if (!out)
        return -2;
    ldb_ord_ent_lim row{};
    if (GetOrdEntLim(contractKey32, &row, dbIndex) != 0)
        return -2;
    out->buy_min = row.buy_min;
    out->buy_max = row.buy_max;
    out->sell_min = row.sell_min;
    out->sell_max = row.sell_max;
    out->check_flag = row.check_flag;
    return 0;
}

// Each match is pushed as a heap copy made with new, and this code never frees them. Returns 1
// once the walk has run, and 0 when the slot, the filter or the scope is missing.
int16_t CRDMDB::GetOrdEntLim(const unsigned char* filter96, std::vector<const ldb_ord_ent_lim*>& out)
{
    m_db.Trace("GetOrdEntLim");
    DBSLOT* s = OpenSlot(1);
    if (!s || !filter96)
        return 0;

    char todayText[16] = {};
    // Today's date is formatted into host text and parsed back, so that it compares in the same
    // form as the stored expiry dates.
    UtilTime::FormatHostDate(0, todayText);
    const int64_t today = UtilTime::ParseHostDateText(todayText);

    // Fixed filter layout: instrument at byte 6 (7 wide), symbol at 13 (11), expiry at 27 (12),
    // strike at 39 (11), option type at 50 (3).
    const std::string instrument = FieldText(filter96 + 6, 7);
    const std::string symbol = FieldText(filter96 + 13, 11);
    const std::string expiryText = FieldText(filter96 + 27, 12);
    const std::string strikeText = TrimRight(FieldText(filter96 + 39, 11));
    const std::string option = FieldText(filter96 + 50, 3);
    // An empty field puts no condition on the search. The instrument is always compared, so an
    // empty instrument matches only rows whose instrument is empty.
    const bool bySymbol = !symbol.empty();
    const bool byExpiry = !expiryText.empty();
    const int64_t expiry = byExpiry ? UtilTime::ParseHostDateText(expiryText.c_str()) : 0;
    const bool byStrike = !strikeText.empty();
    int32_t strike = 0;
    // A typed strike is in units of the currency; rows keep hundredths. A text that is no
    // number matches no row.
    const bool strikeValid = byStrike && ParseHundredths(strikeText, &strike);
    // The option text "ALL" matches every row, just as an empty one does.
    const bool byOption = !option.empty() && option != "ALL";

    LdbWriteScope tx(m_db, s, ldb::LDB_ORD_ENT_LIM, true, true);
    if (!tx.Begun())
        return m_db.TrEnd(s) == 0 ? 0 : 1;
    if (!tx)
        return 0;
    // The walk goes on from a deleted row's place in the key.
    ldb_ord_ent_lim row{};
    for (LdbCursor walk(m_db, s, ldb::KEY_ORD_ENT_LIM, LdbFrom::First, nullptr, &row); walk; walk.Step())
    {
        // Expired rows are deleted whatever the filter says, so every call also purges rows dated
        // before today.
        if (row.expiry_date < today)
        {
            m_db.Delete(0, s);
            continue;
        }
        if (FieldText(row.instrument_name, sizeof row.instrument_name) != instrument)
            continue;
        if (bySymbol && FieldText(row.symbol, sizeof row.symbol) != symbol)
            continue;
        if (byExpiry && row.expiry_date != expiry)
            continue;
        // A strike that does not parse matches no row; it does not drop the condition.
        if (byStrike && (!strikeValid || row.strike_price != strike))
            continue;
        if (byOption && FieldText(row.option_type, sizeof row.option_type) != option)
            continue;
        // The caller owns the pointer pushed here.
        out.push_back(new ldb_ord_ent_lim(row));
    }
    tx.Commit();
    return 1;
}

// ---- Price limits --------------------------------------------------------------------------

int16_t CRDMDB::FetchEntryLimit(ldb_ord_prc_lim* out, const char* instrumentSide8)
{
    m_db.Trace("FetchEntryLimit");
    DBSLOT* s = OpenSlot(1);
    if (!s || !out || !instrumentSide8)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_ORD_PRC_LIM);
    if (!lock)
        return -2;
    // The first 8 bytes of the caller's text are the key: the instrument name and side that
    // kPrcLimSideKey indexes.
    unsigned char key[8];
    std::memcpy(key, instrumentSide8, sizeof key);
    ldb_ord_prc_lim row{};
    const int16_t r = m_db.KeyFindRead(0, kPrcLimSideKey, key, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = row;
    return 0;
}

namespace
{
// A security's daily price range from its "low-high" text (prices with decimals) in hundredths.
bool PriceBand(const ldb_security_info& sec, int32_t* low, int32_t* high)
{
    const std::string text = TrimRight(FieldText(sec.dpr, sizeof sec.dpr));
    // The search starts at index 1, so a leading minus sign is not taken as the separator.
    const size_t dash = text.find('-', 1);
    if (dash == std::string::npos)
        return false;
    std::string a = text.substr(0, dash), b = text.substr(dash + 1);
    a.erase(0, a.find_first_not_of(' '));
    b.erase(0, b.find_first_not_of(' '));
    // Both ends must parse as hundredths, low must be positive, and low must not exceed high. For
    // example, "1000.00-2000.00" gives 100000 and 200000.
    return ParseHundredths(TrimRight(a), low) && ParseHundredths(TrimRight(b), high) && *low > 0 &&
           *low <= *high;
}

int64_t RoundUpToTick(int64_t price, int32_t tick)
{
    if (tick <= 0)
        return price;
    // For example, a price of 1503 with a tick of 5 gives (1503 + 4) / 5 * 5 = 1505. A tick of
    // zero or less leaves the price as it is.
    return (price + tick - 1) / tick * tick;
}

// One side's order-entry band of a contract from a price-limit setting and the contract's
// range: absolute prices, or percentages of the range's middle, kept inside the range and
// rounded up to the tick (a maximum that rounds past the range steps back one tick). False when
// the setting leaves nothing of the range.
bool EntryBand(const ldb_ord_prc_lim& setting, int32_t low, int32_t high, int32_t tick, int32_t* base,
               int32_t* minimum, int32_t* maximum)
{
    // The middle is computed in 64 bits so that low + high cannot overflow.
    const int64_t mid = (int64_t(low) + high) / 2;
    int64_t lo = setting.minimum, hi = setting.maximum;
    // Any type other than 'Y' treats the minimum and maximum as hundredths of a percent of the
    // middle. With low 1000, high 2000 and settings 1000 and 500: mid 1500, lo 1350, hi 1575, and
    // a tick of 10 makes hi 1580.
    if (setting.limit_type != 'Y')
    {
        lo = mid - mid * setting.minimum / 10000;
        hi = mid + mid * setting.maximum / 10000;
    }
    lo = RoundUpToTick(std::max<int64_t>(lo, low), tick);
    hi = RoundUpToTick(std::min<int64_t>(hi, high), tick);
    // Rounding can push the maximum above the range: with high 2003 and tick 5, hi 2003 rounds to
    // 2005 and steps back to 2000.
    if (hi > high && tick > 0)
        hi -= tick;
    if (lo > hi || lo > high || hi < low)
        return false;
    *base = static_cast<int32_t>(mid);
    *minimum = static_cast<int32_t>(lo);
    *maximum = static_cast<int32_t>(hi);
    return true;
}

ldb_ord_ent_lim_key EntryLimitKey(const ldb_security_info& sec)
{
    // The key is built from the contract's name, symbol, expiry, strike and option type, matching
    // the lookup in WriteEntryLimit.
    ldb_ord_ent_lim_key k{};
    CopyText(k.instrument_name, sizeof k.instrument_name, sec.instrument_name, sizeof sec.instrument_name);
    CopyText(k.symbol, sizeof k.symbol, sec.symbol, sizeof sec.symbol);
    k.expiry_date = sec.expiry_date;
    k.strike_price = sec.strike_price;
    CopyText(k.option_type, sizeof k.option_type, sec.option_type, sizeof sec.option_type);
    return k;
}

// Writes the side's band into the contract's order-entry limit row (rewritten or added).
int16_t WriteEntryLimit(CRDMAppDatabase& db, DBSLOT* idv, const ldb_security_info& sec, char side, int32_t base,
                        int32_t minimum, int32_t maximum, int16_t checkFlag)
{
    const ldb_ord_ent_lim_key key = EntryLimitKey(sec);
    ldb_ord_ent_lim row{};
    const bool found = db.KeyFindRead(0, ldb::KEY_ORD_ENT_LIM, &key, &row, idv) == 0;
    // A new row takes its identifying fields from the contract; a found row keeps them along with
    // any other side's limits.
    if (!found)
    {
        CopyText(row.instrument_name, sizeof row.instrument_name, sec.instrument_name, sizeof sec.instrument_name);
        CopyText(row.symbol, sizeof row.symbol, sec.symbol, sizeof sec.symbol);
        row.expiry_date = sec.expiry_date;
        row.strike_price = sec.strike_price;
        CopyText(row.option_type, sizeof row.option_type, sec.option_type, sizeof sec.option_type);
    }
    row.base_price = base;
    // Side 'O' sets both buy and sell. 'B' or 'S' sets only its own pair, and the other side's
    // stored values stay.
    if (side == 'B' || side == 'O')
    {
        row.buy_min = minimum;
        row.buy_max = maximum;
    }
    if (side == 'S' || side == 'O')
    {
        row.sell_min = minimum;
        row.sell_max = maximum;
    }
    // The base price and check flag are overwritten whichever side is written.
    row.check_flag = checkFlag;
    return found ? db.RecWrite(0, &row, idv) : db.FillNew(ldb::LDB_ORD_ENT_LIM, 0, &row, idv);
}

bool SameInstrument(const ldb_security_info& sec, const std::string& instrument)
{
    return TrimRight(FieldText(sec.instrument_name, sizeof sec.instrument_name)) == instrument;
}
} // namespace

// Returns 0 on success, 1 for a null or non-positive setting, 2 for a percentage of 100% or more,
// 3 for reversed absolute limits, an unknown side or a band that leaves nothing, and 4 for any
// store failure.
int16_t CRDMDB::UpdateOrderPriceLimit(const ldb_ord_prc_lim* record)
{
    m_db.Trace("UpdateOrderPriceLimit");
    if (!record)
        return 1;
    ldb_ord_prc_lim setting = *record;
    // The last byte of the local copy is forced to zero, so the name cannot run past its field.
    setting.instrument_name[sizeof setting.instrument_name - 1] = 0;
    if (setting.minimum <= 0 || setting.maximum <= 0)
        return 1;
    // Percent limits are in hundredths of a percent, so 10000 (100%) and above are refused.
    if (setting.limit_type != 'Y' && (setting.minimum >= 10000 || setting.maximum >= 10000))
        return 2;
    if (setting.limit_type == 'Y' && setting.minimum > setting.maximum)
        return 3;
    if (setting.side != 'B' && setting.side != 'S' && setting.side != 'O')
        return 3;
    DBSLOT* idv = OpenSlot(1);
    DBSLOT* com = OpenSlot(-1);
    if (!idv || !com)
        return 4;
    const std::string instrument = TrimRight(FieldText(setting.instrument_name, sizeof setting.instrument_name));

    // The common database's lock first, as every operation that holds both takes them.
    LdbReadLock secLock(m_db, com, ldb::LDB_SECURITY);
    if (!secLock)
        return 4;
    struct Band
    {
        ldb_security_info sec;
        int32_t base, minimum, maximum;
    };
    std::vector<Band> bands;
    ldb_security_key from{};
    CopyText(from.instrument_name, sizeof from.instrument_name, instrument.c_str(), instrument.size());
    ldb_security_info sec{};
    // The walk starts at the first contract keyed at or after the instrument name and stops at the
    // first contract of another instrument.
    for (LdbCursor walk(m_db, com, ldb::KEY_SEC_CONTRACT, LdbFrom::AtOrAfter, &from, &sec);
         walk && SameInstrument(sec, instrument); walk.Step())
    {
        int32_t low = 0, high = 0;
        if (!PriceBand(sec, &low, &high))
            continue; // no range to keep the limits in
        Band b{sec, 0, 0, 0};
        if (!EntryBand(setting, low, high, sec.tick_size, &b.base, &b.minimum, &b.maximum))
            return 3;
        bands.push_back(b);
    }

    // All bands are computed under the common read lock before the slot 1 write scope begins, so a
    // rejected setting writes nothing.
    LdbWriteScope tx(m_db, idv, {LdbLock{ldb::LDB_ORD_PRC_LIM}, LdbLock{ldb::LDB_ORD_ENT_LIM}});
    if (!tx)
        return 4;
    for (const Band& b : bands)
        if (WriteEntryLimit(m_db, idv, b.sec, setting.side, b.base, b.minimum, b.maximum, setting.check_flag) != 0)
            return 4;
    // The setting's own row becomes the current one.
    ldb_ord_prc_lim row{};
    bool failed = false;
    // Every price-limit row is marked not current, so after the write below only this
    // instrument-and-side row is current.
    for (auto walk = LdbCursor::InFileOrder(m_db, idv, ldb::LDB_ORD_PRC_LIM, &row); walk; walk.Step())
        if (row.current != 'N')
        {
            row.current = 'N';
            failed |= m_db.RecWrite(0, &row, idv) != 0;
        }
    ldb_ord_prc_lim key{};
    CopyText(key.instrument_name, sizeof key.instrument_name, instrument.c_str(), instrument.size());
    key.side = setting.side;
    ldb_ord_prc_lim stored{};
    const bool found = m_db.KeyFindRead(0, kPrcLimSideKey, &key, &stored, idv) == 0;
    // When no row exists yet, the key structure itself, holding only the name and side, becomes
    // the new row.
    ldb_ord_prc_lim next = found ? stored : key;
    // Any limit type other than 'Y' is stored as 'N'.
    next.limit_type = setting.limit_type == 'Y' ? 'Y' : 'N';
    next.minimum = setting.minimum;
    next.maximum = setting.maximum;
    next.check_flag = setting.check_flag;
    next.current = 'Y';
    failed |= (found ? m_db.RecWrite(0, &next, idv) : m_db.FillNew(ldb::LDB_ORD_PRC_LIM, 0, &next, idv)) != 0;
    // The common lock is freed before the commit; failures collected in the loops above block the
    // commit.
    secLock.Free();
    if (failed || tx.Commit() != 0)
        return 4;
    return 0;
}

// Returns 0 when at least one side's limits were written, 1 for bad input, a missing token or no
// usable setting, -3 when a lock is refused, and -2 when a write or the commit fails.
int16_t CRDMDB::UpdtLDBUserPriceLimits(int32_t token, int32_t lowPrice, int32_t highPrice)
{
    m_db.Trace("UpdtLDBUserPriceLimits");
    DBSLOT* idv = OpenSlot(1);
    DBSLOT* com = OpenSlot(-1);
    if (!idv || !com || lowPrice <= 0 || lowPrice > highPrice)
        return 1;
    ldb_security_info sec{};
    {
        LdbReadLock secLock(m_db, com, ldb::LDB_SECURITY);
        if (!secLock)
            return -3;
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &token, &sec, com) != 0)
            return 1;
    }
    const std::string instrument = TrimRight(FieldText(sec.instrument_name, sizeof sec.instrument_name));
    LdbWriteScope tx(m_db, idv, {LdbLock{ldb::LDB_ORD_PRC_LIM, "r"}, LdbLock{ldb::LDB_ORD_ENT_LIM}});
    if (!tx)
        return -3;
    int16_t result = 1;
    // 'O' is written first, so a side-specific 'B' or 'S' setting then overwrites its own half of
    // the row.
    for (char side : {'O', 'B', 'S'})
    {
        ldb_ord_prc_lim key{};
        CopyText(key.instrument_name, sizeof key.instrument_name, instrument.c_str(), instrument.size());
        key.side = side;
        ldb_ord_prc_lim setting{};
        if (m_db.KeyFindRead(0, kPrcLimSideKey, &key, &setting, idv) != 0 || setting.minimum <= 0 ||
            setting.maximum <= 0)
            continue; // no limits set for this side
        int32_t base = 0, minimum = 0, maximum = 0;
        // Sides whose band comes out empty are skipped rather than failing the call.
        if (!EntryBand(setting, lowPrice, highPrice, sec.tick_size, &base, &minimum, &maximum))
            continue;
        if (WriteEntryLimit(m_db, idv, sec, side, base, minimum, maximum, setting.check_flag) != 0)
            return -2;
        result = 0;
    }
    // Nothing is committed when no side was written.
    if (result == 0 && tx.Commit() != 0)
        return -2;
    return result;
}

// Returns 1 when a current price-limit row exists and every change succeeded, with that row copied
// to *out when out is given. Otherwise returns 0 and commits nothing.
int16_t CRDMDB::InitOrderPriceLimits(ldb_ord_prc_lim* out)
{
    m_db.Trace("InitOrderPriceLimits");
    DBSLOT* idv = OpenSlot(1);
    DBSLOT* com = OpenSlot(-1);
    if (!idv || !com)
        return 0;
    // The common database's lock first, as every operation that holds both takes them.
    LdbReadLock instrLock(m_db, com, ldb::LDB_INSTRUMENT);
    if (!instrLock)
        return 0;
    LdbWriteScope tx(m_db, idv, ldb::LDB_ORD_PRC_LIM);
    if (!tx)
        return 0;

    std::set<std::string> names; // every instrument, by its name without trailing blanks
    std::vector<std::string> wanted; // instruments that carry price limits, in file order
    ldb_instrument_info instrument{};
    for (auto walk = LdbCursor::InFileOrder(m_db, com, ldb::LDB_INSTRUMENT, &instrument); walk; walk.Step())
    {
        // Only the first 6 bytes of the instrument name are read.
        const std::string name = TrimRight(FieldText(instrument.instrument_name, 6));
        names.insert(name);
        // Instruments with an id over 200 get price-limit rows; every instrument name goes into
        // names, whatever its id.
        if (instrument.instrument_id > 200)
            wanted.push_back(name);
    }

    bool failed = false;
    ldb_ord_prc_lim row{};
    // Rows of instruments that no longer exist in the common database are deleted.
    for (auto walk = LdbCursor::InFileOrder(m_db, idv, ldb::LDB_ORD_PRC_LIM, &row); walk; walk.Step())
        if (!names.count(TrimRight(FieldText(row.instrument_name, sizeof row.instrument_name))))
            failed |= m_db.Delete(0, idv) != 0;

    for (const std::string& name : wanted)
        for (char side : {'O', 'B', 'S'})
        {
            // The row holds the name exactly as its key is built, so the next run finds it.
            ldb_ord_prc_lim fresh{};
            CopyText(fresh.instrument_name, sizeof fresh.instrument_name, name.c_str(), name.size());
            fresh.side = side;
            ldb_ord_prc_lim found{};
            // An existing row for the name and side is left untouched, so repeated runs keep its
            // settings.
            if (m_db.KeyFindRead(0, kPrcLimSideKey, &fresh, &found, idv) == 0)
                continue;
            fresh.limit_type = 'N';
            fresh.current = 'N';
            failed |= m_db.FillNew(ldb::LDB_ORD_PRC_LIM, 0, &fresh, idv) != 0;
        }

    bool current = false;
    // The first current row in file order is the one reported.
    for (auto walk = LdbCursor::InFileOrder(m_db, idv, ldb::LDB_ORD_PRC_LIM, &row); walk; walk.Step())
        if (row.current == 'Y')
        {
            current = true;
            if (out)
                *out = row;
            break;
        }

    instrLock.Free();
    if (failed)
        return 0;
    tx.Commit();
    return current ? 1 : 0;
}

// ---- Quantity limits -----------------------------------------------------------------------

int16_t CRDMDB::GetSUOQLInfo(const char* symbol12, SUOQL_RECORD* out, int16_t dbIndex)
{
    m_db.Trace("GetSUOQLInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !symbol12 || !out)
        return -2;
    const SymbolKey key(symbol12);
    return ReadLimitRow(m_db, s, ldb::LDB_SUOQL, out,
                        [&](SUOQL_RECORD& row) { return m_db.KeyFindRead(0, kSuoqlKey, key.text, &row, s); });
}

int16_t CRDMDB::GetSUOQLInfo(SUOQL_SUMMARY* out, int16_t dbIndex)
{
    m_db.Trace("GetSUOQLInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    return ReadLimitRow(m_db, s, ldb::LDB_SUOQL_SUMMARY, out, [&](SUOQL_SUMMARY& row) {
        // The summary type is read as its first row.
        return m_db.RecFrstRead(ldb::LDB_SUOQL_SUMMARY, 0, &row, s);
    });
}

int16_t CRDMDB::CheckSymbolInSUOQLLDB(const char* symbol, int16_t dbIndex)
{
    m_db.Trace("CheckSymbolInSUOQLLDB");
    SUOQL_RECORD row{};
    // Returns 0 when the symbol has a quantity-limit row and 1 otherwise, including any lock or
    // read failure.
    return GetSUOQLInfo(symbol, &row, dbIndex) == 0 ? 0 : 1;
}

namespace
{
enum class SuoqlRead
{
    First,
    Equal,
    Greater
};
}

// The three readers of the dialog's walk: 0 read, 1 nothing there, -3 lock refused.
static int16_t ReadSuoql(CRDMAppDatabase& db, DBSLOT* s, SuoqlRead how, const char* symbol, SUOQL_RECORD* out)
{
    // Every read except First needs a symbol. A missing slot or output gives 1 rather than an
    // error.
    if (!s || !out || (how != SuoqlRead::First && !symbol))
        return 1;
    LdbReadLock lock(db, s, ldb::LDB_SUOQL);
    if (!lock)
        return -3;
    const SymbolKey key(symbol);
    SUOQL_RECORD row{};
    int16_t r = 1;
    switch (how)
    {
    case SuoqlRead::First: r = db.KeyFrstRead(0, kSuoqlKey, &row, s); break;
    case SuoqlRead::Equal: r = db.KeyFindRead(0, kSuoqlKey, key.text, &row, s); break;
    case SuoqlRead::Greater:
        r = db.KeyFindNextReadGT(0, kSuoqlKey, key.text, &row, s);
        // A second row of the same symbol would bring the walk back to it for ever.
        while (r == 0 && std::strncmp(row.symbol, key.text, sizeof row.symbol) == 0)
            r = db.KeyNextRead(0, kSuoqlKey, &row, s);
        break;
    }
    lock.Free();
    if (r != 0)
        return 1;
    *out = row;
    return 0;
}

// Returns 0 with the first row in key order, 1 when the table is empty, -3 when the lock is
// refused.
int16_t CRDMDB::ReadSUOQLFirstRecord(SUOQL_RECORD* out, int16_t dbIndex)
{
    m_db.Trace("ReadSUOQLFirstRecord");
    return ReadSuoql(m_db, OpenSlot(dbIndex), SuoqlRead::First, nullptr, out);
}

int16_t CRDMDB::ReadSUOQLRecordEQ(const char* symbol, SUOQL_RECORD* out, int16_t dbIndex)
{
    m_db.Trace("ReadSUOQLRecordEQ");
    return ReadSuoql(m_db, OpenSlot(dbIndex), SuoqlRead::Equal, symbol, out);
}

// Together with ReadSUOQLFirstRecord, walks the table in key order by passing back each symbol
// read until 1 is returned.
int16_t CRDMDB::ReadSUOQLRecordGT(const char* symbol, SUOQL_RECORD* out, int16_t dbIndex)
{
    m_db.Trace("ReadSUOQLRecordGT");
    return ReadSuoql(m_db, OpenSlot(dbIndex), SuoqlRead::Greater, symbol, out);
}

// Adds signed changes to the used buy and sell quantities, each clamped to 0..INT32_MAX. Returns
// -2 when the symbol has no row.
int16_t CRDMDB::AddOrdConOutSUOQLLDB(const char* symbol12, int32_t buyChange, int32_t sellChange, int16_t dbIndex)
{
    m_db.Trace("AddOrdConOutSUOQLLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !symbol12)
        return -2;
    const SymbolKey key(symbol12);
    LdbWriteScope tx(m_db, s, ldb::LDB_SUOQL);
    if (!tx)
        return -3;
    SUOQL_RECORD row{};
    int16_t r = m_db.KeyFindRead(0, kSuoqlKey, key.text, &row, s);
    if (r == 0)
    {
        // For example, a used quantity of 5 with a change of -8 is stored as 0.
        row.buy_used_limit = ClampAdd(row.buy_used_limit, buyChange);
        row.sell_used_limit = ClampAdd(row.sell_used_limit, sellChange);
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

// A row found by symbol is deleted or rewritten. A missing row is added only when not removing, so
// removing an unknown symbol does nothing.
void CRDMDB::ApplySUOQLEntry(DBSLOT* s, const SUOQL_RECORD& record, bool remove)
{
    SUOQL_RECORD found{};
    if (m_db.KeyFindRead(0, kSuoqlKey, record.symbol, &found, s) == 0)
        remove ? m_db.Delete(0, s) : m_db.RecWrite(0, &record, s);
    else if (!remove)
        m_db.FillNew(ldb::LDB_SUOQL, 0, &record, s);
}

void CRDMDB::StoreSUOQLStamp(DBSLOT* s, const unsigned char* stamp8)
{
    // The summary holds one row: rewritten when present, added otherwise. It is committed only
    // when that write succeeds.
    LdbWriteScope tx(m_db, s, ldb::LDB_SUOQL_SUMMARY, true, true);
    if (!tx)
        return;
    SUOQL_SUMMARY row{};
    const bool found = m_db.RecFrstRead(ldb::LDB_SUOQL_SUMMARY, 0, &row, s) == 0;
    std::memcpy(row.stamp, stamp8, sizeof row.stamp);
    if ((found ? m_db.RecWrite(0, &row, s) : m_db.FillNew(ldb::LDB_SUOQL_SUMMARY, 0, &row, s)) == 0)
        tx.Commit();
}

namespace
{
// Download layout: a 16-bit count at byte 50, an 8-byte stamp at 42, and 28-byte entries from byte
// 62. Each entry is a 10-byte symbol, four 32-bit limits at 10, 14, 18 and 22, and a delete flag
// at 26.
constexpr size_t kDownloadCountAt = 50;
constexpr size_t kDownloadEntriesAt = 62;
constexpr size_t kDownloadEntrySize = 28;
constexpr size_t kDownloadStampAt = 42;
constexpr size_t kReplyDeleteAt = 77;
constexpr size_t kReplyStampAt = 78;
// 86 is the reply's stamp offset 78 plus the 8-byte stamp, so the stamp is always inside the
// reply.
constexpr size_t kReplyMinLength = 86;
} // namespace

int16_t CRDMDB::UpdateSUOQLDB(const unsigned char* message, size_t length, uint16_t market)
{
    m_db.Trace("UpdateSUOQLDB");
    // At least the header up to the first entry must be present, even when the count turns out to
    // be zero.
    if (!message || market > 1 || length < kDownloadEntriesAt)
        return -2;
    DBSLOT* s = OpenSlot(static_cast<int16_t>(market));
    if (!s)
        return -2;
    int16_t count;
    std::memcpy(&count, message + kDownloadCountAt, sizeof count);
    // The count must fit the bytes received; a message that claims more is refused whole.
    if (count < 0 || kDownloadEntriesAt + size_t(count) * kDownloadEntrySize > length)
    {
        m_db.RDMErrHandler(-3, "UpdateSUOQLDB: the entry count exceeds the message received");
        return -2;
    }
    // Without the limits the mark stays as it was, so the next logon asks for them again.
    LdbWriteScope tx(m_db, s, ldb::LDB_SUOQL);
    if (!tx)
        return -3;
    for (int16_t i = 0; i < count; ++i)
    {
        const unsigned char* e = message + kDownloadEntriesAt + size_t(i) * kDownloadEntrySize;
        SUOQL_RECORD rec{};
        HostSymbol(rec.symbol, e, 10);
        rec.buy_set_limit = ReadI32(e + 10);
        rec.buy_used_limit = ReadI32(e + 14);
        rec.sell_set_limit = ReadI32(e + 18);
        rec.sell_used_limit = ReadI32(e + 22);
        // Entries whose symbol is blank or empty after trimming are skipped without touching any
        // row.
        if (rec.symbol[0] == 0)
            continue; // no symbol names no row
        ApplySUOQLEntry(s, rec, e[26] == 'Y');
    }
    if (tx.Commit() != 0)
        return -2;
    // The stamp is stored in its own scope after the entries commit. If that write fails, the
    // entries stay stored anyway.
    StoreSUOQLStamp(s, message + kDownloadStampAt);
    return 0;
}

// The extra int argument is ignored.
int16_t CRDMDB::UpdateSUOQLDB(const unsigned char* message, size_t length, uint16_t market, int32_t)
{
    return UpdateSUOQLDB(message, length, market);
}

int16_t CRDMDB::UpdateSUOQLLDBOnResponse(const SUOQL_RECORD* record, const char* symbol12, const unsigned char* reply,
                                         size_t length, uint16_t market)
{
    m_db.Trace("UpdateSUOQLLDBOnResponse");
    if (!record || !symbol12 || !reply || market > 1 || length < kReplyMinLength)
        return -2;
    DBSLOT* s = OpenSlot(static_cast<int16_t>(market));
    if (!s)
        return -2;
    // The lookup uses symbol12, while the row written is *record with its own symbol field.
    const SymbolKey key(symbol12);
    if (key.text[0] == 0)
        return -2;
    SUOQL_RECORD rec = *record;
    rec.symbol[sizeof rec.symbol - 1] = 0;
    LdbWriteScope tx(m_db, s, ldb::LDB_SUOQL);
    if (!tx)
        return -3;
    // A 'Y' at byte 77 of the reply deletes the symbol's row; any other value rewrites it or adds
    // it.
    const bool remove = reply[kReplyDeleteAt] == 'Y';
    SUOQL_RECORD found{};
    if (m_db.KeyFindRead(0, kSuoqlKey, key.text, &found, s) == 0)
        remove ? m_db.Delete(0, s) : m_db.RecWrite(0, &rec, s);
    else if (!remove)
        m_db.FillNew(ldb::LDB_SUOQL, 0, &rec, s);
    if (tx.Commit() != 0)
        return -2;
    StoreSUOQLStamp(s, reply + kReplyStampAt);
    return 0;
}

// Only an existing row is rewritten; a missing symbol, a bad argument or a refused lock gives 1.
int16_t CRDMDB::RewriteSUOQLLDB(uint16_t dbIndex, const char* symbol12, const SUOQL_RECORD* record)
{
    m_db.Trace("RewriteSUOQLLDB");
    DBSLOT* s = OpenSlot(static_cast<int16_t>(dbIndex));
    // Indexes above 1 are refused, but only after the slot has been opened.
    if (!s || dbIndex > 1 || !symbol12 || !record)
        return 1;
    const SymbolKey key(symbol12);
    SUOQL_RECORD rec = *record;
    rec.symbol[sizeof rec.symbol - 1] = 0;
    LdbWriteScope tx(m_db, s, ldb::LDB_SUOQL);
    if (!tx)
        return 1;
    SUOQL_RECORD found{};
    int16_t r = m_db.KeyFindRead(0, kSuoqlKey, key.text, &found, s);
    if (r == 0)
        r = m_db.RecWrite(0, &rec, s);
    tx.Commit();
    return r == 0 ? 0 : 1;
}

// ---- Interest and dividend -----------------------------------------------------------------

int16_t CRDMDB::GetDivIrate(int32_t token, ldb_int_div_info* image, int16_t dbIndex)
{
    m_db.Trace("GetDivIrate");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !image)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_INT_DIV);
    if (!lock)
        return -2;
    ldb_int_div_info row{};
    // The token is the key, and only the two values are copied out; the rest of *image is left as
    // it was.
    const int16_t r = m_db.KeyFindRead(0, kIntDivKey, &token, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    image->first_value = row.first_value;
    image->second_value = row.second_value;
    return 0;
}

int16_t CRDMDB::StoreInterestDividendInLDB(int32_t token, int32_t first, int32_t second, int16_t dbIndex)
{
    m_db.Trace("StoreInterestDividendInLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_INT_DIV);
    if (!tx)
        return -3;
    ldb_int_div_info row{};
    const bool found = m_db.KeyFindRead(0, kIntDivKey, &token, &row, s) == 0;
    // The row is replaced whole by the token and the two values, whether it was found or is new.
    row = {token, first, second};
    // On a failed write the call returns -2 without committing.
    if ((found ? m_db.RecWrite(0, &row, s) : m_db.FillNew(ldb::LDB_INT_DIV, 0, &row, s)) != 0)
        return -2;
    tx.Commit();
    return 0;
}
