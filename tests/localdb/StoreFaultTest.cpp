// Databases that cannot be written: an open the store refuses names the file and the cause, a
// failed store says its file and cause once, and neither touches the file nor reports a write
// that was not made. Every condition is one a root process meets too (permission bits do not
// stop root, so none is made with them).
#include "LdbFixture.h"

#include "localdb/LdbStoreFaults.h"
#include "localdb/ldb_records.h"
#include "platform/recordstore/FileCheck.h"

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <random>

namespace kzt_store_fault_test {

using kz::recordstore::Task;

namespace
{

std::string FileBytes(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t n)
{
    std::mt19937 gen(4711);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

int PageCount(const std::string& path)
{
    sqlite3* db = nullptr;
    int pages = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            pages = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return pages;
}

// `rows` rows of random bytes in the record table `table` of the database file, through SQLite
// alone (the check looks at the file's pages, not at what a record means).
void Fill(const std::string& file, const std::string& table, int rows)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string columns = "img", values = "randomblob(700)";
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, ("PRAGMA table_info(" + table + ")").c_str(), -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW)
    {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        if (name != "id" && name != "img")
            columns += "," + name, values += ",randomblob(12)";
    }
    sqlite3_finalize(s);
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                            std::to_string(rows) + ") INSERT INTO " + table + "(" + columns + ") SELECT " + values +
                            " FROM n";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// The file as a program killed in the middle of its work leaves it: the last commits only in
// the write-ahead log beside it, with the log's index. A connection that never copies its log
// into the file writes, and the three files are copied while it is open.
void LeaveLogBeside(const std::string& file, const std::string& table)
{
    const std::string live = file + ".live";
    std::filesystem::copy_file(file, live, std::filesystem::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(live.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE kz_keydefs SET def=def; "
                                 "DELETE FROM " + table + " WHERE id % 7 = 0;")
                                    .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char* side : {"", "-wal", "-shm"})
    {
        ASSERT_TRUE(std::filesystem::exists(live + side)) << side;
        std::filesystem::copy_file(live + side, file + side, std::filesystem::copy_options::overwrite_existing);
    }
    sqlite3_close(raw);
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(live + side);
}

// The file and the files SQLite keeps beside it, each as its size and a digest of its bytes
// ("missing" where there is none).
std::vector<std::string> FileAndLog(const std::string& file)
{
    std::vector<std::string> out;
    for (const char* side : {"", "-wal", "-shm", "-journal"})
    {
        const std::string path = file + side;
        const std::string bytes = FileBytes(path);
        out.push_back(std::filesystem::exists(path) ? std::string(side) + " " + std::to_string(bytes.size()) + " bytes, " +
                                                          std::to_string(std::hash<std::string>{}(bytes))
                                                    : std::string(side) + " missing");
    }
    return out;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class StoreFaultTest : public LdbTest
{
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        LdbForgetStoreFaults();
    }
    void TearDown() override
    {
        for (DBSLOT& s : opened)
            db.CloseDatabase(0, &s);
        Task::ForceReadOnlyOpens("");
        Task::SetPageLimit(0);
        kz::recordstore::FailChecks("");
        LdbForgetStoreFaults();
        QCoreApplication::processEvents(); // no box of this test reaches the next
        LdbTest::TearDown();
    }

    // Opens the individual database `name` in `where` on a slot of the test's own.
    int16_t Open(const std::string& where, const char* name, DBSLOT& slot)
    {
        return db.OpenDatabase(where.c_str(), where.c_str(), 0, name, "s", "t", where.c_str(), 0, &slot);
    }
    static std::string DbFile(const std::string& where, const std::string& name)
    {
        return where + "/" + name + "/" + name + ".db";
    }
    // The boxes shown once the event loop has run (they are never shown inside the store).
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
    // One message line, told apart by its time.
    int16_t StoreLine(DBSLOT& slot, uint32_t time)
    {
        MESSAGE_LINE_RECORD line{};
        line.log_time = time;
        line.line_count = 1;
        std::memset(line.lines[0], 'x', sizeof line.lines[0] - 1);
        CRDMAppDatabase& gw = Gateway();
        if (gw.TrBegin(&slot) != 0)
            return 1;
        if (gw.RecLock(ldb::LDB_MESSAGE_LINE, 0, "w", &slot) != 0 || gw.FillNew(ldb::LDB_MESSAGE_LINE, 0, &line, &slot) != 0)
        {
            gw.TrAbort(&slot);
            return 1;
        }
        return gw.TrEnd(&slot);
    }
    std::vector<uint32_t> StoredLines(DBSLOT& slot)
    {
        std::vector<uint32_t> times;
        MESSAGE_LINE_RECORD line{};
        CRDMAppDatabase& gw = Gateway();
        for (int16_t r = gw.RecFrstRead(ldb::LDB_MESSAGE_LINE, 0, &line, &slot); r == 0; r = gw.RecNextRead(0, &line, &slot))
            times.push_back(line.log_time);
        return times;
    }
    // The store's calls on the test's opened (the calls keep no state of their own).
    CRDMAppDatabase& Gateway() { return gateway; }

    CRDMAppDatabase gateway;
    DBSLOT opened[3];
};

struct Refusal
{
    const char* what;
    // Lays the condition out under `root`; answers the folder the database is opened from.
    std::function<std::string(const std::string& root)> layOut;
    // What the cause says after the file's name.
    std::function<std::string(const std::string& root)> cause;
    bool fileKept; // a file is there and must stay byte for byte
};

} // namespace

TEST_F(StoreFaultTest, AnOpenThatCouldNotWriteIsRefusedNamingTheFileAndItsCauseAndLeavesTheFileAsItIs)
{
    const Refusal cases[] = {
        {"random bytes where the database is",
         [](const std::string& root) {
             WriteFile(DbFile(root + "/d", "User303"), RandomBytes(64 * 1024));
             return root + "/d";
         },
         [](const std::string&) { return std::string("is damaged (file is not a database)"); }, true},
        {"a file SQLite could only open for reading",
         [this](const std::string& root) {
             DBSLOT made;
             EXPECT_EQ(Open(root + "/r", "User303", made), 0);
             db.CloseDatabase(0, &made);
             Task::ForceReadOnlyOpens(root + "/r");
             return root + "/r";
         },
         [](const std::string&) { return std::string("cannot be written: it can only be opened for reading"); }, true},
        {"a regular file where the database folder should be",
         [](const std::string& root) {
             WriteFile(root + "/f", "not a folder");
             return root + "/f";
         },
         [](const std::string& root) { return "cannot be opened: " + root + "/f is not a folder"; }, false},
        {"a folder in the database file's place",
         [](const std::string& root) {
             std::filesystem::create_directories(DbFile(root + "/g", "User303"));
             return root + "/g";
         },
         [](const std::string&) { return std::string("cannot be opened: it is a folder"); }, false},
    };
    for (const Refusal& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string root = folder + "/" + std::to_string(&c - cases);
        const std::string where = c.layOut(root);
        const std::string file = DbFile(where, "User303");
        const std::string before = FileBytes(file);

        DBSLOT slot;
        EXPECT_NE(Open(where, "User303", slot), 0);
        EXPECT_FALSE(slot.task && slot.task->IsOpen());
        const std::string text = "Local database " + file + " " + c.cause(root) + ".";
        const LdbOpenFault fault = LdbLastOpenFault();
        EXPECT_EQ(fault.text, text);
        EXPECT_EQ(fault.damaged, std::string(c.what).find("random") != std::string::npos);
        EXPECT_EQ(LogLines(text), 1) << "said in the application log";
        EXPECT_TRUE(Boxes().empty()) << "the caller that reports the failed open shows the box";
        if (c.fileKept)
            EXPECT_EQ(FileBytes(file), before) << "the file is kept as it was";
        db.CloseDatabase(0, &slot);

        // Mended, the next open goes through and no cause is left behind.
        Task::ForceReadOnlyOpens("");
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        DBSLOT mended;
        EXPECT_EQ(Open(where, "User303", mended), 0);
        EXPECT_EQ(LdbLastOpenFault().text, "");
        db.CloseDatabase(0, &mended);
    }
}

TEST_F(StoreFaultTest, AFullDiskIsSaidOncePerFileWhileEveryFailedStoreStillFailsAndStoresNothing)
{
    const std::string where = folder + "/full";
    for (const char* name : {"User303", "User404"})
    {
        DBSLOT made;
        ASSERT_EQ(Open(where, name, made), 0);
        db.CloseDatabase(0, &made);
    }
    // Room for a few pages more than the files have: SQLite answers SQLITE_FULL past them.
    Task::SetPageLimit(PageCount(DbFile(where, "User303")) + 3);
    ASSERT_EQ(Open(where, "User303", opened[0]), 0);
    ASSERT_EQ(Open(where, "User404", opened[1]), 0);

    std::vector<uint32_t> stored;
    int failed = 0;
    for (uint32_t time = 1; time <= 400 && failed < 5; ++time)
    {
        if (StoreLine(opened[0], time) == 0)
            stored.push_back(time);
        else
            ++failed;
    }
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(failed, 5) << "the page limit was never reached";
    const std::string text = "Local database " + DbFile(where, "User303") + " cannot be written: the disk is full";
    EXPECT_EQ(Boxes().size(), 1u);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].rfind(text, 0), 0u) << Boxes()[0];
    EXPECT_EQ(LogLines(text), 1);
    // Only what was reported stored is there.
    EXPECT_EQ(StoredLines(opened[0]), stored);

    // The other file fills up too: its own box, once.
    for (uint32_t time = 1; time <= 400 && StoreLine(opened[1], time) == 0; ++time)
    {
    }
    EXPECT_NE(StoreLine(opened[1], 9999), 0);
    const std::vector<std::string> all = Boxes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[1].find(DbFile(where, "User404") + " cannot be written: the disk is full"), std::string::npos);
}

