// Short descriptors of an individual database: the user's own short names of securities, found
// by name, token or (qualifier, token), listed, and kept consistent with the security master.
#include "localdb/CRDMDB.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kShortDescRT = ldb::LDB_SHORT_DESC;

// A description as key 4003 holds it: at most 15 characters, zero-filled to 16 bytes.
struct Description
{
    char text[16] = {};
};

// Copies characters up to the first zero or min(width, 15), whichever comes first. For example,
// width 20 with an 18-character text keeps the first 15, and the 16th byte stays zero as the
// terminator.
Description DescriptionOf(const char* text, size_t width)
{
    Description d;
    if (text)
        std::memcpy(d.text, text, strnlen(text, std::min<size_t>(width, 15)));
    return d;
}

// Qualifier at offset 0, two filler bytes, token at offset 4. QualifierToken zero-initialises the
// key, so the filler bytes are zero and equal keys compare equal byte for byte.
struct QualifierTokenKey
{
    int16_t qualifier;
    char filler[2];
    int32_t token;
};
static_assert(sizeof(QualifierTokenKey) == 8);

QualifierTokenKey QualifierToken(int16_t qualifier, uint32_t token)
{
    QualifierTokenKey k{};
    k.qualifier = qualifier;
    k.token = static_cast<int32_t>(token);
    return k;
}

// Keeps only token, qualifier and the description text, cut to one byte less than the field. Every
// other field, and the bytes after the text, stay zero, so the description is always terminated.
ldb_shortdescriptor_info Cleaned(const ldb_shortdescriptor_info& r)
{
    ldb_shortdescriptor_info c{};
    c.token = r.token;
    c.qualifier = r.qualifier;
    std::memcpy(c.description, r.description, strnlen(r.description, sizeof c.description - 1));
    return c;
}

std::string TextOf(const ldb_shortdescriptor_info& r)
{
    return std::string(r.description, strnlen(r.description, sizeof r.description - 1));
}

// The prefix length check keeps memcmp inside the record's text. For example, prefix "AB" matches
// "ABC" but not "A".
bool BeginsWith(const ldb_shortdescriptor_info& r, const Description& prefix)
{
    const size_t n = strnlen(prefix.text, sizeof prefix.text);
    return n <= strnlen(r.description, sizeof r.description) && std::memcmp(r.description, prefix.text, n) == 0;
}
} // namespace

// Exact look-up on the description key, with at most 15 characters of the given text. The read
// lock is freed before the copy, so the caller gets a detached record; any failed read, whether
// not found or a store error, comes back as -2.
int16_t CRDMDB::GetShortInfoShort(const char* description16, ldb_shortdescriptor_info* out, int16_t dbIndex)
{
    m_db.Trace("GetShortInfoShort");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !description16 || !out)
        return -2;
    const Description key = DescriptionOf(description16, 16);
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    ldb_shortdescriptor_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_SD_DESC, key.text, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = Cleaned(rec);
    return 0;
}

// As GetShortInfoShort, but found by token alone through the token key.
int16_t CRDMDB::GetShortInfoTok(uint32_t token, ldb_shortdescriptor_info* out, int16_t dbIndex)
{
    m_db.Trace("GetShortInfoTok");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    const int32_t key = static_cast<int32_t>(token);
    ldb_shortdescriptor_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_SD_TOKEN, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = Cleaned(rec);
    return 0;
}

int16_t CRDMDB::GetShortInfoRec(int16_t qualifier, uint32_t token, ldb_shortdescriptor_info* out, int16_t dbIndex)
{
    m_db.Trace("GetShortInfoRec");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    const QualifierTokenKey key = QualifierToken(qualifier, token);
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    ldb_shortdescriptor_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_SD_QUAL_TOKEN, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = Cleaned(rec);
    return 0;
}

// Walks the records in file order, not key order. Each entry carries only token and description;
// qualifier and the rest stay zero. The market argument is used as the database index. The result
// is -2 when no record was read, and the lock is held until return.
int16_t CRDMDB::GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market)
{
    m_db.Trace("GetAllShortDesc");
    DBSLOT* s = OpenSlot(market);
    if (!s || market == -1)
        return -2;
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    bool any = false;
    ldb_shortdescriptor_info rec{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, kShortDescRT, &rec); walk; walk.Step())
    {
        auto e = std::make_unique<ldb_shortdescriptor_info>();
        e->token = rec.token;
        std::memcpy(e->description, Cleaned(rec).description, sizeof e->description);
        out.push_back(std::move(e));
        any = true;
    }
    return any ? 0 : -2;
}

