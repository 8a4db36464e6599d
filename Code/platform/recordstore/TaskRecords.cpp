// The record store's task: writing, reading and deleting records, walking them by key, and the
// file operations (initialising a file, the integrity check).
#include "platform/recordstore/Task.h"

#include "platform/recordstore/LockManager.h"
#include "platform/recordstore/TaskShared.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kz::recordstore
{
using namespace taskdetail;

// ---- Records --------------------------------------------------------------------------------

namespace
{
// A stored image into the record: one of another size (a damaged row) is cut or zero-filled to
// the record size.
void FillRecord(void* record, size_t size, const void* image, size_t bytes)
{
    std::memset(record, 0, size);
    if (bytes > 0)
        std::memcpy(record, image, std::min(bytes, size));
}
} // namespace

int Task::StepWrite(sqlite3_stmt* s, const char* what, int recordType)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_CONSTRAINT)
        return S_DUPLICATE;
    if (rc != SQLITE_DONE)
        return StorageError(what + Table(recordType));
    return S_OKAY;
}

int Task::StepUpdate(sqlite3_stmt* s, int recordType, int& changed)
{
    const int st = StepWrite(s, "update of ", recordType);
    if (st == S_OKAY)
        changed = sqlite3_changes(m_db);
    return st;
}

int Task::StepRow(sqlite3_stmt* s, const char* what, int recordType)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return S_NOTFOUND;
    if (rc != SQLITE_ROW)
        return StorageError(what + Table(recordType));
    return S_OKAY;
}

int Task::StepToCurrent(sqlite3_stmt* s, int recordType)
{
    if (const int st = StepRow(s, "walk of ", recordType); st != S_OKAY)
        return st;
    m_current = Current{recordType, sqlite3_column_int64(s, 0), true, true};
    CacheImage(sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1));
    return S_OKAY;
}

