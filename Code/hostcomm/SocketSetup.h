#pragma once
// What the socket transports (TCP, UDP multicast) do alike with their socket.
#include "platform/KzAsyncSelect.h"

#include <utility>

namespace hostcomm {

// Closes the transport's socket when one is open and marks it closed.
inline void CloseTransportSocket(SOCKET& socket)
{
    if (socket != INVALID_SOCKET) {
        kz::CloseSocket(socket);
        socket = INVALID_SOCKET;
    }
}

// A socket while it is being set up: closed when the set-up gives up (the guard goes out of
// scope), unless the transport has kept it.
class SocketUnderSetup {
public:
    explicit SocketUnderSetup(SOCKET socket) : m_socket(socket) {}
    ~SocketUnderSetup() { CloseTransportSocket(m_socket); }
    SocketUnderSetup(const SocketUnderSetup&) = delete;
    SocketUnderSetup& operator=(const SocketUnderSetup&) = delete;

    SOCKET Get() const { return m_socket; }
    // The socket, for the transport to keep; the guard no longer closes it.
    SOCKET Keep() { return std::exchange(m_socket, INVALID_SOCKET); }

private:
    SOCKET m_socket;
};

} // namespace hostcomm
