// Order and trade rows: inserts, look-ups, lists and totals.
#include "localdb/CRDMDB.h"

#include "localdb/LdbHooks.h"
#include "localdb/LdbNetPosition.h"
#include "platform/recordstore/Task.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <strings.h>

namespace
{
// Record type of the order and trade rows. Every lock, FillNew, RecRead and file-order walk here
// passes it, and the in-transaction rewrite checks it against the slot's current record type.
constexpr int RT = ldb::LDB_ORDER_TRADE;
// Selects the first read of OrderWalkRead and CopyWalk. The value indexes kFrom in OrderWalkRead,
// so the order here must match that array (kExact is 0 and maps to Equal, kPrev is 6 and maps to
// Prev).
enum How
{
    kExact,
    kAtOrAfter,
    kAfter,
    kAtOrBefore,
    kBefore,
    kNext,
    kPrev
};

// Only states 1, 2 and 3 count as open; ReadOrderTradeIndexForRTO collects no row in any other
// state, such as 5 or 6.
bool IsOpenState(int16_t s)
{
    return s == 1 || s == 2 || s == 3;
}

// Price order value written into a trade row rewritten by ReadTrdInfoOnPcptMod: side 1 gets
// -2147483647 and every other side gets 0.
int32_t ClosedPriceOrder(int16_t side)
{
    return side == 1 ? -2147483647 : 0;
}

// Order numbers compared by their "%0.7f" texts, as the price comparison of the core does.
bool SameNumber(double a, double b)
{
    // Both numbers are rounded to seven decimals before comparing. For example, 1.00000001 and
    // 1.00000004 both print as "1.0000000" and count as equal, while 1.0000001 and 1.0000002 do
    // not.
    char x[64], y[64];
    std::snprintf(x, sizeof x, "%0.7f", a);
    std::snprintf(y, sizeof y, "%0.7f", b);
    return std::strcmp(x, y) == 0;
}

// Only OutstandingLock's constructor calls this, once for each refused lock.
void OutstandingLockMessage()
{
    LdbMessageBox("Error while locking record in Outstanding Orders", "KovaZora");
}

// The order rows' read lock of the outstanding-orders reads: a refusal is also shown to the user.
class OutstandingLock : public LdbReadLock
{
public:
    // The base's state is checked once, right after it is built, so a lock object raises at most
    // one message.
    OutstandingLock(CRDMAppDatabase& db, DBSLOT* s, int recordType, bool take) : LdbReadLock(db, s, recordType, take)
    {
        if (!*this)
            OutstandingLockMessage();
    }
};

// The opening every order-row operation shares: the thread's slot of the database (s, from
// OpenSlot), the arguments it needs, then the order rows' lock (Lock: LdbReadLock or
// OutstandingLock for a look-up, LdbWriteScope for a write). Nothing is locked without the slot
// and the arguments. False when the operation must not go on; Failure() is then the operation's
// own answer: missing for no slot or a missing argument, refused for a refused lock.
// take == false: the caller holds what it needs, nothing is locked here.
template <class Lock>
class OrderRowsLock : public Lock
{
public:
    // Readiness and the failure code are fixed before anything else. The base is asked to lock
    // only when take, the slot and the arguments are all present. Example: a slot with a null
    // argument gives m_ready false, Failure() == missing, and a base built with take false.
    OrderRowsLock(CRDMAppDatabase& db, DBSLOT* s, bool argumentsPresent, int16_t missing, int16_t refused,
                  bool take = true)
        : Lock(db, s, RT, take && s && argumentsPresent), m_ready(s && argumentsPresent),
          m_failure(m_ready ? refused : missing)
    {
    }

    // True only when the slot and arguments were present and the base lock holds; this is the test
    // every operation makes before touching rows.
    explicit operator bool() const { return m_ready && Lock::operator bool(); }
    // Separates a refused lock from a missing slot or argument. Because it needs m_ready, a caller
    // may rely on its arguments being non-null when this is true, as GetActivityRecord does.
    bool Refused() const { return m_ready && !Lock::operator bool(); }
    // Meaningful only when the bool test failed; set once in the constructor.
    int16_t Failure() const { return m_failure; }

private:
    // True when both the slot and the operation's arguments were given.
    bool m_ready;
    // The operation's own return code for the failure that applies: refused when ready, missing
    // otherwise.
    int16_t m_failure;
};

// Bound on filter restarts of one page: a filter that keeps asking to restart cannot loop.
constexpr int kMaxRestarts = 1000;

// Host time (seconds from 1 Jan 1980) as "DDMMMYYYY".
void ExpiryText(int32_t hostTime, char* out, size_t size)
{
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // 315532800 is the number of seconds from 1 Jan 1970 to 1 Jan 1980, so adding it turns host
    // time into Unix time.
    const std::time_t t = static_cast<std::time_t>(hostTime) + 315532800;
    std::tm tm{};
    // UTC conversion, so the text does not depend on the local zone. If the conversion fails, tm
    // stays zeroed and the text reads "00JAN1900".
    gmtime_r(&t, &tm);
    // The modulo keeps the month index inside the table. Host time 0 gives "01JAN1980": 9
    // characters plus the terminator, which fits the 12 bytes the callers pass.
    std::snprintf(out, size, "%02d%s%04d", tm.tm_mday, months[tm.tm_mon % 12], tm.tm_year + 1900);
}
} // namespace

// Single-row read shared by the look-ups. It takes the slot, locks only when lock is true, reads
// one row by the chosen key and direction into a local row, and releases the lock before copying.
// It returns 0, the caller's lockRefused, or notFound; notFound also covers a missing slot or out.
// out is written only on success.
int16_t CRDMDB::OrderWalkRead(int16_t dbIndex, int field, const void* key, ldb_order_info* out, int how, bool lock,
                              int16_t lockRefused, int16_t notFound)
{
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> readLock(m_db, s, out != nullptr, notFound, lockRefused, lock);
    if (!readLock)
        return readLock.Failure();
    ldb_order_info row{};
    // In the order of the reads' names above.
    static constexpr LdbFrom kFrom[] = {LdbFrom::Equal,  LdbFrom::AtOrAfter, LdbFrom::After, LdbFrom::AtOrBefore,
                                        LdbFrom::Before, LdbFrom::Next,      LdbFrom::Prev};
    // A how outside 0..6 becomes status 1 without any read, so it is reported as notFound (for
    // example, how == 7).
    const int16_t r = how >= 0 && how < int(std::size(kFrom)) ? LdbKeyRead(m_db, s, field, kFrom[how], key, &row) : 1;
    // The lock is released before out is written; the local row keeps out untouched on every
    // failure.
    readLock.Free();
    if (r != 0)
        return notFound;
    *out = row;
    return 0;
}

// ---- Inserts --------------------------------------------------------------------------------

