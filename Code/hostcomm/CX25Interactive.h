#pragma once
// The interactive channel over an X.25 virtual circuit: sends requests and receives replies, one
// message per data packet.
#include "hostcomm/CX25.h"

#include <deque>
#include <utility>

class CX25Interactive : public CX25
{
public:
    static constexpr int kReceiveBufferSize = 512;
    using CX25::CX25;
    ~CX25Interactive() override;

    void Close() override;
    void Send(u16 length, HGLOBAL block) override;
    LRESULT OnCallEnded() override;

    int m_bSendPending = 0;

protected:
    void OnCallCompleted() override;
    void OnDataReceived(u8* data, int length) override;
    u32 ReceiveBufferSize() const override { return kReceiveBufferSize; }

private:
    void SendNow(u16 length, HGLOBAL block);
    void DropKeptRequests();
    std::deque<std::pair<u16, HGLOBAL>> m_keptRequests;
};
