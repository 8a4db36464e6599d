/*
 * Stands in for an X.25 adapter library by carrying X.25 packets over TCP to a gateway (XOT
 * framing: two zero bytes, then a 16-bit big-endian length). Each placed call is a Circuit with
 * its own nonblocking socket. Socket notifiers run OnReadable and OnWritable, which frame and
 * handle packets and move the circuit through Connecting, Calling, Connected, Clearing and Gone.
 * Every result reaches the caller as an EventRecord queued on the circuit; the notify message is
 * posted to the call's window with wParam the circuit id, and ReadEvent then takes the record.
 * Start must have been called before a call is placed, and receive and send buffers must come from
 * AllocateBuffer. The circuit and buffer maps are guarded by g_x25Mutex; a circuit's own fields
 * are used without it.
 */
#include "platform/KzX25.h"

#include "platform/KzAppLog.h"
#include "platform/KzWindow.h"
#include "platform/KzWipe.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace kz::x25 {

namespace {

// X.25 packet type identifiers (modulo 8).
constexpr u8 kCallRequest = 0x0B;
constexpr u8 kCallAccepted = 0x0F;
constexpr u8 kClearRequest = 0x13;
constexpr u8 kClearConfirmation = 0x17;
constexpr u8 kResetRequest = 0x1B;
constexpr u8 kResetConfirmation = 0x1F;
constexpr u8 kInterrupt = 0x23;
constexpr u8 kInterruptConfirmation = 0x27;
constexpr u8 kGfiModulo8 = 0x10;
constexpr u16 kChannel = 1;
// The largest XOT length accepted: a 3-byte packet header plus up to 4096 bytes of data; a larger
// length ends the call in OnReadable.
constexpr int kMaxXotPacket = 4096 + 3;
// Data of one packet sequence (more-data bit set) gathered at most; far above any host message.
// A sender that goes on past it is no host of ours: the call is ended as a broken link.
constexpr std::size_t kMaxGatheredData = 64 * 1024;

// Per thread, so LastError reports the failure of the calling thread's own last call.
thread_local int tl_lastError = 0;
std::atomic<UINT> g_notifyMessage{0};
std::atomic<bool> g_started{false};
std::atomic<bool> g_failStart{false};
// Each placed call takes the next id, starting at 1; ids are not reused while the counter runs.
std::atomic<int> g_nextCircuit{1};

std::mutex g_x25Mutex;
std::string g_gatewayHost = "127.0.0.1";
u16 g_gatewayPort = 1998;
// Only buffers listed here are accepted by PostReceive, SendData and FreeBuffer.
std::map<u8*, int> g_buffers;  // live library buffers and their sizes

// Records the code for LastError and returns -1, which the public functions pass on as their
// result.
int Fail(int error)
{
    tl_lastError = error;
    return -1;
}

enum class State { Connecting, Calling, Connected, Clearing, Gone };

// One call. It stays in g_circuits until it is Gone, its socket is closed and its last event has
// been read.
struct Circuit
{
    i32 id = -1;
    HWND hwnd = nullptr;
    int fd = -1;
    State state = State::Connecting;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    // Bytes received but not yet cut into frames.
    std::vector<u8> in;
    // Framed bytes waiting for the socket; they are wiped as they leave, because a sent packet may
    // hold a sign-on.
    std::vector<u8> out;
    std::vector<u8> partial;  // data of a packet sequence with the more-data bit
    // Caller buffers posted by PostReceive, each filled in turn by one complete message.
    std::deque<std::pair<u8*, int>> receiveBuffers;
    // Complete messages that arrived while no buffer was posted.
    std::deque<std::vector<u8>> waitingData;
    std::deque<EventRecord> events;
    // Keeps a shortage from raising more than one BufferWanted event; PostReceive clears it.
    bool bufferWantedReported = false;
    std::vector<u8> callRequest;  // sent once the TCP connection is up
    // Both counters run modulo 8.
    u8 sendSeq = 0;
    u8 receiveSeq = 0;
};

std::map<i32, std::shared_ptr<Circuit>> g_circuits;

// Returns its own shared_ptr, so the circuit outlives its removal from the map while a handler
// works on it.
std::shared_ptr<Circuit> FindCircuit(i32 id)
{
    std::lock_guard lock(g_x25Mutex);
    auto it = g_circuits.find(id);
    return it == g_circuits.end() ? nullptr : it->second;
}

bool IsLiveBuffer(u8* buffer, int* size = nullptr)
{
    std::lock_guard lock(g_x25Mutex);
    auto it = g_buffers.find(buffer);
    if (it == g_buffers.end())
        return false;
    if (size)
        *size = it->second;
    return true;
}

// An unknown pointer is ignored, so releasing twice does nothing. The entry is erased under the
// lock, and the bytes are wiped and freed outside it.
void ReleaseBuffer(u8* buffer)
{
    int size = 0;
    {
        std::lock_guard lock(g_x25Mutex);
        auto it = g_buffers.find(buffer);
        if (it == g_buffers.end())
            return;
        size = it->second;
        g_buffers.erase(it);
    }
    // A sent buffer may have carried a sign-on request.
    kz::WipeBytes(buffer, std::size_t(size));
    delete[] buffer;
}

// The record is queued before the post, so it stays readable by ReadEvent even when the post
// fails.
void PushEvent(Circuit& c, int kind, int status, u8* buffer = nullptr, u32 length = 0)
{
    EventRecord e;
    e.completionKind = kind;
    e.status = status;
    e.buffer = buffer;
    e.dataLength = length;
    e.circuitId = c.id;
    c.events.push_back(e);
    kz::PostMessage(c.hwnd, g_notifyMessage.load(), WPARAM(c.id), 0);
}

// Removes the circuit once its owner can no longer need it; the notifiers go in a later turn
// of the loop, never inside their own signal.
void Retire(const std::shared_ptr<Circuit>& c)
{
    if (c->readNotifier)
        c->readNotifier->setEnabled(false);
    if (c->writeNotifier)
        c->writeNotifier->setEnabled(false);
    // Shutdown now lets the far end see the end. Closing waits for the deferred step, together
    // with the notifiers that watch the descriptor.
    if (c->fd >= 0) {
        ::shutdown(c->fd, SHUT_RDWR);
    }
    // The holder keeps the circuit alive until the deferred step runs, even if ReadEvent has
    // already erased it from the map.
    auto holder = std::make_shared<std::shared_ptr<Circuit>>(c);
    QTimer::singleShot(0, [holder] {
        auto& circuit = *holder;
        circuit->readNotifier.reset();
        circuit->writeNotifier.reset();
        if (circuit->fd >= 0) {
            ::close(circuit->fd);
            circuit->fd = -1;
        }
        // A circuit whose events are still unread is left in the map; ReadEvent erases it when the
        // last one is taken, since fd is then -1.
        if (circuit->state == State::Gone && circuit->events.empty()) {
            std::lock_guard lock(g_x25Mutex);
            auto it = g_circuits.find(circuit->id);
            if (it != g_circuits.end() && it->second == circuit)
                g_circuits.erase(it);
        }
    });
}

// Sends as much as the socket takes. EAGAIN leaves the rest for the write notifier; any other
// error discards the rest, wiped. While Connecting, the write notifier is left as it is, because
// it signals the end of the connect.
void FlushOut(Circuit& c)
{
    while (!c.out.empty() && c.fd >= 0) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            kz::WipeVector(c.out);
            break;
        }
        kz::EraseFrontWiped(c.out, std::size_t(n));
    }
    if (c.writeNotifier && c.state != State::Connecting)
        c.writeNotifier->setEnabled(!c.out.empty());
}

