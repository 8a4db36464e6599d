// The session's per-thread database handles over the real database object: each thread opens on
// a connection of its own, the flags follow the results, and failures are reported per thread.
#include "hostcomm/ThreadWindowMakers.h"
#include "shell/SessionUi.h"
#include "localdb/CRDMDB.h"

#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/SessionDatabase.h"
#include "platform/KzWindowMessages.h"
#include "controls/ControlSession.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "platform/recordstore/Task.h"
#include "localdb/LdbHooks.h"

#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kzt_db_handles_test {

namespace {

// The database object with faults to order: an open fails for a chosen task user id, a close
// fails for a chosen database index. Every open is recorded with its thread.
class FaultyDB : public CRDMDB {
public:
    // One record per open call: the database folder, the database name, the user id passed to the
    // store, the database index and the id of the thread that made the call.
    struct Open {
        std::string path, name, user;
        int16_t index;
        DWORD thread;
    };

    // The call is recorded before the fault check, so a refused open still shows in Opens(). That
    // is how the tests find that the last user asked was the failing one. A user id marked by
    // FailOpen returns -2 without reaching the real store. Any other id goes on to CRDMDB with
    // every argument unchanged.
    int16_t OpenDatabase(const char* dbdPath, const char* dbfPath, int16_t dbNumber, const char* dbName,
                         const char* openMode, const char* userId, const char* tafPath, int16_t dbIndex,
                         DBSLOT* slot = nullptr) override
    {
        {
            // The lock covers only the record and the fault lookup. The real open runs after it is
            // released, so opens from several threads do not wait on one another inside the store.
            std::lock_guard lk(m_mutex);
            m_opens.push_back({dbdPath, dbName, userId, dbIndex, kz::GetCurrentThreadId()});
            // This is an exact string match against the ids given to FailOpen, for example "Comm3"
            // or "01013".
            if (m_failOpen.count(userId))
                return -2;
        }
        return CRDMDB::OpenDatabase(dbdPath, dbfPath, dbNumber, dbName, openMode, userId, tafPath, dbIndex, slot);
    }

    // Only calls without an explicit slot can fail, and only for the index held in
    // m_failCloseIndex. Such a call returns 1 and leaves the connection open. 99 is the cleared
    // value. The tests close indexes -1, 0 and 1, so 99 fails none of them.
    int16_t CloseDatabase(int16_t dbIndex, DBSLOT* slot = nullptr) override
    {
        if (!slot && dbIndex == m_failCloseIndex.load())
            return 1;
        return CRDMDB::CloseDatabase(dbIndex, slot);
    }

    // ExpiryDates hands back a copy of this list, so the tests can replace it between two reads of
    // the security table.
    std::vector<ExpiryDate> m_expiries;
    std::vector<ExpiryDate> ExpiryDates() override { return m_expiries; }

    // The symbols below are set by the tests, not written: no change of them moves a mark.
    bool SecurityChangeMark(std::uint64_t&) override { return false; }
    // The token limit is kept so a test can check the value the caller passes (150001). The store
    // counts as empty only when the first map is empty: the result is then -2 and both output maps
    // are left untouched. An empty second map with a filled first one still succeeds.
    int16_t PrepareSearchData(LdbTextMap& first, LdbTextMap& second, int32_t tokenLimit) override
    {
        m_tokenLimit = tokenLimit;
        if (m_symbols.first.empty())
            return -2;
        first = m_symbols.first;
        second = m_symbols.second;
        return 0;
    }

    // One description per read, so that each load of the short-description list shows.
    int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t) override
    {
        // This counts every read. The security-table test binds a const reference to the counter
        // and watches it rise once per load.
        ++m_shortDescReads;
        auto record = std::make_unique<ldb_shortdescriptor_info>();
        // The record is zeroed before the four letters are copied, so the description ends in
        // zeros rather than in leftover bytes.
        std::memset(record.get(), 0, sizeof *record);
        std::memcpy(record->description, "DESC", 4);
        out.push_back(std::move(record));
        return 0;
    }

    // This returns a copy taken under the lock, so the caller can walk it while worker threads may
    // still be recording opens.
    std::vector<Open> Opens()
    {
        std::lock_guard lk(m_mutex);
        return m_opens;
    }
    // This lists the user ids in call order. For example {"Comm0", "Comm3", "Comm5"} after one
    // all-thread common open with workers 3 and 5.
    std::vector<std::string> OpenUsers()
    {
        std::vector<std::string> users;
        for (const Open& o : Opens())
            users.push_back(o.user);
        return users;
    }
    // Failures accumulate: each call adds one id, and the set stays in place until ClearFaults
    // empties it.
    void FailOpen(const std::string& user)
    {
        std::lock_guard lk(m_mutex);
        m_failOpen.insert(user);
    }
    // This resets both kinds of fault, the set of refused users and the close index, but leaves
    // the record of opens in place.
    void ClearFaults()
    {
        std::lock_guard lk(m_mutex);
        m_failOpen.clear();
        m_failCloseIndex = 99;
    }
    // This empties only the record of opens. Faults set before the call stay active.
    void ClearOpens()
    {
        std::lock_guard lk(m_mutex);
        m_opens.clear();
    }

