// Spread orders and trades, net positions, exercise/position requests and give-up trades of an
// individual database. Their walks follow the record types' keys in the store.
#include "localdb/CRDMDB.h"
#include "localdb/LdbOneWrite.h"

#include "platform/recordstore/Task.h"

#include <cstring>
#include <string>

namespace
{
// A listing's array is emptied: the copies it still holds were handed out by these listings,
// so they are freed rather than lost.
template <class T>
void EmptyList(std::vector<const T*>& out)
{
    for (const T* p : out)
        delete p;
    out.clear();
}

bool SameWidthText(const char* a, const char* b, size_t width)
{
    return std::strncmp(a, b, width) == 0;
}

// Both legs of a spread row equal the legs of the key, field by field.
bool SameLegs(const ldb_spd_order_info& r, const ldb_spd_legs_key& k)
{
    return SameWidthText(r.leg1_instrument, k.leg1_instrument, 7) && SameWidthText(r.leg1_symbol, k.leg1_symbol, 11) &&
           r.leg1_expiry == k.leg1_expiry && r.leg1_strike == k.leg1_strike &&
           SameWidthText(r.leg1_option, k.leg1_option, 3) && SameWidthText(r.leg2_instrument, k.leg2_instrument, 7) &&
           SameWidthText(r.leg2_symbol, k.leg2_symbol, 11) && r.leg2_expiry == k.leg2_expiry &&
           r.leg2_strike == k.leg2_strike && SameWidthText(r.leg2_option, k.leg2_option, 3);
}

// What CopyRows answers when it did not walk.
constexpr int kNoSlot = -1;
constexpr int kRefused = -2;

bool EveryRow(const void*)
{
    return true;
}

// The listings' walk: under the record type's read lock, the walk that start(row) begins, a heap
// copy of each row that keep(row) takes appended to out. The number taken, or kNoSlot or
// kRefused.
template <class Row, class Out, class Start, class Keep = bool (*)(const void*)>
int CopyRows(CRDMAppDatabase& db, DBSLOT* s, int recordType, Out& out, Start start, Keep keep = EveryRow)
{
    if (!s)
        return kNoSlot;
    LdbReadLock lock(db, s, recordType);
    if (!lock)
        return kRefused;
    Row row{};
    int taken = 0;
    for (LdbCursor walk = start(row); walk; walk.Step())
        if (keep(&row))
        {
            out.push_back(new Row(row));
            ++taken;
        }
    return taken;
}

// The walk of a key from the start given, or of the record type in file order.
auto KeyWalk(CRDMAppDatabase& db, DBSLOT* s, int field, LdbFrom from, const void* key)
{
    return [&db, s, field, from, key](auto& row) { return LdbCursor(db, s, field, from, key, &row); };
}

auto FileWalk(CRDMAppDatabase& db, DBSLOT* s, int recordType)
{
    return [&db, s, recordType](auto& row) { return LdbCursor::InFileOrder(db, s, recordType, &row); };
}

// The listing of every row of a record type in file order, the list emptied first: 0 some, -2
// none.
template <class Row>
int16_t ListAllRows(CRDMAppDatabase& db, DBSLOT* s, int recordType, std::vector<const Row*>& out)
{
    EmptyList(out);
    CopyRows<Row>(db, s, recordType, out, FileWalk(db, s, recordType));
    return out.empty() ? -2 : 0;
}

// A copy of one exercise row stored by write(copy) (a store status, 0 done) in its own
// transaction: 0 done, -3 the lock was refused, -4 no open slot, no row or a failed write.
template <class Write>
int16_t WriteExPl(CRDMAppDatabase& db, DBSLOT* s, const ldb_expl_info* record, Write write)
{
    if (!s || !record)
        return -4;
    const ldb_expl_info copy = *record;
    const int16_t r = LdbWriteOne(db, s, ldb::LDB_EXPL, [&] { return write(copy); });
    return r == -2 ? -4 : r;
}
} // namespace

// ---- Spread orders and trades ----------------------------------------------------------------

int16_t CRDMDB::AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex)
{
    // Traces its own name and then calls the overload with ownTransaction 1, which traces the same
    // name again, so one call leaves two trace entries.
    m_db.Trace("AddSpdOrdTrdLDB");
    return AddSpdOrdTrdLDB(record, dbIndex, 1);
}