// Frames one packet. A 3-byte packet goes out as 00 00 00 03 followed by the packet.
void QueuePacket(Circuit& c, const std::vector<u8>& packet)
{
    const u16 length = u16(packet.size());
    const u8 header[4] = {0, 0, u8(length >> 8), u8(length)};
    kz::AppendWiped(c.out, header, 4);
    kz::AppendWiped(c.out, packet.data(), packet.size());
    FlushOut(c);
}

// With kChannel 1 this gives the bytes 0x10, 0x01, type.
std::vector<u8> PacketHeader(u8 type)
{
    return {u8(kGfiModulo8 | ((kChannel >> 8) & 0x0F)), u8(kChannel & 0xFF), type};
}

// Keeps only digits. It writes one length byte (calling count in the high nibble, called count in
// the low), then the digits two to a byte, padding an odd total with 0. For called "12" and
// calling "345": 0x32, 0x12, 0x34, 0x50.
void AppendBcd(std::vector<u8>& packet, const std::string& called, const std::string& calling)
{
    std::string digits;
    for (char ch : called)
        if (ch >= '0' && ch <= '9')
            digits += ch;
    const size_t calledCount = digits.size();
    for (char ch : calling)
        if (ch >= '0' && ch <= '9')
            digits += ch;
    const size_t callingCount = digits.size() - calledCount;
    packet.push_back(u8(((callingCount & 0x0F) << 4) | (calledCount & 0x0F)));
    for (size_t i = 0; i < digits.size(); i += 2) {
        const u8 high = u8(digits[i] - '0');
        const u8 low = i + 1 < digits.size() ? u8(digits[i + 1] - '0') : 0;
        packet.push_back(u8((high << 4) | low));
    }
}

