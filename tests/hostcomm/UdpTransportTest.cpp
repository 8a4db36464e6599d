// The UDP multicast receiver against datagrams of the test host on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "hostcomm/CUDP.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "DemoExchange.h"
#include "support/HostLink.h"
#include "support/HostMessages.h"
#include "TestOwner.h"
#include "hostcomm/TransactionCodes.h"

namespace kzt_udp_transport_test {

namespace {

using Bytes = std::vector<uint8_t>;
using testhost::BroadcastPacket;
using testhost::TestHost;

constexpr const char* kGroup = "239.255.77.7";

class UdpTransportTest : public ::testing::Test
{
protected:
    LogCapture capture;
    TestHost host{1};
    TestOwner owner;
    std::unique_ptr<CUDP> udp;
    uint16_t port = 0;

    void Open(std::initializer_list<uint8_t> streams)
    {
        ASSERT_TRUE(host.Start());
        host.SetBroadcastGroup(kGroup);
        port = testhost::FreeUdpPort();
        // The configured text is the listening port with its bytes exchanged.
        const std::string configured = std::to_string(UdpListenPort(std::to_string(port).c_str()));
        ASSERT_EQ(UdpListenPort(configured.c_str()), port);
        Bytes list = {uint8_t(streams.size())};
        list.insert(list.end(), streams.begin(), streams.end());
        udp = std::make_unique<CUDP>(&owner, kGroup, configured.c_str(), list.data(), "127.0.0.1");
        owner.protocol = udp.get();
        ASSERT_EQ(udp->Init(), 1);
        ASSERT_NE(udp->Open(), 0);
    }

    // A second member of the group on the transport's port: the system hands each datagram to
    // both in the order sent, so once the witness holds a marker sent last, every datagram sent
    // before it waits in the transport's socket too.
    int witness = -1;

    void OpenWitness()
    {
        witness = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(witness, 0);
        int on = 1;
        ASSERT_EQ(::setsockopt(witness, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
        // Room for as many as the transport keeps.
        int size = CUDP::kReceiveBufferBytes;
        ::setsockopt(witness, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = inet_addr(kGroup);
        ASSERT_EQ(::bind(witness, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = inet_addr(kGroup);
        membership.imr_interface.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(::setsockopt(witness, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership), 0);
    }

    // Sends a datagram of a stream the transport ignores and waits until the witness has it.
    bool SentDatagramsWaiting()
    {
        constexpr uint8_t kMarkerStream = 9;
        if (!host.SendDatagram(TestHost::BuildDatagram(kMarkerStream, {{kztest::Filled(TC_BCAST_7211, 60, 9), false}}), port))
            return false;
        timeval wait{60, 0};
        ::setsockopt(witness, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        uint8_t first = 0;
        static uint8_t rest[65536];
        for (;;) {
            iovec parts[2] = {{&first, 1}, {rest, sizeof rest}};
            msghdr m{};
            m.msg_iov = parts;
            m.msg_iovlen = 2;
            const ssize_t n = ::recvmsg(witness, &m, 0);
            if (n < 0)
                return false;
            if (n > 0 && first == kMarkerStream)
                return true;
        }
    }

    // Whether a datagram waits in the transport's socket, left unread.
    bool DatagramWaiting() const
    {
        char byte;
        return recv(int(udp->Socket()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    }

    void TearDown() override
    {
        if (witness >= 0)
            ::close(witness);
        if (udp)
            udp->Close();
        udp.reset();
        owner.protocol = nullptr;
        kz::PumpMessages();
        EXPECT_EQ(kz::AsyncSelectCount(), 0);
    }
};

TEST_F(UdpTransportTest, DatagramsOfTheWindowsStreamsAreUnpackedAndDeliveredWithTheirStreamId)
{
    Open({4, 7});
    EXPECT_EQ(owner.idleTimerStarts, 1);
    EXPECT_EQ(owner.idleMilliseconds, 45000u);
    EXPECT_EQ(udp->m_bDataSeen, 0);
    ASSERT_TRUE(host.SendDatagram(
        TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 200, 1), true},
                                    {kztest::Filled(TC_BCAST_INDICES, 60, 2), false}}),
        port));
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(9, {{kztest::Filled(TC_BCAST_7211, 60, 3), false}}), port));
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(7, {{kztest::Filled(TC_BCAST_ONLY_MBP, 300, 4), true}}), port));
    // Loopback keeps the order sent: once stream 7's datagram is in, stream 9's was read before it.
    ASSERT_TRUE(kz::PumpUntil([&] { return !owner.delivered.empty() && owner.delivered.back().streamId == 7; }, 60000))
        << owner.delivered.size();
    ASSERT_EQ(owner.delivered.size(), 3u) << "the foreign stream 9 is ignored";
    EXPECT_EQ(owner.delivered[0].code(), TC_BCAST_MW_UPDATE);
    EXPECT_EQ(owner.delivered[0].streamId, 4);
    EXPECT_EQ(owner.delivered[0].size, 200);
    EXPECT_EQ(owner.delivered[1].code(), TC_BCAST_INDICES);
    EXPECT_EQ(owner.delivered[2].code(), TC_BCAST_ONLY_MBP);
    EXPECT_EQ(owner.delivered[2].streamId, 7);
    EXPECT_EQ(owner.delivered[2].message[100], 4);
    EXPECT_EQ(udp->m_bDataSeen, 1);
}

TEST_F(UdpTransportTest, ForeignStreamDoesNotCountAsData)
{
    Open({4});
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(7, {{kztest::Filled(TC_BCAST_7211, 60, 3), false}}), port));
    // Read once the socket's event came and the datagram has left its buffer.
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.events > 0 && !DatagramWaiting(); }, 60000));
    EXPECT_TRUE(owner.delivered.empty());
    EXPECT_EQ(udp->m_bDataSeen, 0);
}

