// The session's per-thread database handles. Every thread opens the common database and the
// individual database of each logged-on market through a task of its own; the session keeps,
// per thread slot, whether it has done so. A slot's flags are set by a successful open and
// cleared by a successful close, both in that slot's own thread: the GUI thread reaches the
// workers only by sending their thread windows a request and waiting.
#include "session/CAppSession.h"
#include "session/CThreadWnd.h"
#include "session/CUtility.h"
#include "session/SessionDatabase.h"
#include "platform/KzWindowMessages.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/CUtilRestore.h"
#include "localdb/LdbStoreFaults.h"
#include "settings/CRegistry.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/KzSettingNames.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kPathSize = 256;

std::mutex g_servicesMutex;
SessionDatabaseServices g_services;

// Guards the session's path buffers and the first-run copy's result: the database layer may
// reopen a database from two threads at once, and each open hands its own copy of the paths.
std::mutex g_pathMutex;

// The hidden lists this file made, so that one destroyed with its parent is never deleted again.

SessionDatabaseServices Services()
{
    std::lock_guard lk(g_servicesMutex);
    return g_services;
}

CKovaPlusDB* Database()
{
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

bool ValidMarket(int market)
{
    return market == 0 || market == 1;
}

int CurrentSlot()
{
    return gApp.GetThreadIndex(kz::GetCurrentThreadId());
}

bool CommonFlag(int slot)
{
    auto lk = gApp.LockRegistry();
    return gApp.m_ThreadDBOpen[slot] != 0;
}

void SetCommonFlag(int slot, bool open)
{
    auto lk = gApp.LockRegistry();
    gApp.m_ThreadDBOpen[slot] = open ? 1 : 0;
}

bool UserFlag(int slot, int market)
{
    auto lk = gApp.LockRegistry();
    return gApp.m_ThreadUserDBOpen[slot][market] != 0;
}

void SetUserFlag(int slot, int market, bool open)
{
    auto lk = gApp.LockRegistry();
    gApp.m_ThreadUserDBOpen[slot][market] = open ? 1 : 0;
}

// The worker in `slot` can be asked: its thread runs and its thread window exists.
HWND WorkerWindow(int slot)
{
    if (!gApp.GetThread(slot))
        return nullptr;
    const HWND window = gApp.GetThreadWindow(slot);
    return kz::IsWindow(window) ? window : nullptr;
}

void ShowBox(const char* format, int slot)
{
    kz::MessageBox(QString::asprintf(format, slot), QStringLiteral("KOVAZORA"), MB_OK);
}

// The database folder on the log drive of market m's profile, with its closing separator;
// empty when the profile names no drive.
QString DatabaseFolder(int market)
{
    const QString drive = RecordField(gApp.m_Config[market].m_ConnectionSettings.LogDrive);
    const QString folder = UtilFolders::BuildPath(drive, market, 0, 4);
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}

// Records the folders of this open in the session and hands back this open's own copy. A
// folder that does not fit is refused, never cut: a cut path would name another folder.
bool StorePaths(const QString& dbFolder, char (&dbPath)[kPathSize], char (&tafPath)[kPathSize])
{
    const QByteArray path = QFile::encodeName(dbFolder);
    if (path.isEmpty() || path.size() >= kPathSize)
        return false;
    std::lock_guard lk(g_pathMutex);
    std::memset(gApp.m_szDBPath, 0, sizeof gApp.m_szDBPath);
    std::memcpy(gApp.m_szDBPath, path.constData(), static_cast<size_t>(path.size()));
    std::memcpy(gApp.m_szTafPath, gApp.m_szDBPath, sizeof gApp.m_szTafPath);
    std::memcpy(dbPath, gApp.m_szDBPath, sizeof dbPath);
    std::memcpy(tafPath, gApp.m_szTafPath, sizeof tafPath);
    return true;
}

long long UserIdOf(int market)
{
    // The id the first-run copy names the user's folder by, so both name the same database.
    return gApp.m_MarketUser[market].m_lUserId;
}

// Opens the individual database "User<id>" of the market in the calling thread's slot.
int OpenUserDatabase(int slot, int market, long long userId)
{
    CKovaPlusDB* db = Database();
    const QString folder = DatabaseFolder(market);
    char dbPath[kPathSize];
    char tafPath[kPathSize];
    if (!db || !StorePaths(folder, dbPath, tafPath)) {
        UtilLog::WriteAppLog(QStringLiteral("No folder for the individual database of market %1").arg(market));
        SetUserFlag(slot, market, false);
        return 0;
    }
    char name[32];
    char taskUser[64];
    std::snprintf(name, sizeof name, "User%lld", userId);
    std::snprintf(taskUser, sizeof taskUser, "%d%lld%d", market, userId, slot);
    const int16_t r = db->OpenDatabase(dbPath, dbPath, 0, name, "s", taskUser, tafPath, static_cast<int16_t>(market));
    SetUserFlag(slot, market, r == 0);
    return r == 0 ? 1 : 0;
}

void WriteAppSetting(const char* name, const QString& value)
{
    CRegistry reg(HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                  QString::fromLatin1(kz::reg::kApplicationSettings), 1);
    reg.WriteString(QString::fromLatin1(name), value);
}

// What follows the open of a user's individual database after an installation or upgrade:
// the client records come back into the common database, the previous individual data into
// the new database, and the retention drive is reset.
void RestoreAfterOpen(int market)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString backupUserFolder;
    folders.GetBackupFolder(backupUserFolder, market, QString(), 1, 1);
    backupUserFolder.chop(1);
    const bool backupPresent = !backupUserFolder.isEmpty() && QFileInfo(backupUserFolder).isDir();

    const SessionDatabaseServices services = Services();
    CRegistry reg;
    QString flag;
    reg.ReadString(flag, HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                   QString::fromLatin1(kz::reg::kApplicationSettings), QString::fromLatin1(kz::reg::kClientBackupFlag));
    if (flag != QLatin1String("N")) {
        // Once per installation; without the restore nothing was taken over, so it stays due.
        if (services.restoreClientInfoFromOldDB) {
            services.restoreClientInfoFromOldDB(market);
            WriteAppSetting(kz::reg::kClientBackupFlag, QStringLiteral("N"));
        }
    } else {
        if (services.restoreClientInfoFromBackup)
            services.restoreClientInfoFromBackup(market);
        if (services.restoreDebarredClientsFromOldDB)
            services.restoreDebarredClientsFromOldDB(market);
    }

    if (backupPresent) {
        // The backup is the only copy of the previous data: it goes only once moved.
        if (!services.restoreIdvDataFromOldDB) {
            UtilLog::WriteAppLog(QStringLiteral("Previous individual data kept in ") + backupUserFolder);
        } else if (services.restoreIdvDataFromOldDB(market) != 0) {
            UtilLog::WriteAppLog(QStringLiteral("Previous individual data could not be moved; kept in ")
                                  + backupUserFolder);
        } else {
            folders.DeleteFolderTree(backupUserFolder);
        }
    }

    WriteAppSetting(market == 0 ? kz::reg::kDBRetentionDrive : kz::reg::kDBRetentionDriveZORA, QStringLiteral("A"));
}

