/*
 * Keeps every read of a received report message within the length the constructor settles on. Each
 * accessor checks its offset and width through Has, and where the message ends it yields zero,
 * blanks or a smaller count instead of reading past m_size.
 */
#include "reports/ReportMessage.h"

#include "core/HostBytes.h"
#include "hostcomm/HostMessage.h"

#include <bit>

#include <cstring>

ReportMessage::ReportMessage(const uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0)
{
    // The host header's length bounds the message when it is plausible.
    if (m_size >= 40) {
        // The claimed length can only shrink the size. A claim below 40, or one not below the
        // received size, is ignored, so a 300-byte buffer claiming 120 is read as 120 bytes.
        const std::size_t claimed = static_cast<uint16_t>(hostmsg::GetMessageLength(m_data));
        if (claimed >= 40 && claimed < m_size)
            m_size = claimed;
    }
}

int ReportMessage::Code() const
{
    return m_size >= 10 ? static_cast<uint16_t>(hostmsg::GetTransactionCode(m_data)) : 0;
}

uint16_t ReportMessage::U16(std::size_t at) const
{
    if (!Has(at, 2))
        return 0;
    return hostmsg::LoadBE<uint16_t>(m_data + at);
}

uint32_t ReportMessage::U32(std::size_t at) const
{
    if (!Has(at, 4))
        return 0;
    return hostmsg::LoadBE<uint32_t>(m_data + at);
}

std::string ReportMessage::Text(std::size_t at, std::size_t width) const
{
    std::string out(width, ' ');
    for (std::size_t i = 0; i < width && at + i < m_size; ++i) {
        const char c = static_cast<char>(m_data[at + i]);
        out[i] = c == '\0' ? ' ' : c;
    }
    return out;
}

int ReportMessage::BoundedCount(int count, std::size_t first, std::size_t recordSize) const
{
    if (count <= 0 || recordSize == 0 || first > m_size)
        return 0;
    // Whole records only. For example, size 100, first 10 and recordSize 30 give room 3, so a
    // count of 5 becomes 3.
    const std::size_t room = (m_size - first) / recordSize;
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), room));
}

double ReportMessage::F64(std::size_t at) const
{
    if (!Has(at, 8))
        return 0.0;
    return std::bit_cast<double>(hostmsg::LoadBE<uint64_t>(m_data + at));
}
