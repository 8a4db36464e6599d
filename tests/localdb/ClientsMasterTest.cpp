// Client master and debarred clients: adds, changes, deletes, look-ups, lists and searches over
// a seeded common database, with the member of each market taken from the session.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kzt_clients_master_test {

namespace
{
// Zeroed client or debarred record with its texts set; the same helper serves both record types.
template <class Rec>
Rec Client(const char* account, const char* member, const char* name = "NAME", const char* participant = "",
           const char* pan = "ABCDE1234F", int32_t user = 1)
{
    Rec r{};
    SET_TEXT(r.account_number, account);
    SET_TEXT(r.broker_id, member);
    SET_TEXT(r.client_name, name);
    SET_TEXT(r.participant_id, participant);
    SET_TEXT(r.pan, pan);
    r.user_id = user;
    return r;
}

// Takes the records the database handed out, frees each one and leaves the list empty for reuse.
template <class Rec>
std::vector<std::string> Accounts(std::vector<const Rec*>& list)
{
    std::vector<std::string> out;
    for (const Rec* r : list)
    {
        // strnlen keeps the read inside the field even when it is full to its width.
        out.emplace_back(r->account_number, strnlen(r->account_number, sizeof r->account_number));
        delete r;
    }
    list.clear();
    return out;
}

// Look-up key: the account in bytes 0–9, a NUL at 10, the member at 11–15, with every other byte
// zero.
std::string Key17(const char* account, const char* member)
{
    std::string k(20, '\0');
    std::memcpy(&k[0], account, strnlen(account, 10));
    std::memcpy(&k[11], member, strnlen(member, 5));
    return k;
}

CLIENT_SEARCH_KEY Search(const char* account, const char* name)
{
    CLIENT_SEARCH_KEY k{};
    SET_TEXT(k.account_number, account);
    SET_TEXT(k.client_name, name);
    return k;
}
} // namespace

class ClientsTest : public LdbTest
{
protected:
    // Market 0's member is "M1" and every other market's is "M2". The current market is read from
    // the fixture's field, so a test switches market by assigning to it, and each debarred-present
    // call is counted.
    void SetUp() override
    {
        LdbTest::SetUp();
        LdbClientSession s;
        s.brokerId = [](int market) { return std::string(market == 0 ? "M1" : "M2"); };
        s.currentMarket = [this] { return currentMarket; };
        s.debarredClientsPresent = [this] { ++debarredFlagged; };
        SetLdbClientSession(s);
    }

    void TearDown() override
    {
        // The lambdas capture this, so the session is reset before the fixture goes away.
        SetLdbClientSession(LdbClientSession{});
        LdbTest::TearDown();
    }

    void Seed(std::initializer_list<std::pair<const char*, const char*>> accountsAndMembers)
    {
        for (const auto& [account, member] : accountsAndMembers)
        {
            const ldb_client_info r = Client<ldb_client_info>(account, member);
            ASSERT_EQ(db.AddClient(&r), 0) << account << "/" << member;
        }
    }

    int currentMarket = 0;
    std::atomic<int> debarredFlagged{0};
};

TEST_F(ClientsTest, SameAccountOfTwoMembersIsTwoClientsAndEachIsFoundOnlyWithItsMember)
{
    Seed({{"A1", "M1"}, {"A1", "M2"}});
    // -5 means found and -2 not found; the account is matched with its case, so "a1" misses.
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("A1", "M1").data()), -5);
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("A1", "M2").data()), -5);
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("A1", "M3").data()), -2);
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("a1", "M1").data()), -2);
}

TEST_F(ClientsTest, AddOfAnExistingAccountChangesNothing)
{
    const ldb_client_info first = Client<ldb_client_info>("A1", "M1", "FIRST", "P1", "PAN_EXEMPT", 7);
    ASSERT_EQ(db.AddClient(&first), 0);
    const ldb_client_info second = Client<ldb_client_info>("A1", "M1", "SECOND", "P2", "ZZZZZ9999Z", 8);
    // The duplicate add is refused with -5 and every field of the first record stays, its PAN
    // included.
    EXPECT_EQ(db.AddClient(&second), -5);
    std::vector<const ldb_client_info*> all;
    EXPECT_EQ(db.ReadMultipleClient(all), -2);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->client_name, "FIRST");
    EXPECT_STREQ(all[0]->participant_id, "P1");
    EXPECT_EQ(all[0]->user_id, 7);
    Accounts(all);
    CLIENT_SEARCH_KEY key = Search("A1", "");
    std::vector<const ldb_client_info*> found;
    EXPECT_EQ(db.SearchClientDB("", reinterpret_cast<const unsigned char*>(&key), found, 0, ""), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0]->pan, "PAN_EXEMPT");
    Accounts(found);
}

