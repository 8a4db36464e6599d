/*
 * Checks IPv4 settings given as text. Each check first trims blanks and tabs. A strict dotted-quad
 * parser checks the shape before inet_pton converts the text, and the multicast-range and
 * local-interface checks both use it. Port numbers are checked digit by digit. The interface check
 * compares against a fresh getifaddrs list.
 */
#include "platform/KzNetAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdint>

namespace kz {

std::string TrimBlanks(const std::string& text)
{
    // Only spaces and tabs are trimmed; other whitespace stays and makes the later checks fail.
    // All-blank text gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

namespace {

// Four decimal parts of 1 to 3 digits, each 0-255, and nothing else.
bool ParseIpv4(const std::string& text, in_addr* out)
{
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // The bound lets a fourth digit be read so the test below rejects it. For example,
        // "1000.0.0.1" reads 1000 with four digits and fails.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits <= 3) {
            value = value * 10 + unsigned(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
    }
    return at == text.size() && inet_pton(AF_INET, text.c_str(), out) == 1;
}

} // namespace

bool IsMulticastGroup(const std::string& text)
{
    in_addr a{};
    if (!ParseIpv4(TrimBlanks(text), &a))
        return false;
    const uint32_t host = ntohl(a.s_addr);
    return host >= 0xE0000000u && host <= 0xEFFFFFFFu;
}

bool IsPortNumber(const std::string& text)
{
    const std::string t = TrimBlanks(text);
    // The length limit keeps the value from overflowing. "65536" passes it but is then rejected as
    // over 65535, and "0" is rejected too.
    if (t.empty() || t.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool IsLocalInterfaceAddress(const std::string& text)
{
    const std::string t = TrimBlanks(text);
    if (t.empty() || t == "0.0.0.0")
        return true;
    in_addr wanted{};
    if (!ParseIpv4(t, &wanted))
        return false;
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, the address is reported as not local.
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == wanted.s_addr;
    freeifaddrs(list);
    return found;
}

} // namespace kz
