#pragma once
// Class 1106, the legacy engine's Transform: a live view of one clip's
// matrix, colour transform and bounds through the clip object's handle
// (kind 38). Every read and write goes to the node of the clip the handle
// resolves to at that moment; when none does, nothing happens. Indexes:
// 0 construct (exactly one clip reference), 101 / 102 matrix, 103
// concatenated matrix, 105 / 106 colour transform, 107 concatenated colour
// transform, 109 pixel bounds.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class LegacyClips;

class TransformNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 1106;
    explicit TransformNatives(LegacyClips& clips) : m_clips(clips) { }
    void call(legacy::NativeCall& call) override;

private:
    LegacyClips& m_clips;
};

} // namespace coreplayer
