#pragma once
// Record images of the client and watch records (packed, machine byte order), and what their
// operations need of the logged-on session.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#pragma pack(push, 1)

// Client master (10015 of the common database) and debarred clients (10018): one layout.
// Key 15006/18006 (account, name); key 15007/18007 (account, trading member), one per pair.
struct ldb_client_info // 10015, 76 bytes
{
    char account_number[11];
    char client_name[26];
    char participant_id[13]; // empty or blank when the client has none
    char broker_id[6]; // the trading member that keeps the record
    int32_t user_id; // the user who added or last changed it
    char pan[16]; // ten characters or "PAN_EXEMPT"
};
static_assert(sizeof(ldb_client_info) == 76);
static_assert(offsetof(ldb_client_info, participant_id) == 37);
static_assert(offsetof(ldb_client_info, broker_id) == 50);
static_assert(offsetof(ldb_client_info, user_id) == 56);
static_assert(offsetof(ldb_client_info, pan) == 60);

struct ldb_debarredcli_info // 10018, 76 bytes
{
    char account_number[11];
    char client_name[26];
    char participant_id[13];
    char broker_id[6];
    int32_t user_id;
    char pan[16];
};
static_assert(sizeof(ldb_debarredcli_info) == 76);
static_assert(offsetof(ldb_debarredcli_info, broker_id) == 50);
static_assert(offsetof(ldb_debarredcli_info, pan) == 60);

// The client look-up key: account (from byte 0) and trading member (from byte 11), zero-filled;
// callers may pass 17 bytes, the stored key is 20.
struct ldb_client_acc_key
{
    char account_number[11];
    char broker_id[6];
    char fill[3];
};
static_assert(sizeof(ldb_client_acc_key) == 20);

// What the user typed into a client search: account and name prefixes, the member.
struct CLIENT_SEARCH_KEY // 44 bytes, by value
{
    char account_number[11];
    char client_name[26];
    char broker_id[6];
    char spare;
};
static_assert(sizeof(CLIENT_SEARCH_KEY) == 44);

// One market-watch pane row (10005 of an individual database). Key 5005 (pane, row); a free
// record has pane -1 and row 0.
struct ldb_watch_composition // 16 bytes
{
    int16_t pane_id;
    int16_t row_number;
    uint32_t token; // the first leg for a spread row
    int16_t market_type; // 1 to 4 a security, 5 a spread of two tokens
    char filler[2];
    uint32_t second_token; // market type 5 only, else 0
};
static_assert(sizeof(ldb_watch_composition) == 16);
static_assert(offsetof(ldb_watch_composition, market_type) == 8);
static_assert(offsetof(ldb_watch_composition, second_token) == 12);

// The last figures of one watched security (10006 of an individual database). Key 6037
// (token, market type, second token); a free record has token 0, market type -1.
struct ldb_watch_info // 184 bytes
{
    uint32_t token;
    int16_t market_type;
    int16_t value6;
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char code[3]; // "**" in a free record
    uint32_t settlement_date;
    int32_t value36;
    int16_t row_flags;
    char char42;
    char char43;
    char last_trade_indicator;
    char char45;
    char filler46[2];
    int64_t buy_volume;
    int32_t buy_price;
    char filler60[4];
    int64_t sell_volume;
    int32_t sell_price;
    int32_t last_traded_price;
    int32_t value80;
    int32_t value84;
    int64_t traded_quantity;
    int32_t value96;
    int16_t percentage_change;
    int16_t value102; // kept by a rewrite: the market watch never sets it
    int16_t value104;
    char filler106[2];
    int32_t value108;
    int32_t high_price;
    int32_t low_price;
    int32_t price_change;
    char filler124[4];
    double double128;
    double double136;
    int16_t value144;
    char filler146[6];
    double double152;
    uint32_t value160;
    uint32_t second_token; // market type 5 only
    char second_text[16]; // market type 5 only
};
static_assert(sizeof(ldb_watch_info) == 184);
static_assert(offsetof(ldb_watch_info, settlement_date) == 32);
static_assert(offsetof(ldb_watch_info, last_trade_indicator) == 44);
static_assert(offsetof(ldb_watch_info, buy_volume) == 48);
static_assert(offsetof(ldb_watch_info, sell_volume) == 64);
static_assert(offsetof(ldb_watch_info, traded_quantity) == 88);
static_assert(offsetof(ldb_watch_info, percentage_change) == 100);
static_assert(offsetof(ldb_watch_info, value108) == 108);
static_assert(offsetof(ldb_watch_info, price_change) == 120);
static_assert(offsetof(ldb_watch_info, double128) == 128);
static_assert(offsetof(ldb_watch_info, value144) == 144);
static_assert(offsetof(ldb_watch_info, double152) == 152);
static_assert(offsetof(ldb_watch_info, second_token) == 164);
static_assert(offsetof(ldb_watch_info, second_text) == 168);

// The key value of 6037.
struct ldb_watch_key
{
    uint32_t token;
    int16_t market_type;
    char filler[2];
    uint32_t second_token;
};
static_assert(sizeof(ldb_watch_key) == 12);

// The totals of the client-wise net position, in currency units.
struct NETPOS_TOTALS
{
    double buy_qty;
    double sell_qty;
    double buy_value;
    double sell_value;
    double net_value;
};
static_assert(sizeof(NETPOS_TOTALS) == 40);

#pragma pack(pop)

// What the client, debarred-client and short-descriptor operations need of the session. The
// session object sets these at start; until then no member is known (empty broker ids match no
// stored client) and there is no short-description list to keep up to date.
struct LdbClientSession
{
    // The trading member id (CMarketSession::m_szBrokerId) of the user logged on in a market.
    std::function<std::string(int market)> brokerId;
    // The market the session works in (the current market of the settings).
    std::function<int()> currentMarket;
    // Debarred clients are known to exist (the session's debarred-clients flag is set).
    std::function<void()> debarredClientsPresent;
    // The session's short-description list: remove a text (exact), add a text. Unset: no list.
    std::function<void(const std::string& text)> shortDescRemoved;
    std::function<void(const std::string& text)> shortDescAdded;
};

// Set once by the session object (tests replace it per test).
LdbClientSession& GetLdbClientSession();
void SetLdbClientSession(const LdbClientSession& session);
// A copy taken under the setter's lock, for the operations on other threads.
LdbClientSession CopyLdbClientSession();