int Task::FillNew(int recordType, const void* record)
{
    if (!m_db)
        return S_NOTOPEN;
    if (InjectedFailure())
        return Fail(S_ERROR, "injected write failure");
    const RecordDef* rec = m_schema->record(recordType);
    if (!rec || !record)
        return Fail(S_BADARG, "fill new of record type " + std::to_string(recordType));
    // A new row is taken back by deleting it: the transaction's first write needs no savepoint.
    if (EnsureStorageTxn(true, true) != S_OKAY)
        return S_ERROR;
    ForgetLookUps(rec->type);
    if (const auto kept = m_finds.find(rec->type); kept != m_finds.end())
    {
        DetachKept(rec->type);
        kept->second = KeptFinds{};
    }
    sqlite3_stmt* s = Statement(Op::Insert, rec->type, 0, [rec] {
        std::string sql = "INSERT INTO " + Table(rec->type) + "(img";
        std::string values = "?";
        for (const KeyDef& k : rec->keys)
        {
            sql += "," + Column(k.field);
            values += ",?";
        }
        return sql + ") VALUES(" + values + ")";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec->size, SQLITE_STATIC);
    std::vector<std::string> keys;
    keys.reserve(rec->keys.size());
    int i = 2;
    for (const KeyDef& k : rec->keys)
    {
        keys.push_back(EncodeKeyFromRecord(k, record, rec->size));
        sqlite3_bind_blob(s, i++, keys.back().data(), static_cast<int>(keys.back().size()), SQLITE_STATIC);
    }
    if (const int st = StepWrite(s, "insert into ", rec->type); st != S_OKAY)
        return st;
    m_current = Current{rec->type, sqlite3_last_insert_rowid(m_db), true, true};
    WriteDone(Undo::Kind::Inserted);
    CacheImage(record, rec->size);
    return S_OKAY;
}

// Why the current record may not be written or deleted now; S_OKAY when it may.
int Task::CurrentWritable()
{
    if (!m_db)
        return S_NOTOPEN;
    if (InjectedFailure())
        return Fail(S_ERROR, "injected write failure");
    if (!m_current.valid)
        return S_NOCR;
    return S_OKAY;
}

int Task::RecWrite(const void* record)
{
    if (const int st = CurrentWritable(); st != S_OKAY)
        return st;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (!rec || !record)
        return Fail(S_BADARG, "write of the current record");
    if (CanKeepRewrite(*rec, record))
    {
        KeepRewrite(*rec, record);
        return S_OKAY;
    }
    // The image read in this storage transaction is what the row holds: writing it back takes the
    // rewrite back, so the transaction's first write needs no savepoint.
    const bool undoable = ImageIsStored() && m_image.size() == rec->size;
    if (EnsureStorageTxn(true, undoable) != S_OKAY)
        return S_ERROR;
    ForgetLookUps(rec->type);
    std::vector<std::string>& keys = m_writeKeys;
    keys.resize(rec->keys.size());
    for (size_t n = 0; n < rec->keys.size(); ++n)
        keys[n] = EncodeKeyFromRecord(rec->keys[n], record, rec->size);
    // Most rewrites change no key, or one (a status, a price, an update time): see
    // RewriteChangedKeys. A row that no longer holds the image just read is written whole.
    int changed = 0;
    bool keyChanged = true;
    if (m_current.cached && m_image.size() == rec->size)
    {
        const int rc = RewriteChangedKeys(*rec, record, keys, changed, keyChanged);
        if (rc != S_OKAY)
            return rc;
    }
    const bool wroteWhole = changed == 0;
    if (changed == 0)
    {
        const int rc = RewriteWhole(*rec, record, keys, changed);
        if (rc != S_OKAY)
            return rc;
    }
    if (changed == 0)
    {
        m_current.valid = false;
        return S_NOCR;
    }
    WriteDone(Undo::Kind::Rewritten);
    if (wroteWhole)
    {
        DetachKept(rec->type);
        m_finds.erase(rec->type); // the row held another image than the one read
    }
    else
        KeepFindsAfterRewrite(*rec, record, keyChanged);
    CacheImage(record, rec->size);
    return S_OKAY;
}

bool Task::CanKeepRewrite(const RecordDef& rec, const void* record) const
{
    // The image at hand must be what the row holds in this storage transaction (the kept
    // rewrite replaces it whole) and no key may change (the key columns are written at once).
    if (!m_writeBehind || !m_group || !ImageIsStored() || m_image.size() != rec.size)
        return false;
    for (const KeyDef& k : rec.keys)
        if (!KeyBytesEqual(k, m_image.data(), record, rec.size))
            return false;
    return true;
}

void Task::KeepRewrite(const RecordDef& rec, const void* record)
{
    ForgetLookUps(rec.type);
    const std::pair<int, int64_t> row{rec.type, m_current.rowid};
    if (m_txnOpen)
    {
        m_txnJoined = true;
        // What an abort gives back: the row's image before the transaction's first rewrite,
        // which is the image at hand. It is made again from `record` below, so it changes places
        // with the room of an earlier transaction's instead of being copied.
        bool known = false;
        for (size_t i = 0; i < m_pendingUndoCount && !known; ++i)
            known = m_pendingUndo[i].row == row;
        if (!known)
        {
            if (m_pendingUndoCount == m_pendingUndo.size())
                m_pendingUndo.emplace_back();
            Replaced& replaced = m_pendingUndo[m_pendingUndoCount++];
            replaced.row = row;
            replaced.image.swap(m_image);
        }
    }
    else
        ++m_groupPending;
    // A row whose kept find holds its image is written from there at the commit: the image is
    // not copied twice a message.
    if (const std::string* kept = KeepFindsAfterRewrite(rec, record, false))
        m_pending.PutShared(rec.type, m_current.rowid, kept);
    else
        m_pending.Put(rec.type, m_current.rowid).assign(static_cast<const char*>(record), rec.size);
    CacheImage(record, rec.size);
}

int Task::TableOfStatement(Op op, int id) const
{
    switch (op)
    {
    case Op::Insert:
    case Op::UpdateChangedKeys:
    case Op::UpdateWhole:
    case Op::Delete:
    case Op::Read:
    case Op::First:
    case Op::Next:
    case Op::UpdateImage:
        return id;
    default: // the others are walks and look-ups by a key field
    {
        const RecordDef* rec = m_schema ? m_schema->recordOfKey(id, nullptr) : nullptr;
        return rec ? rec->type : 0;
    }
    }
}

bool Task::TableHasTriggers(int recordType)
{
    sqlite3_stmt* s = Prepare("SELECT 1 FROM sqlite_master WHERE type='trigger' AND tbl_name=?1 LIMIT 1");
    if (!s)
        return true;
    StmtScope scope{s};
    const std::string table = Table(recordType);
    sqlite3_bind_text(s, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    return sqlite3_step(s) != SQLITE_DONE;
}

int Task::WriteKeptImage(int type, int64_t rowid, const std::string& image)
{
    sqlite3_stmt* s = Statement(Op::UpdateImage, type, 0,
                                [type] { return "UPDATE " + Table(type) + " SET img=?1 WHERE id=?2"; });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, image.data(), static_cast<int>(image.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, rowid);
    int changed = 0;
    // A row taken away since (an aborted insert) updates nothing, as an immediate write of it
    // would have been taken back.
    const int st = StepUpdate(s, type, changed);
    if (st == S_DUPLICATE)
        Fail(S_ERROR, "update of " + Table(type) + ": " + sqlite3_errmsg(m_db));
    return st == S_OKAY ? S_OKAY : S_ERROR;
}

int Task::FlushPending(int recordType)
{
    if (m_pending.Empty() || !m_db)
        return S_OKAY;
    // Taken out first: the statements below must not flush again. The rows of the last flush
    // lend their room (a flush within this one, from an error handler, makes its own).
    std::vector<KeptRewrites::Row> rows;
    rows.swap(m_flushing);
    const size_t count = m_pending.TakeOut(recordType, rows);
    // Kept finds that go meanwhile (a failure's handlers) leave these rows their images.
    m_flushRows = &rows;
    m_flushCount = count;
    int status = S_OKAY;
    // A kept image replaces the row's image of the same size in place (incremental blob I/O):
    // an UPDATE would decode the whole row and encode it again only to change that column. Its
    // keys never change here. A row that is not there, an image of another size and a table with
    // triggers (which a write in place passes by) go through the UPDATE, as does any failure.
    sqlite3_blob* blob = nullptr;
    int blobType = 0;
    bool inPlace = false;
    const auto closeBlob = [&blob] {
        if (blob)
            sqlite3_blob_close(blob);
        blob = nullptr;
    };
    for (size_t i = 0; i < count; ++i)
    {
        const int type = rows[i].type;
        const int64_t rowid = rows[i].rowid;
        const std::string& image = rows[i].Image();
        if (type != blobType)
        {
            closeBlob();
            blobType = type;
            inPlace = !TableHasTriggers(type);
        }
        if (inPlace)
        {
            const int rc = blob ? sqlite3_blob_reopen(blob, rowid)
                                : sqlite3_blob_open(m_db, "main", Table(type).c_str(), "img", rowid, 1, &blob);
            if (rc == SQLITE_OK && size_t(sqlite3_blob_bytes(blob)) == image.size() &&
                sqlite3_blob_write(blob, image.data(), static_cast<int>(image.size()), 0) == SQLITE_OK)
            {
                ++m_writtenInPlace;
                continue;
            }
            // The statement below, and the next row, find their rows afresh.
            closeBlob();
        }
        if (WriteKeptImage(type, rowid, image) == S_OKAY)
            continue;
        status = S_ERROR;
        // Some failures take the whole storage transaction back: nothing is left to write into.
        if (sqlite3_get_autocommit(m_db))
            break;
    }
    closeBlob();
    m_flushRows = nullptr;
    m_flushCount = 0;
    if (rows.size() > m_flushing.size())
        m_flushing.swap(rows);
    if (status != S_OKAY)
    {
        // The kept answers may hold an image the row did not get.
        ForgetLookUps();
        m_current.cached = false;
        // The rows kept for a storage transaction taken back (those of other tables, when only
        // one was written) go with it.
        if (sqlite3_get_autocommit(m_db))
            DropPending();
    }
    return status;
}

void Task::RestorePending()
{
    for (size_t i = 0; i < m_pendingUndoCount; ++i)
    {
        Replaced& r = m_pendingUndo[i];
        m_pending.Put(r.row.first, r.row.second).swap(r.image);
    }
    m_pendingUndoCount = 0;
}

void Task::DetachKept(int recordType)
{
    m_pending.Detach(recordType);
    if (m_flushRows)
        KeptRewrites::Detach(recordType, *m_flushRows, m_flushCount);
}

void Task::DropPending()
{
    m_pending.Clear();
    m_pendingUndoCount = 0;
}

// Every key column set by an update costs its index an entry taken out and put back, so when
// the image just read is at hand only the keys that differ from it are written, on the condition
// that the stored columns of the others hold those bytes. `changed` is the rows updated: 0 when
// the row no longer holds them (changed since it was read).
int Task::RewriteChangedKeys(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed,
                             bool& keyChanged)
{
    std::vector<char>& differs = m_keyDiffers;
    differs.assign(rec.keys.size(), 0);
    uint32_t written = 0; // the keys written, one bit each
    keyChanged = false;
    for (size_t n = 0; n < rec.keys.size(); ++n)
    {
        // Equal bytes encode equal: most rewrites leave every key's bytes as they were.
        differs[n] = !KeyBytesEqual(rec.keys[n], m_image.data(), record, rec.size) &&
                     EncodeKeyFromRecord(rec.keys[n], m_image.data(), m_image.size()) != keys[n];
        keyChanged = keyChanged || differs[n];
        if (differs[n] && n < 24)
            written |= 1u << n;
    }
    const auto build = [&] {
        std::string sql = "UPDATE " + Table(rec.type) + " SET img=?1";
        std::string where = " WHERE id=?2";
        for (size_t n = 0; n < rec.keys.size(); ++n)
        {
            const std::string term = Column(rec.keys[n].field) + "=?" + std::to_string(n + 3);
            if (differs[n])
                sql += "," + term;
            else
                where += " AND " + term;
        }
        return sql + where;
    };
    // A record of more keys than the variant has bits for is looked up by its text.
    if (rec.keys.size() > 24)
        FlushPending();
    sqlite3_stmt* s = rec.keys.size() <= 24 ? Statement(Op::UpdateChangedKeys, rec.type, written, build)
                                            : Prepare(build());
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec.size, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, m_current.rowid);
    int i = 3;
    for (const std::string& k : keys)
        sqlite3_bind_blob(s, i++, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    return StepUpdate(s, rec.type, changed);
}

// The current row's image and every key column; `changed` is the rows updated.
int Task::RewriteWhole(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed)
{
    return RewriteRow(rec, m_current.rowid, record, keys, changed);
}

int Task::RewriteRow(const RecordDef& rec, int64_t rowid, const void* record, const std::vector<std::string>& keys,
                     int& changed)
{
    sqlite3_stmt* s = Statement(Op::UpdateWhole, rec.type, 0, [&rec] {
        std::string sql = "UPDATE " + Table(rec.type) + " SET img=?1";
        int i = 2;
        for (const KeyDef& k : rec.keys)
            sql += "," + Column(k.field) + "=?" + std::to_string(i++);
        return sql + " WHERE id=?" + std::to_string(i);
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec.size, SQLITE_STATIC);
    int i = 2;
    for (const std::string& k : keys)
        sqlite3_bind_blob(s, i++, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, i, rowid);
    return StepUpdate(s, rec.type, changed);
}

void Task::CacheImage(const void* image, int bytes)
{
    m_image.assign(static_cast<const char*>(image), bytes > 0 ? size_t(bytes) : 0);
    m_current.cached = true;
    m_current.generation = m_storageTxn ? m_storageGeneration : 0;
}

bool Task::ImageIsStored() const
{
    return m_storageTxn && m_current.valid && m_current.cached && m_current.generation == m_storageGeneration;
}

void Task::WriteDone(Undo::Kind kind)
{
    if (!m_group || !m_txnOpen)
        return;
    if (m_txnWrites++ == 0 && !m_savepoint)
    {
        // The transaction's only write so far, made without a savepoint: what takes it back.
        m_undo.kind = kind;
        m_undo.type = m_current.type;
        m_undo.rowid = m_current.rowid;
        if (kind == Undo::Kind::Rewritten)
            m_undo.image = m_image;
    }
}

int Task::TakeBackFirstWrite()
{
    const Undo undo = std::move(m_undo);
    m_undo = Undo{};
    const RecordDef* rec = m_schema ? m_schema->record(undo.type) : nullptr;
    if (undo.kind == Undo::Kind::None || !rec)
        return S_OKAY;
    ForgetLookUps();
    if (undo.kind == Undo::Kind::Inserted)
    {
        const int type = undo.type;
        sqlite3_stmt* s =
            Statement(Op::Delete, type, 0, [type] { return "DELETE FROM " + Table(type) + " WHERE id=?1"; });
        if (!s)
            return S_ERROR;
        StmtScope scope{s};
        sqlite3_bind_int64(s, 1, undo.rowid);
        return sqlite3_step(s) == SQLITE_DONE ? S_OKAY : StorageError("taking back an insert into " + Table(type));
    }
    std::vector<std::string> keys;
    keys.reserve(rec->keys.size());
    for (const KeyDef& k : rec->keys)
        keys.push_back(EncodeKeyFromRecord(k, undo.image.data(), undo.image.size()));
    int changed = 0;
    const int st = RewriteRow(*rec, undo.rowid, undo.image.data(), keys, changed);
    return st == S_OKAY && changed == 1 ? S_OKAY : StorageError("taking back a rewrite of " + Table(undo.type));
}

int Task::Delete()
{
    if (const int st = CurrentWritable(); st != S_OKAY)
        return st;
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    const int type = m_current.type;
    ForgetLookUps(type);
    DetachKept(type);
    m_finds.erase(type);
    sqlite3_stmt* s = Statement(Op::Delete, type, 0, [type] { return "DELETE FROM " + Table(type) + " WHERE id=?1"; });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_int64(s, 1, m_current.rowid);
    if (sqlite3_step(s) != SQLITE_DONE)
        return StorageError("delete from " + Table(m_current.type));
    m_current.valid = false;
    m_current.cached = false;
    return S_OKAY;
}

int Task::RecRead(void* record)
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_current.valid)
        return S_NOCR;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (!rec || !record)
        return Fail(S_BADARG, "read of the current record");
    if (!m_current.cached)
    {
        if (EnsureStorageTxn(false) != S_OKAY)
            return S_ERROR;
        sqlite3_stmt* s = Statement(Op::Read, rec->type, 0,
                                    [rec] { return "SELECT img FROM " + Table(rec->type) + " WHERE id=?1"; });
        if (!s)
            return S_ERROR;
        StmtScope scope{s};
        sqlite3_bind_int64(s, 1, m_current.rowid);
        const int st = StepRow(s, "read of ", rec->type);
        if (st == S_NOTFOUND)
        {
            m_current.valid = false;
            return S_NOCR;
        }
        if (st != S_OKAY)
            return st;
        CacheImage(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0));
    }
    FillRecord(record, rec->size, m_image.data(), m_image.size());
    return S_OKAY;
}

