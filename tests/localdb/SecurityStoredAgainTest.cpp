// The host's security records and status lists brought again by a later logon: what repeats the
// stored record is not written (the readers that keep security fields see no change), what
// differs is written as before, and a status list is applied entry by entry in its order however
// its tokens lie.
#include "LdbFixture.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/LdbWriteGroup.h"

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace kzt_security_stored_again_test {

namespace
{
ldb_security_info Sec(int32_t token)
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, "EQUITY");
    SET_TEXT(r.symbol, "SYM");
    SET_TEXT(r.series, "EQ");
    SET_TEXT(r.option_type, "XX");
    r.expiry_date = -1;
    r.strike_price = -1;
    for (int i = 0; i < 4; ++i)
    {
        r.market[i].status = 7;
        r.market[i].eligibility = '1';
    }
    r.regular_lot = 100;
    r.tick_size = 5;
    r.update_time = 900;
    return r;
}

// The spread-contract check a security's write asks for, recorded.
class SpreadSpy : public CRDMDB
{
public:
    int16_t CheckForSpdMstrUpdate(ldb_security_info, ldb_security_info second, int32_t deleteFlag) override
    {
        calls.push_back({second.token, deleteFlag});
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};
} // namespace

class StoredAgainTest : public LdbTest
{
protected:
    ldb_security_info Read(int32_t token)
    {
        ldb_security_info r{};
        EXPECT_EQ(db.GetSecurityInfo(token, &r), 0) << token;
        return r;
    }
    bool Same(const ldb_security_info& a, const ldb_security_info& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// Each case stores the host's record of security 5 (its ticker choice 9, the user's) again with
// one difference, inside a logon's write group or alone.
TEST_F(StoredAgainTest, AHostRecordIsWrittenOnlyWhenItDiffersFromTheStoredOne)
{
    struct Case
    {
        const char* what;
        std::function<void(ldb_security_info&)> change;
        bool host; // UpdtHostSecInLDB (the user's ticker choice kept), else UpdtSecInLDB
        bool written;
        bool mayBeStored = true; // the host's record may repeat the stored one
    } cases[] = {
        {"the same record", [](ldb_security_info&) {}, true, false},
        {"the same record with the host's empty ticker choice", [](ldb_security_info& r) { r.ticker_selection = 0; },
         true, false},
        {"another ticker choice, stored as it comes", [](ldb_security_info& r) { r.ticker_selection = 0; }, false,
         true},
        {"another lot", [](ldb_security_info& r) { r.regular_lot = 200; }, true, true},
        {"another symbol", [](ldb_security_info& r) { SET_TEXT(r.symbol, "SYN"); }, true, true},
        {"another auction status", [](ldb_security_info& r) { r.market[3].status = 1; }, true, true},
        {"a later update time", [](ldb_security_info& r) { r.update_time = 901; }, true, true},
        {"a byte of the ISIN's field after its end", [](ldb_security_info& r) { r.isin[12] = 'X'; }, true, false},
        {"the same record, known to be newer", [](ldb_security_info&) {}, true, true, false},
    };
    for (bool grouped : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (grouped ? ", in a write group" : ", alone"));
            ldb_security_info base = Sec(5);
            base.ticker_selection = 9;
            // Stored anew with every ticker chosen, then the user's choice.
            ASSERT_EQ(db.UpdtSecInLDB(base, 0), 0);
            ASSERT_EQ(db.UpdtSecInLDB(base, 0), 0);
            const ldb_security_info before = Read(5);
            ldb_security_info incoming = base;
            c.change(incoming);
            ldb_security_info expected = incoming;
            expected.isin[12] = 0; // texts end inside their fields
            if (c.host)
                expected.ticker_selection = 9;

            const std::uint64_t changes = ldb::SecurityChanges();
            {
                LdbWriteGroup group(db, {-1});
                EXPECT_EQ(c.host ? db.UpdtHostSecInLDB(incoming, 0, c.mayBeStored) : db.UpdtSecInLDB(incoming, 0), 0);
                if (!grouped)
                    group.End();
            }
            EXPECT_EQ(ldb::SecurityChanges() != changes, c.written);
            const ldb_security_info after = Read(5);
            EXPECT_TRUE(Same(after, c.written ? expected : before));
            EXPECT_TRUE(Same(after, expected));
        }
}

// The host's deletion of a security the master does not hold (every later update repeats its
// deletions) finds nothing to delete and changes nothing; of one it holds, takes it out.
TEST_F(StoredAgainTest, AHostDeletionWritesOnlyWhenTheSecurityIsHeld)
{
    ASSERT_EQ(db.UpdtSecInLDB(Sec(5), 0), 0);
    for (const int32_t token : {6, 5})
    {
        SCOPED_TRACE(token);
        const std::uint64_t changes = ldb::SecurityChanges();
        {
            LdbWriteGroup group(db, {-1});
            EXPECT_EQ(db.UpdtHostSecInLDB(Sec(token), 1, true), token == 5 ? 0 : -2);
        }
        EXPECT_EQ(ldb::SecurityChanges() != changes, token == 5);
        ldb_security_info r{};
        EXPECT_NE(db.GetSecurityInfo(token, &r), 0);
    }
}

// A security not eligible in the normal market asks for the spread check at every write of its
// record, the same record too.
TEST_F(StoredAgainTest, TheSameRecordOfASecurityNotEligibleInTheNormalMarketStillAsksForTheSpreadCheck)
{
    db.CloseThreadDatabases();
    SpreadSpy spy;
    spy.InitTFS(folder.c_str());
    ASSERT_EQ(spy.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1),
              0);
    for (const char eligibility : {'1', '0'})
    {
        ldb_security_info r = Sec(5);
        r.market[0].eligibility = eligibility;
        ASSERT_EQ(spy.UpdtHostSecInLDB(r, 0, true), 0);
        spy.calls.clear();
        EXPECT_EQ(spy.UpdtHostSecInLDB(r, 0, true), 0);
        EXPECT_EQ(spy.calls.size(), eligibility == '0' ? 1u : 0u) << eligibility;
    }
    spy.CloseThreadDatabases();
}

