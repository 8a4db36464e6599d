/*
 * Runs a loopback test host. For each market it has a TCP listener for framed messages (length,
 * sequence, MD5 digest) and an XOT listener for X.25 packets over TCP, and it shares one UDP
 * socket for multicast broadcast datagrams. One host thread runs Loop: it polls the sockets and a
 * wake pipe, runs commands posted from other threads, splits incoming bytes into requests, records
 * each one and answers through the registered handler. Most public methods Post a lambda so that
 * connection state changes on the host thread. Results the tests read (received requests, call
 * data, connection slots) sit behind the mutex and are announced on the condition variable.
 * Answers are streamed step by step through each connection's pending queue, so a large answer is
 * made only as fast as the socket drains.
 */
#include "TestHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lzo/lzo1z.h>
#include <lzo/lzoconf.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "core/CMD5.h"

namespace testhost {

namespace {

using Clock = std::chrono::steady_clock;

// A frame is a 2-byte length, a 4-byte sequence and a 16-byte MD5 digest at offset 6, followed by
// the wire message: 22 bytes of overhead.
constexpr int kFrameOverhead = 22;
// A received frame length below 62 or at 1024 or more is refused.
constexpr int kMinFrame = 62;
constexpr int kMaxFrame = 1024;

// Also set on the wake pipe's read end, so the drain loop in Loop stops once the pipe is empty
// instead of blocking.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Binds the loopback interface on port 0 so the kernel chooses the port, which is returned through
// the reference. On any failure the socket is closed and -1 returned.
int Listen(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    SetNonBlocking(fd);
    port = ntohs(a.sin_port);
    return fd;
}

// True only when CMD5 reports the digest computed; the 16 digest bytes go to digest.
bool Md5(const uint8_t* data, int n, uint8_t* digest)
{
    CMD5 md5;
    return md5.Compute(data, n, digest, CMD5::kModeCompute) == CMD5::kComputed;
}

// X.25 packet types used on the XOT side.
constexpr uint8_t kCallRequest = 0x0B;
constexpr uint8_t kCallAccepted = 0x0F;
constexpr uint8_t kClearRequest = 0x13;
constexpr uint8_t kClearConfirmation = 0x17;

struct Connection
{
    int fd = -1;
    bool xot = false;
    Bytes in;
    Bytes out;
    // Pre-incremented, so the first frame sent carries 1.
    uint32_t sendSequence = 0;     // TCP: last number sent
    // A received frame is in order only when it carries this plus one.
    uint32_t receiveSequence = 0;  // TCP: last number accepted
    // Atomic because IsConnected reads it from test threads while the host thread sets it.
    std::atomic<bool> callUp{false};  // XOT: call accepted
    // A 3-bit counter, 0 to 7, placed in bits 1 to 3 of the third byte of each data packet.
    uint8_t sendSeq = 0;           // XOT P(S)
    // Once set, Pump makes no more of an answer, and the connection is dropped as soon as out is
    // empty.
    bool closeAfterWrite = false;
    // Sends waiting behind an answer still being made: each sends a message and says whether
    // it is done (an answer's step is done after its last message).
    std::deque<std::function<bool()>> pending;
    // Set while Pump runs steps. While it is set, Queued lets sends go straight out, so the step
    // Pump calls writes its message instead of queueing it again.
    bool pumping = false;
};

// What an answer being made may hold unsent before the host makes more of it.
constexpr size_t kHighWater = 256 * 1024;

struct MarketState
{
    // One TCP and one XOT listener per market, each with the port its Listen reported.
    int tcpListener = -1;
    int xotListener = -1;
    uint16_t tcpPort = 0;
    uint16_t xotPort = 0;
    std::shared_ptr<Connection> tcp;
    std::shared_ptr<Connection> xot;
    // Invitation counts; zero means no invitation is sent.
    uint16_t inviteOnConnect = 0;
    uint16_t inviteAfterRequest = 0;
    // Applies to the next TCP frame only and is then reset to None.
    Fault fault = Fault::None;
    // Every frame read, including refused and out-of-order ones; guarded by the mutex.
    std::vector<ReceivedRequest> received;
    std::string callData;
    std::string calledAddress;
    Bytes clearUserData;
    // Connections accepted so far; these only ever grow.
    int tcpConnections = 0;
    int xotConnections = 0;
};

} // namespace

struct TestHost::Impl
{
    explicit Impl(int markets) : markets(size_t(markets)) {}

    std::vector<MarketState> markets;
    std::map<int16_t, StreamHandler> handlers;
    bool refuseCalls = false;
    std::string group = "239.255.42.1";
    std::atomic<bool> silent{false};
    // Read on the host thread for each reply, so a change applies to the next request.
    std::atomic<int> replyDelayMs{0};
    int udp = -1;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<std::pair<Clock::time_point, std::function<void()>>> commands;
    // Post writes to wake[1]; wake[0] is the first descriptor Loop polls.
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> running{false};