TEST_F(ClientsTest, ModifyWritesOnlyRealChanges)
{
    const ldb_client_info stored = Client<ldb_client_info>("A1", "M1", "NAME", "P1", "PAN1", 7);
    ASSERT_EQ(db.AddClient(&stored), 0);

    // Same details by another user: no change; the old user id stays.
    ldb_client_info same = stored;
    // Only the user id differs, so ModifyClientDB reports -5 and writes nothing: the stored id
    // stays 7.
    same.user_id = 9;
    EXPECT_EQ(db.ModifyClientDB(&same), -5);
    ldb_client_info renamed = Client<ldb_client_info>("A1", "M1", "NEW NAME", "P1", "PAN1", 9);
    const ldb_client_info missing = Client<ldb_client_info>("A2", "M1");
    EXPECT_EQ(db.ModifyClientDB(&missing), -2);

    std::vector<const ldb_client_info*> all;
    db.ReadMultipleClient(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->user_id, 7);
    Accounts(all);

    // A real change is written along with the caller's user id, 9.
    EXPECT_EQ(db.ModifyClientDB(&renamed), 0);
    db.ReadMultipleClient(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->client_name, "NEW NAME");
    EXPECT_EQ(all[0]->user_id, 9);
    Accounts(all);
}

TEST_F(ClientsTest, DeleteRemovesOnlyThatMembersClient)
{
    Seed({{"A1", "M1"}, {"A1", "M2"}});
    const ldb_client_info gone = Client<ldb_client_info>("A1", "M1");
    EXPECT_EQ(db.DeleteClient(&gone), 0);
    // A second delete of the same record returns -3, not the -2 of a look-up miss.
    EXPECT_EQ(db.DeleteClient(&gone), -3);
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("A1", "M1").data()), -2);
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("A1", "M2").data()), -5);
}

TEST_F(ClientsTest, AccountFieldListsTheMarketMembersAccountsByExactPrefix)
{
    // Prefixes are matched literally and with case: "_" and "%" are not wildcards. Results come
    // back in byte order, so "A%" < "A1" < "AB1" < "A_1" < "B1" < "a1".
    Seed({{"A1", "M1"}, {"A10", "M1"}, {"A123", "M1"}, {"B1", "M1"}, {"a1", "M1"}, {"A1X", "M2"}, {"A_1", "M1"},
          {"AB1", "M1"}, {"A%", "M1"}});
    struct Case
    {
        const char* prefix;
        int32_t market;
        std::vector<std::string> expected;
        int16_t result;
    } cases[] = {
        {"A1", 0, {"A1", "A10", "A123"}, 0},
        {"", 0, {"A%", "A1", "A10", "A123", "AB1", "A_1", "B1", "a1"}, 0},
        {"A_", 0, {"A_1"}, 0},
        {"A%", 0, {"A%"}, 0},
        {"A1", 1, {"A1X"}, 0},
        {"C", 0, {}, -2},
    };
    for (const Case& c : cases)
    {
        std::vector<const ldb_client_info*> out;
        // Market 1 is looked up under its own member, "M2".
        const char* member = c.market == 0 ? "M1" : "M2";
        EXPECT_EQ(db.GetClientAccInfo(Key17(c.prefix, member).data(), out, c.market), c.result) << c.prefix;
        EXPECT_EQ(Accounts(out), c.expected) << c.prefix;
    }
}

TEST_F(ClientsTest, ClientListShowsTheMembersClientsAndThoseWithoutMember)
{
    Seed({{"A1", "M1"}, {"A2", ""}, {"A3", "M12"}, {"A4", "M"}, {"A5", "M2"}});
    std::vector<const ldb_client_info*> out;
    // The member must match exactly: "M12" and "M" are left out, while a client with no member is
    // listed beside M1's.
    EXPECT_EQ(db.ReadClientInfo(Key17("", "M1").data(), out, 0), 0);
    EXPECT_EQ(Accounts(out), (std::vector<std::string>{"A1", "A2"}));
}

