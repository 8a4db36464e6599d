// Throughput of the two channels' protocol work on loopback, each beside the same socket loop
// without that work:
//  - interactive frames: wire form + frame + MD5 + send + receive + sequence/MD5 checks,
//    against plain TCP send/receive of frames of the same size;
//  - broadcast packets: datagram receive + LZO1Z expansion + unpacking, against plain UDP
//    send/receive of datagrams of the same size.
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"
#include "TcpPair.h"
#include "UdpPair.h"
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/CTCPInteractiveHelper.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "TestHost.h"
#include "hostcomm/TransactionCodes.h"

namespace {

// The application log's lines go nowhere while measuring.
struct DroppedLog : kz::AppLog {
    void Write(const QString&) override {}
    kz::Installed<kz::AppLog> installed{this};
};

using Bytes = std::vector<uint8_t>;
using testhost::TestHost;

using kzbench::TcpPair;

// A TCPFrameLink over one connected socket: Recv and SendRaw pass straight to recv and send and
// return their byte counts; LastError is always 0 and the window, dialog and notification hooks do
// nothing, so only the helper's own framing and checks are timed.
class SocketLink : public TCPFrameLink
{
public:
    explicit SocketLink(int fd) : m_fd(fd) {}
    int Recv(uint8_t* buffer, int length) override { return int(::recv(m_fd, buffer, size_t(length), 0)); }
    int SendRaw(const uint8_t* buffer, int length) override
    {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        return int(::send(m_fd, buffer, size_t(length), MSG_NOSIGNAL));
    }
    int LastError() const override { return 0; }
    void WantWriteNotification(bool) override {}
    void SendPendingRequest() override {}
    void PublishInvitation(int) override {}
    void ShowCreditDialog(bool) override {}

private:
    int m_fd;
};

// TCP may hand a frame over in pieces, so recv is repeated until n bytes arrive; on an error or a
// closed peer it returns quietly with the rest unread.
void ReadExactly(int fd, uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0)
            return;
        p += r;
        n -= size_t(r);
    }
}

