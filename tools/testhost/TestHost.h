#pragma once
// The exchange's side of both channels, for tests and manual runs: the interactive channel of
// each market over TCP frames and over XOT, and the broadcast channel as UDP multicast on
// loopback. It checks and records every request, grants send credit with invitations, answers
// through a handler table keyed by transaction code, and injects the faults tests ask for.
// It shares only the wire definitions with the terminal (header layout, codes, MD5).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testhost {

using Bytes = std::vector<uint8_t>;

// A request as the host received it.
struct ReceivedRequest
{
    int market = 0;
    bool viaXot = false;
    Bytes frame;      // the whole TCP frame (empty for XOT)
    Bytes wire;       // the wire message: two leading bytes, header, body
    Bytes message;    // internal form: header in processor order, length field = wire length - 2
    uint32_t sequence = 0;
    int16_t code = 0;
    bool lengthOk = false;    // frame length and wire length field agree with what arrived
    bool sequenceOk = false;  // the next number of this connection
    bool checksumOk = false;  // MD5 of the wire message
};

// What to do to the next frame or packet the host sends on a market's interactive channel.
enum class Fault
{
    None,
    BadChecksum,    // one digest byte wrong
    WrongSequence,  // a number skipped
    CutFrame,       // the first half is sent, then the connection is closed
};

// A lie told by a datagram (applied by BuildDatagram).
struct DatagramLie
{
    int packetCountDelta = 0;     // added to the packet count
    int lyingPacket = -1;         // index of the packet whose length field lies
    int lengthDelta = 0;          // added to that packet's compressed length, or to the wire
                                  // length field of a plain packet
};

struct BroadcastPacket
{
    Bytes message;  // internal form
    bool compress = false;
};

class TestHost
{
public:
    // Answers to a request: internal messages sent back in order.
    using Handler = std::function<std::vector<Bytes>(const ReceivedRequest&)>;
    // A long answer made while it is sent: each call gives the next message, false after the
    // last. The host asks for more only as the connection takes what it has (anything else
    // sent meanwhile on that connection follows the answer, as it would follow a whole one).
    using ReplySource = std::function<bool(Bytes&)>;
    using StreamHandler = std::function<ReplySource(const ReceivedRequest&)>;

    explicit TestHost(int markets = 2);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Listens on 127.0.0.1 (ports chosen by the system). False when a socket could not be made.
    bool Start();
    void Stop();

    uint16_t InteractivePort(int market) const;
    uint16_t XotPort(int market) const;

    // Credit: invitations sent when a connection opens and after each accepted request
    // (0 = none).
    void SetInvitationPolicy(int market, uint16_t onConnect, uint16_t afterEachRequest);
    void SendInvitation(int market, uint16_t count);

    // Replies. Sent on the market's TCP connection, or on its XOT call when there is no TCP one.
    void SetHandler(int16_t code, Handler handler);
    void SetStreamHandler(int16_t code, StreamHandler handler);
    // A slow host: every handler's answers leave this long after the request (0: at once).
    void SetReplyDelay(int delayMs);
    void SendMessage(int market, const Bytes& message);
    // Sends a message's frame in two parts, the second after delayMs.
    void SendSplit(int market, const Bytes& message, size_t firstPart, int delayMs);
    // Raw bytes on the market's TCP connection.
    void SendRaw(int market, const Bytes& bytes);
    void InjectFault(int market, Fault fault);
    void CloseConnection(int market);

    // XOT: refuse calls instead of accepting them; clear the market's call.
    void SetRefuseCalls(bool refuse);
    void ClearCall(int market);
    // Raw data in one packet on the market's XOT call (a broadcast buffer, for instance).
    void SendCallData(int market, const Bytes& data);
    std::string LastCallData(int market) const;
    std::string LastCalledAddress(int market) const;
    Bytes LastClearUserData(int market) const;

    // What arrived, in order.
    std::vector<ReceivedRequest> Received(int market) const;
    bool WaitForReceived(int market, size_t count, int timeoutMs) const;
    bool IsConnected(int market, bool xot = false) const;
    bool WaitForConnection(int market, bool xot, int timeoutMs) const;
    bool WaitForDisconnect(int market, bool xot, int timeoutMs) const;
    int ConnectionCount(int market, bool xot = false) const;

    // Broadcast: datagrams to group:port on the loopback interface.
    void SetBroadcastGroup(const std::string& group);
    void SetBroadcastSilent(bool silent);
    bool SendDatagram(const Bytes& datagram, uint16_t port);
    static Bytes BuildDatagram(uint8_t streamId, const std::vector<BroadcastPacket>& packets,
                               const DatagramLie& lie = {});

    // Message helpers (internal form, header in processor order).
    static Bytes MakeMessage(int16_t code, int totalLength, int16_t errorCode = 0);
    static Bytes ToWire(const Bytes& message);
    static Bytes FromWire(const Bytes& wire);
    static Bytes Frame(const Bytes& wire, uint32_t sequence);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace testhost
