// Index pictures, index value history and the broadcast map: reads for the index windows and
// graph, and the updates from the index broadcasts and the logon's index data.
#include "localdb/CRDMDB.h"
#include "localdb/CRDMDBMarketDataText.h"
#include "core/ByteReader.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
// The full name under which the host broadcasts the flagship index; it may be stored twice.
constexpr const char* kFlagshipIndexName = "KESTA";

// Entries are 72 bytes each, starting at byte 40, with the count at byte 38. For example, entry 2
// starts at 40 + 2 × 72 = 184.
constexpr size_t kIndexEntry = 72;
constexpr size_t kIndexFirstEntry = 40;
// Added to the time of every stored value that GetIndexData returns.
constexpr uint32_t kHostEpochOffset = 315513000;

// A 22-byte key value of the index name from a caller's text of at most width bytes.
void IndexNameKey(char (&key)[22], const char* name, size_t width)
{
    // The key is 22 bytes whatever the source width, filled by PutText.
    ldbmd::PutText(key, sizeof key, name, width);
}

// Key 13003 value: the 24-byte name, then the time.
struct IndexValueKey
{
    char name[24];
    uint32_t time;
    char pad[4];
};
// The key must be exactly 32 bytes: 24 of name, 4 of time and 4 of padding.
static_assert(sizeof(IndexValueKey) == 32);

std::string IndexName(const ldb_index_info& rec)
{
    // Names are compared in the form ldbmd::Trimmed gives, both here and in every walk below.
    return ldbmd::Trimmed(rec.index_name, sizeof rec.index_name);
}
} // namespace

// ---- Index pictures ----------------------------------------------------------------------------

int16_t CRDMDB::GetIndexInfo(int32_t token, ldb_index_info* out)
{
    m_db.Trace("GetIndexInfo");
    if (!out)
        return -2;
    // The picture is read into a local record, so out is written only when it is found. A -3
    // passes through; every other failure is -2.
    ldb_index_info rec{};
    const int16_t r = CommonRead(ldb::LDB_INDEX_INFO, -2, -3,
                                 [&](DBSLOT* s) { return m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &token, &rec, s); });
    if (r != 0)
        return r == -3 ? -3 : -2;
    *out = rec;
    return 0;
}

int16_t CRDMDB::GetSpotFromIndexInfo(int32_t token, ldb_index_info* out)
{
    m_db.Trace("GetSpotFromIndexInfo");
    if (!out)
        return -2;
    ldb_index_info rec{};
    if (CommonRead(ldb::LDB_INDEX_INFO, -2, -2,
                   [&](DBSLOT* s) { return m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &token, &rec, s); }) != 0)
        return -2;
    // Only current_index is copied into out.
    out->current_index = rec.current_index;
    return 0;
}

int16_t CRDMDB::IndexExists()
{
    m_db.Trace("IndexExists");
    return AnyCommonRecord<ldb_index_info>(ldb::LDB_INDEX_INFO);
}

int16_t CRDMDB::IsIndexInfoConsistent()
{
    m_db.Trace("IsIndexInfoConsistent");
    const int32_t none = -1;
    ldb_index_info rec{};
    return CommonRead(ldb::LDB_INDEX_INFO, 0, 0, [&](DBSLOT* s) -> int16_t {
        // The lambda answers 0 when a picture with token -1 is stored. Pictures created from
        // broadcasts get that token.
        return m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &none, &rec, s) == 0 ? 0 : 1;
    });
}

uint32_t CRDMDB::GetIndexUpdateTime()
{
    m_db.Trace("GetIndexUpdateTime");
    uint32_t time = 0;
    const uint32_t top = 2147483647u;
    CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_index_info rec{};
        // The newest picture is the last one on the time key below the largest signed 32-bit
        // value.
        if (m_db.KeyFindPrevReadLT(0, ldb::KEY_INDEX_TIME, &top, &rec, s) == 0)
            time = rec.update_time;
        return 0;
    });
    // No picture (or no database): 0, never a negative count read as a time.
    return time;
}

