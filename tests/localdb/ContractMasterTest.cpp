// Contract entries into the security master and the spread contract master; the security
// look-up by contract key and the status write of one market type.
#include "LdbFixture.h"
#include "localdb/ldb_master_entry.h"
#include "localdb/ldb_records_master.h"

#include <functional>

namespace kzt_contract_master_test {

namespace
{
// Collects all text written to the log so the exact messages can be compared.
class TextLog : public CLogFile
{
public:
    void WriteString(const std::string& text) override { all += text; }
    std::string all;
};

// Copies text into a fixed array that is zero-filled first; text of N or more characters fills it
// without a terminator.
template <size_t N>
void Put(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N));
}

// The fields carry trailing blanks, inner blanks, a fraction in "-3.9", and values for market[1]
// only, so the loader's trimming and conversions can be checked.
ContractSecurityImage Contract(const char* token, const char* symbol, const char* updateTime)
{
    ContractSecurityImage e{};
    Put(e.token, token);
    Put(e.asset_token, "77");
    Put(e.instrument_name, "OPTSTK ");
    Put(e.symbol, symbol);
    Put(e.series, "XX");
    Put(e.expiry_date, "5000");
    Put(e.strike_price, "120000");
    Put(e.option_type, "CE ");
    Put(e.contract_qualifier, "3");
    Put(e.rate, "25");
    Put(e.market[1].status, "2");
    e.market[1].eligibility = '1';
    e.market[1].unread = 'Z';
    Put(e.regular_lot, "50");
    Put(e.tick_size, "5");
    Put(e.amount, "12.5");
    Put(e.whole_a, "-3.9");
    Put(e.update_time, updateTime);
    Put(e.value6, "66");
    Put(e.dpr, "100.00-200.00");
    Put(e.company_name, "ACME  INDUSTRIES");
    std::memcpy(e.codes, "0123", 4);
    Put(e.remarks, "NO REMARK");
    std::memcpy(e.six_flags, "ABCDEF", 6);
    Put(e.face_value, "1000");
    e.delete_flag = 'N';
    return e;
}

// The tests hand the prepared images to the loaders as ContractMasterEntry pointers over the same
// bytes.
const ContractMasterEntry* AsEntry(const void* p)
{
    return static_cast<const ContractMasterEntry*>(p);
}

// The spread-contract layout of a master entry: tokens, leg texts and expiries, two flags.
std::vector<char> SpreadEntry(int32_t leg1, int32_t leg2)
{
    // 236 bytes. Leg tokens are decimal text at offsets 0 and 7. Leg 1's instrument, symbol and
    // expiry are at 14, 21 and 35, leg 2's at 67, 74 and 88, and bytes 234 and 235 are both '1'.
    std::vector<char> e(236, 0);
    auto put = [&](size_t at, const std::string& t) { std::memcpy(e.data() + at, t.data(), t.size()); };
    put(0, std::to_string(leg1));
    put(7, std::to_string(leg2));
    put(14, "FUTSTK");
    put(21, "ACME");
    put(35, "1000");
    put(67, "FUTSTK");
    put(74, "ACME");
    put(88, "2000");
    e[234] = '1';
    e[235] = '1';
    return e;
}

// Adds one security to the master database (-1) in its own locked transaction; ticker_selection 9
// is checked later.
void StoreSecurity(CRDMDB& db, int32_t token, const char* instrument, const char* symbol, int32_t lot)
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, instrument);
    SET_TEXT(r.symbol, symbol);
    SET_TEXT(r.series, "XX");
    r.regular_lot = lot;
    r.ticker_selection = 9;
    ASSERT_EQ(db.BeginTransaction(-1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_SECURITY, "w", -1), 0);
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_SECURITY, &r), 0);
    ASSERT_EQ(db.EndTransaction(-1), 0);
}

// Walks the spread contract file with RecFirst and RecNext until a non-zero status, collecting
// both legs of each record in file order.
std::vector<int32_t> SpreadLegs(CRDMDB& db)
{
    std::vector<int32_t> legs;
    kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
    for (int s = t->RecFirst(ldb::LDB_SPREAD_CONTRACT); s == 0; s = t->RecNext())
    {
        ldb_spread_contract_info r{};
        t->RecRead(&r);
        legs.push_back(r.leg1_token);
        legs.push_back(r.leg2_token);
    }
    return legs;
}
} // namespace

