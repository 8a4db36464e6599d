#pragma once
// The index broadcast (7207): a count at 38 and at most 15 records of 72 bytes from 40. Received
// most significant byte first; ConvertIndexBroadcast turns a copy into processor order in place,
// and Read takes one converted record. Only records that lie wholly inside the message count.
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct INDEX_BCAST_RECORD {
    static constexpr std::size_t kSize = 72;
    static constexpr std::size_t kCountOffset = hostmsg::kOffBody;
    static constexpr std::size_t kFirstRecord = kCountOffset + 2;
    static constexpr int kMaxRecords = 15;
    static constexpr std::size_t kNameWidth = 22;

    char name[22] = {};     // at most 21 characters, NUL-terminated, trailing blanks possible
    int32_t current = 0;    // hundredths
    int32_t high = 0;
    int32_t low = 0;
    int32_t open = 0;
    int32_t prevClose = 0;
    int32_t percentChange = 0;
    int32_t week52High = 0;
    int32_t week52Low = 0;
    int32_t upMoves = 0;
    int32_t downMoves = 0;
    double marketCap = 0.0;
    char indicator = ' ';   // '+' up, '-' down

    // The name without trailing blanks, bounded at 21 characters whatever the bytes hold.
    std::string TrimmedName() const;

    // Converts the count and the first min(count, 15) records that lie inside `length`, in
    // place; returns that number of records (0 when the count is 0 or less or the message short).
    // The count field keeps the host's count, in processor order.
    static int ConvertIndexBroadcast(unsigned char* message, std::size_t length);
    // The number of records of a converted message that may be read (at most 15).
    static int UsableCount(const unsigned char* message, std::size_t length);
    // Record i of a converted message.
    static bool Read(const unsigned char* message, std::size_t length, int i, INDEX_BCAST_RECORD* out);
};

// The name under which the flagship index's points of the index reply (1201) are stored: the
// host's own name of that index in the index broadcasts, so both form one series.
inline constexpr const char* FLAGSHIP_INDEX_NAME = "KESTA";