// The call ends: posted buffers come back (the first one in the event), data waiting is dropped.
void EndCall(const std::shared_ptr<Circuit>& c, bool clearedByRemote)
{
    const State previous = c->state;
    c->state = State::Gone;
    // A call that never connected reports CallCompleted with a failure status: Cleared when the
    // far end refused it, GatewayUnreachable otherwise.
    if (previous == State::Connecting || previous == State::Calling) {
        PushEvent(*c, kKindCallCompleted, clearedByRemote ? kStatusCleared : kStatusGatewayUnreachable);
    } else if (!c->receiveBuffers.empty()) {
        // Returns the first posted buffer with length 0, so the caller gets it back together with
        // the status.
        u8* first = c->receiveBuffers.front().first;
        c->receiveBuffers.pop_front();
        PushEvent(*c, kKindDataReceived, clearedByRemote ? kStatusCleared : kStatusLinkDown, first, 0);
    } else {
        PushEvent(*c, kKindCallEnded, clearedByRemote ? kStatusLinkDown : kStatusLinkBroken);
    }
    // The other posted buffers are freed here rather than handed back.
    for (auto& [buffer, size] : c->receiveBuffers)
        ReleaseBuffer(buffer);
    c->receiveBuffers.clear();
    c->waitingData.clear();
    Retire(c);
}

// The far end cleared the call (clearedByRemote) or the connection closed: a call being cleared
// is over, a live one ends.
void CallGone(const std::shared_ptr<Circuit>& c, bool clearedByRemote)
{
    // A call we were clearing produces no event, because ClearCall dropped its events and buffers
    // already.
    if (c->state == State::Clearing) {
        c->state = State::Gone;
        Retire(c);
    } else if (c->state != State::Gone) {
        EndCall(c, clearedByRemote);
    }
}

// One message fills one buffer. A message longer than the buffer is cut: 300 bytes into a 256-byte
// buffer delivers 256 and drops the other 44.
void DeliverData(Circuit& c, std::vector<u8> data)
{
    if (c.receiveBuffers.empty()) {
        c.waitingData.push_back(std::move(data));
        if (!c.bufferWantedReported) {
            c.bufferWantedReported = true;
            PushEvent(c, kKindBufferWanted, kStatusOk);
        }
        return;
    }
    auto [buffer, size] = c.receiveBuffers.front();
    c.receiveBuffers.pop_front();
    const size_t n = std::min(data.size(), size_t(size));
    std::memcpy(buffer, data.data(), n);
    PushEvent(c, kKindDataReceived, kStatusOk, buffer, u32(n));
}

