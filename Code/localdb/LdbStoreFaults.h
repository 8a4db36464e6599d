#pragma once
// Reads and writes of the local database that fail for a cause the user has to know of: a
// damaged file, a read-only file, folder or file system, a full disk. SQLite's own texts go to
// the application log line by line (the error callback); these say the cause once, in words.
//
// - An open refused for such a cause (at logon, in any thread) is kept for the box of the caller
//   that reports the failed open (LdbLastOpenFault) and written to the application log.
// - A failed read or write of an open database is said once per file for the run of the program:
//   one box and one line in the application log. The box is shown from the main thread's event
//   loop, never inside the failing operation, which may hold locks that other threads wait for.
//   Every failed call still answers its own failure to its caller.
#include <string>

struct LdbOpenFault
{
    // "Local database <file> is damaged (file is not a database)."; empty when the last open
    // failed for no such cause, or succeeded.
    std::string text;
    bool damaged = false;
};

// The cause of the last failed open of a database in this process (the opens of a logon run one
// after the other); the next open that succeeds clears it.
LdbOpenFault LdbLastOpenFault();
// Before a series of opens whose failure will be reported: a cause left from an earlier one
// (or from an open that failed before reaching the file) is not told for it.
void LdbClearLastOpenFault();

// For the gateway: the outcome of an open, and a fault of an open database.
void LdbNoteOpenFault(const std::string& path, const std::string& text, bool damaged);
void LdbNoteOpenSucceeded();
void LdbReportStoreFault(const std::string& path, const std::string& text);

// Tests: every file may be said again.
void LdbForgetStoreFaults();
