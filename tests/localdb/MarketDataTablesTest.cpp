// Participant and on/off presence, the industry report tables and the spread contract master.
#include "LdbFixture.h"
#include "core/UtilPrintText.h"
#include "MarketDataTestUtil.h"

#include <cstring>

namespace kzt_market_data_tables_test {

namespace
{
// Leg 1 is filled fully, but leg 2 gets only its instrument, symbol and expiry; spread_figures[4]
// and spread_name are set so the reads can show which fields get copied.
ldb_spread_contract_info Spread(int32_t leg1, int32_t leg2, const char* instrument, const char* symbol,
                                int32_t expiry1, int32_t expiry2)
{
    ldb_spread_contract_info r{};
    r.leg1_token = leg1;
    r.leg2_token = leg2;
    r.spread_figure = 1000;
    SET_TEXT(r.leg1_instrument, instrument);
    SET_TEXT(r.leg1_symbol, symbol);
    SET_TEXT(r.leg1_series, "XX");
    r.leg1_expiry = expiry1;
    r.leg1_strike = -1;
    SET_TEXT(r.leg1_option, "FF");
    SET_TEXT(r.leg2_instrument, instrument);
    SET_TEXT(r.leg2_symbol, symbol);
    r.leg2_expiry = expiry2;
    r.spread_figures[4] = 5;
    SET_TEXT(r.spread_name, "JAN10FEB10");
    return r;
}

// Spread contracts have no write operation of this group: the test stores them directly.
void Store(CRDMDB& db, const ldb_spread_contract_info& r)
{
    // The write runs as a transaction on slot -1 with the record type's write lock held, then
    // FillNew and EndTransaction; each ASSERT returns from the helper at the first failure, so
    // later steps never run on a failed write.
    ASSERT_EQ(db.BeginTransaction(-1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_SPREAD_CONTRACT, "w", -1), 0);
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_SPREAD_CONTRACT, &r), 0);
    ASSERT_EQ(db.EndTransaction(-1), 0);
}

void StoreRecord(CRDMDB& db, int type, const void* image)
{
    ASSERT_EQ(db.BeginTransaction(-1), 0);
    ASSERT_EQ(db.LDBRecLock(type, "w", -1), 0);
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(type, image), 0);
    ASSERT_EQ(db.EndTransaction(-1), 0);
}

// This mirrors the selection key handed to GetSpreadBySelection: 7 + 11 + 2 text bytes and two
// 32-bit expiries make 28 bytes with no padding, which the static_assert pins.
struct Selection
{
    char instrument[7];
    char symbol[11];
    char fill[2];
    int32_t leg1_expiry;
    int32_t leg2_expiry;
};
static_assert(sizeof(Selection) == 28);

// An expiry of 0 leaves that leg unrestricted in the tests below: (ACME, 0, 0) finds tokens 1 and
// 3, while (ACME, 200) finds only 3.
Selection Select(const char* instrument, const char* symbol, int32_t e1 = 0, int32_t e2 = 0)
{
    Selection s{};
    SET_TEXT(s.instrument, instrument);
    SET_TEXT(s.symbol, symbol);
    s.leg1_expiry = e1;
    s.leg2_expiry = e2;
    return s;
}

std::vector<int32_t> Leg1Tokens(const LdbList<ldb_spread_contract_info>& list)
{
    std::vector<int32_t> t;
    for (const auto& e : list)
        t.push_back(e->leg1_token);
    return t;
}
} // namespace

TEST_F(LdbTest, MarketDataParticipantFilesAreEmptiedWhenNoParticipantIsStored)
{
    // With nothing stored, ParticipantExists gives -2 and the update time is 0; after the store,
    // the time is the record's own 77.
    EXPECT_EQ(db.ParticipantExists(), -2);
    EXPECT_EQ(db.GetParUpdateTime(1), 0u);
    ldb_participant_info p{};
    SET_TEXT(p.id, "P1");
    p.market = 1;
    p.update_time = 77;
    StoreRecord(db, ldb::LDB_PARTICIPANT, &p);
    EXPECT_EQ(db.ParticipantExists(), 0);
    EXPECT_EQ(db.GetParUpdateTime(1), 77u);
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_SECURITY);
    EXPECT_EQ(db.ParticipantExists(), -2) << "the lock of every common record type is refused";
}

