/*
 * Defines the packed byte images of the common and individual local-database records and of the
 * key values used to look them up, along with the record-type and key-field numbers that name
 * them. Record numbers overlap between the two databases (10000 is both LDB_INSTRUMENT and
 * LDB_MESSAGE_LINE), so a record type means something only together with a db selector. Key values
 * are built from the same bytes as the rows. For example, the 40-byte contract description has the
 * same layout as bytes 8 to 47 of the security record and bytes 16 to 55 of an order row. With
 * packing 1 the compiler adds no padding, so every gap is a named filler field. Adding, removing
 * or resizing any field moves all later offsets.
 */
#pragma once
// Record images of the local databases. Each struct is the exact byte image kept in the
// record store (machine byte order), so every size and offset is pinned by static_assert:
// a changed layout would silently corrupt every stored row and every key built from it.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------------
// Record constants (10000 + n) and key field constants (n * 1000 + f).
namespace ldb
{
// Db index selectors.
inline constexpr int16_t kCommonDb = -1;
// The selector is -1 for the common database and 0 or 1 for the two individual ones. A record type
// alone does not say which table it means, because the individual types below reuse the common
// numbers.
inline constexpr int16_t kCmDb = 0;
inline constexpr int16_t kZoraDb = 1;

// Common database record types.
inline constexpr int LDB_INSTRUMENT = 10000;
// Common types rise by one from 10000. In a key constant, n is the record type minus 10000.
inline constexpr int LDB_MARKET_INFO = 10001;
inline constexpr int LDB_SECURITY = 10002;
inline constexpr int LDB_PARTICIPANT = 10003;
inline constexpr int LDB_INDUSTRY = 10004;
inline constexpr int LDB_SECTOR = 10005;
inline constexpr int LDB_SUBSECTOR = 10006;
inline constexpr int LDB_YEAR_HILO = 10007;
inline constexpr int LDB_ONOFF = 10008;
inline constexpr int LDB_OI = 10009;
inline constexpr int LDB_INDEX_INFO = 10010;
inline constexpr int LDB_BCASTMAP = 10011;
inline constexpr int LDB_SPREAD_MARKET = 10012;
inline constexpr int LDB_INDEX_VALUE = 10013;
inline constexpr int LDB_STATUS = 10014;
inline constexpr int LDB_CLIENT = 10015;
inline constexpr int LDB_BUYBACK = 10016;
inline constexpr int LDB_SPREAD_CONTRACT = 10017;
inline constexpr int LDB_DEBARRED_CLIENT = 10018;

// Individual database record types.
inline constexpr int LDB_MESSAGE_LINE = 10000;
// Individual types also start at 10000, so each number here also names a different common type.
// For example, 10002 is LDB_PORTFOLIO here and LDB_SECURITY in the common database, as
// ldb_portf_info and ldb_security_info show.
inline constexpr int LDB_IDV_UNUSED = 10001;
inline constexpr int LDB_PORTFOLIO = 10002;
inline constexpr int LDB_INT_DIV = 10003;
inline constexpr int LDB_SHORT_DESC = 10004;
inline constexpr int LDB_WATCH_COMPOSITION = 10005;
inline constexpr int LDB_WATCH_INFO = 10006;
inline constexpr int LDB_USER = 10007;
inline constexpr int LDB_ORDER_TRADE = 10008;
inline constexpr int LDB_TEMP_ORDER = 10009;
inline constexpr int LDB_SPREAD_ORDER = 10010;
inline constexpr int LDB_EXPL = 10011;
inline constexpr int LDB_GIVEUP = 10012;
inline constexpr int LDB_NETPOS = 10013;
inline constexpr int LDB_ORD_ENT_DEF = 10014;
inline constexpr int LDB_ORD_ENT_LIM = 10015;
inline constexpr int LDB_ORD_PRC_LIM = 10016;
inline constexpr int LDB_CM_MARKET_INFO = 10017;
inline constexpr int LDB_PRO_NETPOS = 10018;
inline constexpr int LDB_SUOQL = 10019;
inline constexpr int LDB_SUOQL_SUMMARY = 10020;
inline constexpr int LDB_INT_SEQ = 10021;
inline constexpr int LDB_UNCONF_ORDER = 10022;

// Key fields used by the operations built so far.
inline constexpr int KEY_INSTR_NAME = 7;
// Each key constant is n * 1000 + f. Thus 8 is field 8 of record 10000 (the instrument id), 2065
// is 2 * 1000 + 65, field 65 of record 10002 (the security token), and 10018 is field 18 of record
// 10010 (the index token).
inline constexpr int KEY_INSTR_ID = 8;
inline constexpr int KEY_INSTR_TIME = 9;
// 1046 and 1047 are fields of record 10001, market info. The value of 1046 is laid out as
// ldb_market_key.
inline constexpr int KEY_MKT_TOKEN_BOOK = 1046;
inline constexpr int KEY_MKT_TOKEN = 1047;
inline constexpr int KEY_SECTOR = 5003; // industry name, sector name
inline constexpr int KEY_SEC_ISIN = 2064;
inline constexpr int KEY_SEC_TOKEN = 2065;
inline constexpr int KEY_SEC_UPDATE_TIME = 2066;
inline constexpr int KEY_SEC_CONTRACT = 2067;
inline constexpr int KEY_SEC_ASSET_EXPIRY = 2068;
inline constexpr int KEY_SEC_SYMBOL_SERIES = 2069;
inline constexpr int KEY_SEC_COMPANY = 2071;
inline constexpr int KEY_SEC_LISTING_DATE = 2072;
// n = 10 here, so these are fields of record 10010, matching the key notes on ldb_index_info's
// fields.
inline constexpr int KEY_INDEX_NAME = 10017;
inline constexpr int KEY_INDEX_TOKEN = 10018;
inline constexpr int KEY_INDEX_TIME = 10019;
// n = 13 gives common record 10013, the index value.
inline constexpr int KEY_INDEX_VALUE = 13003;
// The spread keys have n = 17, so they are fields of the common spread-contract record 10017
// (ldb_spread_contract_info).
inline constexpr int KEY_SPD_LEGS = 17031;
inline constexpr int KEY_SPD_LEG2 = 17035;
inline constexpr int KEY_SPD_SELECTION = 17033; // leg 1 instrument and symbol
inline constexpr int KEY_SPD_LEG1_CONTRACT = 17034; // leg 1 contract description

// From here the constants are fields of individual-database records. Fields 24 to 30 belong to
// record 10000, the message lines, even though the same n also names the common instrument record.
inline constexpr int KEY_MSG_LOG_TIME = 24;
inline constexpr int KEY_MSG_TXN_CODE = 25;
inline constexpr int KEY_MSG_SEQ = 27;
inline constexpr int KEY_MSG_SEQ_STREAM = 29;
inline constexpr int KEY_MSG_STREAM_SEQ = 30;
inline constexpr int KEY_SD_DESC = 4003;
inline constexpr int KEY_SD_TOKEN = 4004;
inline constexpr int KEY_SD_QUAL_TOKEN = 4005;
// 8061 to 8070 are fields of record 10008, the order and trade rows. The values of 8062, 8064,
// 8066, 8068, 8069 and 8070 are laid out as the key structs declared below.
inline constexpr int KEY_OT_8061 = 8061;
inline constexpr int KEY_OT_ORDER = 8062;
inline constexpr int KEY_OT_CONTRACT = 8063;
inline constexpr int KEY_OT_TRADES = 8064;
inline constexpr int KEY_OT_8065 = 8065;
inline constexpr int KEY_OT_CLIENT = 8066;
inline constexpr int KEY_OT_STOPLOSS = 8067;
inline constexpr int KEY_OT_TRADE_NO = 8068;
inline constexpr int KEY_OT_PRICE_ORDER = 8069;
inline constexpr int KEY_OT_TRADE_SIDE = 8070;
// 21003 is a field of record 10021 (INT_SEQ_RECORD), and 22030 to 22032 are fields of record 10022
// (ldb_unconford_info).
inline constexpr int KEY_INT_SEQ = 21003;
inline constexpr int KEY_UNC_SEQ = 22030;
inline constexpr int KEY_UNC_FLAG = 22031;
inline constexpr int KEY_UNC_ORDER = 22032;
// n = 10 means the individual record 10010, LDB_SPREAD_ORDER, not the common index info.
inline constexpr int KEY_SPD_ORDER_LEGS = 10085; // both legs of a spread row
inline constexpr int KEY_SPD_ORDER = 10086; // order number, record kind
inline constexpr int KEY_EXPL_NO = 11021;
inline constexpr int KEY_GVUP = 12022; // order number, trade number, qualifier
inline constexpr int KEY_GVUP_TRADE = 12023;
inline constexpr int KEY_GVUP_TIME = 12024;
inline constexpr int KEY_NETPOS = 13008; // security number, symbol
inline constexpr int KEY_ORD_ENT_LIM = 15013; // the contract
inline constexpr int KEY_PRO_NETPOS = 18008;
// These break the ascending order but follow the same rule. 3003 is record 10003 and 17008 is
// record 10017, both of the individual database.
inline constexpr int KEY_INT_DIV = 3003; // security token
inline constexpr int KEY_CM_MARKET = 17008; // token
} // namespace ldb

