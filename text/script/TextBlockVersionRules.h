#pragma once
// The version rules of text blocks and their content, by name. All take
// the player's content version.

#include <cstdint>

namespace coreplayer::versions {

// replaceText on a block's content invalidates the whole block (older
// content from the replaced offset on).
inline bool replaceInvalidatesWholeBlock(int32_t contentVersion) { return contentVersion >= 26; }

} // namespace render::versions
