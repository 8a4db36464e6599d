#include "hostcomm/HostMessage.h"
#include "platform/KzClocks.h"

#include <cstring>
#include <utility>

namespace hostmsg {

namespace {

void Reverse(uint8_t* p, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        std::swap(p[i], p[j]);
}

// Header fields of the internal form are in processor order: the transports convert them as
// a message leaves or arrives, the body is never converted.
template <typename T>
T GetNative(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void PutNative(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

int16_t GetTransactionCode(const uint8_t* message) { return GetNative<int16_t>(message + kOffTransactionCode); }
int16_t GetMessageLength(const uint8_t* message) { return GetNative<int16_t>(message + kOffMessageLength); }
int16_t GetErrorCode(const uint8_t* message) { return GetNative<int16_t>(message + kOffErrorCode); }
uint32_t GetLogTime(const uint8_t* message) { return GetNative<uint32_t>(message + kOffLogTime); }
void SetTransactionCode(uint8_t* message, int16_t code) { PutNative(message + kOffTransactionCode, code); }
void SetMessageLength(uint8_t* message, int16_t length) { PutNative(message + kOffMessageLength, length); }
void SetErrorCode(uint8_t* message, int16_t code) { PutNative(message + kOffErrorCode, code); }
void SetLogTime(uint8_t* message, uint32_t logTime) { PutNative(message + kOffLogTime, logTime); }

void SwapHeaderBytes(uint8_t* message)
{
    Reverse(message + kOffLogTime, 4);
    Reverse(message + kOffTransactionCode, 2);
    Reverse(message + kOffErrorCode, 2);
    Reverse(message + kOffMessageLength, 2);
}

void SwapBroadcastHeaderBytes(uint8_t* message) { SwapHeaderBytes(message); }

void GetLocalClockParts(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths)
{
    const kz::TimeOfDay now = kz::LocalTimeOfDay();
    hour = uint8_t(now.hour);
    minute = uint8_t(now.minute);
    second = uint8_t(now.second);
    hundredths = uint8_t(now.hundredths);
}

bool PrepareRequestWire(const uint8_t* message, size_t n, uint8_t* wire)
{
    if (n < size_t(kHeaderSize))
        return false;
    wire[0] = 0;
    wire[1] = 0;
    uint8_t* header = wire + kWireLead;
    std::memcpy(header, message, n);
    SetMessageLength(header, int16_t(GetMessageLength(header) + 2));
    SwapHeaderBytes(header);
    uint8_t hour, minute, second, hundredths;
    GetLocalClockParts(hour, minute, second, hundredths);
    std::memset(header + kOffTimeStamp, 0, kOffMessageLength - kOffTimeStamp);
    header[13] = hour;
    header[15] = minute;
    header[17] = second;
    header[19] = hundredths;
    return true;
}

ReplyCheck CheckInteractiveReply(uint8_t* wire, size_t S)
{
    ReplyCheck result;
    if (S < size_t(kMinWireMessage))
        return result;
    ByteReader in(wire, S);
    const int L = in.U16(kWireLead + kOffMessageLength);
    result.headerLength = L;
    result.transactionCode = in.I16(kWireLead + kOffTransactionCode);
    ByteWriter(wire, S).U16(kWireLead + kOffMessageLength, uint16_t(L - 2));
    if (size_t(L) != S)
        return result;
    SwapHeaderBytes(wire + kWireLead);
    result.ok = true;
    return result;
}

} // namespace hostmsg
