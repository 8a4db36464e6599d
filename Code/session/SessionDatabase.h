#pragma once
// What the session's per-thread database handles need from, and give to, the layers around
// them. The session opens and closes the databases through CKovaPlusDB only; the restores that
// follow an upgrade belong to other subsystems, which install
// them here. An unset entry is skipped.
#include "settings/UtilFolders.h"

#include <functional>

struct SessionDatabaseServices {
    // The client master from the previous common database (first logon after installation).
    std::function<int(int market)> restoreClientInfoFromOldDB;
    // The client master and the debarred clients from the backup (later logons).
    std::function<int(int market)> restoreClientInfoFromBackup;
    std::function<int(int market)> restoreDebarredClientsFromOldDB;
    // The previous individual data into the newly opened individual database; 0 when moved
    // (only then is the backup folder it came from removed).
    std::function<int(int market)> restoreIdvDataFromOldDB;
};

void SetSessionDatabaseServices(SessionDatabaseServices services);

// The session's open and close for the calling thread, in the form the local database calls
// back when it must reopen a database (integrity check, initialisation). 1 when open (or
// closed) afterwards.
struct SessionDatabaseCallbacks {
    std::function<int(int market)> openCommonDb;
    std::function<int(int market)> openIndividualDb;
    std::function<int(int market)> closeIndividualDb;
};

// Lets every worker's thread window open and close its own handles through the session, and
// gives the shared utility object the common-database access of its backup. Called once at
// start-up, after the database object exists; returns what the database's hooks should call.
SessionDatabaseCallbacks InstallThreadDatabaseOps();

// Gives the local database's restores what they need of the session (its database object, the
// settings fields, the open and close of the common and individual databases).
void InstallRestoreHooks();

// Closes whatever the calling thread still holds open and clears its slot's flags: for a
// thread that ends, before it leaves its slot, so that its connections and record locks are
// given back and a new thread in the same slot starts with clear flags. 1 when every close
// succeeded.
int CloseDatabasesOfEndingThread();

// The common-database access of the utility object's backup, through the session; the folder
// is the current market's.
class SessionCommonDbAccess : public ICommonDbAccess {
public:
    bool OpenCommonDB() override;
    int SecurityExists() override;
    bool CloseCommonDBForThread() override;
};
