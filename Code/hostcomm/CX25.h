#pragma once
// A channel over an X.25 virtual circuit: CX25 places and clears the call and turns the
// adapter's completion events into calls of its handlers through a table indexed by completion
// kind and status; CX25Broadcast receives broadcast buffers, CX25Interactive sends requests and
// receives replies, one message per data packet.
#include <deque>
#include <string>
#include <utility>

#include "hostcomm/CNetworkProtocol.h"
#include "platform/KzX25.h"

class CX25 : public CNetworkProtocol
{
public:
    // Call data longer than this cannot be carried in the call's length field.
    static constexpr size_t kMaxCallData = 15;
    static constexpr int kMaxEventsPerTurn = 5;
    static constexpr int kEndOfRow = 0xAAAA;

    CX25(NetworkProtocolOwner* owner, const char* remote, const char* local, const char* callData,
         const char* serverName);
    ~CX25() override;

    int Init() override;
    intptr_t Open() override;
    void Close() override {}
    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam) override;
    int IsConnected() override { return m_nCircuitId != -1 ? 1 : 0; }
    int IsReady() override { return m_bReady != 0 ? 1 : 0; }
    void SetAddresses(const char* remote, const char* local, const char* callData) override;
    void SetCallParameters(const char* remote, const char* local, const char* callData,
                           const char* serverName) override;

    // A completed event of status 0: a call set up, a receive buffer wanted, a send done, or data
    // received (handed to OnDataReceived at most ReceiveBufferSize bytes); every event buffer
    // goes back.
    LRESULT Receive();
    virtual LRESULT OnCircuitDown();
    virtual LRESULT OnCircuitError();
    virtual LRESULT OnCallEnded();
    // Hands the circuit a receive buffer of ReceiveBufferSize bytes.
    void PostReceiveBuffer();

    using Handler = LRESULT (CX25::*)();
    struct DispatchEntry
    {
        Handler handler;
        int status;
    };
    // The handler for an event of this completion kind and status (null: the kind has no row).
    static Handler FindHandler(int completionKind, int status);

    i32 CircuitId() const { return m_nCircuitId; }
    const kz::x25::EventRecord& LastEvent() const { return m_event; }

protected:
    virtual void OnCallCompleted() {}
    virtual void OnDataReceived(u8* /*data*/, int /*length*/) {}
    virtual u32 ReceiveBufferSize() const { return 0; }
    void GiveBackEventBuffer();
    void PostLinkLost();

    HWND m_hOwner = nullptr;
    i32 m_nCircuitId = -1;
    int m_bReady = 0;
    std::string m_strRemote, m_strLocal, m_strCallData, m_strServer;
    std::string m_strSavedRemote, m_strSavedLocal, m_strSavedCallData;
    kz::x25::CallBlock m_callBlock{};
    kz::x25::EventRecord m_event;
    LRESULT m_lResult = 0;
};