int16_t CRDMDB::AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex)
{
    // Inserts one row in its own write scope. Every failure, whether no slot, a null row, a
    // refused lock or a failed insert, is reported as -4.
    m_db.Trace("AddOrdConOutLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, row != nullptr, -4, -4);
    if (!tx)
        return tx.Failure();
    const ldb_order_info copy = *row;
    const int16_t r = m_db.FillNew(RT, 0, &copy, s);
    // The scope is committed whatever FillNew returned; only the result tells the caller that the
    // insert failed.
    tx.Commit();
    return r == 0 ? 0 : -4;
}

// With ownTransaction == 0 no scope is taken here and the caller's scope covers the insert. A
// missing slot or row returns 1, a refused lock -4, and otherwise FillNew's own code is passed
// through.
int16_t CRDMDB::AddOrdConOutLDB(const ldb_order_info* row, int16_t dbIndex, int16_t ownTransaction)
{
    m_db.Trace("AddOrdConOutLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, row != nullptr, 1, -4, ownTransaction != 0);
    if (!tx)
        return tx.Failure();
    const ldb_order_info copy = *row;
    const int16_t r = m_db.FillNew(RT, 0, &copy, s);
    tx.Commit();
    return r;
}

// A demoted current row must never be committed without its successor: any failure after the
// lock aborts the whole write.
int16_t CRDMDB::AddOrdErrOutLDB(const ldb_order_info* row, ldb_order_key key, int32_t errorCode, int16_t dbIndex)
{
    m_db.Trace("AddOrdErrOutLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, row != nullptr, -4, -4);
    if (!tx)
        return tx.Failure();
    ldb_order_info current{};
    // When no row has this order key, the existing-row step is skipped and the new row is still
    // inserted.
    if (m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, &key, &current, s) == 0)
    {
        // Which code counts as a host error depends on the database: 16535 counts only for index 0
        // and 16677 only for index 1.
        const bool hostError = (errorCode == 16535 && dbIndex == 0) || (errorCode == 16677 && dbIndex == 1);
        bool rewrite = false;
        // On a host error, a row in state 1 or 3 is set to state 6 and loses its marker. Without
        // one, only a row in state 1 loses its marker. Example: state 3 with no host error is left
        // as it is, and nothing is rewritten.
        if (hostError && (current.state == 1 || current.state == 3))
        {
            current.state = 6;
            current.marker = 0;
            rewrite = true;
        }
        else if (current.state == 1)
        {
            current.marker = 0;
            rewrite = true;
        }
        if (rewrite && m_db.RecWrite(0, &current, s) != 0)
            return -4;
    }
    // The caller's row is inserted as given, after any rewrite of the current row.
    if (m_db.FillNew(RT, 0, row, s) != 0)
        return -4;
    tx.Commit();
    return 0;
}

int16_t CRDMDB::AddAucCnclConfLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                  int16_t changeFlag, int16_t dbIndex)
{
    m_db.Trace("AddAucCnclConfLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, row && change, -4, -4);
    if (!tx)
        return tx.Failure();
    ldb_order_info current{};
    // Without the keyed row nothing is written, the new row is not inserted either, and the empty
    // scope is committed before -4 is returned.
    if (m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, &key, &current, s) != 0)
    {
        tx.Commit();
        return -4;
    }
    // The marker is always taken from change. With changeFlag, quantity, state and price order
    // value are taken as well, and the marker is assigned again to the same value.
    current.marker = change->marker;
    if (changeFlag)
    {
        current.total_qty = change->total_qty;
        current.state = change->state;
        current.marker = change->marker;
        current.price_order_value = change->price_order_value;
    }
    // The rewrite runs first, and the insert only if it succeeded. Either failure returns -4
    // without committing.
    if (m_db.RecWrite(0, &current, s) != 0 || m_db.FillNew(RT, 0, row, s) != 0)
        return -4;
    tx.Commit();
    return 0;
}

// Behaves exactly as AddAucCnclConfLDB; only the trace text differs.
int16_t CRDMDB::AddAucCnclRejLDB(const ldb_order_info* row, const ldb_order_info* change, ldb_order_key key,
                                 int16_t changeFlag, int16_t dbIndex)
{
    m_db.Trace("AddAucCnclRejLDB");
    return AddAucCnclConfLDB(row, change, key, changeFlag, dbIndex);
}

// The two int32 arguments are not used. A missing slot or row and a refused lock all give 1;
// otherwise FillNew's code is returned.
int16_t CRDMDB::AddOrderInfoLDB(int16_t dbIndex, int32_t, int32_t, const ldb_order_info* row)
{
    m_db.Trace("AddOrderInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, row != nullptr, 1, 1);
    if (!tx)
        return tx.Failure();
    const int16_t r = m_db.FillNew(RT, 0, row, s);
    tx.Commit();
    return r;
}

// Retags a trade pair. The first row at or after the key on the trade-number index, and the first
// later row with the same trade number, the other side and marker 2, each get marker 0 and a
// changed copy inserted. The result is -2 for missing arguments, a missing slot, no row or any
// failed write, and -3 for a refused lock.
int16_t CRDMDB::ReadTrdInfoOnPcptMod(int16_t dbIndex, ldb_trade_key key, const char* borrowing, const char* lending)
{
    m_db.Trace("ReadTrdInfoOnPcptMod");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, borrowing && lending, -2, -3);
    if (!tx)
        return tx.Failure();
    // The row is taken by value, so the lambda returns a changed copy and leaves the caller's row
    // alone. Each participant field is cleared and then gets at most 12 bytes of its text. The row
    // tag is written with its terminator (3 bytes).
    auto changed = [&](ldb_order_info r) {
        std::memset(r.borrowing_participant, 0, sizeof r.borrowing_participant);
        std::memset(r.lending_participant, 0, sizeof r.lending_participant);
        std::memcpy(r.borrowing_participant, borrowing, strnlen(borrowing, 12));
        std::memcpy(r.lending_participant, lending, strnlen(lending, 12));
        r.marker = 2;
        r.state = 12;
        r.price_order_value = ClosedPriceOrder(r.side);
        std::memcpy(r.row_tag, "TM", 3);
        return r;
    };
    ldb_order_info a{};
    // The row found is used whatever its trade number; the counterpart search below matches on
    // a.trade_no, not on the key.
    if (m_db.KeyFindNextRead(0, ldb::KEY_OT_TRADE_NO, &key, &a, s) != 0)
        return -2;
    bool ok = true;
    // The copy is made before a's marker is cleared, but changed sets marker 2 on it in any case.
    const ldb_order_info aNew = changed(a);
    a.marker = 0;
    ok = m_db.RecWrite(0, &a, s) == 0;
    ldb_order_info b{};
    // The search goes on past rows of other trade numbers and stops only at a match, a failed
    // write or the end of the index.
    while (ok && m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &b, s) == 0)
    {
        if (b.trade_no == a.trade_no && b.side != a.side && b.marker == 2)
        {
            const ldb_order_info bNew = changed(b);
            b.marker = 0;
            ok = m_db.RecWrite(0, &b, s) == 0 && m_db.FillNew(RT, 0, &bNew, s) == 0;
            break;
        }
    }
    // a's new row is inserted last, and only if every earlier write succeeded. With no counterpart
    // found, only a is changed.
    ok = ok && m_db.FillNew(RT, 0, &aNew, s) == 0;
    if (!ok)
        return -2;
    tx.Commit();
    return 0;
}