void BM_InteractiveFrames(benchmark::State& state)
{
    kz::MessageBoxRecorder quiet; // log lines and notices go nowhere while measuring
    DroppedLog dropped;
    const int length = int(state.range(0));
    TcpPair pair;
    SocketLink senderLink(pair.a), receiverLink(pair.b);
    CTCPInteractiveHelper sender(senderLink), receiver(receiverLink);
    Bytes request = TestHost::MakeMessage(TC_SIGN_ON_REQUEST, length);
    // The wire form is two bytes longer than the request, and the receiver must report exactly
    // this size.
    Bytes wire(request.size() + 2);
    uint8_t out[1024];
    uint32_t grants = 0;
    // The host side grants sending: an invitation frame with 30000 big-endian at offset 38 and a
    // rising sequence number goes out on pair.b, and the sender reads it.
    auto grant = [&] {
        Bytes invitation = TestHost::MakeMessage(TC_INVITATION, 40);
        hostmsg::PutU16BE(invitation.data() + 38, 30000);
        const Bytes frame = TestHost::Frame(TestHost::ToWire(invitation), ++grants);
        ::send(pair.b, frame.data(), frame.size(), MSG_NOSIGNAL);
        int n = 0;
        sender.ReceiveFrame(out, n);
    };
    grant();
    for (auto _ : state) {
        // Invitations are topped up whenever fewer than two remain, so a grant's cost falls inside
        // the timed loop on those iterations.
        if (sender.InvitationCount() < 2)
            grant();
        hostmsg::PrepareRequestWire(request.data(), request.size(), wire.data());
        sender.BuildFrame(wire.data(), int(wire.size()));
        int n = 0;
        // ReceiveFrame returns 2 while the frame is still incomplete; any other result ends the
        // wait.
        while (receiver.ReceiveFrame(out, n) == 2) {
        }
        if (n != int(wire.size()) || !hostmsg::CheckInteractiveReply(out, size_t(n)).ok)
            state.SkipWithError("frame did not come through");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    // Each frame counts as its wire size plus 22, the same 22 that BM_PlainTcpLoop adds. For
    // example, a 38-byte request gives 40 + 22 = 62 bytes here and 38 + 2 + 22 = 62 bytes there,
    // so the two byte rates compare.
    state.SetBytesProcessed(state.iterations() * int64_t(wire.size() + 22));
}
BENCHMARK(BM_InteractiveFrames)->Arg(38)->Arg(200)->Arg(900);

void BM_PlainTcpLoop(benchmark::State& state)
{
    const size_t frameSize = size_t(state.range(0)) + 2 + 22;
    TcpPair pair;
    // The payload's contents do not matter here: only its size matches the framed run.
    Bytes frame(frameSize, 0x55), in(frameSize);
    for (auto _ : state) {
        ::send(pair.a, frame.data(), frame.size(), MSG_NOSIGNAL);
        ReadExactly(pair.b, in.data(), in.size());
        benchmark::DoNotOptimize(in.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(frameSize));
}
BENCHMARK(BM_PlainTcpLoop)->Arg(38)->Arg(200)->Arg(900);

using kzbench::UdpPair;

// Four packets per datagram: market-watch style messages, compressed or not.
Bytes Datagram(bool compress)
{
    std::vector<testhost::BroadcastPacket> packets;
    for (int i = 0; i < 4; ++i) {
        // Compressed messages are 400 bytes and plain ones 200. Past byte 38 the bytes run in
        // blocks of 16 equal values, shifted by the packet's index.
        Bytes m = TestHost::MakeMessage(TC_BCAST_MW_UPDATE, compress ? 400 : 200);
        for (size_t j = 38; j < m.size(); ++j)
            m[j] = uint8_t((j / 16) + i);
        packets.push_back({m, compress});
    }
    return TestHost::BuildDatagram(4, packets);
}

void BM_BroadcastPackets(benchmark::State& state)
{
    DroppedLog dropped;
    const bool compress = state.range(0) != 0;
    UdpPair pair;
    const Bytes datagram = Datagram(compress);
    uint8_t buffer[broadcast::kMaxDatagram];
    int64_t delivered = 0;
    for (auto _ : state) {
        ::sendto(pair.tx, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&pair.to), sizeof pair.to);
        const ssize_t n = ::recv(pair.rx, buffer, sizeof buffer, 0);
        // Items are the messages the callback receives, not the iterations, so a datagram that
        // unpacks fewer than four messages lowers the rate.
        const auto r = broadcast::UnpackBroadcastBuffer(buffer, int(n), [&](uint8_t* m, int len) {
            benchmark::DoNotOptimize(m);
            ++delivered;
        });
        // Any result short of Complete marks the whole run as failed.
        if (r.status != broadcast::UnpackStatus::Complete)
            state.SkipWithError("datagram did not unpack");
    }
    state.SetItemsProcessed(delivered);
    state.counters["datagram_bytes"] = double(datagram.size());
}
BENCHMARK(BM_BroadcastPackets)->ArgName("lzo")->Arg(0)->Arg(1);

void BM_PlainUdpLoop(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    UdpPair pair;
    const Bytes datagram = Datagram(compress);
    uint8_t buffer[broadcast::kMaxDatagram];
    for (auto _ : state) {
        ::sendto(pair.tx, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&pair.to), sizeof pair.to);
        // Only the send and receive are timed here, with no expansion or unpacking.
        benchmark::DoNotOptimize(::recv(pair.rx, buffer, sizeof buffer, 0));
    }
    // Items are packets, four per datagram, to compare with the unpacking run.
    state.SetItemsProcessed(state.iterations() * 4);
}
// Both loops run the same datagram, plain and compressed, so their difference is the cost of
// expanding and unpacking.
BENCHMARK(BM_PlainUdpLoop)->ArgName("lzo")->Arg(0)->Arg(1);

} // namespace
