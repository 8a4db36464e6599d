#include "session/CUtilBlocks.h"
#include "session/CAppSession.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWipe.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {
std::once_flag g_registerOnce;
} // namespace

void RegisterDataBlockMessages()
{
    std::call_once(g_registerOnce, [] {
        for (UINT m : {WM_HOST_REQUEST, WM_DATA_BLOCK, WM_MESSAGE_LINE, WM_MW_ADD_RECORD, WM_OPEN_TASK,
                       WM_REPORT_REPLY, WM_REPORT_STORED, WM_SUOQL_REPLY, WM_OUTSTANDING_CANCELLED,
                       WM_INDEX_DATA, WM_CLIENT_SELECTED})
            kz::RegisterBlockMessage(m);
    });
}

CUtilBlocks::CUtilBlocks()
{
    m_InvitationCredit[0].store(0);
    m_InvitationCredit[1].store(0);
    RegisterDataBlockMessages();
}

HGLOBAL CUtilBlocks::MakeBlock(const void* data, i16 size)
{
    // The size is widened with its sign: a negative size asks for an impossible block. The block
    // always has room after the copy for the zero that ends a text posted without one.
    return kz::GlobalAllocCopy(data, static_cast<long long>(size));
}

void CUtilBlocks::ChargeCredit(HWND window, u16 message)
{
    if (message != WM_HOST_REQUEST)
        return;
    auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(window));
    if (!credited || !credited->UsesTcpTransport())
        return;
    const int market = credited->GetMarket();
    if (market == 0 || market == 1)
        m_InvitationCredit[market].fetch_sub(1); // no floor; not given back if the post fails
}

u32 CUtilBlocks::DeliverBlock(HWND window, u16 message, u16 value, const void* data, i16 size, Delivery how,
                              std::size_t* queued)
{
    if (queued)
        *queued = 0;
    // No credit is charged for a window that is gone, and nothing is sent to it. A post finds
    // out in its own look-up (the block is then freed below): the routing of every broadcast
    // message comes here, once a receiver, and a second look-up of the window each time cost
    // the broadcast thread and every receiver a turn on the window table's lock.
    if ((how == Delivery::Send || message == WM_HOST_REQUEST) && !kz::IsWindow(window))
        return 0;
    if (!window)
        return 0;
    HGLOBAL block = MakeBlock(data, size);
    if (!block)
        return 0;
    ChargeCredit(window, message);
    const WPARAM wp = MAKEWPARAM(value, static_cast<u16>(size));
    const LPARAM lp = reinterpret_cast<LPARAM>(block);
    if (how == Delivery::Send ? kz::SendMessage(window, message, wp, lp) != 0
                              : kz::PostMessage(window, message, wp, lp, queued) != FALSE)
        return 1;
    // A block that was not posted is still ours; a receiver that answers 0 to a send has left
    // the block alone (or never saw it).
    if (kz::IsLiveBlock(block))
        kz::GlobalFree(block);
    return 0;
}

u32 CUtilBlocks::PostBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size)
{
    return DeliverBlock(window, message, value, data, size, Delivery::Post);
}

u32 CUtilBlocks::PostBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size, std::size_t* queued)
{
    return DeliverBlock(window, message, value, data, size, Delivery::Post, queued);
}

u32 CUtilBlocks::PostBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size)
{
    return PostBlockToWindow(window ? window->GetSafeHwnd() : nullptr, message, value, data, size);
}

u32 CUtilBlocks::SendBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size)
{
    return DeliverBlock(window, message, value, data, size, Delivery::Send);
}

u32 CUtilBlocks::SendBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size)
{
    return SendBlockToWindow(window ? window->GetSafeHwnd() : nullptr, message, value, data, size);
}

u32 CUtilBlocks::LockBlock(HGLOBAL block, void** pointer)
{
    void* p = kz::GlobalLock(block);
    if (pointer)
        *pointer = p;
    return p ? 1 : 0;
}

HGLOBAL CUtilBlocks::FreeBlock(HGLOBAL block)
{
    // Freeing ends every lock on the block: no separate unlock (and look-up) first.
    return kz::GlobalFree(block);
}

void CUtilBlocks::UnlockBlock(HGLOBAL block) { kz::GlobalUnlock(block); }

void CUtilBlocks::SetInvitationCredit(int market, i16 credit)
{
    if (market == 0 || market == 1)
        m_InvitationCredit[market].store(credit);
}

i16 CUtilBlocks::GetInvitationCredit(int market) const
{
    return (market == 0 || market == 1) ? m_InvitationCredit[market].load() : 0;
}

u32 CUtilBlocks::QueueOrAllowRequest(const void* request, CPendingMsgQ* queue, i32 length, i32 market, i32 store)
{
    if (market != 0 && market != 1)
        return 0;
    // A new request never overtakes held ones, whatever the credit.
    const bool held = queue && !queue->IsEmpty();
    if (!held && m_InvitationCredit[market].load() > 0)
        return 1;
    if (!store || !request || !queue)
        return 0;
    queue->AddMessageToPendingList(request, length);
    return 0;
}