// Reads the row with this order key so that it becomes current, then writes the caller's row over
// it. The scope is committed either way, and any failure returns -4.
int16_t CRDMDB::RewriteOrdTrdLDB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex)
{
    m_db.Trace("RewriteOrdTrdLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, key && row, -4, -4);
    if (!tx)
        return tx.Failure();
    const ldb_order_info copy = *row;
    ldb_order_info current{};
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, key, &current, s);
    if (r == 0)
        r = m_db.RecWrite(0, &copy, s);
    tx.Commit();
    return r == 0 ? 0 : -4;
}

// With ownTransaction set, the full look-up and rewrite above runs. Otherwise no lock is taken and
// the slot's current row, left by the caller's own read, is overwritten.
int16_t CRDMDB::RewriteOrdTrdLDB_Ptr_sIndexB(const ldb_order_key* key, const ldb_order_info* row, int16_t dbIndex,
                                             int16_t ownTransaction)
{
    m_db.Trace("RewriteOrdTrdLDB_Ptr_sIndexB");
    if (ownTransaction)
        return RewriteOrdTrdLDB(key, row, dbIndex);
    DBSLOT* s = OpenSlot(dbIndex);
    // Only an order or trade row made current by the caller's read is replaced.
    if (!s || !row || !s->task || s->task->CurrentType() != RT)
        return -4;
    const ldb_order_info copy = *row;
    return m_db.RecWrite(0, &copy, s) == 0 ? 0 : -4;
}

// ---- Look-ups -------------------------------------------------------------------------------

int16_t CRDMDB::ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeIndexB");
    // Exact read under the lock: -3 for a refused lock; -2 for no row, slot or out.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, key, out, kExact, true, -3, -2);
}

int16_t CRDMDB::ReadOrderTradeIndexB(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex, int16_t lockFlag)
{
    m_db.Trace("ReadOrderTradeIndexB");
    // lockFlag == 0 reads without locking, for a caller that already holds the lock.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, key, out, kExact, lockFlag != 0, -3, -2);
}

int16_t CRDMDB::GetOrderInfo(ldb_order_key key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetOrderInfo");
    // Same read as ReadOrderTradeIndexB with a locked exact key.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, &key, out, kExact, true, -3, -2);
}

int16_t CRDMDB::GetOrderInfo(const unsigned char (&key)[44], ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetOrderInfo");
    // At-or-before read on the 44-byte index: when no row equals the key, the nearest lower row is
    // returned.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_8065, key, out, kAtOrBefore, true, -3, -2);
}

int16_t CRDMDB::GetGEOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetGEOrder");
    // At-or-after read: the key's own row if present, otherwise the next higher one.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, &key, out, kAtOrAfter, true, -3, -2);
}

int16_t CRDMDB::GetGTOrder(ldb_order_key key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetGTOrder");
    // Strictly after: a row equal to the key is skipped.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, &key, out, kAfter, true, -3, -2);
}

// A refused lock is not a row found: the output is cleared and the refusal returned.
int16_t CRDMDB::GetLDBOrderStatusInfo(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetLDBOrderStatusInfo");
    // Not found, a missing slot and a missing out all give -1 here.
    const int16_t r = OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, key, out, kExact, true, -3, -1);
    if (r == -3 && out)
        *out = ldb_order_info{};
    return r;
}

int16_t CRDMDB::GetLDBOrderStatusData(const ldb_order_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetLDBOrderStatusData");
    // Same as GetLDBOrderStatusInfo but strictly after the key.
    const int16_t r = OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, key, out, kAfter, true, -3, -1);
    if (r == -3 && out)
        *out = ldb_order_info{};
    return r;
}

int16_t CRDMDB::ReadTrdInfoLE(ldb_order_key key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadTrdInfoLE");
    // A refused lock is reported as 1 here, not -3.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_ORDER, &key, out, kAtOrBefore, true, 1, -2);
}

int16_t CRDMDB::ReadOrderTradeIndexG(const unsigned char* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeIndexG");
    // No lock is taken; the caller must hold it.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_8065, key, out, kExact, false, -3, -2);
}

int16_t CRDMDB::ReadOrderTradeNxtIndexG(const unsigned char*, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeNxtIndexG");
    // The key argument is ignored. The read moves to the next row from the slot's current position
    // on this index, so it must follow a read on the same index in the same slot.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_8065, nullptr, out, kNext, false, -3, -2);
}

int16_t CRDMDB::GetLTOrder(const unsigned char (&key)[64], ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetLTOrder");
    // Strictly before the 64-byte key on the contract index, with no lock taken.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_CONTRACT, key, out, kBefore, false, -3, -2);
}

int16_t CRDMDB::GetTradeGT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetTradeGT");
    // A refusal and a missing row both give -2, so the caller cannot tell them apart.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_TRADES, key, out, kAfter, true, -2, -2);
}

int16_t CRDMDB::GetTradeLT(const ldb_trade_list_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetTradeLT");
    return OrderWalkRead(dbIndex, ldb::KEY_OT_TRADES, key, out, kBefore, true, -2, -2);
}

int16_t CRDMDB::GetTradeNext(const ldb_trade_list_key*, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetTradeNext");
    // The key is ignored; the read steps forward from the slot's current trade-list position.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_TRADES, nullptr, out, kNext, true, -2, -2);
}

int16_t CRDMDB::GetTradePrev(const ldb_trade_list_key*, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetTradePrev");
    // The key is ignored; the read steps back from the slot's current trade-list position.
    return OrderWalkRead(dbIndex, ldb::KEY_OT_TRADES, nullptr, out, kPrev, true, -2, -2);
}

int16_t CRDMDB::ReadOrderTradeIndexZ(const ldb_trade_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeIndexZ");
    // Not found is 1 here. A refusal gives -3 and clears out.
    const int16_t r = OrderWalkRead(dbIndex, ldb::KEY_OT_TRADE_NO, key, out, kExact, true, -3, 1);
    if (r == -3 && out)
        *out = ldb_order_info{};
    return r;
}

int16_t CRDMDB::ReadOrderTradeIndexL(const ldb_trade_side_key* key, ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeIndexL");
    // Same codes as ReadOrderTradeIndexZ, read on the trade-side index.
    const int16_t r = OrderWalkRead(dbIndex, ldb::KEY_OT_TRADE_SIDE, key, out, kExact, true, -3, 1);
    if (r == -3 && out)
        *out = ldb_order_info{};
    return r;
}

