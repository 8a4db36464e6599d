#pragma once
// Reading a database file as the program would use it without changing a byte of it or of
// anything beside it, and checking it. One place decides how such a read is made, for the check
// before a file's first open, the checks of the files a restore copies from, the copies
// themselves and the full check of an open database.
//
// A connection that writes would not do: opening a file whose write-ahead log lies beside it and
// closing it again copies the log into the file and deletes it, so a damaged file would be
// rewritten before anyone could look at it. Nor would SQLite's plain read-only open: it makes the
// log's index (-shm) beside the file, and a log when there is none, and leaves both behind.
//
// How a file is read depends on whether a connection of this process has it open:
// - At rest (none has): the reading connection goes through a file layer that opens the file and
//   its log for reading only, and refuses to make, write or delete any file. The log's index
//   beside the file is never opened: SQLite reads the log itself into memory, taking its frames
//   up to the last whole commit, as it does after a crash when it rebuilds the index. So a log
//   without its index, or with an index that no longer matches it, is read as the program's next
//   open will see it, and no temporary folder is needed. Without a log (or with an empty one) the
//   file alone is the database and is read as immutable. While such a read runs no connection of
//   this process opens the file.
// - Open in this process: an ordinary connection of its own, which never writes (query_only),
//   reads the log through the index the program's connections keep. It counts as one of the
//   process's connections to the file while it is open, so an open meanwhile does not check the
//   file at rest, and it folds the log back and removes it when it is the last to close.
#include <atomic>
#include <string>

struct sqlite3;

namespace kz::recordstore
{

enum class CheckDepth
{
    // SQLite's quick check: every page of every table and index is read and its structure
    // checked (the b-trees, the free list, the records' formats, NOT NULL), not whether the
    // indexes hold what their tables hold.
    Quick,
    // SQLite's integrity check: the quick check, and every index entry against its table row.
    Full,
};

struct FileCheck
{
    enum class Outcome
    {
        Whole,
        Damaged,
        NotChecked, // the file could not be read or the check not run: `text` says why
    };
    Outcome outcome = Outcome::NotChecked;
    // For a damaged file SQLite's text ("database disk image is malformed", "file is not a
    // database"); for a file not checked, why.
    std::string text;
    // The check's first finding for a damaged file ("row 1 missing from index i2069").
    std::string found;
};

// Checks the database file at `path` as the program would use it (with the whole commits of a
// log beside it), changing nothing. A file that does not exist is not checked. `stop`, when it
// becomes true, ends a check under way (not checked).
FileCheck CheckDatabaseFile(const std::string& path, CheckDepth depth, const std::atomic<bool>* stop = nullptr);

// A connection that reads the database file at `path` as CheckDatabaseFile does, for as long as
// the reader lives. Db() is null when the file could not be opened (Error() says why).
class FileReader
{
public:
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    sqlite3* Db() const { return m_db; }
    const std::string& Error() const { return m_error; }

private:
    friend FileCheck CheckDatabaseFile(const std::string&, CheckDepth, const std::atomic<bool>*);
    struct Held;
    sqlite3* m_db = nullptr;
    std::string m_error;
    int m_code = 0;
    Held* m_held = nullptr;
};

// Test hook: every check from now on answers "not checked" with `text` as the reason, as a read
// error would; empty switches it off.
void FailChecks(const std::string& text);

namespace filecheck_detail
{
// The record store's own connections. The first connection of the process to a file checks it
// at rest (the quick check) before it is counted: the answer is Whole (counted), Damaged or
// NotChecked (not counted, the connection must not open), or Whole without a check for a file
// that is missing or empty. `lockName` names the file for the count (its canonical path).
FileCheck CountConnection(const std::string& lockName, const std::string& path);
void UncountConnection(const std::string& lockName);
} // namespace filecheck_detail

} // namespace kz::recordstore
