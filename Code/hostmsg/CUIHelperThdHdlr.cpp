/*
 * Routes best-price and depth broadcast blocks that reach this hidden window as WM_DATA_BLOCK
 * messages. OnHostMessage locks the block, works out how many bytes to trust and reads the
 * transaction code. Any other code frees the block at once. A best-price message goes to the
 * market-watch thread handler first. Both kinds then go to the market-by-price windows whose shown
 * security matches, found by PostToShowingWindows. The block is freed on every path once
 * forwarding is done.
 */
#include "hostmsg/CUIHelperThdHdlr.h"

#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "hostcomm/BestPriceBroadcast.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzGlobalMem.h"
#include "core/WindowTypes.h"
#include "hostmsg/MBPWindowInfo.h"

#include <algorithm>
#include <cstring>

// Only data blocks are handled here; every other message keeps the base window's behaviour.
LRESULT CUIHelperThdHdlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK)
        return OnHostMessage(wParam, lParam);
    return KzWindow::WindowProc(message, wParam, lParam);
}

LRESULT CUIHelperThdHdlr::OnHostMessage(WPARAM wParam, LPARAM lParam)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    void* data = nullptr;
    // A block that cannot be locked is still freed, so a failed lock does not leak it.
    if (!block || !CUtilBlocks::LockBlock(block, &data) || !data) {
        if (block)
            CUtilBlocks::FreeBlock(block);
        return 0;
    }
    const size_t size = kz::GlobalSize(block);
    const size_t posted = size_t((wParam >> 16) & 0xFFFF);
    // A zero length in the high word means the whole block counts. For example, a high word of 64
    // on a 128-byte block reads 64 bytes.
    const size_t received = posted ? std::min(posted, size) : size;
    const auto* message = static_cast<const unsigned char*>(data);
    // A block shorter than the header gets code 0, which matches none of the accepted codes, so it
    // is freed below.
    const i16 code = received >= size_t(hostmsg::kHeaderSize) ? hostmsg::GetTransactionCode(message) : 0;
    // Depth reaches here only for the market by price windows that take it behind the best prices.
    const bool depth = code == TC_BCAST_MBO_MBP_UPDATE || code == TC_BCAST_MBO_MBP_UPDATE_2;
    if (!depth && code != TC_BCAST_ONLY_MBP && code != TC_BCAST_ONLY_MBP_2) {
        CUtilBlocks::FreeBlock(block);
        return 0;
    }

    // Only best prices go to the market watch; the low word of wParam is passed along unchanged.
    if (!depth) {
        const TASK_INFO mw = gApp.GetTaskInfo(WindowType::MktWatchThrdHndlr, 0);
        if (mw.hWnd && kz::IsWindow(mw.hWnd))
            gApp.m_Utility.SendBlockToWindow(mw.hWnd, WM_DATA_BLOCK, static_cast<u16>(wParam & 0xFFFF), message,
                                             static_cast<i16>(received));
    }

    // The message's own length, never beyond what was received.
    const auto declared = static_cast<u16>(hostmsg::GetMessageLength(message));
    // A declared length below the header size is not trusted and the received size is used. A
    // declared 300 with 200 received gives 200.
    const size_t length = declared >= hostmsg::kHeaderSize ? std::min<size_t>(declared, received) : received;
    // The block stays ours until it is freed below, and each window gets its own copy anyway.
    const int market = int(wParam & 0xFF);
    // The market indexes kBestPriceRecordSize, so only markets 0 and 1 are forwarded.
    if (market == 0 || market == 1) {
        if (depth)
            ForwardDepthToMBPWindows(message, length, wParam);
        else
            ForwardToMBPWindows(message, length, wParam, market);
    }
    CUtilBlocks::FreeBlock(block);
    return 0;
}

int CUIHelperThdHdlr::ForwardToMBPWindows(const unsigned char* message, size_t length, WPARAM wParam, int market)
{
    using hostmsg::kBestPriceCountOffset, hostmsg::kBestPriceRecordsOffset;
    if (!message || length < kBestPriceRecordsOffset)
        return 0;
    const size_t recordSize = hostmsg::kBestPriceRecordSize[market];
    // The count says 1 or 2; only records wholly received are compared.
    hostmsg::ByteReader in(message, length);
    const i16 count = in.I16(kBestPriceCountOffset);
    // Example: room for one and a half records with a count of 2 gives 1 record. A count of 0 or
    // less gives none.
    const size_t whole = (length - kBestPriceRecordsOffset) / recordSize;
    const size_t records = std::min<size_t>(count > 0 ? size_t(count) : 0, std::min<size_t>(whole, 2));
    if (records == 0)
        return 0;
    Security keys[2] = {};
    for (size_t i = 0; i < records; ++i) {
        const size_t r = kBestPriceRecordsOffset + i * recordSize;
        // Each record starts with the token (u32) followed by the market type (i16) at +4.
        keys[i] = {in.U32(r), in.I16(r + 4)};
    }
    return PostToShowingWindows(keys, records, message, length, wParam);
}

int CUIHelperThdHdlr::ForwardDepthToMBPWindows(const unsigned char* message, size_t length, WPARAM wParam)
{
    // The security and its book follow the header.
    constexpr size_t kTokenAt = hostmsg::kOffBody, kBookTypeAt = hostmsg::kOffBody + 4;
    // The length check keeps both the token and the book type inside the message.
    if (!message || length < kBookTypeAt + 2)
        return 0;
    hostmsg::ByteReader in(message, length);
    const Security key{in.U32(kTokenAt), in.I16(kBookTypeAt)};
    return PostToShowingWindows(&key, 1, message, length, wParam);
}

int CUIHelperThdHdlr::PostToShowingWindows(const Security* keys, size_t count, const unsigned char* message,
                                           size_t length, WPARAM wParam)
{
    int sent = 0;
    // The task count is read once, so windows opened during the loop are not visited.
    const int n = gApp.GetTaskCount(WindowType::MBP);
    for (int w = 0; w < n; ++w) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MBP, w);
        if (!info.pWnd || !info.hWnd || !kz::IsWindow(info.hWnd))
            continue;
        // Only windows that implement IMBPWindowInfo can say what they show; any others are
        // skipped.
        const auto* mbp = dynamic_cast<const IMBPWindowInfo*>(info.pWnd);
        if (!mbp)
            continue;
        // One read of what the window shows: its thread may be changing it meanwhile.
        const IMBPWindowInfo::Shown shown = mbp->GetShown();
        bool match = false;
        // A window matches only when both the token and the market type equal what it shows.
        for (size_t i = 0; i < count && !match; ++i)
            match = keys[i].token == shown.token && keys[i].marketType == shown.marketType;
        // Only posts that succeed are counted.
        if (match && gApp.m_Utility.PostBlockToWindow(info.hWnd, WM_DATA_BLOCK, static_cast<u16>(wParam & 0xFFFF),
                                                      message, static_cast<i16>(length)))
            ++sent;
    }
    return sent;
}