// ownTransaction goes to the write scope as a flag; nonzero asks the scope for a transaction of
// its own, and the commit below runs only when the new row was filled.
int16_t CRDMDB::AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex, int16_t ownTransaction)
{
    m_db.Trace("AddSpdOrdTrdLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    // A missing slot or record gives -4 before any lock is asked for; -3 is kept for a refused
    // lock.
    if (!s || !record)
        return -4;
    const ldb_spd_order_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_SPREAD_ORDER, ownTransaction != 0);
    if (!tx)
        return -3;
    // A failed FillNew returns before Commit, so the scope is left without committing.
    if (m_db.FillNew(ldb::LDB_SPREAD_ORDER, 0, &copy, s) != 0)
        return -4;
    tx.Commit();
    return 0;
}

int16_t CRDMDB::ReadSpdOrderTradeIndexB(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadSpdOrderTradeIndexB");
    return ReadSpdOrderTradeIndexB(key16, out, dbIndex, 1);
}

// RewriteSpdOrdTrdLDB calls this with lockFlag 0 from inside its own write scope, so the read does
// not take a second lock on the same record type.
int16_t CRDMDB::ReadSpdOrderTradeIndexB(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex,
                                        int16_t lockFlag)
{
    m_db.Trace("ReadSpdOrderTradeIndexB");
    DBSLOT* s = OpenSlot(dbIndex);
    // -2 covers missing inputs as well as a key that is not found, so callers cannot tell the two
    // apart.
    if (!s || !key16 || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER, lockFlag != 0);
    if (!lock)
        return -3;
    // The row found is left current, so a rewrite inside the caller's transaction replaces it.
    ldb_spd_order_info row{};
    // The row is read into a local first, so out is left untouched when the key is not found.
    if (m_db.KeyFindRead(0, ldb::KEY_SPD_ORDER, key16, &row, s) != 0)
        return -2;
    *out = row;
    return 0;
}

int16_t CRDMDB::GetOrderInfo_SPD(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetOrderInfo_SPD");
    // Same as the four-argument read with lockFlag 1; only the trace name differs.
    return ReadSpdOrderTradeIndexB(key16, out, dbIndex, 1);
}

int16_t CRDMDB::RewriteSpdOrdTrdLDB(const unsigned char* key16, const ldb_spd_order_info* record, int16_t dbIndex)
{
    m_db.Trace("RewriteSpdOrdTrdLDB");
    return RewriteSpdOrdTrdLDB(key16, record, dbIndex, 1);
}

int16_t CRDMDB::RewriteSpdOrdTrdLDB(const unsigned char* key16, const ldb_spd_order_info* record, int16_t dbIndex,
                                    int16_t ownTransaction)
{
    m_db.Trace("RewriteSpdOrdTrdLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return -4;
    const ldb_spd_order_info copy = *record;
    // With ownTransaction 0 no key lookup is done and key16 may be null; the write relies on the
    // caller having left a spread order row current.
    if (!ownTransaction)
    {
        // The caller's own read made the row current inside its transaction.
        if (!s->task || s->task->CurrentType() != ldb::LDB_SPREAD_ORDER)
            return -4;
        // Any nonzero store status from RecWrite is reported as -4.
        return m_db.RecWrite(0, &copy, s) == 0 ? 0 : -4;
    }
    if (!key16)
        return -4;
    LdbWriteScope tx(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!tx)
        return -3;
    ldb_spd_order_info found{};
    // The lookup with lockFlag 0 makes the keyed row current under this write scope, and RecWrite
    // then replaces that row; a missing key returns -4 before Commit.
    if (ReadSpdOrderTradeIndexB(key16, &found, dbIndex, 0) != 0 || m_db.RecWrite(0, &copy, s) != 0)
        return -4;
    tx.Commit();
    return 0;
}

int16_t CRDMDB::GetSpreadInfo(std::vector<const ldb_spd_order_info*>& out)
{
    m_db.Trace("GetSpreadInfo");
    // Always lists database slot 1; no index is taken.
    return ListAllRows(m_db, OpenSlot(1), ldb::LDB_SPREAD_ORDER, out);
}

int16_t CRDMDB::GetSpdActivityLog(const unsigned char* key64, std::vector<const ldb_spd_order_info*>& out)
{
    m_db.Trace("GetSpdActivityLog");
    // The list is emptied before any check, so even a failed call leaves out with none of its
    // earlier copies.
    EmptyList(out);
    DBSLOT* s = OpenSlot(1);
    if (!s || !key64)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!lock)
        return -2;
    ldb_spd_legs_key legs{};
    // The first sizeof legs bytes of key64 become the leg key, so key64 must hold at least that
    // many bytes.
    std::memcpy(&legs, key64, sizeof legs);
    ldb_spd_order_info row{};
    // The walk starts at the first row at or after the legs in leg order and stops at the first
    // row whose legs differ. Only rows with activity_flag 1 and kind 1 to 5 are copied from that
    // run.
    for (LdbCursor walk(m_db, s, ldb::KEY_SPD_ORDER_LEGS, LdbFrom::AtOrAfter, &legs, &row); walk && SameLegs(row, legs);
         walk.Step())
        if (row.activity_flag == 1 && row.kind >= 1 && row.kind <= 5)
            out.push_back(new ldb_spd_order_info(row));
    // The lock is freed before the result is judged, so both returns leave the record type
    // unlocked.
    lock.Free();
    return out.empty() ? -2 : 0;
}

