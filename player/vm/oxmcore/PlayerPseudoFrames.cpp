// The sampler of a player core and the labels of the player's pseudo-frames.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "vm/exec/sampler/ProfilerSampler.h"

namespace coreplayer {

using namespace qorex;

namespace {

// In registration order; "[io]" is offered twice and kept once.
constexpr const char* kPseudoFrameNames[] = {
    "[qvx]", "[update-screen]", "[render]", "[pre-render]", "[oxm1]", "[tvx-decode]", "[parse-query-string]",
    "[mouseEvent]", "[enter-frame]", "[tincan]", "[io]", "[focusEvent]", "[keyboardEvent]", "[textEvent]",
    "[openEvent]", "[progressEvent]", "[stageEvent]", "[fullScreenEvent]", "[fullScreenInteractiveAcceptedEvent]",
    "[enterFrameEvent]", "[activateEvent]", "[all-complete]", "[builtins]", "[playerglobal.tvx]",
    "[execute-queued]", "[io]", "[connectEvent]",
};

} // namespace

void PlayerOxmCore::registerPseudoFrames(bool enabled, bool auxiliary)
{
    ProfilerSampler* sampler = ProfilerSampler::makeFor(this);
    // Names are added only while the sampler is enabled, as it is when made.
    for (const char* name : kPseudoFrameNames)
        sampler->addPseudoFrameName(name);
    sampler->configure(enabled, auxiliary);
}

} // namespace coreplayer
