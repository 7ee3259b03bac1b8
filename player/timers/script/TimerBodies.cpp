// The compiled bodies of Timer, SetIntervalTimer and the interval
// functions of zolvo.utils. Counting, completion and the interval table
// live here; the natives only attach and detach the interval record and
// dispatch "timer".

#include "player/events/EventNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/classes/SetIntervalTimer.h"
#include "scriptblocks/player/classes/Timer.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/TimerEventIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kApply {"apply"};
constinit script::Literal kPush {"push"};
constinit script::Literal kLength {"length"};


// RangeError 2066 for a delay below 0, NaN or infinite.
void checkDelay(script::Env env, double delay)
{
    // A NaN delay is not below 0, so isFinite is the test that catches it; 0 itself passes.
    if (delay < 0 || !Toplevel::isFinite(delay))
        env.toplevel()->throwRangeError(coreplayer::kTimerDelayOutOfRange);
}

// A public constant of TimerEvent ("timer", "timerComplete").
Atom timerEventConstant(script::Env env, uint32_t name)
{
    return script::getProperty(env, script::global(env, classes::TimerEvent::names::self), name);
}

ClassClosure* setIntervalTimerClass(script::Env env)
{
    Atom cls = script::global(env, classes::SetIntervalTimer::names::self);
    if (!isObjectAtom(cls))
        env.toplevel()->throwTypeError(kNullReference);
    return atomPointer<ClassClosure>(cls);
}

// The class's table of live timers; TypeError 1009 when it has none.
OxmObject* intervalTable(script::Env env, ClassClosure* cls)
{
    OxmObject* intervals = SetIntervalTimerStaticSlots::get_intervals(cls);
    if (!intervals)
        env.toplevel()->throwTypeError(kNullReference);
    return intervals;
}

// Builds a SetIntervalTimer through its script constructor, which starts it and files it in the
// table, then reads back the id that constructor stored. A null closure or args is passed on as a
// null atom.
uint32_t makeIntervalTimer(script::Env env, OxmObject* closure, double delay, bool repeats, ArrayObject* args)
{
    ClassClosure* cls = setIntervalTimerClass(env);
    Atom timer = script::construct(env, cls->atom(),
                                   {atomOrNull(closure), script::toAtom(env, delay), script::toAtom(env, repeats), atomOrNull(args)});
    return SetIntervalTimerSlots::get_id(atomPointer<OxmObject>(timer));
}

} // namespace

// ---- Timer ----

void TimerBodies::instanceInit(script::Env env, TimerObject* self, double delay, int32_t repeatCount)
{
    eb::constructBase(env, self, {});
    self->playerToplevel()->currentCodeContext();   // SecurityError 2000 outside movie code
    // Checked before either slot is written, so a refused delay is never stored.
    checkDelay(env, delay);
    TimerSlots::set_m_delay(self, delay);
    // The count is stored unchecked: tick takes 0 as no limit, and a negative count such as -1
    // ends the Timer at its first tick.
    TimerSlots::set_m_repeatCount(self, repeatCount);
}

double TimerBodies::get_delay(script::Env, TimerObject* self) { return TimerSlots::get_m_delay(self); }

// A running Timer restarts at once with the new delay; the count stays.
void TimerBodies::set_delay(script::Env env, TimerObject* self, double value)
{
    checkDelay(env, value);
    TimerSlots::set_m_delay(self, value);
    // Both calls are needed, since start does nothing while the Timer runs. A stopped Timer just
    // keeps the value for its next start.
    if (self->get_running()) {
        script::callMethod(env, self, classes::Timer::stop);
        script::callMethod(env, self, classes::Timer::start);
    }
}

int32_t TimerBodies::get_repeatCount(script::Env, TimerObject* self) { return TimerSlots::get_m_repeatCount(self); }

// Stops a running Timer already past the new count, without "timerComplete".
void TimerBodies::set_repeatCount(script::Env env, TimerObject* self, int32_t value)
{
    TimerSlots::set_m_repeatCount(self, value);
    // 0 means no limit, so it never stops the Timer here. With 5 ticks counted, a new value of 5
    // or 3 stops it, while 8 lets it run on.
    if (self->get_running() && value != 0 && TimerSlots::get_m_iteration(self) >= value)
        script::callMethod(env, self, classes::Timer::stop);
}

// Leaves m_iteration alone, so a Timer stopped midway goes on counting. One that finished 3 of 3
// and is started without a reset counts 4 at its next tick, which is past the limit, and completes
// again.
void TimerBodies::start(script::Env env, TimerObject* self)
{
    if (self->get_running())
        return;
    // fireTick later calls this closure with a null receiver, so the closure itself has to lead
    // back to the Timer it was fetched from.
    Atom tick = script::coerce(env, script::getProperty(env, self->atom(), classes::Timer::names::tick),
                               BuiltinClassId::Function);
    self->_start(TimerSlots::get_m_delay(self), atomPointer<OxmObject>(tick));
}

void TimerBodies::reset(script::Env env, TimerObject* self)
{
    if (self->get_running())
        script::callMethod(env, self, classes::Timer::stop);
    // Only the count goes back to 0; the delay and the repeat count stay for the next start.
    TimerSlots::set_m_iteration(self, 0);
}

