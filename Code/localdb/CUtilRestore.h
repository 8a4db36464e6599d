#pragma once
// Restores of saved database files: the client and user data an upgrade left in the backup
// folder, and the common database from its backup copy when a logon finds it empty.
//
// What the Installer leaves (every file a SQLite database of this system, see docs/localdb.md):
//   <BackUPDrive>/KZORABackUpDB-DSK/ldbclientinfo.db        client master (table of 10015)
//   <BackUPDrive>/KZORABackUpDB-DSK/ldbdebarredcliinfo.db   debarred clients (table of 10018)
//   <BackUPDrive>/KZORABackUpDB-DSK/<CM|ZORA>/User<id>/User<id>.db   the user's previous
//                                                                      individual database
// Each restore copies the saved file into a temporary database under the database folder,
// reads it there and inserts its records into the live database of the calling thread. The
// saved file goes only after its records are in; a restore that fails keeps it for the next
// open and leaves the live table as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKovaPlusDB;
struct AppSettingsFields;

namespace CUtilRestore {

// What the restores need of the session that runs them. The session sets it once; until then
// a restore has no folders and finds nothing to restore.
struct Session {
    // The session's database object (the process-wide one when this gives none), and the
    // settings fields that name the folders, the drives and the market's user.
    std::function<CKovaPlusDB*()> database;
    std::function<AppSettingsFields*()> settingsFields;
    // The calling thread's databases: close the common database, (re)open the common database
    // or a market's individual database; 1 done.
    std::function<int()> closeCommonDb;
    std::function<int(int market)> openCommonDb;
    std::function<int(int market)> openIndividualDb;
    // Whether the main thread has the common database, or a market's individual database, open.
    std::function<bool()> commonDbOpen;
    std::function<bool(int market)> individualDbOpen;
};
void SetSession(const Session& session);

// Run by the session after it opened a market's individual database for the first time in the
// calling thread: the client-master, debarred-client and user-data restores of an upgrade.
// "Client Backup Flag" becomes "N" only once the client master is restored (or there was none).
void RunUpgradeRestores(int market);

void RestoreClientInfoFromOldDB(int market);
void RestoreClientInfoFromBackup(int market);
void RestoreDebarredClientsFromOldDB(int market);
void RestoreIdvDataFromOldDB(int market);

// The same restores with their outcome: 0 restored or nothing saved to restore, 1 the saved
// data could not be read or inserted (it is kept).
int RestoreClients(int market, bool previousLayout);
int RestoreDebarredClients(int market);
int RestoreIdvData(int market);

// The whole table of a record type as the saved database holds it (the client master's saved
// file, or else the user's saved individual database of the market), one image of the record's
// size each, in file order. 0 read, 1 nothing saved, -2 the saved file could not be read.
int ReadSavedTable(int market, int recordType, size_t recordSize, bool clientMaster, std::vector<std::string>& images);
void DeleteSavedClientMaster(int market);

// For each of the portfolio, broadcast-map, index and instrument records that the local database
// lacks, copies its table back whole: the portfolios from the initial individual database into
// the user's, the others from the common database's backup. A record still missing afterwards is
// told in a box ("No portfolio in Database", ...). Returns how many are still missing.
int RestoreMissingRecords(int market);

// Puts the common database back from its backup folder. 0 restored with securities; 1 nothing
// copied, a reopen failed or no security in it; 2 a file copy failed.
int32_t RestoreCommonDBFromBackup(int market);

// Set when a common-database restore starts; the logon conversations clear it when they are
// created, and attempt the restore only while it is clear.
bool CommonDBRestored();
void ClearCommonDBRestored();

} // namespace CUtilRestore
