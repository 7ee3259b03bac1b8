#pragma once
// The version rules of shared objects, by name. All take the player's
// content version.

#include <cstdint>

namespace coreplayer::versions {

// preventBackup marks the shared-object folders (older content reads false and changes nothing).
inline bool sharedObjectsHonourPreventBackup(int32_t contentVersion) { return contentVersion >= 29; }

} // namespace render::versions
