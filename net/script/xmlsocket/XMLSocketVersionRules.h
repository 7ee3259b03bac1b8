#pragma once
// The version rules of XML sockets, by name. All take the player's content
// version.

#include <cstdint>

namespace coreplayer::versions {

// An XML socket passes its messages on without decoding them.
inline bool passesUndecodedXML(int32_t contentVersion) { return contentVersion <= 5; }

} // namespace render::versions
