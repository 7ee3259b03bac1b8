#pragma once
// IP address hosts: IPv4 in dotted-quad form and IPv6 (with or without the
// brackets of a URL host), and their canonical printed forms.

#include <string>
#include <string_view>

namespace coreplayer {

// True for an IP address; 'canonical' (when given) gets the system's
// printed form (IPv6 without brackets, zeros compressed, lower case).
bool parseIPAddress(std::string_view text, std::string* canonical);

} // namespace coreplayer
