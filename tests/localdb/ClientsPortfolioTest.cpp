// Portfolios: the exchange's incremental download, the user's own portfolios, look-ups and lists.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <atomic>
#include <thread>

namespace kzt_clients_portfolio_test {

namespace
{
// One entry of the host's portfolio reply: blank-padded name, big-endian token and time, flag.
void Entry(std::vector<unsigned char>& buf, const char* name, uint32_t token, uint32_t time, char flag = 'N')
{
    // Builds one 20-byte entry. Bytes 0-9 hold the name padded with blanks, so a 10-character name
    // fills them with no terminator. Bytes 10-13 hold the token, 14-17 the time, 18 the flag, and
    // 19 is zero.
    unsigned char e[20];
    std::memset(e, ' ', 10);
    std::memcpy(e, name, strnlen(name, 10));
    for (int i = 0; i < 4; ++i)
    {
        // The shifts are 24, 16, 8 and 0, so the most significant byte comes first: token 5 is
        // written as 0,0,0,5.
        e[10 + i] = static_cast<unsigned char>(token >> (24 - 8 * i));
        e[14 + i] = static_cast<unsigned char>(time >> (24 - 8 * i));
    }
    e[18] = static_cast<unsigned char>(flag);
    e[19] = 0;
    buf.insert(buf.end(), e, e + 20);
}

// Builds a user portfolio with type 'U'. It sets reserved18[0] to 'z' so a test can check that a
// stored record does not carry that byte back.
ldb_portf_info User(const char* name, uint32_t token, int16_t marketType = 1)
{
    ldb_portf_info r{};
    SET_TEXT(r.name, name);
    r.type = 'U';
    r.token = token;
    r.market_type = marketType;
    r.reserved18[0] = 'z';
    return r;
}

// Deletes each record a list reader handed back, since the caller owns them, then empties the
// vector.
template <class T>
void Free(std::vector<const T*>& v)
{
    for (const T* p : v)
        delete p;
    v.clear();
}
} // namespace

class ClientsPortfolioTest : public LdbTest
{
protected:
    // Announces as many entries as the buffer holds whole 20-byte entries, for example 3 for 60
    // bytes, and also passes the exact byte count.
    int16_t Reply(const std::vector<unsigned char>& buf, int16_t db = 1)
    {
        return this->db.OnPortfResponce(static_cast<int32_t>(buf.size() / 20), buf.data(), buf.size(), db);
    }

