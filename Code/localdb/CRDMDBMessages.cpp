// Message lines and sequence numbers.
#include "localdb/CRDMDB.h"

#include "localdb/LdbHooks.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <cstring>

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFFu;

bool MultiStream(int16_t db)
{
    auto& env = GetLdbEnvironment();
    return env.multiStream ? env.multiStream(db) : false;
}

int OrderKey(int16_t db)
{
    return MultiStream(db) ? ldb::KEY_MSG_SEQ : ldb::KEY_MSG_LOG_TIME;
}

int LineCount(const MESSAGE_LINE_RECORD& r)
{
    return r.line_count < 0 ? 0 : (r.line_count > 4 ? 4 : r.line_count);
}

std::string Line(const MESSAGE_LINE_RECORD& r, int i)
{
    return std::string(r.lines[i], strnlen(r.lines[i], sizeof r.lines[i]));
}

bool OfflineAccepts(const MESSAGE_LINE_RECORD& r)
{
    auto& env = GetLdbEnvironment();
    return env.offlineFilterAccepts ? env.offlineFilterAccepts(r) : true;
}

struct SeqKey
{
    uint32_t high;
    uint32_t low;
};

// 1 when the message key `field` holds an entry after the one equal to `key`; 0 when it does not,
// when none equals it, when the slot is not open or the read lock is refused.
int16_t AnyAfter(CRDMAppDatabase& db, DBSLOT* s, int field, const void* key)
{
    if (!s)
        return 0;
    LdbReadLock lock(db, s, ldb::LDB_MESSAGE_LINE);
    MESSAGE_LINE_RECORD rec{};
    return lock && db.KeyFindRead(0, field, key, &rec, s) == 0 && db.KeyNextRead(0, field, &rec, s) == 0 ? 1 : 0;
}

// The log time of the first or last message line into *time: the read's status, 0 read; -2 no
// open slot or no output, -3 the read lock was refused.
int16_t EndTime(CRDMAppDatabase& db, DBSLOT* s, LdbFrom end, uint32_t* time)
{
    if (!s || !time)
        return -2;
    MESSAGE_LINE_RECORD rec{};
    const int16_t r = LdbLockedRead(db, s, ldb::LDB_MESSAGE_LINE, -3,
                                    [&] { return LdbKeyRead(db, s, ldb::KEY_MSG_LOG_TIME, end, nullptr, &rec); });
    if (r == 0)
        *time = rec.log_time;
    return r;
}

// What the walk for the last sequence number makes of a record: takes its number (when it has
// one), passes over it, or ends the walk.
enum class Seen
{
    Take,
    Skip,
    Stop,
};

constexpr auto kTakeAll = [](const auto&) { return Seen::Take; };

// The record type read and the answer when its read lock is refused.
struct LockedType
{
    int type;
    int16_t refused;
};

// Where a walk starts: the key, the entry and the key's value.
struct WalkStart
{
    int field;
    LdbFrom from;
    const void* key;
};

// Lines without a number sort last and grow with every stored status: the walk starts below
// them, or each stored line would walk past all of them again.
constexpr SeqKey kUnnumbered{kNone, kNone};
constexpr WalkStart kBelowUnnumbered{ldb::KEY_MSG_SEQ, LdbFrom::Before, &kUnnumbered};

// The number of the first numbered record the walk from `start` meets and `seen` takes, into
// *out: 0 found, -2 none.
template <class Rec, class Filter>
int16_t LastNumbered(CRDMAppDatabase& db, DBSLOT* s, LockedType lock, WalkStart start, ldb_seq_no* out, Filter seen)
{
    return LdbLockedRead(db, s, lock.type, lock.refused, [&]() -> int16_t {
        Rec rec{};
        for (LdbCursor walk(db, s, start.field, start.from, start.key, &rec); walk; walk.Step())
        {
            const Seen what = seen(rec);
            if (what == Seen::Stop)
                break;
            if (what == Seen::Take && !(rec.seq_low == kNone && rec.seq_high == kNone))
            {
                *out = ldb_seq_no{rec.seq_low, rec.seq_high};
                return 0;
            }
        }
        return -2;
    });
}
} // namespace

int16_t CRDMDB::AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex)
{
    return AddMessageToLDB(record, dbIndex, 1);
}