TEST_F(LdbTest, MarketDataOnOffRecordIsSetWhenPresent)
{
    EXPECT_EQ(db.OnoffExists(), -2);
    // An on/off record stored with value 0 is read back with value 1 once OnoffExists has found
    // it.
    const ldb_onoff_info zero{0};
    StoreRecord(db, ldb::LDB_ONOFF, &zero);
    EXPECT_EQ(db.OnoffExists(), 0);
    ldb_onoff_info rec{};
    ASSERT_EQ(db.GetDBSlot(-1)->task->RecFirst(ldb::LDB_ONOFF), 0);
    ASSERT_EQ(db.GetDBSlot(-1)->task->RecRead(&rec), 0);
    EXPECT_EQ(rec.value, 1u);
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_ONOFF);
    // With the on/off lock held elsewhere, the check returns -3 instead of -2.
    EXPECT_EQ(db.OnoffExists(), -3);
}

TEST_F(LdbTest, MarketDataIndustryTablesWalkFirstAtOrAfterAndStrictlyAfter)
{
    ldb_industry_info out{};
    out.figures[0] = 42;
    // A failed first read leaves the caller's record untouched, so figures[0] is still 42.
    EXPECT_NE(db.ReadIndustryIndexFirstRecord(&out, 0), 0);
    EXPECT_EQ(out.figures[0], 42);
    for (const char* name : {"METALS", "BANKS", "ENERGY"})
    {
        ldb_industry_info i{};
        SET_TEXT(i.industry_name, name);
        i.figures[0] = static_cast<int32_t>(std::strlen(name));
        StoreRecord(db, ldb::LDB_INDUSTRY, &i);
    }
    // The industries were stored as METALS, BANKS, ENERGY but come back in name order. GE "CARS"
    // lands on ENERGY, the first name at or after the key, and GT takes the next name strictly
    // after it.
    ASSERT_EQ(db.ReadIndustryIndexFirstRecord(&out, 0), 0);
    EXPECT_STREQ(out.industry_name, "BANKS");
    ASSERT_EQ(db.ReadIndustryRecordGT(out.industry_name, &out, 0), 0);
    EXPECT_STREQ(out.industry_name, "ENERGY");
    ASSERT_EQ(db.ReadIndustryRecordGE("CARS", &out, 0), 0);
    EXPECT_STREQ(out.industry_name, "ENERGY");
    ASSERT_EQ(db.ReadIndustryRecordGE("ENERGY", &out, 0), 0);
    EXPECT_STREQ(out.industry_name, "ENERGY");
    ASSERT_EQ(db.ReadIndustryRecordGT("ENERGY", &out, 0), 0);
    EXPECT_STREQ(out.industry_name, "METALS");
    // At the end of the table, GT fails and out keeps METALS.
    EXPECT_NE(db.ReadIndustryRecordGT("METALS", &out, 0), 0) << "nothing after the last industry";
    EXPECT_STREQ(out.industry_name, "METALS");

    ldb_sector_info sector{};
    SET_TEXT(sector.industry_name, "BANKS");
    SET_TEXT(sector.sector_name, "PRIVATE");
    sector.figure = 150;
    StoreRecord(db, ldb::LDB_SECTOR, &sector);
    ldb_sector_info key{};
    SET_TEXT(key.industry_name, "BANKS");
    ldb_sector_info s{};
    // A key with only the industry set and a zeroed sector name finds the first sector of BANKS;
    // GT after its only sector fails.
    ASSERT_EQ(db.ReadSectorRecordGE(reinterpret_cast<const unsigned char*>(&key), &s, 0), 0);
    EXPECT_STREQ(s.sector_name, "PRIVATE");
    EXPECT_EQ(s.figure, 150);
    EXPECT_NE(db.ReadSectorRecordGT(reinterpret_cast<const unsigned char*>(&s), &s, 0), 0);

    ldb_subsector_info sub{};
    // The names arrive blank-padded, yet they read back terminated, so STREQ on "CORPORATE"
    // passes.
    std::memset(&sub, ' ', sizeof sub); // blank-padded names from the report
    std::memcpy(sub.industry_name, "BANKS", 5);
    std::memcpy(sub.sector_name, "PRIVATE", 7);
    std::memcpy(sub.subsector_name, "RETAIL", 6);
    sub.figure = 12;
    ASSERT_EQ(db.AddSubSectorIndexToLDB(&sub, 0), 0);
    std::memcpy(sub.subsector_name, "CORPORATE", 9);
    // A different subsector name under the same industry and sector makes a second record.
    ASSERT_EQ(db.AddSubSectorIndexToLDB(&sub, 0), 0);
    ldb_subsector_info skey{};
    SET_TEXT(skey.industry_name, "BANKS");
    SET_TEXT(skey.sector_name, "PRIVATE");
    ldb_subsector_info got{};
    // GE from a zeroed subsector name finds CORPORATE first in name order, and GT then reaches
    // RETAIL.
    ASSERT_EQ(db.ReadSubSectorRecordGE(reinterpret_cast<const unsigned char*>(&skey), &got, 0), 0);
    EXPECT_STREQ(got.subsector_name, "CORPORATE");
    EXPECT_EQ(got.figure, 12);
    ASSERT_EQ(db.ReadSubSectorRecordGT(reinterpret_cast<const unsigned char*>(&got), &got, 0), 0);
    EXPECT_STREQ(got.subsector_name, "RETAIL");
    EXPECT_NE(db.ReadSubSectorRecordGT(reinterpret_cast<const unsigned char*>(&got), &got, 0), 0);

    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_SUBSECTOR);
    // With the subsector lock held elsewhere, both the add and the read return -3.
    EXPECT_EQ(db.AddSubSectorIndexToLDB(&sub, 0), -3);
    EXPECT_EQ(db.ReadSubSectorRecordGE(reinterpret_cast<const unsigned char*>(&skey), &got, 0), -3);
}

