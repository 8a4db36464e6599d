// The master-file upload's record updates: one security line of either security master file,
// one participant line of the participant master, and the host's participant records.
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "platform/recordstore/Task.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kCaption = "KovaZORA";
constexpr int kParticipantKey = 3006;
constexpr size_t kParticipantKeySize = 20;

// Field numbers (from 1) of the items the updates read themselves.
constexpr int kSymbolField = 2;
constexpr int kSeriesField = 3;
constexpr int kCmDeleteField = 52;

// A failed store call's status as the update operations answer it: negated, and never 0 (a
// failure must not read as success) nor the lock-refused -3.
int16_t NegatedStatus(int status)
{
    if (status == 0)
        return -1;
    const int16_t r = static_cast<int16_t>(-status);
    return r == -3 ? -1 : r;
}

// A refusal's box, once the writes of the thread's write group (an upload's earlier records)
// are committed: the box waits for the user, the storage must not.
void Refuse(CRDMDB& db, const std::string& text, const char* caption)
{
    db.CommitWriteGroup(-1);
    LdbMessageBox(text, caption);
}

void Log(CLogFile* log, const std::string& text)
{
    if (log)
        log->WriteString(text);
}

// A blank-filled entry reads a field the line did not reach as a blank.
char FirstChar(const std::string& text)
{
    return text.empty() ? ' ' : text[0];
}

