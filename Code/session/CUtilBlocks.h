#pragma once
// Data blocks between windows and threads, and the request credit of the TCP interactive
// channels. A block is a private copy of a message; the window that receives it owns it and
// frees it on every path.
#include "platform/KzTypes.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"

#include <atomic>
#include <cstddef>

// What a window that sends host requests tells the credit logic. The interactive windows
// implement it; any other window is charged nothing.
class ICreditedWindow {
public:
    virtual ~ICreditedWindow() = default;
    virtual int GetMarket() const = 0;
    virtual bool UsesTcpTransport() const = 0;
};

class CPendingMsgQ;

class CUtilBlocks {
public:
    CUtilBlocks();

    // Copies `size` bytes into a new block and posts it; 1 when posted, 0 when nothing was posted.
    u32 PostBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size);
    u32 PostBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size);
    // The same; *queued gets the number of posts then waiting for the window's thread (0 when
    // nothing was posted), for a sender that holds back while a receiver lags.
    u32 PostBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size, std::size_t* queued);
    // The same, handled before the call returns; 1 when the receiver answered non-zero.
    u32 SendBlockToWindow(HWND window, u16 message, u16 value, const void* data, i16 size);
    u32 SendBlockToWindow(KzWindow* window, u16 message, u16 value, const void* data, i16 size);

    static u32 LockBlock(HGLOBAL block, void** pointer);
    static HGLOBAL FreeBlock(HGLOBAL block);
    static void UnlockBlock(HGLOBAL block);
    // A received WM_DATA_BLOCK: hands `read` the message and the length actually received (the
    // posted size from the high word of wParam, never more than the block holds; the whole block
    // when none was posted), then frees the block on every path.
    // For a window that wants none of the host's messages: frees the block of a WM_DATA_BLOCK
    // (it belongs to the receiver once posted). True when `message` was one.
    static bool DiscardDataBlock(UINT message, LPARAM lParam)
    {
        if (message != WM_DATA_BLOCK)
            return false;
        if (lParam)
            FreeBlock(reinterpret_cast<HGLOBAL>(lParam));
        return true;
    }

    template <class Read>
    static void ConsumeDataBlock(WPARAM wParam, LPARAM lParam, Read&& read)
    {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
        if (!block)
            return;
        std::size_t size = 0;
        if (const void* data = kz::GlobalLockSized(block, &size)) {
            const std::size_t posted = static_cast<std::size_t>((wParam >> 16) & 0xFFFF);
            read(static_cast<const unsigned char*>(data), posted && posted < size ? posted : size);
        }
        FreeBlock(block);
    }

    // Request credit gate for the TCP interactive channels.
    u32 QueueOrAllowRequest(const void* request, CPendingMsgQ* queue, i32 length, i32 market, i32 store);
    // Sends to the market's interactive window (the session's network window of the market).
    u32 DrainPendingRequests(CPendingMsgQ* queue, i32 market);

    // Set by the TCP transport on each invitation (it replaces the count, it does not add).
    void SetInvitationCredit(int market, i16 credit);
    i16 GetInvitationCredit(int market) const;

protected:
    // Signed 16-bit counters that may go below zero; atomic because the interactive worker sets
    // them while the requesting windows' threads lower them.
    std::atomic<i16> m_InvitationCredit[2];

private:
    HGLOBAL MakeBlock(const void* data, i16 size);
    // Makes the block, charges the window's credit and posts or sends the block; 1 when the
    // window took it. A block the window did not take is freed.
    enum class Delivery { Post, Send };
    u32 DeliverBlock(HWND window, u16 message, u16 value, const void* data, i16 size, Delivery how,
                     std::size_t* queued = nullptr);
    void ChargeCredit(HWND window, u16 message);
};

// A window's own first-in first-out queue of requests held back for lack of credit. Each
// request is kept whole in a movable block of its own (PENDING_REQUEST_BLOCK, 1,032 bytes):
// its 32-bit length, the request in up to 1,024 bytes, and the handle of the next block.
#pragma pack(push, 1)
struct PENDING_REQUEST {
    u32 length = 0;
    unsigned char request[1024] = {};
};
struct PENDING_REQUEST_BLOCK {
    PENDING_REQUEST record;
    HGLOBAL next;
};
#pragma pack(pop)
static_assert(sizeof(PENDING_REQUEST) == 1028);

class CPendingMsgQ {
public:
    static constexpr int kMaxRequest = 1024;
    static constexpr int kBlockSize = 1032;

    CPendingMsgQ() = default;
    virtual ~CPendingMsgQ();
    CPendingMsgQ(const CPendingMsgQ&) = delete;
    CPendingMsgQ& operator=(const CPendingMsgQ&) = delete;

    // Appends a copy of the request; false (after telling the user when memory ran out) when it
    // cannot be stored. A request longer than 1,024 bytes is refused rather than sent cut.
    bool AddMessageToPendingList(const void* request, i32 length);
    bool AddMessageToPendingList(const PENDING_REQUEST& record);
    // Takes the oldest request into `buffer` (1,024 bytes) and its length. False when the queue
    // is empty or its head block cannot be read (the user is told; nothing is taken).
    bool Pop(void* buffer, i32* length);
    bool IsEmpty() const { return m_hHead == nullptr; }
    int GetCount() const { return m_nCount; }
    // Frees every block without sending it.
    void DeleteList();
    void Clear() { DeleteList(); }

private:
    HGLOBAL m_hHead = nullptr;
    HGLOBAL m_hTail = nullptr;
    int m_nCount = 0;
};

// Registers every block-carrying message with the platform, so that a block whose receiver
// died while it was queued is freed instead of leaking.
void RegisterDataBlockMessages();
