// The blender and the separator, panels that slide in from an edge. The
// blender, pulled up from the bottom, switches on once released in: its
// blade gathers speed, stirring the pieces along the bottom, making waves
// and raising the reactions' speed-up factor from 1 to 13. The separator,
// pulled down from the top, locks when fully lowered: the vessel closes,
// the world's lid body follows the plate and gravity is reversed for the
// pieces, so they gather under the plate.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Au_AntiG.h"
#include "scriptblocks/lab/classes/Au_Blender.h"
#include "scriptblocks/lab/classes/Au_CapOff.h"
#include "scriptblocks/lab/classes/Au_CapOn.h"
#include "scriptblocks/lab/classes/Blender.h"
#include "scriptblocks/lab/classes/BlenderBlade.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Separator.h"
#include "scriptblocks/lab/classes/SeparatorImage.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/ui/instruments/InstrumentScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <numbers>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
namespace ui = ::lab::ui;
namespace in = ::lab::ui::instruments;
using namespace ::lab::ui::instruments::prop;

// Each call builds a new instance, so the sound handed to static_streamStop is a different object
// from the one handed to static_stream.
Atom newAsset(Env env, uint32_t soundClass) { return script::construct(env, ::lab::script::blockClass(env, soundClass)->atom()); }

// The blade clip of the artwork, or its bevel. Both are reached through theBlade, so this can only
// be used once draw has stored the artwork.
Atom blade(Env env, OxmObject* self, bool bevel)
{
    OxmObject* art = ::lab::script::notNull(env, BlenderSlots::get_theBlade(self));
    OxmObject* part = bevel ? BlenderBladeSlots::get_bevel(art) : BlenderBladeSlots::get_blade(art);
    return ::lab::script::notNull(env, atomOrNull(part));
}

Atom solid(Env env) { return in::service(env, mainStaticSlots::get_MainSolid(in::mainClass(env))); }

} // namespace

void BlenderBodies::instanceInit(Env env, OxmObject* self)
{
    // bx is an untyped slot that stays undefined until draw puts a number in it, while by is
    // written as a plain number.
    BlenderSlots::set_bx(self, kUndefinedAtom);
    coreplayer::eventbodies::constructBase(env, self, {});
}

void BlenderBodies::draw(Env env, OxmObject* self)
{
    BlenderSlots::set_by(self, 0);
    BlenderSlots::set_bx(self, ui::number(env, 0));
    BlenderSlots::set_time(self, 0);
    // The listener is added once and stays on: from here update runs on every frame, and isOpen
    // decides whether it does anything.
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, classes::Blender::names::update));
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    Atom art = script::construct(env, ::lab::script::blockClass(env, classes::BlenderBlade::names::self)->atom());
    ui::setNumber(env, art, kX, ui::W(env, 50));
    ui::setNumber(env, art, kY, 0);
    ui::setNumber(env, art, kHeight, ui::H(env, 15));
    ui::setNumber(env, art, kWidth, ui::W(env, 100));
    script::setProperty(env, art, kMouseEnabled, kFalseAtom);
    ui::setNumber(env, art, kAlpha, 1);
    // The artwork has to be stored before the next line, because blade() reads it back from this
    // slot. The scale taken there is the rest width that update multiplies by a cosine and
    // updateContent restores.
    BlenderSlots::set_theBlade(self, atomPointer<OxmObject>(art));
    BlenderSlots::set_theBladeScale(self, ui::numberOf(env, blade(env, self, false), kScaleX));
    script::callProperty(env, self->atom(), kAddChild, {art});
}