int16_t CRDMDB::AddMessageToLDB(const MESSAGE_LINE_RECORD* record, int16_t dbIndex, int16_t lockFlag)
{
    m_db.Trace("AddMessageToLDB");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !record)
        return -2;
    MESSAGE_LINE_RECORD buf{};
    std::memcpy(&buf, record, sizeof buf);
    buf.market = dbIndex;
    LdbWriteScope tx(m_db, s, ldb::LDB_MESSAGE_LINE, lockFlag != 0);
    if (!tx)
        return -3;
    const int16_t r = m_db.FillNew(ldb::LDB_MESSAGE_LINE, 0, &buf, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex)
{
    return IsMsgRecordPresent(sequence8, dbIndex, 1);
}

// The header carries the sequence number as 8 binary bytes, most significant first: it is
// compared as that number (key 27), never read as decimal text.
int16_t CRDMDB::IsMsgRecordPresent(const unsigned char* sequence8, int16_t dbIndex, int16_t lockFlag)
{
    m_db.Trace("IsMsgRecordPresent");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !sequence8)
        return -2;
    hostmsg::ByteReader seq(sequence8, 8);
    const SeqKey key{seq.U32(0), seq.U32(4)};
    if (key.high == kNone && key.low == kNone)
        return 1; // a message without a number cannot be a repeat by number
    LdbReadLock lock(m_db, s, ldb::LDB_MESSAGE_LINE, lockFlag != 0);
    if (!lock)
        return -2;
    const int16_t r = m_db.KeyFind(0, ldb::KEY_MSG_SEQ, &key, s);
    return r == 0 ? 0 : 1;
}

int16_t CRDMDB::IsPacketDuplicate(const unsigned char* sequence8, int16_t stream, int16_t dbIndex, int16_t checkFlag)
{
    m_db.Trace("IsPacketDuplicate");
    if (!checkFlag || !sequence8)
        return 0;
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return 0;
    hostmsg::ByteReader seq(sequence8, 8);
    struct
    {
        uint32_t high;
        uint32_t low;
        int16_t stream;
        char fill[2];
    } key{seq.U32(0), seq.U32(4), stream, {}};
    if (key.high == kNone && key.low == kNone)
        return 0;
    MESSAGE_LINE_RECORD rec{};
    if (m_db.KeyFindRead(0, ldb::KEY_MSG_SEQ_STREAM, &key, &rec, s) != 0)
        return 0;
    if (rec.symbol[0] != 0)
        return 1;
    while (m_db.KeyNextRead(0, ldb::KEY_MSG_SEQ_STREAM, &rec, s) == 0)
    {
        if (rec.stream != key.stream || rec.seq_high != key.high || rec.seq_low != key.low)
            return 0;
        if (rec.symbol[0] != 0)
            return 1;
    }
    return 0;
}

int16_t CRDMDB::AnyNewMessage(uint32_t logTime, int16_t dbIndex)
{
    m_db.Trace("AnyNewMessage");
    return AnyAfter(m_db, OpenSlot(dbIndex), ldb::KEY_MSG_LOG_TIME, &logTime);
}

int16_t CRDMDB::AnyNewMessage(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex)
{
    m_db.Trace("AnyNewMessage");
    const SeqKey key{seqHigh, seqLow};
    return AnyAfter(m_db, OpenSlot(dbIndex), ldb::KEY_MSG_SEQ, &key);
}

int16_t CRDMDB::GetFirstLDBMessageTime(uint32_t* time, int16_t dbIndex)
{
    m_db.Trace("GetFirstLDBMessageTime");
    return EndTime(m_db, OpenSlot(dbIndex), LdbFrom::First, time);
}

int16_t CRDMDB::GetLastLDBMessageTime(uint32_t* time, int16_t dbIndex)
{
    m_db.Trace("GetLastLDBMessageTime");
    return EndTime(m_db, OpenSlot(dbIndex), LdbFrom::Last, time);
}

