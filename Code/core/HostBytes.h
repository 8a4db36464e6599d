#pragma once
// Big-endian numeric fields of a host message body. The host sends every body field most
// significant byte first, whatever the processor; the header, once a transport has converted it,
// is the one part held in processor order (HostMessage.h).
//
// ByteReader and ByteWriter know how many bytes are there and never step outside them: a field
// that does not fit reads as zero (nothing is written) and the object remembers the failure, so
// a caller may read a whole layout and look once. The terminal and the test host both use these,
// so the two sides cannot disagree on the order of a field; they live in core so that every
// subsystem that reads a host message, core included, reads it the same way.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace hostmsg {

// The raw composition, for callers that have already made sure the field is there.
template <typename T>
T LoadBE(const uint8_t* p)
{
    static_assert(std::is_unsigned_v<T>);
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>((v << 8) | p[i]);
    return v;
}

template <typename T>
void StoreBE(uint8_t* p, T v)
{
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = sizeof(T); i-- > 0;) {
        p[i] = static_cast<uint8_t>(v);
        v = static_cast<T>(v >> 8);
    }
}

} // namespace hostmsg