// ---------------------------------------------------------------------------------------------
// Common database.

struct ldb_instrument_info // 10000, 44 bytes
{
    uint32_t update_time; // key 9
    int16_t instrument_id; // key 8 (unique)
    int16_t spare1;
    char instrument_name[7]; // key 7
    // update_time, instrument_id and spare1 fill bytes 0 to 7, placing instrument_name at 8. This
    // byte then brings description to 16, and 16 + 26 + 2 = 44.
    char spare2;
    char description[26];
    char spare3[2];
};
static_assert(sizeof(ldb_instrument_info) == 44);
static_assert(offsetof(ldb_instrument_info, instrument_name) == 8);
static_assert(offsetof(ldb_instrument_info, description) == 16);

// Holds one order slot: 18 bytes of body and 14 of zero, 32 in all. Ten slots fill bytes 88 to 407
// of ldb_market_info.
struct ldb_depth_order // one order of the market-by-order area
{
    char body[18];
    char zero[14];
};
static_assert(sizeof(ldb_depth_order) == 32);

// Holds one depth level: 8 + 4 + 2 + 2 = 16 bytes. Ten levels fill bytes 408 to 567 of
// ldb_market_info.
struct ldb_price_level
{
    int64_t quantity;
    int32_t price;
    int16_t orders;
    int16_t buy_sell_flag;
};
static_assert(sizeof(ldb_price_level) == 16);

