// Portfolios of an individual database: the user's own and the exchange-defined ones kept up to
// date by the incremental download; look-ups and lists for the security list and the tickers.
#include "localdb/CRDMDB.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kPortfolioRT = ldb::LDB_PORTFOLIO;
constexpr int kByNameToken = 2006;
constexpr int kByName = 2007;
constexpr int kByTime = 2008;
constexpr size_t kEntrySize = 20;
constexpr size_t kMaxReload = 499;

// A portfolio name as the keys hold it: at most 10 characters, zero-filled to 11 bytes.
struct PortfName
{
    char text[11] = {};
};

PortfName NameOf(const char* name)
{
    PortfName n;
    if (name)
        std::memcpy(n.text, name, strnlen(name, 10));
    return n;
}

struct NameTokenKey
{
    char name[11];
    char filler;
    uint32_t token;
};
static_assert(sizeof(NameTokenKey) == 16);

NameTokenKey NameToken(const char* name11, uint32_t token)
{
    NameTokenKey k{};
    std::memcpy(k.name, name11, strnlen(name11, 10));
    k.token = token;
    return k;
}

bool SameName(const ldb_portf_info& rec, const PortfName& name)
{
    return std::strncmp(rec.name, name.text, sizeof rec.name) == 0;
}

// A walk of one portfolio's records ends at another portfolio or at the end of the key; either
// way every record was seen, which the callers count as success.
int16_t WalkDone(int16_t lastStep)
{
    return lastStep == 0 || lastStep == 1 ? 0 : lastStep;
}

// A full copy, its texts terminated and its reserved bytes zero.
ldb_portf_info Copy(const ldb_portf_info& r)
{
    ldb_portf_info e = r;
    const size_t n = strnlen(e.name, 10);
    std::memset(e.name + n, 0, sizeof e.name - n);
    std::memset(e.reserved18, 0, sizeof e.reserved18);
    return e;
}

// Name, type, token and update time: what the single-record reads hand out.
void CopyHeader(const ldb_portf_info& r, ldb_portf_info* out)
{
    const ldb_portf_info c = Copy(r);
    std::memcpy(out->name, c.name, sizeof out->name);
    out->type = c.type;
    out->token = c.token;
    out->update_time = c.update_time;
}
} // namespace

int16_t CRDMDB::AddPortfRecord(const ldb_portf_info* record, int16_t dbIndex)
{
    m_db.Trace("AddPortfRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !record)
        return -4;
    const ldb_portf_info rec = Copy(*record);
    LdbWriteScope tx(m_db, s, kPortfolioRT);
    if (!tx)
        return -3;
    const int16_t r = m_db.FillNew(kPortfolioRT, 0, &rec, s);
    tx.Commit();
    return r == 0 ? 0 : -4;
}

int16_t CRDMDB::DeleteLDBPortfRecord(const char* name, int16_t dbIndex)
{
    m_db.Trace("DeleteLDBPortfRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name)
        return -2;
    const PortfName wanted = NameOf(name);
    LdbWriteScope tx(m_db, s, kPortfolioRT);
    if (!tx)
        return -3;
    ldb_portf_info rec{};
    if (m_db.KeyFindRead(0, kByName, wanted.text, &rec, s) != 0)
    {
        tx.Commit();
        return 4;
    }
    int16_t r;
    do
    {
        if (m_db.Delete(0, s) != 0)
        {
            // Half a portfolio is worse than none deleted.
            return -2;
        }
        r = m_db.KeyNextRead(0, kByName, &rec, s);
    } while (r == 0 && SameName(rec, wanted));
    tx.Commit();
    return WalkDone(r);
}

int16_t CRDMDB::OnPortfResponce(int32_t count, const unsigned char* entries, size_t length, int16_t dbIndex)
{
    m_db.Trace("OnPortfResponce");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    // Only whole entries inside the received bytes.
    const size_t n = entries && count > 0 ? std::min(static_cast<size_t>(count), length / kEntrySize) : 0;
    LdbWriteScope tx(m_db, s, kPortfolioRT);
    if (!tx)
        return -3;
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char* e = entries + i * kEntrySize;
        char name[11] = {};
        std::memcpy(name, e, 10);
        for (size_t len = strnlen(name, 10); len > 0 && name[len - 1] == ' ';)
            name[--len] = 0;
        hostmsg::ByteReader fields(e, kEntrySize);
        const uint32_t token = fields.U32(10);
        const uint32_t time = fields.U32(14);
        const NameTokenKey key = NameToken(name, token);
        ldb_portf_info rec{};
        const bool found = m_db.KeyFindRead(0, kByNameToken, &key, &rec, s) == 0;
        if (e[18] == 'Y')
        {
            // Only the named security goes. No other record takes the deletion's time: that
            // would give a neighbour (another portfolio, or the user's own) a change it never
            // had. The newest stored time may then stay behind the deletion, so the next request
            // is answered with it again, and deleting what is gone changes nothing.
            if (found)
                m_db.Delete(0, s);
            continue;
        }
        if (found)
        {
            // A resent add: one row per security, with the newer time.
            rec.type = 'E';
            rec.market_type = 1;
            rec.update_time = time;
            m_db.RecWrite(0, &rec, s);
            continue;
        }
        ldb_portf_info add{};
        std::memcpy(add.name, name, sizeof add.name);
        add.type = 'E';
        add.token = token;
        add.market_type = 1;
        add.update_time = time;
        m_db.FillNew(kPortfolioRT, 0, &add, s);
    }
    tx.Commit();
    return 0;
}

int16_t CRDMDB::PortfolioExists(const char* name, ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("PortfolioExists");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name || !out)
        return -2;
    const PortfName wanted = NameOf(name);
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
    {
        *out = ldb_portf_info{};
        return -3;
    }
    ldb_portf_info rec{};
    const int16_t r = m_db.KeyFindRead(0, kByName, wanted.text, &rec, s);
    lock.Free();
    if (r != 0)
    {
        *out = ldb_portf_info{};
        return -2;
    }
    CopyHeader(rec, out);
    out->market_type = rec.market_type;
    return 0;
}