    // The command runs on the host thread no earlier than delayMs from now. The byte written to
    // the pipe wakes poll so the command is seen without waiting for the 200 ms timeout.
    void Post(std::function<void()> fn, int delayMs = 0)
    {
        {
            std::lock_guard lock(mutex);
            commands.emplace_back(Clock::now() + std::chrono::milliseconds(delayMs), std::move(fn));
        }
        const char b = 1;
        [[maybe_unused]] auto r = ::write(wake[1], &b, 1);
    }

    // ---- output (host thread) ----
    void Write(Connection& c, const uint8_t* data, size_t n)
    {
        // Tries to send at once; whatever the socket does not take stays in out and goes on
        // POLLOUT.
        c.out.insert(c.out.end(), data, data + n);
        Flush(c);
    }

    void Flush(Connection& c)
    {
        // Stops when send returns zero or fails, as when it would block; a dead peer is then found
        // by recv in Service.
        while (!c.out.empty() && c.fd >= 0) {
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            c.out.erase(c.out.begin(), c.out.begin() + n);
        }
    }

    // The slot is reset under the mutex so IsConnected and WaitForDisconnect see it, and waiters
    // are notified.
    void Drop(MarketState& m, std::shared_ptr<Connection>& c)
    {
        if (!c)
            return;
        if (c->fd >= 0)
            ::close(c->fd);
        {
            std::lock_guard lock(mutex);
            c.reset();
        }
        changed.notify_all();
    }

    // True when the message was queued behind an answer still being made on the connection.
    static bool Queued(Connection& c, std::function<void()> send)
    {
        // Queues only when an answer is still pending and Pump is not running, so a message sent
        // meanwhile goes out after the rest of that answer. The wrapper returns true, so Pump
        // removes it after one call.
        if (c.pending.empty() || c.pumping)
            return false;
        c.pending.push_back([send = std::move(send)] {
            send();
            return true;
        });
        return true;
    }

    // Makes and sends the waiting answers while the connection takes them.
    void Pump(const std::shared_ptr<Connection>& c)
    {
        if (!c || c->pumping)
            return;
        c->pumping = true;
        // A step that returns false (it sent one message and more may follow) stays at the front
        // and is called again. The loop stops when the queue is empty, when out reaches
        // kHighWater, or once a close has been asked for.
        while (!c->pending.empty() && c->out.size() < kHighWater && !c->closeAfterWrite)
            if (c->pending.front()())
                c->pending.pop_front();
        c->pumping = false;
    }

    // An answer sent as it is made, on the connection the request came on.
    void Stream(MarketState& m, bool viaXot, ReplySource source)
    {
        std::shared_ptr<Connection> conn = viaXot ? m.xot : m.tcp;
        if (!conn || !source)
            return;
        std::weak_ptr<Connection> weak = conn;
        conn->pending.push_back([this, &m, weak, viaXot, source = std::move(source)]() mutable {
            const auto now = viaXot ? m.xot : m.tcp;
            Bytes message;
            // If the slot now holds another connection or none, or the source has run out, the
            // step ends with nothing sent. Otherwise it sends one message and stays queued.
            if (weak.lock() != now || !source(message))
                return true;
            if (viaXot)
                SendXotMessage(m, message);
            else
                SendTcpMessage(m, message);
            return false;
        });
        // Sends right away unless an earlier answer is still pending on this connection.
        Pump(conn);
    }

    void SendTcpMessage(MarketState& m, const Bytes& message, size_t splitAt = 0, int delayMs = 0)
    {
        if (!m.tcp)
            return;
        Connection& c = *m.tcp;
        // While an answer is pending, the message waits its turn; when Pump later calls this
        // lambda, pumping is set and the message goes out directly.
        if (Queued(c, [this, &m, message, splitAt, delayMs] { SendTcpMessage(m, message, splitAt, delayMs); }))
            return;
        // The fault is read and cleared here, so it touches one frame only. WrongSequence skips a
        // number: after 4 was sent, this frame carries 6.
        uint32_t sequence = ++c.sendSequence;
        const Fault fault = m.fault;
        m.fault = Fault::None;
        if (fault == Fault::WrongSequence)
            sequence = ++c.sendSequence;
        Bytes frame = Frame(ToWire(message), sequence);
        // Flips the first digest byte, which sits at frame offset 6.
        if (fault == Fault::BadChecksum)
            frame[6] ^= 0xFF;
        if (fault == Fault::CutFrame) {
            // Only the first half is written and the connection closes once it is out, so the rest
            // is never sent; the sequence has still advanced.
            Write(c, frame.data(), frame.size() / 2);
            c.closeAfterWrite = true;
            return;
        }
        // The first splitAt bytes go now and the rest after delayMs. The weak pointer drops the
        // rest if this connection has gone; 0 or a size past the frame sends it whole.
        if (splitAt > 0 && splitAt < frame.size()) {
            Write(c, frame.data(), splitAt);
            std::weak_ptr<Connection> weak = m.tcp;
            Bytes rest(frame.begin() + std::ptrdiff_t(splitAt), frame.end());
            Post(
                [this, weak, rest] {
                    if (auto conn = weak.lock())
                        Write(*conn, rest.data(), rest.size());
                },
                delayMs);
            return;
        }
        Write(c, frame.data(), frame.size());
    }