// Stored securities 5 .. 300 and 1000 with statuses 7; each list as the host may send it. What is
// stored afterwards must be what the entries applied one by one in their order leave: the first
// three statuses of each held token, the auction status kept; -2 when a token is not held.
TEST_F(StoredAgainTest, AStatusListIsAppliedEntryByEntryHoweverItsTokensLie)
{
    std::vector<int32_t> stored;
    for (int32_t t = 5; t <= 300; ++t)
        stored.push_back(t);
    stored.push_back(1000);
    {
        LdbWriteGroup group(db, {-1});
        for (int32_t t : stored)
            ASSERT_EQ(db.UpdtSecInLDB(Sec(t), 0), 0);
    }
    struct Case
    {
        const char* what;
        std::vector<SecurityStatusEntry> list;
    } cases[] = {
        {"in order, next to each other", {{5, {1, 1, 1, 1}}, {6, {7, 7, 7, 7}}, {7, {2, 3, 4, 5}}}},
        {"in order, the first not held", {{1, {1, 1, 1, 1}}, {5, {2, 2, 2, 2}}, {6, {3, 3, 3, 3}}}},
        {"in order, some not held", {{1, {1, 1, 1, 1}}, {5, {2, 2, 2, 2}}, {400, {1, 1, 1, 1}}, {1000, {3, 3, 3, 3}},
                                     {2000, {1, 1, 1, 1}}}},
        {"in order, far apart", {{5, {1, 2, 3, 4}}, {299, {4, 3, 2, 1}}, {300, {7, 7, 1, 7}}}},
        {"in order, to the last stored", {{299, {1, 1, 1, 1}}, {300, {2, 2, 2, 2}}, {1000, {3, 3, 3, 3}}}},
        {"in order, all beyond the stored", {{1001, {1, 1, 1, 1}}, {1002, {1, 1, 1, 1}}}},
        {"out of order", {{9, {1, 1, 1, 1}}, {8, {2, 2, 2, 2}}, {77777, {1, 1, 1, 1}}, {10, {3, 3, 3, 3}}}},
        {"a token twice, back to what is stored", {{11, {1, 1, 1, 1}}, {12, {2, 2, 2, 2}}, {11, {7, 7, 7, 7}}}},
        {"a token twice, the second changing it", {{13, {7, 7, 7, 7}}, {13, {1, 2, 3, 4}}}},
        {"one entry", {{14, {5, 5, 5, 5}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The statuses as the entries leave them, one after the other.
        std::map<int32_t, std::array<int16_t, 4>> expected;
        for (int32_t t : stored)
            expected[t] = {7, 7, 7, 7};
        bool missing = false;
        for (const SecurityStatusEntry& e : c.list)
        {
            const auto it = expected.find(static_cast<int32_t>(e.token));
            if (it == expected.end())
            {
                missing = true;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                it->second[static_cast<std::size_t>(k)] = e.status[k];
        }
        for (bool grouped : {false, true})
        {
            SCOPED_TRACE(grouped ? "in a write group" : "alone");
            {
                LdbWriteGroup group(db, {-1});
                if (!grouped)
                    group.End();
                EXPECT_EQ(db.UpdateSecStatusList(c.list), missing ? -2 : 0);
            }
            for (const auto& [token, statuses] : expected)
            {
                const ldb_security_info r = Read(token);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(r.market[k].status, statuses[static_cast<std::size_t>(k)]) << token << " " << k;
            }
            // Back to 7 for the next case.
            std::vector<SecurityStatusEntry> reset;
            for (const auto& [token, statuses] : expected)
                if (statuses != std::array<int16_t, 4>{7, 7, 7, 7})
                    reset.push_back({static_cast<uint32_t>(token), {7, 7, 7, 7}});
            if (!reset.empty())
                ASSERT_EQ(db.UpdateSecStatusList(reset), 0);
        }
    }
}

// A list that repeats the stored statuses writes nothing; one entry that differs is written.
TEST_F(StoredAgainTest, AStatusListThatRepeatsTheStoredStatusesWritesNothing)
{
    {
        LdbWriteGroup group(db, {-1});
        for (int32_t t = 5; t <= 50; ++t)
            ASSERT_EQ(db.UpdtSecInLDB(Sec(t), 0), 0);
    }
    std::vector<SecurityStatusEntry> list;
    for (uint32_t t = 5; t <= 50; ++t)
        list.push_back({t, {7, 7, 7, 0}});
    for (bool differing : {false, true})
    {
        SCOPED_TRACE(differing ? "one entry differs" : "every entry repeats the stored statuses");
        if (differing)
            list[20].status[1] = 2;
        const std::uint64_t changes = ldb::SecurityChanges();
        {
            LdbWriteGroup group(db, {-1});
            EXPECT_EQ(db.UpdateSecStatusList(list), 0);
        }
        EXPECT_EQ(ldb::SecurityChanges() != changes, differing);
        EXPECT_EQ(Read(25).market[1].status, differing ? 2 : 7);
        EXPECT_EQ(Read(25).market[3].status, 7);
    }
}

} // namespace kzt_security_stored_again_test
