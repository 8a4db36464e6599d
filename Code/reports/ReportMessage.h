#pragma once
// Read access to one received report message: its transaction code, record letter and fields,
// each read only where the message holds it. The length used is the smaller of the bytes
// received and the length the host header claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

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

// One field of a record that a report message carries: the member of `Record` it fills and its
// offset in the record; a text field has its width. The member's type says how the field is
// read: int16_t, int32_t, uint32_t and double big-endian, uint8_t one byte, a text as received.
template <class Record>
struct ReportField
{
    std::variant<std::string Record::*, int16_t Record::*, int32_t Record::*, uint32_t Record::*, double Record::*,
                 uint8_t Record::*>
        member;
    std::size_t at = 0;
    std::size_t width = 0;
};

// Reads the record that starts at `at` field by field through its table.
template <class Record, std::size_t N>
Record ReadReportRecord(const ReportMessage& msg, std::size_t at, const ReportField<Record> (&fields)[N])
{
    Record r;
    for (const ReportField<Record>& f : fields) {
        std::visit(
            [&](auto member) {
                auto& field = r.*member;
                using T = std::remove_reference_t<decltype(field)>;
                const std::size_t from = at + f.at;
                if constexpr (std::is_same_v<T, std::string>)
                    field = msg.Text(from, f.width);
                else if constexpr (std::is_same_v<T, int16_t>)
                    field = msg.I16(from);
                else if constexpr (std::is_same_v<T, int32_t>)
                    field = msg.I32(from);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    field = msg.U32(from);
                else if constexpr (std::is_same_v<T, double>)
                    field = msg.F64(from);
                else
                    field = msg.Byte(from);
            },
            f.member);
    }
    return r;
}
