#pragma once
// Record images of the order-limit records (packed, machine byte order): spread orders,
// exercise and give-up rows, net positions, order-entry and price limits, interest and
// dividend figures and the quantity limits with their download mark.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The five fields that name a derivatives contract inside a spread row (30 or 31 bytes with
// the alignment before the expiry).
struct ldb_spd_order_info // 10010 of an individual database, 360 bytes
{
    int16_t kind; // 1 to 6; 1 is the order row the look-ups ask for
    char details2[6];
    double order_no;
    int16_t activity_flag; // 1: the row belongs in the activity log
    char leg1_instrument[7];
    char leg1_symbol[11];
    int32_t leg1_expiry;
    int32_t leg1_strike; // hundredths
    char leg1_option[3];
    char leg1_details[53];
    char leg2_instrument[7];
    char leg2_symbol[11];
    char align118[2];
    int32_t leg2_expiry;
    int32_t leg2_strike;
    char leg2_option[3];
    char details131[149];
    int16_t slip_value16;
    char details282[38];
    char slip_text[26];
    char details346[6];
    int32_t slip_value32;
    char details356[4];
};
static_assert(sizeof(ldb_spd_order_info) == 360);
static_assert(offsetof(ldb_spd_order_info, order_no) == 8);
static_assert(offsetof(ldb_spd_order_info, leg1_instrument) == 18);
static_assert(offsetof(ldb_spd_order_info, leg1_expiry) == 36);
static_assert(offsetof(ldb_spd_order_info, leg1_option) == 44);
static_assert(offsetof(ldb_spd_order_info, leg2_instrument) == 100);
static_assert(offsetof(ldb_spd_order_info, leg2_expiry) == 120);
static_assert(offsetof(ldb_spd_order_info, leg2_option) == 128);
static_assert(offsetof(ldb_spd_order_info, slip_value16) == 280);
static_assert(offsetof(ldb_spd_order_info, slip_text) == 320);
static_assert(offsetof(ldb_spd_order_info, slip_value32) == 352);

// Key value {order number, kind} of the spread rows (16 bytes).
struct ldb_spd_order_key
{
    double order_no;
    int16_t kind;
    char fill[6];
};
static_assert(sizeof(ldb_spd_order_key) == 16);

// Key value of the two legs of a spread (64 bytes).
struct ldb_spd_legs_key
{
    char leg1_instrument[7];
    char leg1_symbol[11];
    char fill18[2];
    int32_t leg1_expiry;
    int32_t leg1_strike;
    char leg1_option[3];
    char leg2_instrument[7];
    char leg2_symbol[11];
    char fill49[3];
    int32_t leg2_expiry;
    int32_t leg2_strike;
    char leg2_option[3];
    char fill63;
};
static_assert(sizeof(ldb_spd_legs_key) == 64);
static_assert(offsetof(ldb_spd_legs_key, leg1_expiry) == 20);
static_assert(offsetof(ldb_spd_legs_key, leg1_option) == 28);
static_assert(offsetof(ldb_spd_legs_key, leg2_instrument) == 31);
static_assert(offsetof(ldb_spd_legs_key, leg2_expiry) == 52);
static_assert(offsetof(ldb_spd_legs_key, leg2_option) == 60);

struct ldb_expl_info // 10011, 112 bytes: one exercise or position request
{
    double request_no;
    int16_t listing_flag; // 1: listed by the request-number list
    char details[102];
};
static_assert(sizeof(ldb_expl_info) == 112);

struct ldb_gvup_info // 10012, 88 bytes: one give-up trade
{
    double order_no;
    int32_t trade_no;
    char instrument_name[7];
    char symbol[11];
    char reserved30[2];
    int32_t expiry_date;
    int32_t strike_price; // hundredths
    char option_type[3];
    char taken; // 1 once the pending row was handed to a taker
    char reserved44[2];
    int16_t buy_sell; // 1 bought
    int32_t quantity;
    int32_t price;
    char slip_text[6];
    int16_t slip_value;
    int32_t trade_time;
    char reserved68;
    char open_close; // 'O' open; the third part of the row's key
    char cover; // 'U' uncovered
    char participant[13];
    char status; // 'P' pending, 'A' approved, 'R' rejected
    char reserved85[3];
};
static_assert(sizeof(ldb_gvup_info) == 88);
static_assert(offsetof(ldb_gvup_info, expiry_date) == 32);
static_assert(offsetof(ldb_gvup_info, taken) == 43);
static_assert(offsetof(ldb_gvup_info, buy_sell) == 46);
static_assert(offsetof(ldb_gvup_info, trade_time) == 64);
static_assert(offsetof(ldb_gvup_info, open_close) == 69);
static_assert(offsetof(ldb_gvup_info, participant) == 71);
static_assert(offsetof(ldb_gvup_info, status) == 84);

