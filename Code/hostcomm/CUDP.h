#pragma once
// The broadcast transport of a market whose broadcast circuit is UDP multicast: joins the
// group on the local interface, accepts the datagrams of its window's stream ids and unpacks
// them. It never sends and never reports a loss; silence shows as idle ticks.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostcomm/CNetworkProtocol.h"
#include "platform/KzAsyncSelect.h"

// The port the socket listens on, as numbered on the network, for a configured port text: the
// configured number goes into the address without conversion to network byte order, so its two
// bytes arrive exchanged (10281 = 0x2829 listens on 0x2928 = 10536). Configurations in use
// are written for that, so the rule stays.
uint16_t UdpListenPort(const char* configuredPort);

class CUDP : public CNetworkProtocol
{
public:
    // Datagrams read in one turn of the worker's message loop before the rest waits for the
    // next turn (other messages and timers of the thread run between two turns), and read a
    // system call at once. A turn per handful of datagrams cost more than the datagrams at
    // the market's open.
    static constexpr int kMaxDatagramsPerEvent = 256;
    static constexpr int kDatagramsAtOnce = 32;
    // While the feed is steady (a turn began within kSteadyGap of the last), a turn that has
    // emptied the socket waits kGatherDelay once and reads what came meanwhile in the same turn:
    // a wake-up of this thread and of each receiver for a run of datagrams, not for every one
    // or two. Nothing waits longer than that for it.
    static constexpr std::chrono::microseconds kGatherDelay{1000};
    static constexpr std::chrono::microseconds kSteadyGap{3000};
    static constexpr unsigned kIdleMilliseconds = 45000;
    // The socket's receive buffer. At the market's open every security changes in the same
    // second: 32 KB holds about 30 datagrams here (the kernel counts each one's bookkeeping against
    // the buffer), a few milliseconds of the feed, and the kernel drops what does not fit while
    // the broadcast thread waits for the processor. 4 MB holds a few thousand datagrams, a
    // fifth of a second of the busiest feed; the kernel still caps it at net.core.rmem_max.
    static constexpr int kReceiveBufferBytes = 4 << 20;

    // streamList: {count, id, id ...}, each id one signed byte.
    CUDP(NetworkProtocolOwner* owner, const char* groupAddress, const char* port, const uint8_t* streamList,
         const char* localAddress);
    ~CUDP() override;

    int Init() override;
    intptr_t Open() override;
    void Close() override;
    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam) override;
    int IsConnected() override { return m_socket != INVALID_SOCKET ? 1 : 0; }
    void SetCallParameters(const char*, const char*, const char*, const char*) override {}
    void Receive();

    SOCKET Socket() const { return m_socket; }

private:
    HWND m_hOwner = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_strGroup;
    std::string m_strPort;
    std::string m_strLocalAddress;
    std::vector<int8_t> m_streamIds;
    int m_nStartups = 0;
    // The receive buffers of one read, kDatagramsAtOnce datagrams of kMaxDatagram bytes.
    std::vector<uint8_t> m_Datagrams;
    std::chrono::steady_clock::time_point m_lastTurn{};
};
