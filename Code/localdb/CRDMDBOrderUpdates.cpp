// Order and trade rows changed by the host's answers: rewrites, quantity and stop-loss
// updates, the pairing of both sides of a trade, the post-close pass and the temporary copy;
// unconfirmed requests removed by their confirmations.
#include "localdb/CRDMDB.h"
#include "localdb/LdbOneWrite.h"

#include "platform/recordstore/RecordSchema.h"
#include "platform/recordstore/Task.h"

#include <climits>
#include <cstring>
#include <string>

namespace
{
constexpr int kOrderTradeRT = ldb::LDB_ORDER_TRADE;

// True only when the slot has a task whose current record is of the given type; the no-transaction
// rewrite relies on this to write over a row the caller has already positioned on.
bool CurrentIs(DBSLOT* s, int recordType)
{
    return s && s->task && s->task->CurrentType() == recordType;
}

// Trade time and the other key parts are not compared, so one run on the trade-number key is every
// row sharing trade number and marker.
bool SameTradeKey(const ldb_order_info& a, const ldb_order_info& b)
{
    return a.trade_no == b.trade_no && a.marker == b.marker;
}

// One side of a trade takes a participant code of the other side's row: the borrowing one, or
// else the lending one.
void TakeParticipant(ldb_order_info& to, const ldb_order_info& from, bool borrowing)
{
    // Copies the whole fixed-size array, bytes after any terminator included.
    if (borrowing)
        std::memcpy(to.borrowing_participant, from.borrowing_participant, sizeof to.borrowing_participant);
    else
        std::memcpy(to.lending_participant, from.lending_participant, sizeof to.lending_participant);
}

// Host byte order (most significant first) to the processor's, for an 8-byte float.
double HostDouble(const unsigned char* p)
{
    // The bytes are reversed on every processor, so the result equals the host's value on a
    // little-endian processor.
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = p[7 - i];
    double d;
    // Copying into a double rather than casting the pointer keeps the read independent of how `p`
    // is aligned.
    std::memcpy(&d, b, sizeof d);
    return d;
}

// Key value of the unconfirmed requests of one order: {order number, kind, sequence number}.
struct UncOrderKey
{
    // Field order and the 2-byte fill give the 16-byte layout the static_assert checks.
    double order_no;
    int16_t kind;
    char fill[2];
    int32_t seq;
};
static_assert(sizeof(UncOrderKey) == 16);
} // namespace

// ---- Rewrites ----------------------------------------------------------------------------------

int16_t CRDMDB::RewriteOrdTrdLDB(ldb_order_key key, const ldb_order_info* row, int16_t dbIndex)
{
    m_db.Trace("RewriteOrdTrdLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !row)
        return -4;
    // The write goes through this copy.
    const ldb_order_info copy = *row;
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    // A refused lock gives 1, set apart from -4 for a missing row or a failed write.
    if (!tx)
        return 1;
    ldb_order_info current{};
    // The find leaves the slot on the row with this key; RecWrite then replaces that current row
    // with the whole new row, key fields included.
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, &key, &current, s);
    if (r == 0)
        r = m_db.RecWrite(0, &copy, s);
    tx.Commit();
    return r == 0 ? 0 : -4;
}

int16_t CRDMDB::RewriteOrdTrdLDB(ldb_order_key key, const ldb_order_info* row, int16_t dbIndex, int32_t ownTransaction)
{
    m_db.Trace("RewriteOrdTrdLDB");
    // With `ownTransaction` set, the call opens its own write scope; otherwise the caller must
    // already hold the transaction and be positioned on an order-trade row, which CurrentIs
    // checks.
    if (ownTransaction)
        return RewriteOrdTrdLDB(key, row, dbIndex);
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !row || !CurrentIs(s, kOrderTradeRT))
        return -4;
    const ldb_order_info copy = *row;
    return m_db.RecWrite(0, &copy, s) == 0 ? 0 : -4;
}