    // Every record in name order as "name:token:time".
    std::vector<std::string> All(int16_t dbIndex = 1)
    {
        // A fresh connection: the walk starts at the first entry.
        db.CloseDatabase(dbIndex);
        // Closing and reopening the database lets All be called between writes without relying on
        // any earlier read position.
        EXPECT_EQ(OpenIdv(dbIndex), 0);
        std::vector<std::string> out;
        std::vector<const ldb_portf_info*> list;
        // A read with an empty name is expected to hand back every record in name order, which
        // lets the tests compare whole tables as strings.
        db.GetMultiplePortf("", list, 0, dbIndex);
        for (const ldb_portf_info* p : list)
            out.push_back(std::string(p->name) + ":" + std::to_string(p->token) + ":" + std::to_string(p->update_time));
        Free(list);
        return out;
    }
};

TEST_F(ClientsPortfolioTest, DownloadAddsOnceAndDeletesOnlyTheNamedSecurity)
{
    std::vector<unsigned char> buf;
    Entry(buf, "NIZEX", 5, 100);
    Entry(buf, "NIZEX", 6, 200);
    Entry(buf, "ABCDEFGHIJ", 7, 150);
    ASSERT_EQ(Reply(buf), 0);
    // A resent reply must not add rows; it carries the newer time.
    buf.clear();
    Entry(buf, "NIZEX", 5, 300);
    ASSERT_EQ(Reply(buf), 0);
    // Rows sort by name, then token: ABCDEFGHIJ comes before NIZEX, and NIZEX:5 before NIZEX:6.
    // The resent token 5 stays a single row and now carries time 300.
    EXPECT_EQ(All(), (std::vector<std::string>{"ABCDEFGHIJ:7:150", "NIZEX:5:300", "NIZEX:6:200"}));

    std::vector<const ldb_portf_info*> list;
    EXPECT_EQ(db.GetTotalPortfSecurities("NIZEX", list, 1), 0);
    EXPECT_EQ(list.size(), 2u);
    Free(list);
    ldb_portf_info found{};
    EXPECT_EQ(db.PortfolioExists("ABCDEFGHIJ", &found, 1), 0);
    // Records that came from the host's reply are expected with type 'E' and market type 1, unlike
    // User's 'U'.
    EXPECT_EQ(found.type, 'E');
    EXPECT_EQ(found.market_type, 1);
    uint32_t newest = 0;
    EXPECT_EQ(db.GetPortfUpdateTime(&newest, 1), 0);
    // The newest of the stored times 150, 300 and 200.
    EXPECT_EQ(newest, 300u);

    // Deleting a security that is not stored changes nothing.
    buf.clear();
    // Flag 'Y' asks for a deletion. Token 99 has no row under NIZEX, so the table comes back
    // unchanged.
    Entry(buf, "NIZEX", 99, 400, 'Y');
    ASSERT_EQ(Reply(buf), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"ABCDEFGHIJ:7:150", "NIZEX:5:300", "NIZEX:6:200"}));

    // A deletion takes its own security away and stamps its time on nothing else: neither the
    // entry after it...
    buf.clear();
    Entry(buf, "NIZEX", 5, 500, 'Y');
    ASSERT_EQ(Reply(buf), 0);
    // Only NIZEX:5 goes; NIZEX:6 keeps its time 200 rather than taking 500.
    EXPECT_EQ(All(), (std::vector<std::string>{"ABCDEFGHIJ:7:150", "NIZEX:6:200"}));
    // ...nor, at the key's end, the first record of the file.
    buf.clear();
    Entry(buf, "NIZEX", 6, 600, 'Y');
    ASSERT_EQ(Reply(buf), 0);
    // Removing the last NIZEX row leaves ABCDEFGHIJ with its own time 150, not 600.
    EXPECT_EQ(All(), (std::vector<std::string>{"ABCDEFGHIJ:7:150"}));
    EXPECT_EQ(db.GetPortfUpdateTime(&newest, 1), 0);
    // The times carried by deletions are not counted: only ABCDEFGHIJ's 150 remains.
    EXPECT_EQ(newest, 150u);
}

TEST_F(ClientsPortfolioTest, ReplyIsBoundedByTheReceivedBytes)
{
    std::vector<unsigned char> buf;
    Entry(buf, "P", 1, 10);
    Entry(buf, "P", 2, 20);
    Entry(buf, "P", 3, 30);
    // Three entries announced, two and a half received.
    EXPECT_EQ(db.OnPortfResponce(3, buf.data(), 50, 1), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"P:1:10", "P:2:20"}));
    // A negative count, and a null buffer with zero bytes, both return 0 and add no rows.
    EXPECT_EQ(db.OnPortfResponce(-4, buf.data(), buf.size(), 1), 0);
    EXPECT_EQ(db.OnPortfResponce(1000000, nullptr, 0, 1), 0);
    EXPECT_EQ(All().size(), 2u);
}

TEST_F(ClientsPortfolioTest, UpdateTimeCountsOnlyExchangePortfolios)
{
    uint32_t t = 77;
    // With no portfolios the call returns -2 and still zeroes the output, overwriting the 77.
    EXPECT_EQ(db.GetPortfUpdateTime(&t, 1), -2);
    EXPECT_EQ(t, 0u);
    ldb_portf_info mine = User("MINE", 5);
    mine.update_time = 900;
    ASSERT_EQ(db.AddPortfRecord(&mine, 1), 0);
    // A user portfolio, even with time 900, does not count: the result stays -2 with 0.
    EXPECT_EQ(db.GetPortfUpdateTime(&t, 1), -2);
    EXPECT_EQ(t, 0u);
    std::vector<unsigned char> buf;
    Entry(buf, "EX", 1, 400);
    Reply(buf);
    EXPECT_EQ(db.GetPortfUpdateTime(&t, 1), 0);
    EXPECT_EQ(t, 400u);
    std::vector<const ldb_portf_info*> exch;
    // Only the exchange entry is listed, leaving MINE out, although the call returns -2 after
    // handing it back.
    EXPECT_EQ(db.ReadAllExchPortfsFull("", exch, 1), -2);
    ASSERT_EQ(exch.size(), 1u);
    EXPECT_STREQ(exch[0]->name, "EX");
    Free(exch);
}

