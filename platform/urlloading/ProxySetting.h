#pragma once
// The system's HTTP proxy as the shell last read it: a process-wide value,
// empty when the system names none. Transfers that follow the system's
// proxy use exactly this value and never the proxy variables of the
// environment (http_proxy and the others), so nothing reaches a proxy the
// platform did not name.

#include <string>

typedef void CURL;

namespace platform {

// "host:port" or a proxy URL; empty for none.
void setSystemProxy(std::string proxy);
std::string systemProxy();

// Sets the easy handle's proxy to the system's, or to none.
void applySystemProxy(CURL* easy);

} // namespace platform
