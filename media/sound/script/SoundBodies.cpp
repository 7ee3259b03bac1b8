// Sound's and SoundChannel's compiled methods: the constructor loads (a
// bound asset when there is no request), load builds the loader context
// the native takes its two values from.

#include "player/events/EventNatives.h"
#include "media/sound/script/SoundNatives.h"
#include "scriptblocks/player/classes/Sound.h"
#include "scriptblocks/player/classes/SoundChannel.h"
#include "scriptblocks/player/classes/SoundLoaderContext.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using Ids = classes::Sound;

namespace {

Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

} // namespace

// The base part is constructed before load runs. A null stream or context is not filtered out here
// but passed on as a null atom.
void SoundBodies::instanceInit(script::Env env, SoundObject* self, URLRequestObject* stream, OxmObject* context)
{
    eb::constructBase(env, self, {});
    script::callMethod(env, self, Ids::load, {atomOf(stream), atomOf(context)});
}

// The context is settled first, so there is an object to read the two values from even when the
// caller gave none. _load takes the policy flag before the buffer time, the reverse of the
// SoundLoaderContext constructor's order.
void SoundBodies::load(script::Env env, SoundObject* self, URLRequestObject* stream, OxmObject* context)
{
    Atom built = script::callMethod(env, self, Ids::_buildLoaderContext, {atomOf(context)});
    OxmObject* c = atomPointer<OxmObject>(built);
    script::callMethod(env, self, Ids::_load,
                       {atomOf(stream), script::toAtom(env, SoundLoaderContextSlots::get_checkPolicyFile(c)),
                        script::toAtom(env, SoundLoaderContextSlots::get_bufferTime(c))});
}

// Answers the caller's own context, not a copy. Without one it makes a new context with 1000 ms of
// buffering and no policy file check, the same values the script class defaults to.
OxmObject* SoundBodies::_buildLoaderContext(script::Env env, SoundObject*, OxmObject* context)
{
    if (context)
        return context;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return atomPointer<OxmObject>(script::construct(env, top->playerClass(classes::SoundLoaderContext::id)->atom(),
                                                    {script::toAtom(env, 1000.0), kFalseAtom}));
}

void SoundChannelBodies::instanceInit(script::Env env, SoundChannelObject* self) { eb::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::player
