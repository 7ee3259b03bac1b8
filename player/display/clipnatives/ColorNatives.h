#pragma once
// Class 700: the colour object of TV1/TV2 content, over the colour
// transform of the clip its "target" member names (a clip, or a target
// path from the calling timeline). Without a target, when it names no
// clip, or when the clip is of the version-independent realm and code of
// another security context calls, nothing happens.
//
//   0 set RGB (colour): red, green and blue multipliers 0, the offsets the
//     colour's bytes; alpha kept
//   1 set transform (object): each of "ra", "ga", "ba", "aa" present sets
//     that multiplier (percent, times 256 / 100 truncated), each of "rb",
//     "gb", "bb", "ab" present that offset; absent members keep theirs
//   2 RGB: (red offset << 16) | (green offset << 8) | blue offset
//   3 transform: a new Object with the eight members, multipliers in percent
//
// A change stores the transform on the node, marks it changed and takes it
// from its timeline's control, as any script move does.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class LegacyClips;

class ColorNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 700;

    explicit ColorNatives(LegacyClips& clips) : m_clips(clips) { }
    void call(legacy::NativeCall& call) override;

private:
    LegacyClips& m_clips;
};

} // namespace coreplayer
