/*
 * Bridges the liquid and gas code to the script side: small functions look up a script class or
 * builtin through the environment, then read its static slots or call its static methods. Nothing
 * is kept between calls, so each one sees the script's current state. The list helpers work on
 * script arrays that may shrink during a walk, and the sound helpers build an instance of a sound
 * class and hand it to the sound player's static methods.
 */
#include "lab/model/liquid/LiquidScript.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/MatrixIds.h"

#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace lab::liquid {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;
using qorex::ClassClosure;
using qorex::OxmObject;

namespace {

ClassClosure* window(Env env) { return script::blockClass(env, ids::classes::Window::names::self); }
ClassClosure* macro(Env env) { return script::blockClass(env, ids::classes::Macro::names::self); }

// The null or undefined test has to come first: isLock is read only from an instrument that
// exists, and a missing one counts as not locked.
bool locked(Env env, Atom instrument)
{
    return !qorex::isNullOrUndefinedAtom(instrument) && script::toBoolean(env, script::getProperty(env, instrument, called::isLock));
}

} // namespace

double screenWidth(Env env, double percent) { return ids::WindowBodies::static_getWidth(env, window(env), percent); }
double screenHeight(Env env, double percent) { return ids::WindowBodies::static_getHeight(env, window(env), percent); }
// The surface height is stored measured from the bottom, so the drawing and drop code converts it
// here before using it as a stage coordinate.
double screenY(Env env, double height) { return ids::WindowBodies::static_getY(env, window(env), height); }
double screenRes(Env env) { return ids::WindowBodies::static_getRes(env, window(env)); }

double macroTemp(Env env) { return ids::MacroStaticSlots::get_TEMP(macro(env)); }
// Scales the per-frame steps of the easing and of the wave springs, so changing it changes how
// fast the surface moves.
double macroTW(Env env) { return ids::MacroStaticSlots::get_TW(macro(env)); }
double minGasMass(Env env) { return ids::MacroStaticSlots::get_MIN_GAS_MASS(macro(env)); }

// Draws from the toplevel's own Math builtin; the value is at least 0 and below 1, which callers
// rely on when they scale it to a range.
double random(Env env)
{
    return static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->random();
}

ClassClosure* mainClass(Env env) { return script::blockClass(env, ids::classes::main::names::self); }
bool running(Env env) { return ids::mainStaticSlots::get_Running(mainClass(env)); }
bool capLocked(Env env) { return locked(env, ids::mainStaticSlots::get_MainCap(mainClass(env))); }
bool filterLocked(Env env) { return locked(env, ids::mainStaticSlots::get_MainFilter(mainClass(env))); }

ClassClosure* ameter(Env env) { return script::blockClass(env, ids::classes::Ameter::names::self); }
// The angle is in radians: calcAngle compares it with multiples of pi.
double tilt(Env env) { return ids::AmeterStaticSlots::get_angle(ameter(env)); }
double tiltZ(Env env) { return ids::AmeterStaticSlots::get_zfact(ameter(env)); }
bool headDown(Env env) { return ids::AmeterBodies::static_HeadDown(env, ameter(env)); }

uint32_t lengthOf(Env env, OxmObject* list) { return script::arrayLength(env, qorex::atomOrNull(list)); }

OxmObject* entryAt(Env env, OxmObject* list, uint32_t index)
{
    Atom entry = script::getIndexed(env, qorex::atomOrNull(list), index);
    return qorex::isObjectAtom(entry) ? qorex::atomPointer<OxmObject>(entry) : nullptr;
}

// The length is tested first, so an index past the end of a shortened list is never read. The
// comparison is by object identity, not by content.
bool stillAt(Env env, OxmObject* list, uint32_t index, OxmObject* entry)
{
    return index < lengthOf(env, list) && entryAt(env, list, index) == entry;
}

// The length is read again on each pass because splice shortens the array. With A, A, B and entry
// A, index 0 is cut to leave A, B; index 1 then finds B, and the walk ends.
void removeFrom(Env env, OxmObject* list, Atom entry)
{
    Atom array = qorex::atomOrNull(list);
    for (uint32_t i = 0; i < script::arrayLength(env, array); ++i)
        if (script::strictEquals(env, script::getIndexed(env, array, i), entry))
            script::callProperty(env, array, called::splice, {script::toAtom(env, i), script::toAtom(env, int32_t(1))});
}

std::string codeOfChem(Env env, OxmObject* chem) { return script::utf8(ids::ChemSlots::get_CName(script::notNull(env, chem))); }

namespace {
ClassClosure* soundBot(Env env) { return script::blockClass(env, ids::classes::SoundBot::names::self); }
OxmObject* newSound(Env env, uint32_t soundClass)
{
    return qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, soundClass)->atom()));
}
} // namespace

void playSound(Env env, uint32_t soundClass, double volume) { ids::SoundBotBodies::static_play(env, soundBot(env), newSound(env, soundClass), volume); }

void streamSound(Env env, uint32_t soundClass, double volume, double loops)
{
    ids::SoundBotBodies::static_stream(env, soundBot(env), newSound(env, soundClass), volume, loops);
}

// The player gets a newly built instance here, not the one that was started, so callers need no
// handle to a running stream.
void stopSound(Env env, uint32_t soundClass) { ids::SoundBotBodies::static_streamStop(env, soundBot(env), newSound(env, soundClass)); }

Atom graphicsOf(Env env, Atom sprite) { return script::getProperty(env, sprite, called::graphics); }

// The six numbers form the identity matrix. A new one is made per call, so a gradient box or
// rotation applied for one fill does not carry over to the next.
Atom newMatrix(Env env)
{
    auto n = [&](double v) { return script::toAtom(env, v); };
    return script::playerInstance(env, qorex::scriptblocks::player::classes::Matrix::id, {n(1), n(0), n(0), n(1), n(0), n(0)});
}

Atom number(Env env, double value) { return script::toAtom(env, value); }

} // namespace lab::liquid
