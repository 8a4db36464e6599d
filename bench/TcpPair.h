#pragma once
// A connected loopback TCP pair (blocking, no delay on either end): `a` writes, `b` reads. The
// benchmarks' yardstick for what the interactive channel carries.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kzbench {

struct TcpPair
{
    int a = -1;
    int b = -1;
    TcpPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        a = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        b = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        int on = 1;
        ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    TcpPair(const TcpPair&) = delete;
    TcpPair& operator=(const TcpPair&) = delete;
    ~TcpPair()
    {
        ::close(a);
        ::close(b);
    }
    // Reads n bytes from `b` (less when the connection ends).
    void ReadAll(std::size_t n) const
    {
        std::uint8_t buffer[512];
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(b, buffer, std::min(sizeof buffer, n - got), 0);
            if (r <= 0)
                return;
            got += std::size_t(r);
        }
    }
};

} // namespace kzbench
