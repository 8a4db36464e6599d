#pragma once
// Host messages as tests build them: the internal form (header in processor order, length field
// the message's own length) of a transaction code, with a body the test fills.
#include "hostcomm/HostMessage.h"
#include "TestHost.h"
#include "platform/KzGlobalMem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kztest {

using Bytes = std::vector<uint8_t>;

// A header for `code` and a zero body, never shorter than a header: as the test host builds
// its own messages.
inline Bytes HostMessage(int16_t code, int length, int16_t error = 0)
{
    return testhost::TestHost::MakeMessage(code, length, error);
}

// A message whose body is `fill` throughout.
inline Bytes Filled(int16_t code, int length, uint8_t fill)
{
    Bytes m = HostMessage(code, length);
    std::fill(m.begin() + hostmsg::kHeaderSize, m.end(), fill);
    return m;
}

// A message whose body starts with a 16-bit number (big-endian) followed by bytes that count
// their own offsets, so that a test can tell messages and their parts apart.
inline Bytes Numbered(int16_t code, int index, int length = 60)
{
    Bytes m = HostMessage(code, length);
    for (std::size_t i = hostmsg::kHeaderSize + 2; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>(i);
    if (m.size() >= hostmsg::kHeaderSize + 2u) {
        m[hostmsg::kHeaderSize] = static_cast<uint8_t>(index >> 8);
        m[hostmsg::kHeaderSize + 1] = static_cast<uint8_t>(index);
    }
    return m;
}

// A message in a global block of its own size, as the terminal hands one to a window or a
// transport; the receiver frees it.
inline HGLOBAL Block(const Bytes& message)
{
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(message.size()));
    std::memcpy(kz::GlobalLock(block), message.data(), message.size());
    kz::GlobalUnlock(block);
    return block;
}

// A text field as the host sends it: padded with blanks, cut at its width.
inline void PutText(uint8_t* at, std::size_t width, const char* text)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text, std::min(width, std::strlen(text)));
}

} // namespace kztest
