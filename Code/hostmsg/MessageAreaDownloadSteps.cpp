#include "hostmsg/MessageAreaDownloadSteps.h"

#include "hostmsg/CMessage.h"
#include "hostmsg/CMessageSession.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"

#include <cstdio>
#include <cstring>

namespace {

enum DownloadCode : i16 { kDownloadRequest = 7000, kDownloadHeader = 7011, kDownloadData = 7021, kDownloadTrailer = 7031 };
constexpr size_t kRequestSize = 46;
constexpr size_t kEmbeddedOffset = 40;
// A broadcast writes its stream as decimal text from byte 28 up to the end of the time-stamp area
// at byte 35; the length field follows, and its bytes can look like digits.
constexpr size_t kBroadcastStream[2] = {28, 35};
constexpr size_t kReplyStreamDigit = 35;
constexpr i16 kControlBroadcasts[] = {6501, 6511, 6521, 6531, 6571, 6581, 6583, 6584, 9010, 9011};

// Eight 0xFF bytes: the message carries no sequence number.
bool NoSequence(const unsigned char* sequence)
{
    for (int i = 0; i < 8; ++i)
        if (sequence[i] != 0xFF)
            return false;
    return true;
}

// The highest number among the lines of each market's individual database, while known: read
// when a download begins, raised by every line either market's store adds there (both stores
// work in worker thread 3 alone), forgotten when the download ends or the database closes. A
// replayed message numbered above it cannot be stored yet, so it is not looked up.
struct HighestStored {
    bool known = false;
    u64 number = 0;
};
HighestStored g_highestStored[2];

void RaiseHighestStored(int market, u64 number)
{
    HighestStored& h = g_highestStored[market];
    if (h.known && number != ~u64{0} && number > h.number)
        h.number = number;
}

} // namespace

MessageAreaDownloadSteps::MessageAreaDownloadSteps(const MessageAreaMarket& market) : m_market(market) {}

MessageAreaDownloadSteps::~MessageAreaDownloadSteps()
{
    EndGroup();
}

bool MessageAreaDownloadSteps::IsStep(i16 code)
{
    return code == kDownloadHeader || code == kDownloadData || code == kDownloadTrailer;
}

bool MessageAreaDownloadSteps::IsControlBroadcast(i16 code)
{
    for (i16 c : kControlBroadcasts)
        if (c == code)
            return true;
    return false;
}

void MessageAreaDownloadSteps::LogDrop(i16 code, size_t length, const char* what) const
{
    char text[160];
    std::snprintf(text, sizeof text, "%s %s", m_market.name, what);
    CMessage::LogDropped(code, length, text);
}

// ---- One message ------------------------------------------------------------------------------

void MessageAreaDownloadSteps::Handle(CMessage* messageClass, unsigned char* message, size_t length, bool broadcast)
{
    if (messageClass != nullptr) {
        HandleAt(*messageClass, message, length, broadcast, 0);
        return;
    }
    const bool header = message != nullptr && length >= static_cast<size_t>(hostmsg::kHeaderSize);
    LogDrop(header ? hostmsg::GetTransactionCode(message) : 0, length, "message without a message class");
}

void MessageAreaDownloadSteps::HandleAt(CMessage& messageClass, unsigned char* message, size_t length, bool broadcast,
                                        int depth)
{
    if (message == nullptr || length < static_cast<size_t>(hostmsg::kHeaderSize)) {
        LogDrop(0, length, "message shorter than a message header");
        return;
    }
    const i16 code = hostmsg::GetTransactionCode(message);
    MESSAGE_RECORD record;
    std::memset(&record, 0, sizeof record);
    u16 flags = 0;
    i16 stream = 0;
    if (IsStep(code)) {
        Carry(messageClass, code, message, length, broadcast, depth, &flags);
    } else {
        int handled = messageClass.IsDownloadMode() && AlreadyStored(message, code, depth) ? 1 : 0;
        stream = MessageStream(message, broadcast);
        messageClass.DispatchByCode(&handled, message, length, code, &record, &flags);
        // The one way a line of a host message reaches a message window or the database: a
        // line that holds what no host text carries (a forged broadcast, a damaged reply) goes
        // no further. What the message did besides its line stands.
        if ((flags & (MsgDisposition::Store | MsgDisposition::Forward)) != 0 &&
            !CMessage::AdmitRecord(record, code, m_market.name)) {
            if (flags & MsgDisposition::Store)
                PassSequence(message + hostmsg::kOffSequence, code, messageClass.IsDownloadMode() != 0);
            flags = 0;
        }
    }
    if (flags & MsgDisposition::Forward)
        FanOut(message, length, record);
    if (flags & MsgDisposition::Store)
        Store(hostmsg::GetLogTime(message), message + hostmsg::kOffSequence, record, code, stream, broadcast,
              messageClass.IsDownloadMode() != 0);
}

