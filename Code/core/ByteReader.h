#pragma once
#include "core/HostBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace hostmsg {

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

} // namespace hostmsg
