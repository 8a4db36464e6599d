/*
 * Receives host messages as data blocks posted to the message-server thread and unpacks the
 * market, source and length from wParam. It checks the block and the market's databases, drops the
 * listed error replies, and hands each remaining message to the CM store (market 0) or the ZORA
 * store (market 1). When no further data block is queued, both stores are told that delivery has
 * ended. A separate close request frees the download's record locks for a market whose download is
 * still running.
 */
#include "hostmsg/CMsgServerTH.h"

#include "session/CAppSession.h"
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CMessageServer.h"
#include "session/CThreadWnd.h"
#include "hostmsg/CUIHelperThdHdlr.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"
#include "hostmsg/CZORAMessage.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <string>

namespace {

CZORAMessage* ZoraClass()
{
    // The stores are bound to the first message server's processors, slot 1 for ZORA and slot 0
    // for CM; the result is null when there is no server or the processor is of another type.
    CMessageServer* server = CMessageServer::GetFirst();
    return server ? dynamic_cast<CZORAMessage*>(server->GetMessageProcessor(1)) : nullptr;
}

CCMMessage* CmClass()
{
    CMessageServer* server = CMessageServer::GetFirst();
    return server ? dynamic_cast<CCMMessage*>(server->GetMessageProcessor(0)) : nullptr;
}

// Record numbers whose locks OnCloseUserDb frees for a market, one for the message lines and one
// for the internal sequence.
constexpr int kMessageLineRecords = 10000;
constexpr int kInternalSequenceRecords = 10021;

} // namespace

CMsgServerTH::CMsgServerTH() : m_ZORAMessageTH(ZoraClass()), m_CMMessageTH(CmClass()) {}

CMsgServerTH::~CMsgServerTH() = default;

bool CMsgServerTH::IsFilteredErrorReply(i16 code)
{
    // A code here is dropped only when its reply also carries a nonzero error code, as
    // OnHostMessage checks.
    static constexpr i16 kCodes[] = {1741, 2001, 2003, 2005, 2007, 2011, 2021, 2031,
                                     2041, 2044, 2061, 2071, 2081, 5441, 5446, 5581};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

LRESULT CMsgServerTH::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: {
        const LRESULT r = OnHostMessage(wParam, lParam);
        // The end of what has arrived: a download's writes so far are committed, so no other
        // thread waits for them while this one is idle.
        kz::Msg next{};
        // Delivery ends only when no further WM_DATA_BLOCK waits in this window's queue, so a
        // burst of blocks ends delivery once, after its last block.
        if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next)) {
            m_CMMessageTH.EndOfDelivery();
            m_ZORAMessageTH.EndOfDelivery();
        }
        return r;
    }
    case WM_THREAD_CLOSE_USER_DB:
        return OnCloseUserDb(wParam);
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