// Reads the slot's current row of this type under a write scope rather than a read lock. Every
// failure gives -2.
int16_t CRDMDB::ReadOrderTrade(ldb_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTrade");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbWriteScope> tx(m_db, s, out != nullptr, -2, -2);
    if (!tx)
        return tx.Failure();
    ldb_order_info row{};
    if (m_db.RecRead(RT, 0, &row, s) != 0)
        return -2;
    // Committed only after a successful read; out is written after the commit.
    tx.Commit();
    *out = row;
    return 0;
}

// The key is passed by value, so only the slot can be missing. The result is 1 when a row with
// this trade-side key exists (it is logged), 0 when none does, -2 for no slot and -3 for a
// refusal.
int16_t CRDMDB::CheckForDuplicateTrade(ldb_trade_side_key key, int16_t dbIndex)
{
    m_db.Trace("CheckForDuplicateTrade");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, true, -2, -3);
    if (!lock)
        return lock.Failure();
    const int16_t r = m_db.KeyFind(0, ldb::KEY_OT_TRADE_SIDE, &key, s);
    lock.Free();
    if (r != 0)
        return 0;
    LdbWriteAppLog("Error# 2222");
    return 1;
}

// Walks the order index from the key to its end; it does not stop when the order number changes.
// Only the order number and state of rows with marker 1 in an open state are kept. Missing input
// and a refused lock also return 0, leaving the list unchanged.
int16_t CRDMDB::ReadOrderTradeIndexForRTO(const ldb_order_key* key, LdbList<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("ReadOrderTradeIndexForRTO");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, key != nullptr, 0, 0);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    for (LdbCursor walk(m_db, s, ldb::KEY_OT_ORDER, LdbFrom::AtOrAfter, key, &row); walk; walk.Step())
        if (row.marker == 1 && IsOpenState(row.state))
        {
            auto copy = std::make_unique<ldb_order_info>();
            copy->order_no = row.order_no;
            copy->state = row.state;
            out.push_back(std::move(copy));
        }
    return 0;
}

// Moves back from the key until a row matches the key's trade number, marker and order number
// (compared by SameNumber). Every row read is copied to out, so without a match out holds the last
// row read. The result is 0 on a match; 1 for no match, a missing slot or out, or a refusal; and
// -2 when the first read finds no row.
int16_t CRDMDB::ReadTradeIndexB(int16_t dbIndex, ldb_order_key key, ldb_order_info* out)
{
    m_db.Trace("ReadTradeIndexB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, out != nullptr, 1, 1);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    if (m_db.KeyFindPrevRead(0, ldb::KEY_OT_ORDER, &key, &row, s) != 0)
        return -2;
    *out = row;
    auto matches = [&] {
        return row.trade_no == key.trade_no && row.marker == key.marker && SameNumber(row.order_no, key.order_no);
    };
    bool matched = matches();
    while (!matched && m_db.KeyPrevRead(0, ldb::KEY_OT_ORDER, &row, s) == 0)
    {
        *out = row;
        matched = matches();
    }
    return matched ? 0 : 1;
}

int16_t CRDMDB::ReadTrdIdxFillNo(int16_t dbIndex, int32_t tradeNo, ldb_order_info* rowA, ldb_order_info* rowB,
                                 int16_t* found)
{
    m_db.Trace("ReadTrdIdxFillNo");
    // Cleared first, so every early return leaves found at 0.
    if (found)
        *found = 0;
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, rowA && rowB, -2, -3);
    if (!lock)
        return lock.Failure();
    // Key built from the trade number with the other fields fixed; the first row at or after it
    // becomes rowA.
    const ldb_trade_key key{tradeNo, 2, {}, 0};
    ldb_order_info a{};
    if (m_db.KeyFindNextRead(0, ldb::KEY_OT_TRADE_NO, &key, &a, s) != 0)
        return -2;
    *rowA = a;
    ldb_order_info b{};
    // The search reads to the end of the index when no row has the same trade number and marker on
    // the other side. The result is 0 either way, and found tells whether rowB was set.
    while (m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &b, s) == 0)
        if (b.trade_no == a.trade_no && b.marker == a.marker && b.side != a.side)
        {
            *rowB = b;
            if (found)
                *found = 1;
            break;
        }
    return 0;
}

// Looks at the rows after the exact order-key row while the order number stays the same and trade
// time does not go back. The first of them in state 2, 5 or 6 sets "MOD", "CXL" or "REJ" and ends
// the search. The fourth string is not used, and the first row's own state is not checked.
int16_t CRDMDB::GetOSInd(ldb_order_key key, std::string* modified, std::string* cancelled, std::string*,
                         std::string* rejected, int16_t dbIndex)
{
    m_db.Trace("GetOSInd");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, true, -2, -2);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    int16_t st = m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, &key, &row, s);
    // Example: for an order, rows in states 1, 1 and 5, followed by another order, give "CXL" and
    // 0. Rows in states 1 and 1 followed by the end of the index give no text and -2, because the
    // last read failed.
    while (st == 0 && SameNumber(row.order_no, key.order_no))
    {
        const int32_t lastTime = row.trade_time;
        st = m_db.KeyNextRead(0, ldb::KEY_OT_ORDER, &row, s);
        if (st != 0 || row.trade_time < lastTime || !SameNumber(row.order_no, key.order_no))
            break;
        if (row.state == 2)
        {
            if (modified)
                *modified = "MOD";
            break;
        }
        if (row.state == 5)
        {
            if (cancelled)
                *cancelled = "CXL";
            break;
        }
        if (row.state == 6)
        {
            if (rejected)
                *rejected = "REJ";
            break;
        }
    }
    return st == 0 ? 0 : -2;
}

// ---- Lists and totals -----------------------------------------------------------------------