struct ldb_market_info // 10001, 600 bytes
{
    int32_t token;
    int16_t book_type;
    int16_t filler1;
    // token (4), book_type (2) and filler1 (2) bring this 64-bit quantity to byte 8.
    int64_t traded_qty;
    int32_t last_traded_price;
    int16_t trading_status;
    char net_change_ind;
    char spare1;
    int32_t net_price_change;
    int32_t last_traded_qty;
    int32_t last_traded_time;
    int32_t avg_traded_price;
    int32_t prev_close;
    int32_t open_price;
    int32_t high_price;
    int32_t low_price;
    int32_t year_high;
    int32_t year_low;
    int16_t auction_no;
    char auction_status;
    char auction_initiator;
    int32_t auction_figures[4];
    char side_ind_code;
    char more_less_ind;
    char text1[2];
    // 88 + 10 * 32 = 408, which is where levels starts.
    ldb_depth_order orders[10];
    ldb_price_level levels[10];
    // 408 + 10 * 16 = 568. The two flags end at 572 and filler2 pads to 576, so the 64-bit totals
    // sit at 576 and 584.
    int16_t total_buy_flag;
    int16_t total_sell_flag;
    int32_t filler2;
    int64_t total_buy_qty;
    int64_t total_sell_qty;
    // spare2 at 592 and text2 bring update_time to 596, ending the record at 600.
    char spare2;
    char text2[3];
    uint32_t update_time;
};
static_assert(sizeof(ldb_market_info) == 600);
static_assert(offsetof(ldb_market_info, last_traded_price) == 16);
static_assert(offsetof(ldb_market_info, year_high) == 56);
static_assert(offsetof(ldb_market_info, auction_figures) == 68);
static_assert(offsetof(ldb_market_info, orders) == 88);
static_assert(offsetof(ldb_market_info, levels) == 408);
static_assert(offsetof(ldb_market_info, total_buy_flag) == 568);
static_assert(offsetof(ldb_market_info, total_buy_qty) == 576);
static_assert(offsetof(ldb_market_info, spare2) == 592);
static_assert(offsetof(ldb_market_info, update_time) == 596);

// Market key: how market pictures are found (key 1046 value).
struct ldb_market_key
{
    int32_t token;
    int32_t token_high; // the 8-byte token slot of the key value
    // token and token_high fill the 8-byte token slot, which puts book_type at byte 8.
    int16_t book_type;
    int16_t auction_word;
};
static_assert(sizeof(ldb_market_key) == 12);

struct ldb_market_entry // one per market type inside the security record
{
    char eligibility; // '1' eligible, '0' not
    char reserved;
    // Each entry is 4 bytes. The four entries of ldb_security_info fill bytes 52 to 67.
    int16_t status;
};
static_assert(sizeof(ldb_market_entry) == 4);