    void SendXotPacket(Connection& c, const Bytes& packet)
    {
        // A 4-byte header whose bytes 0 and 1 stay zero and whose bytes 2 and 3 give the packet
        // length, as ReadXot expects.
        uint8_t header[4] = {};
        hostmsg::ByteWriter(header, sizeof header).U16(2, uint16_t(packet.size()));
        Write(c, header, 4);
        Write(c, packet.data(), packet.size());
    }

    void SendXotMessage(MarketState& m, const Bytes& message)
    {
        // Nothing is sent before the call is accepted or after it is cleared.
        if (!m.xot || !m.xot->callUp)
            return;
        if (Queued(*m.xot, [this, &m, message] { SendXotMessage(m, message); }))
            return;
        // The third byte carries P(S) with bit 0 clear, which HandleXotPacket takes to mark a data
        // packet.
        Bytes packet = {0x10, 0x01, uint8_t(m.xot->sendSeq << 1)};
        m.xot->sendSeq = uint8_t((m.xot->sendSeq + 1) & 7);
        const Bytes wire = ToWire(message);
        packet.insert(packet.end(), wire.begin(), wire.end());
        SendXotPacket(*m.xot, packet);
    }

    // TCP is used whenever it is connected; XOT only otherwise.
    void SendToMarket(MarketState& m, const Bytes& message)
    {
        if (m.tcp)
            SendTcpMessage(m, message);
        else
            SendXotMessage(m, message);
    }

    void Reply(MarketState& m, const ReceivedRequest& request)
    {
        // The handler is copied under the mutex and called without it, so it may call TestHost
        // methods that take the mutex. A code with no handler is recorded but not answered.
        StreamHandler handler;
        {
            std::lock_guard lock(mutex);
            auto it = handlers.find(request.code);
            if (it != handlers.end())
                handler = it->second;
        }
        if (!handler)
            return;
        ReplySource source = handler(request);
        const int delay = replyDelayMs.load();
        if (delay <= 0) {
            Stream(m, request.viaXot, std::move(source));
            return;
        }
        // Later, on the connection the request came on; nothing when it has gone meanwhile.
        std::weak_ptr<Connection> weak = request.viaXot ? m.xot : m.tcp;
        const bool viaXot = request.viaXot;
        Post(
            [this, &m, weak, viaXot, source = std::move(source)] {
                const auto now = viaXot ? m.xot : m.tcp;
                if (auto conn = weak.lock(); conn && conn == now)
                    Stream(m, viaXot, source);
            },
            delay);
    }

    void Record(MarketState& m, ReceivedRequest request)
    {
        {
            std::lock_guard lock(mutex);
            // Copied under the mutex; the notify wakes WaitForReceived.
            m.received.push_back(request);
        }
        changed.notify_all();
    }

    // ---- input (host thread) ----
    void ReadTcp(int market)
    {
        MarketState& m = markets[size_t(market)];
        Connection& c = *m.tcp;
        // Handles every complete frame already buffered before returning.
        for (;;) {
            if (c.in.size() < 2)
                return;
            const int F = hostmsg::ByteReader(c.in).U16(0);
            ReceivedRequest r;
            r.market = market;
            // Once the length is out of range the frame boundary is lost, so the whole buffer is
            // recorded with every check false and the connection dropped.
            if (F < kMinFrame || F >= kMaxFrame) {
                // Recorded as refused; the connection cannot be followed any further.
                r.frame.assign(c.in.begin(), c.in.end());
                Record(m, r);
                Drop(m, m.tcp);
                return;
            }
            if (c.in.size() < size_t(F))
                return;
            r.frame.assign(c.in.begin(), c.in.begin() + F);
            c.in.erase(c.in.begin(), c.in.begin() + F);
            r.sequence = hostmsg::ByteReader(r.frame).U32(2);
            // An out-of-order number does not advance receiveSequence: if 3 is expected and 5
            // arrives, the frame is marked bad and 3 is still expected.
            r.sequenceOk = r.sequence == c.receiveSequence + 1;
            if (r.sequenceOk)
                c.receiveSequence = r.sequence;
            r.wire.assign(r.frame.begin() + kFrameOverhead, r.frame.end());
            uint8_t digest[16];
            // The digest covers only the wire part after the 22 overhead bytes.
            r.checksumOk = Md5(r.wire.data(), int(r.wire.size()), digest) &&
                           std::memcmp(digest, r.frame.data() + 6, 16) == 0;
            Accept(m, r);
            // Stops if handling the request has left the slot empty.
            if (!m.tcp)
                return;
            // The invitation follows only a request that passed all three checks.
            if (m.inviteAfterRequest && r.lengthOk && r.sequenceOk && r.checksumOk)
                SendTcpMessage(m, Invitation(m.inviteAfterRequest));
        }
    }