// A table damaged while the file is open (the open's check found it whole) is named at the
// first read of it, once; the read answers its failure every time, and the damaged page is left
// as it was.
TEST_F(StoreFaultTest, ADamagedTableIsNamedAtItsFirstReadOnceAndLeftAsItIs)
{
    const std::string where = folder + "/part";
    const std::string file = DbFile(where, "User303");
    ASSERT_EQ(Open(where, "User303", opened[0]), 0);
    for (uint32_t time = 1; time <= 40; ++time)
        ASSERT_EQ(StoreLine(opened[0], time), 0);
    db.CloseDatabase(0, &opened[0]);
    ASSERT_EQ(Open(where, "User303", opened[0]), 0);

    // The message lines' first page, as SQLite keeps it, overwritten with random bytes.
    int page = 0, pageSize = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name='r10000'", -1, &s, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        page = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        pageSize = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(raw);
    }
    ASSERT_GT(page, 1);
    const std::string noise = RandomBytes(size_t(pageSize));
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(page - 1) * pageSize);
        f.write(noise.data(), std::streamsize(noise.size()));
    }

    EXPECT_TRUE(StoredLines(opened[0]).empty());
    EXPECT_NE(StoreLine(opened[0], 99), 0);
    EXPECT_TRUE(StoredLines(opened[0]).empty());
    const std::string text = "Local database " + file + " is damaged (database disk image is malformed).";
    EXPECT_EQ(Boxes(), std::vector<std::string>{text});
    EXPECT_EQ(LogLines(text), 1);
    db.CloseDatabase(0, &opened[0]);
    const std::string after = FileBytes(file);
    ASSERT_GE(after.size(), size_t(page) * pageSize);
    EXPECT_EQ(after.substr(size_t(page - 1) * pageSize, size_t(pageSize)), noise) << "the damaged page is kept";
}