// The open and close in all threads: slot 0 here, every worker through its thread window.
int OpenInAllThreads(int market, bool user)
{
    if (!ValidMarket(market))
        return 0;
    LdbClearLastOpenFault();
    int stopped = -1;
    for (int slot = 0; slot < kThreadSlotCount && stopped < 0; ++slot) {
        const auto open = [&] { return user ? UserFlag(slot, market) : CommonFlag(slot); };
        if (slot == 0) {
            if (open())
                continue;
            // Slot 0 is the GUI thread's: opened only from there, so its flag stays its own.
            const bool here = CurrentSlot() == 0;
            const int r = !here ? 0 : user ? gApp.OpenIndividualDB(market) : gApp.OpenCommonDB(market);
            if (r != 1)
                stopped = slot;
            continue;
        }
        const HWND window = WorkerWindow(slot);
        if (!window)
            continue;
        kz::SendMessage(window, user ? WM_THREAD_OPEN_USER_DB : WM_THREAD_OPEN_COMMON_DB,
                        static_cast<WPARAM>(market), 0);
        if (!open())
            stopped = slot;
    }
    if (stopped < 0)
        return 1;
    // The system's text, then why the file could not be used when the store tells it: a damaged
    // file or one that cannot be written is named, not left to look like any other failure.
    QString text = QString::asprintf(user ? "Error while opening  individual database for thread %d"
                                          : "Error while opening  common database for thread %d",
                                     stopped);
    if (const LdbOpenFault fault = LdbLastOpenFault(); !fault.text.empty())
        text += QLatin1Char('\n') + QString::fromStdString(fault.text);
    kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK);
    return 0;
}

} // namespace

