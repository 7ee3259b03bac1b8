#pragma once
// The version rules of the player's requests, loads and frame clock, by
// name. Each takes a content version (CorePlayer::contentVersion, a
// context's) or the root movie's version, as its callers say.

#include <cstdint>

namespace coreplayer::versions {

// Level names ("_level3") compare with case under the version-7 rules of the root movie.
inline bool levelNamesKeepCase(int32_t movieVersion) { return movieVersion >= 7; }
// A load of an empty URL into a clip only removes the clip (older movies go on to load).
inline bool emptyLoadStopsAfterRemoval(int32_t movieVersion) { return movieVersion >= 6; }
// A request for a queued request's script object replaces it.
inline bool replacesQueuedRequestOfObject(int32_t contentVersion) { return contentVersion > 7; }
// A request for a queued request's window target (no movie answering it) replaces it.
inline bool replacesQueuedRequestOfTarget(int32_t contentVersion) { return contentVersion > 8; }
// Relative URLs resolve against the player's base path, when it has one.
inline bool resolvesAgainstBasePath(int32_t contentVersion) { return contentVersion >= 6; }
// A refused NetConnection request reports the prohibited call.
inline bool reportsProhibitedConnections(int32_t contentVersion) { return contentVersion >= 7; }
// A load refused for security on its way tells the object it was for.
inline bool refusedLoadsTellTheirObject(int32_t contextVersion) { return contextVersion >= 7; }
// A movie path not given as UTF-8 is in the system encoding.
inline bool moviePathsInSystemEncoding(int32_t contentVersion) { return contentVersion >= 6; }
// The stream-sound lead of a tick is corrected for the output's latency.
inline bool correctsStreamSoundLead(int32_t contentVersion) { return contentVersion >= 6; }
// A data-loading object hears its HTTP status at the end of a load.
inline bool dataObjectsHearHTTPStatus(int32_t contentVersion) { return contentVersion >= 8; }
// A navigation target is resolved as a navigation (older content resolves it as a movie).
inline bool resolvesNavigationTargets(int32_t contentVersion) { return contentVersion >= 8; }
// Matrices are kept and combined in float form (older content in 16.16 fixed).
inline bool usesFloatMatrices(int32_t contentVersion) { return contentVersion >= 8; }

} // namespace render::versions