int16_t CRDMDB::GetAllIndex(std::map<std::string, int32_t>& out, int16_t* count)
{
    m_db.Trace("GetAllIndex");
    int16_t read = 0;
    const int16_t r = CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_index_info rec{};
        for (LdbCursor walk(m_db, s, ldb::KEY_INDEX_NAME, LdbFrom::First, nullptr, &rec); walk; walk.Step())
        {
            // The map is keyed by name, so a name stored twice keeps the later record's previous
            // close. The count is of records, so such a name adds 2 to the count but only one map
            // entry.
            out[IndexName(rec)] = rec.prev_close;
            ++read;
        }
        return 0;
    });
    // The count is set even when the read fails.
    if (count)
        *count = read;
    if (r != 0)
        return r;
    return read > 0 ? 0 : -2;
}

int16_t CRDMDB::GetAllIndexTokens(std::vector<std::pair<std::string, int32_t>>& out)
{
    m_db.Trace("GetAllIndexTokens");
    size_t appended = 0;
    const int16_t r = CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        std::set<std::string> listed;
        ldb_index_info rec{};
        for (LdbCursor walk(m_db, s, ldb::KEY_INDEX_NAME, LdbFrom::First, nullptr, &rec); walk; walk.Step())
            if (listed.insert(IndexName(rec)).second)
            {
                out.emplace_back(IndexName(rec), rec.token);
                ++appended;
            }
        return 0;
    });
    if (r != 0)
        return r;
    return appended > 0 ? 0 : -2;
}

int16_t CRDMDB::ReadAllIndexInfo(std::vector<ldb_index_info>& out)
{
    m_db.Trace("ReadAllIndexInfo");
    return CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        std::set<std::string> listed;
        ldb_index_info rec{};
        const int16_t first = m_db.RecFrstRead(ldb::LDB_INDEX_INFO, 0, &rec, s);
        for (int16_t st = first; st == 0; st = m_db.RecNextRead(0, &rec, s))
            if (listed.insert(IndexName(rec)).second)
                out.push_back(rec);
        // The status of the first read is returned. An empty file answers that status, not 0, and
        // out stays unchanged.
        return first;
    });
}

int16_t CRDMDB::ReadIndexInfo(const char* indexName24, LdbList<ldb_index_info>& out)
{
    m_db.Trace("ReadIndexInfo");
    if (!indexName24)
        return -2;
    char key[22];
    // The caller's name of up to 24 bytes becomes the 22-byte key.
    IndexNameKey(key, indexName24, 24);
    const std::string wanted = ldbmd::Trimmed(key, sizeof key);
    return CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_index_info rec{};
        // The walk starts at the key and stops at the first record whose name differs. Each entry
        // carries only the current index, market capitalisation, token and name, with the rest
        // zero and the name's last byte forced to zero. The answer is 0 even when nothing matched.
        for (LdbCursor walk(m_db, s, ldb::KEY_INDEX_NAME, LdbFrom::Equal, key, &rec); walk && IndexName(rec) == wanted; walk.Step())
        {
            auto entry = std::make_unique<ldb_index_info>();
            entry->current_index = rec.current_index;
            entry->market_cap = rec.market_cap;
            entry->token = rec.token;
            std::memcpy(entry->index_name, rec.index_name, sizeof entry->index_name);
            entry->index_name[sizeof entry->index_name - 1] = 0;
            out.push_back(std::move(entry));
        }
        return 0;
    });
}

int16_t CRDMDB::ReadIndexInfo()
{
    m_db.Trace("ReadIndexInfo");
    char key[22] = {};
    const int32_t fixed = 26015;
    // The key's first four bytes hold that fixed integer and the rest stay zero. The lambda
    // answers 1 when such a record is found and 0 when not.
    std::memcpy(key, &fixed, sizeof fixed);
    ldb_index_info rec{};
    return CommonRead(ldb::LDB_INDEX_INFO, 0, -3, [&](DBSLOT* s) -> int16_t {
        return m_db.KeyFindRead(0, ldb::KEY_INDEX_NAME, key, &rec, s) == 0 ? 1 : 0;
    });
}

