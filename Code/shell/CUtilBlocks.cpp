/*
 * Carries data between windows as global-memory blocks. A block is allocated and filled, then
 * posted or sent with its handle in lParam and the caller's value and the size packed into wParam.
 * A post or send that fails frees the block here. Each host request posted to a window on TCP
 * transport takes one invitation credit of its market (0 or 1). QueueOrAllowRequest holds requests
 * in a CPendingMsgQ while credit is used up or others wait, and DrainPendingRequests posts them in
 * order to the window the registered lookup names, while credit lasts. The block message ids are
 * registered once per process, when the first CUtilBlocks is built.
 */
#include "CUtilBlocks.h"
#include "KzGlobalMem.h"
#include "KzMessageBox.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {
// Set by SetInteractiveWindowLookup; while it is null, drained requests go to a null window, no
// block is made and draining stops.
std::atomic<CUtilBlocks::InteractiveLookup> g_interactiveLookup{nullptr};
std::once_flag g_registerOnce;
} // namespace

void RegisterDataBlockMessages()
{
    // call_once makes any number of CUtilBlocks objects register the messages only once.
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
    // The size is widened with its sign: a negative size asks for an impossible block.
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
    if (!block)
        return nullptr;
    auto* p = static_cast<unsigned char*>(kz::GlobalLock(block));
    // The terminator goes in only when the allocation holds a byte beyond the requested size.
    if (kz::GlobalSize(block) > static_cast<std::size_t>(size))
        p[size] = 0; // a text posted without its terminator still reads as a string
    // With size 0 or no data, the block keeps whatever the allocator gave it.
    if (size > 0 && data)
        std::memcpy(p, data, static_cast<std::size_t>(size));
    kz::GlobalUnlock(block);
    return block;
}

void CUtilBlocks::ChargeCredit(HWND window, u16 message)
{
    // Only host requests use credit; every other message passes free.
    if (message != WM_HOST_REQUEST)
        return;
    auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(window));
    if (!credited || !credited->UsesTcpTransport())
        return;
    const int market = credited->GetMarket();
    if (market == 0 || market == 1)
        m_InvitationCredit[market].fetch_sub(1); // no floor; not given back if the post fails
}

HGLOBAL CUtilBlocks::PrepareBlock(HWND window, u16 message, const void* data, i16 size)
{
    // Nothing is allocated and no credit is charged for a window that is gone.
    if (!kz::IsWindow(window))
        return nullptr;
    HGLOBAL block = MakeBlock(data, size);
    // Credit is charged only once a block exists.
    if (block)
        ChargeCredit(window, message);
    return block;
}

u32 CUtilBlocks::PostBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size)
{
    HGLOBAL block = PrepareBlock(window, message, data, size);
    if (!block)
        return 0;
    const WPARAM wp = MAKEWPARAM(value, static_cast<u16>(size));
    // After a successful post the receiver owns the block.
    if (kz::PostMessage(window, message, wp, reinterpret_cast<LPARAM>(block)))
        return 1;
    kz::GlobalFree(block);
    return 0;
}

u32 CUtilBlocks::PostBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size)
{
    return PostBlockToWindow(window ? window->GetSafeHwnd() : nullptr, message, value, data, size);
}

u32 CUtilBlocks::SendBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size)
{
    HGLOBAL block = PrepareBlock(window, message, data, size);
    if (!block)
        return 0;
    const WPARAM wp = MAKEWPARAM(value, static_cast<u16>(size));
    // A nonzero answer means the receiver took the block.
    if (kz::SendMessage(window, message, wp, reinterpret_cast<LPARAM>(block)))
        return 1;
    // A receiver that answers 0 has left the block alone (or never saw it).
    if (kz::IsLiveBlock(block))
        kz::GlobalFree(block);
    return 0;
}

u32 CUtilBlocks::SendBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size)
{
    return SendBlockToWindow(window ? window->GetSafeHwnd() : nullptr, message, value, data, size);
}

u32 CUtilBlocks::LockBlock(HGLOBAL block, void** pointer)
{
    // A null out-pointer is allowed; the result says only whether the lock succeeded.
    void* p = kz::GlobalLock(block);
    if (pointer)
        *pointer = p;
    return p ? 1 : 0;
}

