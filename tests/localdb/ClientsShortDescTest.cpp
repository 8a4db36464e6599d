// Short descriptors: look-ups by name, token and (qualifier, token), prefix lists, the session's
// list kept in step with the writers, and the clean-up against the security master.
#include "LdbFixture.h"

namespace kzt_clients_short_desc_test {

namespace
{
// Collects the descriptions in list order so whole lists can be compared.
std::vector<std::string> Texts(const LdbList<ldb_shortdescriptor_info>& list)
{
    std::vector<std::string> out;
    for (const auto& d : list)
        out.emplace_back(d->description);
    return out;
}
} // namespace

class ClientsShortDescTest : public LdbTest
{
protected:
    // The session callbacks record each added description as "+text" and each removed one as
    // "-text" in combo, so tests can check the order of notifications. TearDown installs an empty
    // session again before the fixture goes away.
    void SetUp() override
    {
        LdbTest::SetUp();
        LdbClientSession s;
        s.shortDescAdded = [this](const std::string& t) { combo.push_back("+" + t); };
        s.shortDescRemoved = [this](const std::string& t) { combo.push_back("-" + t); };
        SetLdbClientSession(s);
    }

    void TearDown() override
    {
        SetLdbClientSession(LdbClientSession{});
        LdbTest::TearDown();
    }

    // Writes a security into the shared database (slot -1) in its own locked transaction. Its
    // regular lot of 99 lets a test see whether that field is handed out.
    void Security(int32_t token, const char* symbol)
    {
        ldb_security_info r{};
        r.token = token;
        SET_TEXT(r.instrument_name, "EQUITY");
        SET_TEXT(r.symbol, symbol);
        SET_TEXT(r.series, "EQ");
        r.expiry_date = 11;
        r.strike_price = -1;
        SET_TEXT(r.option_type, "XX");
        r.regular_lot = 99;
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_SECURITY, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_SECURITY, &r), 0);
        ASSERT_EQ(t->TrEnd(), 0);
    }

    void Describe(int16_t dbIndex, uint32_t token, const char* text, int16_t qualifier = 0)
    {
        ASSERT_EQ(db.AddOrRewriteSecDes(qualifier, token, text, dbIndex), 0);
    }

    std::vector<std::string> combo;
};

TEST_F(ClientsShortDescTest, EachMarketHasItsOwnShortNames)
{
    Describe(1, 5, "RELI");
    ldb_shortdescriptor_info out{};
    char key[16] = "RELI";
    // A descriptor written in database 1 is not found in database 0.
    EXPECT_EQ(db.GetShortInfoShort(key, &out, 0), -2);
    EXPECT_EQ(db.GetShortInfoShort(key, &out, 1), 0);
    EXPECT_EQ(out.token, 5);
    EXPECT_EQ(db.GetShortInfoTok(5, &out, 1), 0);
    EXPECT_STREQ(out.description, "RELI");
    EXPECT_EQ(db.GetShortInfoRec(0, 5, &out, 1), 0);
    // Qualifier 1 with token 5 misses, because the stored qualifier is 0.
    EXPECT_EQ(db.GetShortInfoRec(1, 5, &out, 1), -2);
    EXPECT_EQ(db.ShortDescExists("RELI", 0, 1), 0);
    // A match on either the text or the token gives 0: "NONE" with token 5 is found by its token,
    // while with token 6 neither matches.
    EXPECT_EQ(db.ShortDescExists("NONE", 5, 1), 0);
    EXPECT_EQ(db.ShortDescExists("NONE", 6, 1), -2);
}

TEST_F(ClientsShortDescTest, PrefixListIsByteForByteInTextOrder)
{
    // The texts test byte order. '_' sorts above the uppercase letters, so "A_C" follows "ABX";
    // "ab" follows every uppercase text; "AC" starts with A but not with AB.
    for (const auto& [token, text] : std::vector<std::pair<uint32_t, const char*>>{
             {1, "ABX"}, {2, "AB"}, {3, "ABC"}, {4, "B"}, {5, "ab"}, {6, "A_C"}, {7, "AC"}})
        Describe(0, token, text);
    struct Case
    {
        const char* prefix;
        std::vector<std::string> expected;
        int16_t result;
    } cases[] = {
        {"AB", {"AB", "ABC", "ABX"}, 1},
        {"A_", {"A_C"}, 1},
        {"a", {"ab"}, 1},
        {"Z", {}, 5},
        {"AD", {}, 5},
    };
    // Each prefix is copied into a zeroed 16-byte key; a match returns 1 and no match returns 5.
    // "a" finds only "ab", so there is no case folding, and "AD" falls between "AC" and "B".
    for (const Case& c : cases)
    {
        LdbList<ldb_shortdescriptor_info> list;
        char key[16] = {};
        std::memcpy(key, c.prefix, std::strlen(c.prefix));
        EXPECT_EQ(db.GetSDInfo(key, list, 0), c.result) << c.prefix;
        EXPECT_EQ(Texts(list), c.expected) << c.prefix;
    }
    LdbList<ldb_shortdescriptor_info> all;
    EXPECT_EQ(db.GetAllShortDesc(all, 0), 0);
    EXPECT_EQ(all.size(), 7u);
    // Database 1 holds no descriptors, so the call returns -2.
    EXPECT_EQ(db.GetAllShortDesc(all, 1), -2);
}