int16_t CRDMDB::GetFullIndexInfo(LdbList<ldb_index_info>& out, const std::vector<int32_t>& selection,
                                 int32_t useSelection)
{
    m_db.Trace("GetFullIndexInfo");
    std::vector<ldb_index_info> pictures;
    const int16_t r = CommonRead(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_index_info rec{};
        if (!useSelection)
        {
            for (LdbCursor walk(m_db, s, ldb::KEY_INDEX_TOKEN, LdbFrom::First, nullptr, &rec); walk; walk.Step())
                pictures.push_back(rec);
        }
        else
        {
            for (int32_t token : selection)
                if (m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &token, &rec, s) == 0)
                    pictures.push_back(rec);
        }
        return 0;
    });
    if (r != 0)
        return r;
    // The broadcast map is read after the index lock is given back: one lock at a time.
    size_t appended = 0;
    for (ldb_index_info& p : pictures)
    {
        ldb_bcastmap_info map{};
        const std::string name = IndexName(p);
        // Pictures whose name has no broadcast-map entry are left out. The ones kept take the
        // map's full index name.
        if (ReadBcastMapInfo(name.c_str(), &map) != 0)
            continue;
        auto entry = std::make_unique<ldb_index_info>(p);
        ldbmd::PutText(entry->index_name, sizeof entry->index_name, map.index_name, sizeof map.index_name);
        out.push_back(std::move(entry));
        ++appended;
    }
    // A read failure passes its status through; if nothing was kept, the answer is -2.
    return appended > 0 ? 0 : -2;
}

int16_t CRDMDB::DeleteInvalidIndexInfoData(std::vector<INDEX_DATA*>& rows)
{
    m_db.Trace("DeleteInvalidIndexInfoData");
    // An index window row: its name at the start, its 32-bit flag at byte 103.
    const int16_t r = MdWrite(ldb::LDB_INDEX_INFO, 0, 0, [&](DBSLOT* s, bool&) -> int16_t {
        for (INDEX_DATA* row : rows)
        {
            if (!row)
                continue;
            const auto* bytes = reinterpret_cast<const unsigned char*>(row);
            int32_t flag;
            std::memcpy(&flag, bytes + 103, sizeof flag);
            // Rows flagged 1 are kept. For any other row, the picture is found by the row's first
            // 21 name bytes and deleted.
            if (flag == 1)
                continue;
            char key[22];
            IndexNameKey(key, reinterpret_cast<const char*>(bytes), 21);
            ldb_index_info rec{};
            if (m_db.KeyFindRead(0, ldb::KEY_INDEX_NAME, key, &rec, s) == 0)
                m_db.Delete(0, s);
        }
        return 1;
    });
    return r;
}

// ---- Index value history -----------------------------------------------------------------------

int16_t CRDMDB::AddIndexValuesToLDB(ldb_index_value_info record)
{
    m_db.Trace("AddIndexValuesToLDB");
    // The name is stored as it is looked up (trimmed, terminated), so the duplicate check and
    // the graph's walk see every value of the index together.
    ldb_index_value_info value = record;
    ldbmd::PutText(value.index_name, sizeof value.index_name, record.index_name, sizeof record.index_name);
    // The key takes the first 24 bytes of the stored name and the time.
    IndexValueKey key{};
    std::memcpy(key.name, value.index_name, sizeof key.name);
    key.time = value.time;
    return MdWrite(ldb::LDB_INDEX_VALUE, -2, -2, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_index_value_info found{};
        if (m_db.KeyFindRead(0, ldb::KEY_INDEX_VALUE, &key, &found, s) == 0)
            return 0;
        abort = m_db.FillNew(ldb::LDB_INDEX_VALUE, 0, &value, s) != 0;
        return abort ? -2 : 0;
    });
}