int16_t CRDMDB::GetLastSeqNo(ldb_seq_no* out, int16_t dbIndex)
{
    m_db.Trace("GetLastSeqNo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    return LastNumbered<MESSAGE_LINE_RECORD>(m_db, s, {ldb::LDB_MESSAGE_LINE, 1}, kBelowUnnumbered, out, kTakeAll);
}

// When nothing is found the output says "none" (all ones) and the result says so too, so a
// download request is never built from whatever the caller's buffer held.
int16_t CRDMDB::GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t dbIndex)
{
    m_db.Trace("GetLastSeqNoForDwnloadReq");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    *out = ldb_seq_no{kNone, kNone};
    return LastNumbered<MESSAGE_LINE_RECORD>(m_db, s, {ldb::LDB_MESSAGE_LINE, 1}, kBelowUnnumbered, out,
                                             [dbIndex](const MESSAGE_LINE_RECORD& rec) {
                                                 return rec.market == dbIndex && rec.stream != -1 ? Seen::Take
                                                                                                  : Seen::Skip;
                                             });
}

int16_t CRDMDB::GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t dbIndex)
{
    m_db.Trace("GetLastSeqNo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    *out = ldb_seq_no{kNone, kNone};
    struct
    {
        int16_t stream;
        char fill[2];
        uint32_t high;
        uint32_t low;
    } key{stream, {}, kNone, kNone};
    return LastNumbered<MESSAGE_LINE_RECORD>(m_db, s, {ldb::LDB_MESSAGE_LINE, 1},
                                             {ldb::KEY_MSG_STREAM_SEQ, LdbFrom::AtOrBefore, &key}, out,
                                             [stream, dbIndex](const MESSAGE_LINE_RECORD& rec) {
                                                 return rec.market != dbIndex   ? Seen::Skip
                                                        : rec.stream != stream ? Seen::Stop
                                                                               : Seen::Take;
                                             });
}

int16_t CRDMDB::GetLastIntSeqNo(ldb_seq_no* out, int16_t dbIndex)
{
    m_db.Trace("GetLastIntSeqNo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    return LastNumbered<INT_SEQ_RECORD>(m_db, s, {ldb::LDB_INT_SEQ, -2}, {ldb::KEY_INT_SEQ, LdbFrom::Last, nullptr},
                                        out, kTakeAll);
}

int16_t CRDMDB::SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex)
{
    return SetIntSeq(seqLow, seqHigh, dbIndex, 1);
}

int16_t CRDMDB::SetIntSeq(uint32_t seqLow, uint32_t seqHigh, int16_t dbIndex, int16_t lockFlag)
{
    m_db.Trace("SetIntSeq");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_INT_SEQ, lockFlag != 0);
    if (!tx)
        return -3;
    INT_SEQ_RECORD rec{};
    const INT_SEQ_RECORD value{seqLow, seqHigh};
    const int16_t r = m_db.KeyFrstRead(0, ldb::KEY_INT_SEQ, &rec, s) == 0 ? m_db.RecWrite(0, &value, s)
                                                                          : m_db.FillNew(ldb::LDB_INT_SEQ, 0, &value, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int CRDMDB::ReadLDBMessages(uint32_t logTime, int wanted, std::vector<MessageData>& out, int* topReached,
                            uint32_t seqLow, uint32_t seqHigh, int mode, int16_t dbIndex)
{
    m_db.Trace("ReadLDBMessages");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || mode < 1 || mode > 4)
        return 0;
    LdbReadLock lock(m_db, s, ldb::LDB_MESSAGE_LINE);
    if (!lock)
        return 0;
    const bool multi = MultiStream(dbIndex);
    const int key = multi ? ldb::KEY_MSG_SEQ : ldb::KEY_MSG_LOG_TIME;
    MESSAGE_LINE_RECORD rec{};
    int16_t st;
    if (mode == 1 || mode == 2)
    {
        const SeqKey seq{seqHigh, seqLow};
        st = multi ? m_db.KeyFindRead(0, key, &seq, &rec, s) : m_db.KeyFindRead(0, key, &logTime, &rec, s);
        // Messages of one second share the time key: find the one with this number.
        while (st == 0 && !multi && !(rec.seq_low == seqLow && rec.seq_high == seqHigh))
            st = m_db.KeyNextRead(0, key, &rec, s);
    }
    else
        st = mode == 3 ? m_db.KeyFrstRead(0, key, &rec, s) : m_db.KeyLastRead(0, key, &rec, s);
    if (st != 0)
        return 0;
    const bool backwards = mode == 1 || mode == 4;
    int delivered = 0;
    bool full = false;
    while (st == 0 && !full && wanted > 0)
    {
        if (OfflineAccepts(rec))
        {
            MessageData d;
            d.logTime = rec.log_time;
            d.seqLow = rec.seq_low;
            d.seqHigh = rec.seq_high;
            d.lineCount = LineCount(rec);
            for (int i = 0; i < d.lineCount; ++i)
            {
                d.lines[i] = Line(rec, i);
                if (++delivered == wanted && !full)
                {
                    d.mark = i;
                    full = true;
                }
            }
            out.push_back(std::move(d));
        }
        if (!full)
            st = backwards ? m_db.KeyPrevRead(0, key, &rec, s) : m_db.KeyNextRead(0, key, &rec, s);
    }
    if (mode == 1 && topReached)
    {
        // A page that ended inside a message (more than N lines) says nothing about the top:
        // the next page up finds out.
        if (delivered < wanted)
            *topReached = 1;
        else if (delivered == wanted && m_db.KeyPrevRead(0, key, &rec, s) != 0)
            *topReached = 1;
    }
    return delivered;
}