int Task::RecFirst(int recordType)
{
    if (!m_db)
        return S_NOTOPEN;
    const RecordDef* rec = m_schema->record(recordType);
    if (!rec)
        return Fail(S_BADARG, "first of record type " + std::to_string(recordType));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::First, rec->type, 0,
                                [rec] { return "SELECT id,img FROM " + Table(rec->type) + " ORDER BY id LIMIT 1"; });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    return StepToCurrent(s, rec->type);
}

int Task::RecNext()
{
    if (!m_db)
        return S_NOTOPEN;
    if (m_current.type == 0)
        return S_NOCR;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::Next, rec->type, 0, [rec] {
        return "SELECT id,img FROM " + Table(rec->type) + " WHERE id>?1 ORDER BY id LIMIT 1";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_int64(s, 1, m_current.rowid);
    return StepToCurrent(s, rec->type);
}

// ---- Keys -----------------------------------------------------------------------------------

const RecordDef* Task::RecordOfKey(int field, const KeyDef** key)
{
    const RecordDef* rec = m_schema->recordOfKey(field, key);
    if (!rec)
        Fail(S_BADARG, "unknown key field " + std::to_string(field));
    return rec;
}

int Task::Navigate(const RecordDef& rec, const KeyDef& key, sqlite3_stmt* s, const std::string* k, int64_t rowid)
{
    if (!s)
        return S_ERROR;
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    StmtScope scope{s};
    if (k)
    {
        sqlite3_bind_blob(s, 1, k->data(), static_cast<int>(k->size()), SQLITE_STATIC);
        if (sqlite3_bind_parameter_count(s) >= 2)
            sqlite3_bind_int64(s, 2, rowid);
    }
    if (const int st = StepRow(s, "key walk of ", rec.type); st != S_OKAY)
        return st;
    Position& pos = m_positions[key.field];
    pos.rowid = sqlite3_column_int64(s, 0);
    pos.key.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
    pos.set = true;
    m_current = Current{rec.type, pos.rowid, true, true};
    CacheImage(sqlite3_column_blob(s, 2), sqlite3_column_bytes(s, 2));
    return S_OKAY;
}

int Task::KeyOf(int field, const RecordDef*& rec, const KeyDef*& key)
{
    if (!m_db)
        return S_NOTOPEN;
    // A stream looks up a key or two of the same schema at every message: the last few found
    // are kept (a schema's definitions stay where they are while it lives).
    for (const KeyOfEntry& e : m_keyOf)
        if (e.field == field && e.schema == m_schema && e.rec)
        {
            rec = e.rec;
            key = e.key;
            return S_OKAY;
        }
    rec = RecordOfKey(field, &key);
    if (!rec)
        return S_BADARG;
    m_keyOf[m_keyOfNext] = KeyOfEntry{m_schema, field, rec, key};
    m_keyOfNext = (m_keyOfNext + 1) % std::size(m_keyOf);
    return S_OKAY;
}

int Task::KeyFind(int field, const void* keyValue) { return KeyFindFrom(field, keyValue, Op::Find, "="); }

int Task::KeyFindOrNext(int field, const void* keyValue) { return KeyFindFrom(field, keyValue, Op::FindOrNext, ">="); }

int Task::KeyFindFrom(int field, const void* keyValue, Op op, const char* comparison)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!keyValue)
        return S_BADARG;
    const std::string k = EncodeKeyFromValue(*key, keyValue, key->keySize);
    sqlite3_stmt* s = Statement(op, field, 0, [rec, field, comparison] {
        const std::string c = Column(field);
        return "SELECT id," + c + ",img FROM " + Table(rec->type) + " WHERE " + c + comparison + "?1 ORDER BY " + c +
               ",id LIMIT 1";
    });
    const int st = Navigate(*rec, *key, s, &k, 0);
    if (st == S_NOTFOUND)
    {
        // Between keys (KeyFind) or past the last key (KeyFindOrNext): the next step lands on
        // the first greater key, the previous one on the last smaller key.
        Position& pos = m_positions[field];
        pos.key = k;
        pos.rowid = INT64_MIN;
        pos.set = true;
    }
    return st;
}