int16_t CRDMDB::GetIndexData(const char* indexName28, std::vector<std::pair<float, int64_t>>& points, int* count)
{
    m_db.Trace("GetIndexData");
    if (count)
        *count = 0;
    if (!indexName28)
        return -2;
    IndexValueKey key{};
    // The key's time stays zero, so the find-next lands on the first value stored for that name.
    ldbmd::PutText(key.name, sizeof key.name, indexName28, 24);
    const std::string wanted = ldbmd::Trimmed(key.name, sizeof key.name);
    int read = 0;
    const int16_t r = CommonRead(ldb::LDB_INDEX_VALUE, -2, -3, [&](DBSLOT* s) -> int16_t {
        ldb_index_value_info rec{};
        int16_t st = m_db.KeyFindNextRead(0, ldb::KEY_INDEX_VALUE, &key, &rec, s);
        bool first = true;
        while (st == 0 && ldbmd::Trimmed(rec.index_name, sizeof rec.index_name) == wanted)
        {
            // The caller's points are replaced only once a value is found; with none, they stay as
            // they were.
            if (first)
            {
                points.clear();
                points.reserve(25000);
                first = false;
            }
            // Each value is divided by 100, so 1234567 plots as 12345.67, and its time has
            // kHostEpochOffset added.
            points.emplace_back(static_cast<float>(rec.value / 100.0),
                                static_cast<int64_t>(rec.time) + kHostEpochOffset);
            ++read;
            st = m_db.KeyNextRead(0, ldb::KEY_INDEX_VALUE, &rec, s);
        }
        return 0;
    });
    if (count)
        *count = read;
    if (r != 0)
        return r;
    return read > 0 ? 0 : -2;
}

int16_t CRDMDB::GetLastIndexData(ldb_index_value_info* out)
{
    m_db.Trace("GetLastIndexData");
    if (!out)
        return -2;
    ldb_index_value_info rec{};
    const int16_t r = CommonRead(ldb::LDB_INDEX_VALUE, -2, -3, [&](DBSLOT* s) -> int16_t {
        // Reads the last record in key order, by name and then time, whichever index it belongs
        // to. Out is written only when a record is found.
        return m_db.KeyLastRead(0, ldb::KEY_INDEX_VALUE, &rec, s) == 0 ? 0 : -2;
    });
    if (r == 0)
        *out = rec;
    return r;
}

// ---- Updates of the index pictures -----------------------------------------------------------------

int16_t CRDMDB::UpdtIndexOnBcast(const unsigned char* message, size_t length)
{
    m_db.Trace("UpdtIndexOnBcast");
    if (!message || length < kIndexFirstEntry)
        return -2;
    // The body is as the exchange sent it: the count and every figure most significant byte
    // first. The count comes from the host: every entry it names must lie inside the message.
    hostmsg::ByteReader wire(message, length);
    const int16_t declared = wire.I16(38);
    // For example, a count of 3 needs at least 40 + 3 × 72 = 256 bytes. A negative count is
    // refused.
    if (declared < 0 || kIndexFirstEntry + size_t(declared) * kIndexEntry > length)
        return -2;
    const uint16_t count = static_cast<uint16_t>(declared);
    // The pictures take the figures in processor order: a copy of the message with each entry's
    // ten 32-bit figures and its 8-byte market capitalisation turned round.
    std::vector<unsigned char> local(message, message + length);
    for (uint16_t i = 0; i < count; ++i)
    {
        const size_t at = kIndexFirstEntry + size_t(i) * kIndexEntry;
        for (size_t f = 0; f < 10; ++f)
        {
            // The figures lie at bytes 22 to 61 of each entry and the capitalisation at bytes 62
            // to 69.
            const uint32_t figure = wire.U32(at + 22 + 4 * f);
            std::memcpy(local.data() + at + 22 + 4 * f, &figure, sizeof figure);
        }
        const uint64_t cap = wire.U64(at + 62);
        std::memcpy(local.data() + at + 62, &cap, sizeof cap);
    }
    // From here on, message points into the copy, which lives until MdWrite returns, so CopyData
    // reads the turned figures.
    message = local.data();
    std::vector<std::string> names(count);
    for (uint16_t i = 0; i < count; ++i)
        names[i] = ldbmd::Trimmed(reinterpret_cast<const char*>(message + kIndexFirstEntry + i * kIndexEntry), 21);
    std::vector<bool> open(count, true);
    return MdWrite(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s, bool&) -> int16_t {
        bool flagshipSeen = false;
        ldb_index_info rec{};
        for (LdbCursor walk(m_db, s, ldb::KEY_INDEX_NAME, LdbFrom::First, nullptr, &rec); walk; walk.Step())
        {
            const std::string stored = IndexName(rec);
            for (uint16_t i = 0; i < count; ++i)
            {
                // Each stored picture takes the first still-open entry with its name. Once an
                // entry is closed, it updates no further picture.
                if (!open[i] || names[i] != stored)
                    continue;
                // The flagship index keeps its entry for a second stored picture.
                if (stored == kFlagshipIndexName && !flagshipSeen)
                    flagshipSeen = true;
                else
                    open[i] = false;
                CopyData(&rec, message, length, static_cast<int16_t>(i));
                m_db.RecWrite(0, &rec, s);
                break;
            }
        }
        // Entries that no stored picture took are added as new pictures with token -1.
        for (uint16_t i = 0; i < count; ++i)
        {
            if (!open[i])
                continue;
            ldb_index_info fresh{};
            CopyData(&fresh, message, length, static_cast<int16_t>(i));
            fresh.token = -1;
            m_db.FillNew(ldb::LDB_INDEX_INFO, 0, &fresh, s);
        }
        return 0;
    });
}

