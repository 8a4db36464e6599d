#pragma once
// Restores of saved database files: the client and user data an upgrade left in the backup
// folder, and the common database from its backup copy when a logon finds it empty.
#include <cstdint>

namespace CUtilRestore {

// Run by the session after it opened a market's individual database for the first time in the
// calling thread: the client-master, debarred-client and user-data restores of an upgrade.
void RunUpgradeRestores(int market);

void RestoreClientInfoFromOldDB(int market);
void RestoreClientInfoFromBackup(int market);
void RestoreDebarredClientsFromOldDB(int market);
void RestoreIdvDataFromOldDB(int market);

// Puts the common database back from its backup folder. 0 restored with securities; 1 nothing
// copied, a reopen failed or no security in it; 2 a file copy failed.
int32_t RestoreCommonDBFromBackup(int market);

} // namespace CUtilRestore
