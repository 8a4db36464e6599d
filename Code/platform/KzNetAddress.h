#pragma once
// What an IPv4 setting names on this machine: a multicast group, a port number, an address one
// of the machine's interfaces has. Settings are checked with these before a socket is made.
#include <string>

namespace kz {

// The text without the blanks and tabs around it, as the checks below read a setting.
std::string TrimBlanks(const std::string& text);

// An IPv4 group in dotted form (four parts of 1 to 3 digits, each 0-255) within
// 224.0.0.0-239.255.255.255; blanks around it are ignored.
bool IsMulticastGroup(const std::string& text);
// A port number of at most five digits, 1 to 65535; blanks around it are ignored.
bool IsPortNumber(const std::string& text);
// Empty or 0.0.0.0 (any interface), or an IPv4 address in dotted form that one of this
// machine's interfaces has now.
bool IsLocalInterfaceAddress(const std::string& text);

} // namespace kz