// Turns the panel's height on screen into the open state. isOpen works as a latch, so the sounds
// and resets run once per change however often this is called.
void BlenderBodies::updateContent(Env env, OxmObject* self)
{
    const double y = in::yOf(env, self), screen = ui::H(env, 100);
    if (y <= screen) {
        // A panel still held by the finger does not switch on, even when it is far enough up; the
        // first call after the release does it.
        if (!BlenderSlots::get_isOpen(self) && !SlideInContainerSlots::get_dragging(self)) {
            // From time 0 and speed 0 the blade starts at full width (cos 0 = 1) and update's
            // first speed-up factor is 1.
            BlenderSlots::set_time(self, 0);
            BlenderSlots::set_speed(self, 0);
            BlenderSlots::set_isOpen(self, true);
            SoundBotBodies::static_stream(env, ::lab::script::blockClass(env, classes::SoundBot::names::self),
                atomPointer<OxmObject>(newAsset(env, classes::Au_Blender::names::self)), 0.1, 0);
            ui::playAsset(env, classes::Au_CapOn::names::self);
        }
    } else {
        // Closing has no dragging test: the blender stops as soon as the panel is past the bottom
        // edge, even while it is still being pulled.
        if (BlenderSlots::get_isOpen(self)) {
            SoundBotBodies::static_streamStop(env, ::lab::script::blockClass(env, classes::SoundBot::names::self),
                atomPointer<OxmObject>(newAsset(env, classes::Au_Blender::names::self)));
            // update returns early while the panel is closed, so the factor has to be put back to
            // 1 here or it would keep its last value.
            BlenderSlots::set_blending(self, 1);
            BlenderSlots::set_isOpen(self, false);
            ui::playAsset(env, classes::Au_CapOff::names::self);
        }
        // Only the fully stowed position restores the rest width. On the way down the blade keeps
        // the width at which it stopped.
        if (y == screen + DivSlots::get_divHeight(self))
            ui::setNumber(env, blade(env, self, false), kScaleX, BlenderSlots::get_theBladeScale(self));
    }
    // update scales the blade alone; the bevel is brought to the same width here.
    ui::setNumber(env, blade(env, self, true), kScaleX, ui::numberOf(env, blade(env, self, false), kScaleX));
}

void BlenderBodies::update(Env env, OxmObject* self, OxmObject*)
{
    if (!BlenderSlots::get_isOpen(self))
        return;
    ClassClosure* main = in::mainClass(env);
    // An open library pauses the blender: time and speed keep their values, and the blade goes on
    // from them when the library closes.
    if (in::flag(env, in::service(env, mainStaticSlots::get_ReagentLibrary(main)), called::isOpen))
        return;
    Atom liquid = in::service(env, mainStaticSlots::get_MainLiquid(main));
    // The increase at the end of this method still runs while the liquid is frozen, so the speed
    // is cleared again on each frame. The blade stands still, the factor stays at 1, and the
    // run-up starts over after thawing.
    if (in::flag(env, liquid, called::isFrozen))
        BlenderSlots::set_speed(self, 0);
    const double speed = BlenderSlots::get_speed(self), time = BlenderSlots::get_time(self);
    // Speed 0 gives 1, speed 0.1 gives 7 and the top speed of about 0.2 gives 13.
    BlenderSlots::set_blending(self, 1 + speed * 60);
    // The stirring point lies 4 % of the height below the screen and swings 10 % of the width past
    // either side: time 0 puts it at W(110), time π at W(-10).
    const double by = ui::H(env, 104), bx = std::cos(time) * ui::W(env, 60) + ui::W(env, 50);
    BlenderSlots::set_by(self, by);
    BlenderSlots::set_bx(self, ui::number(env, bx));
    Atom at = ::lab::script::playerInstance(env, player::classes::Point::id, {ui::number(env, bx), ui::number(env, by)});
    script::callMethod(env, solid(env), classes::Solid::Blend, {at});
    const double angle = AmeterStaticSlots::get_angle(::lab::script::blockClass(env, classes::Ameter::names::self));
    // The angle is in radians. Waves are made only while the device is tilted less than a quarter
    // turn either way; the pieces are stirred at any angle.
    if (-std::numbers::pi / 2 < angle && angle < std::numbers::pi / 2)
        script::callProperty(env, liquid, called::startBlendWave, {ui::number(env, bx), ui::number(env, by), ui::number(env, speed)});
    // The cosine takes the scale from the rest width through 0 to its negative, which mirrors the
    // clip and makes a flat picture look as if it turns.
    ui::setNumber(env, blade(env, self, false), kScaleX, BlenderSlots::get_theBladeScale(self) * std::cos(time));
    // time is a phase in radians, not seconds. At speed 0.2 a full turn of 2π takes about 31
    // frames.
    BlenderSlots::set_time(self, time + speed);
    // The run-up adds 0.001 a frame, so top speed is reached after about 200 frames.
    if (speed < 0.2)
        BlenderSlots::set_speed(self, speed + 0.001);
}