// One notification reads what waits, up to a turn's worth, then leaves the rest to a later turn
// of the loop; nothing is lost or reordered across turns.
TEST_F(UdpTransportTest, ATurnReadsUpToItsLimitThenTheRestInALaterTurn)
{
    Open({4});
    OpenWitness();
    const int total = CUDP::kMaxDatagramsPerEvent + 10;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(host.SendDatagram(
                        TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 60 + 2 * (i >> 8), uint8_t(i)), i % 3 == 0}}),
                        port));
    // All of them arrive before the receiver looks.
    ASSERT_TRUE(SentDatagramsWaiting());
    udp->OnSocketEvent(WPARAM(udp->Socket()), FD_READ);
    EXPECT_EQ(owner.delivered.size(), size_t(CUDP::kMaxDatagramsPerEvent));
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.delivered.size() == size_t(total); }, 60000)) << owner.delivered.size();
    EXPECT_GE(owner.udpReposts, 1);
    for (int i = 0; i < total; ++i) {
        EXPECT_EQ(owner.delivered[size_t(i)].message[40], uint8_t(i)) << i;
        EXPECT_EQ(owner.delivered[size_t(i)].size - owner.delivered[0].size, 2 * (i >> 8)) << i;
    }
}

// An empty datagram ends the turn without a new one, but the datagrams read with it in the same
// call are delivered, in order; the next event reads on.
TEST_F(UdpTransportTest, AnEmptyDatagramEndsTheTurnAndLosesNothingReadWithIt)
{
    Open({4});
    OpenWitness();
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            ASSERT_TRUE(host.SendDatagram(Bytes{}, port));
        ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 60, uint8_t(i)), false}}),
                                      port));
    }
    ASSERT_TRUE(SentDatagramsWaiting());
    udp->OnSocketEvent(WPARAM(udp->Socket()), FD_READ);
    EXPECT_EQ(owner.udpReposts, 0);
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.delivered.size() == 6; }, 60000)) << owner.delivered.size();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(owner.delivered[size_t(i)].message[40], uint8_t(i));
}