int16_t CRDMDB::GetAllZORALDBOORecords(int mode, ldb_price_order_key* key, std::vector<OSOrderDisplayRow>& rows,
                                       int pageSize, int side, IOutstandingOrdersFilter* filter,
                                       ldb_order_info (&firstRows)[2], ldb_order_info (&lastRows)[2])
{
    m_db.Trace("GetAllZORALDBOORecords");
    // A scan mode that does not move would never end the walk.
    if (mode < 1 || mode > 5 || !key || !filter || side < 1 || side > 2)
        return -2;
    // Always slot 1, whatever database the caller uses.
    DBSLOT* s = OpenSlot(1);
    OrderRowsLock<OutstandingLock> lock(m_db, s, true, -2, -3);
    if (!lock)
        return lock.Failure();
    // One read from the key in the scan's direction, until the page is full or the filter
    // stops it; again from the key the filter rewrote when it asks for a restart.
    const LdbWalkFrom from = mode <= 3 ? LdbWalkFrom::After : LdbWalkFrom::Before;
    ldb_price_order_key restartKey = *key;
    int accepted = 0;
    int restarts = 0;
    bool again = true;
    while (again && accepted < pageSize)
    {
        // The first walk counts as well, so at most kMaxRestarts walks run for one page.
        if (++restarts > kMaxRestarts)
        {
            LdbWriteAppLog("Outstanding orders: page walk stopped after too many restarts");
            break;
        }
        again = false;
        // The walk starts from a copy, because the filter may rewrite restartKey through its
        // pointer while the walk runs.
        const ldb_price_order_key start = restartKey;
        ldb_order_info row{};
        m_db.KeyWalkRead(0, ldb::KEY_OT_PRICE_ORDER, from, &start, &row,
                         [&] {
                             int restart = 0;
                             int stop = 0;
                             // A result of 1 accepts the row. The filter may also ask to restart
                             // or stop, and may move restartKey.
                             if (filter->MatchOrderByFilter(&restartKey, row, side, &restart, &stop, mode) == 1)
                             {
                                 filter->AddOrderRow(row, side, rows);
                                 // firstRows is set only for the first row accepted in this call;
                                 // lastRows follows every accepted row. Both are indexed by side -
                                 // 1.
                                 if (accepted == 0)
                                     firstRows[side - 1] = row;
                                 lastRows[side - 1] = row;
                                 ++accepted;
                             }
                             // A stop overrides a restart; only a restart without a stop leads to
                             // another walk.
                             again = restart != 0 && stop == 0;
                             // The walk ends on a stop, a restart or a full page. Example: with
                             // pageSize 10, the tenth accepted row ends both the walk and the
                             // outer loop.
                             return stop == 0 && restart == 0 && accepted < pageSize;
                         },
                         s);
    }
    *key = restartKey;
    return 0;
}

int16_t CRDMDB::GetZORAOOTotals(const ldb_price_order_key* key, double (&totals)[2], IOutstandingOrdersFilter* filter)
{
    m_db.Trace("GetZORAOOTotals");
    // Totals are added to the caller's values, not reset, and always come from slot 1.
    DBSLOT* s = OpenSlot(1);
    OrderRowsLock<OutstandingLock> lock(m_db, s, key && filter, -2, -3);
    if (!lock)
        return lock.Failure();
    // One read from the key on, until the filter stops it.
    ldb_order_info row{};
    m_db.KeyWalkRead(0, ldb::KEY_OT_PRICE_ORDER, LdbWalkFrom::After, key, &row,
                     [&] {
                         int stop = 0;
                         // An accepted row is added and the walk continues even if stop was set. A
                         // rejected row ends the walk only when the filter set stop. Accepted rows
                         // whose side is neither 1 nor 2 add nothing.
                         if (filter->AddToTotals(*key, row, &stop) == 1)
                         {
                             if (row.side == 1)
                                 totals[0] += row.qty_remaining;
                             else if (row.side == 2)
                                 totals[1] += row.qty_remaining;
                             return true;
                         }
                         return stop == 0;
                     },
                     s);
    return 0;
}

uint64_t CRDMDB::ContentMark(int16_t dbIndex)
{
    DBSLOT* s = OpenSlot(dbIndex);
    // 0 when the slot cannot be opened.
    return s ? m_db.ChangeMark(s) : 0;
}

int16_t CRDMDB::GetNewSecurityZORA(int direction, ldb_price_order_key key, ldb_security_descriptor* out,
                                   int* messageId, IOutstandingOrdersFilter* filter)
{
    m_db.Trace("GetNewSecurityZORA");
    DBSLOT* s = OpenSlot(1);
    // Directions 1 and 3 search forwards and 2 searches backwards; any other direction counts as a
    // missing argument and returns -2.
    const bool argumentsPresent = out && messageId && filter && direction >= 1 && direction <= 3;
    OrderRowsLock<OutstandingLock> lock(m_db, s, argumentsPresent, -2, -3);
    if (!lock)
        return lock.Failure();
    const bool forwards = direction != 2;
    ldb_order_info row{};
    int16_t st = forwards ? m_db.KeyFindNextReadGT(0, ldb::KEY_OT_PRICE_ORDER, &key, &row, s)
                          : m_db.KeyFindPrevReadLT(0, ldb::KEY_OT_PRICE_ORDER, &key, &row, s);
    // Rows the filter excludes are skipped in the chosen direction; reaching the end gives a
    // direction-specific message id and -1.
    while (st == 0 && filter->IsOrderExcluded(key, row) != 0)
        st = forwards ? m_db.KeyNextRead(0, ldb::KEY_OT_PRICE_ORDER, &row, s)
                      : m_db.KeyPrevRead(0, ldb::KEY_OT_PRICE_ORDER, &row, s);
    // The lock is released before out is built, since the row is a local copy.
    lock.Free();
    if (st != 0)
    {
        *messageId = direction == 1 ? 65090 : (direction == 2 ? 65088 : 61235);
        return -1;
    }
    // The descriptor is cleared, then name, symbol and series are placed at offsets 6, 13 and 24,
    // and the expiry text at 27 with at most 12 bytes including its terminator.
    std::memset(out->bytes, 0, sizeof out->bytes);
    std::memcpy(out->bytes + 6, row.instrument_name, sizeof row.instrument_name);
    std::memcpy(out->bytes + 13, row.symbol, sizeof row.symbol);
    std::memcpy(out->bytes + 24, row.series, sizeof row.series);
    ExpiryText(row.expiry_date, out->bytes + 27, 12);
    return 0;
}

namespace
{
// Reads one row strictly after the key (modes 1 to 3) or strictly before it (modes 4 and 5). Any
// other mode reads nothing and gives -2. On a failed read out is cleared; a null key, a null out
// or no slot return -2 without writing out; a refused lock returns -3 after the message.
template <class Db>
int16_t SingleScan(Db& db, DBSLOT* s, int mode, int field, const void* key, ldb_order_info* out)
{
    OrderRowsLock<OutstandingLock> lock(db, s, key && out, -2, -3);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    int16_t st = 1;
    if (mode >= 1 && mode <= 3)
        st = db.KeyFindNextReadGT(0, field, key, &row, s);
    else if (mode == 4 || mode == 5)
        st = db.KeyFindPrevReadLT(0, field, key, &row, s);
    lock.Free();
    *out = st == 0 ? row : ldb_order_info{};
    return st == 0 ? 0 : -2;
}
} // namespace

int16_t CRDMDB::GetCMLDBOORecords(int mode, const ldb_price_order_key* key, ldb_order_info* out)
{
    m_db.Trace("GetCMLDBOORecords");
    // Price-order index of slot 0.
    return SingleScan(m_db, OpenSlot(0), mode, ldb::KEY_OT_PRICE_ORDER, key, out);
}

int16_t CRDMDB::GetFOLDBOORecords(int mode, const unsigned char (&key)[56], ldb_order_info* out)
{
    m_db.Trace("GetFOLDBOORecords");
    // 56-byte key on the 8061 index of slot 1.
    return SingleScan(m_db, OpenSlot(1), mode, ldb::KEY_OT_8061, key, out);
}

