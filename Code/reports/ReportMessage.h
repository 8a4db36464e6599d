#pragma once
// Read access to one received report message: its transaction code, record letter and fields,
// each read only where the message holds it. The length used is the smaller of the bytes
// received and the length the host header claims.
#include <cstddef>
#include <cstdint>
#include <string>

class ReportMessage
{
public:
    ReportMessage(const uint8_t* data, std::size_t size);

    std::size_t Size() const { return m_size; }
    // The header is in processor order (as the transports leave it), the body big-endian.
    int Code() const;
    char Letter() const { return m_size > 38 ? static_cast<char>(m_data[38]) : '\0'; }

    bool Has(std::size_t at, std::size_t width) const { return at <= m_size && width <= m_size - at; }
    uint16_t U16(std::size_t at) const;
    int16_t I16(std::size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(std::size_t at) const;
    int32_t I32(std::size_t at) const { return static_cast<int32_t>(U32(at)); }
    // An IEEE 754 double, big-endian.
    double F64(std::size_t at) const;
    uint8_t Byte(std::size_t at) const { return Has(at, 1) ? m_data[at] : 0; }
    // width characters from at, as received (blank-filled where the message ends).
    std::string Text(std::size_t at, std::size_t width) const;
    // How many records of recordSize from offset `first` the message really holds, at most count.
    int BoundedCount(int count, std::size_t first, std::size_t recordSize) const;

private:
    const uint8_t* m_data;
    std::size_t m_size;
};