    // This is atomic because the tests set it from the GUI thread while workers may be reading it
    // inside CloseDatabase.
    std::atomic<int> m_failCloseIndex{99};
    std::pair<LdbTextMap, LdbTextMap> m_symbols;
    int32_t m_tokenLimit = 0;
    int m_shortDescReads = 0;

private:
    // The mutex guards m_opens and m_failOpen only. The other public members are read and written
    // without it.
    std::mutex m_mutex;
    std::vector<Open> m_opens;
    std::set<std::string> m_failOpen;
};

// What a worker sees of its own database slots, taken inside the worker.
struct ThreadView {
    // This is the task behind slot -1 as the worker sees it. Comparing it across threads shows
    // whether each thread holds a connection of its own.
    kz::recordstore::Task* commonTask = nullptr;
    // These are filled from IsDatabaseOpen(-1), (0) and (1) on the worker's own thread, not from
    // the registry flags.
    bool commonOpen = false;
    bool userOpen[2] = {};
};

// Stands in for the message server: notes whether the worker's flag was still set when asked.
class MessageServer : public KzWindow {
public:
    // The close request reads the calling thread's registry slot and its user-database flag for
    // the market in wParam, under the registry lock. slot > 0 leaves out the GUI thread's slot 0
    // and any thread without a slot. wParam <= 1 keeps the read inside the two market entries. The
    // message is answered with 1 and never reaches the base window. Every other message does.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_THREAD_CLOSE_USER_DB) {
            const int slot = gApp.GetThreadIndex(kz::GetCurrentThreadId());
            auto lk = gApp.LockRegistry();
            askedWhileOpen = slot > 0 && wParam <= 1 && gApp.m_ThreadUserDBOpen[slot][wParam] != 0;
            ++asked;
            return 1;
        }
        return KzWindow::WindowProc(message, wParam, lParam);
    }
    // These are atomic because they are written on the worker that owns the window and read by the
    // test thread.
    std::atomic<int> asked{0};
    std::atomic<bool> askedWhileOpen{false};
};

// Each test gets a fresh temporary root, one FaultyDB installed as the session's database, and the
// GUI thread registered in slot 0. Workers are started by the tests themselves.
class DbHandles : public ::testing::Test {
protected:
    // The windows the workers make in this test (stand-ins for every kind not given).
    kztest::ThreadWindowMakers makers;

protected:
    void SetUp() override
    {
        // A failed assertion in SetUp ends the test before any of the global state below is
        // touched.
        ASSERT_TRUE(m_root.isValid());
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        QDir(m_root.path()).mkpath("drive");
        QDir(m_root.path()).mkpath("backup");
        // Drive D holds the local databases and drive E the backups. No other drive letter is
        // mapped, which is what the missing-drive test relies on when it picks "A".
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'E', m_root.filePath("backup")));
        UtilLog::SetAppLogFile(m_root.filePath("appln.log"));
        gApp.ResetForTest();
        gApp.InitTaskLimits();
        // Slot 0 is the GUI thread. Every "thread 0" in the expected box texts refers to it.
        gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
        for (int m = 0; m < 2; ++m) {
            // Both markets log to drive D. DbFolder() therefore matches the folder the session
            // passes to every open.
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        }
        // These ids appear in the database names and user strings. Market 0 gives "User101" and
        // "01010", market 1 gives "User202" and "12020".
        gApp.m_MarketUser[0].m_lUserId = 101;
        gApp.m_MarketUser[1].m_lUserId = 202;
        gApp.m_pDB = &m_db;
        SetKovaPlusDB(&m_db);
        InstallThreadDatabaseOps();
        // The handler runs on the worker thread that receives the request. The slots it reads are
        // therefore that thread's own connections. m_viewMutex orders its write of m_view against
        // the test thread's read in Look.
        makers.handlers[WindowType::MBOThrdHndlr] = ([this] {
            ThreadView v;
            v.commonTask = m_db.GetDBSlot(-1)->task;
            v.commonOpen = m_db.IsDatabaseOpen(-1);
            v.userOpen[0] = m_db.IsDatabaseOpen(0);
            v.userOpen[1] = m_db.IsDatabaseOpen(1);
            std::lock_guard lk(m_viewMutex);
            m_view = v;
            return CreatedWindow{}; // nothing to register: the request only looks
        });
    }

    void TearDown() override
    {
        // Faults are cleared first so the closes below succeed. The recorder keeps any box raised
        // by closing something already closed from showing.
        m_db.ClearFaults();
        {
            kz::MessageBoxRecorder quiet;
            // The closes run while the workers are still running, before StopWorker ends their
            // threads.
            gApp.CloseCommonDBInThreads();
            gApp.CloseAllDatabases(0);
            gApp.CloseAllDatabases(1);
        }
        // Slot 0 is the GUI thread and is not stopped. Only slots holding a started worker are
        // stopped.
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        // Whatever connections the FaultyDB still holds for any thread are closed here, after the
        // workers are gone.
        m_db.CloseThreadDatabases();
        CThreadWnd::ClearCreators();
        SetSessionDatabaseServices({});
        // Both pointers to m_db are cleared before the fixture, and m_db with it, is destroyed.
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    // The worker number is streamed into the failure message, so a failed start names the slot.
    void StartWorkers(std::initializer_list<int> workers)
    {
        for (int w : workers)
            ASSERT_NE(CKPlusThread::StartWorker(w), nullptr) << w;
    }

    // The request runs the MBOThrdHndlr handler on that worker. m_view is read after the send
    // returns and holds what that handler stored.
    ThreadView Look(int worker)
    {
        kz::SendMessage(gApp.GetThreadWindow(worker), WM_THREAD_CREATE_HANDLER, WindowType::MBOThrdHndlr, 0);
        std::lock_guard lk(m_viewMutex);
        return m_view;
    }

    // The common-database flag of a thread slot, read under the registry lock that the session
    // uses for it.
    static int Common(int slot)
    {
        auto lk = gApp.LockRegistry();
        return gApp.m_ThreadDBOpen[slot];
    }
    // The user-database flag of a slot for market m, 0 or 1, read under the same lock.
    static int User(int slot, int m)
    {
        auto lk = gApp.LockRegistry();
        return gApp.m_ThreadUserDBOpen[slot][m];
    }

    // The trailing slash is part of the expected value: recorded paths and m_szDBPath are compared
    // with it as a whole string.
    QString DbFolder() const { return m_root.filePath("drive") + "/KOVAZORADB-DSK/"; }
    static QString AppSetting(const char* name)
    {
        return kz::Settings::readValue(QString::fromLatin1(kz::reg::kAppSettingsKey), QString::fromLatin1(name));
    }

    // m_root is declared before m_db, so the temporary folder is made first and removed last.
    QTemporaryDir m_root;
    FaultyDB m_db;
    std::mutex m_viewMutex;
    ThreadView m_view;
};

