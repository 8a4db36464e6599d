// Security status changes, contract validation, indicators, look-ups and lists.
#include "core/UtilTime.h"
#include "BoundedWait.h"
#include "LdbFixture.h"
#include "MarketDataTestUtil.h"

#include <thread>

namespace kzt_sec_status_test {

namespace
{
// A capital-market style security with no expiry or strike (-1), whose first market has status 1
// and eligibility '1'.
ldb_security_info Sec(int32_t token, const char* symbol, const char* series = "EQ", int16_t qualifier = 0)
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, "EQUITY");
    SET_TEXT(r.symbol, symbol);
    SET_TEXT(r.series, series);
    SET_TEXT(r.option_type, "XX");
    r.expiry_date = -1;
    r.strike_price = -1;
    r.contract_qualifier = qualifier;
    r.market[0].status = 1;
    r.market[0].eligibility = '1';
    return r;
}

// Contract key copied field by field from the record, the text fields whole.
ldb_security_key Contract(const ldb_security_info& r)
{
    ldb_security_key k{};
    std::memcpy(k.instrument_name, r.instrument_name, sizeof k.instrument_name);
    std::memcpy(k.symbol, r.symbol, sizeof k.symbol);
    std::memcpy(k.series, r.series, sizeof k.series);
    std::memcpy(k.option_type, r.option_type, sizeof k.option_type);
    k.expiry_date = r.expiry_date;
    k.strike_price = r.strike_price;
    k.contract_qualifier = r.contract_qualifier;
    return k;
}

// Today's date as a host date value, taken through its text form; the tests step one day with
// 86400.
int32_t HostToday()
{
    char date[16] = {};
    UtilTime::FormatHostDate(0, date);
    return static_cast<int32_t>(UtilTime::ParseHostDateText(date));
}
} // namespace

class SecTest : public LdbTest
{
protected:
    // UpdtSecInLDB with 0 stores the security; with 1 it deletes it, as
    // SearchDataWalksAWholeTableOnceAndKeepsNoLock does.
    void Store(const ldb_security_info& r) { ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0); }

    // Inserts a raw record the operations under test only read.
    void Insert(int16_t dbIndex, int recordType, const void* record)
    {
        kz::recordstore::Task* t = db.GetDBSlot(dbIndex)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(recordType, 'w'), 0);
        ASSERT_EQ(t->FillNew(recordType, record), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        // The record lock is freed after the commit, so the operation under test can take it.
        t->RecFree(recordType);
    }

    int16_t Status(int32_t token)
    {
        ldb_security_info r{};
        EXPECT_EQ(db.GetSecurityInfo(token, &r), 0);
        return r.market[0].status;
    }
};

TEST_F(SecTest, MarketOpenChangesOnlyThatMarketsOwnTokens)
{
    for (int32_t t : {5, 26500, 27500, 150001, 160000, 800000})
        Store(Sec(t, ("S" + std::to_string(t)).c_str()));
    // Market 2 opening sets status 2 on tokens 150001 and 160000 only.
    EXPECT_EQ(db.MakeAllLDBSecStat(2, 1), 1);
    for (auto [t, want] : {std::pair{5, 1}, {26500, 1}, {27500, 1}, {150001, 2}, {160000, 2}, {800000, 1}})
        EXPECT_EQ(Status(t), want) << t;
    // Market 3 opening then sets tokens 5, 27500 and 800000 to 3; 26500 stays 1, and the market-2
    // tokens keep 2.
    EXPECT_EQ(db.MakeAllLDBSecStat(3, 0), 1);
    for (auto [t, want] : {std::pair{5, 3}, {26500, 1}, {27500, 3}, {150001, 2}, {160000, 2}, {800000, 3}})
        EXPECT_EQ(Status(t), want) << t;
}

