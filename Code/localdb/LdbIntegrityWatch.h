#pragma once
// The full check of the databases a logon opened, off the threads that use them. The quick check
// at a file's first open reads every page but cannot see an index that no longer matches its
// table: a look-up through such an index answers "not there" for a record the table holds (the
// market watch says "Security Does Not Exist" for a security whose trades run in the ticker). The
// full check (SQLite's integrity check, every index entry against its row) finds it.
//
// Damage found is said as damage met during a session is said (LdbReportStoreFault: once per
// file for the run, a box and a line in the application log), with what the trader can do. The
// check reads the open file through a connection of its own that never writes
// (kz::recordstore::CheckDatabaseFile), and costs one read of the file: see docs/localdb.md.
#include <chrono>
#include <string>

class CRDMDB;

namespace ldb
{

// The calling thread's common database and individual database `dbIndex`, as `db` has them
// open: each is checked in full on the watch's own thread (a logon asks for it after its opens;
// a file whose damage was said already is not checked again).
void CheckOpenDatabases(CRDMDB& db, int dbIndex);
// The same for one file.
void CheckDatabaseInFull(const std::string& path);

// A look-up by key found no record in the file at `path`. That is the answer an index out of step
// gives, so a file that was checked whole is checked again, at most once a minute: damage that
// came after its first check is named at the look-up that meets it.
void NoteLookUpFoundNothing(const std::string& path);

// Ends a check under way and waits for the watch's thread. Called before the program ends (the
// check's connection goes before the program's last one); a later check starts the thread again.
void StopIntegrityWatch();
// Waits until no check is queued or under way (tests and benchmarks).
void WaitForIntegrityWatch();
// Forgets which files were checked (tests).
void ForgetIntegrityChecks();
// Tests: how long after its last check a file found whole may be checked again (a minute).
void SetIntegrityRecheckInterval(std::chrono::milliseconds interval);

// What the trader is told beside the damage: how the damaged file is replaced.
std::string DamagedFileAdvice(const std::string& path);

} // namespace ldb
