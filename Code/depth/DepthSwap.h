#pragma once
// Byte-order conversion of the market-by-price messages, in place and once per copy. The header
// stays as the network layer keeps it (big-endian, read through hostcomm/HostMessage.h); the
// body's numeric figures are reversed. Price levels, auction fields and the indicator word are
// left to their readers, which convert each field as they copy it.
//
// Received bytes are untrusted: each function converts only what lies wholly inside `length`.
#include <cstddef>
#include <cstdint>

namespace depth {

// One 1021 reply or one 7200/18701 broadcast of the market; the code at offset 8 chooses the
// layout. False (nothing touched) when the message is shorter than its layout.
bool SwapMBPMessageCM(uint8_t* message, std::size_t length);
bool SwapMBPMessageZORA(uint8_t* message, std::size_t length);
bool SwapMBPMessage(int market, uint8_t* message, std::size_t length);

// One 7208/18705 message: the count at 38, then each record the count announces that arrived
// whole. Returns the number of records converted (0 for a count of 0 or below), -1 when the
// message cannot even hold its count.
int SwapMBPRecordsCM(uint8_t* message, std::size_t length);
int SwapMBPRecordsZORA(uint8_t* message, std::size_t length);
int SwapMBPRecords(int market, uint8_t* message, std::size_t length);

// The record count of a converted best-price message, bounded by the whole records that
// arrived; 0 when none.
int WholeRecords(int market, const uint8_t* convertedMessage, std::size_t length);

} // namespace depth