TEST_F(SecTest, ValidationFindsTheGreatestQualifierNotAboveTheOneAsked)
{
    Store(Sec(10, "ABC", "EQ", 0));
    Store(Sec(11, "ABC", "EQ", 5));
    Store(Sec(12, "ABD", "EQ", 0));
    struct Case
    {
        int16_t qualifier;
        int16_t result;
        int32_t token;
    } cases[] = {{150, 0, 11}, {-1, 0, 11}, {5, 0, 11}, {4, 0, 10}, {0, 0, 10}};
    for (const auto& c : cases)
    {
        ldb_security_key k = Contract(Sec(0, "ABC"));
        k.contract_qualifier = c.qualifier;
        ldb_security_info out{};
        EXPECT_EQ(db.IsValidSecurity(k, &out), c.result) << c.qualifier;
        EXPECT_EQ(out.token, c.token) << c.qualifier;
    }
    // The nearest smaller key is another symbol: not that contract, output untouched.
    ldb_security_key other = Contract(Sec(0, "ABE"));
    ldb_security_info out{};
    out.token = 777;
    EXPECT_EQ(db.IsValidSecurity(other, &out), -2);
    EXPECT_EQ(out.token, 777);
    // LDBSecurityStatusInfo also answers -2 but clears the output's token to 0.
    EXPECT_EQ(db.LDBSecurityStatusInfo(&other, &out), -2);
    EXPECT_EQ(out.token, 0);
    // GetSecurityStatus answers 0 with the nearest record, token 12 of ABD.
    EXPECT_EQ(db.GetSecurityStatus(&other, &out), 0);
    EXPECT_EQ(out.token, 12);
}

TEST_F(SecTest, IndicatorsFollowTheExDateAndCodes)
{
    const int32_t today = HostToday();
    struct Case
    {
        int32_t exDate;
        char intDiv, rightsBonus;
        const char* four;
        const char* eight;
    } cases[] = {
        {today + 86400, '2', '1', "C*  ", "CD CR   "},
        {today, '3', '0', "X*  ", "X*      "},
        {today, '0', '3', "X*  ", "   XR XB"},
        {today + 86400, '1', '0', "CI  ", "CI      "},
        {today - 86400, '2', '2', "    ", "        "},
        {0, '2', '2', "    ", "        "},
        {today, '1', '2', "X*  ", "XI    XB"},
        {today, '0', '1', "XR  ", "   XR   "},
        {today + 86400, '0', '2', "CB  ", "      CB"},
    };
    int32_t token = 100;
    for (const auto& c : cases)
    {
        ldb_security_info r = Sec(token, ("I" + std::to_string(token)).c_str());
        r.ex_date = c.exDate;
        r.int_div_code = c.intDiv;
        r.rights_bonus_code = c.rightsBonus;
        Store(r);
        char four[5] = "????";
        char eight[9] = "????????";
        EXPECT_EQ(db.GetSecurityIndicator(token, four), 0);
        EXPECT_EQ(db.GetAllSecurityIndicator(token, eight), 0);
        EXPECT_STREQ(four, c.four) << token;
        EXPECT_STREQ(eight, c.eight) << token;
        ++token;
    }
    char four[5] = "????";
    // An unknown token answers -2 and leaves the buffer as it was.
    EXPECT_EQ(db.GetSecurityIndicator(999, four), -2);
    EXPECT_STREQ(four, "????");
}

