/*
 * Reproduces window-message socket notifications over non-blocking POSIX sockets, using Qt socket
 * notifiers. WSAAsyncSelect keeps one shared Registration per socket in a mutex-guarded map, with
 * a read notifier and a write notifier wired to OnSocketReadable and OnSocketWritable. A handler
 * disables its notifier before posting, so each event is posted once. The receive wrappers re-arm
 * reading, and a send that would block re-arms writing. A pending connect is watched on the write
 * side. Errors are translated into the library's numbers and kept as a per-thread last error.
 */
#include "platform/KzAsyncSelect.h"

#include "platform/KzWindow.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Per thread, so one thread's failure never changes the error another thread reads.
thread_local int tl_socketError = 0;
std::atomic<int> g_startups{0};

struct Registration
{
    HWND hwnd = nullptr;
    UINT message = 0;
    long events = 0;
    // Set from SO_TYPE when the notifiers are first created. Only stream sockets are probed for
    // close.
    bool stream = true;
    bool connectPending = false;
    bool closed = false;  // FD_CLOSE posted: nothing more is reported
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    // Set by a WsaSend that would block and cleared by the next writable notice; it decides
    // whether FD_WRITE is watched at all.
    bool writeWanted = false;  // a send would have blocked
};

// Registrations live in the thread that made them; the map itself is shared.
std::mutex g_selectMutex;
// Find hands out a shared copy, so a Registration stays alive through a handler even if the socket
// is erased from the map meanwhile.
std::map<SOCKET, std::shared_ptr<Registration>> g_registrations;

// Null when the socket has no registration.
std::shared_ptr<Registration> Find(SOCKET s)
{
    std::lock_guard lock(g_selectMutex);
    auto it = g_registrations.find(s);
    return it == g_registrations.end() ? nullptr : it->second;
}

void Post(const Registration& r, SOCKET s, unsigned event, unsigned error)
{
    // The socket goes in wParam; lParam holds the event in its low 16 bits and the error in its
    // high 16 bits.
    kz::PostMessage(r.hwnd, r.message, WPARAM(s), WSAMAKESELECTREPLY(event, error));
}

void SetNonBlocking(SOCKET s)
{
    const int flags = ::fcntl(s, F_GETFL, 0);
    // Flags are changed only when the socket is not already non-blocking; if F_GETFL fails, the
    // socket is left as it is.
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
}

void ArmRead(Registration& r)
{
    // Reading is watched only when FD_READ or FD_CLOSE was asked for and no close has been posted.
    if (r.readNotifier && !r.closed && (r.events & (FD_READ | FD_CLOSE)))
        r.readNotifier->setEnabled(true);
}

void UpdateWrite(Registration& r)
{
    if (!r.writeNotifier)
        return;
    // During a pending connect the write notifier is on even without FD_WRITE, because writability
    // is how the connect's result arrives.
    const bool on = !r.closed && (r.connectPending || (r.writeWanted && (r.events & FD_WRITE)));
    r.writeNotifier->setEnabled(on);
}

void OnSocketReadable(SOCKET s)
{
    auto r = Find(s);
    if (!r || r->closed)
        return;
    // Disabled first, so the same waiting data does not fire the notifier again before a receive
    // re-arms it.
    r->readNotifier->setEnabled(false);
    // For datagram sockets, readable always means FD_READ; a zero-length datagram is not a close.
    if (!r->stream) {
        if (r->events & FD_READ)
            Post(*r, s, FD_READ, 0);
        return;
    }
    char probe;
    // Peeks one byte without consuming it. More than zero means data waits, zero means the peer
    // shut down in order, and less than zero is an error.
    const ssize_t n = ::recv(s, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if (r->events & FD_READ)
            Post(*r, s, FD_READ, 0);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        ArmRead(*r);
        return;
    }
    // An orderly shutdown posts FD_CLOSE with error 0; a reset posts its translated error, for
    // example ECONNRESET as 10054.
    const unsigned error = n == 0 ? 0u : unsigned(kz::WSAErrorFromErrno(errno));
    if (r->connectPending) {
        // A refused connect shows up as readable on some kernels; the write side reports it.
        return;
    }
    // Marking the socket closed stops any further reports, and UpdateWrite then turns the write
    // notifier off.
    r->closed = true;
    UpdateWrite(*r);
    if (r->events & FD_CLOSE)
        Post(*r, s, FD_CLOSE, error);
}