LRESULT CMsgServerTH::OnHostMessage(WPARAM wParam, LPARAM lParam)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    // For example, wParam 0x01200301 gives market 1, source 3 (a broadcast of market 1) and a
    // posted length of 0x0120, which is 288.
    const int market = int(wParam & 0xFF);
    const int source = int((wParam >> 8) & 0xFF);
    const size_t posted = size_t((wParam >> 16) & 0xFFFF);
    // Only interactive replies (source 0 or 1) of market 0 or 1 set the message market; broadcasts
    // leave it unchanged.
    if (source < 2 && (market == 0 || market == 1))
        gApp.m_wMessageMarket = static_cast<u16>(market);

    void* data = nullptr;
    // A block that cannot be locked is freed and counted as handled (1). A null block also returns
    // 1, with nothing to free.
    if (!block || !CUtilBlocks::LockBlock(block, &data) || !data) {
        if (block)
            CUtilBlocks::FreeBlock(block);
        return 1;
    }
    // Never trust the length beside the block beyond the block itself.
    const size_t size = kz::GlobalSize(block);
    // A posted length of 0 means the whole block. A posted length of 288 with a 256-byte block
    // yields 256.
    const size_t length = posted ? std::min(posted, size) : size;
    auto* message = static_cast<unsigned char*>(data);
    // The transaction code is read only once the length covers the header; shorter blocks are
    // freed and return 1.
    if (length < size_t(hostmsg::kHeaderSize)) {
        CUtilBlocks::FreeBlock(block);
        return 1;
    }
    const i16 code = hostmsg::GetTransactionCode(message);

    // Only interactive replies need the market's databases open here; broadcasts skip this check.
    if (source < 2 && (market == 0 || market == 1)) {
        const int slot = gApp.GetThreadIndex(OwnerThreadId());
        bool open = false;
        // An out-of-range slot leaves open false, so the thread tries to open its own databases if
        // the market is logged on.
        if (slot >= 0 && slot < kThreadSlotCount) {
            auto lk = gApp.LockRegistry();
            open = gApp.m_ThreadUserDBOpen[slot][market] != 0;
        }
        // The logon opens the market's databases in every thread; should this thread have
        // missed it, it opens its own rather than lose the market's messages.
        if (!open && gApp.m_MarketSession[market].m_bLoggedOn)
            open = gApp.OpenCommonDB(market) == 1 && gApp.OpenIndividualDB(market) == 1;
        // A message lost this way still returns 1, the same value as a message that was handed on.
        if (!open) {
            hostcomm::WriteAppLog("Message " + std::to_string(int(code)) + " of " + (market == 0 ? "CM" : "ZORA")
                                  + " not stored: the market's individual database is not open in the message "
                                    "server's thread");
            CUtilBlocks::FreeBlock(block);
            return 1;
        }
    }

    // This is the only path that returns 0; the block is freed first.
    if (IsFilteredErrorReply(code) && hostmsg::GetErrorCode(message) != 0) {
        CUtilBlocks::FreeBlock(block);
        return 0;
    }
    // Any other market passes the checks above but is freed without being handed on.
    if (market == 0 || market == 1)
        HandToStore(market, source, message, length);
    CUtilBlocks::FreeBlock(block);
    return 1;
}

void CMsgServerTH::HandToStore(int market, int source, unsigned char* message, size_t length)
{
    // The full message window opens on the market of the last message handled.
    if (market == 0 || market == 1)
        g_nMessageMarket = i16(market);
    if (market == 0) {
        // The source is set before each message, so the store knows which source the message it is
        // about to handle came from.
        m_CMMessageTH.SetSource(static_cast<u8>(source));
        m_CMMessageTH.OnHostMessage(message, length);
    } else if (market == 1) {
        m_ZORAMessageTH.SetSource(static_cast<u8>(source));
        m_ZORAMessageTH.OnHostMessage(message, length);
    }
}

LRESULT CMsgServerTH::OnCloseUserDb(WPARAM wParam)
{
    const int market = int(wParam);
    if (market != 0 && market != 1)
        return 1;
    // There is nothing to free once the market's download is done, or when no message download is
    // in progress; both cases return 1.
    if (gApp.m_MarketSession[market].m_bDownloadDone.load() != 0 || gApp.m_bMsgDownloadInProgress.load() == 0)
        return 1;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    // The store commits what it wrote and no longer relies on the locks freed here.
    if (market == 0)
        m_CMMessageTH.DatabaseClosing();
    else
        m_ZORAMessageTH.DatabaseClosing();
    // Both frees are attempted even if the first one fails; the result is 1 only when both return
    // 0.
    const bool lines = db->LDBRecFree(kMessageLineRecords, static_cast<int16_t>(market)) == 0;
    const bool seq = db->LDBRecFree(kInternalSequenceRecords, static_cast<int16_t>(market)) == 0;
    return lines && seq ? 1 : 0;
}

void InstallMessageServerCreators()
{
    RegisterMessageServerView();
    InstallMessageWindowHooks();
}