int Task::KeptAnswerKey(int field, const void* keyValue, const RecordDef*& rec, std::string& value)
{
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!keyValue)
        return S_BADARG;
    // Inside a transaction this begins the storage transaction, whose first check of the kept
    // answers covers all of it.
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    // The key parts' bytes as they came, not their encoding: equal bytes encode equal, so the
    // answer kept for them is the answer (values that encode equal but came as other bytes, a
    // text's bytes past its end, are kept apart: a look-up more, never a wrong answer), and a
    // stream's look-up costs a copy of a few bytes instead of an encoding.
    char bytes[256];
    size_t used = 0;
    std::memcpy(bytes, &field, sizeof field);
    used = sizeof field;
    const auto* from = static_cast<const unsigned char*>(keyValue);
    for (const KeyPart& p : key->parts)
    {
        const size_t n = p.type == PartType::I16 || p.type == PartType::U16   ? 2
                         : p.type == PartType::I32 || p.type == PartType::U32 ? 4
                         : p.type == PartType::I64 || p.type == PartType::F64 ? 8
                                                                               : p.size;
        if (used + n > sizeof bytes)
        {
            value.assign(bytes, used);
            AppendKeyFromValue(value, *key, keyValue, key->keySize);
            value.insert(0, 1, '\x01'); // never the same as the bytes' form
            return S_OKAY;
        }
        if (p.keyOffset + n <= key->keySize)
            std::memcpy(bytes + used, from + p.keyOffset, n);
        else
            std::memset(bytes + used, 0, n);
        used += n;
    }
    value.assign(bytes, used);
    return S_OKAY;
}

