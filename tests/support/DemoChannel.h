#pragma once
// The terminal's end of a market's TCP channel to the test host, for tests that speak to the
// demo exchange byte for byte: framed requests out, every answer in (internal form).
#include "TestHost.h"
#include "hostcomm/HostMessage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace kztest {

// One market's channel: connected to the host's interactive port of that market.
class DemoChannel {
public:
    explicit DemoChannel(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~DemoChannel()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    void Send(const uint8_t* message, std::size_t size)
    {
        const testhost::Bytes frame = testhost::TestHost::Frame(testhost::TestHost::ToWire(testhost::Bytes(message, message + size)), ++m_sequence);
        ASSERT_EQ(::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    }

    // Answers (internal form, invitations left out) until one of `code` arrived; what came is
    // returned either way, so a missing answer fails on what the test expects.
    std::vector<testhost::Bytes> Until(int16_t code, int count = 1)
    {
        std::vector<testhost::Bytes> got;
        int seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            testhost::Bytes m = Next(deadline);
            if (m.empty())
                break;
            if (hostmsg::GetTransactionCode(m.data()) == 15000)
                continue;
            got.push_back(m);
            if (hostmsg::GetTransactionCode(m.data()) == code && ++seen == count)
                break;
        }
        return got;
    }

private:
    testhost::Bytes Next(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            if (m_in.size() >= 2) {
                const std::size_t length = std::size_t(m_in[0]) << 8 | m_in[1];
                if (length >= 22 + 40 && m_in.size() >= length) {
                    testhost::Bytes wire(m_in.begin() + 22, m_in.begin() + std::ptrdiff_t(length));
                    m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(length));
                    return testhost::TestHost::FromWire(wire);
                }
                if (length < 22 + 40)
                    return {};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return {};
            uint8_t buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            m_in.insert(m_in.end(), buffer, buffer + n);
        }
    }

    int m_fd = -1;
    uint32_t m_sequence = 0;
    testhost::Bytes m_in;
};


} // namespace kztest