void OnSocketWritable(SOCKET s)
{
    auto r = Find(s);
    if (!r || r->closed)
        return;
    if (r->connectPending) {
        r->connectPending = false;
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len);
        const unsigned error = soError ? unsigned(kz::WSAErrorFromErrno(soError)) : 0u;
        if (r->events & FD_CONNECT)
            Post(*r, s, FD_CONNECT, error);
        // A successful connect also posts FD_WRITE, so the sender may start without waiting for a
        // blocked send.
        if (!error && (r->events & FD_WRITE))
            Post(*r, s, FD_WRITE, 0);
        if (error) {
            r->closed = true;
            r->readNotifier->setEnabled(false);
        } else {
            ArmRead(*r);
        }
        UpdateWrite(*r);
        return;
    }
    // Cleared here, so the next FD_WRITE needs another send that would block.
    r->writeWanted = false;
    UpdateWrite(*r);
    if (r->events & FD_WRITE)
        Post(*r, s, FD_WRITE, 0);
}

} // namespace

namespace kz {

int WSAErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAEBADF;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    // An in-progress connect therefore reports WSAEWOULDBLOCK, not WSAEINPROGRESS.
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

int WSAGetLastError() { return tl_socketError; }
void WSASetLastError(int error) { tl_socketError = error; }

// The comma expression counts the start-up and then returns 0.
int WSAStartup(u16) { return ++g_startups, 0; }
int WSACleanup()
{
    // The count stops at zero: a clean-up with no start-up before it changes nothing.
    if (g_startups.load() > 0)
        --g_startups;
    return 0;
}
int WSAStartupCount() { return g_startups.load(); }

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events)
{
    if (s < 0) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    auto existing = Find(s);
    // Events or message 0 cancels the registration. Its notifiers go when the last shared copy
    // goes, and the call returns 0 even when nothing was registered.
    if (events == 0 || message == 0) {
        std::lock_guard lock(g_selectMutex);
        g_registrations.erase(s);
        return 0;
    }
    // The notifiers must live in the thread whose loop delivers the window's messages.
    if (!kz::IsWindow(hwnd) || kz::WindowThreadId(hwnd) != kz::GetCurrentThreadId()) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    SetNonBlocking(s);
    // Registering again keeps the existing notifiers and socket type, and replaces only the
    // window, message and events.
    std::shared_ptr<Registration> r = existing ? existing : std::make_shared<Registration>();
    r->hwnd = hwnd;
    r->message = message;
    r->events = events;
    if (!r->readNotifier) {
        int type = SOCK_STREAM;
        socklen_t len = sizeof type;
        ::getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len);
        r->stream = type == SOCK_STREAM;
        r->readNotifier = std::make_unique<QSocketNotifier>(qintptr(s), QSocketNotifier::Read);
        r->writeNotifier = std::make_unique<QSocketNotifier>(qintptr(s), QSocketNotifier::Write);
        QObject::connect(r->readNotifier.get(), &QSocketNotifier::activated, [s] { OnSocketReadable(s); });
        QObject::connect(r->writeNotifier.get(), &QSocketNotifier::activated, [s] { OnSocketWritable(s); });
        // The write notifier starts off; UpdateWrite turns it on only for a pending connect or a
        // blocked send.
        r->writeNotifier->setEnabled(false);
        // The registration is stored only once both notifiers exist, so Find never returns one
        // without notifiers.
        std::lock_guard lock(g_selectMutex);
        g_registrations[s] = r;
    }
    // A new registration re-evaluates the socket: waiting data is reported again.
    r->readNotifier->setEnabled(false);
    ArmRead(*r);
    UpdateWrite(*r);
    return 0;
}

int WsaConnect(SOCKET s, const sockaddr* address, socklen_t length)
{
    SetNonBlocking(s);
    const int rc = ::connect(s, address, length);
    auto r = Find(s);
    // The registration is found after connect, so an immediate connect still posts FD_CONNECT and
    // arms reading.
    if (rc == 0) {
        // Connected at once: the completion is still reported as an event.
        if (r && (r->events & FD_CONNECT))
            Post(*r, s, FD_CONNECT, 0);
        if (r)
            ArmRead(*r);
        return 0;
    }
    const int err = errno;
    WSASetLastError(WSAErrorFromErrno(err));
    // An in-progress connect returns SOCKET_ERROR with last error WSAEWOULDBLOCK. Reading stays
    // off until the write side reports the result.
    if (err == EINPROGRESS && r) {
        r->connectPending = true;
        r->readNotifier->setEnabled(false);
        UpdateWrite(*r);
    }
    return SOCKET_ERROR;
}