// A damaged file, common or the user's, with or without a write-ahead log beside it, is refused
// at its open before anything is written into it: the file and its log and index stay byte for
// byte as they were (a connection that writes would have copied the log into the damaged file
// and deleted it). Once the file is replaced the open goes through. A whole file with its log
// beside it opens with the log's commits.
TEST_F(StoreFaultTest, ADamagedFileIsRefusedAtItsOpenAndKeptByteForByteWithItsLog)
{
    enum class Damage { None, MiddlePages, WholeFile };
    const struct
    {
        const char* what;
        const char* name;
        const char* table;
        bool log;
        Damage damage;
    } cases[] = {
        {"common, four pages in the middle", "ComKovaZoraDB", "r10002", false, Damage::MiddlePages},
        {"common, four pages in the middle, log beside", "ComKovaZoraDB", "r10002", true, Damage::MiddlePages},
        {"user, overwritten whole, log beside", "User303", "r10000", true, Damage::WholeFile},
        {"user, four pages in the middle, log beside", "User303", "r10000", true, Damage::MiddlePages},
        {"user, whole, log beside", "User303", "r10000", true, Damage::None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string where = folder + "/dmg" + std::to_string(&c - cases);
        const std::string file = DbFile(where, c.name);
        DBSLOT made;
        ASSERT_EQ(Open(where, c.name, made), 0);
        db.CloseDatabase(0, &made);
        Fill(file, c.table, 300);
        const std::string whole = FileBytes(file);
        if (c.log)
            LeaveLogBeside(file, c.table);
        const int pages = PageCount(file);
        ASSERT_GT(pages, 40);
        if (c.damage != Damage::None)
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            const size_t at = c.damage == Damage::WholeFile ? 0 : size_t(pages / 2) * 4096;
            const size_t n = c.damage == Damage::WholeFile ? whole.size() : 4 * 4096;
            f.seekp(std::streamoff(at));
            const std::string noise = RandomBytes(n);
            f.write(noise.data(), std::streamsize(noise.size()));
        }
        const std::vector<std::string> before = FileAndLog(file);

        DBSLOT slot;
        const int16_t rc = Open(where, c.name, slot);
        if (c.damage == Damage::None)
        {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(LdbLastOpenFault().text, "");
            db.CloseDatabase(0, &slot);
            EXPECT_EQ(PageCount(file), pages) << "the log's commits are in the file";
            continue;
        }
        EXPECT_NE(rc, 0);
        EXPECT_FALSE(slot.task && slot.task->IsOpen());
        const LdbOpenFault fault = LdbLastOpenFault();
        EXPECT_TRUE(fault.damaged);
        EXPECT_EQ(fault.text.rfind("Local database " + file + " is damaged (", 0), 0u) << fault.text;
        EXPECT_EQ(LogLines(fault.text), 1);
        EXPECT_TRUE(Boxes().empty()) << "the caller that reports the failed open shows the box";
        db.CloseDatabase(0, &slot);
        EXPECT_EQ(FileAndLog(file), before) << "the file, its log and its index are kept as they were";

        // Refused again at the next attempt, still untouched.
        DBSLOT again;
        EXPECT_NE(Open(where, c.name, again), 0);
        db.CloseDatabase(0, &again);
        EXPECT_EQ(FileAndLog(file), before);

        // The person replaces the file: the next open goes through.
        for (const char* side : {"", "-wal", "-shm"})
            std::filesystem::remove(file + side);
        WriteFile(file, whole);
        DBSLOT mended;
        EXPECT_EQ(Open(where, c.name, mended), 0);
        EXPECT_EQ(LdbLastOpenFault().text, "");
        db.CloseDatabase(0, &mended);
    }
}