TEST_F(SecTest, StatusChangeOpensTheSecurityAndPricesAtTheOpenRows)
{
    Store(Sec(20, "ABC"));
    ldb_order_info borrow{};
    borrow.order_no = 1;
    borrow.marker = 1;
    borrow.side = 1;
    borrow.book_group = 1;
    borrow.price_kind = '1';
    SET_TEXT(borrow.symbol, "ABC");
    SET_TEXT(borrow.series, "EQ");
    SET_TEXT(borrow.account, "A1");
    ldb_order_info lend = borrow;
    lend.order_no = 2;
    lend.side = 2;
    ldb_order_info limit = borrow;
    limit.order_no = 3;
    limit.price_kind = '0';
    limit.price = -900;
    ldb_order_info otherSeries = borrow;
    otherSeries.order_no = 4;
    SET_TEXT(otherSeries.series, "BE");
    for (const auto* r : {&borrow, &lend, &limit, &otherSeries})
        Insert(0, ldb::LDB_ORDER_TRADE, r);
    // Key 8065 of the first row: symbol, series, account, side, order number, trade number, marker.
    unsigned char key[44] = {};
    std::memcpy(key, "ABC", 3);
    std::memcpy(key + 11, "EQ", 2);
    std::memcpy(key + 14, "A1", 2);
    const int16_t side = 1;
    const double number = 1;
    const int16_t marker = 1;
    std::memcpy(key + 26, &side, 2);
    std::memcpy(key + 28, &number, 8);
    std::memcpy(key + 40, &marker, 2);
    // The status becomes 2. The buy-side row at market price is set to -10050 at a limit price,
    // and the sell-side row to +10050. The limit row keeps -900, and the row of another series
    // keeps its market price.
    db.ChangeCMSecurityStatus(Contract(Sec(0, "ABC")), key, 10050, 0);
    EXPECT_EQ(Status(20), 2);
    kz::recordstore::Task* t = db.GetDBSlot(0)->task;
    std::map<double, ldb_order_info> rows;
    for (int st = t->RecFirst(ldb::LDB_ORDER_TRADE); st == 0; st = t->RecNext())
    {
        ldb_order_info r{};
        t->RecRead(&r);
        rows[r.order_no] = r;
    }
    EXPECT_EQ(rows[1].price, -10050);
    EXPECT_EQ(rows[1].price_kind, '0');
    EXPECT_EQ(rows[2].price, 10050);
    EXPECT_EQ(rows[3].price, -900);
    EXPECT_EQ(rows[4].price_kind, '1');
}

TEST_F(SecTest, LookUpsAnswerTheirOwnNotFoundValues)
{
    ldb_security_info a = Sec(30, "ABC");
    a.asset_token = 31;
    Store(a);
    ldb_security_info out{};
    // A missing token answers 1 here, where most other look-ups answer -2.
    EXPECT_EQ(db.GetSecInfo(99, &out), 1);
    EXPECT_EQ(db.GetSecInfo(30, &out), 0);
    EXPECT_EQ(out.ticker_selection, 15); // a new security is shown in every ticker
    int32_t token = 55;
    ldb_symbol_series_key none{};
    SET_TEXT(none.symbol, "ZZZ");
    // A missing symbol answers -2 and sets the token to 0.
    EXPECT_EQ(db.GetTokenNo(none, &token), -2);
    EXPECT_EQ(token, 0);
    ldb_symbol_series_key abc{};
    SET_TEXT(abc.symbol, "ABC");
    SET_TEXT(abc.series, "EQ");
    EXPECT_EQ(db.GetTokenNo(abc, &token), 0);
    EXPECT_EQ(token, 30);
    // Token 30 answers -1 for market 2 and 0 for market 1, and the asset token 31, which is no
    // security, answers -2.
    EXPECT_EQ(db.IsSecurityValid(30, 2), -1);
    EXPECT_EQ(db.IsSecurityValid(30, 1), 0);
    EXPECT_EQ(db.IsSecurityValid(31, 0), -2);
    EXPECT_EQ(db.GetTickerSelection(30), 15);

    ldb_market_info m{};
    m.last_traded_price = 1234;
    // With no market picture stored for asset 31, the call answers -2 but fills token 31 and book
    // type 1, and leaves the last traded price as it was.
    EXPECT_EQ(db.GetAssetTokenWithLTP(30, &m), -2);
    EXPECT_EQ(m.token, 31);
    EXPECT_EQ(m.book_type, 1);
    EXPECT_EQ(m.last_traded_price, 1234);
    ldb_market_info stored{};
    stored.token = 31;
    stored.book_type = 1;
    stored.last_traded_price = 4321;
    Insert(-1, ldb::LDB_MARKET_INFO, &stored);
    EXPECT_EQ(db.GetAssetTokenWithLTP(30, &m), 0);
    EXPECT_EQ(m.last_traded_price, 4321);
    ldb_market_info picture{};
    EXPECT_EQ(db.GetMarketInfo(31, &picture), 0);
    EXPECT_EQ(picture.last_traded_price, 4321);
}

