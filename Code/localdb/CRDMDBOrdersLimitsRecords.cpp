// Spread orders and trades, net positions, exercise/position requests and give-up trades of an
// individual database. Their walks follow key orders computed from the row images here.
#include "CRDMDB.h"

#include "RecordSchema.h"
#include "Task.h"

#include <algorithm>
#include <cstring>
#include <string>

using kz::recordstore::EncodeKeyFromRecord;
using kz::recordstore::EncodeKeyFromValue;
using kz::recordstore::KeyDef;
using kz::recordstore::KeyPart;
using kz::recordstore::PartType;

namespace
{
KeyDef MakeKey(int field, uint16_t size, std::vector<KeyPart> parts)
{
    KeyDef k;
    k.field = field;
    k.keySize = size;
    k.parts = std::move(parts);
    return k;
}

// Spread rows by {order number, kind}.
const KeyDef& SpdOrderKey()
{
    static const KeyDef k = MakeKey(10086, 16, {{PartType::F64, 8, 0, 8}, {PartType::I16, 0, 8, 2}});
    return k;
}
// Spread rows by their two legs.
const KeyDef& SpdLegsKey()
{
    static const KeyDef k = MakeKey(10085, 64,
                                    {{PartType::Text, 18, 0, 7},
                                     {PartType::Text, 25, 7, 11},
                                     {PartType::I32, 36, 20, 4},
                                     {PartType::I32, 40, 24, 4},
                                     {PartType::Text, 44, 28, 3},
                                     {PartType::Text, 100, 31, 7},
                                     {PartType::Text, 107, 38, 11},
                                     {PartType::I32, 120, 52, 4},
                                     {PartType::I32, 124, 56, 4},
                                     {PartType::Text, 128, 60, 3}});
    return k;
}
const KeyDef& ExplKey()
{
    static const KeyDef k = MakeKey(11021, 8, {{PartType::F64, 0, 0, 8}});
    return k;
}
// Give-ups by {order number, trade number, open/close flag}; two further orders for walks.
const KeyDef& GvupKey()
{
    static const KeyDef k =
        MakeKey(12022, 16, {{PartType::F64, 0, 0, 8}, {PartType::I32, 8, 8, 4}, {PartType::Bytes, 69, 12, 1}});
    return k;
}
const KeyDef& GvupTradeKey()
{
    static const KeyDef k = MakeKey(12023, 12, {{PartType::I32, 8, 0, 4}, {PartType::F64, 0, 4, 8}});
    return k;
}
const KeyDef& GvupTimeKey()
{
    static const KeyDef k =
        MakeKey(12024, 16, {{PartType::I32, 64, 0, 4}, {PartType::F64, 0, 4, 8}, {PartType::I32, 8, 12, 4}});
    return k;
}
const KeyDef& NetposKey()
{
    static const KeyDef k = MakeKey(13008, 16, {{PartType::I32, 40, 0, 4}, {PartType::Text, 0, 4, 11}});
    return k;
}
const KeyDef& ProNetposKey()
{
    static const KeyDef k = MakeKey(18008, 36,
                                    {{PartType::I32, 0, 0, 4},
                                     {PartType::Text, 4, 4, 14},
                                     {PartType::I16, 18, 18, 2},
                                     {PartType::Text, 20, 20, 16}});
    return k;
}

template <const KeyDef& (*K)(), size_t N>
std::string KeyOf(const void* image)
{
    return EncodeKeyFromRecord(K(), image, N);
}

constexpr auto SpdOrderKeyOf = KeyOf<SpdOrderKey, sizeof(ldb_spd_order_info)>;
constexpr auto SpdLegsKeyOf = KeyOf<SpdLegsKey, sizeof(ldb_spd_order_info)>;
constexpr auto ExplKeyOf = KeyOf<ExplKey, sizeof(ldb_expl_info)>;
constexpr auto GvupKeyOf = KeyOf<GvupKey, sizeof(ldb_gvup_info)>;
constexpr auto GvupTradeKeyOf = KeyOf<GvupTradeKey, sizeof(ldb_gvup_info)>;
constexpr auto GvupTimeKeyOf = KeyOf<GvupTimeKey, sizeof(ldb_gvup_info)>;
constexpr auto NetposKeyOf = KeyOf<NetposKey, sizeof(ldb_netpos_info)>;
constexpr auto ProNetposKeyOf = KeyOf<ProNetposKey, sizeof(ldb_pro_netpos_info)>;

// First row whose key is not less than the value.
template <class V>
auto LowerBound(V& rows, const std::string& key)
{
    return std::lower_bound(rows.begin(), rows.end(), key,
                            [](const auto& row, const std::string& k) { return row.key < k; });
}

template <class T>
T ImageAs(const std::string& image)
{
    T row{};
    std::memcpy(&row, image.data(), sizeof row);
    return row;
}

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
} // namespace