// A decimal number of the master file as the loaders read it: leading blanks skipped, reading
// stops at the first non-digit, an empty text gives 0; kept as the 32-bit word the record holds.
uint32_t Seconds(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// A record text up to its terminator, never past its field, trailing blanks removed.
std::string MasterFieldText(const char* field, size_t width)
{
    std::string t(field, strnlen(field, width));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

std::string SymbolSeries(const ldb_security_info& r)
{
    return MasterFieldText(r.symbol, sizeof r.symbol) + " " + MasterFieldText(r.series, sizeof r.series);
}

// Copies at most width - 1 characters into the zeroed field; trailing blanks removed when asked.
void CopyText(char* dst, size_t width, const std::string& src, bool trimTrailing)
{
    std::memset(dst, 0, width);
    size_t n = std::min(src.size(), width - 1);
    if (trimTrailing)
        while (n > 0 && src[n - 1] == ' ')
            --n;
    std::memcpy(dst, src.data(), n);
}

struct SecurityRefresh
{
    CRDMDB* db;
    const SecurityMasterEntry* entry;
    int market;
    uint32_t incomingTime;
};

// Under the write lock: the stored record is rewritten only when the line is newer than it.
bool RefreshSecurity(void* stored, const void* context)
{
    auto* rec = static_cast<ldb_security_info*>(stored);
    const auto* c = static_cast<const SecurityRefresh*>(context);
    if (rec->update_time >= c->incomingTime)
        return false;
    if (c->market == 1)
        c->db->LoadDBObjectSecurity(rec, static_cast<const ZoraSecurityEntry*>(c->entry), 1);
    else
        c->db->LoadDBObjectSecurity(rec, static_cast<const CMSecurityEntry*>(c->entry), 0);
    return true;
}

struct ContractRefresh
{
    CRDMDB* db;
    const ContractMasterEntry* entry;
    uint32_t incomingTime;
};

bool RefreshContract(void* stored, const void* context)
{
    auto* rec = static_cast<ldb_security_info*>(stored);
    const auto* c = static_cast<const ContractRefresh*>(context);
    if (rec->update_time >= c->incomingTime)
        return false;
    c->db->LoadDBObjectContract(rec, c->entry);
    return true;
}

template <size_t N>
std::string ImageText(const char (&f)[N])
{
    return MasterFieldText(f, N);
}

struct ParticipantRefresh
{
    const ParticipantEntry* entry;
    uint32_t incomingTime;
};

bool RefreshParticipant(void* stored, const void* context)
{
    auto* rec = static_cast<ldb_participant_info*>(stored);
    const auto* c = static_cast<const ParticipantRefresh*>(context);
    if (rec->update_time >= c->incomingTime)
        return false;
    // The name as the file carries it (blanks kept); id, market and flag stay as stored.
    CopyText(rec->name, sizeof rec->name, c->entry->participant_name, false);
    rec->status = FirstChar(c->entry->status);
    rec->update_time = c->incomingTime;
    return true;
}
} // namespace

int16_t CRDMDB::MasterWriteStep(int recordType, int keyField, const void* key, MasterWrite what, void* record,
                                bool (*refresh)(void*, const void*), const void* context)
{
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return NegatedStatus(kz::recordstore::S_NOTOPEN);
    LdbWriteScope tx(m_db, s, recordType);
    if (!tx)
        return -3;
    int16_t r = 1;
    switch (what)
    {
    case MasterWrite::Add:
        r = m_db.FillNew(recordType, 0, record, s);
        break;
    case MasterWrite::Delete:
        r = m_db.KeyFind(0, keyField, key, s);
        if (r == 0)
            r = m_db.Delete(0, s);
        break;
    case MasterWrite::Rewrite:
        r = m_db.KeyFindRead(0, keyField, key, record, s);
        if (r == 0 && refresh && !refresh(record, context))
        {
            tx.Commit();
            return kMasterLeftAsStored;
        }
        if (r == 0)
            r = m_db.RecWrite(0, record, s);
        break;
    }
    // The status is taken before the scope's abandon reports its own.
    if (r != 0)
        return NegatedStatus(CRDMAppDatabase::LastStatus());
    if (tx.Commit() != 0)
        return NegatedStatus(CRDMAppDatabase::LastStatus());
    return 0;
}

int16_t CRDMDB::UpdateSecurityData(int32_t, const CM_SECURITY_ENTRY* entry, int16_t lookup, CLogFile* log)
{
    m_db.Trace("UpdateSecurityData");
    if (!entry)
        return -2;
    return UpdateSecurityLine(*entry, 0, lookup, log);
}

int16_t CRDMDB::UpdateZORASecurityData(int32_t, const ZORA_SECURITY_ENTRY* entry, int16_t lookup, CLogFile* log)
{
    m_db.Trace("UpdateZORASecurityData");
    if (!entry)
        return -2;
    return UpdateSecurityLine(*entry, 1, lookup, log);
}

int16_t CRDMDB::UpdateSecurityLine(const SecurityMasterEntry& entry, int market, int16_t lookup, CLogFile* log)
{
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -4;

    // The line as a record: its token is the key, its update time decides a rewrite.
    ldb_security_info incoming{};
    if (market == 1)
        LoadDBObjectSecurity(&incoming, static_cast<const ZoraSecurityEntry*>(&entry), 1);
    else
        LoadDBObjectSecurity(&incoming, static_cast<const CMSecurityEntry*>(&entry), 0);
    // The lending-market file's delete flag is never honoured: every line adds or updates.
    const bool deleteLine = market == 0 && FirstChar(entry.F(kCmDeleteField)) == 'Y';

    const SecurityRefresh context{this, &entry, market, incoming.update_time};
    const SecurityLineTexts texts{"Error in deleting security record in Database", "Error in record Security from database",
                                  entry.F(kSymbolField) + " " + entry.F(kSeriesField)};
    return ApplySecurityLine(s, incoming, deleteLine, lookup, log, texts, RefreshSecurity, &context);
}

// The steps a security-master line and a contract-master line share: add what is not stored,
// delete on the line's delete flag, rewrite what the line brings newer; each refusal is told with
// its own texts and stops the upload.
int16_t CRDMDB::ApplySecurityLine(DBSLOT* s, const ldb_security_info& incoming, bool deleteLine, int16_t lookup,
                                  CLogFile* log, const SecurityLineTexts& texts,
                                  bool (*refresh)(void*, const void*), const void* context)
{
    const int32_t token = incoming.token;
    ldb_security_info rec{};
    if (lookup == -1 || lookup == -2)
    {
        if (deleteLine)
            return 0;
        rec = incoming;
        const int16_t r = MasterWriteStep(ldb::LDB_SECURITY, ldb::KEY_SEC_TOKEN, &token, MasterWrite::Add, &rec);
        if (r != 0)
        {
            Refuse(*this, "Error in Adding Record in  Database", kCaption);
            Log(log, "\nError in Adding Record. Program Aborted.\n ");
            Log(log, "\nLast Record Read was " + SymbolSeries(rec));
            return r;
        }
        Log(log, SymbolSeries(rec) + " Added to LDB.\n");
        return 0;
    }
    if (lookup != 0)
        return 0;

    LdbReadLock lock(m_db, s, ldb::LDB_SECURITY);
    if (!lock)
        return -3;
    const int16_t read = m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &token, &rec, s);
    const int16_t readResult = read == 0 ? 0 : NegatedStatus(CRDMAppDatabase::LastStatus());
    lock.Free();

    if (deleteLine)
    {
        if (read != 0)
        {
            Log(log, SymbolSeries(rec) + " Deleted from LDB.\n");
            return readResult;
        }
        const int16_t r = MasterWriteStep(ldb::LDB_SECURITY, ldb::KEY_SEC_TOKEN, &token, MasterWrite::Delete, nullptr);
        if (r != 0)
        {
            Refuse(*this, texts.deleteFailed, kCaption);
            Log(log, "\nError in Deleting Record. Program Aborted. " + SymbolSeries(rec));
            return r;
        }
        Log(log, SymbolSeries(rec) + " Deleted from LDB.\n");
        return 0;
    }

    if (read != 0)
    {
        Refuse(*this, texts.readFailed, kCaption);
        Log(log, "\nError in Reading from LDB. Program Aborted.Record " + texts.line);
        return readResult;
    }
    if (rec.update_time >= incoming.update_time)
        return 0;
    const int16_t r = MasterWriteStep(ldb::LDB_SECURITY, ldb::KEY_SEC_TOKEN, &token, MasterWrite::Rewrite, &rec,
                                      refresh, context);
    if (r == kMasterLeftAsStored)
        return 0;
    if (r != 0)
    {
        Refuse(*this, "Error in Updating Database", kCaption);
        Log(log, "\nError in Rewriting Record. Program Aborted.Record " + SymbolSeries(incoming));
        return r;
    }
    Log(log, SymbolSeries(rec) + " Updated in LDB.\n");
    return 0;
}