void HandlePacket(const std::shared_ptr<Circuit>& c, const u8* p, size_t n)
{
    // Anything shorter than the 3-byte packet header is ignored.
    if (n < 3)
        return;
    const u8 type = p[2];
    // A clear low bit marks a data packet; control packets have it set.
    if ((type & 0x01) == 0) {
        // Data: P(R) in bits 7-5, M in bit 4, P(S) in bits 3-1.
        if (c->state != State::Connected)
            return;
        // Checked before appending, so the gathered data never grows past kMaxGatheredData.
        if (c->partial.size() + (n - 3) > kMaxGatheredData) {
            kz::WriteAppLog(QStringLiteral("X.25 call %1: more than %2 bytes of data in one packet sequence; "
                                           "the call is ended as a broken link")
                                .arg(c->id)
                                .arg(kMaxGatheredData));
            c->partial.clear();
            c->partial.shrink_to_fit();
            EndCall(c, false);
            return;
        }
        c->partial.insert(c->partial.end(), p + 3, p + n);
        // Next expected P(S): a packet with P(S) 7 makes receiveSeq 0.
        c->receiveSeq = u8((((type >> 1) & 0x07) + 1) & 0x07);
        // Every data packet is acknowledged at once with a receive ready carrying the new P(R).
        QueuePacket(*c, PacketHeader(u8((c->receiveSeq << 5) | 0x01)));  // receive ready
        // With the more-data bit set, the data waits in partial until the last packet of the
        // sequence arrives.
        if (type & 0x10)
            return;
        std::vector<u8> data;
        data.swap(c->partial);
        DeliverData(*c, std::move(data));
        return;
    }
    switch (type) {
    case kCallAccepted:
        // Accepted only while Calling; a second acceptance raises no event.
        if (c->state == State::Calling) {
            c->state = State::Connected;
            PushEvent(*c, kKindCallCompleted, kStatusOk);
        }
        break;
    case kClearRequest:
        // The confirmation is queued and flushed before CallGone shuts the socket down.
        QueuePacket(*c, PacketHeader(kClearConfirmation));
        CallGone(c, true);
        break;
    case kClearConfirmation:
        // A confirmation only counts when we asked for the clear.
        if (c->state == State::Clearing) {
            c->state = State::Gone;
            Retire(c);
        }
        break;
    // Reset and interrupt are only confirmed; the call's state is left as it is.
    case kResetRequest:
        QueuePacket(*c, PacketHeader(kResetConfirmation));
        break;
    case kInterrupt:
        QueuePacket(*c, PacketHeader(kInterruptConfirmation));
        break;
    default:
        break;  // flow control and diagnostics need nothing here
    }
}

// One recv of up to 8192 bytes per notification. A closed peer or a hard error ends the call as
// not cleared by the remote.
void OnReadable(i32 id)
{
    auto c = FindCircuit(id);
    if (!c || c->fd < 0)
        return;
    u8 chunk[8192];
    const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        CallGone(c, false);
        return;
    }
    c->in.insert(c->in.end(), chunk, chunk + n);
    size_t pos = 0;
    // Stops when a handled packet has ended the call, so nothing is handled after EndCall.
    while (c->in.size() - pos >= 4 && c->state != State::Gone) {
        const size_t length = (size_t(c->in[pos + 2]) << 8) | c->in[pos + 3];
        // A bad frame header means the stream can no longer be framed.
        if (c->in[pos] != 0 || c->in[pos + 1] != 0 || length < 3 || length > kMaxXotPacket) {
            // Not XOT: the link is of no use.
            c->in.clear();
            EndCall(c, false);
            return;
        }
        // A frame still incomplete waits at the front of `in` for the next read.
        if (c->in.size() - pos - 4 < length)
            break;
        HandlePacket(c, c->in.data() + pos + 4, length);
        pos += 4 + length;
    }
    if (!c->in.empty())
        c->in.erase(c->in.begin(), c->in.begin() + std::ptrdiff_t(std::min(pos, c->in.size())));
}

