#pragma once
// What the record store's task files share: the table and key-column names, the statement scope,
// the cached statements and the injected write failure of the tests. Private to Code/platform/recordstore.
#include "platform/recordstore/RecordSchema.h"
#include "platform/recordstore/Task.h"

#include <sqlite3.h>

#include <string>

namespace kz::recordstore::taskdetail
{
// True when the injected failure is due on this write.
bool InjectedFailure();

inline std::string Table(int type)
{
    return TableName(type);
}

inline std::string Column(int field)
{
    return "k" + std::to_string(field);
}

// Resets a cached statement when the scope ends, so no read snapshot outlives a call.
struct StmtScope
{
    sqlite3_stmt* s;
    ~StmtScope()
    {
        if (s)
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
};
} // namespace kz::recordstore::taskdetail

namespace kz::recordstore
{
// The statement of an operation on one record type or key field, prepared on its first use and
// kept until the task closes (the schema is fixed while it is open; SQLite prepares a statement
// again by itself when another connection changes the file's tables).
template <class Build>
sqlite3_stmt* Task::Statement(Op op, int id, uint32_t variant, const Build& build)
{
    // Whatever the statement reads or writes, it finds the rows as the kept rewrites left them.
    // A statement touches one table: the kept rows of the others wait (the index store reads
    // its table at every index value, and would have written every kept market picture).
    if (op != Op::UpdateImage && !m_pending.Empty())
        FlushPending(TableOfStatement(op, id));
    const uint64_t name = uint64_t(op) << 56 | uint64_t(variant & 0xFFFFFFu) << 32 | uint32_t(id);
    auto it = m_byOp.find(name);
    if (it != m_byOp.end())
        return it->second;
    sqlite3_stmt* s = Prepare(build());
    if (s)
        m_byOp.emplace(name, s);
    return s;
}
} // namespace kz::recordstore