int Task::KeyFindOrNextKept(int field, const void* keyValue)
{
    const RecordDef* rec = nullptr;
    std::string value;
    if (const int st = KeptAnswerKey(field, keyValue, rec, value); st != S_OKAY)
        return st;
    KeptFinds& kept = m_finds[rec->type];
    if (LookUpsCurrent())
        if (const KeptEntry* entry = kept.byValue.Find(value); entry && entry->image)
        {
            Position& pos = m_positions[field];
            pos.key = entry->key;
            pos.rowid = entry->rowid;
            pos.set = true;
            m_current = Current{rec->type, entry->rowid, true, true};
            CacheImage(entry->image->data(), int(entry->image->size()));
            kept.lastRowid = entry->rowid;
            kept.lastImage = entry->image;
            return S_OKAY;
        }
    const int st = KeyFindOrNext(field, keyValue);
    if (st == S_OKAY)
    {
        if (kept.byValue.Size() >= 100000)
        {
            DetachKept(rec->type);
            kept = KeptFinds{};
        }
        const Position& pos = m_positions[field];
        std::string& image = kept.images[pos.rowid];
        image = m_image;
        kept.byValue.Put(value) = KeptEntry{pos.rowid, pos.key, &image};
        kept.lastRowid = pos.rowid;
        kept.lastImage = &image;
    }
    return st;
}