TEST_F(SecTest, SymbolCheckAndUpdateTimeSeeTheMarketByToken)
{
    ldb_security_info cm = Sec(40, "CMONLY");
    cm.update_time = 100;
    ldb_security_info lend = Sec(150010, "LEND", "LB");
    lend.update_time = 200;
    Store(cm);
    Store(lend);
    ldb_symbol_series_key k{};
    SET_TEXT(k.symbol, "CMONLY");
    // A symbol held only under a capital-market token answers -1, a lending one 0, and an unknown
    // one 1.
    EXPECT_EQ(db.CheckSymbolInLDB(k), -1);
    SET_TEXT(k.symbol, "LEND");
    EXPECT_EQ(db.CheckSymbolInLDB(k), 0);
    SET_TEXT(k.symbol, "ZZZ");
    EXPECT_EQ(db.CheckSymbolInLDB(k), 1);
    EXPECT_EQ(db.GetSecUpdateTime(0), 100u);
    EXPECT_EQ(db.GetSecUpdateTime(1), 200u);
    ldb_security_info newer = Sec(41, "CM2");
    newer.update_time = 300;
    Store(newer);
    // A newer capital-market security does not hide the lending market's newest one (an answer
    // of 0 would send the logon to the backup restore).
    EXPECT_EQ(db.GetSecUpdateTime(1), 200u);
    EXPECT_EQ(db.GetSecUpdateTime(0), 300u);
}

TEST_F(SecTest, NamePrefixIsLiteralAndCaseSensitive)
{
    // The names sort by bytes, so '%' (0x25) comes before 'X' (0x58) and 'X' before '_' (0x5F).
    // That order is the one expected for the prefix "ABC".
    const char* names[] = {"ABC%LTD", "ABCXLTD", "ABC_CO", "abcLOW", "ABD"};
    int32_t token = 50;
    for (const char* n : names)
    {
        ldb_security_info r = Sec(token, ("N" + std::to_string(token)).c_str());
        SET_TEXT(r.company_name, n);
        Store(r);
        ++token;
    }
    struct Case
    {
        const char* prefix;
        int16_t result;
        std::vector<std::string> names;
    } cases[] = {{"ABC%", 0, {"ABC%LTD"}},
                 {"ABC_", 0, {"ABC_CO"}},
                 {"ABC", 0, {"ABC%LTD", "ABCXLTD", "ABC_CO"}},
                 {"abc", 0, {"abcLOW"}},
                 {"ABCA", 0, {}},
                 {"zzz", -2, {}}};
    for (const auto& c : cases)
    {
        LdbList<ldb_security_info> out;
        EXPECT_EQ(db.GetMultipleSecurity(c.prefix, out), c.result) << c.prefix;
        std::vector<std::string> got;
        for (const auto& e : out)
            got.emplace_back(e->company_name);
        EXPECT_EQ(got, c.names) << c.prefix;
    }
}

