/*
 * Opens a labelled call-stack entry that closes with the scope.
 */
#include "player/entry/SamplerFrameScope.h"

#include "player/entry/PlayerCoreLink.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

SamplerFrameScope::SamplerFrameScope(PlayerOxmCore* core, const char* label)
{
    qorex::OxmCore* linked = core ? PlayerCoreLink::of(core)->linkedCore() : nullptr;
    // Without a sampler the label is never interned and m_frame stays empty.
    if (linked && linked->sampler())
        m_frame.emplace(linked, linked->strings().internConstantString(label));
}

} // namespace coreplayer
