#pragma once
// The version rules of the display tree, by name. Movie versions are those
// of a node's or a character's movie (SObject::movieVersion); content
// versions are the player's (CorePlayer::contentVersion). The button
// records' rule is with the records (ButtonRecords.h), the stroke bounds'
// with the drawing list (DrawingList.h).

#include <cstdint>

namespace coreplayer::versions {

// ---- Movie versions ----
// Placing at a depth that is taken is refused (older movies insert before).
inline bool refusesTakenDepth(int32_t movieVersion) { return movieVersion >= 6; }
// Clips get script objects and own timelines for buttons; edit texts get generated names.
inline bool constructsClips(int32_t movieVersion) { return movieVersion >= 6; }
// A clip constructed at placement is marked constructed (later ones run a
// frame-constructed step).
inline bool marksConstructedAtPlacement(int32_t movieVersion) { return movieVersion <= 9; }
// Clip actions of the record move the clip's pending variables in.
inline bool copiesPendingVariables(int32_t movieVersion) { return movieVersion <= 6; }
// Edit texts bind their variable without a timeline of their own.
inline bool bindsTextWithoutTimeline(int32_t movieVersion) { return movieVersion <= 5; }
// A seek rebuild keeps a node whose transform changed only when it is a
// sprite (older movies), or a sprite, button, edit text or video.
inline bool rebuildKeepsAllClipKinds(int32_t movieVersion) { return movieVersion >= 6; }
// A node moved by script keeps its blend and cache options through a rebuild.
inline bool rebuildSparesScriptMoved(int32_t movieVersion) { return movieVersion >= 9; }

// ---- Content versions ----
// Placement applies the record's visibility and opaque background.
inline bool placementAppliesVisibility(int32_t contentVersion) { return contentVersion > 10; }
inline bool appliesOpaqueBackground(int32_t contentVersion) { return contentVersion > 10; }
// Filters replace the surface's option word (rather than adding to it).
inline bool placedFiltersReplaceOptions(int32_t contentVersion) { return contentVersion < 11; }
inline bool modifiedFiltersReplaceOptions(int32_t contentVersion) { return contentVersion < 12; }
// Node bounds gain half the anti-alias size on their right and bottom sides.
inline bool growsRightAndBottomBounds(int32_t contentVersion) { return contentVersion >= 9; }

} // namespace coreplayer::versions