// Builds the 72-byte stop-loss key from a record of at least 56 bytes. On a null or short source
// it returns false and leaves the key all zero.
bool FillIndexForStopLossBookFO(unsigned char (&key)[72], const void* source, size_t sourceSize)
{
    // Cleared first, so every byte not copied, including the rest of a shortened text, is 0.
    std::memset(key, 0, sizeof key);
    constexpr size_t kRead = 56;
    if (!source || sourceSize < kRead)
        return false;
    const auto* src = static_cast<const unsigned char*>(source);
    // Texts are cut inside their fields, so a key never carries an unterminated text.
    std::memcpy(key, src, strnlen(reinterpret_cast<const char*>(src), 6));
    std::memcpy(key + 7, src + 7, strnlen(reinterpret_cast<const char*>(src + 7), 10));
    // Key bytes 18 and 19 always hold "XX"; no source byte is read for them.
    std::memcpy(key + 18, "XX", 2);
    // The 4-byte source fields at 28 and 32 go to key bytes 24 and 28, and a text of at most 2
    // bytes at 36 goes to 32.
    std::memcpy(key + 24, src + 28, 4);
    std::memcpy(key + 28, src + 32, 4);
    std::memcpy(key + 32, src + 36, strnlen(reinterpret_cast<const char*>(src + 36), 2));
    std::memcpy(key + 36, src + 40, 2);
    // Source bytes 54 and 55, the last of the 56 required, go to key bytes 38 and 39, between the
    // fields taken from 40 and 42.
    std::memcpy(key + 38, src + 54, 2);
    std::memcpy(key + 40, src + 42, 2);
    std::memcpy(key + 44, src + 44, 4);
    std::memcpy(key + 48, src + 48, 4);
    return true;
}

int16_t CRDMDB::GetFOLDBOORecords(int mode, const unsigned char (&key)[72], ldb_order_info* out)
{
    m_db.Trace("GetFOLDBOORecords");
    // 72-byte key on the stop-loss index of slot 1, as built by FillIndexForStopLossBookFO.
    return SingleScan(m_db, OpenSlot(1), mode, ldb::KEY_OT_STOPLOSS, key, out);
}

// A missing filter or slot returns -2 without touching the filter.
int16_t CRDMDB::GetActivityRecord(const unsigned char (&key)[64], int direction, int16_t dbIndex,
                                  IActivityRowFilter* filter)
{
    m_db.Trace("GetActivityRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, filter != nullptr, -2, -2);
    if (!lock)
    {
        // Refused implies the filter is present, so its row count is reset to 0 before -2 is
        // returned.
        if (lock.Refused())
            filter->SetRowCount(0);
        return lock.Failure();
    }
    // Direction 0 reads backwards and every other value forwards, both starting strictly beyond
    // the key.
    const bool forwards = direction != 0;
    ldb_order_info row{};
    int accepted = 0;
    int16_t st = forwards ? m_db.KeyFindNextReadGT(0, ldb::KEY_OT_CONTRACT, key, &row, s)
                          : m_db.KeyFindPrevReadLT(0, ldb::KEY_OT_CONTRACT, key, &row, s);
    while (st == 0 && accepted < 4)
    {
        // A result of 1 accepts the row and moves the filter's position by one step in the reading
        // direction, 2 ends the read, and any other value skips the row. At most 4 rows are
        // accepted.
        const int r = filter->TestRow(row, key);
        if (r == 1)
        {
            filter->MovePosition(forwards ? 1 : -1);
            ++accepted;
        }
        else if (r == 2)
            break;
        if (accepted >= 4)
            break;
        st = forwards ? m_db.KeyNextRead(0, ldb::KEY_OT_CONTRACT, &row, s)
                      : m_db.KeyPrevRead(0, ldb::KEY_OT_CONTRACT, &row, s);
    }
    // Set even when nothing was accepted; the call then still returns 0.
    filter->SetRowCount(accepted);
    return 0;
}

void CRDMDB::GetDisplayRecordsFromDB(int mode, ldb_order_info* buffer, IPrevTradesDisplay* display, int16_t dbIndex)
{
    m_db.Trace("GetDisplayRecordsFromDB");
    DBSLOT* s = OpenSlot(dbIndex);
    // Missing input or a refused lock ends the call silently, since there is no return value.
    OrderRowsLock<LdbReadLock> lock(m_db, s, buffer && display && mode >= 0 && mode <= 5, 0, 0);
    if (!lock)
        return;
    // Modes 0, 2 and 3 read forwards, mode 5 reads forwards when the display's direction is
    // non-zero, and modes 1, 4 and mode 5 with direction 0 read backwards.
    const bool forwards = mode == 0 || mode == 2 || mode == 3 || (mode == 5 && display->Direction() != 0);
    if (forwards)
        DisplayForwards(s, mode, buffer, display);
    else
        DisplayBackwards(s, mode, buffer, display);
    lock.Free();
}

// Forwards: one read from the display's key until the display has its rows or answers, again
// from its rewritten key when it asks for a restart.
void CRDMDB::DisplayForwards(DBSLOT* s, int mode, ldb_order_info* buffer, IPrevTradesDisplay* display)
{
    int restarts = 0;
    // Ends as soon as the display holds 4 rows.
    while (display->RowCount() < 4)
    {
        int r = 0;
        // Each row is read into the caller's buffer, and the display sees it there. OnRow
        // returning 1 or 3 ends the walk.
        const int16_t st = m_db.KeyWalkRead(0, ldb::KEY_OT_TRADES, LdbWalkFrom::After, &display->Key(), buffer,
                                            [&] {
                                                r = display->OnRow(*buffer, mode);
                                                return r != 1 && r != 3 && display->RowCount() < 4;
                                            },
                                            s);
        // A non-zero walk status lets OnEnd's answer replace the last OnRow result.
        if (st != 0)
            r = display->OnEnd(mode, *buffer);
        // Only 3 starts another walk from the display's current key, and no more than kMaxRestarts
        // times.
        if (r != 3 || ++restarts > kMaxRestarts)
            break;
    }
}

void CRDMDB::DisplayBackwards(DBSLOT* s, int mode, ldb_order_info* buffer, IPrevTradesDisplay* display)
{
    // The first read is positioned strictly before the display's key; later reads step back from
    // the current row.
    bool position = true;
    int restarts = 0;
    int16_t st = 0;
    while (st == 0 && display->RowCount() < 4)
    {
        st = position ? m_db.KeyFindPrevReadLT(0, ldb::KEY_OT_TRADES, &display->Key(), buffer, s)
                      : m_db.KeyPrevRead(0, ldb::KEY_OT_TRADES, buffer, s);
        position = false;
        // A failed read is shown to the display through OnEnd instead of OnRow.
        const int r = st == 0 ? display->OnRow(*buffer, mode) : display->OnEnd(mode, *buffer);
        if (r == 1)
            break;
        // A restart positions again from the display's key and clears the failed status. Example:
        // the index runs out, OnEnd returns 3, and the next pass reads before the key once more.
        if (r == 3)
        {
            if (++restarts > kMaxRestarts)
                break;
            position = true;
            st = 0;
        }
    }
}

void CRDMDB::GetTotalRecordsFromDB(const unsigned char (&key)[44], ldb_order_info* buffer, ITradeTotals* totals,
                                   int16_t dbIndex)
{
    m_db.Trace("GetTotalRecordsFromDB");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, buffer && totals, 0, 0);
    if (!lock)
        return;
    // Walks from the row equal to the key, using the caller's buffer. Rows the totals object
    // rejects are skipped, as are sides other than 1 and 2.
    for (LdbCursor walk(m_db, s, ldb::KEY_OT_8065, LdbFrom::Equal, key, buffer); walk; walk.Step())
    {
        if (!totals->Accept(key, *buffer))
            continue;
        // Example: quantity 10 at price 12345 gives 10 × 12345 / 100 = 1234.5.
        const double value = double(buffer->trade_qty) * buffer->trade_price / 100.0;
        if (buffer->side == 1)
        {
            totals->buyQty += buffer->trade_qty;
            totals->buyValue += value;
            // Totals add to what the object already holds. The average is recomputed after each
            // row and is 0 instead of a division by zero quantity.
            totals->buyAverage = totals->buyQty ? totals->buyValue / totals->buyQty : 0;
            ++totals->buyCount;
        }
        else if (buffer->side == 2)
        {
            totals->sellQty += buffer->trade_qty;
            totals->sellValue += value;
            totals->sellAverage = totals->sellQty ? totals->sellValue / totals->sellQty : 0;
            ++totals->sellCount;
        }
    }
    lock.Free();
}