// Prefix search. If the first entry reached from the prefix cannot be read or does not begin with
// the prefix, the result is 5 and nothing is appended. Otherwise the walk keeps reading to the end
// of the key, appends only entries that begin with the prefix, and returns the status of the read
// that stopped it.
int16_t CRDMDB::GetSDInfo(const char* description16, LdbList<ldb_shortdescriptor_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetSDInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !description16)
        return -2;
    const Description prefix = DescriptionOf(description16, 16);
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    ldb_shortdescriptor_info rec{};
    int16_t r = m_db.KeyFindNextRead(0, ldb::KEY_SD_DESC, prefix.text, &rec, s);
    if (r != 0 || !BeginsWith(rec, prefix))
        return 5;
    for (; r == 0; r = m_db.KeyNextRead(0, ldb::KEY_SD_DESC, &rec, s))
        if (BeginsWith(rec, prefix))
            out.push_back(std::make_unique<ldb_shortdescriptor_info>(Cleaned(rec)));
    return r;
}

// Only the last security decides the result: 0 if its descriptor was found, -2 otherwise. An empty
// list also gives -2.
int16_t CRDMDB::GetMultipleSDName(const std::vector<const ldb_security_info*>& securities,
                                  std::vector<std::string>& out, int16_t qualifier, int16_t dbIndex)
{
    m_db.Trace("GetMultipleSDName");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    int16_t last = 1;
    for (const ldb_security_info* sec : securities)
    {
        // One text per security, empty for none, so the two lists stay aligned.
        ldb_shortdescriptor_info rec{};
        // A null entry gets an empty text and no look-up.
        const QualifierTokenKey key = QualifierToken(qualifier, sec ? static_cast<uint32_t>(sec->token) : 0);
        last = sec ? m_db.KeyFindRead(0, ldb::KEY_SD_QUAL_TOKEN, &key, &rec, s) : 1;
        out.push_back(last == 0 ? TextOf(rec) : std::string());
    }
    return last == 0 ? 0 : -2;
}

// Pairs each descriptor with its security from the master. Descriptors whose token is no longer in
// the master are skipped, so both lists stay index-aligned. The result is 5 when there is no
// descriptor, else the status of the read that ended the walk.
int16_t CRDMDB::GetAllSD(LdbList<ldb_security_info>& securities, LdbList<ldb_shortdescriptor_info>& descriptors,
                         int16_t dbIndex)
{
    m_db.Trace("GetAllSD");
    DBSLOT* s = OpenSlot(dbIndex);
    DBSLOT* com = OpenSlot(-1);
    if (!s || !com || dbIndex == -1)
        return -2;
    // The security master's lock first: one order for every operation holding both.
    LdbReadLock secLock(m_db, com, ldb::LDB_SECURITY);
    if (!secLock)
        return -3;
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    ldb_shortdescriptor_info rec{};
    int16_t r = m_db.RecFrstRead(kShortDescRT, 0, &rec, s);
    if (r != 0)
    {
        lock.Free();
        return 5;
    }
    for (; r == 0; r = m_db.RecNextRead(0, &rec, s))
    {
        ldb_security_info sec{};
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &rec.token, &sec, com) != 0)
            continue;
        auto e = std::make_unique<ldb_security_info>();
        e->token = sec.token;
        // Copying one byte less than each field leaves its zero-initialised last byte as the
        // terminator.
        std::memcpy(e->instrument_name, sec.instrument_name, sizeof e->instrument_name - 1);
        std::memcpy(e->symbol, sec.symbol, sizeof e->symbol - 1);
        std::memcpy(e->series, sec.series, sizeof e->series - 1);
        e->expiry_date = sec.expiry_date;
        e->strike_price = sec.strike_price;
        std::memcpy(e->option_type, sec.option_type, sizeof e->option_type - 1);
        securities.push_back(std::move(e));
        auto d = std::make_unique<ldb_shortdescriptor_info>(Cleaned(rec));
        // The token is already in the paired security entry, so the descriptor's copy is zeroed.
        d->token = 0;
        descriptors.push_back(std::move(d));
    }
    lock.Free();
    return r;
}

