// Tween and TweenEvent on the typed layer. Every step is a time assignment:
// past the end a looping tween wraps and one that does not finishes; each
// position write goes to the target's named property and is reported as
// "motionChange". The frame clock is the shared clip's enter-frame event,
// the timer clock the tween's own Timer; both hold the tween's handler
// weakly, so only its owner keeps it alive.

#include "scriptblocks/lab/classes/Tween.h"
#include "scriptblocks/lab/classes/TweenEvent.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/library/packages/PackageFunctions.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/MovieClipIds.h"
#include "scriptblocks/player/ids/TimerIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <limits>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::playerInstance;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

// A new TweenEvent of 'type' with the tween's time and position as they are now.
void dispatch(Env env, OxmObject* self, const char* type)
{
    // The time and position are read from the slots at the moment of the call, so callers must
    // store the new state before they dispatch.
    Atom event = script::construct(env, blockClass(env, classes::TweenEvent::names::self)->atom(),
        {textAtom(env, type), script::toAtom(env, TweenSlots::get__time(self)),
            script::toAtom(env, TweenSlots::get__position(self))});
    script::callProperty(env, self->atom(), called::dispatchEvent, {event});
}

ClassClosure* tweenClass(Env env) { return blockClass(env, classes::Tween::names::self); }

// Milliseconds on the player's running clock; only differences between two readings are used.
double now(OxmObject* self) { return coreplayer::ZolvoUtilScript::getTimer(self); }

} // namespace

// ---- TweenEvent ----

void TweenEventBodies::instanceInit(Env env, OxmObject* self, String* type, double time, double position, bool bubbles, bool cancelable)
{
    coreplayer::eventbodies::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable)});
    TweenEventSlots::set_time(self, time);
    TweenEventSlots::set_position(self, position);
}

// The player clones an event that is dispatched again, so the copy must carry the time and
// position too.
OxmObject* TweenEventBodies::clone(Env env, OxmObject* self)
{
    return coreplayer::eventbodies::cloneAs(env, self, classes::TweenEvent::names::self,
        {script::toAtom(env, TweenEventSlots::get_time(self)),
            script::toAtom(env, TweenEventSlots::get_position(self))});
}

// ---- Tween ----

void TweenBodies::classInit(Env env, ClassClosure* self)
{
    // One clip serves as the frame clock of all tweens. It needs no place on the screen, because
    // enter-frame events also reach clips off the display list.
    TweenStaticSlots::set__mc(self, atomPointer<OxmObject>(playerInstance(env, player::classes::MovieClip::id)));
}

// c is the change and not the end value: t = 5, b = 10, c = 20, d = 10 gives 20. With an infinite
// duration the quotient is 0 and the result stays at b.
double TweenBodies::static_linear(Env, ClassClosure*, double t, double b, double c, double d) { return ((t * c) / d) + b; }

void TweenBodies::instanceInit(Env env, OxmObject* self, Atom obj, String* prop, Atom func, double begin, double finish,
    double duration, bool useSeconds)
{
    // The linear function is set first as the default, and it stays if func turns out not to be a
    // function.
    TweenSlots::set_func(self, atomPointer<OxmObject>(script::getProperty(env, tweenClass(env)->atom(), classes::Tween::names::linear)));
    coreplayer::eventbodies::constructBase(env, self, {});
    // Built without arguments, the tween has no target and does not start.
    if (env.argumentCount() == 0)
        return;
    TweenSlots::set_obj(self, obj);
    TweenSlots::set_prop(self, prop);
    TweenSlots::set_begin(self, begin);
    // This already writes the begin value to the target and reports "motionChange", so obj and
    // prop have to be in place.
    set_position(env, self, begin);
    set_duration(env, self, duration);
    TweenSlots::set_useSeconds(self, useSeconds);
    if (script::isType(env, func, BuiltinClassId::Function))
        TweenSlots::set_func(self, atomPointer<OxmObject>(func));
    // The finish is stored as a distance from begin, so begin must be known by now.
    set_finish(env, self, finish);
    // The timer must exist before start, which uses it when a frame rate is set. startEnterFrame
    // then replaces this delay.
    TweenSlots::set__timer(self, atomPointer<OxmObject>(playerInstance(env, player::classes::Timer::id, {script::toAtom(env, 100)})));
    start(env, self);
}

double TweenBodies::get_time(Env, OxmObject* self) { return TweenSlots::get__time(self); }

