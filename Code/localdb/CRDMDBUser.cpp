// User record, password digest, unconfirmed orders and the order counter.
#include "localdb/CRDMDB.h"

#include "localdb/LdbOneWrite.h"
#include "core/CMD5.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace
{
// The password field holds a marker, a 4-byte salt and the first 4 bytes of
// MD5(salt + whole text): enough for a check, useless as a password.
constexpr char kDigestMarker = '\x01';

// Builds the buffer from the 4 salt bytes followed by the text, cut so the buffer never exceeds
// CMD5::kMaxLength, so text past that length is not hashed. Only the first 4 of the 16 digest
// bytes are kept; for example, "abc" hashes a 7-byte buffer.
void MakeDigest(const std::string& text, const unsigned char salt[4], unsigned char out[4])
{
    std::string buf(reinterpret_cast<const char*>(salt), 4);
    buf += text.substr(0, CMD5::kMaxLength - 4);
    unsigned char digest[16];
    CMD5().Compute(buf.data(), static_cast<int32_t>(buf.size()), digest, CMD5::kModeCompute);
    std::memcpy(out, digest, 4);
}

// Each byte becomes two lowercase hex digits, so n bytes give 2n characters; b has room for the
// two digits and the terminator.
std::string Hex(const unsigned char* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// The user record (the first row) under the read lock, freed right after: false when the slot is
// not open, the lock is refused or there is none.
bool ReadUser(CRDMAppDatabase& db, DBSLOT* s, USER_RECORD& row)
{
    // A null slot fails before any lock is taken; otherwise the first user row is read inside the
    // locked read and only a 0 result counts as success.
    return s && LdbLockedRead(db, s, ldb::LDB_USER, 1, [&] { return db.RecFrstRead(ldb::LDB_USER, 0, &row, s); }) == 0;
}

// The user record rewritten with change(row), as LdbRewrite; with `blank`, added when there is none.
template <class Change>
int16_t RewriteUser(CRDMAppDatabase& db, DBSLOT* s, Change&& change, const USER_RECORD* blank = nullptr)
{
    return LdbRewrite<USER_RECORD>(
        db, s, ldb::LDB_USER, [&](USER_RECORD& row) { return db.RecFrstRead(ldb::LDB_USER, 0, &row, s); }, change,
        blank);
}

// One unconfirmed-order row under the read lock, freed right after: 0 read, -3 the lock was
// refused, -2 none.
int16_t ReadUnconfirmed(CRDMAppDatabase& db, DBSLOT* s, int field, LdbFrom from, const void* key,
                        ldb_unconford_info& row)
{
    // Any read result other than success or a refused lock is reported as -2, so callers see only
    // 0, -3 or -2.
    const int16_t r = LdbLockedRead(db, s, ldb::LDB_UNCONF_ORDER, -3,
                                    [&] { return LdbKeyRead(db, s, field, from, key, &row); });
    return r == 0 || r == -3 ? r : -2;
}
} // namespace

// Only day_value is copied out; no other field of the caller's image is changed.
int16_t CRDMDB::GetUserInfo(USER_RECORD* image, int16_t dbIndex)
{
    m_db.Trace("GetUserInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    USER_RECORD row{};
    if (!image || !ReadUser(m_db, s, row))
        return -2;
    image->day_value = row.day_value;
    return 0;
}

// Builds a new row rather than rewriting the stored one: byte 0 is the marker, bytes 1-4 the salt
// and bytes 5-8 the digest. The row is added with FillNew, and the result reflects only that call.
int16_t CRDMDB::AddPWDToLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("AddPWDToLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    USER_RECORD row{};
    unsigned char salt[4];
    // Each random_device result is narrowed to its low 8 bits, one call per salt byte.
    std::random_device rd;
    for (unsigned char& b : salt)
        b = static_cast<unsigned char>(rd());
    row.password[0] = kDigestMarker;
    std::memcpy(row.password + 1, salt, 4);
    MakeDigest(password, salt, reinterpret_cast<unsigned char*>(row.password + 5));
    LdbWriteScope tx(m_db, s, ldb::LDB_USER);
    if (!tx)
        return -2;
    const int16_t r = m_db.FillNew(ldb::LDB_USER, 0, &row, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::ReadPWDFromLDB(std::string* out, int16_t dbIndex)
{
    m_db.Trace("ReadPWDFromLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    USER_RECORD row{};
    if (!out || !ReadUser(m_db, s, row))
        return -2;
    const auto* p = reinterpret_cast<const unsigned char*>(row.password);
    *out = p[0] == kDigestMarker ? "md5:" + Hex(p + 1, 4) + ":" + Hex(p + 5, 4) : std::string();
    return 0;
}

int16_t CRDMDB::CheckPWDInLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("CheckPWDInLDB");
    USER_RECORD row{};
    if (!ReadUser(m_db, OpenSlot(dbIndex), row))
        return -2;
    // Recomputes the digest with the stored salt and compares it with the 4 stored bytes. It
    // returns 1 for a mismatch or a row without the marker, and -2 when there is no user row.
    const auto* p = reinterpret_cast<const unsigned char*>(row.password);
    if (p[0] != kDigestMarker)
        return 1;
    unsigned char digest[4];
    MakeDigest(password, p + 1, digest);
    return std::memcmp(digest, p + 5, 4) == 0 ? 0 : 1;
}

int16_t CRDMDB::SetUserStatus(int16_t inUse, int16_t dbIndex)
{
    m_db.Trace("SetUserStatus");
    // No blank row is passed, so nothing is added when the user row is missing.
    return RewriteUser(m_db, OpenSlot(dbIndex), [inUse](USER_RECORD& row) { row.in_use = inUse; });
}

int16_t CRDMDB::WriteUserRecord(int32_t dayValue, int16_t dbIndex)
{
    m_db.Trace("WriteUserRecord");
    const USER_RECORD blank{};
    // The zeroed blank lets the rewrite add a user row when none exists, with only day_value set.
    return RewriteUser(m_db, OpenSlot(dbIndex), [dayValue](USER_RECORD& row) { row.day_value = dayValue; }, &blank);
}

int16_t CRDMDB::UpdateUserStatus(USER_RECORD record, int16_t dbIndex)
{
    m_db.Trace("UpdateUserStatus");
    DBSLOT* s = OpenSlot(dbIndex);
    // Only status and day_value are taken from the caller's record. With dbIndex -1, a null slot
    // is passed in place of the opened one.
    return RewriteUser(m_db, dbIndex == -1 ? nullptr : s, [&record](USER_RECORD& row) {
        row.status = record.status;
        row.day_value = record.day_value;
    });
}

int16_t CRDMDB::WritePWDToLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("WritePWDToLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    // Unlike AddPWDToLDB, index -1 is refused here.
    if (!s || dbIndex == -1)
        return -2;
    // The field keeps a salted digest, never the text: as AddPWDToLDB, but on the stored record.
    unsigned char salt[4];
    std::random_device rd;
    for (unsigned char& b : salt)
        b = static_cast<unsigned char>(rd());
    return RewriteUser(m_db, s, [&](USER_RECORD& row) {
        // Clearing the whole field first removes any old bytes past the 9 that are written.
        std::memset(row.password, 0, sizeof row.password);
        row.password[0] = kDigestMarker;
        std::memcpy(row.password + 1, salt, 4);
        MakeDigest(password, salt, reinterpret_cast<unsigned char*>(row.password + 5));
    });
}

// ---- Unconfirmed orders ---------------------------------------------------------------------

int16_t CRDMDB::GetUniqueSeqNo(int32_t* value, uint16_t market)
{
    m_db.Trace("GetUniqueSeqNo");
    // The market number is used as the database index. The counter row, the one whose flag is 1,
    // holds the last number used, so the next one is seq + 1.
    DBSLOT* s = OpenSlot(static_cast<int16_t>(market));
    if (!s || !value)
        return -2;
    const int16_t flag = 1;
    ldb_unconford_info row{};
    if (const int16_t r = ReadUnconfirmed(m_db, s, ldb::KEY_UNC_FLAG, LdbFrom::Equal, &flag, row); r != 0)
        return r;
    *value = row.seq + 1;
    return 0;
}

int16_t CRDMDB::GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex)
{
    m_db.Trace("GetLastGeneratedSequenceNumber");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !value)
        return -2;
    ldb_unconford_info row{};
    // Returns the seq of the first row in sequence-key order.
    if (const int16_t r = ReadUnconfirmed(m_db, s, ldb::KEY_UNC_SEQ, LdbFrom::First, nullptr, row); r != 0)
        return r;
    *value = row.seq;
    return 0;
}

// The read lock lives until return, so the whole scan sees one locked table. Rows with a nonzero
// counter_flag (the counter row) are skipped, and an empty table gives -2 with out left empty.
int16_t CRDMDB::GetAllUnconfirmedOrdersFromLDB(std::vector<ldb_unconford_info>& out, int16_t dbIndex)
{
    m_db.Trace("GetAllUnconfirmedOrdersFromLDB");
    out.clear();
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    // A refused lock is not an empty list: report it.
    LdbReadLock lock(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!lock)
        return -3;
    ldb_unconford_info row{};
    if (m_db.KeyFrstRead(0, ldb::KEY_UNC_SEQ, &row, s) != 0)
        return -2;
    do
    {
        if (row.counter_flag == 0)
            out.push_back(row);
    } while (m_db.KeyNextRead(0, ldb::KEY_UNC_SEQ, &row, s) == 0);
    return 0;
}

int16_t CRDMDB::DeleteUnconformedOrder(int32_t number, int16_t dbIndex)
{
    m_db.Trace("DeleteUnconformedOrder");
    // The stored key is the negated order number.
    return LdbDeleteUnconfirmed(m_db, OpenSlot(dbIndex), -number);
}

int16_t CRDMDB::StoreUniqueSeqNo(int32_t number, int16_t dbIndex)
{
    m_db.Trace("StoreUniqueSeqNo");
    DBSLOT* s = OpenSlot(dbIndex);
    const int16_t flag = 1;
    ldb_unconford_info counter{};
    counter.counter_flag = 1;
    // Stores number - 1 so that GetUniqueSeqNo hands back exactly number; for example, storing 100
    // keeps 99 and the next GetUniqueSeqNo gives 100. When the counter row is missing, it is added
    // with counter_flag 1.
    return LdbRewrite<ldb_unconford_info>(
        m_db, s, ldb::LDB_UNCONF_ORDER,
        [&](ldb_unconford_info& row) { return m_db.KeyFindRead(0, ldb::KEY_UNC_FLAG, &flag, &row, s); },
        [number](ldb_unconford_info& row) { row.seq = number - 1; }, &counter);
}

int16_t CRDMDB::UpdateLDBUnconfOrder(ldb_unconford_info record, int16_t dbIndex)
{
    m_db.Trace("UpdateLDBUnconfOrder");
    DBSLOT* s = OpenSlot(dbIndex);
    // Each call adds a new row through FillNew and never rewrites an existing one.
    return LdbWriteOne(m_db, s, ldb::LDB_UNCONF_ORDER,
                       [&] { return m_db.FillNew(ldb::LDB_UNCONF_ORDER, 0, &record, s); });
}