// Adds a descriptor for (qualifier, token), or rewrites the one found there, with at most 15
// characters of the text. The result is 6 for a rewrite and 0 for an add.
int16_t CRDMDB::AddOrRewriteSecDes(int16_t qualifier, uint32_t token, const std::string& description,
                                   int16_t dbIndex)
{
    m_db.Trace("AddOrRewriteSecDes");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    const Description text = DescriptionOf(description.c_str(), description.size());
    const QualifierTokenKey key = QualifierToken(qualifier, token);
    LdbWriteScope tx(m_db, s, kShortDescRT);
    if (!tx)
        return -3;
    ldb_shortdescriptor_info rec{};
    const bool found = m_db.KeyFindRead(0, ldb::KEY_SD_QUAL_TOKEN, &key, &rec, s) == 0;
    const std::string old = found ? TextOf(rec) : std::string();
    ldb_shortdescriptor_info fresh{};
    fresh.token = static_cast<int32_t>(token);
    fresh.qualifier = qualifier;
    std::memcpy(fresh.description, text.text, sizeof fresh.description);
    // RecWrite replaces the record KeyFindRead just found; otherwise a new record is appended.
    const int16_t r = found ? m_db.RecWrite(0, &fresh, s) : m_db.FillNew(kShortDescRT, 0, &fresh, s);
    tx.Commit();
    if (r != 0)
        return -2;
    // The session's list follows the stored records, outside the transaction.
    const LdbClientSession session = CopyLdbClientSession();
    // After a rewrite, the old text is reported removed before the new text is reported added.
    if (found && session.shortDescRemoved)
        session.shortDescRemoved(old);
    if (session.shortDescAdded)
        session.shortDescAdded(text.text);
    return found ? 6 : 0;
}

// The result is 5 when no descriptor has this (qualifier, token). The removal is reported with the
// deleted text only after the commit, and only when the delete succeeded.
int16_t CRDMDB::DeleteLDBSecDes(int16_t qualifier, uint32_t token, int16_t dbIndex)
{
    m_db.Trace("DeleteLDBSecDes");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    const QualifierTokenKey key = QualifierToken(qualifier, token);
    LdbWriteScope tx(m_db, s, kShortDescRT);
    if (!tx)
        return -3;
    ldb_shortdescriptor_info rec{};
    if (m_db.KeyFindRead(0, ldb::KEY_SD_QUAL_TOKEN, &key, &rec, s) != 0)
    {
        tx.Commit();
        return 5;
    }
    const int16_t r = m_db.Delete(0, s);
    tx.Commit();
    if (r != 0)
        return -2;
    const LdbClientSession session = CopyLdbClientSession();
    if (session.shortDescRemoved)
        session.shortDescRemoved(TextOf(rec));
    return 0;
}

// Found if the description matches a record, or failing that if the token does. With a null
// description, only the token is checked.
int16_t CRDMDB::ShortDescExists(const char* description16, uint32_t token, int16_t dbIndex)
{
    m_db.Trace("ShortDescExists");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    const Description text = DescriptionOf(description16, 16);
    LdbReadLock lock(m_db, s, kShortDescRT);
    if (!lock)
        return -3;
    ldb_shortdescriptor_info rec{};
    const int32_t key = static_cast<int32_t>(token);
    const bool found = (description16 && m_db.KeyFindRead(0, ldb::KEY_SD_DESC, text.text, &rec, s) == 0) ||
                       m_db.KeyFindRead(0, ldb::KEY_SD_TOKEN, &key, &rec, s) == 0;
    return found ? 0 : -2;
}

// Deletes every descriptor whose token is no longer in the security master. The master's read lock
// is taken before this table's write scope, the same order as GetAllSD. A failed delete sets -2
// but the walk goes on.
int16_t CRDMDB::UpdateShortDescriptorRecord(int16_t dbIndex)
{
    m_db.Trace("UpdateShortDescriptorRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    DBSLOT* com = OpenSlot(-1);
    if (!s || !com || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, com, ldb::LDB_SECURITY);
    if (!lock)
        return -3;
    // An empty security table (before the first download or upload) says nothing about which
    // descriptors are stale: keep them all rather than lose every one.
    ldb_security_info any{};
    if (m_db.RecFrstRead(ldb::LDB_SECURITY, 0, &any, com) != 0)
        return 0;
    LdbWriteScope tx(m_db, s, kShortDescRT);
    if (!tx)
        return -3;
    int16_t result = 0;
    ldb_shortdescriptor_info rec{};
    for (auto walk = LdbCursor::InFileOrder(m_db, s, kShortDescRT, &rec); walk; walk.Step())
    {
        ldb_security_info sec{};
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &rec.token, &sec, com) != 0 && m_db.Delete(0, s) != 0)
            result = -2;
    }
    tx.Commit();
    return result;
}
