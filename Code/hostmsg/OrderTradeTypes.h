#pragma once
// Types the order-and-trade helper shares with the message classes that call it.
#include "platform/KzTypes.h"
#include "localdb/ldb_records.h"

#include <map>
#include <string>

// Host error number -> explanation, and key type -> name: the message class's two text maps.
using OTTextMap = std::map<int, std::string>;

// The message-line record the message classes build for every host message.
using OT_MESSAGE_RECORD = MESSAGE_LINE_RECORD;

// A received host message as the helper reads it: the bytes and how many of them arrived.
// Every field read is checked against `length`.
struct OTHostMessage {
    const u8* data = nullptr;
    std::size_t length = 0;

    bool Has(std::size_t offset, std::size_t width) const
    {
        return data && offset <= length && width <= length - offset;
    }
};
