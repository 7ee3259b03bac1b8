// ScrollerContainer on the typed layer: a press waits for the finger to
// move 20 px (or takes over a strip already in motion), the drag follows
// the finger with a rubber band beyond the ends, the release throws the
// strip with the finger's last speed and snaps it to a page at most one
// page away; beyond an end a spring brings it back. Every move of x calls
// updateDotBar and updateContent, through dispatch, so subclasses' hooks run.

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/DotBar.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = ScrollerContainerSlots;
using Names = classes::ScrollerContainer::names;
namespace ui = ::lab::ui;

using namespace ::lab::script::display;
// The comparison is strict: pressed at 100, a finger at 120 still waits and one at 121 starts the
// drag.
constexpr double kDragThreshold = 20;

double xOf(Env env, OxmObject* self) { return ui::numberOf(env, self->atom(), kX); }
void setX(Env env, OxmObject* self, double x) { ui::setNumber(env, self->atom(), kX, x); }
double speedOf(Env env, OxmObject* self) { return script::toNumber(env, Slots::get_speed(self)); }
void setSpeed(Env env, OxmObject* self, double v) { Slots::set_speed(self, script::toAtom(env, v)); }

// The dot bar is told first, so updateDotBar cannot rely on the page slot, which updateContent
// sets afterwards; it works the page out from x itself.
void moveHooks(Env env, OxmObject* self)
{
    script::callMethod(env, self, classes::ScrollerContainer::updateDotBar);
    script::callMethod(env, self, classes::ScrollerContainer::updateContent);
}

// Keeps the pointer's last sampleSize stage positions, oldest at index 0. With a size of 3, the
// samples 10, 14, 20 and 27 end as 14, 20, 27. getFingerSpeed relies on this order and on the
// trimmed length.
void sample(Env env, OxmObject* self)
{
    Atom positions = atomOrNull(Slots::get_positions(self));
    ::lab::script::push(env, positions, script::toAtom(env, ui::stageMouseX(env, self)));
    while (double(::lab::script::arrayLength(env, positions)) > Slots::get_sampleSize(self))
        script::callProperty(env, positions, called::shift);
}

// The glide to x = target over 'duration' (frames, or seconds), reported back at each step and at its end.
void glide(Env env, OxmObject* self, double target, double duration, bool seconds)
{
    const double x = xOf(env, self);
    OxmObject* tween = ui::newTween(env, self->atom(), "x", ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut), x,
        target, duration, seconds);
    // The slot is what lets resetSpeed stop this glide when a new press catches the strip.
    Slots::set_goBackTween(self, tween);
    ui::listen(env, tween->atom(), "motionFinish", ui::method(env, self, Names::goBackTweenEndHandler));
    ui::listen(env, tween->atom(), "motionChange", ui::method(env, self, Names::goBackTweenHandler));
}

} // namespace