HGLOBAL CUtilBlocks::FreeBlock(HGLOBAL block)
{
    // Unlocks first, because a block from LockBlock is still locked; returns GlobalFree's result.
    kz::GlobalUnlock(block);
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

void CUtilBlocks::SetInteractiveWindowLookup(InteractiveLookup lookup) { g_interactiveLookup.store(lookup); }

u32 CUtilBlocks::QueueOrAllowRequest(const void* request, CPendingMsgQ* queue, i32 length, i32 market, i32 store)
{
    if (market != 0 && market != 1)
        return 0;
    // A new request never overtakes held ones, whatever the credit.
    const bool held = queue && !queue->IsEmpty();
    // A 1 only gives the caller leave to send; no credit is taken here, that happens when the
    // block is posted.
    if (!held && m_InvitationCredit[market].load() > 0)
        return 1;
    // With store 0, nothing is queued, and the request is refused.
    if (!store || !request || !queue)
        return 0;
    // Returns 0 even after queueing, so the caller must not send the request itself.
    queue->AddMessageToPendingList(request, length);
    return 0;
}

u32 CUtilBlocks::DrainPendingRequests(CPendingMsgQ* queue, i32 market)
{
    // An unknown market or a missing queue counts as success.
    if ((market != 0 && market != 1) || !queue)
        return 1;
    auto lookup = g_interactiveLookup.load();
    unsigned char buffer[CPendingMsgQ::kMaxRequest];
    // Each post to a TCP window lowers the credit and so ends the loop at 0; a target that takes
    // no credit lets the whole queue drain in one call.
    while (!queue->IsEmpty() && m_InvitationCredit[market].load() > 0) {
        i32 length = 0;
        if (!queue->Pop(buffer, &length))
            break;
        HWND target = lookup ? lookup(market) : nullptr;
        // A failed post returns 0; the request just popped is not queued again, and the rest stay
        // queued.
        if (!PostBlockToWindow(target, WM_HOST_REQUEST, 0, buffer, static_cast<i16>(length)))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------

struct CPendingMsgQ::Node {
    i32 length;
    // Fixed-size storage: a request longer than kMaxRequest is refused when added.
    unsigned char data[kMaxRequest];
    Node* next;
};

CPendingMsgQ::~CPendingMsgQ() { Clear(); }

bool CPendingMsgQ::AddMessageToPendingList(const void* request, i32 length)
{
    // A request that does not fit whole would reach the host cut: refuse it rather than send it.
    if (length < 0 || length > kMaxRequest || (!request && length > 0))
        return false;
    // With nothrow, a failed allocation shows a message instead of throwing; Node{} starts next as
    // null.
    auto* n = new (std::nothrow) Node{};
    if (!n) {
        kz::MessageBox(QStringLiteral("Error in allocating memory in AddMessageToPendingList "));
        return false;
    }
    n->length = length;
    if (length)
        std::memcpy(n->data, request, static_cast<std::size_t>(length));
    (m_pTail ? m_pTail->next : m_pHead) = n;
    // The conditional above links the node after the tail, or makes it the head when the queue is
    // empty.
    m_pTail = n;
    ++m_nCount;
    return true;
}

bool CPendingMsgQ::Pop(void* buffer, i32* length)
{
    Node* n = m_pHead;
    if (!n)
        return false;
    m_pHead = n->next;
    if (!m_pHead)
        m_pTail = nullptr;
    --m_nCount;
    // The whole kMaxRequest bytes are copied whatever the length, so the buffer must hold
    // kMaxRequest bytes.
    std::memcpy(buffer, n->data, kMaxRequest);
    if (length)
        *length = n->length;
    delete n;
    return true;
}

bool CPendingMsgQ::IsEmpty() const { return m_pHead == nullptr; }
int CPendingMsgQ::GetCount() const { return m_nCount; }

void CPendingMsgQ::Clear()
{
    while (m_pHead) {
        Node* n = m_pHead;
        m_pHead = n->next;
        delete n;
    }
    m_pTail = nullptr;
    m_nCount = 0;
}
