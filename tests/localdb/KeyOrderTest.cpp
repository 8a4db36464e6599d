// Walks that follow keys whose parts the stores written by earlier versions did not carry: a
// database file written that way opens, its key columns are encoded again, and the walks read
// the rows in key order.
#include "LdbFixture.h"
#include "localdb/LdbSchemas.h"

#include <sqlite3.h>

#include <climits>

namespace kzt_key_order_test {

using kz::recordstore::KeyDef;
using kz::recordstore::KeyPart;
using kz::recordstore::PartType;
using kz::recordstore::RecordDef;
using kz::recordstore::Schema;
using kz::recordstore::Task;

namespace
{

// Builds a key as the earlier schemas declared it: its field number, its encoded size in bytes and
// its parts, taken exactly as given with nothing checked against the record.
KeyDef OldKey(int field, uint16_t size, std::vector<KeyPart> parts)
{
    KeyDef k;
    k.field = field;
    k.keySize = size;
    k.parts = std::move(parts);
    return k;
}

// A record type with its row size in bytes; keys default to none, which is how the give-up,
// net-position and pro net-position records are declared below.
RecordDef OldRecord(int type, uint16_t size, std::vector<KeyDef> keys = {})
{
    RecordDef r;
    r.type = type;
    r.size = size;
    r.keys = std::move(keys);
    return r;
}

// The tables of the record types below as the earlier schemas made them: the market key
// without the auction number, the sector key over 22-byte names at the wrong places, no
// selection keys on the spread contracts, the spread-order key with its parts swapped, the
// order-limit key without the option type and no keys on the net positions and give-ups.
Schema OldCommon()
{
    Schema s;
    s.name = "ComKovaZoraDB";
    s.records = {
        OldRecord(ldb::LDB_MARKET_INFO, 600,
                  {OldKey(1046, 12, {{PartType::I32, 0, 0, 4}, {PartType::I16, 4, 8, 2}}),
                   OldKey(1047, 4, {{PartType::I32, 0, 0, 4}})}),
        OldRecord(ldb::LDB_SECTOR, 52, {OldKey(5003, 44, {{PartType::Text, 0, 0, 22}, {PartType::Text, 22, 22, 22}})}),
        OldRecord(ldb::LDB_SPREAD_CONTRACT, 152,
                  {OldKey(17031, 8, {{PartType::I32, 0, 0, 4}, {PartType::I32, 4, 4, 4}}),
                   OldKey(17035, 4, {{PartType::I32, 4, 0, 4}})}),
    };
    s.fileCount = 64;
    return s;
}

Schema OldIndividual()
{
    Schema s;
    s.name = "IdvKovaZoraDB";
    s.records = {
        OldRecord(ldb::LDB_SPREAD_ORDER, 360, {OldKey(10086, 16, {{PartType::F64, 0, 0, 8}, {PartType::I16, 8, 8, 2}})}),
        OldRecord(ldb::LDB_GIVEUP, 88),
        OldRecord(ldb::LDB_NETPOS, 48),
        OldRecord(ldb::LDB_ORD_ENT_LIM, 60,
                  {OldKey(15013, 32,
                          {{PartType::Text, 0, 0, 7},
                           {PartType::Text, 7, 7, 11},
                           {PartType::I32, 24, 24, 4},
                           {PartType::I32, 28, 28, 4}})}),
        OldRecord(ldb::LDB_PRO_NETPOS, 76),
    };
    s.fileCount = 88;
    return s;
}

// One database file written through the earlier schema: its tables and key columns, and no
// record of the key parts they were encoded with.
class OldFile
{
public:
    // Starts from no file at all, removing the log and shared-memory files too, so the task
    // creates the tables from the old schema. The task is handed &m_schema because it keeps the
    // pointer; m_schema is declared before m_task, so it is built first and destroyed after the
    // task.
    OldFile(const std::string& path, Schema schema) : m_path(path), m_schema(std::move(schema))
    {
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        EXPECT_EQ(m_task.Open(path, &m_schema), 0);
    }
    // The task is closed before a second connection touches the file; dropping kz_keydefs then
    // leaves the tables and their key columns with no record of the key parts, so the next open
    // must encode the key columns again.
    ~OldFile()
    {
        m_task.Close();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE kz_keydefs", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // T is not checked against type: only the row's address reaches FillNew, so the caller must
    // pass the struct that record type stores.
    template <class T>
    void Add(int type, const T& row)
    {
        EXPECT_EQ(m_task.FillNew(type, &row), 0);
    }

private:
    std::string m_path;
    Schema m_schema; // the task keeps a pointer to it
    Task m_task;
};

class KeyOrderTest : public LdbTest
{
protected:
    // The path each database of the fixture has under the test folder, the name repeated as folder
    // and file.
    std::string DbFile(const std::string& name) { return folder + "/" + name + "/" + name + ".db"; }

