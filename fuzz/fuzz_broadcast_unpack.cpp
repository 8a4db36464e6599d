// A received broadcast datagram through the unpacker: every count and length it carries is a
// lie until checked against the bytes received.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(broadcast::kMaxDatagram))
        size = broadcast::kMaxDatagram;
    // An exact-size copy, so that any read behind the received bytes is caught.
    uint8_t* buffer = new uint8_t[size ? size : 1];
    std::memcpy(buffer, data, size);
    broadcast::UnpackBroadcastBuffer(buffer, int(size), [](uint8_t* message, int length) {
        if (length < 38)
            __builtin_trap();
        // Touch every byte handed on.
        volatile uint8_t sum = 0;
        for (int i = 0; i < length; ++i)
            sum = uint8_t(sum + message[i]);
        (void)hostmsg::GetTransactionCode(message);
    });
    delete[] buffer;
    return 0;
}