struct ldb_security_info // 10002, 304 bytes
{
    int32_t token; // key 2065 (unique)
    int32_t asset_token;
    // instrument_name through reserved46 (bytes 8 to 47) have exactly the layout of
    // ldb_security_key, so the contract description is these 40 bytes. Field widths differ from
    // the text image ContractSecurityImage; for example, option_type is 3 bytes here and 4 there.
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char reserved29[3];
    int32_t expiry_date;
    int32_t strike_price;
    char option_type[3];
    char reserved43;
    int16_t contract_qualifier;
    char reserved46[2];
    int16_t value1;
    int16_t rate;
    ldb_market_entry market[4];
    int32_t extra_date;
    int32_t ip_date;
    int32_t maturity_date;
    int32_t initial_margin;
    int32_t value2;
    int32_t regular_lot;
    int32_t tick_size;
    double amount;
    int32_t whole_a;
    int32_t whole_b;
    // tick_size ends at 96, amount takes 96 to 103, and whole_a and whole_b bring listing_date to
    // 112.
    uint32_t listing_date; // key 2072
    int32_t period_start;
    int32_t period_end;
    int32_t record_date;
    int32_t nd_start;
    int32_t nd_end;
    int32_t value3;
    int32_t value4;
    int32_t ex_date;
    int32_t bc_start;
    int32_t bc_end;
    uint32_t update_time; // key 2066
    int32_t value5;
    int32_t value6;
    uint16_t ticker_selection;
    // ticker_selection is at 168. These two bytes keep value7 at 172 and dpr at 176.
    char reserved170[2];
    int32_t value7;
    char dpr[20];
    char company_name[26]; // key 2071
    char ca_code_a;
    char int_div_code;
    char rights_bonus_code;
    char ca_code_b;
    // remarks is 26 bytes here against 25 in ContractSecurityImage. It starts at 226, after the
    // four code bytes at 222 to 225.
    char remarks[26];
    char six_flags[6];
    char reserved258[11];
    char reserved269[11];
    int32_t face_value;
    char isin[13]; // key 2064
    char recall_allowed;
    char repay_allowed;
    // face_value ends at 284. isin (13) and the two flag bytes reach 299, and filler brings the
    // record to 304.
    char filler[5];
};
static_assert(sizeof(ldb_security_info) == 304);
static_assert(offsetof(ldb_security_info, symbol) == 15);
static_assert(offsetof(ldb_security_info, series) == 26);
static_assert(offsetof(ldb_security_info, expiry_date) == 32);
static_assert(offsetof(ldb_security_info, option_type) == 40);
static_assert(offsetof(ldb_security_info, contract_qualifier) == 44);
static_assert(offsetof(ldb_security_info, market) == 52);
static_assert(offsetof(ldb_security_info, amount) == 96);
static_assert(offsetof(ldb_security_info, listing_date) == 112);
static_assert(offsetof(ldb_security_info, ex_date) == 144);
static_assert(offsetof(ldb_security_info, update_time) == 156);
static_assert(offsetof(ldb_security_info, ticker_selection) == 168);
static_assert(offsetof(ldb_security_info, dpr) == 176);
static_assert(offsetof(ldb_security_info, company_name) == 196);
static_assert(offsetof(ldb_security_info, ca_code_a) == 222);
static_assert(offsetof(ldb_security_info, remarks) == 226);
static_assert(offsetof(ldb_security_info, six_flags) == 252);
static_assert(offsetof(ldb_security_info, face_value) == 280);
static_assert(offsetof(ldb_security_info, isin) == 284);
static_assert(offsetof(ldb_security_info, recall_allowed) == 297);

// Contract description: how windows name a contract (key 2067 value, 40 bytes).
struct ldb_security_key
{
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char fill1[3];
    // name, symbol and series take 21 bytes. fill1 brings expiry_date to 24, which is the security
    // record's offset 32 less its 8-byte lead.
    int32_t expiry_date;
    int32_t strike_price;
    char option_type[3];
    char fill2;
    // The qualifier at 36 plus fill3 ends at 40. A trade-list key carries the first 38 of these
    // bytes at offset 0, with book_group where fill3 would be.
    int16_t contract_qualifier;
    char fill3[2];
};
static_assert(sizeof(ldb_security_key) == 40);
static_assert(offsetof(ldb_security_key, series) == 18);
static_assert(offsetof(ldb_security_key, expiry_date) == 24);
static_assert(offsetof(ldb_security_key, option_type) == 32);
static_assert(offsetof(ldb_security_key, contract_qualifier) == 36);

// Symbol and series (key 2069 value; also the key record of GetInstrument).
struct ldb_symbol_series_key
{
    // 11 + 3 + 2 fill = 16 bytes. The first 16 bytes of ldb_price_order_key have the same layout.
    char symbol[11];
    char series[3];
    char fill[2];
};
static_assert(sizeof(ldb_symbol_series_key) == 16);