int16_t CRDMDB::RewriteOrderInfoLDB(int16_t dbIndex, double orderNo, const ldb_order_info* row)
{
    m_db.Trace("RewriteOrderInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !row)
        return 1;
    const ldb_order_info copy = *row;
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    if (!tx)
        return 1;
    // The order's first row in order-number order.
    ldb_order_key key{};
    key.order_no = orderNo;
    // The minimum marker, trade time and trade number place this key before every row of the
    // order.
    key.marker = INT16_MIN;
    key.trade_time = INT32_MIN;
    key.trade_no = INT32_MIN;
    ldb_order_info found{};
    int16_t r = m_db.KeyFindNextRead(0, ldb::KEY_OT_ORDER, &key, &found, s);
    // Find-next can land on a later order when this one has no row; comparing order numbers turns
    // that into not found.
    if (r == 0 && found.order_no != orderNo)
        r = 1;
    if (r == 0)
        r = m_db.RecWrite(0, &copy, s);
    tx.Commit();
    return r == 0 ? 0 : 1;
}

// ---- Quantity and stop-loss updates ------------------------------------------------------------

int16_t CRDMDB::UpdateLDBIndexBRec(const ldb_order_key* key, int32_t txnCode, int32_t value, int16_t dbIndex)
{
    m_db.Trace("UpdateLDBIndexBRec");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !key)
        return -2;
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    if (!tx)
        return -2;
    ldb_order_info row{};
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, key, &row, s);
    if (r == 0)
    {
        // For codes 2042 and 2072 the row is written back exactly as it was read.
        if (txnCode != 2042 && txnCode != 2072)
        {
            // The order's quantity (byte 72) and, on the lending market, its working
            // quantity (byte 264).
            row.price = value;
            if (dbIndex == 1)
                row.price_order_value = value;
        }
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateOnStopNotfnLDB(ldb_order_key key, int32_t market, int32_t deleteFlag, uint16_t bookType,
                                     uint32_t modifiedTime, int32_t price, uint32_t activityTime)
{
    m_db.Trace("UpdateOnStopNotfnLDB");
    // Other market values return 0, the success value, without opening any database.
    if (market != 0 && market != 1)
        return 0;
    const int16_t dbIndex = static_cast<int16_t>(market);
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return 1;
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    if (!tx)
        return 1;
    ldb_order_info row{};
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_OT_ORDER, &key, &row, s);
    // A set `deleteFlag` removes the found row instead of updating it.
    if (r == 0 && deleteFlag)
        r = m_db.Delete(0, s);
    else if (r == 0)
    {
        row.book_type = static_cast<int16_t>(bookType);
        row.last_activity_time = static_cast<int32_t>(modifiedTime);
        row.entry_time = static_cast<int32_t>(activityTime);
        row.state_time = static_cast<int32_t>(activityTime);
        // On market 0 the value is signed by side: side 1 stores price 150 as -150, any other side
        // stores 150.
        if (market == 0)
            row.price_order_value = row.side == 1 ? -price : price;
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : 1;
}

// ---- Both sides of a trade ---------------------------------------------------------------------

int16_t CRDMDB::PairTradeSides(uint32_t tradeNo, int16_t* status, ldb_order_info* row, int16_t dbIndex,
                               int16_t readLockRefused)
{
    // Finds the trade's first row under a read lock, then in one write pass gives the row of the
    // other side a participant code from it, and in a second pass gives the first side a code from
    // the other; status 3 means the other side was found and written.
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !status || !row)
        return 1;
    *status = 0;
    ldb_trade_key search{};
    search.trade_no = static_cast<int32_t>(tradeNo);
    // The search starts at this trade number with marker 2 and trade time 0.
    search.marker = 2;
    search.trade_time = 0;

    LdbReadLock lock(m_db, s, kOrderTradeRT);
    if (!lock)
        return readLockRefused;
    ldb_order_info first{};
    const int16_t found = m_db.KeyFindNextRead(0, ldb::KEY_OT_TRADE_NO, &search, &first, s);
    // The read lock ends before the write scopes below lock the same record type.
    lock.Free();
    if (found != 0)
        return 1;
    *row = first;

    // The other side: the next row of the same trade and state whose side differs.
    ldb_order_info other{};
    ldb_order_info cur{};
    int16_t r;
    {
        LdbWriteScope tx(m_db, s, kOrderTradeRT);
        if (!tx)
            return -3;
        // From the first side (the first of its equal keys) forward.
        r = m_db.KeyFindNextRead(0, ldb::KEY_OT_TRADE_NO, &search, &cur, s);
        if (r == 0)
            r = m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &cur, s);
        for (; r == 0 && SameTradeKey(cur, first); r = m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &cur, s))
        {
            if (cur.side == first.side)
                continue;
            // When the first side is side 1 the other side takes its borrowing participant,
            // otherwise its lending one.
            TakeParticipant(cur, first, first.side == 1);
            if (m_db.RecWrite(0, &cur, s) != 0)
                return 0;
            other = cur;
            *status = 3;
            break;
        }
        tx.Commit();
    }
    // With no row of a different side in the run, status stays 0, the result is 0 and *row holds
    // the first side.
    if (*status != 3)
        return 0;

    // Back from the other side to the first side as now stored; it takes the other's code.
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    if (!tx)
        return -3;
    r = m_db.KeyFindNextRead(0, ldb::KEY_OT_TRADE_NO, &search, &cur, s);
    // The run is searched for a byte-for-byte match of the other side as just written, so the
    // backward walk starts exactly on it.
    while (r == 0 && SameTradeKey(cur, other) && std::memcmp(&cur, &other, sizeof cur) != 0)
        r = m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &cur, s);
    if (r == 0 && std::memcmp(&cur, &other, sizeof cur) == 0)
    {
        for (r = m_db.KeyPrevRead(0, ldb::KEY_OT_TRADE_NO, &cur, s); r == 0 && SameTradeKey(cur, other);
             r = m_db.KeyPrevRead(0, ldb::KEY_OT_TRADE_NO, &cur, s))
        {
            if (cur.side == other.side)
                continue;
            // Here the choice follows the row being written: a side-2 row takes the borrowing
            // participant; on success *row becomes the updated first side.
            TakeParticipant(cur, other, cur.side == 2);
            if (m_db.RecWrite(0, &cur, s) == 0)
                *row = cur;
            break;
        }
    }
    tx.Commit();
    return 0;
}

