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

class ByteReader
{
public:
    ByteReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t Size() const { return m_size; }
    // Whether width bytes from `at` arrived; asking does not count as a failed read.
    bool Has(std::size_t at, std::size_t width) const { return at <= m_size && width <= m_size - at; }
    // False once any read has fallen outside the bytes.
    bool Ok() const { return !m_failed; }

    uint8_t U8(std::size_t at) { return Read<uint8_t>(at); }
    uint16_t U16(std::size_t at) { return Read<uint16_t>(at); }
    int16_t I16(std::size_t at) { return static_cast<int16_t>(Read<uint16_t>(at)); }
    uint32_t U32(std::size_t at) { return Read<uint32_t>(at); }
    int32_t I32(std::size_t at) { return static_cast<int32_t>(Read<uint32_t>(at)); }
    uint64_t U64(std::size_t at) { return Read<uint64_t>(at); }
    int64_t I64(std::size_t at) { return static_cast<int64_t>(Read<uint64_t>(at)); }
    // An IEEE double sent as a big-endian 64-bit word.
    double F64(std::size_t at)
    {
        const uint64_t bits = Read<uint64_t>(at);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    template <typename T>
    T Read(std::size_t at)
    {
        if (!Has(at, sizeof(T))) {
            m_failed = true;
            return 0;
        }
        return LoadBE<T>(m_data + at);
    }

    const uint8_t* m_data;
    std::size_t m_size;
    bool m_failed = false;
};

class ByteWriter
{
public:
    ByteWriter(uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit ByteWriter(std::span<uint8_t> bytes) : ByteWriter(bytes.data(), bytes.size()) {}

    std::size_t Size() const { return m_size; }
    bool Has(std::size_t at, std::size_t width) const { return at <= m_size && width <= m_size - at; }
    // False once any write has fallen outside the bytes (and so was not made).
    bool Ok() const { return !m_failed; }

    ByteWriter& U8(std::size_t at, uint8_t v) { return Write(at, v); }
    ByteWriter& U16(std::size_t at, uint16_t v) { return Write(at, v); }
    ByteWriter& I16(std::size_t at, int16_t v) { return Write(at, static_cast<uint16_t>(v)); }
    ByteWriter& U32(std::size_t at, uint32_t v) { return Write(at, v); }
    ByteWriter& I32(std::size_t at, int32_t v) { return Write(at, static_cast<uint32_t>(v)); }
    ByteWriter& U64(std::size_t at, uint64_t v) { return Write(at, v); }
    ByteWriter& I64(std::size_t at, int64_t v) { return Write(at, static_cast<uint64_t>(v)); }
    ByteWriter& F64(std::size_t at, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return Write(at, bits);
    }

private:
    template <typename T>
    ByteWriter& Write(std::size_t at, T v)
    {
        if (!Has(at, sizeof(T)))
            m_failed = true;
        else
            StoreBE<T>(m_data + at, v);
        return *this;
    }

    uint8_t* m_data;
    std::size_t m_size;
    bool m_failed = false;
};

} // namespace hostmsg