// A message the store already holds is not stored or shown again: a live control broadcast that
// the download replays, or (one stream) the message at which a resumed download starts. With
// several streams the numbers of one stream can equal another's, so only control broadcasts
// are looked up.
bool MessageAreaDownloadSteps::AlreadyStored(const unsigned char* message, i16 code, int depth) const
{
    CKovaPlusDB* db = gApp.m_pDB;
    const int market = m_market.market;
    const unsigned char* sequence = message + hostmsg::kOffSequence;
    if (db == nullptr || NoSequence(sequence))
        return false;
    if (!IsControlBroadcast(code)) {
        const bool replayed = depth > 0 && !gApp.m_bMultiStream[market];
        const HighestStored& highest = g_highestStored[market];
        if (!replayed || (highest.known && hostmsg::ByteReader(sequence, 8).U64(0) > highest.number))
            return false;
    }
    return db->IsMsgRecordPresent(sequence, static_cast<i16>(market), m_bHoldsMsgLock ? 0 : 1) == 0;
}

void MessageAreaDownloadSteps::FanOut(const unsigned char* message, size_t length, const MESSAGE_RECORD& record) const
{
    // The block holds the message as long as its header says, never more than arrived (bytes
    // received after the message are not part of it); a zero byte follows when the block is
    // larger.
    const int declared = static_cast<u16>(hostmsg::GetMessageLength(message));
    const size_t size = declared >= hostmsg::kHeaderSize && static_cast<size_t>(declared) <= length
                            ? static_cast<size_t>(declared)
                            : length;
    for (HWND server : gApp.GetRegisteredHandles(WindowType::MessageServer)) {
        if (!kz::IsWindow(server))
            continue;
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
        if (block == nullptr)
            return;
        auto* bytes = static_cast<unsigned char*>(kz::GlobalLock(block));
        if (bytes == nullptr) {
            kz::GlobalFree(block);
            return;
        }
        const size_t capacity = kz::GlobalSize(block);
        std::memcpy(bytes, message, size);
        if (capacity > size)
            std::memset(bytes + size, 0, capacity - size);
        kz::GlobalUnlock(block);
        // The message server frees both: the heap block with delete, the data block as a block.
        auto* heap = new MESSAGE_SERVER_BLOCK;
        heap->market = static_cast<u32>(m_market.market);
        std::memcpy(&heap->record, &record, sizeof heap->record);
        if (!kz::PostMessage(server, WM_DATA_BLOCK, reinterpret_cast<WPARAM>(heap), reinterpret_cast<LPARAM>(block))) {
            kz::GlobalFree(block);
            delete heap;
        }
    }
}

void MessageAreaDownloadSteps::Store(u32 time, const unsigned char* sequence, MESSAGE_RECORD& record, i16 code,
                                     i16 stream, bool broadcast, bool downloading)
{
    CKovaPlusDB* db = gApp.m_pDB;
    if (db == nullptr)
        return;
    unsigned char wire[8];
    if (sequence != nullptr)
        std::memcpy(wire, sequence, sizeof wire);
    else
        std::memset(wire, 0xFF, sizeof wire);
    const u64 value = hostmsg::ByteReader(wire, sizeof wire).U64(0);
    record.log_time = time;
    record.seq_high = static_cast<u32>(value >> 32);
    record.seq_low = static_cast<u32>(value & 0xFFFFFFFFu);
    record.stream = stream;

    const int own = m_market.market;
    auto add = [&](int market) {
        // The download's inserts into its own database: none under the download's exclusive
        // lock, each its own lock without it. Any other insert is the plain one.
        if (downloading && market == own)
            db->AddMessageToLDB(&record, static_cast<i16>(market), m_bHoldsMsgLock ? 0 : 1);
        else
            db->AddMessageToLDB(&record, static_cast<i16>(market));
        RaiseHighestStored(market, value);
    };
    if (broadcast) {
        for (int market = 0; market < 2; ++market)
            if (gApp.m_MarketSession[market].m_bLoggedOn)
                add(market);
    } else {
        add(own);
    }
    PassSequence(wire, code, downloading);
}

void MessageAreaDownloadSteps::PassSequence(const unsigned char* sequence, i16 code, bool downloading)
{
    if (sequence == nullptr || code == 0 || IsControlBroadcast(code))
        return;
    // The internal sequence is kept in wire order, as the next download's request sends it.
    u32 words[2];
    std::memcpy(words, sequence, sizeof words);
    WriteSequence(words[0], words[1], downloading);
}

