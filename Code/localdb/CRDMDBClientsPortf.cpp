// Portfolios of an individual database: the user's own and the exchange-defined ones kept up to
// date by the incremental download; look-ups and lists for the security list and the tickers.
#include "localdb/CRDMDB.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

// A walk along one portfolio key under the record type's read lock, held for the walk's life;
// the first read happens on construction, into rec.
class PortfWalk
{
public:
    PortfWalk(CRDMAppDatabase& db, DBSLOT* s, int field, LdbFrom from, const void* key)
        : m_lock(db, s, kPortfolioRT)
    {
        if (m_lock)
            m_at.emplace(db, s, field, from, key, &rec);
    }
    // -3 the lock was refused, 4 no entry to start from, 0 a record was read.
    int16_t Start() const { return !m_lock ? -3 : *m_at ? 0 : 4; }
    explicit operator bool() const { return m_at && *m_at; }
    void Step() { m_at->Step(); }
    int16_t Status() const { return m_at->Status(); }

    ldb_portf_info rec{};

private:
    LdbReadLock m_lock;
    std::optional<LdbCursor> m_at;
};

// Visits every portfolio record along `field` under the read lock: -3 refused, 4 none, 0 done.
template <class Visit>
int16_t VisitAll(CRDMAppDatabase& db, DBSLOT* s, int field, Visit visit)
{
    PortfWalk walk(db, s, field, LdbFrom::First, nullptr);
    if (walk.Start() != 0)
        return walk.Start();
    for (; walk; walk.Step())
        visit(walk.rec);
    return 0;
}

// One record read under the read lock, freed right after: -3 refused, else the store's answer
// (0 read, 1 not).
int16_t ReadOne(CRDMAppDatabase& db, DBSLOT* s, LdbFrom from, int field, const void* key, ldb_portf_info& rec)
{
    return LdbLockedRead(db, s, kPortfolioRT, -3, [&] { return LdbKeyRead(db, s, field, from, key, &rec); });
}

// Name, type, token and update time of the name key's entry `from` (with `key`): as ReadOne.
int16_t ReadHeader(CRDMAppDatabase& db, DBSLOT* s, LdbFrom from, const void* key, ldb_portf_info* out)
{
    ldb_portf_info rec{};
    const int16_t r = ReadOne(db, s, from, kByName, key, rec);
    if (r == 0)
        CopyHeader(rec, out);
    return r;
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
    ldb_portf_info rec{};
    if (const int16_t r = ReadOne(m_db, s, LdbFrom::Equal, kByName, wanted.text, rec); r != 0)
    {
        *out = ldb_portf_info{};
        return r == -3 ? -3 : -2;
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
    ldb_portf_info rec{};
    const int16_t r =
        LdbLockedRead(m_db, s, kPortfolioRT, -3, [&] { return m_db.RecFrstRead(kPortfolioRT, 0, &rec, s); });
    return r == 0 || r == -3 ? r : -2;
}

int16_t CRDMDB::GetPortfUpdateTime(uint32_t* time, int16_t dbIndex)
{
    m_db.Trace("GetPortfUpdateTime");
    if (time)
        *time = 0;
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !time)
        return -2;
    const uint32_t top = 2147483647u;
    PortfWalk walk(m_db, s, kByTime, LdbFrom::Before, &top);
    if (walk.Start() == -3)
        return -3;
    while (walk && walk.rec.type != 'E')
        walk.Step();
    if (!walk)
        return -2;
    *time = walk.rec.update_time;
    return 0;
}

int16_t CRDMDB::GetTotalPortfSecurities(const char* name, std::vector<const ldb_portf_info*>& out, int16_t dbIndex)
{
    m_db.Trace("GetTotalPortfSecurities");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !name)
        return -2;
    const PortfName wanted = NameOf(name);
    PortfWalk walk(m_db, s, kByName, LdbFrom::Equal, wanted.text);
    if (walk.Start() != 0)
        return walk.Start();
    // Whole records: the security list puts them back when a save fails half-way.
    for (; walk && SameName(walk.rec, wanted); walk.Step())
        out.push_back(new ldb_portf_info(Copy(walk.rec)));
    return walk ? 0 : WalkDone(walk.Status());
}

int16_t CRDMDB::ReadMultiplePortfName(const char*, std::vector<std::string>& out, int16_t dbIndex)
{
    m_db.Trace("ReadMultiplePortfName");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1)
        return -2;
    // Each name once: a portfolio's records stand together on the name key.
    std::optional<PortfName> last;
    return VisitAll(m_db, s, kByName, [&](const ldb_portf_info& rec) {
        if (last && SameName(rec, *last))
            return;
        last = NameOf(rec.name);
        out.emplace_back(last->text);
    });
}

namespace
{
// The records of one portfolio in key order, at most kMaxReload per call: -6 when the limit
// was reached, 0 stopped at another portfolio, -2 end of the key, 4 none.
template <class Sink>
int16_t ReloadWalk(CRDMAppDatabase& db, DBSLOT* s, const char* name, Sink sink)
{
    const PortfName wanted = NameOf(name);
    PortfWalk walk(db, s, kByName, LdbFrom::Equal, wanted.text);
    if (walk.Start() != 0)
        return walk.Start();
    for (size_t appended = 0; walk; walk.Step())
    {
        if (!SameName(walk.rec, wanted))
            return 0;
        sink(Copy(walk.rec));
        if (++appended == kMaxReload)
            return -6;
    }
    return -2;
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
    const int16_t r = VisitAll(m_db, s, kByTime, [&](const ldb_portf_info& rec) {
        if (rec.type == 'E')
            out.push_back(new ldb_portf_info(Copy(rec)));
    });
    return r == 0 ? -2 : r;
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
    ldb_portf_info rec{};
    if (const int16_t r = ReadOne(m_db, s, LdbFrom::Equal, kByNameToken, &key, rec); r != 0)
        return r;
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
    return ReadHeader(m_db, s, LdbFrom::Equal, wanted.text, out);
}

int16_t CRDMDB::GetPortfolioInfo(ldb_portf_info* out, int16_t dbIndex)
{
    m_db.Trace("GetPortfolioInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || dbIndex == -1 || !out)
        return -2;
    return ReadHeader(m_db, s, LdbFrom::First, nullptr, out);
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
    // From where this thread's walk of the name key stands (its first entry when it has none).
    PortfWalk walk(m_db, s, kByName, LdbFrom::Next, nullptr);
    if (walk.Start() == -3)
        return -3;
    for (; walk; walk.Step())
    {
        auto* e = new ldb_portf_info{};
        CopyHeader(walk.rec, e);
        out.push_back(e);
    }
    return walk.Status();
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