int16_t CRDMDB::ReadOfflnPrintSpdOrder(std::vector<const ldb_spd_order_info*>& out, int confirmation,
                                       int modification, int cancellation, int rejection, int16_t dbIndex,
                                       double lowest, double highest)
{
    m_db.Trace("ReadOfflnPrintSpdOrder");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!lock)
        return -2;
    // out is not emptied here, so the count taken now is used to judge the result, not the size of
    // out.
    const size_t before = out.size();
    ldb_spd_order_info row{};
    // The skip and the break rely on order_no rising along KEY_SPD_ORDER. For example, with lowest
    // 100 and highest 200, rows below 100 are passed over and the first row above 200 ends the
    // walk.
    for (LdbCursor walk(m_db, s, ldb::KEY_SPD_ORDER, LdbFrom::First, nullptr, &row); walk; walk.Step())
    {
        if (row.order_no < lowest)
            continue;
        if (row.order_no > highest)
            break;
        // Kinds 1, 2, 5 and 6 are each taken only when their own flag is nonzero; any other kind,
        // such as 3 or 4, is never taken.
        const bool wanted = (row.kind == 1 && confirmation) || (row.kind == 2 && modification) ||
                            (row.kind == 5 && cancellation) || (row.kind == 6 && rejection);
        if (wanted)
            out.push_back(new ldb_spd_order_info(row));
    }
    lock.Free();
    return out.size() > before ? 0 : -2;
}

// ---- Net positions -----------------------------------------------------------------------------

namespace
{
// Results of the position listings: the status a walk ends with (-2), 9 for an empty table,
// 0 for a refused lock.
constexpr int16_t kWalkEnded = -2;
constexpr int16_t kEmptyTable = 9;
constexpr int16_t kListLockRefused = 0;

int16_t ListingStatus(int taken)
{
    // The count from CopyRows maps as follows: kRefused gives 0, a count of zero gives 9, and any
    // other value gives -2. That includes kNoSlot (-1) and every positive count, so 7 rows taken
    // also reports -2.
    return taken == kRefused ? kListLockRefused : taken == 0 ? kEmptyTable : kWalkEnded;
}
} // namespace