// Both clocks and the manual steps end up here. Time moves to t, and going past either end is
// turned into a loop, a finish or a return to 0.
void TweenBodies::set_time(Env env, OxmObject* self, double t)
{
    TweenSlots::set_prevTime(self, TweenSlots::get__time(self));
    const double duration = TweenSlots::get__duration(self);
    // Reaching the duration exactly is still an ordinary step. Counting frames with a duration of
    // 10, the step to 10 writes the last position and the step to 11 finishes.
    if (duration < t) {
        if (TweenSlots::get_looping(self)) {
            // The overshoot is carried into the next round: a duration of 10 and t = 10.4 continue
            // at 0.4. rewind writes the position itself, so the target is written twice in this
            // step.
            rewind(env, self, t - duration);
            update(env, self);
            dispatch(env, self, "motionLoop");
        } else {
            // A clock in seconds can jump over the end, for example from 0.19 to 0.21 with a
            // duration of 0.2. Setting the time to the duration makes the last write the
            // function's value at the end.
            if (TweenSlots::get_useSeconds(self)) {
                TweenSlots::set__time(self, duration);
                update(env, self);
            }
            // The tween stops before it reports the finish, so a listener that starts it again is
            // not stopped afterwards. "motionStop" therefore comes before "motionFinish".
            stop(env, self);
            dispatch(env, self, "motionFinish");
        }
    } else if (t < 0) {
        rewind(env, self, 0);
        update(env, self);
    } else {
        TweenSlots::set__time(self, t);
        update(env, self);
    }
}

double TweenBodies::get_duration(Env, OxmObject* self) { return TweenSlots::get__duration(self); }

// A duration of zero or less becomes infinite, so set_time never finds the end passed.
void TweenBodies::set_duration(Env, OxmObject* self, double d)
{
    TweenSlots::set__duration(self, d <= 0 ? std::numeric_limits<double>::infinity() : d);
}

double TweenBodies::get_FPS(Env, OxmObject* self) { return TweenSlots::get__fps(self); }

// The frame rate decides which clock runs, so the old clock is stopped before the rate changes.
// isPlaying is read first because stopping clears it.
void TweenBodies::set_FPS(Env env, OxmObject* self, double fps)
{
    const bool playing = TweenSlots::get_isPlaying(self);
    stopEnterFrame(env, self);
    TweenSlots::set__fps(self, fps);
    if (playing)
        startEnterFrame(env, self);
}

// Computed afresh from the function at the current time; the stored _position is the last value
// written.
double TweenBodies::get_position(Env env, OxmObject* self) { return getPosition(env, self, TweenSlots::get__time(self)); }

void TweenBodies::set_position(Env env, OxmObject* self, double p) { setPosition(env, self, p); }

double TweenBodies::getPosition(Env env, OxmObject* self, double t)
{
    // NaN stands for "the current time".
    if (std::isnan(t))
        t = TweenSlots::get__time(self);
    Atom value = script::callFunction(env, atomOrNull(TweenSlots::get_func(self)), self->atom(),
        {script::toAtom(env, t), script::toAtom(env, TweenSlots::get_begin(self)),
            script::toAtom(env, TweenSlots::get_change(self)), script::toAtom(env, TweenSlots::get__duration(self))});
    return script::toNumber(env, value);
}

// Without a property name nothing is stored or written, but "motionChange" still goes out. It
// comes after the write, so listeners see the new value on the target.
void TweenBodies::setPosition(Env env, OxmObject* self, double p)
{
    TweenSlots::set_prevPos(self, TweenSlots::get__position(self));
    String* prop = TweenSlots::get_prop(self);
    if (prop && prop->length() > 0) {
        TweenSlots::set__position(self, p);
        ::lab::script::setNamed(env, TweenSlots::get_obj(self), prop, script::toAtom(env, p));
    }
    dispatch(env, self, "motionChange");
}

double TweenBodies::get_finish(Env, OxmObject* self) { return TweenSlots::get_begin(self) + TweenSlots::get_change(self); }

// Only the change is stored, so moving begin later moves the finish with it: begin 10 and finish
// 30 become 15 and 35.
void TweenBodies::set_finish(Env, OxmObject* self, double value) { TweenSlots::set_change(self, value - TweenSlots::get_begin(self)); }

void TweenBodies::continueTo(Env env, OxmObject* self, double finish, double duration)
{
    // The current position depends on the old begin and change, so it is read before either is
    // replaced. A tween at 40 sent on to 200 gets begin 40 and change 160.
    TweenSlots::set_begin(self, get_position(env, self));
    set_finish(env, self, finish);
    if (!std::isnan(duration))
        set_duration(env, self, duration);
    start(env, self);
}

void TweenBodies::yoyo(Env env, OxmObject* self)
{
    // Both values are read before continueTo overwrites them. A tween that has run for 4 goes back
    // to its begin in 4.
    const double begin = TweenSlots::get_begin(self), time = get_time(env, self);
    continueTo(env, self, begin, time);
}

