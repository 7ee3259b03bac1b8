#pragma once
// The version rules of the player's input, by name. All take the player's
// content version (CorePlayer::contentVersion, the input host's).

#include <cstdint>

namespace coreplayer::versions {

// ---- Pointer ----
// A mouse move reaches clips' handlers while a button is held too.
inline bool broadcastsMovesWhilePressed(int32_t contentVersion) { return contentVersion < 6; }
// Releasing away from the pressed node sends it "releaseOutside".
inline bool sendsReleaseOutside(int32_t contentVersion) { return contentVersion > 15; }
// Roll-overs along a changed path go innermost first.
inline bool rollsOverInnermostFirst(int32_t contentVersion) { return contentVersion >= 10; }

// ---- Keys and text input ----
// A key-up counts against the key-downs: one without a key down is ignored.
inline bool matchesKeyUps(int32_t contentVersion) { return contentVersion >= 8; }
// Keys give the edit commands and text input events.
inline bool keysGiveTextEvents(int32_t contentVersion) { return contentVersion >= 10; }
// Resetting the input method opens it (later content closes it).
inline bool resetOpensIME(int32_t contentVersion) { return contentVersion < 6; }

// ---- The view ----
// The view passes the frame's quality hints to the display list (older
// content keeps anti-aliased edges).
inline bool appliesQualityHints(int32_t contentVersion) { return contentVersion > 7; }

} // namespace render::versions