TEST_F(LdbTest, ContractEntryLoadsASecurityRecordFieldByField)
{
    const ContractSecurityImage e = Contract("4001", "ACME      ", "900");
    ldb_security_info r{};
    // The 0x11 fill shows which fields the loader overwrites: the reserved fields and isin[0] come
    // back zero.
    std::memset(&r, 0x11, sizeof r);
    db.LoadDBObjectContract(&r, AsEntry(&e));
    EXPECT_EQ(r.token, 4001);
    EXPECT_EQ(r.asset_token, 77);
    // Trailing blanks are trimmed: "OPTSTK " becomes "OPTSTK", as "CE " becomes "CE".
    EXPECT_STREQ(r.instrument_name, "OPTSTK");
    EXPECT_STREQ(r.symbol, "ACME");
    EXPECT_EQ(r.expiry_date, 5000);
    EXPECT_EQ(r.strike_price, 120000);
    EXPECT_STREQ(r.option_type, "CE");
    EXPECT_EQ(r.contract_qualifier, 3);
    EXPECT_EQ(r.rate, 25);
    EXPECT_EQ(r.market[1].status, 2);
    EXPECT_EQ(r.market[1].eligibility, '1');
    // market[1].unread ('Z') is not copied, and reserved ends at 0.
    EXPECT_EQ(r.market[1].reserved, 0);
    EXPECT_EQ(r.reserved43, 0);
    EXPECT_EQ(r.regular_lot, 50);
    EXPECT_DOUBLE_EQ(r.amount, 12.5);
    // "-3.9" becomes -3: the fraction is dropped toward zero.
    EXPECT_EQ(r.whole_a, -3);
    EXPECT_EQ(r.update_time, 900u);
    EXPECT_EQ(r.value6, 66);
    // The test expects 15 here, although the entry sets no value for this field.
    EXPECT_EQ(r.ticker_selection, 15);
    // Inner blanks are removed as well: "ACME  INDUSTRIES" becomes "ACMEINDUSTRIES", as "NO
    // REMARK" becomes "NOREMARK" below.
    EXPECT_STREQ(r.company_name, "ACMEINDUSTRIES");
    // From codes "0123", ca_code_a takes '0' and ca_code_b takes '3'.
    EXPECT_EQ(r.ca_code_a, '0');
    EXPECT_EQ(r.ca_code_b, '3');
    EXPECT_STREQ(r.remarks, "NOREMARK");
    EXPECT_EQ(std::string(r.six_flags, 6), "ABCDEF");
    EXPECT_EQ(r.face_value, 1000);
    // dpr keeps its 13 characters with zero fill up to 18, and byte 19 is zero too.
    EXPECT_EQ(std::string(r.dpr, 18), std::string("100.00-200.00") + std::string(5, '\0'));
    EXPECT_EQ(r.dpr[19], 0);
    EXPECT_EQ(r.isin[0], 0);
}

TEST_F(LdbTest, ContractEntriesAddRewriteAndDeleteTheSecurity)
{
    TextLog log;
    ContractSecurityImage e = Contract("4001", "ACME", "900");
    // With -2 as the third argument the security is added, and the symbol and series are logged
    // with "Added to LDB."
    EXPECT_EQ(db.UpdateContractData(4001, AsEntry(&e), -2, &log), 0);
    ldb_security_info r{};
    ASSERT_EQ(db.GetSecurityInfo(4001, &r), 0);
    EXPECT_EQ(log.all, "ACME XX Added to LDB.\n");

    // Not newer: nothing written or logged; newer: rewritten.
    log.all.clear();
    Put(e.regular_lot, "75");
    EXPECT_EQ(db.UpdateContractData(4001, AsEntry(&e), 0, &log), 0);
    EXPECT_EQ(log.all, "");
    Put(e.update_time, "901");
    // Time 901 is newer than 900, so the record is rewritten and takes lot 75.
    EXPECT_EQ(db.UpdateContractData(4001, AsEntry(&e), 0, &log), 0);
    ASSERT_EQ(db.GetSecurityInfo(4001, &r), 0);
    EXPECT_EQ(r.regular_lot, 75);
    EXPECT_EQ(log.all, "ACME XX Updated in LDB.\n");

    log.all.clear();
    e.delete_flag = 'Y';
    EXPECT_EQ(db.UpdateContractData(4001, AsEntry(&e), 0, &log), 0);
    EXPECT_NE(db.GetSecurityInfo(4001, &r), 0);
    EXPECT_EQ(log.all, "ACME XX Deleted from LDB.\n");

    // Gone since the look-up: the vanished record is said and the upload would go on.
    log.all.clear();
    e.delete_flag = 'N';
    // Passing 0 for a record that has since gone returns -2 and shows exactly one message box.
    EXPECT_EQ(db.UpdateContractData(4001, AsEntry(&e), 0, &log), -2);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error in reading Contract from database"}));
}

TEST_F(LdbTest, SpreadContractsFromMasterEntries)
{
    const auto entry = SpreadEntry(11, 12);
    // Flag 'N' adds 11/12 through UpdateContractData and 13/14 through RewriteSpdContractInfo; the
    // rewrite with 'Y' adds nothing.
    EXPECT_EQ(db.UpdateContractData(AsEntry(entry.data()), 'N'), 0);
    EXPECT_EQ(db.RewriteSpdContractInfo(AsEntry(SpreadEntry(13, 14).data()), 'N'), 0);
    EXPECT_EQ(db.RewriteSpdContractInfo(AsEntry(SpreadEntry(15, 16).data()), 'Y'), 0); // marked: nothing
    EXPECT_EQ(SpreadLegs(db), (std::vector<int32_t>{11, 12, 13, 14}));
    ldb_spread_contract_info out{};
    ASSERT_EQ(db.GetSpdContractInfo(11, 12, &out), 0);
    EXPECT_STREQ(out.leg1_symbol, "ACME");
    EXPECT_EQ(out.leg2_expiry, 2000);

    // A marked entry deletes through UpdateContractData, never through the rewrite.
    EXPECT_EQ(db.UpdateContractData(AsEntry(SpreadEntry(13, 14).data()), 'Y'), 0);
    EXPECT_NE(db.GetSpdContractInfo(13, 14, &out), 0);
    // A second delete of 13/14 finds nothing and returns -2.
    EXPECT_EQ(db.UpdateContractData(AsEntry(SpreadEntry(13, 14).data()), 'Y'), -2);
}