void TweenBodies::startEnterFrame(Env env, OxmObject* self)
{
    const double fps = TweenSlots::get__fps(self);
    if (std::isnan(fps)) {
        Atom clip = atomOrNull(TweenStaticSlots::get__mc(tweenClass(env)));
        script::callProperty(env, clip, called::addEventListener,
            {textAtom(env, "enterFrame"), script::getProperty(env, self->atom(), classes::Tween::names::onEnterFrame),
                kFalseAtom, script::toAtom(env, int32_t(0)), kTrueAtom});
    } else {
        Atom timer = atomOrNull(TweenSlots::get__timer(self));
        // The delay is in milliseconds: 25 frames a second give 40.
        script::setProperty(env, timer, called::delay, script::toAtom(env, 1000 / fps));
        script::callProperty(env, timer, called::addEventListener,
            {textAtom(env, "timer"), script::getProperty(env, self->atom(), classes::Tween::names::timerHandler),
                kFalseAtom, script::toAtom(env, int32_t(0)), kTrueAtom});
        script::callProperty(env, timer, called::start);
    }
    TweenSlots::set_isPlaying(self, true);
}

// Must see the same frame rate as the matching start, since it picks the clock the same way. The
// timer is only stopped and keeps its listener.
void TweenBodies::stopEnterFrame(Env env, OxmObject* self)
{
    if (std::isnan(TweenSlots::get__fps(self))) {
        Atom clip = atomOrNull(TweenStaticSlots::get__mc(tweenClass(env)));
        script::callProperty(env, clip, called::removeEventListener,
            {textAtom(env, "enterFrame"), script::getProperty(env, self->atom(), classes::Tween::names::onEnterFrame), kFalseAtom});
    } else {
        script::callProperty(env, atomOrNull(TweenSlots::get__timer(self)), called::stop);
    }
    TweenSlots::set_isPlaying(self, false);
}

void TweenBodies::start(Env env, OxmObject* self)
{
    // Time, position and start time are reset before the clock runs, so "motionChange" for the
    // begin value precedes "motionStart".
    rewind(env, self, 0);
    startEnterFrame(env, self);
    dispatch(env, self, "motionStart");
}

void TweenBodies::stop(Env env, OxmObject* self)
{
    stopEnterFrame(env, self);
    dispatch(env, self, "motionStop");
}

void TweenBodies::resume(Env env, OxmObject* self)
{
    // Moves the start time so that the pause does not count: halted at 0.5 seconds for three
    // seconds, the tween goes on from 0.5.
    fixTime(env, self);
    startEnterFrame(env, self);
    dispatch(env, self, "motionResume");
}

void TweenBodies::rewind(Env env, OxmObject* self, double t)
{
    // fixTime derives the start time from the stored time, so the time is stored first.
    TweenSlots::set__time(self, t);
    fixTime(env, self);
    update(env, self);
}

void TweenBodies::fforward(Env env, OxmObject* self)
{
    // Equal to the duration is not past it, so this shows the end position without finishing; the
    // next step does that.
    set_time(env, self, TweenSlots::get__duration(self));
    fixTime(env, self);
}

void TweenBodies::nextFrame(Env env, OxmObject* self)
{
    // Seconds are measured from the start time and not added up, so a late frame skips ahead
    // without slowing the tween: (5300 - 5000) / 1000 = 0.3.
    if (TweenSlots::get_useSeconds(self))
        set_time(env, self, (now(self) - TweenSlots::get__startTime(self)) / 1000);
    else
        set_time(env, self, TweenSlots::get__time(self) + 1);
}

void TweenBodies::onEnterFrame(Env env, OxmObject* self, OxmObject*) { nextFrame(env, self); }

void TweenBodies::timerHandler(Env env, OxmObject* self, OxmObject* event)
{
    nextFrame(env, self);
    // Asks the player to redraw after the timer event without waiting for the next frame.
    script::callProperty(env, atomOrNull(event), called::updateAfterEvent);
}

// Does nothing in seconds mode, where the clock sets the time.
void TweenBodies::prevFrame(Env env, OxmObject* self)
{
    if (!TweenSlots::get_useSeconds(self))
        set_time(env, self, TweenSlots::get__time(self) - 1);
}

// The inverse of the formula in nextFrame: at 5300 with a time of 0.3 the start time becomes 5000.
// Needed wherever the time is set by hand.
void TweenBodies::fixTime(Env, OxmObject* self)
{
    if (TweenSlots::get_useSeconds(self))
        TweenSlots::set__startTime(self, now(self) - TweenSlots::get__time(self) * 1000);
}

void TweenBodies::update(Env env, OxmObject* self) { setPosition(env, self, getPosition(env, self, TweenSlots::get__time(self))); }

} // namespace qorex::scriptblocks::lab
