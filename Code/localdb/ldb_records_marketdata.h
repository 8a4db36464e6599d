#pragma once
// Record images of the market data records (packed, machine byte order).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ldb_onoff_info // 10008, 4 bytes; one record marks an initialised common database
{
    uint32_t value;
};
static_assert(sizeof(ldb_onoff_info) == 4);

struct ldb_oi_info // 10009, 36 bytes
{
    uint32_t token; // key 9009
    char text[4]; // at most three characters and the terminator
    int32_t closing_oi; // base figure: change = current - this
    int32_t figure12;
    int32_t current_oi;
    int32_t figure20;
    int32_t figure24;
    int32_t spare; // -1 when the record is created
    int32_t figure32;
};
static_assert(sizeof(ldb_oi_info) == 36);
static_assert(offsetof(ldb_oi_info, current_oi) == 16);
static_assert(offsetof(ldb_oi_info, spare) == 28);

struct ldb_buyback_info // 10016, 72 bytes; kept as the writer gave it
{
    int16_t id; // key 16013 (unique)
    unsigned char data[70];
};
static_assert(sizeof(ldb_buyback_info) == 72);

struct ldb_industry_info // 10004, 44 bytes
{
    char industry_name[24]; // key 4006
    int32_t figures[5]; // hundredths; the fifth is not read
};
static_assert(sizeof(ldb_industry_info) == 44);

struct ldb_sector_info // 10005, 52 bytes
{
    char industry_name[24]; // key 5003 begins with it
    int32_t figure;
    char sector_name[24];
};
static_assert(sizeof(ldb_sector_info) == 52);
static_assert(offsetof(ldb_sector_info, sector_name) == 28);

struct ldb_subsector_info // 10006, 72 bytes
{
    char industry_name[22]; // key 6004: industry, sector, sub-sector
    char sector_name[22];
    char subsector_name[22];
    char padding[2];
    int32_t figure; // hundredths
};
static_assert(sizeof(ldb_subsector_info) == 72);
static_assert(offsetof(ldb_subsector_info, figure) == 68);

struct ldb_bcastmap_info // 10011, 44 bytes
{
    char index_name[27]; // key 11004; at most 26 characters
    char bcast_name[11]; // key 11005; at most 10 characters
    char code;
    char padding;
    uint32_t value;
};
static_assert(sizeof(ldb_bcastmap_info) == 44);
static_assert(offsetof(ldb_bcastmap_info, bcast_name) == 27);
static_assert(offsetof(ldb_bcastmap_info, value) == 40);

struct ldb_spread_level // one depth level of the spread market picture
{
    int16_t count;
    char filler[2];
    int32_t figure1;
    int32_t figure2;
};
static_assert(sizeof(ldb_spread_level) == 12);

struct ldb_spread_market_info // 10012, 192 bytes
{
    int32_t leg1_token; // key 12023 with leg 2's token
    int32_t leg2_token;
    int16_t figure8;
    int16_t figure10;
    uint32_t store_ticks; // milliseconds tick count when stored
    int32_t figure16;
    char filler20[4]; // not written by the update: kept as stored
    int64_t figure24;
    ldb_spread_level buy[5];
    ldb_spread_level sell[5];
    int64_t figures152[2];
    int32_t figures168[5];
    char filler188[4];
};
static_assert(sizeof(ldb_spread_market_info) == 192);
static_assert(offsetof(ldb_spread_market_info, buy) == 32);
static_assert(offsetof(ldb_spread_market_info, sell) == 92);
static_assert(offsetof(ldb_spread_market_info, figures152) == 152);
static_assert(offsetof(ldb_spread_market_info, figures168) == 168);

#pragma pack(pop)