int16_t CRDMDB::UpdateContractData(int32_t, const ContractMasterEntry* entry, int16_t lookup, CLogFile* log)
{
    m_db.Trace("UpdateContractData");
    if (!entry)
        return -2;
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -4;
    const auto& image = *reinterpret_cast<const ContractSecurityImage*>(entry);
    ldb_security_info incoming{};
    LoadDBObjectContract(&incoming, entry);
    const bool deleteLine = image.delete_flag == 'Y';

    const ContractRefresh context{this, entry, incoming.update_time};
    const SecurityLineTexts texts{"Error in Deleting record and updating database", "Error in reading Contract from database",
                                  ImageText(image.symbol) + " " + ImageText(image.series)};
    return ApplySecurityLine(s, incoming, deleteLine, lookup, log, texts, RefreshContract, &context);
}

namespace
{
// A participant line as the record it adds: the id without its trailing blanks, the name without
// any blank, no status on a line without a delete flag, the market from the key.
ldb_participant_info ParticipantRecord(const ParticipantEntry& entry, const unsigned char* key, char deleteFlag)
{
    ldb_participant_info rec{};
    CopyText(rec.id, sizeof rec.id, entry.participant_id, true);
    CRDMDB::CopyWithoutBlanks(rec.name, sizeof rec.name, entry.participant_name);
    rec.status = deleteFlag != ' ' ? FirstChar(entry.status) : 0;
    rec.update_time = Seconds(entry.last_update_time);
    rec.spare = 0;
    std::memcpy(&rec.market, key, sizeof rec.market);
    return rec;
}
// Reads the stored participant under the caller's read lock and lets the lock go, so the write
// that follows takes its own: 0, or the storage's status negated.
int16_t ReadParticipant(CRDMAppDatabase& db, DBSLOT* s, const unsigned char* key, ldb_participant_info& out,
                        LdbReadLock& lock)
{
    const int16_t read = db.KeyFindRead(0, kParticipantKey, key, &out, s);
    const int16_t result = read == 0 ? 0 : NegatedStatus(CRDMAppDatabase::LastStatus());
    lock.Free();
    return result;
}

} // namespace

int16_t CRDMDB::UpdateParticipantData(const unsigned char* key20, const ParticipantEntry* entry, int16_t lookup,
                                      CLogFile* log)
{
    m_db.Trace("UpdateParticipantData");
    if (!key20 || !entry)
        return -2;
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -4;
    unsigned char key[kParticipantKeySize];
    std::memcpy(key, key20, sizeof key);

    const char deleteFlag = FirstChar(entry->delete_flag);
    ldb_participant_info rec = ParticipantRecord(*entry, key, deleteFlag);
    if (lookup == -1 || lookup == -2)
    {
        if (deleteFlag == 'Y')
            return 0;
        const int16_t r = MasterWriteStep(ldb::LDB_PARTICIPANT, kParticipantKey, key, MasterWrite::Add, &rec);
        if (r != 0)
        {
            Refuse(*this, "Error in Adding Record in  Database", "KovaPlus");
            Log(log, "\nError in Adding Record. Program Aborted.\n ");
            Log(log, "\nLast Record Read was " + MasterFieldText(rec.id, sizeof rec.id));
            return r;
        }
        Log(log, MasterFieldText(rec.id, sizeof rec.id) + " Added to LDB.\n");
        return 0;
    }
    if (lookup != 0)
        return 0;
    if (deleteFlag == 'Y')
        return DeleteParticipant(s, key, log);
    return RewriteParticipant(s, key, *entry, rec.update_time, log);
}

