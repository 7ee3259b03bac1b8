#pragma once
// The version rules of the platform services, by name. Content versions
// are the player's or the class's, as each says.

#include <cstdint>

namespace coreplayer::versions {

// A clipboard given a null format, data or handler raises a TypeError.
inline bool clipboardRefusesNulls(int32_t classVersion) { return classVersion > 9; }
// The encrypted local store keeps its folder in the application's own.
inline bool keepsStoreInApplicationFolder(int32_t contentVersion) { return contentVersion >= 21; }

} // namespace render::versions
