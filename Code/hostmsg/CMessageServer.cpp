#include "hostmsg/CMessageServer.h"

#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CMessage.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "hostmsg/CZORAMessage.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "localdb/CKovaPlusDB.h"
#include "hostmsg/IMessageWindow.h"
#include "hostmsg/COnLineFilter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

CMessage* MakeMessageClass(const CMessageServer::MessageClassFactory& makeClass, int market, COnLineFilter** filters)
{
    if (makeClass)
        return makeClass(market, filters);
    if (market == 0)
        return new CCMMessage(filters);
    return new CZORAMessage(filters);
}

// The eight sequence bytes of a database answer, or 0 when it found none.
u64 SequenceOf(int16_t result, const ldb_seq_no& seq)
{
    if (result != 0 || (seq.low == 0xFFFFFFFFu && seq.high == 0xFFFFFFFFu))
        return 0;
    u64 v = 0;
    std::memcpy(&v, &seq, sizeof(v));
    return v;
}

// The sequence bytes as a number for comparing (the message-line records hold them in
// processor order).
u64 SequenceValue(const ldb_seq_no& seq)
{
    return (u64(seq.high) << 32) | seq.low;
}

const char* MarketName(int market)
{
    return market == 0 ? "CM" : market == 1 ? "ZORA" : "";
}

// A host message still queued for the server when it closes: its record goes with it.
void DropQueuedMessage(const kz::Msg& msg)
{
    if (msg.message == WM_DATA_BLOCK)
        delete reinterpret_cast<MESSAGE_SERVER_BLOCK*>(msg.wParam);
}

} // namespace

CMessageServer::CMessageServer(const MessageClassFactory& makeClass)
{
    SetWindowType(kWindowType);
    SetPostedDrop(&DropQueuedMessage);
    m_pOnLineFilter[0] = new COnLineFilter(0);
    m_pOnLineFilter[1] = new COnLineFilter(1);
    m_pMessage[0] = MakeMessageClass(makeClass, 0, m_pOnLineFilter);
    m_pMessage[1] = MakeMessageClass(makeClass, 1, m_pOnLineFilter);
    const int profile = gApp.m_ConnectionProfile;
    gApp.m_wMessageMarket = static_cast<u16>(profile == 1 ? 1 : 0);
}

CMessageServer::~CMessageServer()
{
    delete m_pMessage[0];
    delete m_pMessage[1];
    m_pMessage[0] = m_pMessage[1] = nullptr;
    for (COnLineFilter*& filter : m_pOnLineFilter) {
        if (filter && filter->IsValidObject())
            delete filter;
        filter = nullptr;
    }
}

CMessageServer* CMessageServer::GetFirst()
{
    const TASK_INFO info = gApp.GetTaskInfo(kWindowType, 0);
    return info.pWnd ? dynamic_cast<CMessageServer*>(info.pWnd) : nullptr;
}

CMessage* CMessageServer::GetMessageProcessor(int market) const
{
    return market == 0 || market == 1 ? m_pMessage[market] : nullptr;
}

COnLineFilter* CMessageServer::GetOnLineFilter(int index) const
{
    return index == 0 || index == 1 ? m_pOnLineFilter[index] : nullptr;
}

void CMessageServer::GetDefaultPlacement()
{
    // A hidden service view: never shown, never saved.
}

LRESULT CMessageServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        return OnHostMessage(wParam, lParam);
    case WM_MESSAGE_LINE:
        return OnStatusText(wParam, lParam);
    default:
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