TEST_F(UdpTransportTest, ABusyReceiverLeavesTheDatagramsInTheSocketUntilItHasCaughtUp)
{
    Open({4});
    owner.busy = true;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 60, uint8_t(i)), i % 2 == 0}}),
                                      port));
    ASSERT_TRUE(kz::PumpUntil([&] { return DatagramWaiting(); }, 60000));
    udp->OnSocketEvent(WPARAM(udp->Socket()), FD_READ);
    // Each look while the receivers lag posts the next: a few of them have passed by then.
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.udpReposts >= 3; }, 60000)) << "the transport looks again later";
    EXPECT_TRUE(owner.delivered.empty()) << "nothing is read while the receivers lag";
    EXPECT_TRUE(DatagramWaiting());
    owner.busy = false;
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.delivered.size() == 20; }, 60000)) << owner.delivered.size();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(owner.delivered[size_t(i)].message[40], uint8_t(i)) << "in the order sent";
}

TEST_F(UdpTransportTest, LyingDatagramIsLoggedAndTheNextOneIsReadNormally)
{
    Open({4});
    testhost::DatagramLie lie;
    lie.lyingPacket = 1;
    lie.lengthDelta = 700;
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(4,
                                                          {{kztest::Filled(TC_BCAST_MW_UPDATE, 60, 1), false},
                                                           {kztest::Filled(TC_BCAST_INDICES, 300, 2), true},
                                                           {kztest::Filled(TC_BCAST_ONLY_MBP, 60, 3), false}},
                                                          lie),
                                  port));
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_7211, 60, 4), false}}), port));
    ASSERT_TRUE(kz::PumpUntil([&] { return owner.delivered.size() == 2; }, 60000));
    EXPECT_EQ(owner.delivered[0].code(), TC_BCAST_MW_UPDATE);
    EXPECT_EQ(owner.delivered[1].code(), TC_BCAST_7211);
    EXPECT_TRUE(capture.LoggedContaining("Broadcast buffer dropped"));
}

// A plain socket that sends on the loopback interface, as any program of the machine can.
class PlainSender
{
public:
    PlainSender()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        in_addr loopback{};
        loopback.s_addr = inet_addr("127.0.0.1");
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    }
    ~PlainSender() { ::close(m_fd); }
    bool SendTo(const char* address, uint16_t port, const Bytes& datagram) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = inet_addr(address);
        return ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               ssize_t(datagram.size());
    }
    // Another program's membership of `group` on the loopback interface.
    bool Join(const char* group) const
    {
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = inet_addr(group);
        membership.imr_interface.s_addr = inet_addr("127.0.0.1");
        return ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
    }

private:
    int m_fd = -1;
};

// The port takes only what is sent to the group: a datagram sent to the machine's own address,
// or to another group that another program joined, is not read.
TEST_F(UdpTransportTest, OnlyDatagramsSentToTheGroupAreRead)
{
    Open({4});
    PlainSender sender, otherProgram;
    ASSERT_TRUE(otherProgram.Join("239.255.77.8"));
    const auto datagram = [](uint8_t fill) {
        return TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 60, fill), false}});
    };
    ASSERT_TRUE(sender.SendTo("127.0.0.1", port, datagram(1)));
    ASSERT_TRUE(sender.SendTo("239.255.77.8", port, datagram(2)));
    ASSERT_TRUE(sender.SendTo(kGroup, port, datagram(3)));
    ASSERT_TRUE(kz::PumpUntil([&] { return !owner.delivered.empty(); }, 60000));
    kz::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(owner.delivered.size(), 1u);
    EXPECT_EQ(owner.delivered[0].message[40], 3) << "the group's datagram";
}

TEST_F(UdpTransportTest, SilentGroupDeliversNothing)
{
    Open({4});
    host.SetBroadcastSilent(true);
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(4, {{kztest::Filled(TC_BCAST_MW_UPDATE, 60, 1), false}}), port));
    kz::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(owner.delivered.empty());
    EXPECT_EQ(udp->m_bDataSeen, 0);
}

} // namespace

} // namespace kzt_udp_transport_test