int16_t CRDMDB::GetLatestLDBMessages(std::vector<std::string>& first, std::vector<std::string>& second, int wanted,
                                     int16_t dbIndex)
{
    m_db.Trace("GetLatestLDBMessages");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_MESSAGE_LINE);
    if (!lock)
        return -3;
    auto& env = GetLdbEnvironment();
    const int key = OrderKey(dbIndex);
    MESSAGE_LINE_RECORD rec{};
    const size_t n = wanted < 0 ? 0 : size_t(wanted);
    // When the filter shows nothing the second list stays empty, and the walk ends as soon as the
    // first is full: otherwise it would read every stored line, on every download's end, to find
    // none.
    const bool noneShown =
        !env.onlineFilterShows || (env.onlineFilterShowsNothing && env.onlineFilterShowsNothing(dbIndex));
    // One backward read: when one window's filter takes no line the walk reaches the first
    // message, and a statement per step made that walk the slow end of every download.
    return m_db.KeyWalkBackRead(0, key, &rec,
                                [&] {
                                    if (first.size() >= n && (noneShown || second.size() >= n))
                                        return false;
                                    const bool shown = !noneShown && env.onlineFilterShows(rec, dbIndex);
                                    auto& target = shown ? second : first;
                                    for (int i = LineCount(rec) - 1; i >= 0 && target.size() < n; --i)
                                        target.push_back(Line(rec, i));
                                    return true;
                                },
                                s);
}

int CRDMDB::GetAllFilteredMsgLines(std::vector<std::string>& out, int16_t dbIndex)
{
    m_db.Trace("GetAllFilteredMsgLines");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return 0;
    LdbWriteScope tx(m_db, s, ldb::LDB_MESSAGE_LINE);
    if (!tx)
        return 0;
    const int key = OrderKey(dbIndex);
    MESSAGE_LINE_RECORD rec{};
    int added = 0;
    for (LdbCursor walk(m_db, s, key, LdbFrom::First, nullptr, &rec); walk; walk.Step())
        if (OfflineAccepts(rec))
            for (int i = 0; i < LineCount(rec); ++i, ++added)
                out.push_back(Line(rec, i));
    tx.Commit();
    return added;
}

int16_t CRDMDB::ReadNewLDBMessageCodes(std::map<std::string, int>& codes, int16_t txnCode, int16_t dbIndex,
                                       std::vector<std::string>& added)
{
    m_db.Trace("ReadNewLDBMessageCodes");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -1;
    LdbReadLock lock(m_db, s, ldb::LDB_MESSAGE_LINE);
    if (!lock)
        return -3;
    MESSAGE_LINE_RECORD rec{};
    int16_t st = m_db.KeyFindRead(0, ldb::KEY_MSG_TXN_CODE, &txnCode, &rec, s);
    if (st != 0)
        return -1;
    int next = static_cast<int>(codes.size());
    for (; st == 0; st = m_db.KeyNextRead(0, ldb::KEY_MSG_TXN_CODE, &rec, s))
    {
        if (rec.market != dbIndex)
            continue;
        const std::string category(rec.category, strnlen(rec.category, sizeof rec.category));
        if (codes.emplace(category, next).second)
        {
            ++next;
            added.push_back(category);
        }
    }
    return st;
}