void ScrollerContainerBodies::instanceInit(Env env, OxmObject* self)
{
    // The list exists before the base construction runs; an accepted press later replaces it with
    // a fresh one.
    Slots::set_positions(self, atomPointer<OxmObject>(script::newArray(env)));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void ScrollerContainerBodies::SetDotBar(Env, OxmObject* self, OxmObject* bar) { Slots::set_dotBar(self, bar); }

// Must run before setPage and before a drag, because it sets the bounds and the section width they
// calculate with. The bounds are limits for the strip's x, not edges on the screen: rightBound is
// the largest x and leftBound the smallest.
void ScrollerContainerBodies::init(Env env, OxmObject* self, OxmObject* hit)
{
    const double screen = ui::W(env, 100);
    Slots::set_realWidth(self, DivSlots::get_divWidth(self));
    Slots::set_rightBound(self, DivSlots::get_leftPadding(self));
    // With a screen of 400, a strip of 1200 and no padding, x runs from 0 down to -800, which
    // makes three pages. A strip of 300 would give a left bound of 100, so the clamp below makes
    // both bounds 0 and the strip has a single resting place.
    double left = screen - Slots::get_realWidth(self) - DivSlots::get_rightPadding(self) + DivSlots::get_leftPadding(self);
    if (left > Slots::get_rightBound(self))
        left = Slots::get_rightBound(self);
    Slots::set_leftBound(self, left);
    Slots::set_sectionWidth(self, screen);
    // Without a separate hit object the strip itself takes the press.
    ui::listen(env, hit ? hit->atom() : self->atom(), "mouseDown", ui::method(env, self, Names::mouseDownHandler));
}

// Jumps without a glide: page 2 with sections of 400 puts x at -800. The move hooks are not called
// here, so the dot bar follows at the next move.
void ScrollerContainerBodies::setPage(Env env, OxmObject* self, uint32_t pageTotal, uint32_t page)
{
    Slots::set_pageTotal(self, pageTotal);
    Slots::set_page(self, page);
    // The page becomes a double before the minus sign is applied; negating the unsigned value
    // would wrap round.
    setX(env, self, -double(page) * Slots::get_sectionWidth(self));
}

void ScrollerContainerBodies::mouseDownHandler(Env env, OxmObject* self, OxmObject*)
{
    if (!Slots::get_ok(self))
        return;
    // Halts a running throw or glide so that it does not pull against the finger. The moving flag
    // is not touched by resetSpeed, and onFrameBeforeMouse uses it to skip the threshold for a
    // strip caught in motion.
    resetSpeed(env, self);
    // The release is awaited on the stage, because the finger may have left the strip by then.
    ui::listen(env, ::lab::script::notNull(env, ui::stageOf(env, self)), "mouseUp", ui::method(env, self, Names::mouseUpHandler));
    Slots::set_initMouseX(self, ui::stageMouseX(env, self));
    Slots::set_initMouseY(self, ui::stageMouseY(env, self));
    Slots::set_initX(self, xOf(env, self));
    // A fresh list keeps positions from an earlier press out of this one's speed.
    Slots::set_positions(self, atomPointer<OxmObject>(script::newArray(env)));
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrameBeforeMouse));
}

void ScrollerContainerBodies::onFrameBeforeMouse(Env env, OxmObject* self, OxmObject*)
{
    // Sampling starts before the threshold is passed, so a short flick can still collect enough
    // positions for a throw.
    sample(env, self);
    if (!Slots::get_moving(self)) {
        const double mouseX = ui::stageMouseX(env, self);
        if (!(std::fabs(mouseX - Slots::get_initMouseX(self)) > kDragThreshold))
            return;
        // The drag takes the finger from here, so the strip does not jump by the threshold.
        Slots::set_initMouseX(self, mouseX);
    }
    Slots::set_dragging(self, true);
    ui::dispatchPlain(env, self->atom(), "SCROLLSTART", true);
    // From here onFrameWithMouse takes over the frame event; the waiting handler is removed so
    // that the start of the drag is announced once.
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrameWithMouse));
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrameBeforeMouse));
}

void ScrollerContainerBodies::onFrameWithMouse(Env env, OxmObject* self, OxmObject*)
{
    // The position is worked out from where the drag began, not from the last frame, so the rubber
    // band's damping does not build up from frame to frame.
    const double t = Slots::get_initX(self) + (ui::stageMouseX(env, self) - Slots::get_initMouseX(self));
    const double right = Slots::get_rightBound(self), left = Slots::get_leftBound(self), damp = Slots::get_damp(self);
    // Beyond an end the excess is divided by damp: with a right bound of 0 and a damp of 3, a
    // finger asking for 90 gets 30.
    if (t > right)
        setX(env, self, right + (t - right) / damp);
    else if (t < left)
        setX(env, self, left - (left - t) / damp);
    else
        setX(env, self, t);
    sample(env, self);
    moveHooks(env, self);
}

// Ends a press whichever stage it reached, by removing both frame handlers. It needs no event, so
// it can also be called without a release.
void ScrollerContainerBodies::mouseTerm(Env env, OxmObject* self)
{
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrameBeforeMouse));
    Atom stage = ui::stageOf(env, self);
    // A strip that has been taken off the display list has no stage to unlisten from.
    if (!isNullOrUndefinedAtom(stage))
        ui::unlisten(env, stage, "mouseUp", ui::method(env, self, Names::mouseUpHandler));
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrameWithMouse));
    // Comes last, when the finger's handlers are gone; otherwise they would overwrite the x that
    // the throw or glide sets.
    afterDrag(env, self);
}