LRESULT CMessageServer::OnHostMessage(WPARAM wParam, LPARAM lParam)
{
    auto* heap = reinterpret_cast<MESSAGE_SERVER_BLOCK*>(wParam);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    void* data = nullptr;
    if (heap && block && CUtilBlocks::LockBlock(block, &data) && data) {
        const size_t size = kz::GlobalSize(block);
        size_t length = size;
        if (size >= size_t(hostmsg::kHeaderSize)) {
            // The store copied exactly the message's own length; never read past the block.
            const auto declared = static_cast<u16>(hostmsg::GetMessageLength(static_cast<const uint8_t*>(data)));
            if (declared >= hostmsg::kHeaderSize && declared <= size)
                length = declared;
        }
        const u32 market = heap->market;
        if (CMessage* processor = GetMessageProcessor(int(market)))
            processor->ProcessMessage(static_cast<const unsigned char*>(data), length, heap);
    }
    if (block)
        CUtilBlocks::FreeBlock(block);
    delete heap;
    return 0;
}

LRESULT CMessageServer::OnStatusText(WPARAM wParam, LPARAM lParam)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    const int market = int(wParam & 0xFF);
    const int flag = int((wParam >> 8) & 0xFF);
    int length = int((wParam >> 16) & 0xFFFF);
    void* data = nullptr;
    const int current = gApp.m_nCurrentMarket;
    const bool ready = (current == 0 || current == 1) && gApp.m_MarketSession[current].m_bDownloadDone.load() != 0;
    if (ready && block && CUtilBlocks::LockBlock(block, &data) && data) {
        // The text may not be longer than its block; a terminator is kept for the class.
        const size_t size = kz::GlobalSize(block);
        length = int(std::min<size_t>(size_t(length), size));
        std::string text(static_cast<const char*>(data), size_t(length));
        text.resize(strnlen(text.c_str(), text.size()));
        if (flag == 1) {
            if (CMessage* processor = GetMessageProcessor(current)) {
                processor->SetStreamCount(2);
                processor->ProcessStatusText(text.c_str(), static_cast<u16>(wParam & 0xFFFF), int(text.size()));
            }
        } else if (CMessage* processor = GetMessageProcessor(market)) {
            processor->ProcessStatusText(text.c_str(), static_cast<u16>(wParam & 0xFFFF), int(text.size()));
        }
    }
    if (block)
        CUtilBlocks::FreeBlock(block);
    return 0;
}

BOOL CMessageServer::InitTask(int /*mode*/, LPARAM /*param*/)
{
    const int m = gApp.m_nCurrentMarket;
    if (m != 0 && m != 1)
        return TRUE;
    CKovaPlusDB* db = GetKovaPlusDB();
    const u64 areaStart = gApp.m_MarketSession[m].m_llMsgAreaStart;
    if (db) {
        ldb_seq_no last{0xFFFFFFFFu, 0xFFFFFFFFu};
        const int16_t r = db->GetLastSeqNoForDwnloadReq(&last, static_cast<int16_t>(m));
        const u64 stored = SequenceOf(r, last) ? SequenceValue(last) : 0;
        const u32 bit = 1u << m;
        if (stored < areaStart && !(m_bMsgInfoReset & bit)) {
            // What the store holds is older than the host's message area of the day: start
            // afresh, once per market and run (a later logon keeps the day's messages).
            db->InitializeMessageInfo(static_cast<int16_t>(m));
            m_bMsgInfoReset |= bit;
        }
    }
    const bool multi = gApp.m_bMultiStream[m].load() != 0;
    u64 sequence = 0;
    if (db) {
        ldb_seq_no seq{0xFFFFFFFFu, 0xFFFFFFFFu};
        int16_t r;
        if (m == 0 && !multi)
            r = db->GetLastIntSeqNo(&seq, 0);
        else if (multi)
            r = db->GetLastSeqNo(&seq, 1, static_cast<int16_t>(m));
        else
            r = db->GetLastSeqNoForDwnloadReq(&seq, static_cast<int16_t>(m));
        sequence = SequenceOf(r, seq);
    }
    RequestMessageDownload(sequence, 1, m);
    return TRUE;
}