TEST_F(ClientsPortfolioTest, UserPortfolioSavedDeletedAndListedByName)
{
    std::vector<std::string> names;
    // In the empty database 0 the name reader returns 4.
    EXPECT_EQ(db.ReadMultiplePortfName("", names, 0), 4);
    for (uint32_t token : {5u, 6u, 7u})
    {
        const ldb_portf_info r = User("B", token);
        ASSERT_EQ(db.AddPortfRecord(&r, 0), 0);
    }
    const ldb_portf_info a = User("A", 9, 2);
    ASSERT_EQ(db.AddPortfRecord(&a, 0), 0);
    const ldb_portf_info c = User("C", 9);
    ASSERT_EQ(db.AddPortfRecord(&c, 0), 0);
    // Stored in the CM database only.
    EXPECT_EQ(db.PortfExists(1), -2);
    EXPECT_EQ(db.PortfExists(0), 0);

    EXPECT_EQ(db.ReadMultiplePortfName("", names, 0), 0);
    // Each name comes back once, in order, although B has three rows.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));

    // The key is zero-filled with the name from byte 0 and the token copied in native byte order
    // at byte 12.
    unsigned char key[16] = {'B'};
    const uint32_t token = 6;
    std::memcpy(key + 12, &token, 4);
    ldb_portf_info one{};
    EXPECT_EQ(db.ReadPortFolioRecord(key, &one, 0), 0);
    EXPECT_EQ(one.token, 6u);
    // The 'z' that User put in reserved18 is not returned.
    EXPECT_EQ(one.reserved18[0], 0); // never stored
    // Overwriting byte 12 gives a token with no stored row, so the read returns 1.
    key[12] = 8;
    EXPECT_EQ(db.ReadPortFolioRecord(key, &one, 0), 1);

    // No portfolio named X gives 4. Deleting B removes all three of its rows.
    EXPECT_EQ(db.DeleteLDBPortfRecord("X", 0), 4);
    EXPECT_EQ(db.DeleteLDBPortfRecord("B", 0), 0); // stopped at the next portfolio
    EXPECT_EQ(db.DeleteLDBPortfRecord("C", 0), 0); // reached the end: as much a success
    ldb_portf_info out{};
    // Filling with 'q' shows that a miss writes zero over the token.
    std::memset(&out, 'q', sizeof out);
    EXPECT_EQ(db.PortfolioExists("B", &out, 0), -2);
    EXPECT_EQ(out.token, 0u);
    EXPECT_EQ(db.PortfolioExists("A", &out, 0), 0);
    EXPECT_EQ(out.type, 'U');
    EXPECT_EQ(out.market_type, 2);

    ldb_portf_info first{};
    // With B gone, the first record in name order is A.
    EXPECT_EQ(db.GetPortfolioInfo(&first, 0), 0);
    EXPECT_STREQ(first.name, "A");
    ldb_portf_info byName{};
    SET_TEXT(byName.name, "A");
    // Looks up by the name already set in the record passed in and fills in the rest; an unknown
    // name gives 1.
    EXPECT_EQ(db.ReadPortfolioInfo1(&byName, 0), 0);
    EXPECT_EQ(byName.token, 9u);
    SET_TEXT(byName.name, "Q");
    EXPECT_EQ(db.ReadPortfolioInfo1(&byName, 0), 1);
}