void ScrollerContainerBodies::mouseUpHandler(Env env, OxmObject* self, OxmObject*) { mouseTerm(env, self); }

// Chooses how the strip comes to rest: the spring when it is beyond an end, a glide to a page
// within the bounds, a free run when the chosen page lies outside them, or nothing when it already
// stands on its page.
void ScrollerContainerBodies::afterDrag(Env env, OxmObject* self)
{
    Slots::set_moving(self, true);
    Slots::set_dragging(self, false);
    setSpeed(env, self, getFingerSpeed(env, self));
    const double x = xOf(env, self), speed = speedOf(env, self);
    const double left = Slots::get_leftBound(self), right = Slots::get_rightBound(self);
    const double section = Slots::get_sectionWidth(self), friction = Slots::get_constantAcc(self);
    if (x < left || x > right) {
        ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrame));
        return;
    }
    // Where the friction would stop it, snapped to a page at most one page away.
    double v = x;
    // Adds the braking distance, speed squared over twice the friction. At x = -150 with speed -20
    // and friction 2 this gives -250, which rounds to the page at -400 when sections are 400 wide;
    // without the throw, -150 would round back to 0.
    if (std::fabs(speed) > friction * 0.5)
        v += (speed > 0 ? 1 : -1) * speed * speed / (2 * friction);
    double g = right + ::base::roundHalfUp((v - right) / section) * section;
    // Limits a hard throw to one section. From x = -150 a computed stop at -1000 rounds to -800,
    // which is 650 away, so it is brought back to -400.
    while (g - x > section)
        g -= section;
    while (x - g > section)
        g += section;
    if (left <= g && g <= right && g != x) {
        // Twice the distance over the speed is the time an even braking to zero takes, so the
        // glide starts at about the finger's pace: 250 px at speed 50 gives 10 + 1 = 11 frames.
        // The result is held between 6 and 12, and a strip without speed takes 9.
        double frames = speed != 0 ? std::fabs(::base::roundHalfUp(2 * (g - x) / speed)) + 1 : 9;
        frames = std::fmin(12, std::fmax(6, frames));
        // Has to come before glide, since it stops whatever tween the slot holds and would stop
        // the new one too. The frame count above already used the speed that is cleared here.
        resetSpeed(env, self);
        glide(env, self, g, frames, false);
    } else if (g != x) {
        ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrame));
    } else {
        // Already on its page, so there is nothing to wait for. SCROLLEND is not sent on this
        // path; it comes from the end of a glide.
        Slots::set_moving(self, false);
    }
}

// One frame of free motion. The acceleration is taken from the position and speed before the move,
// and the speed changes after it: 30 px past a right bound of 0 with speed 10 and a ratio of 0.1,
// the acceleration is -3, x becomes 40 and the speed 7.
void ScrollerContainerBodies::onFrame(Env env, OxmObject* self, OxmObject*)
{
    ::lab::script::trace(env, self, "onFrame");
    Slots::set_acceleration(self, script::toAtom(env, getAcceleration(env, self)));
    setX(env, self, xOf(env, self) + speedOf(env, self));
    moveHooks(env, self);
    setSpeed(env, self, ::base::roundHalfUp(speedOf(env, self) + script::toNumber(env, Slots::get_acceleration(self))));
    const double x = xOf(env, self), speed = speedOf(env, self);
    const double left = Slots::get_leftBound(self), right = Slots::get_rightBound(self);
    // The spring only has to brake the outward motion. Once the speed outwards is at most 1, or
    // already points back, a glide of 0.3 seconds covers the way to the bound, and resetSpeed
    // removes this handler.
    if ((x < left && speed >= -1) || (x > right && speed <= 1)) {
        resetSpeed(env, self);
        glide(env, self, x < left ? left : right, 0.3, true);
    }
}