int16_t CRDMDB::UpdateTrdIdxFillNoLastTrdStatus(uint32_t tradeNo, int16_t* status, ldb_order_info* row,
                                                int16_t dbIndex)
{
    m_db.Trace("UpdateTrdIdxFillNoLastTrdStatus");
    // The two entry points differ only in the result for a refused read lock: -3 here, -2 below.
    return PairTradeSides(tradeNo, status, row, dbIndex, -3);
}

int16_t CRDMDB::ValidateNextPrevTradeRecordIndexZ(uint32_t tradeNo, int16_t* status, ldb_order_info* row,
                                                  int16_t dbIndex)
{
    m_db.Trace("ValidateNextPrevTradeRecordIndexZ");
    return PairTradeSides(tradeNo, status, row, dbIndex, -2);
}

// ---- Post-close pass and the temporary copy ------------------------------------------------------

int16_t CRDMDB::UpdateOrderLDBForPostClose(const unsigned char* message, size_t length)
{
    m_db.Trace("UpdateOrderLDBForPostClose");
    if (!message || length < 6)
        return -2; // no header time to stamp the copies with
    uint32_t headerTime;
    // Bytes 2 to 5 are read in the processor's order, not reversed as HostDouble reverses.
    std::memcpy(&headerTime, message + 2, sizeof headerTime);
    // Only database 1 takes part in this pass.
    DBSLOT* s = OpenSlot(1);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, kOrderTradeRT);
    if (!tx)
        return -3;
    ldb_trade_key open{};
    open.trade_no = 0;
    open.marker = 1;
    open.trade_time = 0;
    ldb_order_info row{};
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_OT_TRADE_NO, &open, &row, s);
    // With no open order row there is nothing to copy and the result is 0.
    if (r != 0)
    {
        tx.Commit();
        return 0;
    }
    // Each processed row leaves the open key while its state-5 copy joins it, so the walk restarts
    // from the key's start after every copy and ends on meeting the first order's copy.
    const double firstOrder = row.order_no;
    // Orders carry trade number and trade time 0, so every open order row sits on that key.
    auto onOpenKey = [](const ldb_order_info& o) { return o.trade_no == 0 && o.marker == 1 && o.trade_time == 0; };
    while (r == 0 && onOpenKey(row))
    {
        if (row.order_no == firstOrder && row.state == 5)
            break; // every open order has its post-close copy
        // Rows in other states stay and are stepped over.
        if ((row.state == 1 || row.state == 2 || row.state == 3) && row.marker == 1)
        {
            ldb_order_info copy = row;
            // The original leaves the open key by taking marker 0; the copy keeps marker 1 and is
            // tagged "OC" with the header time.
            row.marker = 0;
            copy.marker = 1;
            copy.state = 5;
            copy.last_activity_time = static_cast<int32_t>(headerTime);
            copy.row_tag[0] = 'O';
            copy.row_tag[1] = 'C';
            if (m_db.RecWrite(0, &row, s) != 0 || m_db.FillNew(kOrderTradeRT, 0, &copy, s) != 0)
            {
                // A demoted order never stays without its copy.
                return -2;
            }
            r = m_db.KeyFindRead(0, ldb::KEY_OT_TRADE_NO, &open, &row, s);
        }
        else
            r = m_db.KeyNextRead(0, ldb::KEY_OT_TRADE_NO, &row, s);
    }
    tx.Commit();
    return 0;
}

