/*
 * Sends requests over the interactive call and passes each reply packet to the owner. Send queues
 * requests while the call is absent or not ready, placing the call if needed; OnCallCompleted
 * posts one receive buffer and sends the queue in order. Each request's global block is freed once
 * copied into an adapter buffer.
 */
#include "hostcomm/CX25Interactive.h"

#include <cstdio>
#include <cstring>

#include "hostcomm/HostCommLog.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"

CX25Interactive::~CX25Interactive() { DropKeptRequests(); }

void CX25Interactive::DropKeptRequests()
{
    // Only blocks still live are freed.
    for (auto& [length, block] : m_keptRequests)
        if (block && kz::IsLiveBlock(block))
            kz::GlobalFree(block);
    m_keptRequests.clear();
    m_bSendPending = 0;
}

void CX25Interactive::Close()
{
    if (m_nCircuitId != -1) {
        kz::x25::ClearData clear{};
        clear.length = 2;
        clear.data[0] = 100;
        clear.data[1] = 100;
        kz::x25::ClearCall(m_nCircuitId, &clear, 255, m_hOwner);
    }
    m_nCircuitId = -1;
    m_bReady = 0;
    DropKeptRequests();
}

void CX25Interactive::Send(u16 length, HGLOBAL block)
{
    if (m_nCircuitId == -1 || !m_bReady) {
        // Requests wait, in order, for the call to connect.
        m_keptRequests.emplace_back(length, block);
        m_bSendPending = 1;
        if (m_nCircuitId == -1) {
            // Init starts the adapter and Open places the call; if no circuit id results, the
            // queue is dropped and its blocks are freed.
            Init();
            if (!Open() || m_nCircuitId == -1)
                DropKeptRequests();
        }
        return;
    }
    SendNow(length, block);
}

void CX25Interactive::SendNow(u16 length, HGLOBAL block)
{
    auto* data = static_cast<const uint8_t*>(kz::GlobalLock(block));
    if (!data) {
        hostcomm::ShowNotice("Error while locking");
        return;
    }
    // A length shorter than the header or beyond the block's size frees the block without sending
    // it.
    if (length < hostmsg::kHeaderSize || length > kz::GlobalSize(block)) {
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
        hostcomm::ShowNotice("Error while alloc");
        return;
    }
    // The adapter buffer is kWireLead bytes longer than the request.
    u8* buffer = kz::x25::AllocateBuffer(length + hostmsg::kWireLead);
    if (!buffer) {
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
        hostcomm::ShowNotice("Error while alloc");
        return;
    }
    hostmsg::PrepareRequestWire(data, length, buffer);
    kz::GlobalUnlock(block);
    kz::GlobalFree(block);
    if (kz::x25::SendData(m_nCircuitId, buffer, length + hostmsg::kWireLead, 0, m_hOwner) != 0) {
        hostcomm::ShowNotice("Error in x25send");
        PostLinkLost();
        kz::x25::FreeBuffer(buffer);
    }
}

void CX25Interactive::OnCallCompleted()
{
    PostReceiveBuffer();
    m_bReady = 1;
    if (m_bSendPending) {
        m_bSendPending = 0;
        // Swapping empties the member queue before the sends, so it is left empty after the loop.
        std::deque<std::pair<u16, HGLOBAL>> kept;
        kept.swap(m_keptRequests);
        for (auto& [length, block] : kept)
            SendNow(length, block);
    }
}

void CX25Interactive::OnDataReceived(u8* data, int length)
{
    if (length == 0)
        return;
    const hostmsg::ReplyCheck check = hostmsg::CheckInteractiveReply(data, size_t(length));
    if (!check.ok) {
        hostcomm::ShowNotice("Application Message Length Incorrect");
        return;
    }
    // The result is the reply length without the wire lead: a 100-byte packet gives 100 -
    // kWireLead.
    m_lResult = LRESULT(length - hostmsg::kWireLead);
    if (m_pOwner)
        m_pOwner->Dispatch(data + hostmsg::kWireLead, length - hostmsg::kWireLead, -1);
}

LRESULT CX25Interactive::OnCallEnded()
{
    CX25::OnCallEnded();
    PostLinkLost();
    return 0;
}
