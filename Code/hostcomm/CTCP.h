#pragma once
// The socket layer of a TCP interactive channel: a non-blocking stream socket to the gateway,
// every socket event reported to the owner window as WM_TCP_EVENT.
#include <string>

#include "hostcomm/CNetworkProtocol.h"
#include "platform/KzAsyncSelect.h"

class CTCP : public CNetworkProtocol
{
public:
    CTCP(NetworkProtocolOwner* owner, const char* address, const char* port, const char* localAddress);
    ~CTCP() override;

    int Init() override;
    intptr_t Open() override;
    void Close() override {}
    int IsConnected() override { return m_socket != INVALID_SOCKET ? 1 : 0; }
    void SetCallParameters(const char*, const char*, const char*, const char*) override {}

    // At most length bytes (never more than 1,024) after clearing the buffer: the count, 0 when
    // the peer closed, SOCKET_ERROR.
    int Recv(uint8_t* buffer, int length);
    int SendRaw(const uint8_t* buffer, int length);

    SOCKET Socket() const { return m_socket; }
    int m_bConnected = 0;

protected:
    static constexpr long kEvents = FD_READ | FD_CONNECT | FD_CLOSE;  // 49
    void CloseSocket();

    HWND m_hOwner = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_strAddress;
    std::string m_strPort;
    std::string m_strLocalAddress;
    bool m_bStarted = false;
};