TEST_F(DbHandles, EveryThreadOpensOnItsOwnConnectionAndAbsentWorkersAreSkipped)
{
    // Workers 3 and 5 are started, so slots 1, 2 and 4 stay empty and must be passed over.
    StartWorkers({3, 5});
    kz::MessageBoxRecorder boxes;
    ASSERT_EQ(gApp.OpenCommonDBInAllThreads(0), 1);

    const auto opens = m_db.Opens();
    // There are three opens, in slot order 0, 3, 5, each made on its own slot's thread.
    ASSERT_EQ(opens.size(), 3u);
    const std::string folder = DbFolder().toStdString();
    // The common database's user is "Comm" followed by the slot number.
    const char* users[] = {"Comm0", "Comm3", "Comm5"};
    const DWORD threads[] = {kz::GetCurrentThreadId(), gApp.GetThreadIdOfSlot(3), gApp.GetThreadIdOfSlot(5)};
    for (size_t i = 0; i < opens.size(); ++i) {
        EXPECT_EQ(opens[i].user, users[i]);
        EXPECT_EQ(opens[i].name, "ComKovaZoraDB");
        EXPECT_EQ(opens[i].path, folder);
        EXPECT_EQ(opens[i].index, -1);
        EXPECT_EQ(opens[i].thread, threads[i]) << users[i];
    }
    EXPECT_EQ(std::string(gApp.m_szDBPath), folder);
    EXPECT_EQ(std::string(gApp.m_szTafPath), folder);
    for (int slot : {0, 3, 5})
        EXPECT_EQ(Common(slot), 1) << slot;
    for (int slot : {1, 2, 4})
        EXPECT_EQ(Common(slot), 0) << slot;

    const ThreadView w3 = Look(3);
    const ThreadView w5 = Look(5);
    EXPECT_TRUE(w3.commonOpen);
    EXPECT_TRUE(w5.commonOpen);
    EXPECT_TRUE(m_db.IsDatabaseOpen(-1));
    // The worker's task differs from the GUI thread's and from the other worker's, so each thread
    // opened a connection of its own.
    EXPECT_NE(w3.commonTask, m_db.GetDBSlot(-1)->task);
    EXPECT_NE(w3.commonTask, w5.commonTask);
    EXPECT_TRUE(boxes.texts().empty());

    // The second market's logon: the common database stays as it is, only its own opens.
    m_db.ClearOpens();
    // Because of the ClearOpens above, the expected list below holds only individual opens. The
    // common open for market 1 therefore opened nothing, since the common database was already
    // open.
    ASSERT_EQ(gApp.OpenCommonDBInAllThreads(1), 1);
    ASSERT_EQ(gApp.OpenIndividualDBInAllThreads(1), 1);
    // Each string is the market digit, the user id and the slot, so market 1, user 202, slot 3
    // gives "12023".
    const std::vector<std::string> expected{"12020", "12023", "12025"};
    EXPECT_EQ(m_db.OpenUsers(), expected);
    for (const auto& o : m_db.Opens()) {
        EXPECT_EQ(o.name, "User202");
        EXPECT_EQ(o.index, 1);
    }
    EXPECT_TRUE(Look(3).userOpen[1]);
    EXPECT_FALSE(Look(3).userOpen[0]);
    // Opening market 1 sets only index 1. Market 0's flag stays 0 in every thread.
    EXPECT_EQ(User(5, 1), 1);
    EXPECT_EQ(User(5, 0), 0);
    EXPECT_TRUE(boxes.texts().empty());
}