// The count goes up before "timer" is dispatched, so listeners find the current tick already
// counted. With a repeat count of 3, ticks 1 and 2 return early, and tick 3 stops the Timer and
// dispatches "timerComplete".
void TimerBodies::tick(script::Env env, TimerObject* self)
{
    TimerSlots::set_m_iteration(self, TimerSlots::get_m_iteration(self) + 1);
    self->_timerDispatch();
    // Read after the dispatch, because a listener may have changed the repeat count or reset the
    // Timer.
    int32_t repeatCount = TimerSlots::get_m_repeatCount(self);
    if (repeatCount == 0 || TimerSlots::get_m_iteration(self) < repeatCount)
        return;
    // Stopped first, so that a "timerComplete" listener finds running false and can start the
    // Timer again.
    script::callMethod(env, self, classes::Timer::stop);
    OxmObject* complete = eb::constructClass(
        env, classes::TimerEvent::names::self,
        {timerEventConstant(env, classes::TimerEvent::names::TIMER_COMPLETE), kFalseAtom, kFalseAtom});
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {complete->atom()});
}

// ---- SetIntervalTimer ----

void SetIntervalTimerBodies::classInit(script::Env env, ClassClosure* self)
{
    SetIntervalTimerStaticSlots::set_intervals(self, atomPointer<OxmObject>(script::newArray(env)));
}

void SetIntervalTimerBodies::instanceInit(script::Env env, OxmObject* self, OxmObject* closure, double delay,
                                          bool repeats, OxmObject* rest)
{
    // An interval gets repeat count 0 (no limit) and a timeout gets 1, the value onTimer later
    // tests to tell the two apart.
    eb::constructBase(env, self, {script::toAtom(env, delay), script::toAtom(env, int32_t(repeats ? 0 : 1))});
    SetIntervalTimerSlots::set_closure(self, closure);
    SetIntervalTimerSlots::set_rest(self, rest);
    Atom onTimer = script::coerce(env, script::getProperty(env, self->atom(), classes::SetIntervalTimer::names::onTimer),
                                  BuiltinClassId::Function);
    script::callMethod(env, self, classes::EventDispatcher::addEventListener,
                       {timerEventConstant(env, classes::TimerEvent::names::TIMER), onTimer, kFalseAtom,
                        script::toAtom(env, int32_t(0)), kFalseAtom});
    // Started before the push below, so a start that throws leaves no entry in the table.
    script::callMethod(env, self, classes::Timer::start);
    OxmObject* intervals = intervalTable(env, setIntervalTimerClass(env));
    uint32_t length = script::toUint32(env, script::getProperty(env, intervals->atom(), kLength));
    // The id is one above the index that push is about to fill, so the first id is 1. Deleted
    // entries leave holes and the length stays: after three timers the next gets id 4 at index 3,
    // even if the first three were cleared.
    SetIntervalTimerSlots::set_id(self, length + 1);
    script::callProperty(env, intervals->atom(), kPush, {self->atom()});
}

// A fired timeout leaves the table; an interval stays until cleared.
void SetIntervalTimerBodies::onTimer(script::Env env, OxmObject* self, EventObject*)
{
    OxmObject* closure = SetIntervalTimerSlots::get_closure(self);
    // A null closure is refused only here, when the timer fires, not when it is made.
    if (!closure)
        env.toplevel()->throwTypeError(kNullReference);
    script::callProperty(env, closure->atom(), kApply, {kNullObjectAtom, atomOrNull(SetIntervalTimerSlots::get_rest(self))});
    if (script::toInt32(env, script::callMethod(env, self, classes::Timer::get_repeatCount)) != 1)
        return;
    SetIntervalTimerBodies::clearArrayEntry(env, self);
}

// Leaves the table if this timer still holds its entry.
void SetIntervalTimerBodies::clearArrayEntry(script::Env env, OxmObject* self)
{
    OxmObject* intervals = intervalTable(env, setIntervalTimerClass(env));
    uint32_t index = SetIntervalTimerSlots::get_id(self) - 1;
    // The callback may already have cleared this timer, so the entry is compared with it before
    // anything is deleted.
    if (intervals->getUintProperty(index) == self->atom())
        intervals->delUintProperty(index);
}

void SetIntervalTimerBodies::static_clearInterval(script::Env env, ClassClosure* self, uint32_t id)
{
    OxmObject* intervals = intervalTable(env, self);
    // Id 0 wraps to 4294967295, which is above the highest array index, so it finds no entry and
    // the call returns quietly.
    uint32_t index = id - 1;
    Atom entry = intervals->getUintProperty(index);
    if (!isObjectAtom(entry) || isNullOrUndefinedAtom(entry))
        return;
    OxmObject* timer = atomPointer<OxmObject>(entry);
    if (!timer->traits()->isSubtypeOf(self->ivtable()->traits()))
        return;
    script::callMethod(env, timer, classes::Timer::stop);
    intervals->delUintProperty(index);
}

// ---- zolvo.utils functions ----

uint32_t PlayerScriptBodies::setTimeout(script::Env env, OxmObject*, OxmObject* closure, double delay, ArrayObject* args)
{
    return makeIntervalTimer(env, closure, delay, false, args);
}

uint32_t PlayerScriptBodies::setInterval(script::Env env, OxmObject*, OxmObject* closure, double delay, ArrayObject* args)
{
    return makeIntervalTimer(env, closure, delay, true, args);
}

// Timeouts and intervals share one table and one numbering, so this and clearInterval do the same
// work and either one clears both kinds.
void PlayerScriptBodies::clearTimeout(script::Env env, OxmObject*, uint32_t id)
{
    script::callStatic(env, setIntervalTimerClass(env), classes::SetIntervalTimer::static_clearInterval,
                       {script::toAtom(env, id)});
}

void PlayerScriptBodies::clearInterval(script::Env env, OxmObject*, uint32_t id)
{
    script::callStatic(env, setIntervalTimerClass(env), classes::SetIntervalTimer::static_clearInterval,
                       {script::toAtom(env, id)});
}

} // namespace qorex::scriptblocks::player