struct ldb_index_info // 10010, 88 bytes
{
    uint32_t update_time; // key 10019
    int32_t current_index;
    int32_t high;
    int32_t low;
    int32_t open;
    int32_t prev_close;
    int32_t percent_change;
    int32_t week52_high;
    int32_t week52_low;
    int32_t up_moves;
    int32_t down_moves;
    int32_t filler;
    // Twelve int32 fields end at 48, where this double starts.
    double market_cap;
    int32_t token; // key 10018
    // token takes 56 to 59, and spare1 keeps index_name at 62. Its 22 bytes end at 84, where
    // change_ind sits.
    char spare1[2];
    char index_name[22]; // key 10017
    char change_ind;
    char spare2[3];
};
static_assert(sizeof(ldb_index_info) == 88);
static_assert(offsetof(ldb_index_info, market_cap) == 48);
static_assert(offsetof(ldb_index_info, token) == 56);
static_assert(offsetof(ldb_index_info, index_name) == 62);
static_assert(offsetof(ldb_index_info, change_ind) == 84);

struct ldb_index_value_info // 10013, 32 bytes
{
    // The name is 24 bytes here against 22 in ldb_index_info. 24 + 4 + 4 = 32.
    char index_name[24];
    int32_t value;
    uint32_t time;
};
static_assert(sizeof(ldb_index_value_info) == 32);

struct ldb_spread_contract_info // 10017, 152 bytes
{
    int32_t leg1_token; // key 17031 with leg 2's token
    int32_t leg2_token; // key 17035
    int32_t spread_figure;
    // Leg 1's parts from byte 12 have the layout of the first 38 bytes of ldb_security_key: expiry
    // is at 36 = 12 + 24 and code at 48 = 12 + 36.
    char leg1_instrument[7];
    char leg1_symbol[11];
    char leg1_series[3];
    char fill33[3];
    int32_t leg1_expiry;
    int32_t leg1_strike;
    char leg1_option[3];
    char fill47;
    int16_t leg1_code;
    char leg2_instrument[7];
    char leg2_symbol[11];
    char leg2_series[3];
    // Leg 2 has only one fill byte after its series. Its expiry therefore sits at 72, 22 bytes
    // after its instrument name at 50 rather than 24 as in ldb_security_key, so leg 2 cannot be
    // read with that layout.
    char fill71;
    int32_t leg2_expiry;
    int32_t leg2_strike;
    char leg2_option[3];
    char fill83;
    int16_t leg2_code;
    char fill86[2];
    // The spread figures take 88 to 107, then leg 1's three figures take 108 to 119 and leg 2's
    // take 120 to 131. The flags are at 132 and 133, and spread_name runs from 134 to 151.
    int32_t spread_figures[5];
    int32_t leg1_figures[3];
    int32_t leg2_figures[3];
    char flag1;
    char flag2;
    char spread_name[18];
};
static_assert(sizeof(ldb_spread_contract_info) == 152);
static_assert(offsetof(ldb_spread_contract_info, leg1_expiry) == 36);
static_assert(offsetof(ldb_spread_contract_info, leg1_code) == 48);
static_assert(offsetof(ldb_spread_contract_info, leg2_instrument) == 50);
static_assert(offsetof(ldb_spread_contract_info, leg2_expiry) == 72);
static_assert(offsetof(ldb_spread_contract_info, leg2_option) == 80);
static_assert(offsetof(ldb_spread_contract_info, leg2_code) == 84);
static_assert(offsetof(ldb_spread_contract_info, spread_figures) == 88);
static_assert(offsetof(ldb_spread_contract_info, leg1_figures) == 108);
static_assert(offsetof(ldb_spread_contract_info, flag1) == 132);
static_assert(offsetof(ldb_spread_contract_info, spread_name) == 134);

// ---------------------------------------------------------------------------------------------
// Individual database.

struct MESSAGE_LINE_RECORD // 10000, 692 bytes
{
    uint32_t log_time; // key 24
    uint32_t seq_low;
    uint32_t seq_high; // all ones = no sequence number
    char category[4];
    char symbol[11];
    char series[3];
    char spare1[6];
    int16_t txn_code; // key 25
    int16_t line_count; // 1 to 4
    // 4 * 151 = 604 bytes from offset 40 end at 643, so spare2 starts at 644.
    char lines[4][151];
    char spare2[26];
    char client[11];
    char filter_code[4];
    char spare3;
    int16_t market; // db index, set on store
    int16_t stream; // -1 none
    char spare4[2];
};
static_assert(sizeof(MESSAGE_LINE_RECORD) == 692);
static_assert(offsetof(MESSAGE_LINE_RECORD, category) == 12);
static_assert(offsetof(MESSAGE_LINE_RECORD, symbol) == 16);
static_assert(offsetof(MESSAGE_LINE_RECORD, txn_code) == 36);
static_assert(offsetof(MESSAGE_LINE_RECORD, lines) == 40);
static_assert(offsetof(MESSAGE_LINE_RECORD, spare2) == 644);
static_assert(offsetof(MESSAGE_LINE_RECORD, client) == 670);
static_assert(offsetof(MESSAGE_LINE_RECORD, filter_code) == 681);
static_assert(offsetof(MESSAGE_LINE_RECORD, market) == 686);
static_assert(offsetof(MESSAGE_LINE_RECORD, stream) == 688);