void MessageAreaDownloadSteps::WriteSequence(u32 low, u32 high, bool downloading)
{
    if (downloading && m_group && m_group->Pending() > 0) {
        m_pendingSequence[0] = low;
        m_pendingSequence[1] = high;
        m_bSequencePending = true;
        return;
    }
    m_bSequencePending = false;
    CKovaPlusDB* db = gApp.m_pDB;
    if (db == nullptr)
        return;
    const i16 dbIndex = static_cast<i16>(m_market.market);
    if (downloading)
        db->SetIntSeq(low, high, dbIndex, m_bHoldsSeqLock ? 0 : 1);
    else
        db->SetIntSeq(low, high, dbIndex);
}

void MessageAreaDownloadSteps::WritePendingSequence()
{
    if (!m_bSequencePending)
        return;
    m_bSequencePending = false;
    CKovaPlusDB* db = gApp.m_pDB;
    if (db != nullptr)
        db->SetIntSeq(m_pendingSequence[0], m_pendingSequence[1], static_cast<i16>(m_market.market),
                      m_bHoldsSeqLock ? 0 : 1);
}

// ---- The download -----------------------------------------------------------------------------

void MessageAreaDownloadSteps::MessageDone()
{
    if (!m_group)
        return;
    // A group that is about to commit by its count takes the last sequence with it; one that
    // committed by its age passes it to the next group.
    if (m_group->Pending() + 1 >= LdbWriteGroup::kMessages)
        WritePendingSequence();
    m_group->MessageDone();
    if (m_group->Pending() == 0)
        WritePendingSequence();
}

void MessageAreaDownloadSteps::EndGroup()
{
    if (!m_group)
        return;
    // The database object may have gone first (its tasks went with it).
    if (gApp.m_pDB != &m_group->Database()) {
        m_group->Abandon();
        m_bSequencePending = false;
        g_highestStored[m_market.market].known = false;
    } else {
        WritePendingSequence();
    }
    m_group.reset();
}

void MessageAreaDownloadSteps::EndOfDelivery()
{
    EndGroup();
}

void MessageAreaDownloadSteps::Carry(CMessage& messageClass, i16 code, unsigned char* message, size_t length,
                                     bool broadcast, int depth, u16* flags)
{
    switch (code) {
    case kDownloadHeader:
        OnHeader(messageClass);
        break;
    case kDownloadData:
        OnData(messageClass, message, length, broadcast, depth);
        break;
    case kDownloadTrailer:
        OnTrailer(messageClass, flags);
        break;
    default:
        break;
    }
}

void MessageAreaDownloadSteps::OnHeader(CMessage& messageClass)
{
    messageClass.SetDownloadMode(1);
    m_market.suspendOnlinePrint();
    CKovaPlusDB* db = gApp.m_pDB;
    const i16 dbIndex = static_cast<i16>(m_market.market);
    ldb_seq_no last{};
    HighestStored& highest = g_highestStored[m_market.market];
    highest.known = db != nullptr && db->GetLastSeqNo(&last, dbIndex) == 0;
    highest.number = (u64(last.high) << 32) | last.low;
    if (m_market.lockRefusedText == nullptr)
        return;
    m_bHoldsMsgLock = db != nullptr && db->LDBRecLock(ldb::LDB_MESSAGE_LINE, "x", dbIndex) == 0;
    if (!m_bHoldsMsgLock)
        kz::MessageBox(QString::fromLatin1(m_market.lockRefusedText));
    m_bHoldsSeqLock = db != nullptr && db->LDBRecLock(ldb::LDB_INT_SEQ, "x", dbIndex) == 0;
}

void MessageAreaDownloadSteps::OnData(CMessage& messageClass, unsigned char* message, size_t length, bool broadcast,
                                      int depth)
{
    if (gApp.m_MarketSession[m_market.market].m_bDownloadDone)
        return;
    // The host never nests data replies: one inside another is refused, not unpacked.
    if (depth > 0) {
        LogDrop(kDownloadData, length, "download data inside download data");
        return;
    }
    if (length < kEmbeddedOffset + hostmsg::kHeaderSize) {
        LogDrop(kDownloadData, length, "download data without a whole message inside");
        return;
    }
    unsigned char* embedded = message + kEmbeddedOffset;
    hostmsg::SwapHeaderBytes(embedded);
    // The host counts the two bytes that precede a message on the wire; the message itself must
    // lie wholly inside what arrived.
    const int declared = static_cast<u16>(hostmsg::GetMessageLength(embedded));
    const int own = declared - hostmsg::kWireLead;
    if (own < hostmsg::kHeaderSize || static_cast<size_t>(own) > length - kEmbeddedOffset) {
        LogDrop(kDownloadData, length, "download data whose embedded length lies beyond the message");
        return;
    }
    hostmsg::SetMessageLength(embedded, static_cast<i16>(own));
    if (!m_group && gApp.m_pDB != nullptr)
        m_group = std::make_unique<LdbWriteGroup>(*gApp.m_pDB,
                                                  std::initializer_list<int16_t>{static_cast<int16_t>(m_market.market)});
    HandleAt(messageClass, embedded, static_cast<size_t>(own), broadcast, depth + 1);
    MessageDone();
}