namespace
{
// A row matches when its marker equals the key's and the client type agrees, with a key client
// type of 0 accepting any.
bool ClientMatches(const ldb_client_key& key, const ldb_order_info& row)
{
    if (row.marker != key.marker)
        return false;
    if (key.client_type != 0 && row.client_type != key.client_type)
        return false;
    // Any account, or the same one in any case.
    const size_t length = strnlen(key.account, sizeof key.account);
    // Example: key "ab12" matches "AB12" but not "AB123", because the lengths must be equal.
    return length == 0 || (strnlen(row.account, sizeof row.account) == length &&
                           strncasecmp(key.account, row.account, length) == 0);
}

// Rows that LdbOpensPosition rejects change neither the position nor the totals.
void AddTrade(const ldb_order_info& row, ldb_netpos_row& pos, double (&totals)[5])
{
    if (!LdbOpensPosition(row))
        return;
    const double qty = row.trade_qty;
    const double value = LdbTradeValue(row);
    LdbAddToPosition(pos, row.side, qty, value);
    // The totals: bought and sold quantity, bought and sold value, net value.
    if (row.side == 1 || row.side == 2)
    {
        // Side 1 adds to totals[0] and totals[2], and side 2 to totals[1] and totals[3]. Example:
        // side 1 with quantity 10 and value 500 makes totals[0] 10 and totals[2] 500.
        totals[row.side - 1] += qty;
        totals[row.side + 1] += value;
    }
    // Recomputed after every trade, whatever its side. In the example, totals[4] becomes 0 - 500 =
    // -500.
    totals[4] = totals[3] - totals[2];
}

// Returns null for a row that opens no position. Otherwise it copies the row's identity fields and
// expiry text, then adds the row as the position's first trade.
std::unique_ptr<ldb_netpos_row> OpenPosition(const ldb_order_info& row, double (&totals)[5])
{
    if (!LdbOpensPosition(row))
        return nullptr;
    auto pos = std::make_unique<ldb_netpos_row>();
    std::memcpy(pos->symbol, row.symbol, sizeof pos->symbol);
    std::memcpy(pos->series, row.series, sizeof pos->series);
    std::memcpy(pos->account, row.account, sizeof pos->account);
    ExpiryText(row.expiry_date, pos->expiry_text, sizeof pos->expiry_text);
    pos->client_type = row.client_type;
    AddTrade(row, *pos, totals);
    return pos;
}

// Compares only symbol, series and account, each within its field's size. Client type and expiry
// are not compared.
bool SamePosition(const ldb_netpos_row& pos, const ldb_order_info& row)
{
    return strncmp(pos.symbol, row.symbol, sizeof pos.symbol) == 0 &&
           strncmp(pos.series, row.series, sizeof pos.series) == 0 &&
           strncmp(pos.account, row.account, sizeof pos.account) == 0;
}
} // namespace

int16_t CRDMDB::GetClientWiseNetPosDetails(const ldb_client_key* key, LdbList<ldb_netpos_row>& out,
                                           double (&totals)[5], int16_t dbIndex)
{
    m_db.Trace("GetClientWiseNetPosDetails");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, key != nullptr, -2, -3);
    if (!lock)
        return lock.Failure();
    // One read of the client's trades in key order, a position per symbol and series.
    ldb_order_info row{};
    std::unique_ptr<ldb_netpos_row> open;
    bool any = false;
    bool ended = false;
    // Consecutive matching rows with the same symbol, series and account merge into one position.
    // A change stores the open position and starts another. After a row that opens nothing, the
    // position is null, so the next row always starts a new one.
    m_db.KeyWalkRead(0, ldb::KEY_OT_CLIENT, LdbWalkFrom::AtOrAfter, key, &row,
                     [&] {
                         if (!ClientMatches(*key, row))
                         {
                             ended = true;
                             return false;
                         }
                         if (any && open && SamePosition(*open, row))
                             AddTrade(row, *open, totals);
                         else
                         {
                             if (open)
                                 out.push_back(std::move(open));
                             open = OpenPosition(row, totals);
                         }
                         any = true;
                         return true;
                     },
                     s);
    // 8 when no row matched the client. Otherwise the result is 0 when a non-matching row ended
    // the walk and -2 when the index ran out, with the positions stored in both cases.
    if (!any)
        return 8;
    if (open)
        out.push_back(std::move(open));
    return ended ? 0 : -2;
}

namespace
{
// The first read follows how: kExact is exact, kAfter is strictly after, kAtOrAfter is at or
// after, and any other value steps from the current position without the key. Every following row
// to the end of the index is then appended, with no key check.
template <class Db>
int16_t CopyWalk(Db& db, DBSLOT* s, int field, const void* key, int how, std::vector<ldb_order_info>& out,
                 int16_t lockRefused)
{
    OrderRowsLock<LdbReadLock> lock(db, s, true, -2, lockRefused);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    int16_t st = 1;
    if (how == kExact)
        st = db.KeyFindRead(0, field, key, &row, s);
    else if (how == kAfter)
        st = db.KeyFindNextReadGT(0, field, key, &row, s);
    else if (how == kAtOrAfter)
        st = db.KeyFindNextRead(0, field, key, &row, s);
    else
        st = db.KeyNextRead(0, field, &row, s);
    const bool any = st == 0;
    for (; st == 0; st = db.KeyNextRead(0, field, &row, s))
        out.push_back(row);
    // -2 means rows were copied and 8 means none were. A missing slot also gives -2, and a refused
    // lock gives lockRefused.
    return any ? -2 : 8;
}
} // namespace