struct INT_SEQ_RECORD // 10021, 8 bytes
{
    // This is the same low-then-high pair as ldb_seq_no and the seq fields of MESSAGE_LINE_RECORD.
    uint32_t seq_low;
    uint32_t seq_high;
};
static_assert(sizeof(INT_SEQ_RECORD) == 8);

struct ldb_shortdescriptor_info // 10004, 24 bytes
{
    // token (4) and description (16) put qualifier at 20, and spare ends the record at 24.
    int32_t token; // key 4004
    char description[16]; // key 4003
    int16_t qualifier;
    char spare[2];
};
static_assert(sizeof(ldb_shortdescriptor_info) == 24);

struct USER_RECORD // 10007, 28 bytes; no keys, first row only
{
    int32_t reserved1;
    int32_t reserved2;
    char status; // 'Y' after a day change
    char spare1[3];
    int32_t day_value;
    int16_t in_use; // 1 while a session runs
    // This single byte puts password at 19, and its 9 bytes end the record at 28.
    char spare2; // byte 18
    char password[9]; // never a clear password here: see CRDMDB::AddPWDToLDB
};
static_assert(sizeof(USER_RECORD) == 28);
static_assert(offsetof(USER_RECORD, status) == 8);
static_assert(offsetof(USER_RECORD, day_value) == 12);
static_assert(offsetof(USER_RECORD, in_use) == 16);
static_assert(offsetof(USER_RECORD, password) == 19);

struct ldb_order_info // 10008 (10009 temporary copy), 296 bytes
{
    int16_t state;
    int16_t marker; // 0 history, 1 current order, 2 current trade
    // Under packing 1, only these four bytes place order_no, a double, at byte 8.
    char align4[4];
    double order_no;
    // instrument_name through align54 (bytes 16 to 55) have exactly the layout of
    // ldb_security_key.
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char align37[3];
    int32_t expiry_date;
    int32_t strike_price;
    char option_type[3];
    char align51;
    int16_t contract_qualifier;
    char align54[2];
    int32_t disclosed_qty;
    int32_t disclosed_qty_remaining;
    int32_t qty_remaining;
    int32_t total_qty;
    int32_t price;
    int32_t trigger_price;
    int32_t good_till;
    int32_t min_fill_qty;
    char tm_id[6];
    // tm_id at 88 plus these two bytes bring side to 96.
    char reserved94[2];
    int16_t side; // 1 borrow, 2 lend
    int16_t client_type; // 1 CLI, 2 PRO
    char account[11];
    char reserved111[3];
    int16_t book_type;
    int16_t book_group;
    // book_type and book_group take 114 to 117, and these two bytes put entry_time at 120.
    char align118[2];
    int32_t entry_time;
    int32_t last_activity_time;
    char remarks[26];
    char reserved154;
    char settlor[13];
    char participant_type;
    char align169;
    int16_t auction_no;
    int16_t settlement_period;
    char reserved174[2];
    int32_t trade_no;
    int32_t trade_qty;
    int32_t trade_price;
    char row_tag[3];
    char align191;
    int32_t trade_time;
    // trade_time ends at 196, and these four bytes put the double trade_ref at 200.
    char align196[4];
    double trade_ref;
    char counter_party[6];
    char reserved214[11];
    char borrowing_participant[13];
    char lending_participant[13];
    char traded_mark;
    int32_t traded_qty;
    char fill_condition;
    char validity;
    char price_kind;
    char align259;
    int16_t branch_no;
    char align262[2];
    // This holds the same value that a key-8069 entry (ldb_price_order_key) carries at its byte
    // 24.
    int32_t price_order_value;
    int32_t user_id;
    double order_msg_ref;
    int32_t order_msg_value;
    int32_t state_time;
    char recall_repay[3];
    char align291[5];
};
static_assert(sizeof(ldb_order_info) == 296);
static_assert(offsetof(ldb_order_info, order_no) == 8);
static_assert(offsetof(ldb_order_info, instrument_name) == 16);
static_assert(offsetof(ldb_order_info, symbol) == 23);
static_assert(offsetof(ldb_order_info, series) == 34);
static_assert(offsetof(ldb_order_info, expiry_date) == 40);
static_assert(offsetof(ldb_order_info, option_type) == 48);
static_assert(offsetof(ldb_order_info, contract_qualifier) == 52);
static_assert(offsetof(ldb_order_info, disclosed_qty) == 56);
static_assert(offsetof(ldb_order_info, price) == 72);
static_assert(offsetof(ldb_order_info, tm_id) == 88);
static_assert(offsetof(ldb_order_info, side) == 96);
static_assert(offsetof(ldb_order_info, account) == 100);
static_assert(offsetof(ldb_order_info, book_type) == 114);
static_assert(offsetof(ldb_order_info, entry_time) == 120);
static_assert(offsetof(ldb_order_info, remarks) == 128);
static_assert(offsetof(ldb_order_info, settlor) == 155);
static_assert(offsetof(ldb_order_info, participant_type) == 168);
static_assert(offsetof(ldb_order_info, auction_no) == 170);
static_assert(offsetof(ldb_order_info, trade_no) == 176);
static_assert(offsetof(ldb_order_info, row_tag) == 188);
static_assert(offsetof(ldb_order_info, trade_time) == 192);
static_assert(offsetof(ldb_order_info, trade_ref) == 200);
static_assert(offsetof(ldb_order_info, counter_party) == 208);
static_assert(offsetof(ldb_order_info, borrowing_participant) == 225);
static_assert(offsetof(ldb_order_info, lending_participant) == 238);
static_assert(offsetof(ldb_order_info, traded_mark) == 251);
static_assert(offsetof(ldb_order_info, traded_qty) == 252);
static_assert(offsetof(ldb_order_info, fill_condition) == 256);
static_assert(offsetof(ldb_order_info, branch_no) == 260);
static_assert(offsetof(ldb_order_info, price_order_value) == 264);
static_assert(offsetof(ldb_order_info, user_id) == 268);
static_assert(offsetof(ldb_order_info, order_msg_ref) == 272);
static_assert(offsetof(ldb_order_info, state_time) == 284);
static_assert(offsetof(ldb_order_info, recall_repay) == 288);

