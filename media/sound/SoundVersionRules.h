#pragma once
// The version rules of sound, by name. All take a content version: a
// channel's (CSoundChannel::contentVersion) or the calling content's.

#include <cstdint>

namespace media::versions {

// A channel counts against the small limit of old content's channels.
inline bool countsAsLegacyChannel(int32_t contentVersion) { return contentVersion < 8; }
// A channel's played frames advance by what it mixed, and a loop starts them again.
inline bool countsMixedFrames(int32_t contentVersion) { return contentVersion > 9; }
// A loading MP3's length is reckoned at 44.1 kHz (older content at its own rate).
inline bool mp3LengthAt44kHz(int32_t contentVersion) { return contentVersion >= 10; }
// Once such content has imported samples, over-long sample input is refused.
inline bool refusesLongSampleInput(int32_t contentVersion) { return contentVersion >= 21; }
// The "ambient" audio playback mode is accepted.
inline bool acceptsAmbientPlayback(int32_t contentVersion) { return contentVersion >= 23; }
// Too many samples given to a sound raises an error (older content ignores the call).
inline bool tooManySamplesThrows(int32_t contentVersion) { return contentVersion >= 21; }

} // namespace media::versions