    void Accept(MarketState& m, ReceivedRequest& r)
    {
        // A wire shorter than 40 bytes gets L = -1, so lengthOk is false and neither the message
        // nor the code is decoded.
        const int L = r.wire.size() >= 40 ? hostmsg::ByteReader(r.wire).U16(38) : -1;
        r.lengthOk = L == int(r.wire.size());
        if (r.wire.size() >= 40) {
            r.message = FromWire(r.wire);
            r.code = hostmsg::GetTransactionCode(r.message.data());
        }
        // XOT requests arrive with sequenceOk and checksumOk already true, so only the length
        // matters for them. Bad requests are recorded but not answered.
        const bool good = r.lengthOk && (r.viaXot || (r.sequenceOk && r.checksumOk));
        Record(m, r);
        if (good)
            Reply(m, r);
    }

    void ReadXot(int market)
    {
        MarketState& m = markets[size_t(market)];
        for (;;) {
            Connection& c = *m.xot;
            if (c.in.size() < 4)
                return;
            // Bytes 0 and 1 must be zero and the packet must hold at least 3 bytes, since its type
            // is byte 2; anything else drops the connection.
            const size_t n = hostmsg::ByteReader(c.in).U16(2);
            if (c.in[0] != 0 || c.in[1] != 0 || n < 3) {
                Drop(m, m.xot);
                return;
            }
            if (c.in.size() < 4 + n)
                return;
            Bytes packet(c.in.begin() + 4, c.in.begin() + 4 + std::ptrdiff_t(n));
            c.in.erase(c.in.begin(), c.in.begin() + 4 + std::ptrdiff_t(n));
            HandleXotPacket(market, packet);
            // Handling a packet can drop the connection, so the slot is checked before reading on.
            if (!m.xot)
                return;
        }
    }

    void HandleXotPacket(int market, const Bytes& p)
    {
        MarketState& m = markets[size_t(market)];
        Connection& c = *m.xot;
        const uint8_t type = p[2];
        // An even type byte marks data, which is ignored until the call is accepted; the other
        // types below are odd.
        if ((type & 1) == 0) {
            if (!c.callUp)
                return;
            ReceivedRequest r;
            r.market = market;
            r.viaXot = true;
            r.wire.assign(p.begin() + 3, p.end());
            r.sequenceOk = r.checksumOk = true;
            Accept(m, r);
            return;
        }
        if (type == kCallRequest && p.size() >= 4) {
            // Addresses (BCD), facilities, then the call user data.
            const int called = p[3] & 0x0F;
            const int calling = p[3] >> 4;
            size_t pos = 4;
            std::string calledText;
            for (int i = 0; i < called + calling; ++i) {
                const uint8_t byte = pos + size_t(i / 2) < p.size() ? p[pos + size_t(i / 2)] : 0;
                const int digit = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
                if (i < called)
                    calledText += char('0' + digit);
            }
            pos += size_t((called + calling + 1) / 2);
            // A facilities length byte and that many facility bytes are skipped; whatever remains
            // is the call user data, possibly empty.
            const size_t facilities = pos < p.size() ? p[pos] : 0;
            pos += 1 + facilities;
            std::string callData;
            if (pos < p.size())
                callData.assign(p.begin() + std::ptrdiff_t(pos), p.end());
            {
                std::lock_guard lock(mutex);
                m.callData = callData;
                m.calledAddress = calledText;
            }
            // A refused call gets a clear request and is closed once that is written; an accepted
            // one is marked up and confirmed.
            if (refuseCalls) {
                SendXotPacket(c, {0x10, 0x01, kClearRequest, 0x00, 0x00});
                c.closeAfterWrite = true;
            } else {
                c.callUp = true;
                SendXotPacket(c, {0x10, 0x01, kCallAccepted});
            }
            changed.notify_all();
            return;
        }
        if (type == kClearRequest) {
            // The terminal's clear: its user data starts at byte 7. The host confirms, marks the
            // call down and closes once the confirmation is written.
            Bytes userData;
            if (p.size() > 7)
                userData.assign(p.begin() + 7, p.end());
            {
                std::lock_guard lock(mutex);
                m.clearUserData = userData;
            }
            SendXotPacket(c, {0x10, 0x01, kClearConfirmation});
            c.callUp = false;
            c.closeAfterWrite = true;
            changed.notify_all();
            return;
        }
        // The terminal's confirmation of a clear the host sent through ClearCall; the connection
        // is dropped at once. Other packet types are ignored.
        if (type == kClearConfirmation) {
            Drop(m, m.xot);
            return;
        }
    }