void SetSessionDatabaseServices(SessionDatabaseServices services)
{
    std::lock_guard lk(g_servicesMutex);
    g_services = std::move(services);
}

// --- The calling thread -----------------------------------------------------------------------

int CAppSession::OpenCommonDB(int market)
{
    const int slot = CurrentSlot();
    if (slot < 0 || !ValidMarket(market)) {
        UtilLog::WriteAppLog(QStringLiteral("Common database of market %1 not opened in a thread without a slot")
                                  .arg(market));
        return 0;
    }
    if (CommonFlag(slot))
        return 1;
    CKovaPlusDB* db = Database();
    char dbPath[kPathSize];
    char tafPath[kPathSize];
    if (!db || !StorePaths(DatabaseFolder(market), dbPath, tafPath)) {
        UtilLog::WriteAppLog(QStringLiteral("No folder for the common database of market %1").arg(market));
        SetCommonFlag(slot, false);
        return 0;
    }
    char taskUser[16];
    std::snprintf(taskUser, sizeof taskUser, "Comm%d", slot);
    const int16_t r = db->OpenDatabase(dbPath, dbPath, 0, UtilFolders::kCommonDbName, "s", taskUser, tafPath, -1);
    SetCommonFlag(slot, r == 0);
    return r == 0 ? 1 : 0;
}

int CAppSession::OpenIndividualDB(int market)
{
    const int slot = CurrentSlot();
    if (slot < 0 || !ValidMarket(market)) {
        UtilLog::WriteAppLog(QStringLiteral("Individual database of market %1 not opened in a thread without a slot")
                                  .arg(market));
        return 0;
    }
    UtilFolders folders;
    folders.SetSettingsFields(this);
    const int copied = folders.CopyInitialDatabase(market);
    {
        std::lock_guard lk(g_pathMutex);
        m_bUserFolderReady = copied;
    }
    if (copied == UtilFolders::CopyRefused) {
        kz::MessageBox(QStringLiteral("Error while making the Local Database User Specific directory"),
                       QStringLiteral("KOVAZORA"), MB_OK);
        return 0;
    }
    if (UserFlag(slot, market))
        return 1;
    if (OpenUserDatabase(slot, market, UserIdOf(market)) != 1)
        return 0;
    const SessionDatabaseServices services = Services();
    if (services.restoreClientInfoFromOldDB || services.restoreClientInfoFromBackup
        || services.restoreDebarredClientsFromOldDB || services.restoreIdvDataFromOldDB) {
        RestoreAfterOpen(market);
    } else {
        // The upgrade restores of the client and user data, then the retention drive reset.
        CUtilRestore::RunUpgradeRestores(market);
        WriteAppSetting(market == 0 ? kz::reg::kDBRetentionDrive : kz::reg::kDBRetentionDriveZORA, QStringLiteral("A"));
    }
    return 1;
}

int CAppSession::OpenUserDBForThread(int market, long long userId)
{
    const int slot = CurrentSlot();
    if (slot < 0 || !ValidMarket(market))
        return 0;
    if (UserFlag(slot, market))
        return 1;
    // The user's folder holds the whole id, as the first-run copy names it.
    const QString folder = DatabaseFolder(market);
    if (folder.isEmpty() || !QFileInfo(folder + QStringLiteral("User") + QString::number(userId)).isDir())
        return 0;
    return OpenUserDatabase(slot, market, userId);
}

int CAppSession::CloseCommonDBForThread()
{
    const int slot = CurrentSlot();
    if (slot < 0 || !CommonFlag(slot))
        return 1;
    CKovaPlusDB* db = Database();
    if (!db || db->CloseDatabase(-1) != 0)
        return 0;
    SetCommonFlag(slot, false);
    return 1;
}

int CAppSession::CloseIndividualDBForThread(int market)
{
    const int slot = CurrentSlot();
    if (slot < 0 || !ValidMarket(market) || !UserFlag(slot, market))
        return 1;
    CKovaPlusDB* db = Database();
    if (!db || db->CloseDatabase(static_cast<int16_t>(market)) != 0)
        return 0;
    SetUserFlag(slot, market, false);
    return 1;
}

// --- Every thread -----------------------------------------------------------------------------

int CAppSession::OpenCommonDBInAllThreads(int market)
{
    return OpenInAllThreads(market, false);
}

int CAppSession::OpenIndividualDBInAllThreads(int market)
{
    return OpenInAllThreads(market, true);
}

