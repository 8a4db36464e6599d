#pragma once
// A count, for the whole process, that moves whenever the security records may have changed, so
// that a reader keeping fields of those records (the market watch handler keeps each security's
// status) knows when to read them again instead of reading them for every broadcast.
//
// The count moves after a change is committed, never only before: a reader that takes the count,
// then reads a record, and later finds the same count, has read the record as it still stands.
// The database layer moves it; every write of a security record goes through a write lock of the
// security records (or of all the common records), and every commit or release after it moves
// the count again, as does a database being opened, closed or emptied.
#include <cstdint>

namespace ldb {

std::uint64_t SecurityChanges();

// `writer` (the writing task) took a write lock on the security records: the count moves now,
// and once more at each commit or release of that writer until it holds no transaction.
void NoteSecurityWriteLock(const void* writer);
// `writer` committed, released its locks or wrote outside a transaction; `stillOpen` while its
// transaction, group or lock goes on.
void NoteWriterCommitted(const void* writer, bool stillOpen);
// A database was opened, closed or emptied: any record may be another.
void NoteSecurityRecordsReplaced();

} // namespace ldb