    static Bytes Invitation(uint16_t count)
    {
        // A 40-byte message with the invitation count at 38.
        Bytes message = MakeMessage(TC_INVITATION, 40);
        hostmsg::ByteWriter(message).U16(38, count);
        return message;
    }

    void AcceptOn(int market, bool xot)
    {
        MarketState& m = markets[size_t(market)];
        // A new connection replaces any earlier one on the same slot, which is closed first.
        const int fd = ::accept(xot ? m.xotListener : m.tcpListener, nullptr, nullptr);
        if (fd < 0)
            return;
        SetNonBlocking(fd);
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->xot = xot;
        std::shared_ptr<Connection>& slot = xot ? m.xot : m.tcp;
        Drop(m, slot);
        {
            std::lock_guard lock(mutex);
            slot = c;
            (xot ? m.xotConnections : m.tcpConnections)++;
        }
        changed.notify_all();
        // Only TCP connections get the invitation on connect.
        if (!xot && m.inviteOnConnect)
            SendTcpMessage(m, Invitation(m.inviteOnConnect));
    }

    void Loop()
    {
        // The poll set is rebuilt every turn because connections come and go. actions[i] belongs
        // to fds[i], and index 0 is the wake pipe.
        while (running.load()) {
            std::vector<pollfd> fds;
            std::vector<std::function<void(short)>> actions;
            fds.push_back({wake[0], POLLIN, 0});
            actions.push_back([this](short) {
                char buf[64];
                while (::read(wake[0], buf, sizeof buf) > 0) {
                }
            });
            for (size_t i = 0; i < markets.size(); ++i) {
                MarketState& m = markets[i];
                const int market = int(i);
                fds.push_back({m.tcpListener, POLLIN, 0});
                actions.push_back([this, market](short) { AcceptOn(market, false); });
                fds.push_back({m.xotListener, POLLIN, 0});
                actions.push_back([this, market](short) { AcceptOn(market, true); });
                for (bool xot : {false, true}) {
                    std::shared_ptr<Connection> c = xot ? m.xot : m.tcp;
                    if (!c)
                        continue;
                    short events = POLLIN;
                    // POLLOUT is asked for only while bytes wait; otherwise poll would return at
                    // once on every turn.
                    if (!c->out.empty())
                        events |= POLLOUT;
                    fds.push_back({c->fd, events, 0});
                    actions.push_back([this, market, xot](short revents) { Service(market, xot, revents); });
                }
            }
            // At most 200 ms, shortened to the earliest pending command and never negative: a
            // command due in 30 ms gives 30, an overdue one 0.
            int timeout = 200;
            {
                std::lock_guard lock(mutex);
                for (auto& [when, fn] : commands) {
                    const auto ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
                    timeout = std::max(0, std::min<int>(timeout, int(ms)));
                }
            }
            ::poll(fds.data(), fds.size(), timeout);
            // Commands first: a policy set before a connection came must apply to it.
            actions[0](0);
            // Runs before socket events, so a command posted before a connection arrived (an
            // invitation policy, say) is in force when it is accepted.
            RunDueCommands();
            CloseFinished();
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents)
                    actions[i](fds[i].revents);
        }
    }

    // Connections asked to close once their last bytes are out.
    void CloseFinished()
    {
        for (MarketState& m : markets)
            for (std::shared_ptr<Connection>* slot : {&m.tcp, &m.xot})
                if (*slot && (*slot)->closeAfterWrite && (*slot)->out.empty())
                    Drop(m, *slot);
    }

    void RunDueCommands()
    {
        // Due commands are collected under the lock and run without it, since a command may Post
        // another and the mutex is not recursive. Commands not yet due keep their order.
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex);
            const auto now = Clock::now();
            for (auto it = commands.begin(); it != commands.end();) {
                if (it->first <= now) {
                    due.push_back(std::move(it->second));
                    it = commands.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& fn : due)
            fn();
    }

