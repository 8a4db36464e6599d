/*
 * Gives the base transport behaviour: Send frees a handed-over block, and ProcessBroadcastBuffer
 * unpacks a buffer, marks data as seen, dispatches each message and reports an incomplete buffer
 * as unreadable.
 */
#include "hostcomm/CNetworkProtocol.h"

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostCommLog.h"
#include "platform/KzGlobalMem.h"

void CNetworkProtocol::Send(u16, HGLOBAL block)
{
    // Nothing to send on, but the block was handed over and is ours to free.
    if (block && kz::IsLiveBlock(block))
        kz::GlobalFree(block);
}

void CNetworkProtocol::ProcessBroadcastBuffer(uint8_t* buffer, int length, int streamId)
{
    const broadcast::UnpackResult result =
        broadcast::UnpackBroadcastBuffer(buffer, length, [this, streamId](uint8_t* message, int size) {
            // Set for every message; the broadcast window's idle timer reads and clears it.
            m_bDataSeen = 1;
            if (m_pOwner)
                m_pOwner->Dispatch(message, size, streamId);
        });
    if (result.status == broadcast::UnpackStatus::Complete)
        return;
    // Messages before the failing packet have already been dispatched. Only the reason for the
    // drop is reported.
    const std::string why = broadcast::DescribeUnpackFailure(result, length);
    if (m_pOwner)
        m_pOwner->NoteUnreadableBroadcast(why);
    else
        hostcomm::WriteAppLog(why);
}