const std::string* Task::KeepFindsAfterRewrite(const RecordDef& rec, const void* record, bool keyChanged)
{
    const auto it = m_finds.find(rec.type);
    if (it == m_finds.end() || it->second.byValue.Empty())
        return nullptr;
    if (keyChanged)
    {
        DetachKept(rec.type);
        it->second = KeptFinds{};
        return nullptr;
    }
    KeptFinds& kept = it->second;
    std::string* image = nullptr;
    if (kept.lastImage && kept.lastRowid == m_current.rowid)
        image = kept.lastImage;
    else if (const auto found = kept.images.find(m_current.rowid); found != kept.images.end())
        image = &found->second;
    if (image)
        image->assign(static_cast<const char*>(record), rec.size);
    return image;
}

int Task::KeyExists(int field, const void* keyValue)
{
    const RecordDef* rec = nullptr;
    std::string k;
    if (const int st = KeptAnswerKey(field, keyValue, rec, k); st != S_OKAY)
        return st;
    auto& known = m_lookUps[rec->type];
    if (LookUpsCurrent())
        if (const bool* found = known.Find(k))
            return *found ? S_OKAY : S_NOTFOUND;
    sqlite3_stmt* s = Statement(Op::Exists, field, 0, [rec, field] {
        return "SELECT 1 FROM " + Table(rec->type) + " WHERE " + Column(field) + "=?1 LIMIT 1";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    const KeyDef* key = nullptr;
    m_schema->recordOfKey(field, &key);
    const std::string encoded = EncodeKeyFromValue(*key, keyValue, key->keySize);
    sqlite3_bind_blob(s, 1, encoded.data(), static_cast<int>(encoded.size()), SQLITE_STATIC);
    const int st = StepRow(s, "key look-up of ", rec->type);
    if (st == S_OKAY || st == S_NOTFOUND)
    {
        // Bounded: a table of that many keys is looked up afresh.
        if (known.Size() >= 100000)
            known.Clear();
        known.Put(k) = st == S_OKAY;
    }
    return st;
}

bool Task::LookUpsCurrent()
{
    // While this task holds a storage transaction no other connection commits: one check at its
    // first look-up covers it.
    if (m_storageTxn && m_lookUpChecked == m_storageGeneration)
        return true;
    int64_t version = -1;
    sqlite3_stmt* s = Prepare("PRAGMA data_version");
    if (s)
    {
        StmtScope scope{s};
        if (sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int64(s, 0);
    }
    if (version < 0 || version != m_lookUpVersion)
        ForgetLookUps();
    m_lookUpVersion = version;
    m_lookUpChecked = m_storageTxn ? m_storageGeneration : 0;
    return version >= 0;
}

void Task::ForgetLookUps(int recordType)
{
    if (m_txnOpen)
        m_txnWrote = true;
    if (const auto it = m_lookUps.find(recordType); it != m_lookUps.end())
        it->second.Clear();
}

void Task::ForgetLookUps()
{
    for (auto& [type, known] : m_lookUps)
        known.Clear();
    DetachKept(0);
    for (auto& [type, kept] : m_finds)
        kept = KeptFinds{};
}

int Task::KeyFirst(int field)
{
    return KeyEnd(field, true);
}

int Task::KeyLast(int field)
{
    return KeyEnd(field, false);
}

// The first (or last) entry in the order of the key, equal keys in the order they were stored.
int Task::KeyEnd(int field, bool first)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    sqlite3_stmt* s = Statement(first ? Op::KeyFirst : Op::KeyLast, field, 0, [rec, field, first] {
        const std::string c = Column(field);
        return "SELECT id," + c + ",img FROM " + Table(rec->type) + " ORDER BY " + c +
               (first ? ",id LIMIT 1" : " DESC,id DESC LIMIT 1");
    });
    return Navigate(*rec, *key, s, nullptr, 0);
}

int Task::KeyNext(int field)
{
    return KeyStep(field, true);
}

int Task::KeyPrev(int field)
{
    return KeyStep(field, false);
}

// The next (or previous) entry of an equal key first, then the next (previous) key: each a seek
// on the (key, id) index. One comparison of the pair would let SQLite scan every entry of an
// equal key on each step, and a walk over many equal keys (a download's lines of one second)
// would grow with the square of their number. Without a position the walk starts at the first
// (last) key.
int Task::KeyStep(int field, bool forward)
{
    if (!m_db)
        return S_NOTOPEN;
    auto it = m_positions.find(field);
    if (it == m_positions.end() || !it->second.set)
        return forward ? KeyFirst(field) : KeyLast(field);
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    const std::string k = it->second.key; // Navigate rewrites the position
    const int64_t rowid = it->second.rowid;
    const auto select = [rec, field] {
        return "SELECT id," + Column(field) + ",img FROM " + Table(rec->type) + " WHERE " + Column(field);
    };
    sqlite3_stmt* equal = Statement(forward ? Op::StepEqualNext : Op::StepEqualPrev, field, 0, [&] {
        return select() + (forward ? "=?1 AND id>?2 ORDER BY id LIMIT 1" : "=?1 AND id<?2 ORDER BY id DESC LIMIT 1");
    });
    const int st = Navigate(*rec, *key, equal, &k, rowid);
    if (st != S_NOTFOUND)
        return st;
    sqlite3_stmt* beyond = Statement(forward ? Op::StepNext : Op::StepPrev, field, 0, [&] {
        const std::string c = Column(field);
        return select() + (forward ? ">?1 ORDER BY " + c + ",id LIMIT 1" : "<?1 ORDER BY " + c + " DESC,id DESC LIMIT 1");
    });
    return Navigate(*rec, *key, beyond, &k, 0);
}

int Task::KeyWalkBack(int field, void* record, const std::function<bool()>& visit)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!record || !visit)
        return Fail(S_BADARG, "backward walk of key " + std::to_string(field));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::WalkBack, field, 0, [rec, field] {
        return "SELECT img FROM " + Table(rec->type) + " ORDER BY " + Column(field) + " DESC,id DESC";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    for (;;)
    {
        if (const int st = StepRow(s, "key walk of ", rec->type); st != S_OKAY)
            return st;
        FillRecord(record, rec->size, sqlite3_column_blob(s, 0), size_t(sqlite3_column_bytes(s, 0)));
        if (!visit())
            return S_OKAY;
    }
}

int Task::KeyWalk(int field, const void* keyValue, WalkFrom from, void* record, const std::function<bool()>& visit)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!keyValue || !record || !visit)
        return Fail(S_BADARG, "forward walk of key " + std::to_string(field));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    const std::string k = EncodeKeyFromValue(*key, keyValue, key->keySize);
    const Op op = from == WalkFrom::Equal ? Op::WalkEqual : from == WalkFrom::Before ? Op::WalkBefore : Op::WalkAtOrAfter;
    sqlite3_stmt* s = Statement(op, field, 0, [rec, field, from] {
        const std::string c = Column(field);
        const char* range = from == WalkFrom::Equal    ? "=?1 ORDER BY "
                            : from == WalkFrom::Before ? "<?1 ORDER BY "
                                                       : ">=?1 ORDER BY ";
        const std::string order = from == WalkFrom::Before ? c + " DESC,id DESC" : c + ",id";
        return "SELECT " + c + ",img FROM " + Table(rec->type) + " WHERE " + c + range + order;
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    // After the value's position: its first equal entry, when there is one, is passed over.
    bool first = from == WalkFrom::After;
    for (;;)
    {
        if (const int st = StepRow(s, "key walk of ", rec->type); st != S_OKAY)
            return st;
        if (first)
        {
            first = false;
            if (static_cast<size_t>(sqlite3_column_bytes(s, 0)) == k.size() &&
                std::memcmp(sqlite3_column_blob(s, 0), k.data(), k.size()) == 0)
                continue;
        }
        FillRecord(record, rec->size, sqlite3_column_blob(s, 1), size_t(sqlite3_column_bytes(s, 1)));
        if (!visit())
            return S_OKAY;
    }
}

uint64_t Task::ChangeMark()
{
    if (!m_db || m_storageTxn)
        return 0;
    sqlite3_stmt* s = Prepare("PRAGMA data_version");
    if (!s)
        return 0;
    StmtScope scope{s};
    if (sqlite3_step(s) != SQLITE_ROW)
        return 0;
    const auto version = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    // Images written in place are no changes to SQLite's count: they are counted here.
    const auto own = static_cast<uint64_t>(sqlite3_total_changes64(m_db)) + m_writtenInPlace;
    const uint64_t mark = version << 32 ^ own;
    return mark == 0 ? 1 : mark;
}

// ---- Files ----------------------------------------------------------------------------------

int Task::InitFile(int fileNumber)
{
    if (!m_db)
        return S_NOTOPEN;
    if (fileNumber < 0 || fileNumber >= m_schema->fileCount)
        return Fail(S_BADARG, "initialise of file " + std::to_string(fileNumber));
    auto it = m_schema->dataFiles.find(fileNumber);
    if (it == m_schema->dataFiles.end())
        return S_OKAY; // a key file: emptied with its data file
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    ForgetLookUps(it->second);
    DetachKept(it->second);
    m_finds.erase(it->second);
    if (Exec(("DELETE FROM " + Table(it->second)).c_str()) != S_OKAY)
        return S_ERROR;
    if (m_current.type == it->second)
        m_current.valid = false;
    return S_OKAY;
}

int Task::Initialize()
{
    if (!m_db)
        return S_NOTOPEN;
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    ForgetLookUps();
    for (const RecordDef& r : m_schema->records)
        if (Exec(("DELETE FROM " + Table(r.type)).c_str()) != S_OKAY)
            return S_ERROR;
    m_current.valid = false;
    return S_OKAY;
}

std::string Task::IntegrityCheck()
{
    if (!m_db)
        return "not open";
    FlushPending();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(m_db);
    std::string result = "no answer";
    if (sqlite3_step(s) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return result;
}

} // namespace kz::recordstore
