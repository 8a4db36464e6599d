#pragma once
// Socket events as window messages (the asynchronous-select service of the socket library the
// transports were designed on), over non-blocking POSIX sockets.
//
// WSAAsyncSelect makes the socket non-blocking and posts `message` to the window with
// wParam = the socket and lParam = WSAMAKESELECTREPLY(event, error) for the events asked for:
// FD_READ when data waits, FD_WRITE when a send that would have blocked may go on, FD_CONNECT
// when a connect completes (with its error), FD_CLOSE when the peer closed or reset the
// connection. As with the socket library's own service an event is posted once and re-enabled by
// the call that consumes it: FD_READ by WsaRecv / WsaRecvFrom (posted again while data remains), FD_WRITE
// by a WsaSend that would block. Events come from a QSocketNotifier in the calling thread, which
// must be the thread that owns the window.
//
// Errors use the socket library's numbering (WSAEWOULDBLOCK 10035 ...) through WSAGetLastError.
#include "platform/KzTypes.h"

#include <sys/socket.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;

inline constexpr LPARAM WSAMAKESELECTREPLY(unsigned event, unsigned error)
{
    return LPARAM((event & 0xFFFF) | ((error & 0xFFFF) << 16));
}
inline constexpr unsigned WSAGETSELECTEVENT(LPARAM l) { return unsigned(l) & 0xFFFF; }
inline constexpr unsigned WSAGETSELECTERROR(LPARAM l) { return (unsigned(l) >> 16) & 0xFFFF; }

namespace kz {

// The socket library's number for an errno value (unknown values map to WSAEINVAL).
int WSAErrorFromErrno(int err);
// The last socket error of the calling thread.
int WSAGetLastError();
void WSASetLastError(int error);

// Start-up and clean-up are counted per process; they never fail here.
int WSAStartup(u16 version);
int WSACleanup();
int WSAStartupCount();

// Registers (or with events 0 cancels) the notifications of a socket. 0 or SOCKET_ERROR.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

// The socket calls that consume or re-enable events. Each returns what the POSIX call returns
// and sets the last error on failure.
int WsaConnect(SOCKET s, const sockaddr* address, socklen_t length);
int WsaRecv(SOCKET s, void* buffer, int length, int flags);
int WsaRecvFrom(SOCKET s, void* buffer, int length, int flags, sockaddr* from, socklen_t* fromLength);
int WsaSend(SOCKET s, const void* buffer, int length, int flags);
// Receives up to `count` datagrams in one call, as many as wait: datagram i goes to
// buffers + i * stride (at most `stride` bytes) and its length to lengths[i]. The number
// received, or SOCKET_ERROR (WSAEWOULDBLOCK when none waits). Re-enables FD_READ as
// WsaRecvFrom does. At most kMaxDatagramsAtOnce are taken a call.
inline constexpr int kMaxDatagramsAtOnce = 64;
int WsaRecvDatagrams(SOCKET s, unsigned char* buffers, int stride, int count, int* lengths);
// Cancels the notifications and closes the socket.
int CloseSocket(SOCKET s);

// Sockets with notifications registered (tests check that transports leave none behind).
int AsyncSelectCount();

} // namespace kz
