#pragma once
// The version rules of the timeline runner, by name. All take the QVX
// version of a movie (ScriptPlayer::version).

#include <cstdint>

namespace coreplayer::versions {

// A goto by script on TV3 content keeps the timeline from also advancing in the same tick.
inline bool gotoSkipsNextAdvance(int32_t movieVersion) { return movieVersion <= 9; }
// ImportAssets (tag 57) is read only under the version-7 rules.
inline bool readsImportAssets(int32_t movieVersion) { return movieVersion <= 7; }
// An import into such a movie asks the cross-movie check; an older
// importer may import only from a movie as old.
inline bool importAsksPermission(int32_t movieVersion) { return movieVersion > 5; }
// DefineFont2's language byte is derived from its ShiftJIS flag.
inline bool fontLanguageFromFlags(int32_t movieVersion) { return movieVersion <= 5; }
// Font lookup by name searches the movies this one loaded (older ones ask the parent).
inline bool fontNameSearchesChildren(int32_t movieVersion) { return movieVersion >= 6; }
// Exported symbols are found by name in any letter case (exactly before).
inline bool exportNamesIgnoreCase(int32_t movieVersion) { return movieVersion >= 6; }
// Font lookup by style tries alternative styles and the movies this one loaded.
inline bool fontStyleLookupWidens(int32_t movieVersion) { return movieVersion >= 9; }
// A duplicated or replaced clip takes its source's blend mode and cached-surface state.
inline bool cloneCopiesSurfaceState(int32_t movieVersion) { return movieVersion >= 9; }
// A completed load whose header was never read fails as an unknown type
// (the root movie's version).
inline bool unreadHeaderIsUnknownType(int32_t rootVersion) { return rootVersion > 12; }
// A loaded movie this old that asks for the TV3 runner is aborted.
inline bool abortsOldTv3Loads(int32_t movieVersion) { return movieVersion <= 8; }
// A refused code import names the later error (the sniffing version).
inline bool codeImportRefusalNamesLaterError(int32_t version) { return version >= 8; }

} // namespace render::versions
