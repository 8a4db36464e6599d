/*
 * Receives broadcast buffers over the call that CX25 places. Each completed call posts two
 * 1024-byte receive buffers and restarts the idle timer, and each buffer received goes whole to
 * ProcessBroadcastBuffer. Requests are not sent on this channel.
 */
#include "hostcomm/CX25Broadcast.h"

#include <cstdio>
#include <cstring>

#include "hostcomm/HostCommLog.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"

void CX25Broadcast::Close()
{
    if (m_nCircuitId != -1)
        kz::x25::ClearCall(m_nCircuitId, nullptr, 255, m_hOwner);
    m_nCircuitId = -1;
    m_bReady = 0;
}

void CX25Broadcast::Send(u16, HGLOBAL block)
{
    hostcomm::ShowNotice("MessageSend fn. is not implemented for broadcast");
    CNetworkProtocol::Send(0, block);
}

void CX25Broadcast::OnCallCompleted()
{
    // Data seen before a new call completes means the call was set up again in the middle of the
    // feed, so a possible loss is reported.
    if (m_bDataSeen && m_pOwner)
        m_pOwner->PostMessageLine("POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST");
    PostReceiveBuffer();
    PostReceiveBuffer();
    if (m_pOwner)
        m_pOwner->StartIdleTimer(kIdleMilliseconds);
    m_bDataSeen = 0;
    m_bReady = 1;
}

void CX25Broadcast::OnDataReceived(u8* data, int length)
{
    ProcessBroadcastBuffer(data, length, -1);
}

LRESULT CX25Broadcast::OnCallEnded()
{
    CX25::OnCallEnded();
    kz::SendMessage(m_hOwner, WM_LINK_LOST, 0, 0);
    return 0;
}