namespace {

// What a receive that returned `n` (errno `err`) returns: the socket's read notice armed again for
// what waits, and SOCKET_ERROR with the error set when it failed.
int ReceiveResult(SOCKET s, long n, int err)
{
    // Reading is re-armed after failures too, so data still waiting posts FD_READ again.
    if (auto r = Find(s))
        ArmRead(*r);
    if (n < 0) {
        WSASetLastError(WSAErrorFromErrno(err));
        return SOCKET_ERROR;
    }
    return int(n);
}

} // namespace

int WsaRecvFrom(SOCKET s, void* buffer, int length, int flags, sockaddr* from, socklen_t* fromLength)
{
    // A negative length is treated as 0. MSG_DONTWAIT keeps the call from blocking even on a
    // socket never made non-blocking.
    const ssize_t n = ::recvfrom(s, buffer, size_t(length > 0 ? length : 0), flags | MSG_DONTWAIT, from, fromLength);
    return ReceiveResult(s, long(n), errno);
}

int WsaRecvDatagrams(SOCKET s, unsigned char* buffers, int stride, int count, int* lengths)
{
    // The clamp keeps count within the stack arrays: 100 becomes 64 and -1 becomes 0.
    count = std::clamp(count, 0, kMaxDatagramsAtOnce);
    mmsghdr headers[kMaxDatagramsAtOnce];
    iovec parts[kMaxDatagramsAtOnce];
    for (int i = 0; i < count; ++i) {
        parts[i].iov_base = buffers + std::ptrdiff_t(i) * stride;
        parts[i].iov_len = size_t(stride > 0 ? stride : 0);
        headers[i] = mmsghdr{};
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    // With count 0 no system call is made and the result is 0.
    const int received = count > 0 ? ::recvmmsg(s, headers, unsigned(count), MSG_DONTWAIT, nullptr) : 0;
    const int n = ReceiveResult(s, received, errno);
    // On failure n is SOCKET_ERROR, the loop does not run, and lengths is left untouched.
    for (int i = 0; i < n; ++i)
        lengths[i] = int(headers[i].msg_len);
    return n;
}

// A receive without the sender's address is one with null address arguments.
int WsaRecv(SOCKET s, void* buffer, int length, int flags)
{
    return WsaRecvFrom(s, buffer, length, flags, nullptr, nullptr);
}

int WsaSend(SOCKET s, const void* buffer, int length, int flags)
{
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE, reported as WSAECONNRESET, instead of
    // a SIGPIPE signal.
    const ssize_t n = ::send(s, buffer, size_t(length > 0 ? length : 0), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        return int(n);
    const int err = errno;
    WSASetLastError(WSAErrorFromErrno(err));
    // A send that would block arms the write notifier, so FD_WRITE follows once the socket can
    // take data again.
    if ((err == EAGAIN || err == EWOULDBLOCK)) {
        if (auto r = Find(s)) {
            r->writeWanted = true;
            UpdateWrite(*r);
        }
    }
    return SOCKET_ERROR;
}

int CloseSocket(SOCKET s)
{
    if (s < 0) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    // Held outside the lock, so the notifiers are destroyed after g_selectMutex is released.
    std::shared_ptr<Registration> r;
    {
        std::lock_guard lock(g_selectMutex);
        auto it = g_registrations.find(s);
        if (it != g_registrations.end()) {
            r = it->second;
            g_registrations.erase(it);
        }
    }
    // Notifiers go before the descriptor, so that none watches a number the kernel reuses.
    r.reset();
    if (::close(s) != 0) {
        WSASetLastError(WSAErrorFromErrno(errno));
        return SOCKET_ERROR;
    }
    return 0;
}

int AsyncSelectCount()
{
    std::lock_guard lock(g_selectMutex);
    return int(g_registrations.size());
}

} // namespace kz
