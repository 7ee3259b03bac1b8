// Ameter on the typed layer: the filter, the shake counters and the hint
// that follows a long shake.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/AccelerometerIds.h"
#include "lab/model/support/HelpHint.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

// Asks for about 20 readings a second. The counters below step once per reading, so changing this
// changes how long a shake must last.
constexpr double kUpdateIntervalMs = 50;

constexpr double kShakeStep = 0.3;
constexpr double kMaxShaking = 50;
// This and FACTOR must add up to 1, or a steady reading would settle at a value other than its
// own.
constexpr double kKept = 0.1; // the filtered value's weight, beside FACTOR's 0.9
constexpr const char* kHintTag = "h2";
constexpr int32_t kHintDelay = 3000;

} // namespace

// Starts from an upright device, (0, 1, 0) with angle 0. When there is no sensor these values
// stay, and HeadDown keeps answering false.
void AmeterBodies::static_init(Env env, ClassClosure* self)
{
    AmeterStaticSlots::set_xfact(self, 0);
    AmeterStaticSlots::set_yfact(self, 1);
    AmeterStaticSlots::set_zfact(self, 0);
    AmeterStaticSlots::set_angle(self, 0);
    // Without an accelerometer the readings stay upright for the whole run.
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    ClassClosure* sensor = toplevel->playerClass(player::classes::Accelerometer::id);
    if (!script::toBoolean(env, script::getProperty(env, sensor->atom(), called::isSupported)))
        return;
    Atom accelerometer = script::construct(env, sensor->atom());
    // The static slot keeps a reference to the sensor after init returns.
    AmeterStaticSlots::set_accelerometer(self, accelerometer);
    script::callProperty(env, accelerometer, called::setRequestedUpdateInterval, {script::toAtom(env, kUpdateIntervalMs)});
    script::callProperty(env, accelerometer, called::addEventListener,
        {textAtom(env, "update"), script::getProperty(env, self->atom(), classes::Ameter::names::accUpdateHandler)});
}

// Uses the filtered value, which follows quickly: turned over from 1 to a reading of -1, it
// becomes 0.1 - 0.9 = -0.8, so one reading is enough.
bool AmeterBodies::static_HeadDown(Env, ClassClosure* self) { return AmeterStaticSlots::get_yfact(self) < 0; }

void AmeterBodies::static_accUpdateHandler(Env env, ClassClosure* self, OxmObject* event)
{
    const double ax = script::toNumber(env, script::getProperty(env, atomOrNull(event), called::accelerationX));
    const double ay = script::toNumber(env, script::getProperty(env, atomOrNull(event), called::accelerationY));
    const double az = script::toNumber(env, script::getProperty(env, atomOrNull(event), called::accelerationZ));
    // The filtered values from before this reading. The shake test needs them, so the filter is
    // brought up to date only at the end.
    const double x = AmeterStaticSlots::get_xfact(self);
    const double y = AmeterStaticSlots::get_yfact(self);
    const double z = AmeterStaticSlots::get_zfact(self);
    // 1. A shake: a reading that leaves the filtered value by more than 0.3 g on an axis.
    const bool shake = std::fabs(x - ax) > kShakeStep || std::fabs(y - ay) > kShakeStep || std::fabs(z - az) > kShakeStep;
    // A held tilt is not a shake: from x = 0 a reading of 0.5 differs by 0.5 and counts, but the
    // filter moves to 0.45, and the next 0.5 differs by just 0.05.
    AmeterStaticSlots::set_shake(self, shake);
    double shaking = AmeterStaticSlots::get_shaking(self);
    double shaking2 = AmeterStaticSlots::get_shaking2(self);
    if (!shake) {
        // 2. Calm: both counters fall back.
        shaking = shaking > 1 ? shaking - 1 : 1;
        shaking2 = shaking2 > 1 ? shaking2 - 3 : 3;
    } else {
        // 3. Shaking counts up for the liquid's vessel, or for the dry one.
        ClassClosure* main = blockClass(env, classes::main::names::self);
        Atom liquid = mainStaticSlots::get_MainLiquid(main);
        // One counter rises per shaken reading and the other keeps its value.
        if (script::toNumber(env, script::getProperty(env, liquid, called::realVolume)) > 0)
            shaking += 0.5;
        else
            shaking2 += 0.5;
        // Rising from 1 by 0.5, the counter passes 5 at the ninth shaken reading, about 0.45
        // seconds at the requested interval.
        if (shaking > 5)
            ::lab::scheduleHelpHint(env, 2, kHintTag, kHintDelay,
                script::getProperty(env, self->atom(), classes::Ameter::names::showLidHelp));
        // The cap bounds the recovery: from 50, falling by 1 per calm reading, the counter is back
        // at 1 after 49 of them, about 2.5 seconds.
        if (shaking > kMaxShaking)
            shaking = kMaxShaking;
        if (shaking2 > kMaxShaking)
            shaking2 = kMaxShaking;
    }
    AmeterStaticSlots::set_shaking(self, shaking);
    AmeterStaticSlots::set_shaking2(self, shaking2);
    // 4. The filter weighs each new reading 0.9 and the filtered value 0.1.
    const double factor = AmeterStaticSlots::get_FACTOR(self);
    const double nx = x * kKept + ax * factor;
    const double ny = y * kKept + ay * factor;
    AmeterStaticSlots::set_xfact(self, nx);
    AmeterStaticSlots::set_yfact(self, ny);
    AmeterStaticSlots::set_zfact(self, z * kKept + az * factor);
    // x comes first, so the angle is measured from upright: (0, 1) gives 0 and (1, 0) gives a
    // quarter turn.
    AmeterStaticSlots::set_angle(self, std::atan2(nx, ny));
}

void AmeterBodies::static_showLidHelp(Env env, ClassClosure*, Atom) { ::lab::showHelp(env, "Lid"); }

} // namespace qorex::scriptblocks::lab