// The distance between the oldest and newest sample, scaled by speedReduceRatio. Samples 100, 110,
// 130 and 160 with a size of 4 and a ratio of 0.25 give 60 * 0.25 = 15. A press too short to fill
// the list counts as speed 0, so a quick tap does not throw the strip.
double ScrollerContainerBodies::getFingerSpeed(Env env, OxmObject* self)
{
    Atom positions = atomOrNull(Slots::get_positions(self));
    const double size = Slots::get_sampleSize(self);
    if (double(::lab::script::arrayLength(env, positions)) < size) {
        ::lab::script::trace(env, self, "not enough length");
        return 0;
    }
    const double newest = script::toNumber(env, ::lab::script::getIndexed(env, positions, script::toAtom(env, size - 1)));
    const double oldest = script::toNumber(env, ::lab::script::getIndexed(env, positions, 0u));
    return ::base::roundHalfUp((newest - oldest) * Slots::get_speedReduceRatio(self));
}

// Stops both kinds of self-motion, the frame handler and the glide. It can be called when neither
// is running: removing an absent listener does nothing, and stopTween accepts null.
void ScrollerContainerBodies::resetSpeed(Env env, OxmObject* self)
{
    setSpeed(env, self, 0);
    Slots::set_acceleration(self, script::toAtom(env, 0.0));
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrame));
    ui::stopTween(env, Slots::get_goBackTween(self));
}

// The position is tested first, so beyond an end the spring replaces the friction. It pulls
// towards the bound in proportion to the overshoot; between the bounds a constant deceleration
// works against the speed.
double ScrollerContainerBodies::getAcceleration(Env env, OxmObject* self)
{
    const double x = xOf(env, self), speed = speedOf(env, self);
    if (x < Slots::get_leftBound(self))
        return (Slots::get_leftBound(self) - x) * Slots::get_accToPosRatio(self);
    if (x > Slots::get_rightBound(self))
        return (Slots::get_rightBound(self) - x) * Slots::get_accToPosRatio(self);
    if (speed > 0)
        return -Slots::get_constantAcc(self);
    if (speed < 0)
        return Slots::get_constantAcc(self);
    return 0;
}

// The tween has already set x, so only the hooks remain to be run.
void ScrollerContainerBodies::goBackTweenHandler(Env env, OxmObject* self, OxmObject*) { moveHooks(env, self); }

void ScrollerContainerBodies::goBackTweenEndHandler(Env env, OxmObject* self, OxmObject* event)
{
    // Cleared before the event goes out, so listeners to SCROLLEND find the strip at rest.
    Slots::set_moving(self, false);
    ui::dispatchPlain(env, self->atom(), "SCROLLEND", false);
    // The finished tween is read from the event and not from goBackTween, which need not hold the
    // same one after the SCROLLEND listeners have run.
    Atom tween = script::getProperty(env, event->atom(), called::target);
    ui::unlisten(env, tween, "motionFinish", ui::method(env, self, Names::goBackTweenEndHandler));
    ui::unlisten(env, tween, "motionChange", ui::method(env, self, Names::goBackTweenHandler));
}

void ScrollerContainerBodies::updateContent(Env env, OxmObject* self)
{
    // The page nearest to x: at -250 with sections of 400, 0.625 rounds to page 1.
    Slots::set_page(self, script::toUint32(env, script::toAtom(env, ::base::roundHalfUp(-xOf(env, self) / Slots::get_sectionWidth(self)))));
}

void ScrollerContainerBodies::updateDotBar(Env env, OxmObject* self)
{
    OxmObject* bar = Slots::get_dotBar(self);
    // A dot bar is optional; without SetDotBar the strip scrolls without one.
    if (!bar)
        return;
    const double nearest = ::base::roundHalfUp(-xOf(env, self) / Slots::get_sectionWidth(self));
    script::callMethod(env, bar, classes::DotBar::updatePosition, {script::toAtom(env, double(Slots::get_pageTotal(self))), script::toAtom(env, nearest)});
}

} // namespace qorex::scriptblocks::lab
