#include "tickers/CIndexDBHandler.h"

#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "tickers/IndexBroadcast.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kCountOffset = hostmsg::kOffBody;
constexpr size_t kRecordsOffset = kCountOffset + 2;

// Copies a fixed-width text without its trailing blanks (the target holds width + 1).
void CopyTrimmed(char* out, const unsigned char* field, size_t width)
{
    size_t n = width;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}
// A hidden window must not raise a box per broadcast: faults go to the log, at most one line of a
// kind a minute.
void LogLimited(int kind, const QString& text)
{
    static std::chrono::steady_clock::time_point last[2];
    const auto now = std::chrono::steady_clock::now();
    auto& at = last[kind & 1];
    if (at.time_since_epoch().count() != 0 && now - at < std::chrono::minutes(1))
        return;
    at = now;
    kz::WriteAppLog(text);
}
} // namespace

CIndexDBHandler::CIndexDBHandler() = default;

CIndexDBHandler::~CIndexDBHandler()
{
    WriteGroup().End();
}

LdbBlockStreamGroup& CIndexDBHandler::WriteGroup()
{
    return LdbBlockStreamGroup::ForThread(-1);
}

LRESULT CIndexDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The store group held open over a dry queue: its time is up.
    if (WriteGroup().EndOnHoldTimer(*this, message, wParam))
        return 0;
    if (message == WM_DATA_BLOCK) {
        LdbBlockStreamGroup& group = WriteGroup();
        group.Begin();
        m_bWriteFailed = false;
        const LRESULT r = OnDataBlock(wParam, lParam);
        // Open while the worker has more to carry out, whichever store it is for, and over a dry
        // queue until the group's time is up.
        group.DoneIn(*this, m_bWriteFailed);
        return r;
    }
    if (message == WM_DESTROY)
        WriteGroup().End();
    return KzWindow::WindowProc(message, wParam, lParam);
}

LRESULT CIndexDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize))
            return;
        // Nothing past the message's own length is read, whatever the block holds after it.
        if (const i16 own = hostmsg::GetMessageLength(message); own >= hostmsg::kHeaderSize)
            length = std::min(length, size_t(own));
        const i16 code = hostmsg::GetTransactionCode(message);
        if (const i16 error = hostmsg::GetErrorCode(message); error != 0) {
            LogLimited(0, QStringLiteral("Index data: the host reported error %1 for message %2").arg(error).arg(code));
            return;
        }
        if (code == kBroadcastMap)
            StoreBroadcastMap(message, length);
        else if (code == TC_BCAST_INDICES) {
            const int stored = StoreIndexBroadcast(message, length);
            if (stored == -3)
                LogLimited(1, QStringLiteral("Error in Index Broadcast"));
            m_bWriteFailed = stored == -2;
        } else if (code == TC_INDEX_RESPONSE)
            StoreIndexReply(message, length);
    });
    return 0;
}

int CIndexDBHandler::StoreBroadcastMap(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset)
        return 0;
    hostmsg::ByteReader in(message, length);
    const i16 declared = in.I16(kCountOffset);
    const size_t whole = (length - kRecordsOffset) / kMapRecordSize;
    const size_t count = std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kRecordsOffset + i * kMapRecordSize;
        const unsigned char* r = message + at;
        ldb_bcastmap_info rec{};
        CopyTrimmed(rec.index_name, r, 26);
        CopyTrimmed(rec.bcast_name, r + 26, 10);
        rec.code = static_cast<char>(r[36]);
        rec.value = in.U32(at + 38);
        if (db->UpdateBcastMapTable(&rec) != 0)
            break;
        ++stored;
    }
    return stored;
}

int CIndexDBHandler::StoreIndexBroadcast(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset)
        return -2;
    hostmsg::ByteReader in(message, length);
    const i16 declared = in.I16(kCountOffset);
    if (declared <= 0)
        return -3;
    // A count beyond the records that arrived marks a damaged message: none of it is stored.
    const size_t whole = (length - kRecordsOffset) / kIndexRecordSize;
    if (size_t(declared) > whole)
        return -2;
    const size_t count = std::min<size_t>(size_t(declared), size_t(INDEX_BCAST_RECORD::kMaxRecords));
    const uint32_t logTime = hostmsg::GetLogTime(message);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = message + kRecordsOffset + i * kIndexRecordSize;
        ldb_index_value_info point{};
        // The name up to its NUL, never past its 22 bytes.
        size_t n = 0;
        while (n < INDEX_BCAST_RECORD::kNameWidth - 1 && r[n] != 0)
            ++n;
        std::memcpy(point.index_name, r, n);
        point.value = in.I32(kRecordsOffset + i * kIndexRecordSize + 22);
        point.time = logTime;
        if (db->AddIndexValuesToLDB(point) != 0)
            return -2;
    }
    if (count == 0)
        return -2;
    // The information update reads as many records as the count says: hand it only those read.
    std::vector<unsigned char> copy(message, message + kRecordsOffset + count * kIndexRecordSize);
    copy[kCountOffset] = static_cast<unsigned char>((count >> 8) & 0xFF);
    copy[kCountOffset + 1] = static_cast<unsigned char>(count & 0xFF);
    return db->UpdtIndexOnBcast(copy.data(), copy.size());
}

int CIndexDBHandler::StoreIndexReply(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset)
        return 0;
    hostmsg::ByteReader in(message, length);
    const i16 declared = in.I16(kCountOffset);
    // As for the broadcast: a count beyond the points that arrived stores none of them.
    const size_t whole = (length - kRecordsOffset) / 8;
    if (declared <= 0 || size_t(declared) > whole)
        return 0;
    const size_t count = size_t(declared);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        ldb_index_value_info point{};
        std::strncpy(point.index_name, FLAGSHIP_INDEX_NAME, sizeof point.index_name - 1);
        point.time = in.U32(kRecordsOffset + 8 * i);
        point.value = in.I32(kRecordsOffset + 8 * i + 4);
        if (db->AddIndexValuesToLDB(point) != 0)
            break;
        ++stored;
    }
    return stored;
}

void RegisterIndexDBHandler()
{
    CThreadWnd::RegisterStoreMaker(CIndexDBHandler::kWindowType, [] { return static_cast<KzWindow*>(new CIndexDBHandler); });
}