    // The databases closed, rewritten by the earlier schema (write), and opened again.
    template <class F>
    void ReopenAfterOldWrite(F&& write)
    {
        // The databases must be closed first, because OldFile deletes and recreates the files
        // underneath them.
        db.CloseThreadDatabases();
        {
            // The inner scope ends both OldFile objects before the opens below, so their tasks are
            // closed and kz_keydefs dropped first. Only User202, individual database 1, is
            // rewritten; User101 reopens as it was.
            OldFile common(DbFile("ComKovaZoraDB"), OldCommon());
            OldFile individual(DbFile("User202"), OldIndividual());
            write(common, individual);
        }
        ASSERT_EQ(OpenCommon(), 0);
        ASSERT_EQ(OpenIdv(0), 0);
        ASSERT_EQ(OpenIdv(1), 0);
    }
};

ldb_market_info Picture(int32_t token, int16_t book, int16_t auction, int32_t price)
{
    ldb_market_info r{};
    r.token = token;
    r.book_type = book;
    r.auction_no = auction;
    r.last_traded_price = price;
    return r;
}

ldb_sector_info Sector(const char* industry, const char* sector)
{
    ldb_sector_info r{};
    SET_TEXT(r.industry_name, industry);
    SET_TEXT(r.sector_name, sector);
    return r;
}

ldb_spread_contract_info SpreadContract(int32_t leg1, const char* instrument, const char* symbol, int32_t expiry)
{
    ldb_spread_contract_info r{};
    r.leg1_token = leg1;
    // The second leg is always the next token, so the contracts below differ in leg 1, instrument,
    // symbol and expiry only.
    r.leg2_token = leg1 + 1;
    SET_TEXT(r.leg1_instrument, instrument);
    SET_TEXT(r.leg1_symbol, symbol);
    SET_TEXT(r.leg1_series, "XX");
    r.leg1_expiry = expiry;
    return r;
}

ldb_netpos_info Position(int32_t securityNo, const char* symbol)
{
    ldb_netpos_info r{};
    r.security_no = securityNo;
    SET_TEXT(r.symbol, symbol);
    return r;
}

ldb_ord_ent_lim Band(const char* symbol, const char* option, int32_t buyMin)
{
    ldb_ord_ent_lim r{};
    SET_TEXT(r.instrument_name, "OPTSTK");
    SET_TEXT(r.symbol, symbol);
    r.expiry_date = 2000000000; // far after today: the list keeps it
    r.strike_price = 100;
    SET_TEXT(r.option_type, option);
    r.buy_min = buyMin;
    return r;
}

ldb_spd_order_info SpreadOrder(double orderNo, int16_t kind)
{
    ldb_spd_order_info r{};
    r.order_no = orderNo;
    r.kind = kind;
    return r;
}

ldb_gvup_info GiveUp(double orderNo, int32_t tradeNo, int32_t tradeTime)
{
    ldb_gvup_info r{};
    r.order_no = orderNo;
    r.trade_no = tradeNo;
    r.trade_time = tradeTime;
    r.open_close = 'O';
    r.status = 'A';
    return r;
}

ldb_pro_netpos_info ProPosition(int32_t number, const char* text)
{
    ldb_pro_netpos_info r{};
    r.number = number;
    SET_TEXT(r.text1, text);
    return r;
}

// Maps each row to one field for comparison. decltype does not evaluate its operand, so
// rows.front() is never called and an empty vector gives an empty result.
template <class T, class F>
auto Fields(const std::vector<const T*>& rows, F&& field)
{
    std::vector<decltype(field(*rows.front()))> out;
    for (const T* r : rows)
        out.push_back(field(*r));
    return out;
}

// The rows the walks hand back are deleted here by the test; clearing lets the same vector start
// empty for the next walk.
template <class T>
void Free(std::vector<const T*>& rows)
{
    for (const T* r : rows)
        delete r;
    rows.clear();
}

// The sector walk a report makes: the first at or after the empty key, then strictly after.
std::vector<std::string> SectorWalk(CRDMDB& db)
{
    std::vector<std::string> names;
    ldb_sector_info key{};
    ldb_sector_info s{};
    // Each call after the first passes the row just read as the key and receives the next row into
    // the same object; the loop ends at the first nonzero return.
    for (int16_t r = db.ReadSectorRecordGE(reinterpret_cast<const unsigned char*>(&key), &s, 0); r == 0;
         r = db.ReadSectorRecordGT(reinterpret_cast<const unsigned char*>(&s), &s, 0))
        names.push_back(std::string(s.industry_name) + "/" + s.sector_name);
    return names;
}
} // namespace

TEST_F(KeyOrderTest, CommonDatabaseWrittenBeforeTheKeyPartsWalksInKeyOrder)
{
    // Rows are added out of key order, so the walks below show the order of the re-encoded keys
    // and not the order of storing.
    ReopenAfterOldWrite([](OldFile& common, OldFile&) {
        common.Add(ldb::LDB_MARKET_INFO, Picture(5, 7, 3, 53));
        common.Add(ldb::LDB_MARKET_INFO, Picture(5, 7, 1, 51));
        common.Add(ldb::LDB_MARKET_INFO, Picture(5, 1, 9, 19)); // a regular book stored with an auction number
        common.Add(ldb::LDB_MARKET_INFO, Picture(2, 1, 0, 21));
        // Sector names that differ only past the bytes the earlier key took of them.
        common.Add(ldb::LDB_SECTOR, Sector("INDUSTRY B", "SECTOR ONE"));
        common.Add(ldb::LDB_SECTOR, Sector("INDUSTRY A", "SECTOR TWO"));
        common.Add(ldb::LDB_SECTOR, Sector("INDUSTRY A", "SECTOR NAME NUMBER ONEZ"));
        common.Add(ldb::LDB_SECTOR, Sector("INDUSTRY A", "SECTOR NAME NUMBER ONEA"));
        common.Add(ldb::LDB_SPREAD_CONTRACT, SpreadContract(10, "FUTSTK", "ZONC", 100));
        common.Add(ldb::LDB_SPREAD_CONTRACT, SpreadContract(20, "FUTIDX", "KESTA", 100));
        common.Add(ldb::LDB_SPREAD_CONTRACT, SpreadContract(30, "FUTSTK", "ACME", 200));
        common.Add(ldb::LDB_SPREAD_CONTRACT, SpreadContract(40, "FUTSTK", "ACME", 100));
    });

    LdbList<ldb_market_info> pictures;
    ASSERT_EQ(db.GetFullMarketInfo(pictures, {}, 0), 0);
    std::vector<int32_t> prices;
    for (const auto& p : pictures)
        prices.push_back(p->last_traded_price);
    // Token 2 comes first (21); under token 5, book 1 (19) precedes book 7, whose auctions 1 (51)
    // and 3 (53) fall in order only because the key now carries the auction number.
    EXPECT_EQ(prices, (std::vector<int32_t>{21, 19, 51, 53})) << "token, book type, auction number";

    ldb_market_info out{};
    ldb_market_key key{};
    key.token = 5;
    key.book_type = 7;
    key.auction_word = 3;
    ASSERT_EQ(db.GetMktInfoTokBook(key, &out), 0);
    EXPECT_EQ(out.last_traded_price, 53);
    key.auction_word = 2;
    EXPECT_EQ(db.MktInfoExistingInLDB(key, &out), -2) << "no picture of that auction";
    // Book 1 with auction 0 still finds the row stored with auction 9, so the auction number is
    // not matched for the regular book.
    key.book_type = 1;
    key.auction_word = 0;
    ASSERT_EQ(db.GetMktInfoTokBook(key, &out), 0) << "the regular book's picture whatever its auction number";
    EXPECT_EQ(out.last_traded_price, 19);

    // The three INDUSTRY A names agree in their first 22 bytes and differ in the 23rd, so ONEA
    // before ONEZ needs the whole name in the key.
    EXPECT_EQ(SectorWalk(db), (std::vector<std::string>{"INDUSTRY A/SECTOR NAME NUMBER ONEA",
                                                        "INDUSTRY A/SECTOR NAME NUMBER ONEZ",
                                                        "INDUSTRY A/SECTOR TWO", "INDUSTRY B/SECTOR ONE"}));

    // A selection of all zero bytes, laid out as instrument, symbol, two fill bytes and the two
    // leg expiries.
    struct
    {
        char instrument[7];
        char symbol[11];
        char fill[2];
        int32_t leg1_expiry;
        int32_t leg2_expiry;
    } sel{};
    LdbList<ldb_spread_contract_info> spreads;
    // FUTIDX/KESTA (20) sorts before the FUTSTK rows, and ACME (30, 40) before ZONC (10); 30 and
    // 40 keep their stored order though their expiries are 200 and 100.
    ASSERT_EQ(db.GetAllSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), spreads), 0);
    std::vector<int32_t> legs;
    for (const auto& s : spreads)
        legs.push_back(s->leg1_token);
    EXPECT_EQ(legs, (std::vector<int32_t>{20, 30, 40, 10})) << "instrument, symbol; equal keys as stored";

