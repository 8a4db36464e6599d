// Market-watch composition (which security stands on which pane row) and watch records (the
// last figures of each watched security): reads for the market watch, and the writers of its
// database handler, which rewrite records in place and take over free ones.
#include "localdb/CRDMDB.h"

#include <algorithm>
#include <cstring>

namespace
{
// RC is the composition record type (pane rows); RW is the watch-info record type (figures per
// security).
constexpr int RC = ldb::LDB_WATCH_COMPOSITION;
constexpr int RW = ldb::LDB_WATCH_INFO;
constexpr int kPaneRow = 5005;
constexpr int kWatchKey = 6037;
// The market type whose rows are told apart by a second leg.
constexpr int16_t kSpread = 5;

struct PaneRowKey
{
    int16_t pane;
    int16_t row;
};
static_assert(sizeof(PaneRowKey) == 4);

// For a non-spread type, the second token is forced to zero, so a stray value from the caller does
// not miss the record. For example, (100, 5, 200) keeps 200, while (100, 1, 200) looks up second
// token 0.
ldb_watch_key WatchKey(uint32_t token, int16_t marketType, uint32_t second)
{
    ldb_watch_key k{};
    k.token = token;
    k.market_type = marketType;
    // Only a spread row is told apart by its second leg.
    k.second_token = marketType == kSpread ? second : 0;
    return k;
}

// The fields a composition record keeps; the second leg only for a spread.
ldb_watch_composition Composition(const ldb_watch_composition& c)
{
    ldb_watch_composition r{};
    r.pane_id = c.pane_id;
    r.row_number = c.row_number;
    r.token = c.token;
    r.market_type = c.market_type;
    r.second_token = c.market_type == kSpread ? c.second_token : 0;
    return r;
}

// Zeroes everything from the first zero within N-1 characters, so the last byte is always zero.
// For example, an 11-byte field full of characters gets byte 10 zeroed.
template <size_t N>
void Terminate(char (&field)[N])
{
    const size_t n = strnlen(field, N - 1);
    std::memset(field + n, 0, N - n);
}

// Clears the field, then writes count copies of c, capped at N-1. For example, N = 3 with count 6
// gives two stars and a terminator.
template <size_t N>
void Fill(char (&field)[N], char c, size_t count)
{
    std::memset(field, 0, N);
    std::memset(field, c, std::min(count, N - 1));
}

// A free watch record: token 0 and market type -1, the key that UpdateWatchInfo looks up, as
// WatchKey(0, -1, 0), when it takes over a free record.
ldb_watch_info BlankWatch()
{
    ldb_watch_info w{};
    w.token = 0;
    w.market_type = -1;
    Fill(w.instrument_name, '*', 6);
    Fill(w.symbol, '*', 10);
    Fill(w.series, '*', 2);
    Fill(w.code, '*', 2);
    w.char42 = ' ';
    w.char43 = ' ';
    w.last_trade_indicator = ' ';
    return w;
}
} // namespace

// ---- Reads ------------------------------------------------------------------------------------

