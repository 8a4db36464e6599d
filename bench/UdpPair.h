#pragma once
// Two datagram sockets on the loopback interface: `rx` bound to a port the system picks, `to` its
// address, `tx` to send from. The benchmarks' yardstick for what the network windows receive.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kzbench {

struct UdpPair
{
    int tx = -1;
    int rx = -1;
    sockaddr_in to{};
    UdpPair()
    {
        rx = ::socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof to;
        ::bind(rx, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::getsockname(rx, reinterpret_cast<sockaddr*>(&to), &len);
        int size = 1 << 20;
        ::setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    }
    ~UdpPair()
    {
        ::close(tx);
        ::close(rx);
    }
    UdpPair(const UdpPair&) = delete;
    UdpPair& operator=(const UdpPair&) = delete;
};

} // namespace kzbench