// One failing open: the user id refused, whether it is the individual or the common database, the
// slot where the walk stops, and the single box text expected. The double space is part of the
// text.
struct OpenFault {
    const char* failing;
    bool individual;
    int stoppedAt;
    const char* text;
};

TEST_F(DbHandles, AFailedOpenStopsAtItsThreadAndLeavesItsFlagClear)
{
    // "Comm3" fails at worker 3 after the GUI thread has opened. "01013" is market 0, user 101,
    // slot 3. The "…0" cases fail at the GUI thread before any worker is asked.
    const OpenFault cases[] = {
        {"Comm3", false, 3, "Error while opening  common database for thread 3"},
        {"Comm0", false, 0, "Error while opening  common database for thread 0"},
        {"01013", true, 3, "Error while opening  individual database for thread 3"},
        {"01010", true, 0, "Error while opening  individual database for thread 0"},
    };
    StartWorkers({3, 5});
    for (const OpenFault& c : cases) {
        SCOPED_TRACE(c.failing);
        kz::MessageBoxRecorder boxes;
        // Faults accumulate, so ClearFaults at the end of each case is what keeps one case's id
        // from failing the next.
        m_db.FailOpen(c.failing);
        m_db.ClearOpens();
        const int r = c.individual ? gApp.OpenIndividualDBInAllThreads(0) : gApp.OpenCommonDBInAllThreads(0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(boxes.texts(), std::vector<QString>{QString::fromLatin1(c.text)});
        // This picks the flag the case is about: market 0's user flag or the common flag.
        const auto flag = [&](int slot) { return c.individual ? User(slot, 0) : Common(slot); };
        // The failing slot's flag stays clear, and so does slot 5, which comes after slot 3 in the
        // walk.
        EXPECT_EQ(flag(c.stoppedAt), 0);
        EXPECT_EQ(flag(5), 0);
        if (c.stoppedAt == 3) {
            // When worker 3 fails, the GUI thread's open that came before it stands.
            EXPECT_EQ(flag(0), 1);
        }
        // The threads after the failing one were not asked.
        EXPECT_EQ(m_db.OpenUsers().back(), c.failing);

        // Mended, the next logon opens what is missing and nothing twice.
        m_db.ClearFaults();
        boxes.clear();
        EXPECT_EQ(c.individual ? gApp.OpenIndividualDBInAllThreads(0) : gApp.OpenCommonDBInAllThreads(0), 1);
        EXPECT_TRUE(boxes.texts().empty());
        // The sum of 3 means each of slots 0, 3 and 5 holds its flag once after the retry.
        EXPECT_EQ(flag(0) + flag(3) + flag(5), 3);
        // Everything is closed so the next case starts with all flags clear. The assertion below
        // checks exactly that.
        gApp.CloseCommonDBInThreads();
        gApp.CloseAllDatabases(0);
        gApp.CloseIndividualDBForThread(0); // no frame here to close the GUI thread's
        ASSERT_EQ(Common(0) + Common(3) + User(0, 0) + User(3, 0), 0);
    }
}

// A database the store refuses (a damaged file, one SQLite would only open for reading) stops
// the all-thread open at once: the system's box carries the file and the cause, appln.log has
// it, the workers are not asked, and the file stays as it was.
TEST_F(DbHandles, AnUnusableDatabaseIsNamedWithItsCauseAndKeptAsItIs)
{
    StartWorkers({3, 5});
    const std::string folder = DbFolder().toStdString();
    // The database's lines reach appln.log as the program wires them.
    const LdbEnvironment kept = GetLdbEnvironment();
    LdbEnvironment env = kept;
    // The database layer's log lines go through UtilLog, which SetUp pointed at appln.log in the
    // temporary root.
    env.writeAppLog = [](const std::string& text) { UtilLog::WriteAppLog(text.c_str()); };
    SetLdbEnvironment(env);
    struct Restore {
        LdbEnvironment env;
        ~Restore() { SetLdbEnvironment(env); }
    } restore{kept};
    // The databases exist: a first logon made them.
    ASSERT_EQ(gApp.OpenCommonDBInAllThreads(0), 1);
    ASSERT_EQ(gApp.OpenIndividualDBInAllThreads(0), 1);
    {
        kz::MessageBoxRecorder quiet;
        gApp.CloseCommonDBInThreads();
        gApp.CloseAllDatabases(0);
        gApp.CloseIndividualDBForThread(0);
    }
    struct Case {
        const char* what;
        bool individual;
        std::string file;
        std::string cause;
    };
    // Each case gives the file that will be refused and the cause text the box and the log must
    // carry.
    const Case cases[] = {
        {"the user's database overwritten with random bytes", true, folder + "User101/User101.db",
         "is damaged (file is not a database)"},
        {"the common database only readable", false, folder + "ComKovaZoraDB/ComKovaZoraDB.db",
         "cannot be written: it can only be opened for reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user's file is truncated and filled with 64 KiB of bytes computed from their index,
        // which the store cannot read as a database.
        if (c.individual) {
            QFile f(QString::fromStdString(c.file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray noise(64 * 1024, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) & 0xFF);
            f.write(noise);
        } else {
            // From here on, opens under the folder are made read-only. The call with an empty
            // string right after the open turns this off, so the closes that follow are
            // unaffected.
            kz::recordstore::Task::ForceReadOnlyOpens(folder);
        }
        // The file's bytes are taken before the open, to show afterwards that the refused open
        // left them unchanged.
        QFile before(QString::fromStdString(c.file));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        kz::MessageBoxRecorder boxes;
        m_db.ClearOpens();
        const int r = c.individual ? gApp.OpenIndividualDBInAllThreads(0) : gApp.OpenCommonDBInAllThreads(0);
        kz::recordstore::Task::ForceReadOnlyOpens("");
        EXPECT_EQ(r, 0);
        const QString cause = QStringLiteral("Local database ") + QString::fromStdString(c.file) + u' ' +
                              QString::fromStdString(c.cause) + u'.';
        const QString box = QString::fromLatin1(c.individual ? "Error while opening  individual database for thread 0"
                                                             : "Error while opening  common database for thread 0") +
                            u'\n' + cause;
        EXPECT_EQ(boxes.texts(), std::vector<QString>{box});
        // The single open recorded is the GUI thread's refused one. The walk stopped there.
        EXPECT_EQ(m_db.OpenUsers().size(), 1u) << "no worker is asked after the main thread's refusal";
        QFile log(m_root.filePath("appln.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromLocal8Bit(log.readAll()).contains(cause));
        QFile after(QString::fromStdString(c.file));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << "the file is kept as it was";
        {
            kz::MessageBoxRecorder quiet;
            gApp.CloseCommonDBInThreads();
            gApp.CloseAllDatabases(0);
            gApp.CloseIndividualDBForThread(0);
        }
    }
}

TEST_F(DbHandles, CloseClearsTheFlagsAndAFailedCloseIsReportedAndRetried)
{
    StartWorkers({3, 5});
    ASSERT_EQ(gApp.OpenCommonDBInAllThreads(0), 1);
    kz::MessageBoxRecorder boxes;

    // Index -1 now fails every close made without a slot. The three boxes show that the workers'
    // closes take that path too.
    m_db.m_failCloseIndex = -1;
    // A failed close is reported but does not change the result. Every flag stays 1 and the
    // worker's connection stays open.
    EXPECT_EQ(gApp.CloseCommonDBInThreads(), 1);
    const std::vector<QString> failed{"Error while closing common database for thread 0",
                                      "Error while closing common database for thread 3",
                                      "Error while closing common database for thread 5"};
    EXPECT_EQ(boxes.texts(), failed);
    for (int slot : {0, 3, 5})
        EXPECT_EQ(Common(slot), 1) << slot;
    EXPECT_TRUE(Look(3).commonOpen);

    m_db.ClearFaults();
    boxes.clear();
    // The repeated call closes what the failed one left: every flag clears, and both the worker's
    // and the GUI thread's connections close.
    EXPECT_EQ(gApp.CloseCommonDBInThreads(), 1);
    EXPECT_TRUE(boxes.texts().empty());
    for (int slot : {0, 3, 5})
        EXPECT_EQ(Common(slot), 0) << slot;
    EXPECT_FALSE(Look(3).commonOpen);
    EXPECT_FALSE(m_db.IsDatabaseOpen(-1));
    // Nothing left to close is no failure.
    EXPECT_EQ(gApp.CloseCommonDBForThread(), 1);
}

TEST_F(DbHandles, CloseAllDatabasesAsksTheFrameTheMessageServerAndEveryWorker)
{
    StartWorkers({3, 5});
    MessageServer* server = nullptr;
    // The handler runs on worker 3 when the request below reaches it. The message server therefore
    // belongs to worker 3's thread.
    makers.handlers[WindowType::MsgServerTH] = ([&server] {
        server = new MessageServer;
        return CreatedWindow{server, nullptr, true};
    });
    kz::SendMessage(gApp.GetThreadWindow(3), WM_THREAD_CREATE_HANDLER, WindowType::MsgServerTH, 0);
    ASSERT_NE(server, nullptr);
    // A registered main frame is there for CloseAllDatabases to ask about the GUI thread's
    // database.
    CKOVAMain frame;
    frame.CreateEndpoint(QStringLiteral("KOVAZORA"), 0);
    ASSERT_GE(gApp.RegisterWindow(WindowType::KOVAMain, &frame), 0);

    ASSERT_EQ(gApp.OpenIndividualDBInAllThreads(0), 1);
    kz::MessageBoxRecorder boxes;
    // Index 0, market 0's user database, now fails its null-slot closes. The result is three
    // boxes, one per thread, and every flag left at 1.
    m_db.m_failCloseIndex = 0;
    EXPECT_EQ(gApp.CloseAllDatabases(0), 1);
    const std::vector<QString> failed{"Error while closing individual database for thread 0",
                                      "Error while closing individual database for thread 3",
                                      "Error while closing individual database for thread 5"};
    EXPECT_EQ(boxes.texts(), failed);
    EXPECT_EQ(User(0, 0) + User(3, 0) + User(5, 0), 3);

    m_db.ClearFaults();
    boxes.clear();
    // The count is reset, so the check below covers only the successful close.
    server->asked = 0;
    EXPECT_EQ(gApp.CloseAllDatabases(0), 1);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(User(0, 0) + User(3, 0) + User(5, 0), 0);
    EXPECT_FALSE(m_db.IsDatabaseOpen(0));
    EXPECT_FALSE(Look(5).userOpen[0]);
    // Only worker 3 holds the message server, and it lets go before its thread closes.
    EXPECT_EQ(server->asked.load(), 1);
    EXPECT_TRUE(server->askedWhileOpen.load());
    // The frame is unregistered before it is destroyed at the end of the test.
    gApp.RemoveRegisteredWindow(WindowType::KOVAMain, &frame);
}

TEST_F(DbHandles, OpenIndividualRestoresAfterAnUpgradeOnce)
{
    std::vector<std::string> calls;
    int idvResult = 0;
    SessionDatabaseServices services;
    // Each service records its name and market. idvResult is captured by reference, so setting it
    // before a call decides what the idv step returns.
    services.restoreClientInfoFromOldDB = [&](int m) { calls.push_back("old" + std::to_string(m)); return 0; };
    services.restoreClientInfoFromBackup = [&](int m) { calls.push_back("backup" + std::to_string(m)); return 0; };
    services.restoreDebarredClientsFromOldDB = [&](int m) { calls.push_back("debarred" + std::to_string(m)); return 0; };
    services.restoreIdvDataFromOldDB = [&](int m) { calls.push_back("idv" + std::to_string(m)); return idvResult; };
    SetSessionDatabaseServices(services);
    ASSERT_TRUE(kz::Settings::createKey(QString::fromLatin1(kz::reg::kAppSettingsKey)));
    ASSERT_TRUE(kz::Settings::writeValue(QString::fromLatin1(kz::reg::kAppSettingsKey),
                                         QString::fromLatin1(kz::reg::kBackUPDrive), "E"));
    // This is the previous data's folder on backup drive E, the drive written to the settings
    // above.
    const QString previous = m_root.filePath("backup") + "/KZORABackUpDB-DSK/CM/User101";
    ASSERT_TRUE(QDir().mkpath(previous));

    kz::MessageBoxRecorder boxes;
    // First logon after installation, and the previous data cannot be moved: it stays.
    idvResult = -2;
    ASSERT_EQ(gApp.OpenIndividualDB(0), 1);
    // On this logon only the old-database restore and the idv step run, in that order.
    EXPECT_EQ(calls, (std::vector<std::string>{"old0", "idv0"}));
    EXPECT_EQ(AppSetting(kz::reg::kClientBackupFlag), "N");
    EXPECT_EQ(AppSetting(kz::reg::kDBRetentionDrive), "A");
    EXPECT_TRUE(QDir(previous).exists());
    EXPECT_EQ(User(0, 0), 1);
    EXPECT_TRUE(m_db.IsDatabaseOpen(0));
    EXPECT_EQ(m_db.Opens().back().name, "User101");
    // "01010" is market 0, user 101, slot 0.
    EXPECT_EQ(m_db.Opens().back().user, "01010");
    EXPECT_NE(gApp.m_bUserFolderReady, 0);

    // Already open: nothing again.
    calls.clear();
    // A second open with the database already open returns 1 without calling any service.
    ASSERT_EQ(gApp.OpenIndividualDB(0), 1);
    EXPECT_TRUE(calls.empty());

    // A later logon restores from the backup, moves the previous data and removes its folder.
    ASSERT_EQ(gApp.CloseIndividualDBForThread(0), 1);
    idvResult = 0;
    // This logon restores from the backup, then restores debarred clients, then runs idv. With idv
    // now 0, the previous folder is removed.
    ASSERT_EQ(gApp.OpenIndividualDB(0), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"backup0", "debarred0", "idv0"}));
    EXPECT_FALSE(QDir(previous).exists());
    EXPECT_TRUE(boxes.texts().empty());

    // The second market resets its own retention drive.
    ASSERT_EQ(gApp.OpenIndividualDB(1), 1);
    EXPECT_EQ(AppSetting(kz::reg::kDBRetentionDriveZORA), "A");
}

TEST_F(DbHandles, NoDriveForTheUserFolderOpensNothing)
{
    // Drive A has no root mapped in SetUp, so the user folder cannot be made under it.
    SetRecordField(gApp.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("A"));
    kz::MessageBoxRecorder boxes;
    // The failure shows one box and opens nothing.
    EXPECT_EQ(gApp.OpenIndividualDB(0), 0);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"Error while making the Local Database User Specific directory"});
    EXPECT_TRUE(m_db.Opens().empty());
    EXPECT_EQ(User(0, 0), 0);
    // The common open on the same missing drive also returns 0 and opens nothing.
    EXPECT_EQ(gApp.OpenCommonDB(0), 0);
    EXPECT_TRUE(m_db.Opens().empty());
    EXPECT_EQ(Common(0), 0);
}

TEST_F(DbHandles, AnotherUsersDatabaseOpensOnlyWhenItsFolderExists)
{
    kz::MessageBoxRecorder boxes;
    // With no folder for the user, the open returns 0 quietly: no box and no call to the store.
    EXPECT_EQ(gApp.OpenUserDBForThread(0, 123456), 0);
    EXPECT_TRUE(m_db.Opens().empty());
    EXPECT_TRUE(boxes.texts().empty());

    ASSERT_TRUE(QDir().mkpath(DbFolder() + "User123456"));
    EXPECT_EQ(gApp.OpenUserDBForThread(0, 123456), 1);
    ASSERT_EQ(m_db.Opens().size(), 1u);
    EXPECT_EQ(m_db.Opens()[0].name, "User123456");
    // "01234560" is market 0, user 123456, slot 0.
    EXPECT_EQ(m_db.Opens()[0].user, "01234560");
    EXPECT_EQ(User(0, 0), 1);
    // The store creates the .db file inside the folder that was made.
    EXPECT_TRUE(QFile::exists(DbFolder() + "User123456/User123456.db"));
}

TEST_F(DbHandles, AThreadWithoutASlotOpensNothingAndTouchesNoFlag)
{
    int open = -1, close = -1;
    // A plain std::thread has no registry slot. The open refuses with 0, and the close finds
    // nothing to do and returns 1.
    std::thread stranger([&] {
        open = gApp.OpenCommonDB(0);
        close = gApp.CloseCommonDBForThread();
    });
    stranger.join();
    EXPECT_EQ(open, 0);
    EXPECT_EQ(close, 1);
    EXPECT_TRUE(m_db.Opens().empty());
    // No slot's flag is set, so the stray thread did not borrow slot 0 or any other.
    for (int slot = 0; slot < kThreadSlotCount; ++slot)
        EXPECT_EQ(Common(slot), 0);
}

TEST_F(DbHandles, AnEndingThreadGivesBackItsHandles)
{
    StartWorkers({4});
    ASSERT_EQ(gApp.OpenCommonDBInAllThreads(0), 1);
    ASSERT_EQ(gApp.OpenIndividualDBInAllThreads(0), 1);
    // This is atomic because it is written on worker 4 and read on the test thread.
    std::atomic<int> closed{-1};
    // The handler runs on worker 4, so the ending-thread close gives back that thread's handles
    // and not the GUI thread's.
    makers.handlers[WindowType::MktWatchThrdHndlr] = ([&] {
        closed = CloseDatabasesOfEndingThread();
        return CreatedWindow{};
    });
    kz::SendMessage(gApp.GetThreadWindow(4), WM_THREAD_CREATE_HANDLER, WindowType::MktWatchThrdHndlr, 0);
    EXPECT_EQ(closed.load(), 1);
    EXPECT_EQ(Common(4) + User(4, 0), 0);
    EXPECT_FALSE(Look(4).commonOpen);
    EXPECT_EQ(Common(0) + User(0, 0), 2); // the GUI thread's stay
}

TEST_F(DbHandles, SecurityTableFillsTheSymbolListsOnlyWithTheCommonDatabaseOpen)
{
    // The short-description list is read from the logged-on market's database.
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    const int& shortDescLoads = m_db.m_shortDescReads;
    m_db.m_symbols.first = {{"TZO", "x"}, {"AZO", "y"}};
    m_db.m_symbols.second = {{"ZEDL", "z"}};
    m_db.m_expiries = {{2026, 12, 31}, {2027, 1, 28}};
    // The controls' expiry list starts from a different date, so the later check shows the table
    // replaced it.
    kz::controls::ControlSession::ExpiryDates() = {QDate(2001, 1, 1)};
    kz::MessageBoxRecorder boxes;

    QComboBox* const before[] = {gApp.m_pSymbolList, gApp.m_pSymbolList2, gApp.m_pShortDescList};
    // With no common database open, nothing is read. The lists stay the same widgets, no short
    // description is loaded, and no box is shown.
    EXPECT_EQ(sessionui::CheckSecurityTable(), 0);
    EXPECT_EQ(gApp.m_pSymbolList, before[0]);
    EXPECT_EQ(gApp.m_pSymbolList2, before[1]);
    EXPECT_EQ(gApp.m_pShortDescList, before[2]);
    EXPECT_EQ(shortDescLoads, 0);
    EXPECT_TRUE(boxes.texts().empty());

    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    EXPECT_EQ(sessionui::CheckSecurityTable(), 1);
    // This is the limit the table check passes to PrepareSearchData.
    EXPECT_EQ(m_db.m_tokenLimit, 150001);
    ASSERT_NE(gApp.m_pSymbolList, nullptr);
    ASSERT_NE(gApp.m_pSymbolList2, nullptr);
    ASSERT_EQ(gApp.m_pSymbolList->count(), 2);
    // The inserted order TZO, AZO is not kept. The list reads AZO before TZO.
    EXPECT_EQ(gApp.m_pSymbolList->itemText(0), "AZO");
    EXPECT_EQ(gApp.m_pSymbolList->itemText(1), "TZO");
    EXPECT_EQ(gApp.m_pSymbolList2->count(), 1);
    // The control session is given the same two widgets that gApp holds.
    EXPECT_EQ(kz::controls::ControlSession::SymbolList(0), gApp.m_pSymbolList);
    EXPECT_EQ(kz::controls::ControlSession::SymbolList(1), gApp.m_pSymbolList2);
    EXPECT_EQ(shortDescLoads, 1);
    EXPECT_TRUE(boxes.texts().empty());
    // The date fields now step through the contracts' expiry dates.
    EXPECT_EQ(kz::controls::ControlSession::ExpiryDates(), (std::vector<QDate>{QDate(2026, 12, 31), QDate(2027, 1, 28)}));

    // An empty security table: reported, and the lists are made again, empty.
    QPointer<QComboBox> old = gApp.m_pSymbolList;
    // An empty first map makes PrepareSearchData return -2.
    m_db.m_symbols = {};
    EXPECT_EQ(sessionui::CheckSecurityTable(), 0);
    // The old list widget is deleted and new, empty ones are made. The short-description list is
    // reloaded once more and holds the single record of that read.
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"No Security in LDB. Please Upload"});
    ASSERT_NE(gApp.m_pSymbolList, nullptr);
    EXPECT_EQ(gApp.m_pSymbolList->count(), 0);
    EXPECT_EQ(gApp.m_pShortDescList->count(), 1);
    EXPECT_EQ(shortDescLoads, 2);
}