int CAppSession::CloseCommonDBInThreads()
{
    if (CloseCommonDBForThread() != 1)
        ShowBox("Error while closing common database for thread %d", 0);
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
        const HWND window = WorkerWindow(slot);
        if (!window)
            continue;
        kz::SendMessage(window, WM_THREAD_CLOSE_COMMON_DB, 0, 0);
        if (CommonFlag(slot))
            ShowBox("Error while closing common database for thread %d", slot);
    }
    return 1;
}

int CAppSession::CloseAllDatabases(int market)
{
    if (!ValidMarket(market))
        return 1;
    const WPARAM m = static_cast<WPARAM>(market);
    // The main frame holds the GUI thread's handles and reports its own failure.
    if (GetTaskCount(WindowType::KOVAMain) > 0) {
        const HWND frame = GetTaskInfo(WindowType::KOVAMain, 0).hWnd;
        if (kz::IsWindow(frame))
            kz::SendMessage(frame, WM_THREAD_CLOSE_USER_DB, m, 0);
    }
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
        // The message server keeps message tables locked during a download: it lets go first.
        const DWORD threadId = GetThreadIdOfSlot(slot);
        if (threadId != 0 && GetTaskCount(WindowType::MsgServerTH) > 0) {
            const HWND server = GetTaskInfo(WindowType::MsgServerTH, 0).hWnd;
            if (kz::IsWindow(server) && kz::WindowThreadId(server) == threadId)
                kz::SendMessage(server, WM_THREAD_CLOSE_USER_DB, m, 0);
        }
        const HWND window = WorkerWindow(slot);
        if (!window)
            continue;
        kz::SendMessage(window, WM_THREAD_CLOSE_USER_DB, m, 0);
        if (UserFlag(slot, market))
            ShowBox("Error while closing individual database for thread %d", slot);
    }
    return 1;
}

// --- Wiring -------------------------------------------------------------------------------------

bool SessionCommonDbAccess::OpenCommonDB()
{
    return gApp.OpenCommonDB(ValidMarket(gApp.m_nCurrentMarket) ? gApp.m_nCurrentMarket : 0) == 1;
}

int SessionCommonDbAccess::SecurityExists()
{
    CKovaPlusDB* db = Database();
    return db ? db->SecurityExists() : -2;
}

bool SessionCommonDbAccess::CloseCommonDBForThread()
{
    return gApp.CloseCommonDBForThread() == 1;
}

SessionDatabaseCallbacks InstallThreadDatabaseOps()
{
    ThreadDatabaseOps ops;
    ops.openCommon = [](int market) { return gApp.OpenCommonDB(market) == 1; };
    ops.openUser = [](int market) { return gApp.OpenIndividualDB(market) == 1; };
    ops.closeCommon = [] { return gApp.CloseCommonDBForThread() == 1; };
    ops.closeUser = [](int market) { return gApp.CloseIndividualDBForThread(market) == 1; };
    CThreadWnd::SetDatabaseOps(std::move(ops));

    static SessionCommonDbAccess commonAccess;
    gApp.m_Utility.SetCommonDbAccess(&commonAccess);

    SessionDatabaseCallbacks callbacks;
    callbacks.openCommonDb = [](int market) { return gApp.OpenCommonDB(market); };
    callbacks.openIndividualDb = [](int market) { return gApp.OpenIndividualDB(market); };
    callbacks.closeIndividualDb = [](int market) { return gApp.CloseIndividualDBForThread(market); };
    return callbacks;
}

// The local database's restores reach the session through these; set before any thread opens a
// database.
void InstallRestoreHooks()
{
    CUtilRestore::Session s;
    s.database = [] { return gApp.m_pDB; };
    s.settingsFields = []() -> AppSettingsFields* { return &gApp; };
    s.closeCommonDb = [] { return gApp.CloseCommonDBForThread(); };
    s.openCommonDb = [](int market) { return gApp.OpenCommonDB(market); };
    s.openIndividualDb = [](int market) { return gApp.OpenIndividualDB(market); };
    s.commonDbOpen = [] { return gApp.m_bCommonDBOpen != 0; };
    s.individualDbOpen = [](int market) { return gApp.m_ThreadUserDBOpen[0][market] != 0; };
    CUtilRestore::SetSession(s);
}

int CloseDatabasesOfEndingThread()
{
    int ok = gApp.CloseCommonDBForThread();
    for (int market = 0; market < 2; ++market)
        ok = gApp.CloseIndividualDBForThread(market) & ok;
    return ok;
}
