#include "lab/shell/symbols/FrameScripts.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/core/objects/OxmObject.h"

namespace lab::symbols {

namespace {
constinit qorex::script::Literal kAddFrameScript {"addFrameScript"};
constinit qorex::script::Literal kStop {"stop"};
} // namespace

void withFrameScripts(qorex::script::Env env, qorex::OxmObject* self, std::initializer_list<std::pair<int32_t, uint32_t>> scripts)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    for (auto [index, method] : scripts)
        qorex::script::callProperty(env, self->atom(), kAddFrameScript,
                                    {qorex::script::toAtom(env, index), qorex::script::getProperty(env, self->atom(), method)});
}

void stop(qorex::script::Env env, qorex::OxmObject* self) { qorex::script::callProperty(env, self->atom(), kStop); }

} // namespace lab::symbols
