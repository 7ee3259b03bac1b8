#pragma once
// netprobe socket HOST PORT [--policy-port N]: a socket of remote content,
// its policy exchange and an echo of standard input.

#include <string>

namespace netprobe {

// 'policyPort' > 0 asks the master socket policy there instead of at 843.
// Exit status: 0 connected (and ended), 1 refused or failed.
int probeSocket(const std::string& host, int port, int policyPort);

} // namespace netprobe