namespace
{
// The environment variable `name` set to `value` for as long as it lives, then put back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};
} // namespace

// A damaged common database with a write-ahead log beside it but not the log's index, as a copy
// or a tidy-up can leave it. Whatever the temporary folder (missing, a file in its place, or one
// that stays empty: the check makes no file there, so one that is full cannot stop it either) the
// open checks the file with its log, refuses it as damaged before anything writes, keeps the
// file and its log byte for byte and makes no index beside them. A check that fails for any
// other reason refuses the open as well, naming the file and why: nothing is opened unchecked.
TEST_F(StoreFaultTest, AFileIsCheckedWithoutATemporaryFolderAndOneThatCannotBeCheckedIsNotOpened)
{
    const std::string emptyTemp = folder + "/temp";
    std::filesystem::create_directories(emptyTemp);
    const struct
    {
        const char* what;
        std::string temp;
    } cases[] = {
        {"no temporary folder", "/nonexistent/kz-temp"},
        {"a file where the temporary folder should be", "/dev/null"},
        {"an empty temporary folder", emptyTemp},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string where = folder + "/noindex" + std::to_string(&c - cases);
        const std::string file = DbFile(where, "ComKovaZoraDB");
        DBSLOT made;
        ASSERT_EQ(Open(where, "ComKovaZoraDB", made), 0);
        db.CloseDatabase(0, &made);
        Fill(file, "r10002", 300);
        LeaveLogBeside(file, "r10002");
        const int pages = PageCount(file);
        std::filesystem::remove(file + "-shm");
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(pages / 2) * 4096);
            const std::string noise = RandomBytes(4 * 4096);
            f.write(noise.data(), std::streamsize(noise.size()));
        }
        const std::vector<std::string> before = FileAndLog(file);
        ASSERT_EQ(before[1].find("-wal missing"), std::string::npos);
        ASSERT_EQ(before[2], "-shm missing");

        ScopedEnv temp("TMPDIR", c.temp);
        DBSLOT slot;
        EXPECT_NE(Open(where, "ComKovaZoraDB", slot), 0) << "a damaged file is never opened unchecked";
        EXPECT_FALSE(slot.task && slot.task->IsOpen());
        const LdbOpenFault fault = LdbLastOpenFault();
        EXPECT_TRUE(fault.damaged) << fault.text;
        EXPECT_EQ(fault.text.rfind("Local database " + file + " is damaged (", 0), 0u) << fault.text;
        db.CloseDatabase(0, &slot);
        EXPECT_EQ(FileAndLog(file), before) << "the file and its log are kept, and no index is made beside them";
        EXPECT_TRUE(std::filesystem::is_empty(emptyTemp)) << "the check made nothing in the temporary folder";
    }

    // Whatever else stops the check (a read error, here injected) refuses the open too.
    const std::string where = folder + "/unchecked";
    const std::string file = DbFile(where, "User303");
    DBSLOT made;
    ASSERT_EQ(Open(where, "User303", made), 0);
    db.CloseDatabase(0, &made);
    Fill(file, "r10000", 50);
    const std::vector<std::string> before = FileAndLog(file);
    kz::recordstore::FailChecks("Input/output error");
    DBSLOT slot;
    EXPECT_NE(Open(where, "User303", slot), 0);
    kz::recordstore::FailChecks("");
    EXPECT_FALSE(slot.task && slot.task->IsOpen());
    const LdbOpenFault fault = LdbLastOpenFault();
    EXPECT_FALSE(fault.damaged);
    EXPECT_EQ(fault.text, "Local database " + file + " cannot be checked before it is used (Input/output error).");
    EXPECT_EQ(LogLines(fault.text), 1);
    db.CloseDatabase(0, &slot);
    EXPECT_EQ(FileAndLog(file), before);
    DBSLOT mended;
    EXPECT_EQ(Open(where, "User303", mended), 0) << "once the file can be read again it opens";
    db.CloseDatabase(0, &mended);
}

