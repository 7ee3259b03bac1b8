#pragma once
// Host texts as security decisions compare them: the host and port of an
// authority, and URLs whose IP-address host is rewritten into the canonical
// printed form of net/address/IPAddress.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qnet {

// The host runs to the first "/" or ":"; a text starting with "[" runs to
// its "]" first (nullopt without one). A ":" is followed by the decimal
// port (saturating at INT32_MAX); 'port' is -1 without one. The position
// after what was read.
std::optional<size_t> parseHostAndPort(std::string_view text, std::string& host, int32_t& port);

// A ":" with no "[" anywhere before it.
bool hasScheme(std::string_view text);

// For an http, https, ftp or xmlsocket URL (scheme in any case) whose host
// is an IP address (IPv6 in brackets): the scheme in lower case, the
// printed address, the port and the rest. True when rewritten. A port of
// 65536 or more is not a port: such a URL is left unchanged.
bool normalizeURLHostAddress(std::string& url);

// A text without a scheme becomes "http://" and the printed address (when
// it is an IP address, bracketed or not) or the text itself.
void normalizeHostToURL(std::string& text);

} // namespace qnet