TEST_F(SecTest, SelectionFiltersSeriesAndOptionTypeWildcards)
{
    Store(Sec(60, "ABC", "EQ"));
    Store(Sec(61, "ABC", "BE"));
    Store(Sec(62, "ABD", "EQ"));
    ldb_security_key sel{};
    SET_TEXT(sel.symbol, "ABC");
    // "XX" matches any series and any option type; results come in key order, so BE (61) comes
    // before EQ (60).
    SET_TEXT(sel.series, "XX");
    SET_TEXT(sel.option_type, "XX");
    LdbList<ldb_security_info> out;
    EXPECT_EQ(db.GetMultipleSecBySelection(sel, out), 0);
    std::vector<int32_t> tokens;
    for (const auto& e : out)
        tokens.push_back(e->token);
    EXPECT_EQ(tokens, (std::vector<int32_t>{61, 60}));
    SET_TEXT(sel.series, "EQ");
    out.clear();
    EXPECT_EQ(db.GetMultipleSecBySelection(sel, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->token, 60);
}

TEST_F(SecTest, SearchDataHoldsEachSymbolOnceAndDistinctExpiries)
{
    ldb_security_info a = Sec(5, "CMA", "EQ");
    ldb_security_info b = Sec(6, "CMA", "BE");
    ldb_security_info c = Sec(150001, "LA", "L1");
    c.expiry_date = 1000000000;
    ldb_security_info d = Sec(150002, "LA", "L2");
    d.expiry_date = 1000000000;
    ldb_security_info e = Sec(150003, "LB", "L1");
    e.expiry_date = 0;
    ldb_security_info f = Sec(150004, "LC", "L1");
    f.expiry_date = 900000000;
    for (const auto* r : {&a, &b, &c, &d, &e, &f})
        Store(*r);
    LdbTextMap cm, lending;
    // Tokens below the limit of 150001 fill the capital-market map and the others the lending map,
    // each symbol once. Expiries 0 and -1 are not counted, so the distinct dates are 900000000 and
    // 1000000000, in ascending order.
    EXPECT_EQ(db.PrepareSearchData(cm, lending, 150001), 0);
    EXPECT_EQ(cm, (LdbTextMap{{"CMA", "CMA"}}));
    EXPECT_EQ(lending, (LdbTextMap{{"LA", "LA"}, {"LB", "LB"}, {"LC", "LC"}}));
    const auto dates = db.ExpiryDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_LT(dates[0], dates[1]);
    uint16_t year = 0, date[3] = {}, time[4] = {};
    UtilTime::SplitHostTime(900000000, &year, date, time);
    EXPECT_EQ(dates[0], (ExpiryDate{year, date[1], date[2]}));
}

// The session's symbol lists come from one walk over the whole table: every security on both
// sides of the token limit is read, a table another window holds locked answers -3, and the walk
// leaves no lock behind (a writer gets its lock at once afterwards). An empty table answers -2
// and keeps the expiry dates found before.
TEST_F(SecTest, SearchDataWalksAWholeTableOnceAndKeepsNoLock)
{
    constexpr int kEach = 600;
    LdbTextMap wantCm, wantLending;
    for (int i = 0; i < kEach; ++i)
    {
        const std::string c = "C" + std::to_string(i);
        Store(Sec(i + 1, c.c_str()));
        wantCm[c] = c;
        // 600 lending securities share 250 symbols and 5 expiry dates, so the duplicates must
        // collapse.
        const std::string l = "L" + std::to_string(i % 250);
        ldb_security_info r = Sec(150001 + i, l.c_str(), "L1");
        r.expiry_date = 1000000000 + (i % 5) * 86400;
        Store(r);
        wantLending[l] = l;
    }
    LdbTextMap cm, lending;
    EXPECT_EQ(db.PrepareSearchData(cm, lending, 150001), 0);
    EXPECT_EQ(cm, wantCm);
    EXPECT_EQ(lending, wantLending);
    EXPECT_EQ(db.ExpiryDates().size(), 5u);
    {
        MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_SECURITY);
        ASSERT_TRUE(hold.Locked());
        LdbTextMap c2, l2;
        EXPECT_EQ(db.PrepareSearchData(c2, l2, 150001), -3);
    }
    {
        MarketDataLockHolder writer(db, [this] { return OpenCommon(); }, ldb::LDB_SECURITY);
        EXPECT_TRUE(writer.Locked());
    }
    // Every security is deleted, so the next call finds an empty table.
    for (int i = 0; i < kEach; ++i)
    {
        ldb_security_info gone{};
        ASSERT_EQ(db.GetSecurityInfo(i + 1, &gone), 0);
        ASSERT_EQ(db.UpdtSecInLDB(gone, 1), 0);
        ASSERT_EQ(db.GetSecurityInfo(150001 + i, &gone), 0);
        ASSERT_EQ(db.UpdtSecInLDB(gone, 1), 0);
    }
    LdbTextMap none, noneEither;
    EXPECT_EQ(db.PrepareSearchData(none, noneEither, 150001), -2);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(db.ExpiryDates().size(), 5u);
}

