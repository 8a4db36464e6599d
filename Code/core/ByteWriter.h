/*
 * A bounds-checked big-endian writer over a byte buffer the caller owns. Each typed write stores
 * at an absolute offset and returns the writer, so writes can be chained. A write that does not
 * fit is dropped and sets a failure flag that stays set.
 */
#pragma once
#include "core/HostBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace hostmsg {

class ByteWriter
{
public:
    // A null buffer is treated as having zero length, so every write then fails instead of
    // dereferencing it.
    ByteWriter(uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit ByteWriter(std::span<uint8_t> bytes) : ByteWriter(bytes.data(), bytes.size()) {}

    std::size_t Size() const { return m_size; }
    // at + width is never computed, so a huge offset cannot wrap around and pass the check.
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