// ---- Spread orders and trades ----------------------------------------------------------------

int16_t CRDMDB::AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex)
{
    m_db.Trace("AddSpdOrdTrdLDB");
    return AddSpdOrdTrdLDB(record, dbIndex, 1);
}

int16_t CRDMDB::AddSpdOrdTrdLDB(const ldb_spd_order_info* record, int16_t dbIndex, int16_t ownTransaction)
{
    m_db.Trace("AddSpdOrdTrdLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return -4;
    const ldb_spd_order_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_SPREAD_ORDER, ownTransaction != 0);
    if (!tx)
        return -3;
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

int16_t CRDMDB::ReadSpdOrderTradeIndexB(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex,
                                        int16_t lockFlag)
{
    m_db.Trace("ReadSpdOrderTradeIndexB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !key16 || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER, lockFlag != 0);
    if (!lock)
        return -3;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_SPREAD_ORDER, sizeof(ldb_spd_order_info), SpdOrderKeyOf, rows);
    const std::string want = EncodeKeyFromValue(SpdOrderKey(), key16, 16);
    auto it = LowerBound(rows, want);
    int16_t r = -2;
    // The row found is left current, so a rewrite inside the caller's transaction replaces it.
    if (it != rows.end() && it->key == want && SeekRow(s, ldb::LDB_SPREAD_ORDER, it->image.data(), it->image.size()))
    {
        *out = ImageAs<ldb_spd_order_info>(it->image);
        r = 0;
    }
    return r;
}

int16_t CRDMDB::GetOrderInfo_SPD(const unsigned char* key16, ldb_spd_order_info* out, int16_t dbIndex)
{
    m_db.Trace("GetOrderInfo_SPD");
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
    if (!ownTransaction)
    {
        // The caller's own read made the row current inside its transaction.
        if (!s->task || s->task->CurrentType() != ldb::LDB_SPREAD_ORDER)
            return -4;
        return m_db.RecWrite(0, &copy, s) == 0 ? 0 : -4;
    }
    if (!key16)
        return -4;
    LdbWriteScope tx(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!tx)
        return -3;
    ldb_spd_order_info found{};
    if (ReadSpdOrderTradeIndexB(key16, &found, dbIndex, 0) != 0 || m_db.RecWrite(0, &copy, s) != 0)
        return -4;
    tx.Commit();
    return 0;
}

int16_t CRDMDB::GetSpreadInfo(std::vector<const ldb_spd_order_info*>& out)
{
    m_db.Trace("GetSpreadInfo");
    EmptyList(out);
    DBSLOT* s = OpenSlot(1);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!lock)
        return -2;
    ldb_spd_order_info row{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, ldb::LDB_SPREAD_ORDER, &row); walk; walk.Step())
        out.push_back(new ldb_spd_order_info(row));
    lock.Free();
    return out.empty() ? -2 : 0;
}

int16_t CRDMDB::GetSpdActivityLog(const unsigned char* key64, std::vector<const ldb_spd_order_info*>& out)
{
    m_db.Trace("GetSpdActivityLog");
    EmptyList(out);
    DBSLOT* s = OpenSlot(1);
    if (!s || !key64)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_SPREAD_ORDER);
    if (!lock)
        return -2;
    ldb_spd_legs_key legs{};
    std::memcpy(&legs, key64, sizeof legs);
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_SPREAD_ORDER, sizeof(ldb_spd_order_info), SpdLegsKeyOf, rows);
    lock.Free();
    for (auto it = LowerBound(rows, EncodeKeyFromValue(SpdLegsKey(), key64, 64)); it != rows.end(); ++it)
    {
        const auto row = ImageAs<ldb_spd_order_info>(it->image);
        if (!SameLegs(row, legs))
            break;
        if (row.activity_flag == 1 && row.kind >= 1 && row.kind <= 5)
            out.push_back(new ldb_spd_order_info(row));
    }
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
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_SPREAD_ORDER, sizeof(ldb_spd_order_info), SpdOrderKeyOf, rows);
    lock.Free();
    const size_t before = out.size();
    for (const auto& r : rows)
    {
        const auto row = ImageAs<ldb_spd_order_info>(r.image);
        if (row.order_no < lowest)
            continue;
        if (row.order_no > highest)
            break;
        const bool wanted = (row.kind == 1 && confirmation) || (row.kind == 2 && modification) ||
                            (row.kind == 5 && cancellation) || (row.kind == 6 && rejection);
        if (wanted)
            out.push_back(new ldb_spd_order_info(row));
    }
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
    std::memcpy(key.symbol, symbol12, strnlen(symbol12, 11));
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_NETPOS, sizeof(ldb_netpos_info), NetposKeyOf, rows);
    lock.Free();
    const std::string want = EncodeKeyFromValue(NetposKey(), &key, sizeof key);
    auto it = LowerBound(rows, want);
    if (it == rows.end() || it->key != want)
        return -2;
    *out = ImageAs<ldb_netpos_info>(it->image);
    return 0;
}

