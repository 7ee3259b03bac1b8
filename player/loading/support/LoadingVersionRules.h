#pragma once
// The version rules of loads and of what they carry, by name. Content
// versions are the loading content's (CorePlayer::contentVersion or the
// caller's); movie versions the version a wrapped image is made for.

#include <cstdint>

namespace coreplayer::versions {

// Images other than JPEG are recognised by their first bytes.
inline bool sniffsImageKinds(int32_t version) { return version >= 8; }
// A movie made around a loaded image fills with the unsmoothed bitmap fill.
inline bool imageMoviesFillUnsmoothed(int32_t movieVersion) { return movieVersion >= 8; }
// A loader context's JPEG deblocking filter is read (older content reads 0).
inline bool readsDeblockingFilter(int32_t contentVersion) { return contentVersion >= 10; }
// A load into another application domain than the caller's is refused.
inline bool loadsOnlyIntoCurrentDomain(int32_t contentVersion) { return contentVersion > 18; }
// A loader context's requested parent is checked, and every URL parameter
// value must be a String.
inline bool checksLoaderContextParameters(int32_t contentVersion) { return contentVersion > 10; }

} // namespace render::versions
