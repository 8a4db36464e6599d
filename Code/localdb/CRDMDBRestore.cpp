// Records saved before an upgrade, put back into the live databases of the calling thread.
#include "localdb/CRDMDB.h"
#include "localdb/CUtilRestore.h"

#include "platform/recordstore/Task.h"

#include <cstring>

namespace
{
// Turns a list of typed record pointers into untyped ones so that every typed restore can share
// RestoreList. Only the pointers are copied, not the records, and a null entry stays null for
// RestoreList to skip.
template <class T>
std::vector<const void*> Erase(const std::vector<const T*>& records)
{
    return std::vector<const void*>(records.begin(), records.end());
}
} // namespace

// Stores each listed record as a new row of recordType in the slot's database, all under one write
// transaction. It returns 0 when every record went in or the list is empty, -2 with no slot, -3
// when the write scope is refused, and -4 when an insert or the commit fails.
int16_t CRDMDB::RestoreList(DBSLOT* s, int recordType, const std::vector<const void*>& records)
{
    if (!s)
        return -2;
    // An empty list still numbers (and abandons) a transaction of its own, as it always has.
    LdbWriteScope tx = records.empty() ? LdbWriteScope(m_db, s, std::initializer_list<LdbLock>{})
                                       : LdbWriteScope(m_db, s, recordType);
    // The empty list returns here before the scope is checked, so it answers 0 even when the lock
    // would have been refused.
    if (records.empty())
        return 0;
    if (!tx)
        return -3;
    for (const void* rec : records)
    {
        if (!rec)
            continue;
        // Each record is a new row. A duplicate key is counted as success and leaves the stored
        // row as it was.
        const int r = s->task->FillNew(recordType, rec);
        // A key that is already stored keeps the stored record; anything else is a failure of
        // the storage, and a half-restored table would be worse than none.
        if (r != kz::recordstore::S_OKAY && r != kz::recordstore::S_DUPLICATE)
            return -4;
    }
    // A failed commit is aborted explicitly on the slot before reporting -4.
    if (tx.Commit() != 0)
    {
        m_db.TrAbort(s);
        return -4;
    }
    return 0;
}

// Clients go to the database of slot -1, the same slot the security and participant reads use.
int16_t CRDMDB::RestoreClients(const std::vector<const ldb_client_info*>& records)
{
    m_db.Trace("RestoreClients");
    return RestoreList(OpenSlot(-1), ldb::LDB_CLIENT, Erase(records));
}

int16_t CRDMDB::RestoreDebClients(const std::vector<const ldb_debarredcli_info*>& records)
{
    m_db.Trace("RestoreDebClients");
    return RestoreList(OpenSlot(-1), ldb::LDB_DEBARRED_CLIENT, Erase(records));
}

// Only databases 0 and 1 take portfolios; any other index answers -44 before a slot is opened.
int16_t CRDMDB::RestorePortf(const std::vector<const ldb_portf_info*>& records, int16_t dbIndex)
{
    m_db.Trace("RestorePortf");
    if (dbIndex != 0 && dbIndex != 1)
        return -44;
    std::vector<const void*> list;
    // Null entries are dropped, and in database 1 so is every entry of type 'E'. For example,
    // three entries of types 'E', 'E' and 'N' leave one for database 1 and all three for database
    // 0.
    for (const ldb_portf_info* p : records)
        if (p && !(dbIndex == 1 && p->type == 'E'))
            list.push_back(p);
    // The lending market's exchange portfolios come again with the host's reply.
    if (list.empty() && !records.empty())
        return RestoreList(OpenSlot(dbIndex), ldb::LDB_PORTFOLIO, {});
    return RestoreList(OpenSlot(dbIndex), ldb::LDB_PORTFOLIO, list);
}

int16_t CRDMDB::RestoreShortDesc(const std::vector<const ldb_shortdescriptor_info*>& records, int16_t dbIndex)
{
    m_db.Trace("RestoreShortDesc");
    if (dbIndex != 0 && dbIndex != 1)
        return -44;
    return RestoreList(OpenSlot(dbIndex), ldb::LDB_SHORT_DESC, Erase(records));
}

int16_t CRDMDB::RestoreUncOrd(const std::vector<const ldb_unconford_info*>& rows, int16_t dbIndex)
{
    m_db.Trace("RestoreUncOrd");
    if (dbIndex != 0 && dbIndex != 1)
        return -44;
    return RestoreList(OpenSlot(dbIndex), ldb::LDB_UNCONF_ORDER, Erase(rows));
}

int16_t CRDMDB::RestoreOED(const ldb_ord_ent_def* record, int16_t dbIndex)
{
    m_db.Trace("RestoreOED");
    if (dbIndex != 0 && dbIndex != 1)
        return -44;
    if (!record)
        return -2;
    // The caller's record is left alone: a copy with its remarks cleared to zero is what gets
    // stored.
    ldb_ord_ent_def copy = *record;
    std::memset(copy.remarks, 0, sizeof copy.remarks);
    return RestoreList(OpenSlot(dbIndex), ldb::LDB_ORD_ENT_DEF, {&copy});
}

// Replaces a whole table with its saved images. A ReadSavedTable result of 1 (nothing to move)
// answers 0, and any other non-zero result answers -2. The client master goes to slot -1, every
// other table to the market's slot. It returns 1 once the old rows are deleted, the images
// inserted and the transaction committed.
int16_t CRDMDB::MoveSavedTable(int32_t market, int recordType, size_t recordSize, bool clientMaster)
{
    std::vector<std::string> images;
    const int read = CUtilRestore::ReadSavedTable(market, recordType, recordSize, clientMaster, images);
    if (read == 1)
        return 0;
    if (read != 0)
        return -2;
    DBSLOT* s = OpenSlot(clientMaster ? int16_t(-1) : static_cast<int16_t>(market));
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, recordType);
    if (!tx)
        return -3;
    // A buffer of one record's size for the cursor to read each old row into.
    std::string row(recordSize, '\0');
    for (auto walk = LdbCursor::InFileOrder(m_db, s, recordType, row.data()); walk; walk.Step())
        if (m_db.Delete(0, s) != 0)
            return -2;
    for (const std::string& image : images)
        if (m_db.FillNew(recordType, 0, image.data(), s) != 0)
            return -2;
    if (tx.Commit() != 0)
        return -2;
    // The saved client-master file is deleted only after the commit succeeds, so a failed move
    // leaves it for another try.
    if (clientMaster)
        CUtilRestore::DeleteSavedClientMaster(market);
    return 1;
}

int16_t CRDMDB::RestoreOldClientMasterFromFile(int32_t market)
{
    m_db.Trace("RestoreOldClientMasterFromFile");
    return MoveSavedTable(market, ldb::LDB_CLIENT, sizeof(ldb_client_info), true);
}

int16_t CRDMDB::RestoreOldOEDFromFile(int32_t market)
{
    m_db.Trace("RestoreOldOEDFromFile");
    return MoveSavedTable(market, ldb::LDB_ORD_ENT_DEF, sizeof(ldb_ord_ent_def), false);
}

int16_t CRDMDB::RestoreOldPortfFromFile(int32_t market)
{
    m_db.Trace("RestoreOldPortfFromFile");
    return MoveSavedTable(market, ldb::LDB_PORTFOLIO, sizeof(ldb_portf_info), false);
}

int16_t CRDMDB::RestoreOldSDFromFile(int32_t market)
{
    m_db.Trace("RestoreOldSDFromFile");
    return MoveSavedTable(market, ldb::LDB_SHORT_DESC, sizeof(ldb_shortdescriptor_info), false);
}