TEST_F(ClientsTest, PickListHoldsTheCurrentMarketsMember)
{
    std::vector<const ldb_client_info*> out;
    // An empty table returns 7 and lists nothing.
    EXPECT_EQ(db.ReadAllCliAcc(out), 7);
    EXPECT_TRUE(out.empty());
    Seed({{"B1", "M1"}, {"A1", "M2"}, {"A2", "M1"}});
    EXPECT_EQ(db.ReadAllCliAcc(out), -2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[0]->broker_id, "M1");
    EXPECT_EQ(Accounts(out), (std::vector<std::string>{"A2", "B1"}));
    // The member comes from the session's current market, so switching it lists M2's clients
    // instead.
    currentMarket = 1;
    EXPECT_EQ(db.ReadAllCliAcc(out), -2);
    EXPECT_EQ(Accounts(out), (std::vector<std::string>{"A1"}));
}

// Every field is a case-sensitive literal prefix of the current market's member's clients. "P1"
// matches both "P100" and "P1", and "PAN_EXEMPT" does not match "AAAPL".
TEST_F(ClientsTest, SearchMatchesCaseSensitivePrefixesOfTheMarketsMemberOnly)
{
    const ldb_client_info seed[] = {
        Client<ldb_client_info>("A1", "M1", "ZUVI", "P100", "AAAPL1234C"),
        Client<ldb_client_info>("A10", "M1", "ZUVINDRA", "P200", "PAN_EXEMPT"),
        Client<ldb_client_info>("A2", "M1", "zuvi", "P100", "BBBPL1234C"),
        Client<ldb_client_info>("A_3", "M1", "ZIPA", "", "AAAPL9999C"),
        Client<ldb_client_info>("A1", "M2", "ZUVI", "P100", "AAAPL1234C"),
        Client<ldb_client_info>("B1", "M1", "Z%VI", "P1", "AAAPL1234C"),
    };
    for (const auto& r : seed)
        ASSERT_EQ(db.AddClient(&r), 0);
    struct Case
    {
        const char* account;
        const char* name;
        const char* participant;
        const char* pan;
        int32_t market;
        std::vector<std::string> expected;
        int16_t result;
    } cases[] = {
        {"", "", "", "", 0, {"A1", "A10", "A2", "A_3", "B1"}, 0},
        {"A1", "", "", "", 0, {"A1", "A10"}, 0},
        {"", "ZUVI", "", "", 0, {"A1", "A10"}, 0},
        {"", "zuvi", "", "", 0, {"A2"}, 0},
        {"", "", "P1", "", 0, {"A1", "A2", "B1"}, 0},
        {"", "", "P10", "", 0, {"A1", "A2"}, 0},
        {"", "", "", "AAAPL", 0, {"A1", "A_3", "B1"}, 0},
        {"", "", "", "aaapl", 0, {}, 0},
        {"A_", "", "", "", 0, {"A_3"}, 0},
        {"", "Z%", "", "", 0, {"B1"}, 0},
        {"A%", "", "", "", 0, {}, 0},
        {"", "", "", "", 1, {"A1"}, 0},
        {"Z", "", "", "", 0, {}, -2},
    };
    for (const Case& c : cases)
    {
        const CLIENT_SEARCH_KEY key = Search(c.account, c.name);
        std::vector<const ldb_client_info*> out;
        EXPECT_EQ(db.SearchClientDB(c.participant, reinterpret_cast<const unsigned char*>(&key), out, c.market, c.pan),
                  c.result)
            << c.account << "|" << c.name << "|" << c.participant << "|" << c.pan;
        EXPECT_EQ(Accounts(out), c.expected) << c.account << "|" << c.name << "|" << c.participant << "|" << c.pan;
    }
}

// Debarred search returns a byte-for-byte copy of the stored record.
TEST_F(ClientsTest, SearchHandsOutEveryFieldOfTheDebarredRecord)
{
    const ldb_debarredcli_info r = Client<ldb_debarredcli_info>("D1", "M1", "DEBARRED", "P9", "PAN_EXEMPT", 42);
    ASSERT_EQ(db.AddDebClient(&r), 0);
    const CLIENT_SEARCH_KEY key = Search("D", "");
    std::vector<const ldb_debarredcli_info*> out;
    EXPECT_EQ(db.SearchClientiDebCliDB("", reinterpret_cast<const unsigned char*>(&key), out, 0, ""), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::memcmp(out[0], &r, sizeof r), 0);
    Accounts(out);
}