// While Connecting, the first writable signal is the end of the connect, and SO_ERROR gives its
// result. On success the read notifier is enabled and the call request is sent.
void OnWritable(i32 id)
{
    auto c = FindCircuit(id);
    if (!c || c->fd < 0)
        return;
    if (c->state == State::Connecting) {
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError) {
            EndCall(c, false);
            return;
        }
        c->state = State::Calling;
        c->readNotifier->setEnabled(true);
        QueuePacket(*c, c->callRequest);
        return;
    }
    FlushOut(*c);
}

// Splits at the last colon: "host:2000" gives "host" and 2000. atoi stops at a non-digit, so a
// port of 0, an empty port or one above 65535 is refused.
bool ParseEndpoint(const std::string& text, std::string& host, u16& port)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const int value = std::atoi(text.c_str() + colon + 1);
    if (value <= 0 || value > 65535)
        return false;
    host = text.substr(0, colon);
    port = u16(value);
    return true;
}

int Place(const std::string& host, u16 port, const char* remote, const char* local, const u8* callData,
          size_t callDataLength, i32* circuitId, HWND hwnd)
{
    if (!g_started.load())
        return Fail(kErrNotStarted);
    // Call user data is limited to 15 bytes.
    if (!circuitId || !kz::IsWindow(hwnd) || callDataLength > 15)
        return Fail(kErrBadParameter);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return Fail(kErrBadParameter);
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // A socket that cannot be made is reported as kErrNoMemory.
    if (fd < 0)
        return Fail(kErrNoMemory);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    auto c = std::make_shared<Circuit>();
    c->id = g_nextCircuit.fetch_add(1);
    c->hwnd = hwnd;
    c->fd = fd;
    // Call request: addresses, facilities (packet size 1024 and window 2 both ways, so that a
    // message fits one packet), then the call user data.
    c->callRequest = PacketHeader(kCallRequest);
    AppendBcd(c->callRequest, remote ? remote : "", local ? local : "");
    const u8 facilities[] = {0x42, 0x0A, 0x0A, 0x43, 0x02, 0x02};
    c->callRequest.push_back(u8(sizeof facilities));
    c->callRequest.insert(c->callRequest.end(), facilities, facilities + sizeof facilities);
    c->callRequest.insert(c->callRequest.end(), callData, callData + callDataLength);

    const i32 id = c->id;
    // The notifiers belong to the calling thread, so that thread's event loop drives the call. The
    // lambdas capture the id rather than the circuit, so a removed circuit is simply not found.
    c->readNotifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    c->writeNotifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
    QObject::connect(c->readNotifier.get(), &QSocketNotifier::activated, [id] { OnReadable(id); });
    QObject::connect(c->writeNotifier.get(), &QSocketNotifier::activated, [id] { OnWritable(id); });
    // Reading starts only once the call request goes out in OnWritable.
    c->readNotifier->setEnabled(false);
    {
        std::lock_guard lock(g_x25Mutex);
        // Registered before connect, so that an immediate refusal's EndCall and the deferred
        // removal in Retire find it in the map.
        g_circuits[id] = c;
    }
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The caller still gets 0 and the id; the refusal comes as a CallCompleted event with
    // GatewayUnreachable.
    if (rc != 0 && errno != EINPROGRESS) {
        // Refused at once: reported like a refusal that comes later.
        c->writeNotifier->setEnabled(false);
        EndCall(c, false);
    }
    *circuitId = id;
    return 0;
}

} // namespace

int Start(int, UINT notifyMessage)
{
    // When SetFailStart(true) is in effect, the comma expression sets the last error and returns
    // kErrNotStarted itself rather than -1.
    if (g_failStart.load())
        return Fail(kErrNotStarted), kErrNotStarted;
    g_notifyMessage.store(notifyMessage);
    g_started.store(true);
    return 0;
}