int16_t CRDMDB::PortfExists(int16_t dbIndex)
{
    m_db.Trace("PortfExists");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    const int16_t r = m_db.RecFrstRead(kPortfolioRT, 0, &rec, s);
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::GetPortfUpdateTime(uint32_t* time, int16_t dbIndex)
{
    m_db.Trace("GetPortfUpdateTime");
    if (time)
        *time = 0;
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !time)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    const uint32_t top = 2147483647u;
    ldb_portf_info rec{};
    int16_t r = m_db.KeyFindPrevReadLT(0, kByTime, &top, &rec, s);
    while (r == 0 && rec.type != 'E')
        r = m_db.KeyPrevRead(0, kByTime, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *time = rec.update_time;
    return 0;
}

int16_t CRDMDB::GetTotalPortfSecurities(const char* name, std::vector<const ldb_portf_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetTotalPortfSecurities");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name)
        return -2;
    const PortfName wanted = NameOf(name);
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    int16_t r = m_db.KeyFindRead(0, kByName, wanted.text, &rec, s);
    if (r != 0)
        return 4;
    // Whole records: the security list puts them back when a save fails half-way.
    do
    {
        out.push_back(new ldb_portf_info(Copy(rec)));
        r = m_db.KeyNextRead(0, kByName, &rec, s);
    } while (r == 0 && SameName(rec, wanted));
    return WalkDone(r);
}

int16_t CRDMDB::ReadMultiplePortfName(const char*, std::vector<std::string>& out, int16_t dbIndex)
{
    m_db.Trace("ReadMultiplePortfName");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    int16_t r = m_db.KeyFrstRead(0, kByName, &rec, s);
    if (r != 0)
        return 4;
    while (r == 0)
    {
        const PortfName name = NameOf(rec.name);
        out.emplace_back(name.text);
        do
            r = m_db.KeyNextRead(0, kByName, &rec, s);
        while (r == 0 && SameName(rec, name));
    }
    return 0;
}

namespace
{
// The records of one portfolio in key order, at most kMaxReload per call: -6 when the limit
// was reached, 0 stopped at another portfolio, -2 end of the key, 4 none.
template <class Db, class Sink>
int16_t ReloadWalk(Db& db, DBSLOT* s, const char* name, Sink sink)
{
    const PortfName wanted = NameOf(name);
    LdbReadLock lock(db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    int16_t r = db.KeyFindRead(0, kByName, wanted.text, &rec, s);
    if (r != 0)
        return 4;
    size_t appended = 0;
    int16_t result = -2;
    while (r == 0)
    {
        if (!SameName(rec, wanted))
        {
            result = 0;
            break;
        }
        sink(Copy(rec));
        if (++appended == kMaxReload)
        {
            result = -6;
            break;
        }
        r = db.KeyNextRead(0, kByName, &rec, s);
    }
    return result;
}
} // namespace

int16_t CRDMDB::ReLoadPortfList(const char* name, std::vector<std::string>& out, int16_t dbIndex)
{
    m_db.Trace("ReLoadPortfList");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name)
        return -2;
    return ReloadWalk(m_db, s, name, [&out](const ldb_portf_info& r) {
        out.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
    });
}

int16_t CRDMDB::ReadMultiplePortf(const char* name, std::vector<const ldb_portf_info*>& out, int16_t dbIndex)
{
    m_db.Trace("ReadMultiplePortf");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name)
        return -2;
    return ReloadWalk(m_db, s, name, [&out](const ldb_portf_info& r) { out.push_back(new ldb_portf_info(r)); });
}