int16_t CRDMDB::GetOpNpInfo(int32_t securityNo, const char* symbol12, ldb_netpos_info* out, int16_t dbIndex)
{
    m_db.Trace("GetOpNpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !symbol12 || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_NETPOS);
    if (!lock)
        return -2;
    ldb_netpos_key key{};
    key.security_no = securityNo;
    // At most 11 bytes are copied, stopping at the first NUL. The rest of key.symbol keeps the
    // zeros from key{}, so a short symbol is matched with zero fill.
    std::memcpy(key.symbol, symbol12, strnlen(symbol12, 11));
    ldb_netpos_info row{};
    // The lock is freed before the status is checked, so the not-found path releases it too.
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_NETPOS, &key, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = row;
    return 0;
}

int16_t CRDMDB::GetOpNpDetails(int32_t securityNo, const char* symbol12, std::vector<const ldb_netpos_info*>& out,
                               int16_t dbIndex)
{
    m_db.Trace("GetOpNpDetails");
    DBSLOT* s = OpenSlot(dbIndex);
    // A null symbol returns kWalkEnded before any lock; a missing slot is left to CopyRows. out is
    // not emptied, so rows are appended.
    if (!symbol12)
        return kWalkEnded;
    ldb_netpos_key key{};
    key.security_no = securityNo;
    std::memcpy(key.symbol, symbol12, strnlen(symbol12, 11));
    // The walk starts at the first row at or after the key and runs to the end of KEY_NETPOS
    // order; it does not stop when the key changes.
    return ListingStatus(CopyRows<ldb_netpos_info>(m_db, s, ldb::LDB_NETPOS, out,
                                                   KeyWalk(m_db, s, ldb::KEY_NETPOS, LdbFrom::AtOrAfter, &key)));
}

int16_t CRDMDB::GetMultipleOpNpInfo(std::vector<const ldb_netpos_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleOpNpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    // Every net position row is appended in KEY_NETPOS order.
    return ListingStatus(CopyRows<ldb_netpos_info>(m_db, s, ldb::LDB_NETPOS, out,
                                                   KeyWalk(m_db, s, ldb::KEY_NETPOS, LdbFrom::First, nullptr)));
}

int16_t CRDMDB::GetOpNpInSeq(std::vector<const ldb_pro_netpos_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetOpNpInSeq");
    DBSLOT* s = OpenSlot(dbIndex);
    // Rows are appended in file order rather than key order.
    return ListingStatus(
        CopyRows<ldb_pro_netpos_info>(m_db, s, ldb::LDB_PRO_NETPOS, out, FileWalk(m_db, s, ldb::LDB_PRO_NETPOS)));
}

int16_t CRDMDB::GetOpNpProDetails(const unsigned char* key36, std::vector<const void*>& out, int16_t dbIndex)
{
    m_db.Trace("GetOpNpProDetails");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!key36)
        return kWalkEnded;
    // key36 is passed as raw key bytes for KEY_PRO_NETPOS. The heap copies are stored in out as
    // untyped pointers, so a reader must know the row type to use them.
    return ListingStatus(CopyRows<ldb_pro_netpos_info>(
        m_db, s, ldb::LDB_PRO_NETPOS, out, KeyWalk(m_db, s, ldb::KEY_PRO_NETPOS, LdbFrom::AtOrAfter, key36)));
}

int16_t CRDMDB::GetMultipleProOpNpInfo(std::vector<const void*>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleProOpNpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    return ListingStatus(CopyRows<ldb_pro_netpos_info>(
        m_db, s, ldb::LDB_PRO_NETPOS, out, KeyWalk(m_db, s, ldb::KEY_PRO_NETPOS, LdbFrom::First, nullptr)));
}

// ---- Exercise and position requests ------------------------------------------------------------

int16_t CRDMDB::AddExPlRec(const ldb_expl_info* record, int16_t dbIndex)
{
    m_db.Trace("AddExPlRec");
    DBSLOT* s = OpenSlot(dbIndex);
    // FillNew adds the copy as a new exercise row inside the transaction that WriteExPl opens.
    return WriteExPl(m_db, s, record,
                     [&](const ldb_expl_info& copy) { return m_db.FillNew(ldb::LDB_EXPL, 0, &copy, s); });
}

int16_t CRDMDB::RewriteExPlRec(const ldb_expl_info* record, int16_t dbIndex)
{
    m_db.Trace("RewriteExPlRec");
    DBSLOT* s = OpenSlot(dbIndex);
    // No key lookup is done here. The row replaced is whichever exercise row is current, such as
    // the one GetExPLOnExplNo left current. Returning 1 reports a failed write to LdbWriteOne.
    return WriteExPl(m_db, s, record, [&](const ldb_expl_info& copy) -> int16_t {
        // Only a current exercise row is replaced; another record type's row never is.
        const bool current = s->task && s->task->CurrentType() == ldb::LDB_EXPL;
        return current ? m_db.RecWrite(0, &copy, s) : 1;
    });
}

// out is not emptied; the request number of each row with listing_flag 1 is appended in
// KEY_EXPL_NO order.
int16_t CRDMDB::GetAllExPlNum(std::vector<double>& out, int16_t dbIndex)
{
    m_db.Trace("GetAllExPlNum");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_EXPL);
    if (!lock)
        return -2;
    bool any = false;
    ldb_expl_info row{};
    for (LdbCursor walk(m_db, s, ldb::KEY_EXPL_NO, LdbFrom::First, nullptr, &row); walk; walk.Step())
        if (row.listing_flag == 1)
        {
            out.push_back(row.request_no);
            any = true;
        }
    lock.Free();
    return any ? 0 : -2;
}

