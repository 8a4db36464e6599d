// User record, password digest, unconfirmed orders and the order counter.
#include "localdb/CRDMDB.h"

#include "core/CMD5.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace
{
// The password field holds a marker, a 4-byte salt and the first 4 bytes of
// MD5(salt + whole text): enough for a check, useless as a password.
constexpr char kDigestMarker = '\x01';

void MakeDigest(const std::string& text, const unsigned char salt[4], unsigned char out[4])
{
    std::string buf(reinterpret_cast<const char*>(salt), 4);
    buf += text.substr(0, CMD5::kMaxLength - 4);
    unsigned char digest[16];
    CMD5().Compute(buf.data(), static_cast<int32_t>(buf.size()), digest, CMD5::kModeCompute);
    std::memcpy(out, digest, 4);
}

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
} // namespace

int16_t CRDMDB::GetUserInfo(USER_RECORD* image, int16_t dbIndex)
{
    m_db.Trace("GetUserInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !image)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_USER);
    if (!lock)
        return -2;
    USER_RECORD row{};
    const int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    image->day_value = row.day_value;
    return 0;
}

int16_t CRDMDB::AddPWDToLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("AddPWDToLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    USER_RECORD row{};
    unsigned char salt[4];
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
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_USER);
    if (!lock)
        return -2;
    USER_RECORD row{};
    const int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    const auto* p = reinterpret_cast<const unsigned char*>(row.password);
    *out = p[0] == kDigestMarker ? "md5:" + Hex(p + 1, 4) + ":" + Hex(p + 5, 4) : std::string();
    return 0;
}

int16_t CRDMDB::CheckPWDInLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("CheckPWDInLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_USER);
    if (!lock)
        return -2;
    USER_RECORD row{};
    const int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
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
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_USER);
    if (!tx)
        return -3;
    USER_RECORD row{};
    int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    if (r == 0)
    {
        row.in_use = inUse;
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::WriteUserRecord(int32_t dayValue, int16_t dbIndex)
{
    m_db.Trace("WriteUserRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_USER);
    if (!tx)
        return -3;
    USER_RECORD row{};
    int16_t r;
    if (m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s) == 0)
    {
        row.day_value = dayValue;
        r = m_db.RecWrite(0, &row, s);
    }
    else
    {
        row = USER_RECORD{};
        row.day_value = dayValue;
        r = m_db.FillNew(ldb::LDB_USER, 0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateUserStatus(USER_RECORD record, int16_t dbIndex)
{
    m_db.Trace("UpdateUserStatus");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_USER);
    if (!tx)
        return -3;
    USER_RECORD row{};
    int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    if (r == 0)
    {
        row.status = record.status;
        row.day_value = record.day_value;
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::WritePWDToLDB(const std::string& password, int16_t dbIndex)
{
    m_db.Trace("WritePWDToLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    // The field keeps a salted digest, never the text: as AddPWDToLDB, but on the stored record.
    unsigned char salt[4];
    std::random_device rd;
    for (unsigned char& b : salt)
        b = static_cast<unsigned char>(rd());
    LdbWriteScope tx(m_db, s, ldb::LDB_USER);
    if (!tx)
        return -3;
    USER_RECORD row{};
    int16_t r = m_db.RecFrstRead(ldb::LDB_USER, 0, &row, s);
    if (r == 0)
    {
        std::memset(row.password, 0, sizeof row.password);
        row.password[0] = kDigestMarker;
        std::memcpy(row.password + 1, salt, 4);
        MakeDigest(password, salt, reinterpret_cast<unsigned char*>(row.password + 5));
        r = m_db.RecWrite(0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

// ---- Unconfirmed orders ---------------------------------------------------------------------

int16_t CRDMDB::GetUniqueSeqNo(int32_t* value, uint16_t market)
{
    m_db.Trace("GetUniqueSeqNo");
    DBSLOT* s = OpenSlot(static_cast<int16_t>(market));
    if (!s || !value)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!lock)
        return -3;
    const int16_t flag = 1;
    ldb_unconford_info row{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_UNC_FLAG, &flag, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    *value = row.seq + 1;
    return 0;
}

int16_t CRDMDB::GetLastGeneratedSequenceNumber(int32_t* value, int16_t dbIndex)
{
    m_db.Trace("GetLastGeneratedSequenceNumber");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !value)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!lock)
        return -3;
    ldb_unconford_info row{};
    const int16_t r = m_db.KeyFrstRead(0, ldb::KEY_UNC_SEQ, &row, s);
    lock.Free();
    if (r != 0)
        return -2;
    *value = row.seq;
    return 0;
}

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
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!tx)
        return -3;
    const int32_t key = -number;
    ldb_unconford_info row{};
    int16_t r = m_db.KeyFindRead(0, ldb::KEY_UNC_SEQ, &key, &row, s);
    if (r == 0)
        r = m_db.Delete(0, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::StoreUniqueSeqNo(int32_t number, int16_t dbIndex)
{
    m_db.Trace("StoreUniqueSeqNo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!tx)
        return -3;
    const int16_t flag = 1;
    ldb_unconford_info row{};
    int16_t r;
    if (m_db.KeyFindRead(0, ldb::KEY_UNC_FLAG, &flag, &row, s) == 0)
    {
        row.seq = number - 1;
        r = m_db.RecWrite(0, &row, s);
    }
    else
    {
        row = ldb_unconford_info{};
        row.counter_flag = 1;
        row.seq = number - 1;
        r = m_db.FillNew(ldb::LDB_UNCONF_ORDER, 0, &row, s);
    }
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateLDBUnconfOrder(ldb_unconford_info record, int16_t dbIndex)
{
    m_db.Trace("UpdateLDBUnconfOrder");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_UNCONF_ORDER);
    if (!tx)
        return -3;
    const int16_t r = m_db.FillNew(ldb::LDB_UNCONF_ORDER, 0, &record, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}
