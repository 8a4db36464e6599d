#pragma once
// Layout of a host message (38-byte header + body) and its wire form, and the conversions the
// transports apply when a message leaves or arrives. Pure code: the test host and the fuzz
// targets use it too.
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/HostBytes.h"

#include <cstddef>
#include <cstdint>

namespace hostmsg {

// Header offsets (from the first header byte, internal form).
constexpr int kOffReserved = 0;
constexpr int kOffLogTime = 2;
constexpr int kOffAlpha = 6;
constexpr int kOffTransactionCode = 8;
constexpr int kOffErrorCode = 10;
constexpr int kOffTimeStamp = 12;
constexpr int kOffSequence = 20;
constexpr int kOffMessageLength = 36;
constexpr int kOffBody = 38;
constexpr int kHeaderSize = 38;

// Two bytes precede the header on the wire; the wire length field counts them.
constexpr int kWireLead = 2;
constexpr int kMinWireMessage = kWireLead + kHeaderSize;  // 40

// Big-endian field access at a place the caller has checked; ByteReader and ByteWriter
// (ByteReader.h, ByteWriter.h) check for themselves.
inline uint16_t GetU16BE(const uint8_t* p) { return LoadBE<uint16_t>(p); }
inline uint32_t GetU32BE(const uint8_t* p) { return LoadBE<uint32_t>(p); }
inline void PutU16BE(uint8_t* p, uint16_t v) { StoreBE(p, v); }
inline void PutU32BE(uint8_t* p, uint32_t v) { StoreBE(p, v); }

// Processor-order access to a header field of an internal message.
int16_t GetTransactionCode(const uint8_t* message);
int16_t GetMessageLength(const uint8_t* message);
int16_t GetErrorCode(const uint8_t* message);
uint32_t GetLogTime(const uint8_t* message);
void SetTransactionCode(uint8_t* message, int16_t code);
void SetMessageLength(uint8_t* message, int16_t length);
void SetErrorCode(uint8_t* message, int16_t code);
void SetLogTime(uint8_t* message, uint32_t logTime);

// Reverses in place the bytes of the four numeric header fields (log time at 2, transaction
// code at 8, error code at 10, length at 36); the same call converts either way.
void SwapHeaderBytes(uint8_t* message);
void SwapBroadcastHeaderBytes(uint8_t* message);

// Local time of day for the send stamp (kz::Clocks); hundredths = milliseconds / 10.
void GetLocalClockParts(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths);

// Builds the wire form of an internal request of n bytes into wire (n + 2 bytes): two zero
// bytes, the header with length + 2 converted to big-endian and the send time stamped into
// the time-stamp area (whatever the sender wrote there is lost), then the body.
// Returns false (nothing written) when n is shorter than the header.
bool PrepareRequestWire(const uint8_t* message, size_t n, uint8_t* wire);

// Checks a received interactive wire message of S bytes: the big-endian length field at wire
// offset 38 must equal S. On success the field is rewritten as S - 2, the header after the two
// leading bytes is converted to processor order and true is returned: the internal message
// starts at wire + 2 and is S - 2 bytes long. On failure the wire bytes keep their length field
// reduced by 2 (as the receive steps prescribe) and headerLength receives the field's value.
struct ReplyCheck
{
    bool ok = false;
    int16_t transactionCode = 0;  // processor order
    int headerLength = 0;         // wire length field as received
};
ReplyCheck CheckInteractiveReply(uint8_t* wire, size_t S);

} // namespace hostmsg