int16_t CRDMDB::GetOpNpDetails(int32_t securityNo, const char* symbol12, std::vector<const ldb_netpos_info*>& out,
                               int16_t dbIndex)
{
    m_db.Trace("GetOpNpDetails");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !symbol12)
        return kWalkEnded;
    LdbReadLock lock(m_db, s, ldb::LDB_NETPOS);
    if (!lock)
        return kListLockRefused;
    ldb_netpos_key key{};
    key.security_no = securityNo;
    std::memcpy(key.symbol, symbol12, strnlen(symbol12, 11));
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_NETPOS, sizeof(ldb_netpos_info), NetposKeyOf, rows);
    lock.Free();
    auto it = LowerBound(rows, EncodeKeyFromValue(NetposKey(), &key, sizeof key));
    if (it == rows.end())
        return kEmptyTable;
    for (; it != rows.end(); ++it)
        out.push_back(new ldb_netpos_info(ImageAs<ldb_netpos_info>(it->image)));
    return kWalkEnded;
}

int16_t CRDMDB::GetMultipleOpNpInfo(std::vector<const ldb_netpos_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleOpNpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return kWalkEnded;
    LdbReadLock lock(m_db, s, ldb::LDB_NETPOS);
    if (!lock)
        return kListLockRefused;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_NETPOS, sizeof(ldb_netpos_info), NetposKeyOf, rows);
    lock.Free();
    for (const auto& r : rows)
        out.push_back(new ldb_netpos_info(ImageAs<ldb_netpos_info>(r.image)));
    return rows.empty() ? kEmptyTable : kWalkEnded;
}

int16_t CRDMDB::GetOpNpInSeq(std::vector<const ldb_netpos_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetOpNpInSeq");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return kWalkEnded;
    LdbReadLock lock(m_db, s, ldb::LDB_NETPOS);
    if (!lock)
        return kListLockRefused;
    ldb_netpos_info row{};
    int16_t r = m_db.RecFrstRead(ldb::LDB_NETPOS, 0, &row, s);
    const bool empty = r != 0;
    for (; r == 0; r = m_db.RecNextRead(0, &row, s))
        out.push_back(new ldb_netpos_info(row));
    return empty ? kEmptyTable : kWalkEnded;
}

int16_t CRDMDB::GetOpNpProDetails(const unsigned char* key36, std::vector<const void*>& out, int16_t dbIndex)
{
    m_db.Trace("GetOpNpProDetails");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !key36)
        return kWalkEnded;
    LdbReadLock lock(m_db, s, ldb::LDB_PRO_NETPOS);
    if (!lock)
        return kListLockRefused;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_PRO_NETPOS, sizeof(ldb_pro_netpos_info), ProNetposKeyOf, rows);
    lock.Free();
    auto it = LowerBound(rows, EncodeKeyFromValue(ProNetposKey(), key36, 36));
    if (it == rows.end())
        return kEmptyTable;
    for (; it != rows.end(); ++it)
        out.push_back(new ldb_pro_netpos_info(ImageAs<ldb_pro_netpos_info>(it->image)));
    return kWalkEnded;
}