// The end of a logon refills the lists its check made with what the update has stored since:
// the same widgets (a lookup that holds one keeps working), no box, and nothing touched when
// there is nothing to read.
TEST_F(DbHandles, RefreshingTheSymbolListsRefillsThemInPlaceAndTellsNobody)
{
    kz::MessageBoxRecorder boxes;
    m_db.m_symbols.first = {{"TZO", "TZO"}, {"AZO", "AZO"}};
    m_db.m_symbols.second = {{"ZEDL", "ZEDL"}};
    // This returns 0 before the common database is open.
    EXPECT_EQ(sessionui::RefreshSymbolLists(), 0); // no common database open
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    ASSERT_EQ(sessionui::CheckSecurityTable(), 1);
    QPointer<QComboBox> first = gApp.m_pSymbolList;
    QPointer<QComboBox> second = gApp.m_pSymbolList2;

    // New symbols are added to the store after the check. The refresh must merge them into the
    // existing widgets.
    m_db.m_symbols.first.insert({{"BZO", "BZO"}, {"CZO", "CZO"}});
    m_db.m_symbols.second.insert({"AEDL", "AEDL"});
    m_db.m_expiries = {{2027, 3, 25}};
    EXPECT_EQ(sessionui::RefreshSymbolLists(), 1);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // The widgets are the same objects, so anything holding the earlier pointer still sees the
    // refilled list.
    EXPECT_EQ(gApp.m_pSymbolList, first.data());
    EXPECT_EQ(gApp.m_pSymbolList2, second.data());
    EXPECT_EQ(kz::controls::ControlSession::SymbolList(0), first.data());
    const auto items = [](QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    };
    EXPECT_EQ(items(first), (QStringList{"AZO", "BZO", "CZO", "TZO"}));
    EXPECT_EQ(items(second), (QStringList{"AEDL", "ZEDL"}));
    // The expiry dates are replaced by the store's current list, not added to.
    EXPECT_EQ(kz::controls::ControlSession::ExpiryDates(), (std::vector<QDate>{QDate(2027, 3, 25)}));

    m_db.m_symbols = {};
    // An empty store returns 0 and leaves the lists as they were.
    EXPECT_EQ(sessionui::RefreshSymbolLists(), 0);
    EXPECT_EQ(items(first), (QStringList{"AZO", "BZO", "CZO", "TZO"}));
    EXPECT_TRUE(boxes.texts().empty());
}