int16_t CRDMDB::UpdtIndexOnBcastIndices(ldb_index_info record)
{
    m_db.Trace("UpdtIndexOnBcastIndices");
    char key[22];
    IndexNameKey(key, record.index_name, sizeof record.index_name);
    return MdWrite(ldb::LDB_INDEX_INFO, -2, -3, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_index_info rec{};
        const bool found = m_db.KeyFindRead(0, ldb::KEY_INDEX_NAME, key, &rec, s) == 0;
        ldb_index_info next = record;
        // The stored name is the 22-byte key built above.
        std::memcpy(next.index_name, key, sizeof key);
        // An existing picture keeps its filler and token; a new one gets filler 0 and token -1.
        next.filler = found ? rec.filler : 0;
        next.token = found ? rec.token : -1;
        const int16_t w = found ? m_db.RecWrite(0, &next, s) : m_db.FillNew(ldb::LDB_INDEX_INFO, 0, &next, s);
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
}

int16_t CRDMDB::UpdateIndexInfoTable()
{
    m_db.Trace("UpdateIndexInfoTable");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    // Locks in record-type order: the index pictures, then the broadcast map.
    LdbWriteScope tx(m_db, s, {{ldb::LDB_INDEX_INFO, "w"}, {ldb::LDB_BCASTMAP, "r"}});
    if (!tx)
        return -3;
    std::vector<ldb_bcastmap_info> maps;
    ldb_bcastmap_info map{};
    // Every map record is read first, in file order, before any picture is rewritten.
    for (auto walk = LdbCursor::InFileOrder(m_db, s, ldb::LDB_BCASTMAP, &map); walk; walk.Step())
        maps.push_back(map);
    int16_t last = -2;
    for (const ldb_bcastmap_info& m : maps)
    {
        char key[22];
        IndexNameKey(key, m.bcast_name, sizeof m.bcast_name);
        ldb_index_info rec{};
        // Map entries whose short name has no picture are skipped.
        if (m_db.KeyFindRead(0, ldb::KEY_INDEX_NAME, key, &rec, s) != 0)
            continue;
        // The full name replaces the short one as far as the field holds it, terminated.
        ldbmd::PutText(rec.index_name, sizeof rec.index_name, m.index_name, sizeof m.index_name);
        last = m_db.RecWrite(0, &rec, s) == 0 ? 0 : -2;
    }
    tx.Commit();
    // The answer is the status of the last rewrite, or -2 when no map entry matched a picture.
    // Once the scope has started, it commits in every case.
    return last;
}

// ---- Broadcast map -----------------------------------------------------------------------------------

int16_t CRDMDB::BcastRecExists()
{
    m_db.Trace("BcastRecExists");
    return AnyCommonRecord<ldb_bcastmap_info>(ldb::LDB_BCASTMAP);
}

namespace
{
// Field-wise copy: each text up to its terminator, the bytes after it left as they were.
void CopyMapFields(ldb_bcastmap_info* out, const ldb_bcastmap_info& rec)
{
    ldbmd::CopyUpToTerminator(out->index_name, rec.index_name, sizeof rec.index_name);
    ldbmd::CopyUpToTerminator(out->bcast_name, rec.bcast_name, sizeof rec.bcast_name);
    out->code = rec.code;
    out->value = rec.value;
}
} // namespace

int16_t CRDMDB::ReadBcastMapBy(int field, const char* name, size_t width, ldb_bcastmap_info* out, bool whole)
{
    if (!out)
        return -2;
    char key[27] = {};
    // Key 11004 is built 27 bytes wide and every other key 11 bytes wide; the rest of the 27-byte
    // buffer stays zero.
    const size_t keyWidth = field == 11004 ? 27 : 11;
    if (name)
        ldbmd::PutText(key, keyWidth, name, width, false);
    ldb_bcastmap_info rec{};
    const int16_t r = CommonRead(ldb::LDB_BCASTMAP, -2, -3, [&](DBSLOT* s) -> int16_t {
        // With no name, the first record in that key's order is read.
        return name ? m_db.KeyFindRead(0, field, key, &rec, s) : m_db.KeyFrstRead(0, field, &rec, s);
    });
    if (r == 0)
    {
        // With whole set, the record is copied as it is; otherwise CopyMapFields leaves the bytes
        // after each text's terminator as they were.
        if (whole)
            *out = rec;
        else
            CopyMapFields(out, rec);
    }
    return r;
}

int16_t CRDMDB::IsBcastMapExists(const char*, ldb_bcastmap_info* out)
{
    m_db.Trace("IsBcastMapExists");
    // The name argument is not used; the answer is the first record on key 11005.
    return ReadBcastMapBy(11005, nullptr, 0, out, false);
}

int16_t CRDMDB::ReadBcastMapInfo(const char* indexName28, ldb_bcastmap_info* out)
{
    m_db.Trace("ReadBcastMapInfo");
    if (!indexName28)
        return -2;
    // Up to 28 bytes of the name go into the 27-byte key.
    return ReadBcastMapBy(11004, indexName28, 28, out, true);
}

int16_t CRDMDB::ReadBcastMapInfoByBcastName(const char* bcastName12, ldb_bcastmap_info* out)
{
    m_db.Trace("ReadBcastMapInfo");
    if (!bcastName12)
        return -2;
    return ReadBcastMapBy(11005, bcastName12, 12, out, false);
}

int16_t CRDMDB::ReadBcastMapInfo1(const char* bcastName12, ldb_bcastmap_info* out)
{
    m_db.Trace("ReadBcastMapInfo1");
    if (!bcastName12)
        return -2;
    // Performs the same read as ReadBcastMapInfoByBcastName.
    return ReadBcastMapBy(11005, bcastName12, 12, out, false);
}

int16_t CRDMDB::UpdateBcastMapTable(const ldb_bcastmap_info* record)
{
    m_db.Trace("UpdateBcastMapTable");
    if (!record)
        return -2;
    // Both names are sized to their fields and terminated whatever the caller built.
    ldb_bcastmap_info next{};
    ldbmd::PutText(next.index_name, sizeof next.index_name, record->index_name, sizeof record->index_name);
    ldbmd::PutText(next.bcast_name, sizeof next.bcast_name, record->bcast_name, sizeof record->bcast_name);
    next.code = record->code;
    next.value = record->value;
    return MdWrite(ldb::LDB_BCASTMAP, -2, -2, [&](DBSLOT* s, bool& abort) -> int16_t {
        ldb_bcastmap_info found{};
        int16_t w;
        // The record is found by the sized index name on key 11004. An existing record keeps its
        // padding; a new one has it zero.
        if (m_db.KeyFindRead(0, 11004, next.index_name, &found, s) == 0)
        {
            next.padding = found.padding;
            w = m_db.RecWrite(0, &next, s);
        }
        else
            w = m_db.FillNew(ldb::LDB_BCASTMAP, 0, &next, s);
        abort = w != 0;
        return w == 0 ? 0 : -2;
    });
}
