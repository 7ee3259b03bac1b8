#pragma once
// The version rules of bitmap data, by name. All take the bitmap owner's
// content version.

#include <cstdint>

namespace coreplayer::versions {

// pixelDissolve premultiplies its fill colour.
inline bool dissolvePremultipliesFill(int32_t contentVersion) { return contentVersion >= 10; }

} // namespace render::versions