// The gateway is copied under the lock, so a concurrent SetDefaultGateway cannot tear host and
// port apart.
int PlaceCall(const char* remote, const char* local, const CallBlock* callBlock, int, int, i32* circuitId, HWND hwnd)
{
    std::string host;
    u16 port;
    {
        std::lock_guard lock(g_x25Mutex);
        host = g_gatewayHost;
        port = g_gatewayPort;
    }
    if (!callBlock || callBlock->length > 15)
        return Fail(kErrBadParameter);
    return Place(host, port, remote, local, callBlock->data, callBlock->length, circuitId, hwnd);
}

int PlaceCallViaServer(i32* circuitId, int, const int*, int, int, const CallDataBlock* callData,
                       const ServerBlock* server, const char* remote, const char* local, HWND hwnd)
{
    // The server name must be shorter than its array; it is read as "host:port" with the given
    // length.
    if (!server || !callData || callData->length > 15 || server->length >= sizeof server->name)
        return Fail(kErrBadParameter);
    std::string host;
    u16 port = 0;
    if (!ParseEndpoint(std::string(server->name, server->length), host, port))
        return Fail(kErrBadParameter);
    return Place(host, port, remote, local, callData->data, callData->length, circuitId, hwnd);
}

// key is the wParam of the notify message, that is, the circuit id.
int ReadEvent(WPARAM key, int, EventRecord* record)
{
    if (!record)
        return Fail(kErrBadParameter);
    auto c = FindCircuit(i32(key));
    if (!c)
        return Fail(kErrUnknownCircuit);
    // With no event queued, a Gone circuit reports kErrCircuitGone and a live one kErrNoEvent.
    if (c->events.empty())
        return Fail(c->state == State::Gone ? kErrCircuitGone : kErrNoEvent);
    *record = c->events.front();
    c->events.pop_front();
    // The last event of a Retired circuit whose socket is closed removes it from the map.
    if (c->state == State::Gone && c->events.empty() && c->fd < 0) {
        std::lock_guard lock(g_x25Mutex);
        g_circuits.erase(c->id);
    }
    return 0;
}

int LastError() { return tl_lastError; }

void ErrorDetail(char* work, std::size_t size)
{
    // The last error of the calling thread, as four hex digits.
    if (work && size)
        std::snprintf(work, size, "X.25 adapter error %04Xh", unsigned(tl_lastError));
}

int ClearCall(i32 circuitId, const ClearData* clearData, int, HWND)
{
    auto c = FindCircuit(circuitId);
    if (!c)
        return Fail(kErrUnknownCircuit);
    // Unread events and posted buffers are dropped at once (the buffers are freed), so the caller
    // sees no event for its own clear.
    c->events.clear();
    for (auto& [buffer, size] : c->receiveBuffers)
        ReleaseBuffer(buffer);
    c->receiveBuffers.clear();
    c->waitingData.clear();
    if (c->state == State::Calling || c->state == State::Connected) {
        // Clear request with the extended format: cause, diagnostic, no addresses or
        // facilities, then the clear user data. The call goes once the gateway confirms.
        std::vector<u8> packet = PacketHeader(kClearRequest);
        // Cause and diagnostic are both 0.
        packet.push_back(0);  // DTE originated
        packet.push_back(0);
        if (clearData && clearData->length > 0) {
            // Zero address length and zero facility length, then the user data.
            packet.push_back(0);
            packet.push_back(0);
            // The user data is capped at the size of the array.
            const u32 n = std::min<u32>(clearData->length, sizeof clearData->data);
            packet.insert(packet.end(), clearData->data, clearData->data + n);
        }
        c->state = State::Clearing;
        QueuePacket(*c, packet);
        // A gateway that never confirms does not keep the connection for ever.
        std::weak_ptr<Circuit> weak = c;
        QTimer::singleShot(5000, [weak] {
            if (auto circuit = weak.lock(); circuit && circuit->state == State::Clearing) {
                circuit->state = State::Gone;
                Retire(circuit);
            }
        });
        return 0;
    }
    if (c->state != State::Gone) {
        c->state = State::Gone;
        Retire(c);
    }
    return 0;
}

