#include "hostmsg/CCMMessageTH.h"

#include "hostmsg/CCMMessage.h"
#include "hostmsg/CMessageSession.h"
#include "hostcomm/HostCommLog.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kCMMarket = 0;
constexpr size_t kSequenceOffset = 20;

bool NoSequence(const unsigned char* sequence)
{
    for (int i = 0; i < 8; ++i)
        if (sequence[i] != 0xFF)
            return false;
    return true;
}

void LogDrop(i16 code, size_t length, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "Host message %d of %zu bytes dropped: %s", static_cast<int>(code), length, what);
    hostcomm::WriteAppLog(text);
}

void LogRefusedData(size_t length, int declared, size_t)
{
    LogDrop(7021, length, declared < 0 ? "no whole message inside" : "embedded length beyond the message");
}

MessageAreaMarket CapitalMarketDownload()
{
    MessageAreaMarket market;
    market.market = kCMMarket;
    market.lockRefusedText = "Error locking msg info table for CM!Msg Area cant be downloaded.";
    market.suspendOnlinePrint = &msgsession::SuspendOnlinePrint;
    market.reloadOnlinePrint = &msgsession::ReloadOnlinePrint;
    market.logRefusedData = &LogRefusedData;
    market.requestNotPostedText = "Next message stream of CM could not be requested";
    return market;
}

} // namespace

CCMMessageTH::CCMMessageTH(CCMMessage* message) : m_pMessage(message), m_Download(CapitalMarketDownload()) {}

CCMMessageTH::~CCMMessageTH() = default;

bool CCMMessageTH::IsControlBroadcast(i16 code)
{
    switch (code) {
    case 6501:
    case 6511:
    case 6521:
    case 6531:
    case 6571:
    case 6581:
    case 6583:
    case 6584:
    case 9010:
    case 9011:
        return true;
    default:
        return false;
    }
}

void CCMMessageTH::OnHostMessage(unsigned char* message, size_t length) { HandleMessage(message, length, 0); }

void CCMMessageTH::HandleMessage(unsigned char* message, size_t length, int depth)
{
    if (message == nullptr || length < static_cast<size_t>(hostmsg::kHeaderSize)) {
        LogDrop(0, length, "shorter than a message header");
        return;
    }
    // Without a class from the message server at construction, the one the capital-market
    // class registered for itself serves.
    if (m_pMessage == nullptr)
        m_pMessage = CCMMessage::GetAssociator()->GetMessage();
    if (m_pMessage == nullptr) {
        LogDrop(hostmsg::GetTransactionCode(message), length, "no capital-market message class");
        return;
    }
    const i16 code = hostmsg::GetTransactionCode(message);
    MESSAGE_RECORD record;
    std::memset(&record, 0, sizeof record);
    u16 flags = 0;
    int handled = 0;
    i16 stream = 0;

    if (MessageAreaDownloadSteps::IsStep(code)) {
        m_Download.Carry(
            code, message, length, depth, &flags, [this](u32 on) { m_pMessage->SetDownloadMode(on); },
            [this](unsigned char* embedded, size_t size, int level) { HandleMessage(embedded, size, level); });
    } else {
        CKovaPlusDB* db = gApp.m_pDB;
        if (m_pMessage->IsDownloadMode() && db != nullptr) {
            // A message the store already holds is not stored or shown again: a live control
            // broadcast that the download replays, or (single stream) the message at which a
            // resumed download starts.
            const unsigned char* sequence = message + kSequenceOffset;
            const bool replayed = depth > 0 && !gApp.m_bMultiStream[kCMMarket];
            if ((IsControlBroadcast(code) || replayed) && !NoSequence(sequence) &&
                db->IsMsgRecordPresent(sequence, kCMMarket, m_Download.HoldsMessageLock() ? 0 : 1) == 0)
                handled = 1;
        }
        stream = MessageAreaDownloadSteps::MessageStream(message, IsBroadcast());
        m_pMessage->DispatchByCode(&handled, message, length, code, &record, &flags);
    }

    if (flags & MsgDisposition::Forward)
        FanOutMessage(message, length, &record);
    if (flags & MsgDisposition::Store) {
        u32 time = 0;
        std::memcpy(&time, message + hostmsg::kOffLogTime, sizeof time);
        StoreMessage(time, message + kSequenceOffset, &record, code, stream);
    }
}

void CCMMessageTH::ReleaseDownloadLocks() { m_Download.ReleaseLocks(); }

void CCMMessageTH::StoreMessage(u32 time, const unsigned char* sequence, MESSAGE_RECORD* record, i16 code, i16 stream)
{
    CKovaPlusDB* db = gApp.m_pDB;
    if (db == nullptr || record == nullptr)
        return;
    unsigned char wire[8];
    if (sequence != nullptr)
        std::memcpy(wire, sequence, sizeof wire);
    else
        std::memset(wire, 0xFF, sizeof wire);
    record->log_time = time;
    hostmsg::ByteReader seq(wire, sizeof wire);
    record->seq_high = seq.U32(0);
    record->seq_low = seq.U32(4);
    record->stream = stream;

    const bool downloading = m_pMessage != nullptr && m_pMessage->IsDownloadMode();
    auto add = [&](int market) {
        // Under the download's exclusive lock the insert must not lock again; without that
        // lock (it could not be taken, or another market's database) it locks for itself.
        if (downloading && market == kCMMarket && m_Download.HoldsMessageLock())
            db->AddMessageToLDB(record, static_cast<i16>(market), 0);
        else
            db->AddMessageToLDB(record, static_cast<i16>(market));
    };
    if (IsBroadcast()) {
        for (int market = 0; market < 2; ++market)
            if (gApp.m_MarketSession[market].m_bLoggedOn)
                add(market);
    } else {
        add(kCMMarket);
    }

    if (code == 0 || IsControlBroadcast(code))
        return;
    // The internal sequence is kept as the header carries it.
    u32 low = 0, high = 0;
    std::memcpy(&low, wire, 4);
    std::memcpy(&high, wire + 4, 4);
    if (downloading && m_Download.HoldsSequenceLock())
        db->SetIntSeq(low, high, kCMMarket, 0);
    else
        db->SetIntSeq(low, high, kCMMarket);
}

void CCMMessageTH::FanOutMessage(const unsigned char* message, size_t length, const MESSAGE_RECORD* record)
{
    if (message == nullptr || record == nullptr || length < static_cast<size_t>(hostmsg::kHeaderSize))
        return;
    // The block holds the message as long as its header says, never more than arrived.
    const int declared = static_cast<u16>(hostmsg::GetMessageLength(message));
    const size_t size =
        declared >= hostmsg::kHeaderSize && static_cast<size_t>(declared) <= length ? static_cast<size_t>(declared) : length;
    for (HWND server : gApp.GetRegisteredHandles(WindowType::MessageServer)) {
        if (!kz::IsWindow(server))
            continue;
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
        if (block == nullptr)
            return;
        auto* bytes = static_cast<unsigned char*>(kz::GlobalLock(block));
        const size_t capacity = kz::GlobalSize(block);
        std::memcpy(bytes, message, size);
        if (capacity > size)
            std::memset(bytes + size, 0, capacity - size);
        kz::GlobalUnlock(block);
        auto* heap = new MESSAGE_SERVER_BLOCK;
        heap->market = kCMMarket;
        std::memcpy(&heap->record, record, sizeof heap->record);
        if (!kz::PostMessage(server, WM_DATA_BLOCK, reinterpret_cast<WPARAM>(heap), reinterpret_cast<LPARAM>(block))) {
            kz::GlobalFree(block);
            delete heap;
        }
    }
}
