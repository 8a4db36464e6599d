// Portfolios as the security list uses them: saving over a stored portfolio, listing names and
// securities, and the exchange's download, whose deletions touch only the security they name.
#include "LdbFixture.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kzt_local_db_portfolio_test {

namespace
{
// One 20-byte entry of the host's portfolio reply: blank-padded name, big-endian token and
// update time, delete flag.
void PfReplyEntry(std::vector<unsigned char>& buf, const char* name, uint32_t token, uint32_t time, char flag)
{
    unsigned char e[20] = {};
    std::memset(e, ' ', 10);
    std::memcpy(e, name, strnlen(name, 10));
    for (int i = 0; i < 4; ++i)
    {
        e[10 + i] = static_cast<unsigned char>(token >> (24 - 8 * i));
        e[14 + i] = static_cast<unsigned char>(time >> (24 - 8 * i));
    }
    e[18] = static_cast<unsigned char>(flag);
    buf.insert(buf.end(), e, e + 20);
}

ldb_portf_info PfRecord(const char* name, char type, uint32_t token, int16_t marketType, uint32_t time = 0)
{
    ldb_portf_info r{};
    SET_TEXT(r.name, name);
    r.type = type;
    r.token = token;
    r.market_type = marketType;
    r.update_time = time;
    return r;
}

ldb_security_info PfSecurity(int32_t token, const char* symbol)
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, "EQUITY");
    SET_TEXT(r.symbol, symbol);
    SET_TEXT(r.series, "EQ");
    SET_TEXT(r.option_type, "XX");
    r.expiry_date = -1;
    r.strike_price = -1;
    return r;
}

// (name, token) -> (type, market type, update time): a record's whole content.
using PfTable = std::map<std::pair<std::string, uint32_t>, std::tuple<char, int16_t, uint32_t>>;
} // namespace

class LocalDbPortfolioTest : public LdbTest
{
protected:
    void Add(const ldb_portf_info& r, int16_t dbIndex = 1) { ASSERT_EQ(db.AddPortfRecord(&r, dbIndex), 0); }

    int16_t Reply(const std::vector<unsigned char>& buf)
    {
        return db.OnPortfResponce(static_cast<int32_t>(buf.size() / 20), buf.data(), buf.size(), 1);
    }

    // Every stored record of the database, read through the portfolio records' own key.
    PfTable Stored(int16_t dbIndex = 1)
    {
        PfTable t;
        std::vector<std::string> names;
        db.ReadMultiplePortfName(nullptr, names, dbIndex);
        for (const std::string& n : names)
        {
            std::vector<const ldb_portf_info*> list;
            db.ReadMultiplePortf(n.c_str(), list, dbIndex);
            for (const ldb_portf_info* p : list)
            {
                t[{p->name, p->token}] = {p->type, p->market_type, p->update_time};
                delete p;
            }
        }
        return t;
    }
};

// What the security list reads as success (0) must come back whatever the portfolio's place in
// name order: the last portfolio's walks end at the key's end, the others at the next name.
TEST_F(LocalDbPortfolioTest, SecurityListSaveRoundTripSucceedsAtEveryPlaceInNameOrder)
{
    ASSERT_EQ(db.UpdtSecInLDB(PfSecurity(70, "AAA"), 0), 0);
    ASSERT_EQ(db.UpdtSecInLDB(PfSecurity(71, "BBB"), 0), 0);
    for (const char* other : {"AA", "MM", "ZZ"})
        Add(PfRecord(other, 'U', 70, 1), 0);

    for (const char* name : {"A", "MA", "ZZZ"})
    {
        SCOPED_TRACE(name);
        Add(PfRecord(name, 'U', 70, 2), 0);
        Add(PfRecord(name, 'U', 71, 3), 0);

        ldb_portf_info first{};
        EXPECT_EQ(db.PortfolioExists(name, &first, 0), 0);
        EXPECT_EQ(first.type, 'U');

        std::vector<std::string> names;
        EXPECT_EQ(db.ReadMultiplePortfName(nullptr, names, 0), 0);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());

        LdbList<ldb_security_info> secs;
        LdbList<ldb_portf_info> entries;
        EXPECT_EQ(db.GetMultipleSecByPorf(name, secs, name, entries, 0), 0);
        ASSERT_EQ(secs.size(), 2u);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(secs[1]->token, 71);
        EXPECT_EQ(entries[1]->market_type, 3);

        // The stored records come back whole: a save that fails half-way puts them back.
        std::vector<const ldb_portf_info*> stored;
        EXPECT_EQ(db.GetTotalPortfSecurities(name, stored, 0), 0);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0]->type, 'U');
        EXPECT_EQ(stored[0]->token, 70u);
        EXPECT_EQ(stored[1]->token, 71u);
        EXPECT_EQ(stored[1]->market_type, 3);
        for (const ldb_portf_info* p : stored)
            delete p;

        EXPECT_EQ(db.DeleteLDBPortfRecord(name, 0), 0);
        EXPECT_EQ(db.PortfolioExists(name, &first, 0), -2);
    }
    // The other portfolios were not touched by any of it.
    EXPECT_EQ(Stored(0), (PfTable{{{"AA", 70}, {'U', 1, 0}}, {{"MM", 70}, {'U', 1, 0}}, {{"ZZ", 70}, {'U', 1, 0}}}));

    // Nothing stored under a name: the not-found answers the callers tell apart from success.
    std::vector<const ldb_portf_info*> none;
    EXPECT_EQ(db.GetTotalPortfSecurities("NONE", none, 0), 4);
    EXPECT_EQ(db.DeleteLDBPortfRecord("NONE", 0), 4);
    LdbList<ldb_security_info> secs;
    LdbList<ldb_portf_info> entries;
    EXPECT_EQ(db.GetMultipleSecByPorf("NONE", secs, "NONE", entries, 0), 1);
    EXPECT_TRUE(secs.empty());
    EXPECT_TRUE(none.empty());
    std::vector<std::string> names;
    EXPECT_EQ(db.ReadMultiplePortfName(nullptr, names, 1), 4);
}