// Key value {order number, trade number, qualifier} of the give-up rows (16 bytes).
struct ldb_gvup_key
{
    double order_no;
    int32_t trade_no;
    char qualifier;
    char fill[3];
};
static_assert(sizeof(ldb_gvup_key) == 16);

struct ldb_netpos_info // 10013, 48 bytes: an open position per security
{
    char symbol[11];
    char align11;
    int32_t quantities[4];
    char align28[4];
    double price;
    int32_t security_no;
    char reserved44[4];
};
static_assert(sizeof(ldb_netpos_info) == 48);
static_assert(offsetof(ldb_netpos_info, price) == 32);
static_assert(offsetof(ldb_netpos_info, security_no) == 40);

// Key value {security number, symbol} of the net positions (16 bytes).
struct ldb_netpos_key
{
    int32_t security_no;
    char symbol[12];
};
static_assert(sizeof(ldb_netpos_key) == 16);

// 10018 of an individual database, 76 bytes; only its key parts are interpreted, and they sit
// where the 36-byte key value has them.
struct ldb_pro_netpos_info
{
    int32_t number;
    char text1[14];
    int16_t value;
    char text2[16];
    char details[40];
};
static_assert(sizeof(ldb_pro_netpos_info) == 76);
static_assert(offsetof(ldb_pro_netpos_info, value) == 18);
static_assert(offsetof(ldb_pro_netpos_info, text2) == 20);

struct ldb_ord_ent_lim // 10015, 60 bytes: price band of one contract (hundredths)
{
    char instrument_name[7];
    char symbol[11];
    char reserved18[6];
    int32_t expiry_date;
    int32_t strike_price; // -1: no strike
    char option_type[4];
    int32_t base_price;
    int32_t buy_min;
    int32_t buy_max;
    int32_t sell_min;
    int32_t sell_max;
    int16_t check_flag;
    char align58[2];
};
static_assert(sizeof(ldb_ord_ent_lim) == 60);
static_assert(offsetof(ldb_ord_ent_lim, expiry_date) == 24);
static_assert(offsetof(ldb_ord_ent_lim, option_type) == 32);
static_assert(offsetof(ldb_ord_ent_lim, buy_min) == 40);
static_assert(offsetof(ldb_ord_ent_lim, check_flag) == 56);

// Key value of one contract's band (32 bytes).
struct ldb_ord_ent_lim_key
{
    char instrument_name[7];
    char symbol[13];
    int32_t expiry_date;
    int32_t strike_price;
    char option_type[4];
};
static_assert(sizeof(ldb_ord_ent_lim_key) == 32);
static_assert(offsetof(ldb_ord_ent_lim_key, expiry_date) == 20);

struct ldb_ord_prc_lim // 10016, 24 bytes: price limits of one instrument and side
{
    char instrument_name[7]; // key 16007; with the side key 16008
    char side; // 'B', 'S' or 'O' (both)
    char limit_type; // 'Y' absolute, 'N' percent
    char align9[3];
    int32_t minimum;
    int32_t maximum;
    int16_t check_flag;
    char current; // 'Y' on the row set most recently
    char align23;
};
static_assert(sizeof(ldb_ord_prc_lim) == 24);
static_assert(offsetof(ldb_ord_prc_lim, minimum) == 12);
static_assert(offsetof(ldb_ord_prc_lim, current) == 22);

struct ldb_int_div_info // 10003 of an individual database, 12 bytes
{
    int32_t token;
    int32_t first_value;
    int32_t second_value;
};
static_assert(sizeof(ldb_int_div_info) == 12);

struct SUOQL_RECORD // 10019, 28 bytes: one symbol's daily quantity limits
{
    char symbol[11]; // no trailing blanks; key 19005
    char spare;
    int32_t buy_set_limit; // -1 unlimited
    int32_t buy_used_limit;
    int32_t sell_set_limit; // -1 unlimited
    int32_t sell_used_limit;
};
static_assert(sizeof(SUOQL_RECORD) == 28);

struct SUOQL_SUMMARY // 10020, 8 bytes, one row: the mark of the last download, as received
{
    uint32_t stamp[2];
};
static_assert(sizeof(SUOQL_SUMMARY) == 8);

#pragma pack(pop)