void SeparatorBodies::instanceInit(Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void SeparatorBodies::draw(Env env, OxmObject* self)
{
    Atom plate = script::construct(env, ::lab::script::blockClass(env, classes::SeparatorImage::names::self)->atom());
    ui::setNumber(env, plate, kWidth, ui::W(env, 100));
    ui::setNumber(env, plate, kHeight, ui::H(env, 8.4));
    ui::setNumber(env, plate, kX, ui::W(env, 50));
    SeparatorSlots::set_lid(self, atomPointer<OxmObject>(plate));
    script::callProperty(env, self->atom(), kAddChild, {plate});
}

// isLock is the latch here: it is set when the plate reaches y = 0 and cleared only when the plate
// is back at its stowed height. The wall position and the gravity flag at the end are sent on
// every call, whether or not the lock changed.
void SeparatorBodies::updateContent(Env env, OxmObject* self)
{
    ClassClosure* main = in::mainClass(env);
    const double y = in::yOf(env, self), stowed = -DivSlots::get_divHeight(self);
    Atom cap = in::service(env, mainStaticSlots::get_MainCap(main));
    Atom filter = in::service(env, mainStaticSlots::get_MainFilter(main));
    if (y != 0) {
        // Between the two ends the lock is left as it was, so a plate being lifted keeps the
        // vessel closed until it is stowed completely.
        if (y != stowed) {
            if (y > 0)
                SeparatorSlots::set_isOpen(self, false);
        } else if (SeparatorSlots::get_isLock(self)) {
            in::playThroughBot(env, classes::Au_CapOff::names::self, 0.6);
            // Undoes the fade made on locking: the rims go back from 0.3 to 1 and the backings to
            // alpha 0. Changes to one branch need their counterpart in the other.
            const in::RimFades fades = in::fadeRims(env, 0.3, 1, 0);
            SeparatorSlots::set_tween2(self, fades.left);
            SeparatorSlots::set_tween3(self, fades.right);
            SeparatorSlots::set_isLock(self, false);
            SeparatorSlots::set_isOpen(self, false);
            script::callMethod(env, solid(env), classes::Solid::OpenUp, {kTrueAtom});
            script::setProperty(env, cap, called::isLock, kFalseAtom);
            in::setVisible(env, cap, true);
            in::setVisible(env, filter, true);
        }
    } else if (!SeparatorSlots::get_isLock(self)) {
        in::playThroughBot(env, classes::Au_CapOn::names::self, 0.6);
        in::playThroughBot(env, classes::Au_AntiG::names::self, 1);
        const in::RimFades fades = in::fadeRims(env, 1, 0.3, 1);
        SeparatorSlots::set_tween2(self, fades.left);
        SeparatorSlots::set_tween3(self, fades.right);
        SeparatorSlots::set_isLock(self, true);
        SeparatorSlots::set_isOpen(self, true);
        script::callMethod(env, solid(env), classes::Solid::OpenUp, {kFalseAtom});
        script::setProperty(env, cap, called::isLock, kTrueAtom);
        in::setVisible(env, cap, false);
        in::setVisible(env, filter, false);
    }
    // H(1.7) less the lift the burner gives the vessel, and the plate's travel while locked.
    const double burnerX = ui::numberOf(env, in::service(env, mainStaticSlots::get_MainBurner(main)), kX);
    // With the burner at x = 0 the factor is 1 and the wall is H(1.7); at -W(50) it is H(0.85),
    // and at -W(100) it is 0.
    double wall = ui::H(env, 1.7) * std::fabs(burnerX + ui::W(env, 100)) / ui::W(env, 100);
    // This is read after the branches above, so a lock made in this call already counts. y is 0 at
    // full depth and negative on the way up: a locked plate raised by H(5) with the burner at 0
    // gives H(-3.3).
    if (SeparatorSlots::get_isLock(self))
        wall += y;
    script::callMethod(env, solid(env), classes::Solid::MoveUp, {ui::number(env, wall)});
    script::callMethod(env, solid(env), classes::Solid::SetAntiG, {script::toAtom(env, SeparatorSlots::get_isOpen(self))});
}

} // namespace qorex::scriptblocks::lab
