#pragma once
// The broadcast channel over an X.25 virtual circuit: receives broadcast buffers.
#include "hostcomm/CX25.h"

class CX25Broadcast : public CX25
{
public:
    static constexpr int kReceiveBufferSize = 1024;
    static constexpr unsigned kIdleMilliseconds = 45000;
    using CX25::CX25;

    void Close() override;
    void Send(u16 length, HGLOBAL block) override;
    LRESULT OnCallEnded() override;

protected:
    void OnCallCompleted() override;
    void OnDataReceived(u8* data, int length) override;
    u32 ReceiveBufferSize() const override { return kReceiveBufferSize; }
};