TEST_F(ClientsTest, DebarredListAnswersFromTheTableAndFlagsTheSession)
{
    // 1 means empty. Each AddDebClient calls the session hook, and so does the refused duplicate.
    EXPECT_EQ(db.IsDebCliDBEmpty(0), 1);
    const ldb_debarredcli_info other = Client<ldb_debarredcli_info>("D1", "M9", "OTHER");
    EXPECT_EQ(db.AddDebClient(&other), 0);
    EXPECT_EQ(debarredFlagged, 1);
    // Any member's record counts.
    EXPECT_EQ(db.IsDebCliDBEmpty(0), 0);
    EXPECT_EQ(db.AddDebClient(&other), -5);
    EXPECT_EQ(debarredFlagged, 2);

    const ldb_debarredcli_info mine = Client<ldb_debarredcli_info>("A1", "M1", "MINE", "P1", "PAN_EXEMPT", 5);
    ASSERT_EQ(db.AddDebClient(&mine), 0);
    EXPECT_EQ(db.IsClientAccNoInDebCliDB(Key17("A1", "M1").data()), -5);
    EXPECT_EQ(db.IsClientAccNoInDebCliDB(Key17("A1", "M9").data()), -2);

    // Order entry passes the account blank-padded.
    ldb_debarredcli_info out{};
    // A blank-padded account finds the same record as the bare one.
    EXPECT_EQ(db.GetClientInfo(Key17("A1        ", "M1").data(), &out), 0);
    EXPECT_EQ(std::memcmp(&out, &mine, sizeof out), 0);
    EXPECT_EQ(db.GetClientInfo(Key17("A2", "M1").data(), &out), -2);

    EXPECT_EQ(db.DeleteDebClient(&mine), 0);
    EXPECT_EQ(db.DeleteDebClient(&other), 0);
    EXPECT_EQ(db.IsDebCliDBEmpty(0), 1);
}

// While another thread holds the write lock on the debarred table, reads and adds return -3
// instead of reporting the client as not debarred.
TEST_F(ClientsTest, UnreadableDebarredListIsAnErrorNeverNotDebarred)
{
    const ldb_debarredcli_info mine = Client<ldb_debarredcli_info>("A1", "M1");
    ASSERT_EQ(db.AddDebClient(&mine), 0);
    {
        std::atomic<bool> held{false}, release{false};
        // The holder opens its own databases, takes the lock inside a transaction and keeps it
        // until released. It then aborts the transaction and closes its databases.
        std::thread holder([&] {
            OpenCommon();
            db.BeginTransaction(-1);
            EXPECT_EQ(db.LDBRecLock(ldb::LDB_DEBARRED_CLIENT, "w", -1), 0);
            held = true;
            LdbWaitUntil([&] { return bool(release); }, "the test to let the lock holder go");
            db.AbortTransaction(-1);
            db.CloseThreadDatabases();
        });
        // Both waits are bounded, so a holder that fails first cannot hang the test.
        LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
        ldb_debarredcli_info out{};
        EXPECT_EQ(db.IsDebCliDBEmpty(0), -3);
        EXPECT_EQ(db.IsClientAccNoInDebCliDB(Key17("A1", "M1").data()), -3);
        EXPECT_EQ(db.GetClientInfo(Key17("A1", "M1").data(), &out), -3);
        const ldb_debarredcli_info another = Client<ldb_debarredcli_info>("A2", "M1");
        EXPECT_EQ(db.AddDebClient(&another), -3);
        // Released before the join, since the holder waits on this flag.
        release = true;
        holder.join();
    }
    // Every lock was given back.
    EXPECT_EQ(db.IsDebCliDBEmpty(0), 0);
    // The add refused during the lock left no record behind, and this thread's slot is not left
    // inside a transaction.
    EXPECT_EQ(db.IsClientAccNoInDebCliDB(Key17("A2", "M1").data()), -2);
    EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
}

TEST_F(ClientsTest, FullWidthTextsAreStoredTerminated)
{
    ldb_client_info r{};
    // Every text field is filled to its width with no terminator; they come back cut to 10, 25, 12
    // and 5 characters.
    std::memset(&r, 'X', sizeof r);
    r.user_id = 3;
    ASSERT_EQ(db.AddClient(&r), 0);
    std::vector<const ldb_client_info*> all;
    db.ReadMultipleClient(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::string(all[0]->account_number), std::string(10, 'X'));
    EXPECT_EQ(std::string(all[0]->client_name), std::string(25, 'X'));
    EXPECT_EQ(std::string(all[0]->participant_id), std::string(12, 'X'));
    EXPECT_EQ(std::string(all[0]->broker_id), std::string(5, 'X'));
    Accounts(all);
    // A full 10-character account with a full 5-character member is still found through the key.
    EXPECT_EQ(db.IsClientAccNoInDB(Key17("XXXXXXXXXX", "XXXXX").data()), -5);
}