int16_t CRDMDB::GetMultipleProOpNpInfo(std::vector<const void*>& out, int16_t dbIndex)
{
    m_db.Trace("GetMultipleProOpNpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return kWalkEnded;
    LdbReadLock lock(m_db, s, ldb::LDB_PRO_NETPOS);
    if (!lock)
        return kListLockRefused;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_PRO_NETPOS, sizeof(ldb_pro_netpos_info), ProNetposKeyOf, rows);
    lock.Free();
    for (const auto& r : rows)
        out.push_back(new ldb_pro_netpos_info(ImageAs<ldb_pro_netpos_info>(r.image)));
    return rows.empty() ? kEmptyTable : kWalkEnded;
}

// ---- Exercise and position requests ------------------------------------------------------------

int16_t CRDMDB::AddExPlRec(const ldb_expl_info* record, int16_t dbIndex)
{
    m_db.Trace("AddExPlRec");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return -4;
    const ldb_expl_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_EXPL);
    if (!tx)
        return -3;
    const int16_t r = m_db.FillNew(ldb::LDB_EXPL, 0, &copy, s);
    tx.Commit();
    return r == 0 ? 0 : -4;
}

int16_t CRDMDB::RewriteExPlRec(const ldb_expl_info* record, int16_t dbIndex)
{
    m_db.Trace("RewriteExPlRec");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return -4;
    const ldb_expl_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_EXPL);
    if (!tx)
        return -3;
    // Only a current exercise row is replaced; another record type's row never is.
    const bool current = s->task && s->task->CurrentType() == ldb::LDB_EXPL;
    const int16_t r = current ? m_db.RecWrite(0, &copy, s) : 1;
    tx.Commit();
    return r == 0 ? 0 : -4;
}

int16_t CRDMDB::GetAllExPlNum(std::vector<double>& out, int16_t dbIndex)
{
    m_db.Trace("GetAllExPlNum");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_EXPL);
    if (!lock)
        return -2;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_EXPL, sizeof(ldb_expl_info), ExplKeyOf, rows);
    lock.Free();
    bool any = false;
    for (const auto& r : rows)
    {
        const auto row = ImageAs<ldb_expl_info>(r.image);
        if (row.listing_flag == 1)
        {
            out.push_back(row.request_no);
            any = true;
        }
    }
    return any ? 0 : -2;
}

int16_t CRDMDB::GetExPLOnExplNo(const int32_t* requestNo, ldb_expl_info* out, int16_t dbIndex)
{
    m_db.Trace("GetExPLOnExplNo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !requestNo || !out)
        return 1;
    LdbReadLock lock(m_db, s, ldb::LDB_EXPL);
    if (!lock)
        return -3;
    const double number = *requestNo;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_EXPL, sizeof(ldb_expl_info), ExplKeyOf, rows);
    const std::string want = EncodeKeyFromValue(ExplKey(), &number, sizeof number);
    auto it = LowerBound(rows, want);
    int16_t r = 1;
    if (it != rows.end() && it->key == want && SeekRow(s, ldb::LDB_EXPL, it->image.data(), it->image.size()))
    {
        *out = ImageAs<ldb_expl_info>(it->image);
        r = 0;
    }
    return r;
}

int16_t CRDMDB::GetExPlInfo(std::vector<const ldb_expl_info*>& out)
{
    m_db.Trace("GetExPlInfo");
    EmptyList(out);
    DBSLOT* s = OpenSlot(1);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_EXPL);
    if (!lock)
        return -2;
    ldb_expl_info row{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, ldb::LDB_EXPL, &row); walk; walk.Step())
        out.push_back(new ldb_expl_info(row));
    lock.Free();
    return out.empty() ? -2 : 0;
}

// ---- Give-up trades ------------------------------------------------------------------------------