int16_t CRDMDB::GetNetPosDetails(const unsigned char (&key)[44], std::vector<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetNetPosDetails");
    // Strictly after the 44-byte key, then every row to the end of the index.
    return CopyWalk(m_db, OpenSlot(dbIndex), ldb::KEY_OT_8065, key, kAfter, out, -3);
}

int16_t CRDMDB::GetMultipleOrdInfo(const unsigned char (&key)[44], std::vector<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleOrdInfo");
    // From the exact key on; a missing key row gives 8.
    return CopyWalk(m_db, OpenSlot(dbIndex), ldb::KEY_OT_8065, key, kExact, out, -3);
}

int16_t CRDMDB::GetMultipleOrderTradeStatus(std::vector<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleOrderTradeStatus");
    // Continues from the slot's current position. Any result except a refusal becomes 8.
    const int16_t r = CopyWalk(m_db, OpenSlot(dbIndex), ldb::KEY_OT_8065, nullptr, kNext, out, -3);
    return r == -3 ? -3 : 8;
}

int16_t CRDMDB::GetAllTrdInfo(const ldb_trade_key* key, std::vector<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetAllTrdInfo");
    // Only database 0 is read; any other index is returned as the result, for example 1.
    if (dbIndex != 0)
        return dbIndex;
    const size_t before = out.size();
    const int16_t r = CopyWalk(m_db, OpenSlot(dbIndex), ldb::KEY_OT_TRADE_NO, key, kAtOrAfter, out, -2);
    // Success is judged by whether rows were appended: 0 if any were, -2 otherwise.
    return r == -3 || out.size() == before ? -2 : 0;
}

int16_t CRDMDB::GetAllOrderTradeNum(std::vector<double>& out, int kind, int16_t dbIndex)
{
    m_db.Trace("GetAllOrderTradeNum");
    DBSLOT* s = OpenSlot(dbIndex);
    // Only kinds 1 and 2 are accepted; any other kind returns -2 without locking.
    OrderRowsLock<LdbReadLock> lock(m_db, s, kind == 1 || kind == 2, -2, -2);
    if (!lock)
        return lock.Failure();
    const size_t before = out.size();
    ldb_order_info row{};
    if (kind == 1)
    {
        // Kind 1 collects the order number of every row with marker 1, from the first row of the
        // order index.
        for (LdbCursor walk(m_db, s, ldb::KEY_OT_ORDER, LdbFrom::First, nullptr, &row); walk; walk.Step())
            if (row.marker == 1)
                out.push_back(row.order_no);
    }
    else
    {
        const ldb_trade_key key{1, 2, {}, 0};
        bool any = false;
        int32_t last = 0;
        // Kind 2 collects trade numbers from the fixed start key on, pushing each consecutive
        // repeat once. Example: 7, 7, 8 gives 7 and 8.
        for (LdbCursor walk(m_db, s, ldb::KEY_OT_TRADE_NO, LdbFrom::AtOrAfter, &key, &row); walk; walk.Step())
            if (!any || row.trade_no != last)
            {
                out.push_back(row.trade_no);
                last = row.trade_no;
                any = true;
            }
    }
    lock.Free();
    return out.size() > before ? 0 : -2;
}

int16_t CRDMDB::GetOrderTradeInfo(LdbList<ldb_order_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetOrderTradeInfo");
    // The list is emptied first, so the result describes only this read.
    out.clear();
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, true, -2, -2);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    // Every row of this type in file order, each as its own copy.
    for (auto walk = LdbCursor::InFileOrder(m_db, s, RT, &row); walk; walk.Step())
        out.push_back(std::make_unique<ldb_order_info>(row));
    lock.Free();
    return out.empty() ? -2 : 0;
}

int16_t CRDMDB::ReadOfflnPrintOrderTrade(LdbList<ldb_order_info>& out, int confirmation, int modification,
                                         int cancellation, int rejection, int kind, int16_t dbIndex, double lowest,
                                         double highest)
{
    m_db.Trace("ReadOfflnPrintOrderTrade");
    DBSLOT* s = OpenSlot(dbIndex);
    OrderRowsLock<LdbReadLock> lock(m_db, s, true, -2, -2);
    if (!lock)
        return lock.Failure();
    const size_t before = out.size();
    const int flags[4] = {confirmation, modification, cancellation, rejection};
    ldb_order_info row{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, RT, &row); walk; walk.Step())
    {
        // The range is inclusive and applies to the order number for kind 1 and to the trade
        // number for any other kind.
        const double number = kind == 1 ? row.order_no : row.trade_no;
        if (number < lowest || number > highest)
            continue;
        // Marker 1 rows are kept only for kind 1, and marker 2 rows only for kind 2. Rows with
        // other markers pass this test for any kind.
        if ((row.marker == 1 && kind != 1) || (row.marker == 2 && kind != 2))
            continue;
        const int16_t* states = nullptr;
        static const int16_t orderStates[4] = {1, 2, 5, 6};
        static const int16_t tradeStates[4] = {11, 12, 13, 14};
        // A state's position in the table picks its flag: confirmation, modification,
        // cancellation, rejection. Example: kind 2 with state 13 is kept only when cancellation is
        // non-zero.
        states = kind == 1 ? orderStates : tradeStates;
        int which = -1;
        for (int i = 0; i < 4; ++i)
            if (row.state == states[i])
                which = i;
        if (which < 0 || !flags[which])
            continue;
        out.push_back(std::make_unique<ldb_order_info>(row));
    }
    lock.Free();
    return out.size() > before ? 0 : -2;
}

int16_t CRDMDB::GetOrderNoForSymSer(ldb_price_order_key key, std::map<double, double>& orders)
{
    m_db.Trace("GetOrderNoForSymSer");
    // Always slot 0. A missing slot and a refused lock both give 1.
    DBSLOT* s = OpenSlot(0);
    OrderRowsLock<LdbReadLock> lock(m_db, s, true, 1, 1);
    if (!lock)
        return lock.Failure();
    ldb_order_info row{};
    // -2 only when no row exists at or after the key.
    int16_t st = m_db.KeyFindNextRead(0, ldb::KEY_OT_PRICE_ORDER, &key, &row, s);
    if (st != 0)
        return -2;
    // The walk ends at the first row whose symbol or series differs. Trade states 11 and 12 with
    // marker 2 record their order number as a map key with value 1.0.
    for (; st == 0; st = m_db.KeyNextRead(0, ldb::KEY_OT_PRICE_ORDER, &row, s))
    {
        if (strncmp(row.symbol, key.symbol, sizeof key.symbol) != 0 || strncmp(row.series, key.series, sizeof key.series) != 0)
            break;
        if ((row.state == 11 || row.state == 12) && row.marker == 2)
            orders[row.order_no] = 1.0;
    }
    // 1 whether or not any order number was added.
    return 1;
}
