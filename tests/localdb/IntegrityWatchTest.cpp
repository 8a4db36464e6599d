// An index out of step with its table: the quick check at the open finds nothing wrong and a
// look-up through the index answers "not there" for a security the table holds. The full check
// names the file, once, with what to do, and a look-up that finds nothing has a file that was
// whole checked again.
#include "LdbFixture.h"

#include "localdb/LdbIntegrityWatch.h"
#include "localdb/LdbStoreFaults.h"

#include <QCoreApplication>

#include <fstream>
#include <iterator>

namespace kzt_integrity_watch_test {

namespace
{

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What SQLite's quick or full check of the file says first (a connection of the test's own).
std::string Pragma(const std::string& file, const char* sql)
{
    sqlite3* raw = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return out;
}

class IntegrityWatchTest : public LdbTest
{
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        LdbForgetStoreFaults();
        ldb::ForgetIntegrityChecks();
        common = folder + "/ComKovaZoraDB/ComKovaZoraDB.db";
    }
    void TearDown() override
    {
        ldb::ForgetIntegrityChecks();
        ldb::SetIntegrityRecheckInterval(std::chrono::minutes(1));
        LdbForgetStoreFaults();
        QCoreApplication::processEvents(); // no box of this test reaches the next
        LdbTest::TearDown();
    }

    // Securities SYM0001 .. SYM0040 of series EQ, tokens 1 .. 40.
    void StoreSecurities()
    {
        for (int token = 1; token <= 40; ++token)
        {
            ldb_security_info r{};
            r.token = token;
            SET_TEXT(r.instrument_name, "EQUITY");
            std::snprintf(r.symbol, sizeof r.symbol, "SYM%04d", token);
            SET_TEXT(r.series, "EQ");
            r.expiry_date = -1;
            r.strike_price = -1;
            SET_TEXT(r.option_type, "XX");
            ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0) << token;
        }
    }

    // The common database closed, its log folded into the file, "SYM0007" turned into "SYM000Q" in
    // the pages of the symbol-and-series and contract indexes (as a bit flipped on the disk does it)
    // and the file opened again. Every page stays sound: the quick check at the open passes.
    void PutTheIndexesOutOfStep()
    {
        ASSERT_EQ(db.CloseDatabase(-1), 0);
        ASSERT_FALSE(std::filesystem::exists(common + "-wal")) << "the close folds the log back";
        std::vector<std::pair<size_t, size_t>> indexPages; // the bytes of each page of the two indexes
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(common.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name IN ('i2067','i2069')", -1, &s, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(raw);
            while (sqlite3_step(s) == SQLITE_ROW)
            {
                const size_t page = size_t(sqlite3_column_int(s, 0));
                indexPages.emplace_back((page - 1) * 4096, page * 4096);
            }
            sqlite3_finalize(s);
            sqlite3_close(raw);
        }
        std::string bytes = FileBytes(common);
        int changed = 0;
        for (const auto& [from, to] : indexPages)
            for (size_t at = bytes.find("SYM0007", from); at != std::string::npos && at + 7 <= to;
                 at = bytes.find("SYM0007", at + 1))
            {
                bytes[at + 6] = 'Q';
                ++changed;
            }
        ASSERT_EQ(changed, 2) << "one entry in each index";
        std::filesystem::remove(common + "-wal");
        std::filesystem::remove(common + "-shm");
        std::ofstream(common, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(Pragma(common, "PRAGMA quick_check"), "ok");
        ASSERT_NE(Pragma(common, "PRAGMA integrity_check").find("missing from index"), std::string::npos);
        std::filesystem::remove(common + "-wal");
        std::filesystem::remove(common + "-shm");
        ASSERT_EQ(OpenCommon(), 0) << "the quick check at the open does not see it";
    }

    bool FoundBySymbol(const char* symbol)
    {
        ldb_symbol_series_key key{};
        SET_TEXT(key.symbol, symbol);
        SET_TEXT(key.series, "EQ");
        ldb_security_info out{};
        return db.GetCMSecurityInfo(key, &out) == 0 && out.token == 7;
    }

    std::vector<std::string> Boxes()
    {
        QCoreApplication::processEvents();
        std::lock_guard lock(mutex);
        return boxes;
    }
    int LogLines(const std::string& part)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& l : log)
            n += l.find(part) != std::string::npos;
        return n;
    }

    std::string common;
};

} // namespace

TEST_F(IntegrityWatchTest, AnIndexOutOfStepIsNamedOnceWithWhatToDoByTheFullCheck)
{
    StoreSecurities();
    ASSERT_TRUE(FoundBySymbol("SYM0007"));
    PutTheIndexesOutOfStep();
    // The wrong answer the full check is there for: the table holds token 7, its index does not.
    EXPECT_FALSE(FoundBySymbol("SYM0007"));
    ldb_security_info byToken{};
    EXPECT_EQ(db.GetSecurityInfo(7, &byToken), 0);

    ldb::CheckOpenDatabases(db, 0);
    ldb::WaitForIntegrityWatch();
    const std::string named = "Local database " + common + " is damaged (row ";
    const std::vector<std::string> shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(named, 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("missing from index i20"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(ldb::DamagedFileAdvice(common)), std::string::npos) << shown[0];
    EXPECT_NE(ldb::DamagedFileAdvice(common).find("from its backup"), std::string::npos);
    EXPECT_EQ(LogLines(named), 1);
    EXPECT_EQ(LogLines("User101.db is damaged"), 0) << "the individual database is whole";

    // Named once: neither another logon's request nor look-ups that find nothing say it again.
    ldb::SetIntegrityRecheckInterval(std::chrono::milliseconds(0));
    ldb::CheckOpenDatabases(db, 0);
    EXPECT_FALSE(FoundBySymbol("SYM0007"));
    ldb::WaitForIntegrityWatch();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(LogLines(named), 1);
}

// The file was whole at its full check after the logon; its index goes out of step later. The
// next look-up that finds nothing has it checked again, and the damage is named; while the file
// stays whole, look-ups that find nothing say nothing.
TEST_F(IntegrityWatchTest, ALookUpThatFindsNothingHasAFileFoundWholeCheckedAgain)
{
    StoreSecurities();
    ldb::CheckOpenDatabases(db, 0);
    ldb::WaitForIntegrityWatch();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(LogLines(common), 0);

    ldb::SetIntegrityRecheckInterval(std::chrono::milliseconds(0));
    EXPECT_FALSE(FoundBySymbol("NOSUCH"));
    ldb::WaitForIntegrityWatch();
    EXPECT_TRUE(Boxes().empty()) << "a security that is not there is an ordinary answer";

    PutTheIndexesOutOfStep();
    EXPECT_FALSE(FoundBySymbol("SYM0007"));
    ldb::WaitForIntegrityWatch();
    const std::vector<std::string> shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Local database " + common + " is damaged (row ", 0), 0u) << shown[0];
}

} // namespace kzt_integrity_watch_test
