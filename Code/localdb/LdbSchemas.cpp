/*
 * Builds the two record-store schemas, each once on first request, and hands back the same object
 * after that. Each record type gets a record size and its keys. Each key lists parts that copy a
 * typed field from a record offset to a key offset, so a key value is those fields laid side by
 * side. The order record and its temporary copy share one key layout under their own field
 * numbers. A data-file table maps file numbers to record types.
 */
#include "localdb/LdbSchemas.h"

#include "localdb/ldb_records.h"

#include <cstddef>

using kz::recordstore::KeyDef;
using kz::recordstore::KeyPart;
using kz::recordstore::PartType;
using kz::recordstore::RecordDef;
using kz::recordstore::Schema;

namespace
{

// Field numbers older files gave two keys of the individual database.
constexpr int kOldIntDivKey = 3004;
constexpr int kOldCmMarketKey = 17003;

// A part's arguments are the field's offset in the record, then its offset in the key value, then,
// for text and bytes, its length. The numeric helpers fix the length by type, so I32(176, 56)
// copies record bytes 176 to 179 into key bytes 56 to 59.
KeyPart I16(uint16_t rec, uint16_t key) { return {PartType::I16, rec, key, 2}; }
KeyPart I32(uint16_t rec, uint16_t key) { return {PartType::I32, rec, key, 4}; }
KeyPart U32(uint16_t rec, uint16_t key) { return {PartType::U32, rec, key, 4}; }
KeyPart F64(uint16_t rec, uint16_t key) { return {PartType::F64, rec, key, 8}; }
KeyPart Txt(uint16_t rec, uint16_t key, uint16_t n) { return {PartType::Text, rec, key, n}; }
KeyPart Raw(uint16_t rec, uint16_t key, uint16_t n) { return {PartType::Bytes, rec, key, n}; }

// keySize is passed in, not summed from the parts, and may run past the last part: the parts of
// key base+63 end at byte 60, yet the key is 64 bytes. A key is not unique unless asked.
KeyDef Key(int field, uint16_t keySize, std::vector<KeyPart> parts, bool unique = false)
{
    KeyDef k;
    k.field = field;
    k.unique = unique;
    k.keySize = keySize;
    k.parts = std::move(parts);
    return k;
}

// The contract parts that open several order keys: instrument, symbol, series, expiry,
// strike, option type, as a key value lays them out from byte 0.
std::vector<KeyPart> OrderContract()
{
    // The six parts fill key bytes 0 to 34, since the option type ends at 32 + 3. The keys built
    // on them add their own parts from byte 36.
    return {Txt(16, 0, 7), Txt(23, 7, 11), Txt(34, 18, 3), I32(40, 24), I32(44, 28), Txt(48, 32, 3)};
}

// a arrives as its own copy, so each key appends to a fresh list of contract parts and changes no
// other key's list.
std::vector<KeyPart> Plus(std::vector<KeyPart> a, std::initializer_list<KeyPart> b)
{
    a.insert(a.end(), b);
    return a;
}

// Keys of the order and trade record; base 8000 for 10008 and 9000 for its temporary copy.
std::vector<KeyDef> OrderKeys(int base)
{
    std::vector<KeyDef> keys;
    // Only base 8000 gets field 8061, so the order record has ten keys and its temporary copy
    // nine. The key's 56 bytes end with the F64 at byte 48.
    if (base == 8000)
        keys.push_back(Key(8061, 56, Plus(OrderContract(), {I16(52, 36), I16(114, 38), I32(264, 40), F64(8, 48)})));
    // Each further key is base plus a fixed offset: 8062 to 8070 for the order record and 9062 to
    // 9070 for its copy. A size taken from a key struct keeps the key as long as that struct.
    keys.push_back(Key(base + 62, sizeof(ldb_order_key), {F64(8, 0), I16(2, 8), I32(192, 12), I32(176, 16)}));
    keys.push_back(Key(base + 63, 64,
                       Plus(OrderContract(), {I16(52, 36), I16(116, 38), F64(8, 40), I32(124, 48), I16(2, 52),
                                              I32(176, 56)})));
    keys.push_back(Key(base + 64, 52,
                       Plus(OrderContract(), {I16(52, 36), I16(116, 38), I16(2, 40), I32(192, 44), I32(176, 48)})));
    keys.push_back(Key(base + 65, 44,
                       {Txt(23, 0, 11), Txt(34, 11, 3), Txt(100, 14, 11), I16(96, 26), F64(8, 28), I32(176, 36),
                        I16(2, 40)}));
    keys.push_back(Key(base + 66, 56,
                       {I16(2, 0), I16(98, 2), Txt(100, 4, 11), Txt(23, 15, 11), Txt(34, 26, 3), I32(40, 32),
                        F64(8, 40), I32(176, 48)}));
    keys.push_back(Key(base + 67, 72,
                       Plus(OrderContract(), {I16(114, 36), I16(116, 38), I16(96, 40), I32(76, 44), I32(120, 48)})));
    keys.push_back(Key(base + 68, sizeof(ldb_trade_key), {I32(176, 0), I16(2, 4), I32(192, 8)}));
    // Like base+65 and base+66, this key leaves out the instrument. It keeps symbol, series and
    // expiry (record offsets 23, 34 and 40) at key bytes 0, 11 and 16.
    keys.push_back(Key(base + 69, sizeof(ldb_price_order_key),
                       {Txt(23, 0, 11), Txt(34, 11, 3), I32(40, 16), I16(96, 20), I16(114, 22), I32(264, 24),
                        I32(120, 28), F64(8, 32), I32(176, 40)}));
    keys.push_back(Key(base + 70, sizeof(ldb_trade_side_key), {I32(176, 0), I16(2, 4), I16(96, 6)}));
    return keys;
}

// Types built without keys, such as LDB_ONOFF and LDB_STATUS, get no key definitions.
RecordDef Rec(int type, uint16_t size, std::vector<KeyDef> keys = {})
{
    RecordDef r;
    r.type = type;
    r.size = size;
    r.keys = std::move(keys);
    return r;
}

// Data files are mapped here pair by pair, not filled by a loop as in the individual schema.
Schema MakeCommon()
{
    using namespace ldb;
    Schema s;
    s.name = "ComKovaZoraDB";
    // The market-info key takes its third part's record offset from offsetof(ldb_market_info,
    // auction_no), so that part tracks the field if the struct's layout moves. It places the part
    // at key byte 10, after the I16 at 8.
    s.records = {
        Rec(LDB_INSTRUMENT, 44, {Key(7, 8, {Txt(8, 0, 7)}), Key(8, 2, {I16(4, 0)}, true), Key(9, 4, {U32(0, 0)})}),
        Rec(LDB_MARKET_INFO, 600,
            {Key(KEY_MKT_TOKEN_BOOK, sizeof(ldb_market_key),
                 {I32(0, 0), I16(4, 8), I16(offsetof(ldb_market_info, auction_no), 10)}), Key(KEY_MKT_TOKEN, 4, {I32(0, 0)})}),
        Rec(LDB_SECURITY, 304,
            {Key(KEY_SEC_ISIN, 16, {Txt(284, 0, 13)}), Key(KEY_SEC_TOKEN, 4, {I32(0, 0)}, true),
             Key(KEY_SEC_UPDATE_TIME, 4, {U32(156, 0)}),
             Key(KEY_SEC_CONTRACT, sizeof(ldb_security_key),
                 {Txt(8, 0, 7), Txt(15, 7, 11), Txt(26, 18, 3), I32(32, 24), I32(36, 28), Txt(40, 32, 3), I16(44, 36)}),
             Key(KEY_SEC_ASSET_EXPIRY, 8, {I32(4, 0), I32(32, 4)}),
             Key(KEY_SEC_SYMBOL_SERIES, sizeof(ldb_symbol_series_key), {Txt(15, 0, 11), Txt(26, 11, 3)}),
             Key(KEY_SEC_COMPANY, 28, {Txt(196, 0, 26)}), Key(KEY_SEC_LISTING_DATE, 4, {U32(112, 0)})}),
        Rec(LDB_PARTICIPANT, 52,
            {Key(3006, 20, {I32(48, 0), Txt(0, 4, 13)}, true), Key(3007, 8, {I32(48, 0), U32(40, 4)})}),
        Rec(LDB_INDUSTRY, 44, {Key(4006, 24, {Txt(0, 0, 24)})}),
        Rec(LDB_SECTOR, 52, {Key(KEY_SECTOR, sizeof(ldb_sector_info), {Txt(0, 0, 24), Txt(28, 28, 24)})}),
        Rec(LDB_SUBSECTOR, 72, {Key(6004, 66, {Txt(0, 0, 22), Txt(22, 22, 22), Txt(44, 44, 22)})}),
        Rec(LDB_YEAR_HILO, 16, {Key(7004, 4, {I32(0, 0)})}),
        Rec(LDB_ONOFF, 4),
        Rec(LDB_OI, 36, {Key(9009, 4, {I32(0, 0)})}),
        Rec(LDB_INDEX_INFO, 88,
            {Key(KEY_INDEX_NAME, 22, {Txt(62, 0, 22)}), Key(KEY_INDEX_TOKEN, 4, {I32(56, 0)}),
             Key(KEY_INDEX_TIME, 4, {U32(0, 0)})}),
        Rec(LDB_BCASTMAP, 44, {Key(11004, 27, {Txt(0, 0, 27)}), Key(11005, 11, {Txt(27, 0, 11)})}),
        Rec(LDB_SPREAD_MARKET, 192, {Key(12023, 8, {I32(0, 0), I32(4, 4)})}),
        Rec(LDB_INDEX_VALUE, 32, {Key(KEY_INDEX_VALUE, 32, {Txt(0, 0, 24), U32(28, 24)})}),
        Rec(LDB_STATUS, 12),
        Rec(LDB_CLIENT, 76, {Key(15006, 40, {Txt(0, 0, 11), Txt(11, 11, 26)}), Key(15007, 20, {Txt(0, 0, 11), Txt(50, 11, 6)})}),
        Rec(LDB_BUYBACK, 72, {Key(16013, 2, {I16(0, 0)})}),
        Rec(LDB_SPREAD_CONTRACT, 152,
            {Key(KEY_SPD_LEGS, 8, {I32(0, 0), I32(4, 4)}), Key(KEY_SPD_LEG2, 4, {I32(4, 0)}),
             Key(KEY_SPD_SELECTION, 18, {Txt(12, 0, 7), Txt(19, 7, 11)}),
             // Instrument, symbol, then 16 bytes laid out as the record's series (and its filler),
             // expiry, strike and the first two bytes of the option type; the filler is no part.
             Key(KEY_SPD_LEG1_CONTRACT, 34,
                 {Txt(12, 0, 7), Txt(19, 7, 11), Txt(30, 18, 3), I32(36, 24), I32(40, 28), Txt(44, 32, 2)})}),
        Rec(LDB_DEBARRED_CLIENT, 76,
            {Key(18006, 40, {Txt(0, 0, 11), Txt(11, 11, 26)}), Key(18007, 20, {Txt(0, 0, 11), Txt(50, 11, 6)})}),
    };
    // Data files by number. The numbers the initialisations use are fixed; the rest follow.
    s.dataFiles = {{0, LDB_INSTRUMENT},   {1, LDB_SECURITY},        {2, LDB_OI},        {3, LDB_ONOFF},
                   {4, LDB_SPREAD_MARKET}, {5, LDB_PARTICIPANT},          {6, LDB_INDUSTRY},  {7, LDB_SECTOR},
                   {8, LDB_SUBSECTOR},    {9, LDB_YEAR_HILO},       {10, LDB_BCASTMAP}, {11, LDB_MARKET_INFO},
                   {12, LDB_INDEX_INFO},  {13, LDB_INDEX_VALUE},    {14, LDB_STATUS},   {15, LDB_CLIENT},
                   {16, LDB_BUYBACK},     {17, LDB_SPREAD_CONTRACT}, {18, LDB_DEBARRED_CLIENT}};
    // Nineteen data files (0 to 18) are listed out of the 64 the schema counts.
    s.fileCount = 64;
    return s;
}

Schema MakeIndividual()
{
    using namespace ldb;
    Schema s;
    s.name = "IdvKovaZoraDB";
    // KEY_MSG_SEQ and KEY_MSG_SEQ_STREAM start with the same two U32s, so the longer key orders
    // like the shorter one and then by the I16 at record offset 688. KEY_MSG_STREAM_SEQ puts that
    // I16 first.
    s.records = {
        Rec(LDB_MESSAGE_LINE, 692,
            {Key(KEY_MSG_LOG_TIME, 4, {U32(0, 0)}), Key(KEY_MSG_TXN_CODE, 2, {I16(36, 0)}),
             Key(KEY_MSG_SEQ, 8, {U32(8, 0), U32(4, 4)}), Key(KEY_MSG_SEQ_STREAM, 12, {U32(8, 0), U32(4, 4), I16(688, 8)}),
             Key(KEY_MSG_STREAM_SEQ, 12, {I16(688, 0), U32(8, 4), U32(4, 8)})}),
        Rec(LDB_IDV_UNUSED, 4),
        Rec(LDB_PORTFOLIO, 24,
            {Key(2006, 16, {Txt(0, 0, 11), U32(12, 12)}), Key(2007, 11, {Txt(0, 0, 11)}), Key(2008, 4, {U32(20, 0)})}),
        // Files written before the key took its field number hold its column as k3004, made
        // NOT NULL without a default: a twin of the key keeps that column filled, so their
        // rows stay writable and readable.
        Rec(LDB_INT_DIV, 12, {Key(KEY_INT_DIV, 4, {I32(0, 0)}), Key(kOldIntDivKey, 4, {I32(0, 0)})}),
        Rec(LDB_SHORT_DESC, 24,
            {Key(KEY_SD_DESC, 16, {Txt(4, 0, 16)}), Key(KEY_SD_TOKEN, 4, {I32(0, 0)}),
             Key(KEY_SD_QUAL_TOKEN, 8, {I16(20, 0), I32(0, 4)})}),
        Rec(LDB_WATCH_COMPOSITION, 16, {Key(5005, 4, {I16(0, 0), I16(2, 2)})}),
        Rec(LDB_WATCH_INFO, 184, {Key(6037, 12, {I32(0, 0), I16(4, 4), I32(164, 8)})}),
        Rec(LDB_USER, 28),
        Rec(LDB_ORDER_TRADE, 296, OrderKeys(8000)),
        Rec(LDB_TEMP_ORDER, 296, OrderKeys(9000)),
        Rec(LDB_SPREAD_ORDER, 360,
            {Key(KEY_SPD_ORDER, 16, {F64(8, 0), I16(0, 8)}),
             Key(KEY_SPD_ORDER_LEGS, sizeof(ldb_spd_legs_key),
                 {Txt(18, 0, 7), Txt(25, 7, 11), I32(36, 20), I32(40, 24), Txt(44, 28, 3), Txt(100, 31, 7),
                  Txt(107, 38, 11), I32(120, 52), I32(124, 56), Txt(128, 60, 3)})}),
        Rec(LDB_EXPL, 112, {Key(KEY_EXPL_NO, 8, {F64(0, 0)})}),
        // Give-ups by (order number, trade number, open/close flag); 12023 and 12024 are the
        // further orders of the whole-table walks: by trade number and by trade time.
        Rec(LDB_GIVEUP, 88,
            {Key(KEY_GVUP, sizeof(ldb_gvup_key), {F64(0, 0), I32(8, 8), Raw(69, 12, 1)}),
             Key(KEY_GVUP_TRADE, 12, {I32(8, 0), F64(0, 4)}),
             Key(KEY_GVUP_TIME, 16, {I32(64, 0), F64(0, 4), I32(8, 12)})}),
        Rec(LDB_NETPOS, 48, {Key(KEY_NETPOS, sizeof(ldb_netpos_key), {I32(40, 0), Txt(0, 4, 11)})}),
        Rec(LDB_ORD_ENT_DEF, 54),
        Rec(LDB_ORD_ENT_LIM, 60,
            {Key(KEY_ORD_ENT_LIM, sizeof(ldb_ord_ent_lim_key),
                 {Txt(0, 0, 7), Txt(7, 7, 11), I32(24, 20), I32(28, 24), Txt(32, 28, 4)})}),
        Rec(LDB_ORD_PRC_LIM, 24, {Key(16007, 7, {Txt(0, 0, 7)}), Key(16008, 8, {Raw(0, 0, 8)})}),
        // As above: k17003 is the column files written before the key took its number hold.
        Rec(LDB_CM_MARKET_INFO, 44, {Key(KEY_CM_MARKET, 4, {I32(0, 0)}), Key(kOldCmMarketKey, 4, {I32(0, 0)})}),
        Rec(LDB_PRO_NETPOS, 76, {Key(KEY_PRO_NETPOS, 36, {I32(0, 0), Txt(4, 4, 14), I16(18, 18), Txt(20, 20, 16)})}),
        Rec(LDB_SUOQL, 28, {Key(19005, 11, {Txt(0, 0, 11)})}),
        Rec(LDB_SUOQL_SUMMARY, 8),
        Rec(LDB_INT_SEQ, 8, {Key(KEY_INT_SEQ, 8, {U32(0, 0), U32(4, 4)})}),
        Rec(LDB_UNCONF_ORDER, 160,
            {Key(KEY_UNC_SEQ, 4, {I32(148, 0)}), Key(KEY_UNC_FLAG, 2, {I16(152, 0)}),
             Key(KEY_UNC_ORDER, 16, {F64(0, 0), I16(138, 8), I32(140, 12)})}),
    };
    // Data file n holds record type n; the key files (23 to 87) follow in record order.
    for (int n = 0; n <= 22; ++n)
        s.dataFiles[n] = 10000 + n;
    // The count is 88 files in all. The loop above filled data files 0 to 22, one for each of the
    // 23 records listed, with types 10000 to 10022.
    s.fileCount = 88;
    return s;
}

} // namespace

namespace ldb
{
// Built on the first call; C++ makes that initialisation thread-safe for a function-local static.
// Every later call returns the same object, which lives until the program ends.
const Schema& CommonSchema()
{
    static const Schema schema = MakeCommon();
    return schema;
}

// As CommonSchema: one object, built on first use.
const Schema& IndividualSchema()
{
    static const Schema schema = MakeIndividual();
    return schema;
}
} // namespace ldb