TEST_F(LdbTest, SpreadUpdateAddsRewritesAndDeletesByItsLegs)
{
    StoreSecurity(db, 21, "FUTSTK", "ACME", 500);
    ldb_spread_contract_info c{};
    c.leg1_token = 21;
    c.leg2_token = 22; // not in the security master
    SET_TEXT(c.leg1_symbol, "ACME");
    c.leg1_expiry = 1000;
    c.leg2_expiry = 2000;
    c.spread_figure = 5;
    // Flag 0 adds the spread. The test expects a spread figure of 1000 rather than the 5 passed
    // in, leg 1's figures taken from its security's lot (500), and a log line for the missing leg
    // 22.
    EXPECT_EQ(db.UpdtSpdInLDB(c, 0), 0);
    ldb_spread_contract_info out{};
    ASSERT_EQ(db.GetSpdContractInfo(21, 22, &out), 0);
    EXPECT_EQ(out.spread_figure, 1000);
    EXPECT_EQ(out.leg1_figures[0], 500); // the regular lot of leg 1
    EXPECT_NE(out.spread_name[0], 0);
    EXPECT_TRUE(Logged("Token in spread contract not found in contract master"));

    // A rewrite takes the new fields and keeps the legs' figures of the security master.
    c.spread_figure = 7;
    c.leg1_figures[0] = -1;
    // The rewrite keeps spread figure 7 but ignores leg1_figures[0] = -1, and it still leaves one
    // spread record.
    EXPECT_EQ(db.UpdtSpdInLDB(c, 0), 0);
    ASSERT_EQ(db.GetSpdContractInfo(21, 22, &out), 0);
    EXPECT_EQ(out.spread_figure, 7);
    EXPECT_EQ(out.leg1_figures[0], 500);
    EXPECT_EQ(SpreadLegs(db).size(), 2u);

    // Flag 1 deletes the spread; deleting again returns -2.
    EXPECT_EQ(db.UpdtSpdInLDB(c, 1), 0);
    EXPECT_NE(db.GetSpdContractInfo(21, 22, &out), 0);
    EXPECT_EQ(db.UpdtSpdInLDB(c, 1), -2); // nothing to delete
}

TEST_F(LdbTest, SecurityByContractKeyAndOneMarketTypeStatus)
{
    StoreSecurity(db, 31, "OPTSTK", "BETA", 10);
    StoreSecurity(db, 32, "OPTSTK", "DELTA", 10);
    ldb_security_key from{};
    SET_TEXT(from.instrument_name, "OPTSTK");
    SET_TEXT(from.symbol, "C");
    ldb_security_info out{};
    out.regular_lot = -5;
    // Finds the first security at or after OPTSTK/C: BETA sorts before C, so DELTA (32) is
    // returned. Only token, symbol and ticker_selection are copied.
    ASSERT_EQ(db.SecInfoExists(&from, &out), 0);
    EXPECT_EQ(out.token, 32);
    EXPECT_EQ(out.symbol[0], 'D');
    EXPECT_EQ(out.ticker_selection, 9);
    EXPECT_EQ(out.regular_lot, -5); // nothing else copied
    SET_TEXT(from.symbol, "E");
    // Nothing lies at or after OPTSTK/E, so the call returns 1.
    EXPECT_EQ(db.SecInfoExists(&from, &out), 1);

    // Inside the caller's transaction: book types choose the market type.
    const struct
    {
        int16_t book;
        int market;
    } cases[] = {{1, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 3}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(db.BeginTransaction(-1), 0);
        EXPECT_EQ(db.UpdateSecurityInfo(31, c.book, static_cast<int16_t>(10 + c.book)), 0) << c.book;
        ASSERT_EQ(db.EndTransaction(-1), 0);
        ldb_security_info r{};
        ASSERT_EQ(db.GetSecurityInfo(31, &r), 0);
        EXPECT_EQ(r.market[c.market].status, 10 + c.book) << c.book;
    }
    ASSERT_EQ(db.BeginTransaction(-1), 0);
    // An unknown token gives 1; book type 9 matches no market, yet the record is rewritten and 0
    // returned.
    EXPECT_EQ(db.UpdateSecurityInfo(99, 1, 1), 1);
    EXPECT_EQ(db.UpdateSecurityInfo(31, 9, 1), 0); // rewritten unchanged
    ASSERT_EQ(db.EndTransaction(-1), 0);
}

} // namespace kzt_contract_master_test
