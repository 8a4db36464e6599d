#pragma once
// Whole SQLite database files: copies, backups and the check that a copy is good. Everything
// that copies or checks a database file as a file goes through here, so that one place decides
// how a copy is made (SQLite's online backup, busy steps retried a bounded number of times,
// never waited on for ever) and what a good copy is (it stands alone, without a write-ahead log
// beside it, and passes SQLite's integrity check).
#include <QString>
#include <QStringList>

namespace kz::dbfile {

// The copies are made readable and writable by their owner alone.
// Copies one database file to another path, into a temporary file beside the destination that
// takes the destination's name only once it is complete and good. Without `replace` an existing
// destination is kept and the copy fails. The source is read as the program would use it (with
// the commits of a log beside it) and neither it nor anything beside it is made or changed.
bool Copy(const QString& source, const QString& destination, bool replace);

// Copies the content of one database file into another (created when missing): one write
// transaction on the destination, so a copy that fails leaves it as it was and connections of
// other threads see either the old or the new content.
bool CopyContent(const QString& source, const QString& destination);

// Replaces the rows of each named table of `destination` with those of the same table of
// `source`, in one write transaction: all tables are replaced or none. The columns both tables
// have are copied. False when the source lacks a table or a step fails (nothing changed then).
bool CopyTables(const QString& source, const QString& destination, const QStringList& tables);

// The file exists and passes SQLite's integrity check, read as the program would use it: the
// record store's one check (kz::recordstore::CheckDatabaseFile), which makes and changes no
// file beside the one it checks.
bool IsIntact(const QString& path);

// Deletes a database file with the journal and write-ahead log files beside it.
void Remove(const QString& path);

} // namespace kz::dbfile
