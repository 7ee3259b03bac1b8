// Delayer on the typed layer: one single-shot Timer per call, the tag
// table keeping the last one made under each tag. A second call under a
// tag does not stop the first: both run, and the tag then names only the
// second. A running Timer is not kept by the player, so every Timer still
// running stays in the pending list; the calls that have run or were
// stopped leave it when the next call is made.

#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TimerIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

// Frames of the delay in frame counts: 1/24 s each.
constexpr double kFramesPerSecond = 24;

Atom timerOf(Env env, ClassClosure* self, String* tag)
{
    return ::lab::script::getIndexed(env, atomOrNull(DelayerStaticSlots::get_tagPool(self)), script::toAtom(env, tag));
}

bool running(Env env, Atom timer)
{
    return script::toBoolean(env, script::getProperty(env, timer, called::running));
}

// Adds 'timer' to the pending list, dropping the Timers no longer running.
void addPending(Env env, ClassClosure* self, Atom timer)
{
    Atom pending = atomOrNull(DelayerStaticSlots::get_pending(self));
    uint32_t kept = 0;
    for (uint32_t i = 0, count = ::lab::script::arrayLength(env, pending); i < count; ++i) {
        Atom earlier = ::lab::script::getIndexed(env, pending, i);
        if (running(env, earlier))
            ::lab::script::setIndexed(env, pending, kept++, earlier);
    }
    script::setProperty(env, pending, called::length, script::toAtom(env, kept));
    ::lab::script::push(env, pending, timer);
}

} // namespace

void DelayerBodies::classInit(Env env, ClassClosure* self)
{
    Atom dictionary = env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom();
    DelayerStaticSlots::set_tagPool(self, atomPointer<OxmObject>(script::construct(env, dictionary, {kTrueAtom})));
    DelayerStaticSlots::set_pending(self, atomPointer<OxmObject>(script::newArray(env)));
}

void DelayerBodies::static_delayedFunctionCall(Env env, ClassClosure* self, String* tag, int32_t delay, OxmObject* action,
    bool inMilliseconds)
{
    const double ms = inMilliseconds ? delay : script::toInt32(env, script::toAtom(env, MathNatives::round(delay * 1000 / kFramesPerSecond)));
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom timer = script::construct(env, toplevel->playerClass(player::classes::Timer::id)->atom(),
        {script::toAtom(env, ms), script::toAtom(env, int32_t(1))});
    ::lab::script::setIndexed(env, atomOrNull(DelayerStaticSlots::get_tagPool(self)), script::toAtom(env, tag), timer);
    script::callProperty(env, timer, called::addEventListener, {::lab::script::textAtom(env, "timer"), atomOrNull(action)});
    script::callProperty(env, timer, called::start);
    addPending(env, self, timer);
}

void DelayerBodies::static_delayedStop(Env env, ClassClosure* self, String* tag)
{
    Atom timer = timerOf(env, self, tag);
    if (isNullOrUndefinedAtom(timer))
        return;
    script::callProperty(env, timer, called::stop);
    ::lab::script::setIndexed(env, atomOrNull(DelayerStaticSlots::get_tagPool(self)), script::toAtom(env, tag), kNullObjectAtom);
}

bool DelayerBodies::static_isDelaying(Env env, ClassClosure* self, String* tag)
{
    Atom timer = timerOf(env, self, tag);
    return !isNullOrUndefinedAtom(timer) && running(env, timer);
}

} // namespace qorex::scriptblocks::lab
