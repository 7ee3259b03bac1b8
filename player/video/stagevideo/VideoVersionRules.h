#pragma once
// The version rules of video and stage video, by name. Content versions
// are the player's (CorePlayer::contentVersion); movie versions those of
// the calling movie or the root movie, as each says.

#include <cstdint>

namespace coreplayer::versions {

// A stage video's bad parameter raises an ArgumentError (later movies a RangeError).
inline bool stageVideoRaisesArgumentErrors(int32_t movieVersion) { return movieVersion <= 12; }
// A Video made by script shares the running movie's script video character.
inline bool scriptVideosShareCharacter(int32_t contentVersion) { return contentVersion <= 9; }
// A Video made by script takes the later script video character id.
inline bool scriptVideosTakeLaterId(int32_t contentVersion) { return contentVersion >= 10; }
// Without hardware planes the stage offers one software video plane.
inline bool offersSoftwareVideoPlane(int32_t contentVersion) { return contentVersion > 25; }
// The availability event of a stage video carries its reason, and its driver.
inline bool availabilityEventsCarryReason(int32_t rootVersion) { return rootVersion > 19; }
inline bool availabilityEventsCarryDriver(int32_t rootVersion) { return rootVersion > 25; }

} // namespace render::versions