TEST_F(LdbTest, MarketDataSpreadContractIsFoundByItsLegsAndDescription)
{
    ldb_spread_contract_info out{};
    EXPECT_EQ(db.GetSpdContractInfo(1, 2, &out), -2);
    Store(db, Spread(1, 2, "FUTSTK", "ACME", 100, 200));
    Store(db, Spread(3, 4, "FUTSTK", "ACME", 200, 300));
    ASSERT_EQ(db.GetSpdContractInfo(1, 2, &out), 0);
    EXPECT_EQ(out.leg1_expiry, 100);
    // The lookup is by leg 1 then leg 2, so swapping the tokens finds nothing.
    EXPECT_EQ(db.GetSpdContractInfo(2, 1, &out), -2) << "the legs are not looked up the other way round";

    // The description is the 7-byte instrument and the 11-byte symbol, followed by 16 bytes copied
    // from byte 30 of the record image.
    unsigned char desc[36] = {};
    const ldb_spread_contract_info s = Spread(3, 4, "FUTSTK", "ACME", 200, 300);
    std::memcpy(desc, s.leg1_instrument, 7);
    std::memcpy(desc + 7, s.leg1_symbol, 11);
    std::memcpy(desc + 18, reinterpret_cast<const unsigned char*>(&s) + 30, 16);
    ASSERT_EQ(db.GetSpdContractInfo(desc, &out), 0);
    EXPECT_EQ(out.leg1_token, 3);
    // Byte 24 falls inside the 16 copied bytes, so the description no longer matches any contract
    // and the call returns -2.
    desc[24] = 1; // another expiry
    EXPECT_EQ(db.GetSpdContractInfo(desc, &out), -2);
}

