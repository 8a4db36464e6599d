#include "hostmsg/CZORAMessageTH.h"

#include "hostmsg/CZORAMessage.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "hostmsg/CMessageSession.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kZoraMarket = 1;
constexpr i16 kLendingDbIndex = 1;

i16 ZoraReplyCode(const unsigned char* m)
{
    i16 code = 0;
    std::memcpy(&code, m + hostmsg::kOffTransactionCode, sizeof code);
    return code;
}

void LogDropped(const char* what, i16 code, size_t n)
{
    char text[128];
    std::snprintf(text, sizeof text, "ZORA %s dropped: TCode - %d, Len - %zu", what, code, n);
    hostcomm::WriteAppLog(text);
}

void LogRefusedZoraData(size_t length, int declared, size_t room)
{
    if (declared < 0) {
        LogDropped("download data", 7021, length);
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, "ZORA download data dropped: declared length %d, received %zu", declared, room);
    hostcomm::WriteAppLog(text);
}

// Unlike the capital market's, this download holds no exclusive lock: every insert takes its own.
MessageAreaMarket LendingMarketDownload()
{
    MessageAreaMarket market;
    market.market = kZoraMarket;
    market.lockRefusedText = nullptr;
    market.suspendOnlinePrint = &msgsession::SuspendOnlinePrint;
    market.reloadOnlinePrint = &msgsession::ReloadOnlinePrint;
    market.logRefusedData = &LogRefusedZoraData;
    market.requestNotPostedText = "Next message stream of ZORA could not be requested";
    return market;
}

} // namespace

CZORAMessageTH::CZORAMessageTH(CZORAMessage* message) : m_pMessage(message), m_Download(LendingMarketDownload())
{
    // The message server made the lending market's class, which registered itself here.
    if (m_pMessage == nullptr)
        m_pMessage = CZORAMessage::GetAssociator()->GetMessage();
}

CZORAMessageTH::~CZORAMessageTH() = default;

bool CZORAMessageTH::IsControlBroadcast(i16 code)
{
    switch (code) {
    case 6501: case 6511: case 6521: case 6531: case 6571:
    case 6581: case 6583: case 6584: case 9010: case 9011:
        return true;
    default:
        return false;
    }
}

void CZORAMessageTH::OnHostMessage(unsigned char* message, size_t length) { HandleMessage(message, length, 0); }

void CZORAMessageTH::HandleMessage(unsigned char* m, size_t n, int depth)
{
    if (m == nullptr || m_pMessage == nullptr)
        return;
    if (n < static_cast<size_t>(hostmsg::kHeaderSize)) {
        LogDropped("message", 0, n);
        return;
    }
    MESSAGE_RECORD record;
    std::memset(&record, 0, sizeof record);
    u16 flags = 0;
    int handled = 0;
    i16 stream = 0;
    const i16 code = ZoraReplyCode(m);
    if (MessageAreaDownloadSteps::IsStep(code)) {
        m_Download.Carry(
            code, m, n, depth, &flags, [this](u32 on) { m_pMessage->SetDownloadMode(on); },
            [this](unsigned char* embedded, size_t size, int level) { HandleMessage(embedded, size, level); });
    } else {
        // A message already stored (a broadcast seen live and again in the download, or the
        // last message of an earlier, interrupted download sent once more) is not handled twice.
        if (m_pMessage->IsDownloadMode() && gApp.m_pDB != nullptr &&
            gApp.m_pDB->IsMsgRecordPresent(m + hostmsg::kOffSequence, kLendingDbIndex, 0) == 0)
            handled = 1;
        stream = MessageAreaDownloadSteps::MessageStream(m, IsBroadcast());
        m_pMessage->DispatchByCode(&handled, m, n, code, &record, &flags);
    }
    if (flags & MsgDisposition::Forward)
        FanOutMessage(m, n, &record);
    if (flags & MsgDisposition::Store)
        StoreMessage(CMessage::HeaderLogTime(m), m + hostmsg::kOffSequence, &record, code, stream);
}

void CZORAMessageTH::StoreMessage(u32 time, const unsigned char* sequence, MESSAGE_RECORD* record, i16 code,
                                  i16 stream)
{
    CKovaPlusDB* db = gApp.m_pDB;
    if (db == nullptr || record == nullptr)
        return;
    unsigned char wire[8];
    if (sequence != nullptr)
        std::memcpy(wire, sequence, sizeof wire);
    else
        std::memset(wire, 0xFF, sizeof wire);
    const u64 value = hostmsg::ByteReader(wire, sizeof wire).U64(0);
    record->log_time = time;
    record->seq_low = static_cast<u32>(value & 0xFFFFFFFFu);
    record->seq_high = static_cast<u32>(value >> 32);
    record->stream = stream;

    const bool download = m_pMessage != nullptr && m_pMessage->IsDownloadMode();
    auto add = [&](i16 dbIndex) {
        if (download)
            db->AddMessageToLDB(record, dbIndex, 1);
        else
            db->AddMessageToLDB(record, dbIndex);
    };
    if (IsBroadcast()) {
        for (int market = 0; market < 2; ++market)
            if (gApp.m_MarketSession[market].m_bLoggedOn)
                add(static_cast<i16>(market));
    } else {
        add(kLendingDbIndex);
    }
    if (code == 0 || IsControlBroadcast(code))
        return;
    u32 words[2];
    std::memcpy(words, wire, sizeof words); // kept in wire order, as the next download sends it
    if (download)
        db->SetIntSeq(words[0], words[1], kLendingDbIndex, 1);
    else
        db->SetIntSeq(words[0], words[1], kLendingDbIndex);
}

void CZORAMessageTH::FanOutMessage(const unsigned char* message, size_t length, const MESSAGE_RECORD* record)
{
    if (message == nullptr || record == nullptr)
        return;
    for (HWND server : gApp.GetRegisteredHandles(WindowType::MessageServer)) {
        if (!kz::IsWindow(server))
            continue;
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(length) + 1);
        if (block == nullptr)
            return;
        auto* data = static_cast<unsigned char*>(kz::GlobalLock(block));
        if (data == nullptr) {
            kz::GlobalFree(block);
            return;
        }
        std::memcpy(data, message, length);
        data[length] = 0;
        kz::GlobalUnlock(block);
        // The message server frees both: the heap block with delete, the data block as a block.
        auto* heap = new MESSAGE_SERVER_BLOCK;
        heap->market = kZoraMarket;
        std::memcpy(&heap->record, record, sizeof heap->record);
        if (!kz::PostMessage(server, WM_DATA_BLOCK, reinterpret_cast<WPARAM>(heap), reinterpret_cast<LPARAM>(block))) {
            delete heap;
            kz::GlobalFree(block);
        }
    }
}
