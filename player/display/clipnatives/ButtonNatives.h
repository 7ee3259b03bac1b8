#pragma once
// Class 105: the Button objects of TV1/TV2 content, the script objects of
// placed buttons (LegacyClips::clipOf makes them and runs the global
// Button class's constructor on them). The constructor makes a plain object kind 3
// and installs "tabIndex" (1, 2) on its prototype once; 3 answers the
// script depth; 4 and 5 read and write the scale-nine grid for nodes of
// movie version 8 on; 8 to 11 are the clips' cache-as-bitmap and blend
// mode (ClipNatives::displayProperty). Every method on anything but a
// button object with its node does nothing.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class ClipNatives;
class SObject;

class ButtonNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 105;
    static constexpr uint8_t kButtonKind = 3;

    explicit ButtonNatives(ClipNatives& clips) : m_clips(clips) { }
    void call(legacy::NativeCall& call) override;

private:
    ClipNatives& m_clips;
};

} // namespace coreplayer