// Key 8062 value: an order's rows; the current order row is (number, 1, 0, 0).
struct ldb_order_key
{
    double order_no;
    int16_t marker;
    char fill[2];
    int32_t trade_time;
    int32_t trade_no;
    // This pads the key to 24 bytes.
    char fill2[4];
};
static_assert(sizeof(ldb_order_key) == 24);
static_assert(offsetof(ldb_order_key, trade_time) == 12);
static_assert(offsetof(ldb_order_key, trade_no) == 16);

// Key 8068 value.
struct ldb_trade_key
{
    int32_t trade_no;
    int16_t marker;
    char fill[2];
    int32_t trade_time;
};
static_assert(sizeof(ldb_trade_key) == 12);

// Key 8070 value.
struct ldb_trade_side_key
{
    int32_t trade_no;
    int16_t marker;
    int16_t side;
};
static_assert(sizeof(ldb_trade_side_key) == 8);

// Key 8069 value: open orders of a contract in price priority.
struct ldb_price_order_key
{
    // The first 16 bytes have the layout of ldb_symbol_series_key, and expiry_date follows at 16.
    char symbol[11];
    char series[3];
    char fill1[2];
    int32_t expiry_date;
    int16_t part20;
    int16_t part22;
    int32_t price_order_value;
    int32_t part28;
    // order_no, a double, sits at 32 because price_order_value and part28 end there.
    double order_no;
    int32_t part40;
    char fill2[4];
};
static_assert(sizeof(ldb_price_order_key) == 48);
static_assert(offsetof(ldb_price_order_key, price_order_value) == 24);
static_assert(offsetof(ldb_price_order_key, order_no) == 32);

struct ldb_ord_ent_def // 10014, 54 bytes
{
    char book_name[10];
    char remarks[26];
    int16_t qty_source;
    int16_t market_type;
    int16_t pro_cli; // 2 = client
    char account[11];
    char spare;
    // The record has no padding: 10 + 26 + 6 + 12 = 54.
};
static_assert(sizeof(ldb_ord_ent_def) == 54);
static_assert(offsetof(ldb_ord_ent_def, account) == 42);

struct ldb_unconford_info // 10022, 160 bytes
{
    double order_no;
    // order_no (8) plus the 130-byte image put kind at 138.
    char image[130];
    int16_t kind; // 3 modification, 4 cancellation
    // These 8 bytes bring seq to 148. For example, when the next number is 7, the counter row
    // holds 6.
    char reserved140[8];
    int32_t seq; // counter row: next - 1; order rows: -n
    int16_t counter_flag; // 1 on the counter row
    char reserved154[6];
};
static_assert(sizeof(ldb_unconford_info) == 160);
static_assert(offsetof(ldb_unconford_info, kind) == 138);
static_assert(offsetof(ldb_unconford_info, seq) == 148);
static_assert(offsetof(ldb_unconford_info, counter_flag) == 152);