int16_t CRDMDB::UpdateTmpOrdInfo(int16_t dbIndex)
{
    m_db.Trace("UpdateTmpOrdInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    // Order-trade rows are locked for reading and the temporary table for writing in one scope.
    LdbWriteScope tx(m_db, s, {{kOrderTradeRT, "r"}, {ldb::LDB_TEMP_ORDER, "w"}});
    if (!tx)
        return -2;
    // Every row is gathered before the first insert, so the walk is over before any write.
    std::vector<ldb_order_info> rows;
    ldb_order_info row{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, kOrderTradeRT, &row); walk; walk.Step())
        rows.push_back(row);
    for (const ldb_order_info& o : rows)
        m_db.FillNew(ldb::LDB_TEMP_ORDER, 0, &o, s); // a row that fails is passed over
    tx.Commit();
    // The result is 0 even when inserts failed.
    return 0;
}

// ---- Unconfirmed requests ----------------------------------------------------------------------

int16_t CRDMDB::UpdateConfRespLDB(int32_t seqNo, double, int16_t dbIndex)
{
    m_db.Trace("UpdateConfRespLDB");
    // Removal goes by the sequence number alone.
    return LdbDeleteUnconfirmed(m_db, OpenSlot(dbIndex), seqNo);
}

int16_t CRDMDB::UpdateCxlModConfRespLDB(const unsigned char* reply, size_t length, int32_t txnCode, int16_t dbIndex)
{
    m_db.Trace("UpdateCxlModConfRespLDB");
    constexpr size_t kOrderAt = 72;
    // The reply must reach byte 176 (172 + 4) so the 4-byte sequence number lies inside it.
    constexpr size_t kSeqAt = 172;
    if (!reply || length < kSeqAt + 4)
        return -2; // the reply is shorter than the fields it must carry
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    UncOrderKey key{};
    key.order_no = HostDouble(reply + kOrderAt);
    // Codes 2075 and 2072 give kind 4 with sequence 0; any other code gives kind 3 with the
    // reply's sequence, copied in processor order.
    key.kind = (txnCode == 2075 || txnCode == 2072) ? 4 : 3;
    if (key.kind == 3)
        std::memcpy(&key.seq, reply + kSeqAt, sizeof key.seq);
    LdbWriteScope tx(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!tx)
        return -3;
    ldb_unconford_info row{};
    int16_t r = m_db.KeyFindPrevRead(0, ldb::KEY_UNC_ORDER, &key, &row, s);
    if (r != 0)
    {
        tx.Commit();
        return -2;
    }
    // An exact find stops on the first of equal keys; the run is deleted from the last of them.
    const kz::recordstore::KeyDef* def = nullptr;
    if (s->task->GetSchema() && s->task->GetSchema()->recordOfKey(ldb::KEY_UNC_ORDER, &def) && def)
    {
        const std::string want = kz::recordstore::EncodeKeyFromValue(*def, &key, sizeof key);
        auto keyOf = [def](const ldb_unconford_info& u) {
            return kz::recordstore::EncodeKeyFromRecord(*def, &u, sizeof u);
        };
        if (keyOf(row) == want)
        {
            // The entries equal to the key are counted going forward, then the key is found again
            // and stepped that many times: three equal entries give `more` 2, leaving the cursor
            // on the third.
            int more = 0;
            ldb_unconford_info next{};
            while (m_db.KeyNextRead(0, ldb::KEY_UNC_ORDER, &next, s) == 0 && keyOf(next) == want)
                ++more;
            r = m_db.KeyFindPrevRead(0, ldb::KEY_UNC_ORDER, &key, &row, s);
            for (int i = 0; r == 0 && i < more; ++i)
                r = m_db.KeyNextRead(0, ldb::KEY_UNC_ORDER, &row, s);
        }
    }
    // Deleting backward while order number and kind match also removes earlier entries of that
    // order and kind whose sequence numbers differ.
    while (r == 0 && row.order_no == key.order_no && row.kind == key.kind)
    {
        if (m_db.Delete(0, s) != 0)
            break;
        r = m_db.KeyPrevRead(0, ldb::KEY_UNC_ORDER, &row, s);
    }
    tx.Commit();
    // Once a matching row was found the result is 0, even when a delete stopped the loop.
    return 0;
}