TEST_F(LdbTest, MarketDataSpreadSelectionsWalkFromTheKey)
{
    Store(db, Spread(5, 6, "FUTSTK", "ZONC", 100, 200));
    Store(db, Spread(1, 2, "FUTSTK", "ACME", 100, 200));
    Store(db, Spread(3, 4, "FUTSTK", "ACMEX", 200, 300));
    Store(db, Spread(7, 8, "FUTIDX", "ACME", 100, 200));
    LdbList<ldb_spread_contract_info> list;
    Selection sel = Select("FUTSTK", "ACME");
    ASSERT_EQ(db.GetSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), list), 0);
    // ACMEX is included, while the FUTIDX contract and ZONC are not; the contracts were stored out
    // of order.
    EXPECT_EQ(Leg1Tokens(list), (std::vector<int32_t>{1, 3})) << "the walk stops at the first other symbol";
    EXPECT_STREQ(list[0]->spread_name, "JAN10FEB10");
    EXPECT_EQ(list[0]->spread_figures[4], 5);
    EXPECT_EQ(list[0]->leg1_series[0], 0) << "only the selection's fields are filled";

    list.clear();
    sel = Select("FUTSTK", "ACME", 200);
    ASSERT_EQ(db.GetSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), list), 0);
    EXPECT_EQ(Leg1Tokens(list), (std::vector<int32_t>{3}));
    list.clear();
    sel = Select("FUTSTK", "ACME", 0, 999);
    // No contract has a leg 2 expiry of 999, so the call returns -2 with the list left empty.
    EXPECT_EQ(db.GetSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), list), -2);
    EXPECT_TRUE(list.empty());

    sel = Select("ALL", "");
    ASSERT_EQ(db.GetAllSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), list), 0);
    // "ALL" returns every contract in key order, instrument first, so FUTIDX comes before the
    // FUTSTK ones, and spread_figures[4] reads 0 here.
    EXPECT_EQ(Leg1Tokens(list), (std::vector<int32_t>{7, 1, 3, 5}));
    EXPECT_EQ(list[0]->spread_figures[4], 0);
    list.clear();
    sel = Select("FUTSTK", "");
    EXPECT_EQ(db.GetAllSpreadBySelection(reinterpret_cast<const unsigned char*>(&sel), list), -2);
    EXPECT_TRUE(list.empty());
}

TEST_F(LdbTest, MarketDataSpreadsFollowASecurityChange)
{
    Store(db, Spread(1, 2, "FUTSTK", "ACME", 100, 200));
    Store(db, Spread(1, 3, "FUTSTK", "ACME", 100, 300));
    Store(db, Spread(4, 1, "FUTSTK", "ACME", 50, 100));
    Store(db, Spread(5, 6, "FUTSTK", "ZONC", 100, 200));
    ldb_security_info sec{};
    sec.token = 1;
    sec.regular_lot = 50;
    sec.value2 = 7;
    sec.tick_size = 5;
    sec.market[0].eligibility = '1';
    // In mode 0, the new security's lot, value2, tick size and eligibility go into whichever leg
    // holds token 1: leg 1 of (1,3), leg 2 of (4,1). Leg 1 of (4,1) stays 0.
    EXPECT_EQ(db.CheckForSpdMstrUpdate(ldb_security_info{}, sec, 0), 1);
    ldb_spread_contract_info out{};
    ASSERT_EQ(db.GetSpdContractInfo(1, 3, &out), 0);
    EXPECT_EQ(out.leg1_figures[0], 50);
    EXPECT_EQ(out.leg1_figures[1], 7);
    EXPECT_EQ(out.leg1_figures[2], 5);
    EXPECT_EQ(out.flag1, '1');
    ASSERT_EQ(db.GetSpdContractInfo(4, 1, &out), 0);
    EXPECT_EQ(out.leg2_figures[0], 50);
    EXPECT_EQ(out.flag2, '1');
    EXPECT_EQ(out.leg1_figures[0], 0);

    // Filling a contract from the master: leg 2 only when leg 1 was found.
    ASSERT_EQ(db.UpdtSecInLDB(sec, 0), 0);
    ldb_spread_contract_info fill = Spread(1, 9, "FUTSTK", "ACME", 0, 0);
    // Leg 1 with token 1 is found in the master and filled. With an unknown leg 1 (9), leg 2 stays
    // unfilled even though token 1 is stored, and the call still returns 1.
    EXPECT_EQ(db.FillSpdContDetFromContMaster(&fill), 1);
    EXPECT_EQ(fill.leg1_figures[0], 50);
    fill = Spread(9, 1, "FUTSTK", "ACME", 0, 0);
    EXPECT_EQ(db.FillSpdContDetFromContMaster(&fill), 1);
    EXPECT_EQ(fill.leg2_figures[0], 0);

    // In mode 1, every contract with token 1 in either leg is deleted, and only (5,6) remains.
    EXPECT_EQ(db.CheckForSpdMstrUpdate(ldb_security_info{}, sec, 1), 1);
    EXPECT_EQ(db.GetSpdContractInfo(1, 2, &out), -2);
    EXPECT_EQ(db.GetSpdContractInfo(1, 3, &out), -2);
    EXPECT_EQ(db.GetSpdContractInfo(4, 1, &out), -2);
    EXPECT_EQ(db.GetSpdContractInfo(5, 6, &out), 0);

    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_SPREAD_CONTRACT);
    // With the spread-contract lock held elsewhere, both the update and the find return -3.
    EXPECT_EQ(db.CheckForSpdMstrUpdate(ldb_security_info{}, sec, 1), -3);
    EXPECT_EQ(db.GetSpdContractInfo(5, 6, &out), -3);
}