TEST_F(ClientsShortDescTest, NamesOfSeveralSecuritiesStayAlignedWithThem)
{
    Describe(0, 20, "SECOND");
    ldb_security_info a{}, b{}, c{};
    a.token = 10;
    b.token = 20;
    c.token = 30;
    std::vector<const ldb_security_info*> secs{&a, &b, &c};
    std::vector<std::string> names;
    // One name per security, in input order: empty for tokens 10 and 30, which have no descriptor.
    // The call returns -2 although one name was found.
    EXPECT_EQ(db.GetMultipleSDName(secs, names, 0, 0), -2);
    EXPECT_EQ(names, (std::vector<std::string>{"", "SECOND", ""}));
}

TEST_F(ClientsShortDescTest, RewriteAndDeleteKeepTheSessionListInStep)
{
    Describe(0, 5, "OLD");
    // Rewriting token 5 returns 6; the session sees -OLD then +NEW, and the old text can no longer
    // be found.
    EXPECT_EQ(db.AddOrRewriteSecDes(0, 5, "NEW", 0), 6);
    ldb_shortdescriptor_info out{};
    EXPECT_EQ(db.GetShortInfoTok(5, &out, 0), 0);
    EXPECT_STREQ(out.description, "NEW");
    EXPECT_EQ(db.GetShortInfoShort("OLD", &out, 0), -2);
    EXPECT_EQ(db.DeleteLDBSecDes(0, 5, 0), 0);
    // A second delete of the same descriptor returns 5.
    EXPECT_EQ(db.DeleteLDBSecDes(0, 5, 0), 5);
    EXPECT_EQ(combo, (std::vector<std::string>{"+OLD", "-OLD", "+NEW", "-NEW"}));
    // Longer than the field: kept to 15 characters and terminated.
    EXPECT_EQ(db.AddOrRewriteSecDes(0, 6, "ABCDEFGHIJKLMNOPQRST", 0), 0);
    EXPECT_EQ(db.GetShortInfoTok(6, &out, 0), 0);
    EXPECT_EQ(std::string(out.description), "ABCDEFGHIJKLMNO");
}

TEST_F(ClientsShortDescTest, SecuritiesThatAreGoneAreSkippedAndCleanedUp)
{
    // Tokens 5 and 7 get securities; descriptor 6 has none.
    Security(5, "RELVANTO");
    Security(7, "TBZ");
    Describe(1, 5, "REL");
    Describe(1, 6, "GONE");
    Describe(1, 7, "T", 3);

    LdbList<ldb_security_info> secs;
    LdbList<ldb_shortdescriptor_info> descs;
    // Each descriptor is paired with its security, and token 6 is skipped. The return is 1, and
    // the second security comes back with its option type but a regular lot of 0.
    EXPECT_EQ(db.GetAllSD(secs, descs, 1), 1);
    ASSERT_EQ(secs.size(), 2u);
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_EQ(secs[0]->token, 5);
    EXPECT_STREQ(secs[0]->symbol, "RELVANTO");
    EXPECT_STREQ(secs[1]->option_type, "XX");
    EXPECT_EQ(secs[1]->regular_lot, 0); // not handed out
    EXPECT_STREQ(descs[1]->description, "T");
    EXPECT_EQ(descs[1]->qualifier, 3);

    // Descriptors whose token has no security are removed, so GONE goes.
    EXPECT_EQ(db.UpdateShortDescriptorRecord(1), 0);
    LdbList<ldb_shortdescriptor_info> left;
    db.GetAllShortDesc(left, 1);
    EXPECT_EQ(Texts(left), (std::vector<std::string>{"REL", "T"}));

    // With no securities at all nothing tells which descriptors are stale: all are kept.
    Describe(0, 5, "X");
    kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
    ASSERT_EQ(t->TrBegin("empty"), 0);
    ASSERT_EQ(t->RecLock(ldb::LDB_SECURITY, 'w'), 0);
    // Inside a write-locked transaction, InitFile empties the security file before database 0 is
    // cleaned up.
    ASSERT_EQ(t->InitFile(1), 0);
    ASSERT_EQ(t->TrEnd(), 0);
    EXPECT_EQ(db.UpdateShortDescriptorRecord(0), 0);
    LdbList<ldb_shortdescriptor_info> kept;
    EXPECT_EQ(db.GetAllShortDesc(kept, 0), 0);
    EXPECT_EQ(Texts(kept), (std::vector<std::string>{"X"}));
    LdbList<ldb_security_info> noSecs;
    // Database 0 again returns 1: it has a descriptor but no security for it.
    EXPECT_EQ(db.GetAllSD(noSecs, descs, 0), 1); // a descriptor, no security for it
}

} // namespace kzt_clients_short_desc_test
