#pragma once
// The transport that a network window owns: TCP or X.25 for the interactive channel, UDP
// multicast or X.25 for the broadcast channel. The window drives it through the virtual
// operations; the transport answers through the owner's Dispatch and through window messages.
#include <cstdint>

#include "hostcomm/NetworkProtocolOwner.h"
#include "platform/KzTypes.h"

class CNetworkProtocol
{
public:
    explicit CNetworkProtocol(NetworkProtocolOwner* owner) : m_pOwner(owner) {}
    virtual ~CNetworkProtocol() = default;
    CNetworkProtocol(const CNetworkProtocol&) = delete;
    CNetworkProtocol& operator=(const CNetworkProtocol&) = delete;

    virtual int Init() = 0;
    // The socket (non-zero), 1 for a placed X.25 call, or 0 on failure.
    virtual intptr_t Open() = 0;
    virtual void Close() = 0;
    virtual LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam) = 0;
    // Sends one internal host message held in a data block; the transport frees the block.
    virtual void Send(u16 length, HGLOBAL block);
    virtual int IsConnected() { return 1; }
    virtual int IsReady() { return 1; }
    virtual void SetAddresses(const char* remote, const char* local, const char* callData) {}
    virtual void SetCallParameters(const char* remote, const char* local, const char* callData,
                                   const char* serverName) = 0;

    // Splits a broadcast buffer into host messages and hands each to the owner's Dispatch.
    // A buffer whose counts or lengths lie about what was received goes to the owner's
    // NoteUnreadableBroadcast; the packets before the faulty one are delivered.
    void ProcessBroadcastBuffer(uint8_t* buffer, int length, int streamId);

    // Set for every message handed on; the broadcast window's idle tick reads and clears it.
    uint8_t m_bDataSeen = 0;

protected:
    NetworkProtocolOwner* m_pOwner;
};