// A deletion from the exchange's download removes the security it names and changes no other
// record, whatever follows it on the name-and-token key.
TEST_F(LocalDbPortfolioTest, DownloadDeletionLeavesEveryOtherRecordAsItWas)
{
    struct Case
    {
        const char* what;
        const char* name;
        uint32_t token;
    };
    // On the name-and-token key: EXA:5, EXA:6, EXB:9, EXC:1, EXX:3 (user), USR:4 (user), ZEX:2.
    const Case cases[] = {
        {"the next security of the same portfolio follows", "EXA", 5},
        {"another exchange portfolio follows", "EXA", 6},
        {"a user portfolio follows", "EXC", 1},
        {"nothing follows: the key ends", "ZEX", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* name : {"EXA", "EXB", "EXC", "EXX", "USR", "ZEX"})
            db.DeleteLDBPortfRecord(name, 1);
        std::vector<unsigned char> buf;
        PfReplyEntry(buf, "EXA", 5, 100, 'N');
        PfReplyEntry(buf, "EXA", 6, 110, 'N');
        PfReplyEntry(buf, "EXB", 9, 120, 'N');
        PfReplyEntry(buf, "EXC", 1, 130, 'N');
        PfReplyEntry(buf, "ZEX", 2, 140, 'N');
        ASSERT_EQ(Reply(buf), 0);
        Add(PfRecord("EXX", 'U', 3, 2, 7));
        Add(PfRecord("USR", 'U', 4, 1, 8));
        PfTable expected = Stored();
        ASSERT_EQ(expected.size(), 7u);

        buf.clear();
        PfReplyEntry(buf, c.name, c.token, 900, 'Y');
        ASSERT_EQ(Reply(buf), 0);
        expected.erase({c.name, c.token});
        EXPECT_EQ(Stored(), expected);
        uint32_t newest = 0;
        EXPECT_EQ(db.GetPortfUpdateTime(&newest, 1), 0);
        EXPECT_EQ(newest, c.token == 2 ? 130u : 140u);
    }
}

// The stored newest time may stay behind a deletion; the next request then gets the same
// changes again, and applying them again leaves the portfolios as they are.
TEST_F(LocalDbPortfolioTest, RepeatedReplyAfterADeletionChangesNothing)
{
    std::vector<unsigned char> first;
    PfReplyEntry(first, "NIZEX", 1, 100, 'N');
    PfReplyEntry(first, "NIZEX", 2, 200, 'N');
    PfReplyEntry(first, "NIZEX", 2, 300, 'Y');
    ASSERT_EQ(Reply(first), 0);
    const PfTable once = Stored();
    EXPECT_EQ(once, (PfTable{{{"NIZEX", 1}, {'E', 1, 100}}}));
    uint32_t newest = 0;
    EXPECT_EQ(db.GetPortfUpdateTime(&newest, 1), 0);
    EXPECT_EQ(newest, 100u);

    // What the host sends for "after 100".
    std::vector<unsigned char> again;
    PfReplyEntry(again, "NIZEX", 2, 200, 'N');
    PfReplyEntry(again, "NIZEX", 2, 300, 'Y');
    ASSERT_EQ(Reply(again), 0);
    EXPECT_EQ(Stored(), once);
    std::vector<const ldb_portf_info*> list;
    EXPECT_EQ(db.GetTotalPortfSecurities("NIZEX", list, 1), 0);
    EXPECT_EQ(list.size(), 1u);
    for (const ldb_portf_info* p : list)
        delete p;
}

} // namespace kzt_local_db_portfolio_test
