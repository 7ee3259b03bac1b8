#pragma once
// netprobe turn HOST PORT: one allocation on a relay server (no
// credentials): the relayed address, then its release.

#include <string>

namespace netprobe {

// Prints "relayed ADDRESS:PORT" once allocated, then "released" when the
// server grants the release. Exit status: 0 allocated, 1 failed (no
// answer within 39 s, or the host does not resolve).
int probeTurn(const std::string& host, int port);

} // namespace netprobe
