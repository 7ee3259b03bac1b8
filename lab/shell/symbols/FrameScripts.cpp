/*
 * Builds clips that run a method on chosen frames, and stops them.
 */
#include "lab/shell/symbols/FrameScripts.h"

#include "scriptblocks/lab/LabCalledNames.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/core/objects/OxmObject.h"

namespace lab::symbols {

namespace called = qorex::scriptblocks::lab::called;

namespace {
} // namespace

void withFrameScripts(qorex::script::Env env, qorex::OxmObject* self, std::initializer_list<std::pair<int32_t, uint32_t>> scripts)
{
    // The base constructor goes first, since addFrameScript is called on the finished clip.
    // Reading the method as a property gives a function bound to this clip, which the player can
    // call later without naming it.
    coreplayer::eventbodies::constructBase(env, self, {});
    for (auto [index, method] : scripts)
        qorex::script::callProperty(env, self->atom(), called::addFrameScript,
            {qorex::script::toAtom(env, index), qorex::script::getProperty(env, self->atom(), method)});
}

void stop(qorex::script::Env env, qorex::OxmObject* self) { qorex::script::callProperty(env, self->atom(), called::stop); }

} // namespace lab::symbols
