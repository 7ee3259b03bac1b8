#pragma once
// Socket policy URLs: "xmlsocket://" (plain) or "tlssocket://" (TLS), a
// host, ":" and a decimal port, nothing after it. The host runs to the
// first ":" or "/" (a host in brackets to its "]"); an IP address is
// rewritten canonical (IPv6 in brackets), any other host must be a valid
// host name; the port is 1 to 65535.
//
// The master socket policy is asked at port 843. Binding that port needs
// privilege, so the port is a process-wide setting that tests change.

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

struct SocketPolicyUrl {
    std::string host;   // canonical for an IP address
    int32_t port = 0;
};

// The schemes are matched ignoring case. False leaves 'out' unspecified.
bool parseSocketPolicyUrl(std::string_view url, SocketPolicyUrl& out);
bool parseSecureSocketPolicyUrl(std::string_view url, SocketPolicyUrl& out);

constexpr int32_t kDefaultSocketPolicyMasterPort = 843;
int32_t socketPolicyMasterPort();
// For tests; 843 again with kDefaultSocketPolicyMasterPort.
void setSocketPolicyMasterPort(int32_t port);

} // namespace coreplayer