void MessageAreaDownloadSteps::ReleaseLocks()
{
    EndGroup();
    CKovaPlusDB* db = gApp.m_pDB;
    const i16 dbIndex = static_cast<i16>(m_market.market);
    if (db != nullptr) {
        if (m_bHoldsMsgLock)
            db->LDBRecFree(ldb::LDB_MESSAGE_LINE, dbIndex);
        if (m_bHoldsSeqLock)
            db->LDBRecFree(ldb::LDB_INT_SEQ, dbIndex);
    }
    ForgetLocks();
}

void MessageAreaDownloadSteps::ForgetLocks()
{
    EndGroup();
    g_highestStored[m_market.market].known = false;
    m_bHoldsMsgLock = false;
    m_bHoldsSeqLock = false;
}

void MessageAreaDownloadSteps::OnTrailer(CMessage& messageClass, u16* flags)
{
    const int market = m_market.market;
    // The end of a stream: what it stored is committed before the next request or the end.
    EndGroup();
    if (m_market.lockRefusedText != nullptr) {
        // Freed whether or not the header took them: a lock this thread does not hold stays as it is.
        CKovaPlusDB* db = gApp.m_pDB;
        if (db != nullptr) {
            db->LDBRecFree(ldb::LDB_MESSAGE_LINE, static_cast<i16>(market));
            db->LDBRecFree(ldb::LDB_INT_SEQ, static_cast<i16>(market));
        }
        m_bHoldsMsgLock = false;
        m_bHoldsSeqLock = false;
    }

    // The count of streams still to come never goes below zero, whatever the host repeats.
    u16 remaining = gApp.m_nMessageStreams[market].load();
    if (remaining > 0)
        remaining = --gApp.m_nMessageStreams[market];
    CMarketSession& session = gApp.m_MarketSession[market];
    if (remaining > 0) {
        RequestStream(static_cast<int>(msgsession::Streams(session)) - remaining + 1);
        return;
    }
    messageClass.SetDownloadMode(0);
    g_highestStored[market].known = false;
    session.m_bDownloadDone = 1;
    m_market.reloadOnlinePrint();
    *flags = MsgDisposition::Forward;
}

void MessageAreaDownloadSteps::RequestStream(int stream)
{
    const int market = m_market.market;
    unsigned char request[kRequestSize] = {};
    request[6] = ' ';
    request[7] = ' ';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", stream);
    request[6] = static_cast<unsigned char>(digits[0]);
    hostmsg::SetTransactionCode(request, kDownloadRequest);
    hostmsg::SetMessageLength(request, static_cast<i16>(kRequestSize));
    // The stream resumes at the last message stored for it, else at the start of the host's area.
    CKovaPlusDB* db = gApp.m_pDB;
    ldb_seq_no last{};
    if (db != nullptr && db->GetLastSeqNo(&last, static_cast<i16>(stream), static_cast<i16>(market)) == 0 &&
        !(last.low == 0 && last.high == 0)) {
        hostmsg::ByteWriter(request, kRequestSize)
            .U32(hostmsg::kOffBody, last.high)
            .U32(hostmsg::kOffBody + 4, last.low);
    } else {
        msgsession::MsgAreaStart(gApp.m_MarketSession[market], request + hostmsg::kOffBody);
    }
    if (!msgsession::PostHostRequest(market, request, static_cast<i16>(kRequestSize))) {
        char text[96];
        std::snprintf(text, sizeof text, "Next message stream of %s could not be requested", m_market.name);
        hostcomm::WriteAppLog(text);
    }
}

i16 MessageAreaDownloadSteps::MessageStream(const unsigned char* header, bool broadcast)
{
    if (!broadcast)
        return static_cast<i16>(static_cast<signed char>(header[kReplyStreamDigit]) % 10);
    int value = 0;
    for (size_t i = kBroadcastStream[0]; i <= kBroadcastStream[1] && header[i] >= '0' && header[i] <= '9'; ++i)
        value = value * 10 + (header[i] - '0');
    return static_cast<i16>(value);
}