// A database holds the trader's orders, trades and clients: the file, the log and index SQLite
// keeps beside it, and the folders made for it are its owner's alone whatever the umask; a file
// an earlier version left readable by others is closed to them at its next open.
TEST_F(StoreFaultTest, ADatabaseItsLogAndTheFoldersMadeForItAreTheOwnersAlone)
{
    const mode_t oldMask = ::umask(022);
    const std::string where = folder + "/modes/deeper";
    const std::string file = DbFile(where, "User303");
    ASSERT_EQ(Open(where, "User303", opened[0]), 0);
    ASSERT_EQ(StoreLine(opened[0], 1), 0);
    for (const std::string& f : {file, file + "-wal", file + "-shm"})
        EXPECT_EQ(ModeOf(f), 0600u) << f;
    for (const std::string& d : {folder + "/modes", where, where + "/User303"})
        EXPECT_EQ(ModeOf(d), 0700u) << d;
    db.CloseDatabase(0, &opened[0]);

    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(Open(where, "User303", opened[0]), 0);
    EXPECT_EQ(ModeOf(file), 0600u);
    ASSERT_EQ(StoreLine(opened[0], 2), 0);
    EXPECT_EQ(ModeOf(file + "-wal"), 0600u);
    db.CloseDatabase(0, &opened[0]);
    ::umask(oldMask);
}

} // namespace kzt_store_fault_test
