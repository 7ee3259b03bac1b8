#pragma once
// netprobe rtmfp URL: a peer-to-peer connection's near ID, the status
// codes it posts, its ports and the addresses it would announce, then its
// close.

#include <string>

namespace netprobe {

// Exit status: 0 connected and closed, 1 refused (a URL naming a server:
// such connections are not built yet).
int probeRtmfp(const std::string& url);

} // namespace netprobe