int16_t CRDMDB::ReadAllExchPortfsFull(const char*, std::vector<const ldb_portf_info*>& out, int16_t dbIndex)
{
    m_db.Trace("ReadAllExchPortfsFull");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    int16_t r = m_db.KeyFrstRead(0, kByTime, &rec, s);
    if (r != 0)
        return 4;
    for (; r == 0; r = m_db.KeyNextRead(0, kByTime, &rec, s))
        if (rec.type == 'E')
            out.push_back(new ldb_portf_info(Copy(rec)));
    return -2;
}

int16_t CRDMDB::ReadPortFolioRecord(const unsigned char* key2006, ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadPortFolioRecord");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !key2006 || !out)
        return -2;
    NameTokenKey given{};
    std::memcpy(&given, key2006, sizeof given);
    const NameTokenKey key = NameToken(given.name, given.token);
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    const int16_t r = m_db.KeyFindRead(0, kByNameToken, &key, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    *out = Copy(rec);
    return 0;
}

int16_t CRDMDB::ReadPortfolioInfo1(ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadPortfolioInfo1");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    const PortfName wanted = NameOf(std::string(out->name, strnlen(out->name, sizeof out->name)).c_str());
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    const int16_t r = m_db.KeyFindRead(0, kByName, wanted.text, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    CopyHeader(rec, out);
    return 0;
}

int16_t CRDMDB::GetPortfolioInfo(ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("GetPortfolioInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    ldb_portf_info rec{};
    const int16_t r = m_db.KeyFrstRead(0, kByName, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    CopyHeader(rec, out);
    return 0;
}

int16_t CRDMDB::ReadPortfolioInfo(ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadPortfolioInfo");
    return GetPortfolioInfo(out, dbIndex);
}

int16_t CRDMDB::GetMultiplePortf(const char*, std::vector<const ldb_portf_info*>& out, int16_t startStatus,
                                 int16_t dbIndex)
{
    m_db.Trace("GetMultiplePortf");
    if (startStatus != 0)
        return startStatus;
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbReadLock lock(m_db, s, kPortfolioRT);
    if (!lock)
        return -3;
    // From where this thread's walk of the name key stands (its first entry when it has none).
    ldb_portf_info rec{};
    int16_t r = m_db.KeyNextRead(0, kByName, &rec, s);
    for (; r == 0; r = m_db.KeyNextRead(0, kByName, &rec, s))
    {
        auto* e = new ldb_portf_info{};
        CopyHeader(rec, e);
        out.push_back(e);
    }
    return r;
}

int16_t CRDMDB::UpdtPortInfoInLDB(int32_t token, int16_t dbIndex)
{
    m_db.Trace("UpdtPortInfoInLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    LdbWriteScope tx(m_db, s, kPortfolioRT);
    if (!tx)
        return -3;
    ldb_portf_info rec{};
    for (LdbCursor walk(m_db, s, kByName, LdbFrom::First, nullptr, &rec); walk; walk.Step())
    {
        if (rec.token == static_cast<uint32_t>(token) && m_db.Delete(0, s) != 0)
            return -2;
    }
    tx.Commit();
    return 0;
}
