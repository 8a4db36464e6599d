#include "hostcomm/UnreadableBroadcasts.h"

#include <algorithm>
#include <iterator>

#include "core/HostTextRefusals.h"
#include "core/UtilText.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

namespace broadcast {

namespace {

constexpr int16_t kReLogonReports[] = {1833, 18201, 1836, 1062, 1839, 1837, 1838};

// The index broadcast: a signed record count at 38, records of 72 bytes from 40.
constexpr int kIndexCountAt = hostmsg::kOffBody;
constexpr int kIndexRecordsAt = kIndexCountAt + 2;
constexpr int kIndexRecord = 72;
constexpr std::size_t kIndexName = 22;

} // namespace

bool IsReLogonReport(int16_t code)
{
    return std::find(std::begin(kReLogonReports), std::end(kReLogonReports), code) != std::end(kReLogonReports);
}

std::string UnreadableMessage(const uint8_t* message, int size)
{
    if (!message || size < hostmsg::kHeaderSize)
        return "a broadcast of " + std::to_string(size) + " bytes is shorter than a header";
    const int16_t code = hostmsg::GetTransactionCode(message);
    const TransactionCodeInfo* info = FindTransactionCode(code);
    if (!info)
        return "transaction code " + std::to_string(code) + " is not in use";
    if (info->direction != TcDirection::Broadcast && !IsReLogonReport(code))
        return "transaction code " + std::to_string(code) + " (" + info->name +
               ") arrives on the interactive channel, not as a broadcast";
    const int16_t error = hostmsg::GetErrorCode(message);
    if (error != 0 && code != TC_BCAST_7130)
        return "transaction code " + std::to_string(code) + " carries error code " + std::to_string(error) +
               ", which no broadcast carries";
    if (code == TC_BCAST_INDICES) {
        const int16_t count = size >= kIndexRecordsAt ? int16_t(hostmsg::GetU16BE(message + kIndexCountAt)) : -1;
        if (count < 0 || count > (size - kIndexRecordsAt) / kIndexRecord)
            return "index broadcast of " + std::to_string(size) + " bytes claims " + std::to_string(count) + " records";
        // The index names go to the screen as they came: each must be a host text.
        for (int i = 0; i < count; ++i) {
            const char* name = reinterpret_cast<const char*>(message + kIndexRecordsAt + i * kIndexRecord);
            if (!UtilText::IsHostText(name, kIndexName))
                return "index broadcast record " + std::to_string(i + 1) + " names its index with characters no host "
                       "text carries: \"" + hosttext::Escaped(name, kIndexName) + "\"";
        }
    }
    return {};
}

std::string UnreadableTally::Note(const std::string& reason, Clock::time_point now)
{
    ++m_nPending;
    ++m_nTotal;
    m_strLast = reason;
    return Due(now);
}

std::string UnreadableTally::Due(Clock::time_point now)
{
    if (m_nPending == 0)
        return {};
    if (m_bWritten && now - m_lastLine < kLineEvery)
        return {};
    m_bWritten = true;
    m_lastLine = now;
    return Line();
}

std::string UnreadableTally::Flush() { return m_nPending == 0 ? std::string() : Line(); }

std::string UnreadableTally::Line()
{
    const long long n = m_nPending;
    m_nPending = 0;
    return m_strSource + ": " + std::to_string(n) + (n == 1 ? " broadcast could not be read and was dropped ("
                                                             : " broadcasts could not be read and were dropped (") +
           std::to_string(m_nTotal) + " in all); the last: " + m_strLast;
}

} // namespace broadcast