int16_t CRDMDB::DeleteParticipant(DBSLOT* s, const unsigned char* key, CLogFile* log)
{
    LdbReadLock delLock(m_db, s, ldb::LDB_PARTICIPANT);
    if (!delLock)
    {
        Refuse(*this, "Error in locking participant record for deletion", kCaption);
        return -3;
    }
    ldb_participant_info rec{};
    const int16_t read = ReadParticipant(m_db, s, key, rec, delLock);
    if (read != 0)
        return read;
    const int16_t r = MasterWriteStep(ldb::LDB_PARTICIPANT, kParticipantKey, key, MasterWrite::Delete, nullptr);
    if (r != 0)
    {
        Refuse(*this, "Error in deleting participant record", kCaption);
        Log(log, "\nError in Deleting Record. Program Aborted. " + MasterFieldText(rec.id, sizeof rec.id));
        return r;
    }
    Log(log, MasterFieldText(rec.id, sizeof rec.id) + " Deleted from LDB.\n");
    return 0;
}

int16_t CRDMDB::RewriteParticipant(DBSLOT* s, const unsigned char* key, const ParticipantEntry& entry,
                                   uint32_t incomingTime, CLogFile* log)
{
    LdbReadLock parLock(m_db, s, ldb::LDB_PARTICIPANT);
    if (!parLock)
        return -3;
    ldb_participant_info stored{};
    const int16_t read = ReadParticipant(m_db, s, key, stored, parLock);
    if (read != 0)
    {
        Refuse(*this, "Error in Reading Database", kCaption);
        Log(log, "\nError in Reading from LDB. Program Aborted.Record " + entry.participant_id);
        return read;
    }
    if (stored.update_time >= incomingTime)
        return 0;
    const ParticipantRefresh context{&entry, incomingTime};
    const int16_t r = MasterWriteStep(ldb::LDB_PARTICIPANT, kParticipantKey, key, MasterWrite::Rewrite, &stored,
                                      RefreshParticipant, &context);
    if (r == kMasterLeftAsStored)
        return 0; // another task stored a newer record meanwhile
    if (r != 0)
    {
        Refuse(*this, "Error in Updating Participant Record", kCaption);
        Log(log, "\nError in Rewriting Record. Program Aborted.Record " + MasterFieldText(stored.id, sizeof stored.id));
        return r;
    }
    Log(log, MasterFieldText(stored.id, sizeof stored.id) + " Updated in LDB.\n");
    return 0;
}

int16_t CRDMDB::UpdateParLDB(const unsigned char* key20, const ldb_participant_info* record, int32_t deleteFlag)
{
    m_db.Trace("UpdateParLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !key20 || !record)
        return -2;
    unsigned char key[kParticipantKeySize];
    std::memcpy(key, key20, sizeof key);
    // The host's record replaces the stored one whatever its time; its texts are cut to their
    // fields so a stored id or name always ends inside its field.
    ldb_participant_info incoming = *record;
    incoming.id[sizeof incoming.id - 1] = 0;
    incoming.name[sizeof incoming.name - 1] = 0;

    LdbWriteScope tx(m_db, s, ldb::LDB_PARTICIPANT);
    if (!tx)
        return -2;
    ldb_participant_info stored{};
    const bool found = m_db.KeyFindRead(0, kParticipantKey, key, &stored, s) == 0;
    int16_t r;
    if (found && deleteFlag)
        r = m_db.Delete(0, s);
    // Every later logon's update brings most participants as they are stored: those are not
    // written again.
    else if (found)
        r = std::memcmp(&incoming, &stored, sizeof incoming) == 0 ? int16_t(0) : m_db.RecWrite(0, &incoming, s);
    else
        r = deleteFlag ? 1 : m_db.FillNew(ldb::LDB_PARTICIPANT, 0, &incoming, s);
    if (r != 0)
        return -2;
    return tx.Commit() == 0 ? 0 : -2;
}
