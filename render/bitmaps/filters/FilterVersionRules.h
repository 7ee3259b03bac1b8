#pragma once
// The version rules of the bitmap filters, by name. All take the filter
// host's content version.

#include <cstdint>

namespace render::versions {

// A blur that covers its whole destination runs in place (later content
// also needs the blur to fit it).
inline bool blursWholeDestinationInPlace(int32_t contentVersion) { return contentVersion < 10; }
// A displacement whose source is its destination reads the source from a copy.
inline bool displacementReadsSelfFromCopy(int32_t contentVersion) { return contentVersion >= 9; }
// A shadow's auxiliary rectangle follows the clipped destination (older
// content takes the unclipped one).
inline bool shadowAuxiliaryFollowsClip(int32_t contentVersion) { return contentVersion >= 10; }

} // namespace render::versions
