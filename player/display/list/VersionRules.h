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

// A button tracked by both the pointer's and the focus's record runs its transition once.
inline bool buttonsShareTracking(int32_t movieVersion) { return movieVersion >= 9; }
// A stored matrix also updates the node's cached scale, rotation and skew.
inline bool storesCachedTransform(int32_t movieVersion) { return movieVersion >= 9; }
// A node whose matrix collapses an axis draws nothing.
inline bool collapsedAxisDrawsNothing(int32_t movieVersion) { return movieVersion >= 8; }
// A shape's winding-rule flag chooses its fill rule.
inline bool shapesChooseWindingRule(int32_t movieVersion) { return movieVersion >= 10; }
// Static and edit text draw as outlines for an alpha change or a clip that is not a rectangle.
inline bool textForcesOutlines(int32_t movieVersion) { return movieVersion >= 10; }
// A goto by script runs the queued actions at once.
inline bool gotoRunsActionsAtOnce(int32_t movieVersion) { return movieVersion >= 10; }

// A mask of a node without a timeline, or of an old movie, hits by its
// shape's edges (later ones by their fill).
inline bool masksHitByShape(int32_t movieVersion) { return movieVersion <= 5; }
// A scale-9 node's content bounds take each child's bounds through the child's matrix.
inline bool scale9ChildBoundsUseMatrix(int32_t movieVersion) { return movieVersion > 11; }
// Software-drawn rectangles (glyph boxes, highlights) take their sides
// even-odd in drawing order.
inline bool softwareRectanglesEvenOdd(int32_t movieVersion) { return movieVersion >= 9; }
// A legacy script context reads a node's matrix in fixed form (unless an
// ancestor runs the newer rules).
inline bool legacyContextReadsFixedMatrix(int32_t contextVersion) { return contextVersion < 8; }

// ---- Content versions ----
// Placement applies the record's visibility and opaque background.
inline bool placementAppliesVisibility(int32_t contentVersion) { return contentVersion > 10; }
inline bool appliesOpaqueBackground(int32_t contentVersion) { return contentVersion > 10; }
// Filters replace the surface's option word (rather than adding to it).
inline bool placedFiltersReplaceOptions(int32_t contentVersion) { return contentVersion < 11; }
inline bool modifiedFiltersReplaceOptions(int32_t contentVersion) { return contentVersion < 12; }
// Node bounds gain half the anti-alias size on their right and bottom sides.
inline bool growsRightAndBottomBounds(int32_t contentVersion) { return contentVersion >= 9; }
// The pointer tracks buttons in a record of its own (older content shares the focus's).
inline bool pointerHasOwnButtonRecord(int32_t contentVersion) { return contentVersion >= 9; }
// A focus change not by key, restoring or script asks scripts first.
inline bool asksBeforeFocusChange(int32_t contentVersion) { return contentVersion > 8; }
// Tabbing without a focus starts just off the stage's top-left.
inline bool tabStartsOffStage(int32_t contentVersion) { return contentVersion >= 9; }
// A near hit candidate that is drawn below the hit loses to it.
inline bool hitTestsFollowDrawingOrder(int32_t contentVersion) { return contentVersion >= 17; }
// The stage size is the movie's unless the scale mode is "noScale" (the
// application's content version).
inline bool stageSizeFollowsMovie(int32_t applicationContentVersion) { return applicationContentVersion >= 9; }
// A stage's width and height answer the display list's stored size.
inline bool stageSizeFromDisplayList(int32_t contentVersion) { return contentVersion >= 10; }
// Edit texts take part in a text snapshot.
inline bool snapshotsEditText(int32_t contentVersion) { return contentVersion >= 10; }
// Setting the full-screen source rectangle is ignored (the caller's movie version).
inline bool ignoresFullScreenSourceRect(int32_t movieVersion) { return movieVersion > 16; }

} // namespace render::versions