u8* AllocateBuffer(int size)
{
    // Sizes from 1 to 65536 are accepted; the buffer is zero-filled and registered in g_buffers.
    if (size <= 0 || size > 65536) {
        tl_lastError = kErrBadParameter;
        return nullptr;
    }
    u8* buffer = new (std::nothrow) u8[size_t(size)]();
    if (!buffer) {
        tl_lastError = kErrNoMemory;
        return nullptr;
    }
    std::lock_guard lock(g_x25Mutex);
    g_buffers[buffer] = size;
    return buffer;
}

// The connected circuit a receive or send works on, with a live buffer that holds its bytes
// (fewest: the least a call may hand over); otherwise null, and *error says which is not so.
std::shared_ptr<Circuit> DataCircuit(i32 circuitId, u8* buffer, int bytes, int fewest, int* error)
{
    *error = 0;
    int capacity = 0;
    // The buffer is checked before the circuit, so a bad buffer reports kErrBadBuffer even on an
    // unknown circuit.
    if (!IsLiveBuffer(buffer, &capacity) || bytes < fewest || bytes > capacity) {
        *error = kErrBadBuffer;
        return nullptr;
    }
    auto c = FindCircuit(circuitId);
    if (!c)
        *error = kErrUnknownCircuit;
    else if (c->state != State::Connected)
        *error = kErrNotConnected;
    return *error ? nullptr : c;
}

int PostReceive(i32 circuitId, u8* buffer, int size, int, HWND)
{
    int error = 0;
    // A receive buffer must hold at least one byte.
    const auto c = DataCircuit(circuitId, buffer, size, 1, &error);
    if (!c)
        return Fail(error);
    c->receiveBuffers.emplace_back(buffer, size);
    c->bufferWantedReported = false;
    // A message that arrived with no buffer is delivered into the new one at once, one waiting
    // message per post.
    if (!c->waitingData.empty()) {
        std::vector<u8> data = std::move(c->waitingData.front());
        c->waitingData.pop_front();
        DeliverData(*c, std::move(data));
    }
    return 0;
}

int SendData(i32 circuitId, u8* buffer, int length, int, HWND)
{
    int error = 0;
    // fewest 0: a zero-length send is allowed.
    const auto c = DataCircuit(circuitId, buffer, length, 0, &error);
    if (!c)
        return Fail(error);
    // The packet carries our P(R) along with its own P(S), which then advances modulo 8.
    std::vector<u8> packet = PacketHeader(u8((c->receiveSeq << 5) | (c->sendSeq << 1)));
    c->sendSeq = u8((c->sendSeq + 1) & 0x07);
    packet.insert(packet.end(), buffer, buffer + length);
    QueuePacket(*c, packet);
    // The packet's copy of the caller's bytes is wiped once queued.
    kz::WipeVector(packet);
    // Completion is reported as soon as the packet is queued, not when the socket has taken it;
    // the buffer stays the caller's.
    PushEvent(*c, kKindSendCompleted, kStatusOk, buffer, u32(length));
    return 0;
}

int FreeBuffer(u8* buffer)
{
    // An unknown buffer returns the code itself rather than -1.
    if (!IsLiveBuffer(buffer)) {
        tl_lastError = kErrBadBuffer;
        return kErrBadBuffer;
    }
    ReleaseBuffer(buffer);
    return 0;
}

void SetDefaultGateway(const std::string& host, u16 port)
{
    std::lock_guard lock(g_x25Mutex);
    g_gatewayHost = host;
    g_gatewayPort = port;
}

long long LiveBufferCount()
{
    std::lock_guard lock(g_x25Mutex);
    return (long long)g_buffers.size();
}

// Circuits that are Gone but still hold unread events are not counted.
int OpenCallCount()
{
    std::lock_guard lock(g_x25Mutex);
    int n = 0;
    for (auto& [id, c] : g_circuits)
        if (c->state != State::Gone)
            ++n;
    return n;
}

void SetFailStart(bool fail) { g_failStart.store(fail); }

} // namespace kz::x25
