// A packet sequence with the more-data bit set is gathered up to a bound: a sender that never
// ends its sequence costs a broken call and one log line, not the memory of the terminal.
#include "platform/TestClocks.h"
#include "platform/KzAppLog.h"
#include "platform/KzWindow.h"
#include "platform/KzX25.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_X25_TEST = WM_USER + 77;

struct EventWindow : KzWindow {
    std::vector<kz::x25::EventRecord> events;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message != WM_X25_TEST)
            return 0;
        kz::x25::EventRecord e;
        // Reads events until ReadEvent returns nonzero, so one message can carry several events
        // and a message with none adds nothing.
        while (kz::x25::ReadEvent(wParam, 0, &e) == 0)
            events.push_back(e);
        return 1;
    }
};

// Loops over partial sends until every byte is out; a send that returns zero or an error ends with
// false. MSG_NOSIGNAL turns a closed peer into that return value instead of SIGPIPE.
bool SendAll(int fd, const std::vector<unsigned char>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Frames a packet with a four-byte header of two zero bytes and then the length, high byte first.
// For example, a 3 + 4096 = 4099 byte packet gets 0x10, 0x03 as the last two header bytes.
void SendXot(int fd, const std::vector<unsigned char>& packet)
{
    std::vector<unsigned char> framed = {0, 0, static_cast<unsigned char>(packet.size() >> 8),
                                         static_cast<unsigned char>(packet.size())};
    framed.insert(framed.end(), packet.begin(), packet.end());
    SendAll(fd, framed);
}

} // namespace

TEST(X25Gather, AnEndlessMoreDataSequenceEndsTheCallOnceAndIsLoggedOnce)
{
    // A test that filled this thread's queue leaves the number refused to be logged at its next
    // post: that line is not this test's.
    {
        // This window posts and pumps inside its own scope before appLog is installed, so anything
        // logged here stays out of lines.
        KzWindow flush;
        flush.CreateEndpoint();
        flush.PostMessage(WM_X25_TEST);
        kz::PumpMessages();
    }
    std::mutex mutex;
    std::vector<QString> lines;
    kztest::AppLogLines appLog([&](const QString& text) {
        std::lock_guard lock(mutex);
        lines.push_back(text);
    });

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zero-filled address leaves the port at 0, so bind picks a free loopback port, and
    // getsockname reads it back for the default gateway.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    kz::x25::SetDefaultGateway("127.0.0.1", ntohs(address.sin_port));

    // The gateway accepts the call, then sends 4 KB packets that all say more data follows:
    // 40 of them, far past what one message can need.
    std::atomic<bool> peerClosed{false};
    std::thread gateway([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        unsigned char header[4];
        if (::recv(fd, header, 4, MSG_WAITALL) == 4) {
            // The call's length is read from the last two header bytes, mirroring SendXot's
            // framing, so the whole call is consumed before the gateway answers.
            std::vector<unsigned char> call(size_t(header[2]) << 8 | header[3]);
            ::recv(fd, call.data(), call.size(), MSG_WAITALL);
        }
        SendXot(fd, {0x10, 0x01, 0x0F});
        for (int i = 0; i < 40; ++i) {
            // i & 7 shifted left by one puts i modulo 8 into bits 1 to 3 of the third byte, so
            // packets 0, 8, 16 and so on repeat the same value.
            std::vector<unsigned char> packet = {0x10, 0x01, static_cast<unsigned char>(0x10 | ((i & 7) << 1))};
            packet.resize(3 + 4096, 0x5A);
            SendXot(fd, packet);
        }
        unsigned char sink[512];
        // Drains until the terminal closes its end; only then is peerClosed set, which the test
        // later waits on.
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        peerClosed = true;
        ::close(fd);
    });

    // Taken before the call starts and compared at the end to show every gathered buffer was
    // released.
    const long long buffersBefore = kz::x25::LiveBufferCount();
    EventWindow window;
    window.CreateEndpoint();
    ASSERT_EQ(kz::x25::Start(0, WM_X25_TEST), 0);
    kz::x25::CallBlock call{};
    i32 circuit = -1;
    ASSERT_EQ(kz::x25::PlaceCall("45300001", "4530099", &call, 0, 0, &circuit, window.GetSafeHwnd()), 0);

    // PumpUntil re-evaluates this while pumping, and that pumping is what delivers WM_X25_TEST to
    // window and fills events.
    const auto ended = [&] {
        for (const auto& e : window.events)
            if (e.completionKind == kz::x25::kKindCallEnded)
                return true;
        return false;
    };
    EXPECT_TRUE(kz::PumpUntil(ended, 10000));
    ASSERT_FALSE(window.events.empty());
    EXPECT_EQ(window.events.front().completionKind, kz::x25::kKindCallCompleted);
    for (const auto& e : window.events)
        if (e.completionKind == kz::x25::kKindCallEnded)
            EXPECT_EQ(e.status, kz::x25::kStatusLinkBroken);
    EXPECT_TRUE(kz::PumpUntil([&] { return peerClosed.load(); }, 60000)) << "the gateway sees the call go";
    gateway.join();
    ::close(listener);
    // The result is not checked; this waits up to two seconds for the call to close before the log
    // and buffer counts are read.
    kz::PumpUntil([] { return kz::x25::OpenCallCount() == 0; }, 2000);

    {
        std::lock_guard lock(mutex);
        // Exactly one line, however many packets went past the bound.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("one packet sequence"))) << lines[0].toStdString();
    }
    EXPECT_EQ(kz::x25::LiveBufferCount(), buffersBefore);
}
