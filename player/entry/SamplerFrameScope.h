#pragma once
// While a SamplerFrameScope lives, the sampler's pseudo-frame 'label' (a
// constant text) is the innermost entry of the core's call stack, so the
// samples taken meanwhile are charged to that work: the player's layers
// below the VM name their work this way. Only while the core has a sampler;
// nothing without a core.

#include "vm/core/frames/CallStackEntry.h"

#include <optional>

namespace coreplayer {

class PlayerOxmCore;

class SamplerFrameScope {
public:
    SamplerFrameScope(PlayerOxmCore* core, const char* label);
    SamplerFrameScope(const SamplerFrameScope&) = delete;
    SamplerFrameScope& operator=(const SamplerFrameScope&) = delete;

private:
    std::optional<qorex::CallStackEntry> m_frame;
};

} // namespace coreplayer