int16_t CRDMDB::GetCompInfo(int16_t pane, int16_t row, ldb_watch_composition* out, int16_t dbIndex)
{
    m_db.Trace("GetCompInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    const PaneRowKey key{pane, row};
    LdbReadLock lock(m_db, s, RC);
    if (!lock)
        return -3;
    ldb_watch_composition rec{};
    const int16_t r = m_db.KeyFindRead(0, kPaneRow, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}

// Starts the walk from row -1 of the pane and takes rows while pane_id matches, at most rowLimit
// of them; a limit of zero or less appends nothing. The result is 0 whenever the first read
// succeeds, even if it belongs to another pane; it is -2 only when nothing was read.
int16_t CRDMDB::GetCompInfoPane(int16_t pane, std::vector<const ldb_watch_composition*>& out, int16_t dbIndex,
                                int16_t rowLimit)
{
    m_db.Trace("GetCompInfoPane");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, RC);
    if (!lock)
        return -3;
    const PaneRowKey start{pane, -1};
    ldb_watch_composition rec{};
    int16_t r = m_db.KeyFindNextRead(0, kPaneRow, &start, &rec, s);
    if (r != 0)
        return -2;
    int appended = 0;
    for (; r == 0 && rec.pane_id == pane && appended < rowLimit; r = m_db.KeyNextRead(0, kPaneRow, &rec, s))
    {
        out.push_back(new ldb_watch_composition(Composition(rec)));
        ++appended;
    }
    return 0;
}

// Hands out the first composition record in file order. A result of 0 means the table is not
// empty; -2 means empty or a read failure.
int16_t CRDMDB::IsCompEmpty(ldb_watch_composition* out, int16_t dbIndex)
{
    m_db.Trace("IsCompEmpty");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    LdbReadLock lock(m_db, s, RC);
    if (!lock)
        return -3;
    ldb_watch_composition rec{};
    const int16_t r = m_db.RecFrstRead(RC, 0, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}

int16_t CRDMDB::GetWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, ldb_watch_info* out,
                             int16_t dbIndex)
{
    m_db.Trace("GetWatchInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    const ldb_watch_key key = WatchKey(token, marketType, token2);
    LdbReadLock lock(m_db, s, RW);
    if (!lock)
        return -3;
    ldb_watch_info rec{};
    const int16_t r = m_db.KeyFindRead(0, kWatchKey, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}

// ---- Writers of the market watch's database handler ---------------------------------------------

int16_t CRDMDB::UpdateMktWatchDBOnInitiate(uint32_t position, const ldb_watch_composition* record, int16_t* status,
                                           int16_t dbIndex, int32_t insertFlag)
{
    m_db.Trace("UpdateMktWatchDBOnInitiate");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !record)
        return 1;
    int16_t local = 0;
    int16_t& st = status ? *status : local;
    const PaneRowKey at{static_cast<int16_t>(position & 0xFFFF), static_cast<int16_t>(position >> 16)};
    LdbWriteScope tx(m_db, s, RC);
    if (!tx)
        return 1;
    ldb_watch_composition rec{};
    st = m_db.KeyFindRead(0, kPaneRow, &at, &rec, s);
    if (st != 0)
    {
        // No record at the position: take over a free one.
        const PaneRowKey freeKey{-1, 0};
        st = m_db.KeyFindRead(0, kPaneRow, &freeKey, &rec, s);
    }
    const bool found = st == 0;
    if (found || insertFlag != 0)
    {
        const ldb_watch_composition c = Composition(*record);
        st = found ? m_db.RecWrite(0, &c, s) : m_db.FillNew(RC, 0, &c, s);
    }
    tx.Commit();
    return 1;
}

// With insertFlag 0, an occupied pane/row is refused with -5. Otherwise a new record is always
// appended, even when the position is already taken.
int16_t CRDMDB::WriteFoMktWatchCompDB(const ldb_watch_composition* record, int16_t dbIndex, int32_t insertFlag)
{
    m_db.Trace("WriteFoMktWatchCompDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !record)
        return -2;
    const PaneRowKey at{record->pane_id, record->row_number};
    LdbWriteScope tx(m_db, s, RC);
    if (!tx)
        return -3;
    ldb_watch_composition rec{};
    if (insertFlag == 0 && m_db.KeyFindRead(0, kPaneRow, &at, &rec, s) == 0)
    {
        tx.Commit();
        return -5;
    }
    const ldb_watch_composition c = Composition(*record);
    const int16_t r = m_db.FillNew(RC, 0, &c, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

// Rewrites the record under the key, or else a free record from WriteFoMktWatchDB. If neither
// exists, a new record is appended only when insertFlag is set; otherwise the result is -2.
int16_t CRDMDB::UpdateWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, const ldb_watch_info* record,
                                int16_t dbIndex, int32_t insertFlag)
{
    m_db.Trace("UpdateWatchInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !record)
        return -2;
    const ldb_watch_key key = WatchKey(token, marketType, token2);
    LdbWriteScope tx(m_db, s, RW);
    if (!tx)
        return -3;
    ldb_watch_info stored{};
    bool found = m_db.KeyFindRead(0, kWatchKey, &key, &stored, s) == 0;
    if (!found)
    {
        const ldb_watch_key blank = WatchKey(0, -1, 0);
        found = m_db.KeyFindRead(0, kWatchKey, &blank, &stored, s) == 0;
    }
    int16_t result = -2;
    if (found || insertFlag != 0)
    {
        ldb_watch_info w = *record;
        // The one field the market watch never sets keeps what was stored.
        w.value102 = found ? stored.value102 : 0;
        if (w.market_type != kSpread)
        {
            w.second_token = 0;
            std::memset(w.second_text, 0, sizeof w.second_text);
        }
        Terminate(w.instrument_name);
        Terminate(w.symbol);
        Terminate(w.series);
        Terminate(w.code);
        Terminate(w.second_text);
        result = (found ? m_db.RecWrite(0, &w, s) : m_db.FillNew(RW, 0, &w, s)) == 0 ? 0 : -2;
    }
    tx.Commit();
    return result;
}

// Merges the market picture's price figures into the stored watch record. If there is no stored
// record, it starts from the security master's names and expiry instead. Each called method takes
// and frees its own lock, so no lock is held across the steps.
int16_t CRDMDB::UpdateFOMktWatchDBWatchInfo(uint32_t token, int16_t marketType, uint32_t token2, int16_t dbIndex,
                                            int32_t insertFlag)
{
    m_db.Trace("UpdateFOMktWatchDBWatchInfo");
    if (dbIndex == -1)
        return -2;
    ldb_market_info picture{};
    const int16_t m = GetMktInfoTok(static_cast<int32_t>(token), &picture);
    // A refused lock stays -3; every other failure becomes -2.
    if (m != 0)
        return m == -3 ? -3 : -2;
    ldb_watch_info w{};
    if (GetWatchInfo(token, marketType, token2, &w, dbIndex) != 0)
    {
        w = ldb_watch_info{};
        ldb_security_info sec{};
        if (GetSecurityInfo(static_cast<int32_t>(token), &sec) == 0)
        {
            std::memcpy(w.instrument_name, sec.instrument_name, sizeof w.instrument_name);
            std::memcpy(w.symbol, sec.symbol, sizeof w.symbol);
            std::memcpy(w.series, sec.series, sizeof w.series);
            w.settlement_date = static_cast<uint32_t>(sec.expiry_date);
        }
        w.token = token;
        w.market_type = marketType;
        w.second_token = token2;
    }
    w.last_traded_price = picture.last_traded_price;
    w.traded_quantity = picture.traded_qty;
    w.high_price = picture.high_price;
    w.low_price = picture.low_price;
    w.price_change = picture.net_price_change;
    return UpdateWatchInfo(token, marketType, token2, &w, dbIndex, insertFlag);
}

// Each call appends one more free record; the first argument is ignored.
int16_t CRDMDB::WriteFoMktWatchDB(int32_t, int16_t dbIndex)
{
    m_db.Trace("WriteFoMktWatchDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    const ldb_watch_info blank = BlankWatch();
    LdbWriteScope tx(m_db, s, RW);
    if (!tx)
        return -3;
    const int16_t r = m_db.FillNew(RW, 0, &blank, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}