void CMessageServer::BuildDownloadRequest(unsigned char* request, u64 sequence, int stream, int market,
                                          bool multiStream, u64 areaStart)
{
    std::memset(request, 0, kRequestLength);
    request[hostmsg::kOffAlpha] = ' ';
    request[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(request, kDownloadRequestCode);
    hostmsg::SetMessageLength(request, kRequestLength);
    if (multiStream) {
        const std::string digits = std::to_string(stream);
        request[hostmsg::kOffAlpha] = static_cast<unsigned char>(digits.empty() ? ' ' : digits[0]);
    }
    // The capital market's single stream sends the sequence bytes as the database holds them;
    // every other request sends the number most significant byte first.
    if (sequence != 0 && market == 0 && !multiStream)
        std::memcpy(request + hostmsg::kOffBody, &sequence, 8);
    else
        hostmsg::ByteWriter(request, kRequestLength).U64(hostmsg::kOffBody, sequence != 0 ? sequence : areaStart);
}

BOOL CMessageServer::RequestMessageDownload(u64 sequence, int stream, int market)
{
    if (market != 0 && market != 1)
        return FALSE;
    unsigned char request[kRequestLength];
    BuildDownloadRequest(request, sequence, stream, market, gApp.m_bMultiStream[market].load() != 0,
                         gApp.m_MarketSession[market].m_llMsgAreaStart);
    // The download is marked as running before the request leaves: the host may answer it, and
    // the message server's thread store it whole, before this thread goes on; marking it after
    // would undo the end of a download that has already ended, and it would never end.
    const QString text = QString::asprintf("%s %c %s", MarketName(market), '-', "Message Area Download In Progress");
    for (int i = 0; i < 2; ++i) {
        if (IMessageWindow* w = GetMessageWindow(i)) {
            w->ClearMessageLines();
            w->ShowCentredText(text, market);
        }
    }
    gApp.m_MarketSession[market].m_bDownloadDone = 0;
    gApp.m_bMsgDownloadInProgress = 1;

    const TASK_INFO net = gApp.GetNetworkWindow(market);
    const u32 posted = net.hWnd ? gApp.m_Utility.PostBlockToWindow(net.hWnd, WM_HOST_REQUEST, 0, request,
                                                                     kRequestLength)
                                : 0;
    return posted ? TRUE : FALSE;
}

void InstallMessageWindowHooks()
{
    MessageWindowHooks hooks;
    hooks.isLineShown = [](COnLineFilter* filter, const MESSAGE_RECORD& record, int market) {
        return filter && filter->IsValidObject() ? int(filter->IsLineShown(&record, market)) : 0;
    };
    hooks.loadRing = [](KzWindow* window, const std::vector<std::string>& oldestFirst, int market) {
        IMessageWindow* w = window ? dynamic_cast<IMessageWindow*>(window) : nullptr;
        if (!w)
            return;
        MESSAGE_WINDOW_RING& ring = w->GetRing();
        ring.Clear();
        // Only the newest twelve fit; the ring then reads as if they had arrived in order.
        const size_t first = oldestFirst.size() > size_t(MESSAGE_WINDOW_RING::kLines)
                                 ? oldestFirst.size() - size_t(MESSAGE_WINDOW_RING::kLines)
                                 : 0;
        for (size_t i = first; i < oldestFirst.size(); ++i)
            ring.Add(oldestFirst[i].data(), oldestFirst[i].size(), market);
    };
    hooks.clearAndRedraw = [](KzWindow* window) {
        IMessageWindow* w = window ? dynamic_cast<IMessageWindow*>(window) : nullptr;
        if (!w)
            return;
        w->ClearMessageLines();
        w->RefreshMessageLines(TRUE);
        w->RepaintLines();
    };
    CMessage::SetMessageWindowHooks(std::move(hooks));
}

void RegisterMessageServerView()
{
    RegisterViewClass(CMessageServer::kWindowType, "CMessageServer",
                      [] { return static_cast<CMDIChildView*>(new CMessageServer); });
}