TEST_F(LdbTest, MarketDataSpreadContractIsLoadedFromItsMasterEntry)
{
    char entry[236];
    std::memset(entry, 0, sizeof entry);
    // The master entry is 236 bytes of text fields at fixed offsets, zero-filled between them; the
    // numbers are parsed from text, and "FUTSTK " and "ACME   " are read back without their
    // trailing blanks.
    auto put = [&](size_t at, const char* text) { std::memcpy(entry + at, text, std::strlen(text)); };
    put(0, "1001");
    put(7, "1002");
    put(14, "FUTSTK ");
    put(21, "ACMEINDUSTR"); // fills its 11-byte field: cut to 10 characters
    put(32, "XX");
    put(35, "1000000000");
    put(46, "-1");
    put(56, "FF");
    put(59, "3");
    put(67, "FUTSTK");
    put(74, "ACME   ");
    put(85, "XX");
    put(88, "1003000000");
    put(99, "250");
    put(109, "FF");
    put(112, "4");
    put(119, "10");
    put(163, "14");
    put(174, "20");
    put(224, "25");
    entry[234] = 'Y';
    entry[235] = 'N';
    ldb_spread_contract_info rec{};
    db.LoadDBObjectContract(&rec, reinterpret_cast<const ContractMasterEntry*>(entry));
    EXPECT_EQ(rec.leg1_token, 1001);
    EXPECT_EQ(rec.leg2_token, 1002);
    EXPECT_STREQ(rec.leg1_instrument, "FUTSTK");
    EXPECT_STREQ(rec.leg1_symbol, "ACMEINDUST");
    EXPECT_STREQ(rec.leg2_symbol, "ACME");
    EXPECT_EQ(rec.leg1_expiry, 1000000000);
    EXPECT_EQ(rec.leg1_strike, -1);
    EXPECT_EQ(rec.leg2_strike, 250);
    EXPECT_EQ(rec.leg1_code, 3);
    EXPECT_EQ(rec.leg2_code, 4);
    EXPECT_EQ(rec.spread_figures[0], 10);
    EXPECT_EQ(rec.spread_figures[4], 14);
    EXPECT_EQ(rec.leg1_figures[0], 20);
    EXPECT_EQ(rec.leg2_figures[2], 25);
    EXPECT_EQ(rec.flag1, 'Y');
    EXPECT_EQ(rec.flag2, 'N');
    std::string name;
    // The spread name equals what FormatSpreadExpiry gives for the two leg expiries; the non-empty
    // check keeps the comparison from passing on two empty strings.
    UtilPrintText::FormatSpreadExpiry(name, 1000000000, 1003000000);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::string(rec.spread_name), name);
}

TEST_F(LdbTest, MarketDataSectorWalkVisitsEverySectorOfAnIndustryOnce)
{
    // The sectors are stored out of order, with ENERGY's between those of BANKS.
    const char* rows[][2] = {{"BANKS", "PUBLIC"}, {"ENERGY", "OIL"}, {"BANKS", "COOPERATIVE"}, {"BANKS", "PRIVATE"}};
    for (const auto& row : rows)
    {
        ldb_sector_info s{};
        SET_TEXT(s.industry_name, row[0]);
        SET_TEXT(s.sector_name, row[1]);
        StoreRecord(db, ldb::LDB_SECTOR, &s);
    }
    ldb_sector_info key{};
    SET_TEXT(key.industry_name, "BANKS");
    ldb_sector_info cur{};
    std::vector<std::string> walked;
    // The walk starts with GE from the industry key, then keeps stepping with GT from the record
    // just read. It visits each sector once in key order and runs on past BANKS into ENERGY/OIL,
    // so a caller wanting one industry must stop the walk itself.
    for (int16_t r = db.ReadSectorRecordGE(reinterpret_cast<const unsigned char*>(&key), &cur, 0); r == 0;
         r = db.ReadSectorRecordGT(reinterpret_cast<const unsigned char*>(&cur), &cur, 0))
        walked.push_back(std::string(cur.industry_name) + "/" + cur.sector_name);
    EXPECT_EQ(walked, (std::vector<std::string>{"BANKS/COOPERATIVE", "BANKS/PRIVATE", "BANKS/PUBLIC", "ENERGY/OIL"}));
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_SECTOR);
    EXPECT_EQ(db.ReadSectorRecordGE(reinterpret_cast<const unsigned char*>(&key), &cur, 0), -3);
}