// The lists are filled in one insertion from the map's order; they must read exactly as the
// one-by-one insertion followed by the model's own sort read (upper and lower case, digits,
// punctuation, Latin-1 letters), current item included.
TEST_F(DbHandles, SymbolListsReadAsTheModelsOwnSortWouldOrderThem)
{
    // These are mixed case, digits, punctuation, a space, an underscore and two high Latin-1
    // bytes. Each symbol is also stored with an "L" prefix in the second map.
    const std::vector<std::string> symbols = {"zeta", "ZETA", "Zeta", "A&B", "A-B", "A B", "A_B", "AB", "ab",
                                              "1ZO", "10ZO", "9ZO", "~TL", "\xC4ZO", "\xE4ZO", "AZO", "M&M", "M-M"};
    for (const auto& s : symbols) {
        m_db.m_symbols.first[s] = s;
        m_db.m_symbols.second["L" + s] = "L" + s;
    }
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    ASSERT_EQ(sessionui::CheckSecurityTable(), 1);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        QComboBox sorted;
        // The reference list is editable, like the session's lists, so current-text handling is
        // compared on equal terms.
        sorted.setEditable(true);
        for (const auto& entry : which == 0 ? m_db.m_symbols.first : m_db.m_symbols.second)
            sorted.addItem(QString::fromLatin1(entry.first.c_str()));
        // The model's own sort sets the order the session's lists must match item by item.
        sorted.model()->sort(0);
        QComboBox* list = which == 0 ? gApp.m_pSymbolList : gApp.m_pSymbolList2;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), sorted.count());
        for (int i = 0; i < sorted.count(); ++i)
            EXPECT_EQ(list->itemText(i), sorted.itemText(i)) << i;
        // The current item must also match the reference after its sort.
        EXPECT_EQ(list->currentText(), sorted.currentText());
    }
}

} // namespace

} // namespace kzt_db_handles_test