    unsigned char desc[36] = {};
    const ldb_spread_contract_info wanted = SpreadContract(40, "FUTSTK", "ACME", 100);
    std::memcpy(desc, wanted.leg1_instrument, 7);
    std::memcpy(desc + 7, wanted.leg1_symbol, 11);
    // The last 16 bytes of the descriptor come from the row's own bytes, so only the leg-40
    // contract matches and not leg 30, which shares its instrument and symbol.
    std::memcpy(desc + 18, reinterpret_cast<const unsigned char*>(&wanted) + 30, 16);
    ldb_spread_contract_info found{};
    ASSERT_EQ(db.GetSpdContractInfo(desc, &found), 0);
    EXPECT_EQ(found.leg1_token, 40);
}

TEST_F(KeyOrderTest, IndividualDatabaseWrittenBeforeTheKeyPartsWalksInKeyOrder)
{
    // Every row goes to User202, which the walks below read as individual database 1.
    ReopenAfterOldWrite([](OldFile&, OldFile& idv) {
        idv.Add(ldb::LDB_NETPOS, Position(3, "BETA"));
        idv.Add(ldb::LDB_NETPOS, Position(1, "ZETA"));
        idv.Add(ldb::LDB_NETPOS, Position(1, "ALPHA"));
        idv.Add(ldb::LDB_NETPOS, Position(2, "GAMMA"));
        idv.Add(ldb::LDB_ORD_ENT_LIM, Band("ACME", "PE", 1));
        idv.Add(ldb::LDB_ORD_ENT_LIM, Band("ACME", "CE", 2));
        idv.Add(ldb::LDB_ORD_ENT_LIM, Band("ABC", "PE", 3));
        idv.Add(ldb::LDB_SPREAD_ORDER, SpreadOrder(30, 1));
        idv.Add(ldb::LDB_SPREAD_ORDER, SpreadOrder(10, 2));
        idv.Add(ldb::LDB_SPREAD_ORDER, SpreadOrder(10, 1));
        idv.Add(ldb::LDB_SPREAD_ORDER, SpreadOrder(20, 1));
        idv.Add(ldb::LDB_GIVEUP, GiveUp(7, 2, 500));
        idv.Add(ldb::LDB_GIVEUP, GiveUp(5, 9, 300));
        idv.Add(ldb::LDB_GIVEUP, GiveUp(6, 1, 100));
        idv.Add(ldb::LDB_PRO_NETPOS, ProPosition(2, "B"));
        idv.Add(ldb::LDB_PRO_NETPOS, ProPosition(1, "Z"));
        idv.Add(ldb::LDB_PRO_NETPOS, ProPosition(1, "A"));
    });

    std::vector<const ldb_netpos_info*> positions;
    // Security numbers ascend and equal numbers order by symbol: 1/ALPHA, 1/ZETA, 2/GAMMA, 3/BETA.
    // The call answers -2 here while still handing back all four rows.
    EXPECT_EQ(db.GetMultipleOpNpInfo(positions, 1), -2);
    EXPECT_EQ(Fields(positions, [](const ldb_netpos_info& r) { return std::string(r.symbol); }),
              (std::vector<std::string>{"ALPHA", "ZETA", "GAMMA", "BETA"}));
    Free(positions);
    // Starting at security 2, both rows of security 1 fall before the start.
    EXPECT_EQ(db.GetOpNpDetails(2, "", positions, 1), -2);
    EXPECT_EQ(Fields(positions, [](const ldb_netpos_info& r) { return std::string(r.symbol); }),
              (std::vector<std::string>{"GAMMA", "BETA"}));
    Free(positions);
    ldb_netpos_info one{};
    ASSERT_EQ(db.GetOpNpInfo(1, "ZETA", &one, 1), 0);
    EXPECT_EQ(one.security_no, 1);

    // The option type now takes part: the two ACME bands are told apart.
    unsigned char contract[32] = {};
    // The key bytes are copied from a Band row so they match the stored bytes; buy_min 2 shows the
    // CE band was found and not the PE band of the same contract.
    const ldb_ord_ent_lim ce = Band("ACME", "CE", 2);
    std::memcpy(contract, ce.instrument_name, 7);
    std::memcpy(contract + 7, ce.symbol, 11);
    std::memcpy(contract + 20, &ce.expiry_date, 4);
    std::memcpy(contract + 24, &ce.strike_price, 4);
    std::memcpy(contract + 28, ce.option_type, 4);
    ldb_ord_ent_lim band{};
    ASSERT_EQ(db.GetOrdEntLim(contract, &band, 1), 0);
    EXPECT_EQ(band.buy_min, 2);
    // A 96-byte filter, zero except OPTSTK at offset 6; the rows come as ABC (3), then ACME CE (2)
    // before ACME PE (1).
    std::vector<unsigned char> filter(96, 0);
    std::memcpy(filter.data() + 6, "OPTSTK", 6);
    std::vector<const ldb_ord_ent_lim*> bands;
    EXPECT_EQ(db.GetOrdEntLim(filter.data(), bands), 1);
    EXPECT_EQ(Fields(bands, [](const ldb_ord_ent_lim& r) { return r.buy_min; }), (std::vector<int32_t>{3, 2, 1}));
    Free(bands);

    std::vector<const ldb_spd_order_info*> spreads;
    EXPECT_EQ(db.ReadOfflnPrintSpdOrder(spreads, 1, 1, 1, 1, 1, 0, 25), 0);
    // order_no * 10 + kind packs both into one number: order 10 with kind 2 gives 102.
    EXPECT_EQ(Fields(spreads, [](const ldb_spd_order_info& r) { return r.order_no * 10 + r.kind; }),
              (std::vector<double>{101, 102, 201})) << "order number, then kind; 30 is past the range";
    Free(spreads);
    ldb_spd_order_key k{};
    k.order_no = 10;
    k.kind = 2;
    ldb_spd_order_info spread{};
    // Two rows have order 10, so finding kind 2 shows the kind takes part in this key.
    ASSERT_EQ(db.ReadSpdOrderTradeIndexB(reinterpret_cast<const unsigned char*>(&k), &spread, 1), 0);
    EXPECT_EQ(spread.kind, 2);

    std::vector<const ldb_gvup_info*> giveUps;
    EXPECT_EQ(db.GetMultipleGvUpInfo(1, nullptr, giveUps), 0);
    // By order number 5, 6, 7, though stored as 7, 5, 6.
    EXPECT_EQ(Fields(giveUps, [](const ldb_gvup_info& r) { return r.order_no; }), (std::vector<double>{5, 6, 7}));
    Free(giveUps);
    EXPECT_EQ(db.ReadMultipleGvUpInfo(giveUps, 1), -2);
    // By trade number: 1 (order 6), 2 (order 7), 9 (order 5).
    EXPECT_EQ(Fields(giveUps, [](const ldb_gvup_info& r) { return r.trade_no; }), (std::vector<int32_t>{1, 2, 9}));
    Free(giveUps);
    // The first row stored, then the rows after it in trade-time order.
    EXPECT_EQ(db.GetGvUpInfo(giveUps, 1), -2);
    // The first stored row has time 500 and no row is later, so the walk stops after it.
    EXPECT_EQ(Fields(giveUps, [](const ldb_gvup_info& r) { return r.trade_time; }), (std::vector<int32_t>{500}));
    Free(giveUps);
    ldb_gvup_info g{};
    // 5, 9 and 'O' are the order number, trade number and open/close flag of the row stored as
    // GiveUp(5, 9, 300).
    ASSERT_EQ(db.ReadGiveUpInfo(1, 5, 9, 'O', &g), 0);
    EXPECT_EQ(g.trade_time, 300);

    // These rows come back as void pointers; each is cast to the pro net-position struct before it
    // is read and deleted, and they sort by number then text.
    std::vector<const void*> pro;
    EXPECT_EQ(db.GetMultipleProOpNpInfo(pro, 1), -2);
    std::vector<std::string> texts;
    for (const void* p : pro)
    {
        const auto* r = static_cast<const ldb_pro_netpos_info*>(p);
        texts.push_back(std::to_string(r->number) + r->text1);
        delete r;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1A", "1Z", "2B"}));
}

TEST_F(KeyOrderTest, GiveUpTimeWalkGoesOnAfterTheFirstStoredRow)
{
    // Stored: times 300, 100, 500, 200; the walk starts at the first stored row (300) and goes
    // on in time order from there.
    for (int32_t t : {300, 100, 500, 200})
    {
        // Order number, trade number and time all take t, so the rows differ in each of them.
        const ldb_gvup_info row = GiveUp(t, t, t);
        ASSERT_EQ(db.AddGiveUpInfoLDB(1, &row), 0);
    }
    std::vector<const ldb_gvup_info*> rows;
    // The first stored row has time 300; of the others only 500 is later, as 100 and 200 come
    // before it, so two rows are read.
    EXPECT_EQ(db.GetGvUpInfo(rows, 1), -2);
    EXPECT_EQ(Fields(rows, [](const ldb_gvup_info& r) { return r.trade_time; }), (std::vector<int32_t>{300, 500}));
    Free(rows);
}

// A walk of one statement reads the rows that the seek and the steps one by one read, in the
// same order, from every kind of start: before, on (with equal keys after it), between and past
// the stored keys.
TEST_F(KeyOrderTest, OneStatementWalksReadWhatTheStepsRead)
{
    // A file of its own, opened directly through a Task with the current individual schema, apart
    // from the fixture's databases.
    const std::string file = folder + "/walk.db";
    Task task;
    ASSERT_EQ(task.Open(file, &ldb::IndividualSchema()), kz::recordstore::S_OKAY);
    // Trade numbers 1, 2, 2, 2, 3 and 5; each row named by its order number, stored out of order.
    const int32_t numbers[] = {2, 5, 1, 2, 3, 2};
    // Rows get order numbers 10 to 15 in storage order: trade 2 for 10, 13 and 15, 5 for 11, 1 for
    // 12 and 3 for 14. In key order that is 12, 10, 13, 15, 14, 11, equal keys in the order
    // stored.
    for (int i = 0; i < 6; ++i)
    {
        ldb_order_info row{};
        row.trade_no = numbers[i];
        row.marker = 2;
        row.order_no = 10 + i;
        ASSERT_EQ(task.FillNew(ldb::LDB_ORDER_TRADE, &row), kz::recordstore::S_OKAY);
    }
    const int field = ldb::KEY_OT_TRADE_NO;
    using From = Task::WalkFrom;
    // The rows the steps read: the seek of the start, then one step at a time.
    const auto stepped = [&](From from, const ldb_trade_key& key) {
        std::vector<double> out;
        // The seek places the key cursor; an Equal start that misses reads nothing. After always
        // steps once past the seek, AtOrAfter steps only when the seek missed, and Before steps
        // back once before reading.
        int st = task.KeyFind(field, &key);
        if (from == From::Equal && st != kz::recordstore::S_OKAY)
            return out;
        if (from == From::After || (from == From::AtOrAfter && st == kz::recordstore::S_NOTFOUND))
            st = task.KeyNext(field);
        else if (from == From::Before)
            st = task.KeyPrev(field);
        // Each row is read at the cursor and then the cursor moves in the walk's direction; the
        // loop ends at the first step or read that is not S_OKAY.
        for (ldb_order_info row{}; st == kz::recordstore::S_OKAY && task.RecRead(&row) == kz::recordstore::S_OKAY;)
        {
            // An Equal walk stops at the first row whose trade number differs from the key's.
            if (from == From::Equal && row.trade_no != key.trade_no)
                break;
            out.push_back(row.order_no);
            st = from == From::Before ? task.KeyPrev(field) : task.KeyNext(field);
        }
        return out;
    };
    // Every kind of start against 0 (before all keys), 1 (the first), 2 (three equal rows), 4
    // (between 3 and 5), 5 (the last) and 6 (past all).
    for (const From from : {From::Equal, From::AtOrAfter, From::After, From::Before})
        for (const int32_t start : {0, 1, 2, 4, 5, 6})
        {
            const ldb_trade_key key{start, 2, {}, 0};
            std::vector<double> walked;
            ldb_order_info row{};
            // The visitor always returns true, so each walk runs to its end and answers
            // S_NOTFOUND; the visitor reads the order number from row, which the walk fills before
            // each call.
            EXPECT_EQ(task.KeyWalk(field, &key, from, &row,
                                   [&] {
                                       walked.push_back(row.order_no);
                                       return true;
                                   }),
                      kz::recordstore::S_NOTFOUND);
            EXPECT_EQ(walked, stepped(from, key)) << "from " << int(from) << " at " << start;
        }
    // A walk ends where its visitor says so.
    const ldb_trade_key two{2, 2, {}, 0};
    std::vector<double> firstTwo;
    ldb_order_info row{};
    // AtOrAfter 2 reads 10 and then 13; after the second push size() is 2, the visitor returns
    // false and the walk answers S_OKAY instead of S_NOTFOUND.
    EXPECT_EQ(task.KeyWalk(field, &two, From::AtOrAfter, &row,
                           [&] {
                               firstTwo.push_back(row.order_no);
                               return firstTwo.size() < 2;
                           }),
              kz::recordstore::S_OKAY);
    EXPECT_EQ(firstTwo, (std::vector<double>{10, 13}));
    task.Close();
}

} // namespace kzt_key_order_test