    void Service(int market, bool xot, short revents)
    {
        MarketState& m = markets[size_t(market)];
        std::shared_ptr<Connection>& slot = xot ? m.xot : m.tcp;
        if (!slot)
            return;
        // A local shared_ptr keeps the Connection alive if reading drops or replaces the slot.
        std::shared_ptr<Connection> c = slot;
        if (revents & POLLOUT) {
            Flush(*c);
            Pump(c);
        }
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t buf[4096];
            // At most 4096 bytes per wake; recv returning zero means the peer closed.
            const ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                Drop(m, slot);
                return;
            }
            if (n > 0) {
                c->in.insert(c->in.end(), buf, buf + n);
                if (xot)
                    ReadXot(market);
                else
                    ReadTcp(market);
            }
        }
        // Reading may have replaced or emptied the slot, so only the same connection is closed
        // here.
        if (slot == c && c->closeAfterWrite && c->out.empty())
            Drop(m, slot);
    }
};

TestHost::TestHost(int markets) : m_impl(std::make_unique<Impl>(markets)) {}

TestHost::~TestHost() { Stop(); }

bool TestHost::Start()
{
    Impl& d = *m_impl;
    // Calling Start again while running does nothing. A failure returns false, leaving what was
    // opened for Stop to close.
    if (d.running.load())
        return true;
    if (::pipe(d.wake) != 0)
        return false;
    SetNonBlocking(d.wake[0]);
    for (MarketState& m : d.markets) {
        m.tcpListener = Listen(m.tcpPort);
        m.xotListener = Listen(m.xotPort);
        if (m.tcpListener < 0 || m.xotListener < 0)
            return false;
    }
    d.udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (d.udp < 0)
        return false;
    in_addr iface{};
    iface.s_addr = htonl(INADDR_LOOPBACK);
    // Multicast goes out on loopback, loops back to local listeners and has a TTL of 1, so
    // datagrams stay on this machine.
    unsigned char loop = 1, ttl = 1;
    ::setsockopt(d.udp, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
    ::setsockopt(d.udp, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    ::setsockopt(d.udp, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    d.running.store(true);
    d.thread = std::thread([&d] { d.Loop(); });
    return true;
}

void TestHost::Stop()
{
    Impl& d = *m_impl;
    // Only the call that flips running joins the thread; the pipe byte wakes poll so the join is
    // quick.
    if (d.running.exchange(false)) {
        const char b = 0;
        [[maybe_unused]] auto r = ::write(d.wake[1], &b, 1);
        d.thread.join();
    }
    // Once the thread has been joined, connections, listeners, the UDP socket and the pipe are
    // closed on the calling thread. A second call finds every descriptor at -1.
    for (MarketState& m : d.markets) {
        d.Drop(m, m.tcp);
        d.Drop(m, m.xot);
        for (int* fd : {&m.tcpListener, &m.xotListener})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
    for (int* fd : {&d.udp, &d.wake[0], &d.wake[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Ports are known only after Start; at() throws for a market out of range.
uint16_t TestHost::InteractivePort(int market) const { return m_impl->markets.at(size_t(market)).tcpPort; }
uint16_t TestHost::XotPort(int market) const { return m_impl->markets.at(size_t(market)).xotPort; }

void TestHost::SetInvitationPolicy(int market, uint16_t onConnect, uint16_t afterEachRequest)
{
    // Set on the host thread; Loop runs commands before accepting, so a connection accepted after
    // this command runs sees the new policy.
    m_impl->Post([this, market, onConnect, afterEachRequest] {
        MarketState& m = m_impl->markets.at(size_t(market));
        m.inviteOnConnect = onConnect;
        m.inviteAfterRequest = afterEachRequest;
    });
}

void TestHost::SendInvitation(int market, uint16_t count)
{
    m_impl->Post([this, market, count] {
        m_impl->SendTcpMessage(m_impl->markets.at(size_t(market)), Impl::Invitation(count));
    });
}

void TestHost::SetHandler(int16_t code, Handler handler)
{
    if (!handler) {
        SetStreamHandler(code, nullptr);
        return;
    }
    // The whole answer made at once, when the request arrives, then sent as a stream of it.
    SetStreamHandler(code, [handler = std::move(handler)](const ReceivedRequest& r) -> ReplySource {
        auto replies = std::make_shared<std::vector<Bytes>>(handler(r));
        return [replies, next = size_t(0)](Bytes& message) mutable {
            if (next >= replies->size())
                return false;
            message = std::move((*replies)[next++]);
            return true;
        };
    });
}

void TestHost::SetStreamHandler(int16_t code, StreamHandler handler)
{
    // Under the mutex because Reply reads handlers on the host thread.
    std::lock_guard lock(m_impl->mutex);
    m_impl->handlers[code] = std::move(handler);
}

void TestHost::SetReplyDelay(int delayMs)
{
    // Negative delays count as zero.
    m_impl->replyDelayMs.store(delayMs < 0 ? 0 : delayMs);
}

void TestHost::SendMessage(int market, const Bytes& message)
{
    // Goes over TCP when it is connected, else over XOT, behind any answer still streaming.
    m_impl->Post([this, market, message] { m_impl->SendToMarket(m_impl->markets.at(size_t(market)), message); });
}

void TestHost::SendSplit(int market, const Bytes& message, size_t firstPart, int delayMs)
{
    m_impl->Post([this, market, message, firstPart, delayMs] {
        // TCP only; the frame is split at firstPart.
        m_impl->SendTcpMessage(m_impl->markets.at(size_t(market)), message, firstPart, delayMs);
    });
}

void TestHost::SendRaw(int market, const Bytes& bytes)
{
    // Writes the bytes as given, with no framing, sequence number or queueing.
    m_impl->Post([this, market, bytes] {
        MarketState& m = m_impl->markets.at(size_t(market));
        if (m.tcp)
            m_impl->Write(*m.tcp, bytes.data(), bytes.size());
    });
}

void TestHost::InjectFault(int market, Fault fault)
{
    // Applies to the next TCP frame sent on that market.
    m_impl->Post([this, market, fault] { m_impl->markets.at(size_t(market)).fault = fault; });
}

void TestHost::CloseConnection(int market)
{
    m_impl->Post([this, market] {
        MarketState& m = m_impl->markets.at(size_t(market));
        m_impl->Drop(m, m.tcp);
        m_impl->Drop(m, m.xot);
    });
}

void TestHost::SetRefuseCalls(bool refuse)
{
    // Read when the next call request arrives.
    m_impl->Post([this, refuse] { m_impl->refuseCalls = refuse; });
}

void TestHost::ClearCall(int market)
{
    m_impl->Post([this, market] {
        MarketState& m = m_impl->markets.at(size_t(market));
        // callUp is cleared first so no more messages are sent. The connection stays open until
        // the terminal's confirmation drops it.
        if (m.xot && m.xot->callUp) {
            m.xot->callUp = false;
            m_impl->SendXotPacket(*m.xot, {0x10, 0x01, kClearRequest, 0x00, 0x00});
        }
    });
}

void TestHost::SendCallData(int market, const Bytes& data)
{
    m_impl->Post([this, market, data] {
        MarketState& m = m_impl->markets.at(size_t(market));
        if (!m.xot || !m.xot->callUp)
            return;
        // The data goes out unchanged, without ToWire, and uses the same P(S) counter as answers.
        Bytes packet = {0x10, 0x01, uint8_t(m.xot->sendSeq << 1)};
        m.xot->sendSeq = uint8_t((m.xot->sendSeq + 1) & 7);
        packet.insert(packet.end(), data.begin(), data.end());
        m_impl->SendXotPacket(*m.xot, packet);
    });
}

std::string TestHost::LastCallData(int market) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->markets.at(size_t(market)).callData;
}

std::string TestHost::LastCalledAddress(int market) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->markets.at(size_t(market)).calledAddress;
}

Bytes TestHost::LastClearUserData(int market) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->markets.at(size_t(market)).clearUserData;
}

std::vector<ReceivedRequest> TestHost::Received(int market) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->markets.at(size_t(market)).received;
}

bool TestHost::WaitForReceived(int market, size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_impl->mutex);
    // True once at least count frames have been recorded, refused ones included; false on timeout.
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_impl->markets.at(size_t(market)).received.size() >= count;
    });
}

bool TestHost::IsConnected(int market, bool xot) const
{
    std::lock_guard lock(m_impl->mutex);
    const MarketState& m = m_impl->markets.at(size_t(market));
    return xot ? (m.xot && m.xot->callUp) : bool(m.tcp);
}

bool TestHost::WaitForConnection(int market, bool xot, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checks every 2 ms and once more at the deadline.
    while (Clock::now() < deadline) {
        if (IsConnected(market, xot))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return IsConnected(market, xot);
}

bool TestHost::WaitForDisconnect(int market, bool xot, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Unlike WaitForConnection there is no last check: the result is false once the deadline
    // passes.
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(m_impl->mutex);
            const MarketState& m = m_impl->markets.at(size_t(market));
            if (!(xot ? m.xot : m.tcp))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int TestHost::ConnectionCount(int market, bool xot) const
{
    std::lock_guard lock(m_impl->mutex);
    const MarketState& m = m_impl->markets.at(size_t(market));
    return xot ? m.xotConnections : m.tcpConnections;
}

void TestHost::SetBroadcastGroup(const std::string& group) { m_impl->group = group; }
void TestHost::SetBroadcastSilent(bool silent) { m_impl->silent.store(silent); }

bool TestHost::SendDatagram(const Bytes& datagram, uint16_t port)
{
    // While silent, reports success without sending anything.
    if (m_impl->silent.load())
        return true;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr(m_impl->group.c_str());
    // True only when the whole datagram went out in one sendto.
    return ::sendto(m_impl->udp, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == ssize_t(datagram.size());
}

Bytes TestHost::BuildDatagram(uint8_t streamId, const std::vector<BroadcastPacket>& packets, const DatagramLie& lie)
{
    // A function-local static, so lzo_init runs once; if it fails, packets marked compress are
    // sent uncompressed.
    static const bool lzoReady = lzo_init() == LZO_E_OK;
    Bytes d = {streamId, 0, 0, 0};
    // Byte 0 is the stream id, byte 1 is zero, and bytes 2 and 3 give the packet count shifted by
    // packetCountDelta.
    hostmsg::ByteWriter(d).U16(2, uint16_t(int(packets.size()) + lie.packetCountDelta));
    for (size_t i = 0; i < packets.size(); ++i) {
        const bool lying = int(i) == lie.lyingPacket;
        Bytes expanded(8, 0x5A);  // the prefix, never examined
        Bytes wire = ToWire(packets[i].message);
        // For the chosen packet sent uncompressed, the wire's length field at 38 becomes its size
        // plus lengthDelta.
        if (lying && !packets[i].compress)
            hostmsg::ByteWriter(wire).U16(38, uint16_t(int(wire.size()) + lie.lengthDelta));
        expanded.insert(expanded.end(), wire.begin(), wire.end());
        if (packets[i].compress && lzoReady) {
            // Room for the input plus a sixteenth, plus 67 bytes, so that incompressible data
            // still fits.
            Bytes out(expanded.size() + expanded.size() / 16 + 64 + 3);
            std::vector<uint8_t> work(LZO1Z_999_MEM_COMPRESS);
            lzo_uint outLength = out.size();
            lzo1z_999_compress(expanded.data(), expanded.size(), out.data(), &outLength, work.data());
            out.resize(outLength);
            // For the chosen packet sent compressed, lengthDelta shifts the 2-byte length written
            // before it.
            const int n = int(out.size()) + (lying ? lie.lengthDelta : 0);
            d.resize(d.size() + 2);
            hostmsg::ByteWriter(d).U16(d.size() - 2, uint16_t(n));
            d.insert(d.end(), out.begin(), out.end());
        } else {
            // An uncompressed packet has a zero length field, followed by the 8-byte prefix and
            // the wire.
            d.push_back(0);
            d.push_back(0);
            d.insert(d.end(), expanded.begin(), expanded.end());
        }
    }
    return d;
}

Bytes TestHost::MakeMessage(int16_t code, int totalLength, int16_t errorCode)
{
    // At least 38 bytes, all zero; the length field holds the real size, so asking for 20 bytes
    // gives a 38-byte message of length 38.
    Bytes m(size_t(std::max(totalLength, 38)), 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(m.size()));
    hostmsg::SetErrorCode(m.data(), errorCode);
    return m;
}

Bytes TestHost::ToWire(const Bytes& message)
{
    // Two zero bytes go in front and the header's length grows by 2, so a 40-byte message becomes
    // a 42-byte wire saying 42; the header is then swapped.
    Bytes wire(message.size() + 2, 0);
    std::memcpy(wire.data() + 2, message.data(), message.size());
    uint8_t* header = wire.data() + 2;
    hostmsg::SetMessageLength(header, int16_t(hostmsg::GetMessageLength(header) + 2));
    hostmsg::SwapHeaderBytes(header);
    return wire;
}

Bytes TestHost::FromWire(const Bytes& wire)
{
    // Under 40 bytes gives an empty message; otherwise it undoes ToWire.
    if (wire.size() < 40)
        return {};
    Bytes message(wire.begin() + 2, wire.end());
    hostmsg::SwapHeaderBytes(message.data());
    hostmsg::SetMessageLength(message.data(), int16_t(hostmsg::GetMessageLength(message.data()) - 2));
    return message;
}

Bytes TestHost::Frame(const Bytes& wire, uint32_t sequence)
{
    Bytes frame(wire.size() + kFrameOverhead, 0);
    // The length counts the whole frame, 22 + wire, and the digest of the wire alone fills bytes 6
    // to 21.
    hostmsg::ByteWriter(frame).U16(0, uint16_t(frame.size())).U32(2, sequence);
    std::memcpy(frame.data() + kFrameOverhead, wire.data(), wire.size());
    Md5(wire.data(), int(wire.size()), frame.data() + 6);
    return frame;
}

} // namespace testhost