TEST_F(ClientsPortfolioTest, ReloadStopsAfter499Securities)
{
    // Writes 600 rows under BIG with tokens 1001 to 1600, then one BIGGER row, in a single locked
    // transaction straight through the task.
    ASSERT_EQ(db.BeginTransaction(1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_PORTFOLIO, "w", 1), 0);
    for (uint32_t t = 1; t <= 600; ++t)
    {
        const ldb_portf_info r = User("BIG", 1000 + t);
        ASSERT_EQ(db.GetDBSlot(1)->task->FillNew(ldb::LDB_PORTFOLIO, &r), 0);
    }
    const ldb_portf_info after = User("BIGGER", 1);
    ASSERT_EQ(db.GetDBSlot(1)->task->FillNew(ldb::LDB_PORTFOLIO, &after), 0);
    ASSERT_EQ(db.EndTransaction(1), 0);

    std::vector<const ldb_portf_info*> list;
    // The read stops after 499 rows, tokens 1001 through 1499 in order, and returns -6.
    EXPECT_EQ(db.ReadMultiplePortf("BIG", list, 1), -6);
    ASSERT_EQ(list.size(), 499u);
    EXPECT_EQ(list.front()->token, 1001u);
    EXPECT_EQ(list.back()->token, 1499u);
    Free(list);
    std::vector<std::string> images;
    // Each record is handed back as a raw byte image exactly sizeof(ldb_portf_info) long; BIGGER
    // has one.
    EXPECT_EQ(db.ReLoadPortfList("BIGGER", images, 1), -2);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(images[0].size(), sizeof(ldb_portf_info));
    // A name with no rows gives 4.
    EXPECT_EQ(db.ReadMultiplePortf("NONE", list, 1), 4);
}

TEST_F(ClientsPortfolioTest, RemovedSecurityLeavesEveryPortfolio)
{
    for (const auto& [name, token] : std::vector<std::pair<const char*, uint32_t>>{
             {"A", 5}, {"A", 6}, {"B", 5}, {"C", 7}, {"C", 5}})
    {
        const ldb_portf_info r = User(name, token);
        ASSERT_EQ(db.AddPortfRecord(&r, 1), 0);
    }
    // Removing token 5 from every portfolio leaves A with 6 and C with 7, while B loses its only
    // row and disappears.
    EXPECT_EQ(db.UpdtPortInfoInLDB(5, 1), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"A:6:0", "C:7:0"}));
}

TEST_F(ClientsPortfolioTest, RefusedLockIsReportedAndNothingChanges)
{
    const ldb_portf_info r = User("A", 5);
    ASSERT_EQ(db.AddPortfRecord(&r, 1), 0);
    // The helper thread opens its own connection and holds the portfolio write lock until release
    // is set. The main thread waits for held so the lock is surely taken before the checks.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        OpenIdv(1);
        db.BeginTransaction(1);
        EXPECT_EQ(db.LDBRecLock(ldb::LDB_PORTFOLIO, "w", 1), 0);
        held = true;
        LdbWaitUntil([&] { return bool(release); }, "the test to let the lock holder go");
        db.AbortTransaction(1);
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    ldb_portf_info out{};
    out.type = 'E';
    // While the lock is held each call returns -3, and PortfolioExists still clears the output,
    // turning type 'E' into 0.
    EXPECT_EQ(db.PortfolioExists("A", &out, 1), -3);
    EXPECT_EQ(out.type, 0);
    std::vector<unsigned char> buf;
    Entry(buf, "A", 6, 1);
    EXPECT_EQ(Reply(buf), -3);
    EXPECT_EQ(db.DeleteLDBPortfRecord("A", 1), -3);
    std::vector<std::string> names;
    EXPECT_EQ(db.ReadMultiplePortfName("", names, 1), -3);
    // After the holder aborts its transaction and is joined, All shows that neither the reply's
    // token 6 nor the delete took effect.
    release = true;
    holder.join();
    EXPECT_EQ(All(), (std::vector<std::string>{"A:5:0"}));
}

} // namespace kzt_clients_portfolio_test