u32 CUtilBlocks::DrainPendingRequests(CPendingMsgQ* queue, i32 market)
{
    if ((market != 0 && market != 1) || !queue)
        return 1;
    const int slot = market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA;
    unsigned char buffer[CPendingMsgQ::kMaxRequest];
    while (!queue->IsEmpty() && m_InvitationCredit[market].load() > 0) {
        i32 length = 0;
        if (!queue->Pop(buffer, &length))
            break;
        HWND target = gApp.GetNetworkWindow(slot).hWnd;
        const bool posted = PostBlockToWindow(target, WM_HOST_REQUEST, 0, buffer, static_cast<i16>(length)) != 0;
        kz::WipeBytes(buffer, sizeof buffer); // a sign-on request carries the password
        if (!posted)
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The block behind a queue handle, or null after telling the user what is wrong with it.
PENDING_REQUEST_BLOCK* lockPending(HGLOBAL block, const char* where)
{
    const std::size_t size = kz::GlobalSize(block);
    if (size < static_cast<std::size_t>(CPendingMsgQ::kBlockSize)) {
        kz::MessageBox(QStringLiteral("Error in GlobalSize (%1) %2").arg(QLatin1String(where)).arg(size));
        return nullptr;
    }
    auto* p = static_cast<PENDING_REQUEST_BLOCK*>(kz::GlobalLock(block));
    if (!p)
        kz::MessageBox(QStringLiteral("Error in GlobalLock (%1)").arg(QLatin1String(where)));
    return p;
}

} // namespace

CPendingMsgQ::~CPendingMsgQ()
{
    if (m_nCount != 0 || m_hHead)
        DeleteList();
}

bool CPendingMsgQ::AddMessageToPendingList(const void* request, i32 length)
{
    // A request that does not fit whole would reach the host cut: refuse it rather than send it.
    if (length < 0 || length > kMaxRequest || (!request && length > 0))
        return false;
    PENDING_REQUEST record;
    record.length = static_cast<u32>(length);
    if (length)
        std::memcpy(record.request, request, static_cast<std::size_t>(length));
    const bool added = AddMessageToPendingList(record);
    kz::WipeBytes(&record, sizeof record); // a sign-on request carries the password
    return added;
}

bool CPendingMsgQ::AddMessageToPendingList(const PENDING_REQUEST& record)
{
    if (record.length > static_cast<u32>(kMaxRequest))
        return false;
    HGLOBAL block = kz::GlobalAlloc(kBlockSize);
    if (!block) {
        kz::MessageBox(QStringLiteral("Error in allocating memory in AddMessageToPendingList "));
        return false;
    }
    auto* p = static_cast<PENDING_REQUEST_BLOCK*>(kz::GlobalLock(block));
    std::memset(static_cast<void*>(p), 0, kBlockSize);
    std::memcpy(&p->record, &record, sizeof record);
    p->next = nullptr;
    kz::GlobalUnlock(block);

    if (m_hTail) {
        auto* tail = static_cast<PENDING_REQUEST_BLOCK*>(kz::GlobalLock(m_hTail));
        if (!tail) {
            kz::GlobalFree(block);
            kz::MessageBox(QStringLiteral("Error in GlobalLock (AddMessageToPendingList)"));
            return false;
        }
        tail->next = block;
        kz::GlobalUnlock(m_hTail);
    } else {
        m_hHead = block;
    }
    m_hTail = block;
    ++m_nCount;
    return true;
}

bool CPendingMsgQ::Pop(void* buffer, i32* length)
{
    if (!m_hHead) {
        m_nCount = 0;
        return false;
    }
    HGLOBAL block = m_hHead;
    PENDING_REQUEST_BLOCK* p = lockPending(block, "GetMessageFromList");
    if (!p)
        return false;
    m_hHead = p->next;
    if (!m_hHead)
        m_hTail = nullptr;
    const u32 n = std::min<u32>(p->record.length, kMaxRequest);
    if (buffer)
        std::memcpy(buffer, p->record.request, kMaxRequest);
    if (length)
        *length = static_cast<i32>(n);
    kz::GlobalUnlock(block);
    kz::GlobalFree(block);
    if (m_nCount > 0)
        --m_nCount;
    return true;
}

void CPendingMsgQ::DeleteList()
{
    while (m_hHead) {
        HGLOBAL block = m_hHead;
        PENDING_REQUEST_BLOCK* p = lockPending(block, "DeleteList");
        if (!p)
            return;
        m_hHead = p->next;
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
        if (m_nCount > 0)
            --m_nCount;
    }
    m_hTail = nullptr;
    m_nCount = 0;
}