int16_t CRDMDB::AddGiveUpInfoLDB(int16_t dbIndex, const ldb_gvup_info* record)
{
    m_db.Trace("AddGiveUpInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return 1;
    const ldb_gvup_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    const int16_t r = m_db.FillNew(ldb::LDB_GIVEUP, 0, &copy, s);
    tx.Commit();
    return r == 0 ? 0 : 1;
}

namespace
{
ldb_gvup_key GvupKeyValue(double orderNo, int32_t tradeNo, char qualifier)
{
    ldb_gvup_key k{};
    k.order_no = orderNo;
    k.trade_no = tradeNo;
    k.qualifier = qualifier;
    return k;
}
} // namespace

int16_t CRDMDB::ReadGiveUpInfo(int16_t dbIndex, double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out)
{
    m_db.Trace("ReadGiveUpInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_GIVEUP);
    if (!lock)
        return -3;
    const ldb_gvup_key key = GvupKeyValue(orderNo, tradeNo, qualifier);
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupKeyOf, rows);
    lock.Free();
    const std::string want = EncodeKeyFromValue(GvupKey(), &key, sizeof key);
    auto it = LowerBound(rows, want);
    if (it == rows.end() || it->key != want)
        return -2;
    *out = ImageAs<ldb_gvup_info>(it->image);
    return 0;
}

int16_t CRDMDB::GetGiveupStruct(double orderNo, int32_t tradeNo, char qualifier, ldb_gvup_info* out,
                                double matchOrder, int32_t matchTrade, int16_t dbIndex)
{
    m_db.Trace("GetGiveupStruct");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return 1;
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    const ldb_gvup_key key = GvupKeyValue(orderNo, tradeNo, qualifier);
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupKeyOf, rows);
    const std::string want = EncodeKeyFromValue(GvupKey(), &key, sizeof key);
    auto it = LowerBound(rows, want);
    if (it == rows.end() || it->key != want)
    {
        tx.Commit();
        return 1;
    }
    ldb_gvup_info row = ImageAs<ldb_gvup_info>(it->image);
    *out = row;
    int16_t result = 0;
    if (row.order_no == matchOrder && row.trade_no == matchTrade)
    {
        if (row.status == 'P' && row.taken == 0)
        {
            // Taking the pending row and marking it are one step under the write lock.
            row.taken = 1;
            if (!SeekRow(s, ldb::LDB_GIVEUP, it->image.data(), it->image.size()) || m_db.RecWrite(0, &row, s) != 0)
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
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_GIVEUP);
    if (!lock)
        return -2;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupKeyOf, rows);
    lock.Free();
    bool any = false;
    for (const auto& r : rows)
    {
        const auto row = ImageAs<ldb_gvup_info>(r.image);
        if (row.status != 'P')
        {
            out.push_back(new ldb_gvup_info(row));
            any = true;
        }
    }
    return any ? 0 : -2;
}

int16_t CRDMDB::ReadMultipleGvUpInfo(std::vector<const ldb_gvup_info*>& out, int16_t dbIndex)
{
    m_db.Trace("ReadMultipleGvUpInfo");
    EmptyList(out);
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_GIVEUP);
    if (!lock)
        return -2;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupTradeKeyOf, rows);
    lock.Free();
    for (const auto& r : rows)
        out.push_back(new ldb_gvup_info(ImageAs<ldb_gvup_info>(r.image)));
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
    const bool any = m_db.RecFrstRead(ldb::LDB_GIVEUP, 0, &first, s) == 0;
    std::vector<LdbKeyedRow> rows;
    if (any)
        ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupTimeKeyOf, rows);
    lock.Free();
    if (!any)
        return 10;
    // The first row in file order, then every row after its place in trade-time order.
    out.push_back(new ldb_gvup_info(first));
    auto it = std::find_if(rows.begin(), rows.end(), [&](const LdbKeyedRow& r) {
        return std::memcmp(r.image.data(), &first, sizeof first) == 0;
    });
    if (it != rows.end())
        for (++it; it != rows.end(); ++it)
            out.push_back(new ldb_gvup_info(ImageAs<ldb_gvup_info>(it->image)));
    return -2;
}

int16_t CRDMDB::RewriteGiveUpInfoLDB(int16_t dbIndex, const unsigned char* key13, const ldb_gvup_info* record)
{
    m_db.Trace("RewriteGiveUpInfoLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !key13 || !record)
        return 1;
    ldb_gvup_key key{};
    std::memcpy(&key, key13, 13);
    const ldb_gvup_info copy = *record;
    LdbWriteScope tx(m_db, s, ldb::LDB_GIVEUP);
    if (!tx)
        return 1;
    std::vector<LdbKeyedRow> rows;
    ScanKeyed(s, ldb::LDB_GIVEUP, sizeof(ldb_gvup_info), GvupKeyOf, rows);
    const std::string want = EncodeKeyFromValue(GvupKey(), &key, sizeof key);
    auto it = LowerBound(rows, want);
    int16_t r = 1;
    if (it != rows.end() && it->key == want && SeekRow(s, ldb::LDB_GIVEUP, it->image.data(), it->image.size()))
        r = m_db.RecWrite(0, &copy, s) == 0 ? 0 : 1;
    tx.Commit();
    return r;
}