// A 64-bit message sequence number as the records keep it: low half, then high half.
struct ldb_seq_no
{
    // A value of 2^32 + 5 is stored as low 5, high 1. A high half of all ones is the no-sequence
    // mark of MESSAGE_LINE_RECORD.
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(ldb_seq_no) == 8);

// Net position per client and contract, built from trade rows (120 bytes).
struct ldb_netpos_row
{
    char symbol[11];
    char series[3];
    char account[11];
    // 11 bytes leave room for the 9 characters of DDMMMYYYY plus a terminator.
    char expiry_text[11]; // "DDMMMYYYY"
    int16_t client_type;
    // The text fields end at 36, client_type takes 36 and 37, and these two bytes bring the
    // doubles to 40.
    char align38[2];
    // Eight doubles fill bytes 40 to 103, then zero fills 104 to 119.
    double bought_qty;
    double sold_qty;
    double net_qty;
    double bought_value;
    double sold_value;
    double avg_buy;
    double avg_sell;
    double net_value;
    char zero[16];
};
static_assert(sizeof(ldb_netpos_row) == 120);
static_assert(offsetof(ldb_netpos_row, client_type) == 36);
static_assert(offsetof(ldb_netpos_row, bought_qty) == 40);
static_assert(offsetof(ldb_netpos_row, net_value) == 96);

// Key 8066 value: marker, client type (0 any), account (empty any), then contract parts.
struct ldb_client_key
{
    int16_t marker;
    int16_t client_type;
    char account[11];
    // 2 + 2 + 11 + 41 = 56. The contract parts follow the account at byte 15.
    char rest[41];
};
static_assert(sizeof(ldb_client_key) == 56);

// Key 8064 value of the previous-trades window.
struct ldb_trade_list_key
{
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char fill1[3];
    int32_t expiry_date;
    int32_t strike_price;
    char option_type[3];
    char fill2;
    int16_t contract_qualifier;
    // book_group takes the place that fill3 has in ldb_security_key, so bytes 0 to 37 match the
    // contract description.
    int16_t book_group;
    int16_t marker;
    char fill3[2];
    // marker and fill3 end at 44, and part44 and part48 bring the key to 52.
    int32_t part44;
    int32_t part48;
};
static_assert(sizeof(ldb_trade_list_key) == 52);
static_assert(offsetof(ldb_trade_list_key, book_group) == 38);
static_assert(offsetof(ldb_trade_list_key, marker) == 40);
static_assert(offsetof(ldb_trade_list_key, part44) == 44);

struct ldb_portf_info // 10002 of the individual database, 24 bytes
{
    char name[11]; // key 2007; key 2006 (name, token)
    char type; // 'E' exchange portfolio, 'U' the user's own
    // name (11) and type (1) put token at 12 with no gap.
    uint32_t token;
    int16_t market_type;
    // market_type ends at 18, and these two bytes put update_time at 20.
    char reserved18[2];
    uint32_t update_time; // key 2008
};
static_assert(sizeof(ldb_portf_info) == 24);
static_assert(offsetof(ldb_portf_info, token) == 12);
static_assert(offsetof(ldb_portf_info, update_time) == 20);

struct ldb_year_high_low_info // 10007, 16 bytes
{
    int32_t token; // key 7004
    // spare keeps year_high at 8 and year_low at 12.
    int32_t spare;
    int32_t year_high;
    int32_t year_low;
};
static_assert(sizeof(ldb_year_high_low_info) == 16);

struct ldb_status_info // 10014, 12 bytes; one record at most
{
    int16_t status; // 1 the three common files have been re-created
    int16_t filler;
    int32_t spare1;
    int32_t spare2;
};
static_assert(sizeof(ldb_status_info) == 12);

struct ldb_cm_market_info // 10017 of an individual database, 44 bytes
{
    int32_t token; // key
    // After the 4-byte token, the rest of the 44 bytes is kept as raw bytes here.
    unsigned char data[40];
};
static_assert(sizeof(ldb_cm_market_info) == 44);

struct ldb_participant_info // 10003, 52 bytes
{
    char id[13]; // key 3006 (market, id), unique
    char name[26];
    char status; // 'S' suspended
    // id and name end at 39 and status takes 39, so update_time sits at 40. spare then brings
    // market to 48, which ends the record at 52.
    uint32_t update_time; // key 3007 (market, update time)
    int32_t spare;
    int32_t market;
};
static_assert(sizeof(ldb_participant_info) == 52);
static_assert(offsetof(ldb_participant_info, status) == 39);
static_assert(offsetof(ldb_participant_info, market) == 48);

#pragma pack(pop)

// Record images of the further record groups.
#include "localdb/ldb_records_marketdata.h"
#include "localdb/ldb_records_clients.h"
#include "localdb/ldb_records_orders.h"
#include "localdb/ldb_records_master.h"
