#pragma once
// The version rules of compressed textures, by name. All take the loading
// content's version.

#include <cstdint>

namespace render::versions {

// A texture file with the extended header is read.
inline bool readsExtendedTextureHeaders(int32_t contentVersion) { return contentVersion >= 30; }
// A texture file of header version 3 or later (its newer formats) is read.
inline bool readsNewerTextureFormats(int32_t contentVersion) { return contentVersion >= 46; }

} // namespace render::versions