TEST_F(SecTest, PortfolioListSkipsMissingTokensAndFreesItsLocks)
{
    Store(Sec(70, "P1"));
    Store(Sec(72, "P3"));
    for (uint32_t token : {70u, 71u, 72u})
    {
        ldb_portf_info p{};
        SET_TEXT(p.name, "MINE");
        p.type = 'U';
        p.token = token;
        // Market types 1, 2 and 3 follow the tokens 70, 71 and 72; token 71 has no security and is
        // skipped, so the last entry listed has market type 3.
        p.market_type = static_cast<int16_t>(token - 69);
        Insert(0, ldb::LDB_PORTFOLIO, &p);
    }
    char name[12] = "MINE";
    LdbList<ldb_security_info> secs;
    LdbList<ldb_portf_info> entries;
    // The last portfolio of the key: listed whole, so 0.
    EXPECT_EQ(db.GetMultipleSecByPorf(name, secs, name, entries, 0), 0);
    ASSERT_EQ(secs.size(), 2u);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(secs[1]->token, 72);
    EXPECT_EQ(entries[1]->market_type, 3);

    // Another thread holds the portfolio records: the list is refused and gives back the
    // security lock it had taken, so a writer of securities is not held up.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        // Signalled whatever happens: an assertion leaving the thread early would leave the test
        // waiting for a lock that is never taken.
        EXPECT_EQ(OpenIdv(0), 0);
        db.BeginTransaction(0);
        EXPECT_EQ(db.LDBRecLock(ldb::LDB_PORTFOLIO, "w", 0), 0);
        stage = 1;
        LdbWaitUntil([&] { return stage == 2; }, "the test to let the lock holder go");
        db.AbortTransaction(0);
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return stage == 1; }, "the lock holder to take its lock");
    secs.clear();
    entries.clear();
    EXPECT_EQ(db.GetMultipleSecByPorf(name, secs, name, entries, 0), -3);
    EXPECT_TRUE(secs.empty());
    // The writer of securities is only reached while the holder still keeps the portfolio lock, so
    // its success shows the list gave back its security lock.
    std::thread writer([&] {
        ASSERT_EQ(OpenCommon(), 0);
        EXPECT_EQ(db.UpdtSecInLDB(Sec(73, "P4"), 0), 0);
        db.CloseThreadDatabases();
    });
    writer.join();
    // Stage 2 is set only after the writer has joined, so the holder keeps its lock through the
    // write.
    stage = 2;
    holder.join();
}


// The store's listing check between messages of its write group follows another thread's master
// update at once: a security listed there is taken, one taken out there is refused.
TEST_F(SecTest, ListingCheckFollowsAnotherThreadsMasterUpdates)
{
    // Runs the master update on a thread connection of its own and joins, so the update is
    // finished before the next check.
    const auto elsewhere = [this](const ldb_security_info& r, int16_t deleteFlag) {
        std::thread other([&] {
            ASSERT_EQ(OpenCommon(), 0);
            EXPECT_EQ(db.UpdtSecInLDB(r, deleteFlag), 0);
            db.CloseThreadDatabases();
        });
        other.join();
    };
    // Each commit of the write group closes one message; the checks after it must see the other
    // thread's change.
    const auto messageDone = [this] {
        ASSERT_EQ(db.CommitWriteGroup(-1), 0);
    };
    ASSERT_EQ(db.BeginWriteGroup(-1), 0);
    // Each round lists security 40 and then takes it out again, so both changes are checked twice.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(db.IsSecurityValid(40), -2) << round;
        EXPECT_EQ(db.IsSecurityValid(40, 1), -2) << round;
        messageDone();
        elsewhere(Sec(40, "LISTED"), 0);
        EXPECT_EQ(db.IsSecurityValid(40), 0) << round;
        EXPECT_EQ(db.IsSecurityValid(40, 1), 0) << round;
        messageDone();
        elsewhere(Sec(40, "LISTED"), 1);
    }
    ASSERT_EQ(db.EndWriteGroup(-1), 0);
    // After the group ends, the security deleted in the last round is still refused.
    EXPECT_EQ(db.IsSecurityValid(40), -2);
}

} // namespace kzt_sec_status_test