// Value is quantity × price / 100: 100 × 1050 / 100 + 100 × 1150 / 100 = 2200 over 200 bought,
// which gives an average of 11. Net value is sold minus bought.
TEST(NetPositionTest, TradesFoldIntoTheRowAndTheTotals)
{
    auto trade = [](int16_t state, int16_t side, int16_t book, int32_t qty, int32_t price) {
        ldb_order_info t{};
        t.state = state;
        t.side = side;
        t.book_type = book;
        t.trade_qty = qty;
        t.trade_price = price;
        return t;
    };
    ldb_netpos_row row{};
    NETPOS_TOTALS totals{};
    const ldb_order_info buy1 = trade(11, 1, 1, 100, 1050), buy2 = trade(12, 1, 1, 100, 1150);
    CRDMDB::AccumulateNetPosition(&buy1, &row, &totals);
    CRDMDB::AccumulateNetPosition(&buy2, &row, &totals);
    EXPECT_DOUBLE_EQ(row.bought_qty, 200);
    EXPECT_DOUBLE_EQ(row.bought_value, 2200);
    EXPECT_DOUBLE_EQ(row.avg_buy, 11);
    EXPECT_DOUBLE_EQ(row.net_qty, 200);
    EXPECT_DOUBLE_EQ(row.net_value, -2200);

    // Ignored: the auction book, and rows that are no trades.
    for (const ldb_order_info& t : {trade(11, 2, 7, 50, 1000), trade(10, 2, 1, 50, 1000), trade(13, 1, 1, 5, 1)})
    {
        const ldb_netpos_row before = row;
        const NETPOS_TOTALS beforeTotals = totals;
        CRDMDB::AccumulateNetPosition(&t, &row, &totals);
        EXPECT_EQ(std::memcmp(&row, &before, sizeof row), 0);
        EXPECT_EQ(std::memcmp(&totals, &beforeTotals, sizeof totals), 0);
    }

    const ldb_order_info sell = trade(11, 2, 1, 50, 1200);
    // 50 × 1200 / 100 = 600 sold at an average of 12, leaving 150 net.
    CRDMDB::AccumulateNetPosition(&sell, &row, &totals);
    EXPECT_DOUBLE_EQ(row.sold_qty, 50);
    EXPECT_DOUBLE_EQ(row.avg_sell, 12);
    EXPECT_DOUBLE_EQ(row.net_qty, 150);
    EXPECT_DOUBLE_EQ(row.net_value, 600 - 2200);
    EXPECT_DOUBLE_EQ(totals.buy_qty, 200);
    EXPECT_DOUBLE_EQ(totals.sell_value, 600);
    EXPECT_DOUBLE_EQ(totals.net_value, 600 - 2200);

    // Neither side: the sums stay, the net figures are worked out again.
    row.net_qty = 0;
    row.net_value = 0;
    totals.net_value = 0;
    const ldb_order_info odd = trade(11, 3, 1, 10, 10);
    CRDMDB::AccumulateNetPosition(&odd, &row, &totals);
    EXPECT_DOUBLE_EQ(row.bought_qty, 200);
    EXPECT_DOUBLE_EQ(row.net_qty, 150);
    EXPECT_DOUBLE_EQ(row.net_value, 600 - 2200);
    EXPECT_DOUBLE_EQ(totals.net_value, 600 - 2200);
}

// With no member from the session, not even the member-less client is listed, and the search
// returns 0 with no rows.
TEST_F(ClientsTest, WithoutALoggedOnMemberNoClientIsListed)
{
    Seed({{"A1", "M1"}, {"A2", ""}});
    SetLdbClientSession(LdbClientSession{});
    std::vector<const ldb_client_info*> out;
    EXPECT_EQ(db.GetClientAccInfo(Key17("", "").data(), out, 0), -2);
    EXPECT_EQ(db.ReadAllCliAcc(out), -2);
    const CLIENT_SEARCH_KEY key = Search("", "");
    EXPECT_EQ(db.SearchClientDB("", reinterpret_cast<const unsigned char*>(&key), out, 0, ""), 0);
    EXPECT_TRUE(Accounts(out).empty());
}

} // namespace kzt_clients_master_test