int16_t CRDMDB::GetExPLOnExplNo(const int32_t* requestNo, ldb_expl_info* out, int16_t dbIndex)
{
    m_db.Trace("GetExPLOnExplNo");
    DBSLOT* s = OpenSlot(dbIndex);
    // Missing inputs return 1, the same value as a request number that is not found; -3 is kept
    // for a refused lock.
    if (!s || !requestNo || !out)
        return 1;
    LdbReadLock lock(m_db, s, ldb::LDB_EXPL);
    if (!lock)
        return -3;
    // The row found stays current for a rewrite.
    const double number = *requestNo;
    ldb_expl_info row{};
    if (m_db.KeyFindRead(0, ldb::KEY_EXPL_NO, &number, &row, s) != 0)
        return 1;
    *out = row;
    return 0;
}

int16_t CRDMDB::GetExPlInfo(std::vector<const ldb_expl_info*>& out)
{
    m_db.Trace("GetExPlInfo");
    // Always lists database slot 1, with the list emptied first.
    return ListAllRows(m_db, OpenSlot(1), ldb::LDB_EXPL, out);
}

// ---- Give-up trades ------------------------------------------------------------------------------

int16_t CRDMDB::AddGiveUpInfoLDB(int16_t dbIndex, const ldb_gvup_info* record)
{
    m_db.Trace("AddGiveUpInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    // Every failure, whether from missing input, a refused lock or a failed FillNew, is reported
    // as 1.
    if (!s || !record)
        return 1;
    const ldb_gvup_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    const int16_t r = m_db.FillNew(ldb::LDB_GIVEUP, 0, &copy, s);
    // Commit runs even when FillNew failed; the failure still comes back as 1.
    tx.Commit();
    return r == 0 ? 0 : 1;
}

namespace
{
ldb_gvup_key GvupKeyValue(double orderNo, int32_t tradeNo, char qualifier)
{
    // The key is zero-filled first, so padding bytes are the same for every key built here.
    ldb_gvup_key k{};
    k.order_no = orderNo;
    k.trade_no = tradeNo;
    k.qualifier = qualifier;
    return k;
}

// A key value of the trade-time order: trade time, order number, trade number.
struct GvupTimeKey
{
    // Sixteen bytes, filled as 4 + 8 + 4 by GvupTimeKeyOf.
    unsigned char bytes[16];
};

GvupTimeKey GvupTimeKeyOf(const ldb_gvup_info& row)
{
    GvupTimeKey k{};
    const auto* b = reinterpret_cast<const unsigned char*>(&row);
    // The four trade-time bytes are copied from offset 64 of the row's raw bytes. This ties the
    // key to the layout of ldb_gvup_info, so moving a field there changes what is copied.
    std::memcpy(k.bytes, b + 64, 4);
    // The order and trade numbers are copied in native byte order, the same way the row holds
    // them.
    std::memcpy(k.bytes + 4, &row.order_no, 8);
    std::memcpy(k.bytes + 12, &row.trade_no, 4);
    return k;
}
} // namespace

int16_t CRDMDB::ReadGiveUpInfo(int16_t dbIndex, double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out)
{
    m_db.Trace("ReadGiveUpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    // -2 covers missing input and a key that is not found; -3 is a refused lock.
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_GIVEUP);
    if (!lock)
        return -3;
    const ldb_gvup_key key = GvupKeyValue(orderNo, tradeNo, qualifier);
    ldb_gvup_info row{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_GVUP, &key, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = row;
    return 0;
}

int16_t CRDMDB::GetGiveupStruct(double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out,
                                double matchOrder, int32_t matchTrade, int16_t dbIndex)
{
    m_db.Trace("GetGiveupStruct");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return 1;
    // A write scope is used, though this is a lookup, because a matching pending row is marked
    // taken in the same step.
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    const ldb_gvup_key key = GvupKeyValue(orderNo, tradeNo, qualifier);
    ldb_gvup_info row{};
    // When the key is not found, the scope is committed and 1 is returned; out is left unchanged.
    if (m_db.KeyFindRead(0, ldb::KEY_GVUP, &key, &row, s) != 0)
    {
        tx.Commit();
        return 1;
    }
    *out = row;
    int16_t result = 0;
    // Exact double comparison. If the order or trade number differs, out gets the row as stored
    // and 0 is returned. On a match, a row not yet taken with status 'P' is marked taken and
    // rewritten. A 'P' row already taken gives 2. Any other status returns 0 with out->taken
    // cleared in the copy only; the stored row is not changed.
    if (row.order_no == matchOrder && row.trade_no == matchTrade)
    {
        if (row.status == 'P' && row.taken == 0)
        {
            // Taking the pending row and marking it are one step under the write lock.
            row.taken = 1;
            // A failed rewrite returns 1 before Commit, so the scope is left without committing.
            if (m_db.RecWrite(0, &row, s) != 0)
                return 1;
            *out = row;
        }
        else if (row.status == 'P')
            result = 2;
        else
            out->taken = 0;
    }
    tx.Commit();
    return result;
}

int16_t CRDMDB::GetMultipleGvUpInfo(int16_t dbIndex, const unsigned char*, std::vector<const ldb_gvup_info*>& out)
{
    m_db.Trace("GetMultipleGvUpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    // Pending rows are skipped; CopyRows hands the lambda the address of its row buffer.
    const auto notPending = [](const ldb_gvup_info* row) { return row->status != 'P'; };
    // 0 only when at least one row was taken. A missing slot, a refused lock or no non-pending
    // rows all give -2. out is not emptied first.
    return CopyRows<ldb_gvup_info>(m_db, s, ldb::LDB_GIVEUP, out, KeyWalk(m_db, s, ldb::KEY_GVUP, LdbFrom::First, nullptr),
                    notPending) > 0
               ? 0
               : -2;
}

int16_t CRDMDB::ReadMultipleGvUpInfo(std::vector<const ldb_gvup_info*>& out, int16_t dbIndex)
{
    m_db.Trace("ReadMultipleGvUpInfo");
    EmptyList(out);
    DBSLOT* s = OpenSlot(dbIndex);
    // Rows are appended in KEY_GVUP_TRADE order after the list is emptied. The status returned is
    // -2 whatever was found, so the contents of out are the only sign of what was listed.
    CopyRows<ldb_gvup_info>(m_db, s, ldb::LDB_GIVEUP, out, KeyWalk(m_db, s, ldb::KEY_GVUP_TRADE, LdbFrom::First, nullptr));
    return -2;
}

int16_t CRDMDB::GetGvUpInfo(std::vector<const ldb_gvup_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetGvUpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_GIVEUP);
    if (!lock)
        return -2;
    ldb_gvup_info first{};
    // When the table has no first row, 10 is returned and out is left as it was.
    if (m_db.RecFrstRead(ldb::LDB_GIVEUP, 0, &first, s) != 0)
        return 10;
    // The first row in file order, then every row after its place in trade-time order. Equal
    // keys walk in file order, so the find of its own key lands on that very row.
    out.push_back(new ldb_gvup_info(first));
    const GvupTimeKey key = GvupTimeKeyOf(first);
    ldb_gvup_info row{};
    LdbCursor walk(m_db, s, ldb::KEY_GVUP_TIME, LdbFrom::Equal, &key, &row);
    // If the find of the first row's key fails, only that first row is listed. The Step before the
    // loop skips the row already pushed.
    if (walk)
        for (walk.Step(); walk; walk.Step())
            out.push_back(new ldb_gvup_info(row));
    lock.Free();
    // The status is -2 however many rows were listed.
    return -2;
}

int16_t CRDMDB::RewriteGiveUpInfoLDB(int16_t dbIndex, const unsigned char* key13, const ldb_gvup_info* record)
{
    m_db.Trace("RewriteGiveUpInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !key13 || !record)
        return 1;
    ldb_gvup_key key{};
    // Only 13 bytes of the key are copied; the rest of key keeps the zeros from key{}.
    std::memcpy(&key, key13, 13);
    const ldb_gvup_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    ldb_gvup_info found{};
    int16_t r = 1;
    // The find makes the keyed row current so that RecWrite replaces it. When the key is missing,
    // r stays 1 and the scope is still committed.
    if (m_db.KeyFindRead(0, ldb::KEY_GVUP, &key, &found, s) == 0)
        r = m_db.RecWrite(0, &copy, s) == 0 ? 0 : 1;
    tx.Commit();
    return r;
}
