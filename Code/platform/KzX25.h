#pragma once
// The X.25 adapter library: virtual calls placed and cleared, receive buffers posted, data
// sent, and every completion reported as an event that the program reads on a window message.
// Calls travel over TCP with XOT framing (RFC 1613): each X.25 packet is preceded by a 4-byte
// header {version 0, length}, one virtual circuit per TCP connection, logical channel 1.
//
// Completion kinds and statuses, as the transports read them:
//   kind 0 (call outcome):      status 0 connected; 10 the remote cleared instead of
//                               accepting; 9 the XOT gateway could not be reached.
//   kind 1 (buffer wanted):     status 0: data arrived and no receive buffer is posted; the
//                               data waits here until one is.
//   kind 3 (send completed):    status 0: the sent buffer comes back in the event.
//   kind 7 (data received):     status 0 with the buffer and data length; with a posted buffer
//                               the end of the call is reported here too: 10 cleared by the
//                               remote, 20 the link to the gateway broke (buffer back, length 0).
//   kind 8 (call ended):        without a posted buffer: 20 cleared by the remote, 144 link broke.
// Each event posts the notification message given to Start, wParam = circuit id, to the window
// given with the call; ReadEvent(circuit id) takes the events in order. Posted receive buffers
// belong to the library until they come back in an event; buffers still posted when a call
// ends are given back by the library itself.
#include "platform/KzTypes.h"

#include <cstddef>
#include <string>

namespace kz::x25 {

struct CallBlock
{
    u32 length;      // call-data bytes that follow (at most 15 are used)
    u8 data[148];
};
static_assert(sizeof(CallBlock) == 152);

struct ServerBlock
{
    u32 length;
    char name[64];   // "host:port" of the XOT gateway
};

struct CallDataBlock
{
    u32 length;
    u8 data[16];
};

struct ClearData
{
    u32 length;
    u8 data[16];
};

struct EventRecord
{
    u32 dataLength = 0;
    u8* buffer = nullptr;
    i32 circuitId = -1;
    i32 completionKind = -1;
    i32 status = 0;
};

inline constexpr int kKindCallCompleted = 0;
inline constexpr int kKindBufferWanted = 1;
inline constexpr int kKindSendCompleted = 3;
inline constexpr int kKindDataReceived = 7;
inline constexpr int kKindCallEnded = 8;

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusGatewayUnreachable = 9;
inline constexpr int kStatusCleared = 10;
inline constexpr int kStatusLinkDown = 20;
inline constexpr int kStatusLinkBroken = 144;

// LastError values. 0xFF, 0x109 and 0x10A are quiet: nothing left to read, or an event key of
// a call that is already gone.
inline constexpr int kErrNoEvent = 0xFF;
inline constexpr int kErrNotStarted = 0x101;
inline constexpr int kErrBadBuffer = 0x103;
inline constexpr int kErrNotConnected = 0x104;
inline constexpr int kErrBadParameter = 0x105;
inline constexpr int kErrNoMemory = 0x106;
inline constexpr int kErrCircuitGone = 0x109;
inline constexpr int kErrUnknownCircuit = 0x10A;

// Starts the library; notifyMessage is posted for every event. 0 = started.
int Start(int flag, UINT notifyMessage);
// Places a call to the remote address through the default XOT gateway. -1 when it could not be
// placed; otherwise circuitId is set and the outcome follows as a kind-0 event.
int PlaceCall(const char* remote, const char* local, const CallBlock* callBlock, int facility, int reserved,
              i32* circuitId, HWND hwnd);
// The same through the gateway named by the server block ("host:port").
int PlaceCallViaServer(i32* circuitId, int reserved, const int* facility, int reserved2, int reserved3,
                       const CallDataBlock* callData, const ServerBlock* server, const char* remote,
                       const char* local, HWND hwnd);
// Takes the next event of the circuit: 0 read, -1 none or error (see LastError).
int ReadEvent(WPARAM key, int reserved, EventRecord* record);
int LastError();
// Describes the last error into a work buffer.
void ErrorDetail(char* work, std::size_t size);
// Clears the call; its pending events are dropped and no more are reported.
int ClearCall(i32 circuitId, const ClearData* clearData, int reserved, HWND hwnd);
// A library buffer of size bytes, or null.
u8* AllocateBuffer(int size);
// Hands a buffer over for the next data of the circuit. -1 on failure (the buffer stays the
// caller's).
int PostReceive(i32 circuitId, u8* buffer, int size, int reserved, HWND hwnd);
// Sends length bytes as one data packet. 0 = accepted: the buffer comes back in a kind-3 event.
int SendData(i32 circuitId, u8* buffer, int length, int reserved, HWND hwnd);
// Gives a buffer back. Non-zero when it is not a live library buffer.
int FreeBuffer(u8* buffer);

// The gateway calls go to without a server name (default 127.0.0.1:1998).
void SetDefaultGateway(const std::string& host, u16 port);
// Tests: buffers not yet given back, calls still open, and a start-up that fails.
long long LiveBufferCount();
int OpenCallCount();
void SetFailStart(bool fail);

} // namespace kz::x25
