#pragma once
// netprobe rtmp URL [--proxy-type T]: one real-time media connection's
// route, each attempt as it ends, the engine's events as they come, then
// the handshake's figures and what the engine learnt of the server.

#include <string>

namespace netprobe {

// Exit status: 0 once established, 1 when the route failed or the
// handshake did not finish within its bound, 2 for a URL of another scheme.
int probeRtmp(const std::string& url, const std::string& proxyType);

} // namespace netprobe