TEST_F(LdbTest, MarketDataNetPositionIsRewrittenByItsKey)
{
    auto pos = [](int32_t no, const char* symbol, int32_t qty) {
        ldb_netpos_info p{};
        SET_TEXT(p.symbol, symbol);
        p.security_no = no;
        p.quantities[0] = qty;
        return p;
    };
    auto key = [](int32_t no, const char* symbol) {
        ldb_netpos_key k{};
        k.security_no = no;
        SET_TEXT(k.symbol, symbol);
        return k;
    };
    ldb_netpos_key k1 = key(1, "ACME"), k2 = key(2, "ACME");
    ldb_netpos_info a = pos(1, "ACME", 10), b = pos(2, "ACME", 20);
    ASSERT_EQ(db.UpdateNetPos(reinterpret_cast<const unsigned char*>(&k1), &a, 1), 0);
    ASSERT_EQ(db.UpdateNetPos(reinterpret_cast<const unsigned char*>(&k2), &b, 1), 0);
    a.quantities[0] = 15;
    // Saving again under k1 rewrites that record in place instead of adding one, so exactly two
    // records remain: 15 and 20, in file order.
    ASSERT_EQ(db.UpdateNetPos(reinterpret_cast<const unsigned char*>(&k1), &a, 1), 0);
    std::vector<int32_t> quantities;
    kz::recordstore::Task* t = db.GetDBSlot(1)->task;
    ldb_netpos_info rec{};
    for (int st = t->RecFirst(ldb::LDB_NETPOS); st == 0; st = t->RecNext())
    {
        ASSERT_EQ(t->RecRead(&rec), 0);
        quantities.push_back(rec.quantities[0]);
    }
    EXPECT_EQ(quantities, (std::vector<int32_t>{15, 20}));
    // The same rewrite with slot -1 instead of 1 returns -2.
    EXPECT_EQ(db.UpdateNetPos(reinterpret_cast<const unsigned char*>(&k1), &a, -1), -2);
}

TEST_F(LdbTest, MarketDataSpreadContractReadFaultIsSaidAndNotTakenAsFound)
{
    Store(db, Spread(1, 2, "FUTSTK", "ACME", 100, 200));
    ldb_spread_contract_info out{};
    out.leg1_token = 77;
    // The table goes away under the open database: the finds fail in the store, not as "absent".
    DropTableBehindTheDatabase(folder + "/ComKovaZoraDB/ComKovaZoraDB.db", ldb::LDB_SPREAD_CONTRACT);
    // Each find returns a code other than 0 and -2 and leaves out untouched (77); each one records
    // its own message box, in call order.
    const int16_t byLegs = db.GetSpdContractInfo(1, 2, &out);
    EXPECT_NE(byLegs, 0);
    EXPECT_NE(byLegs, -2);
    unsigned char desc[36] = {};
    const int16_t byDescription = db.GetSpdContractInfo(desc, &out);
    EXPECT_NE(byDescription, 0);
    EXPECT_NE(byDescription, -2);
    EXPECT_EQ(out.leg1_token, 77);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error in Positioning and Updating the Database",
                                                "Error in reading from the Database"}));
}

TEST(ExpiryDates, EqualDatesAreKeptInAscendingOrder)
{
    // Host times of three days; two entries fall on the same day.
    const int32_t day = 86400;
    const int32_t first = 1000 * day, second = 1001 * day;
    // The input is unsorted, and two of its times fall on the first day, one of them 60 seconds
    // in. The test expects all four entries kept, in ascending order, with times of the same day
    // coming out equal.
    const auto dates = PrepareExpiryDateInfoData({second, first + 60, first, second});
    ASSERT_EQ(dates.size(), 4u);
    EXPECT_EQ(dates[0], dates[1]);
    EXPECT_LT(dates[1], dates[2]);
    EXPECT_EQ(dates[2], dates[3]);
}

} // namespace kzt_market_data_tables_test
