// A solid piece on the typed layer: its construction with the fade-in, the
// five forms that give it a chemical, a picture and a size, bringing it to
// life with a body in the vessel's world, its mass, volume and heat,
// dragging from the shelf, splitting, the fade-in of a product, and its
// removals (quick, dissolving, final), in which the body is destroyed
// exactly once. Of its frame: the size check, the position on the body
// (with the exits through the top and the bottom), entering and leaving the
// liquid, the reaction and dissolving hooks, the heat it exchanges with the
// liquid's components and the room, melting and the cold limit, breaking
// when the dry vessel is shaken, and its submerged look and shadow.
//
// The reaction engine (Reacter) and the dissolver (Soluter) are reached by
// name: a hook whose entry is not in the program does nothing.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Au_Fall_metal.h"
#include "scriptblocks/lab/classes/Au_Fall_nonmetal.h"
#include "scriptblocks/lab/classes/Au_Hit_metal.h"
#include "scriptblocks/lab/classes/Au_Hit_nonmetal.h"
#include "scriptblocks/lab/classes/Au_Steam_impact.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/lab/ids/RegularIds.h"
#include "scriptblocks/lab/ids/TweenIds.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <numbers>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;
using names = classes::Mass::names;

using namespace ::lab::script::display;

constexpr double kPi = std::numbers::pi;
// The strength handed to each tint call in these forms, so que0 and que1 are coloured alike.
constexpr double kTintRatio = 0.6;
// Shared by the fade-in at construction and the fade-out in Remove.
constexpr double kFadeSeconds = 0.2;

Atom number(Env env, double v) { return script::toAtom(env, v); }
double numberOf(Env env, Atom v) { return script::toNumber(env, v); }
double random(Env env) { return static_cast<MathClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Math))->random(); }
ClassClosure* macro(Env env) { return blockClass(env, classes::Macro::names::self); }
ClassClosure* mainClass(Env env) { return blockClass(env, classes::main::names::self); }
double get(Env env, OxmObject* o, const Literal& name) { return numberOf(env, script::getProperty(env, o->atom(), name)); }

// Gives the null atom once dropBody has cleared the slot. Callers test it with isObjectAtom before
// they use the body.
Atom bodyOf(OxmObject* self) { return atomOrNull(MassSlots::get_body(self)); }
Atom liquidOf(Env env) { return mainStaticSlots::get_MainLiquid(mainClass(env)); }
std::string codeOf(OxmObject* chem) { return chem ? ::lab::script::utf8(ChemSlots::get_CName(chem)) : std::string(); }

// cls.name(args) when the class has a static of that name; the undefined
// atom when it has none (an entry the program does not have yet).
Atom callIfThere(Env env, Atom cls, const Literal& name, script::Args args)
{
    // The class itself may be missing as well as the static, so both are tested before the call.
    if (!isObjectAtom(cls) || !script::hasProperty(env, cls, script::literal(env, name)->toAtom()))
        return kUndefinedAtom;
    return script::callProperty(env, cls, name, args);
}

Atom reacter(Env env) { return blockClass(env, classes::Reacter::names::self)->atom(); }
// Looked up as optional, unlike Reacter: when the definition is missing, callIfThere sees that it
// is no object and does nothing.
Atom soluter(Env env) { return ::lab::script::optionalDefinition(env, called::classes::Soluter); }

// The mass of the liquid's components of 'chem' that are not dissolved.
double liquidMassOf(Env env, Atom liquid, OxmObject* chem)
{
    // UpdateTemp calls this before and after it adds melt and takes the difference, so both calls
    // have to count by the same test.
    double total = 0;
    Atom list = script::getProperty(env, liquid, called::chemList);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom c = ::lab::script::getIndexed(env, list, i);
        if (isObjectAtom(c) && script::getProperty(env, c, called::chem) == chem->atom()
            && !script::toBoolean(env, script::callProperty(env, c, called::isSolute)))
            total += numberOf(env, script::getProperty(env, c, called::mass));
    }
    return total;
}

// The first component that liquidMassOf would count, or null when there is none. The test must
// stay the same in both, since UpdateTemp corrects through this component what it measured through
// that sum.
Atom undissolvedComponent(Env env, Atom liquid, OxmObject* chem)
{
    Atom list = script::getProperty(env, liquid, called::chemList);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom c = ::lab::script::getIndexed(env, list, i);
        if (isObjectAtom(c) && script::getProperty(env, c, called::chem) == chem->atom()
            && !script::toBoolean(env, script::callProperty(env, c, called::isSolute)))
            return c;
    }
    return kNullObjectAtom;
}

// A tween of the piece's alpha with Regular.easeOut, in seconds.
Atom fade(Env env, OxmObject* self, double from, double to, double seconds)
{
    // The last constructor argument makes the tween count its duration in seconds instead of
    // frames. Each caller stores the result in a slot of the piece; adding and removing read
    // theirs back to take listeners off.
    Atom ease = script::getProperty(env, blockClass(env, classes::Regular::names::self)->atom(), called::easeOut);
    return script::construct(env, blockClass(env, classes::Tween::names::self)->atom(),
        {self->atom(), ::lab::script::textAtom(env, "alpha"), ease, number(env, from), number(env, to), number(env, seconds),
            kTrueAtom});
}

Atom handler(Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

void listen(Env env, OxmObject* self, const char* type, uint32_t name, bool on)
{
    // An event listener comes off only when the function passed is the one that was added, so both
    // directions fetch it by the same name through handler.
    script::callProperty(env, self->atom(), on ? called::addEventListener : called::removeEventListener,
        {::lab::script::textAtom(env, type), handler(env, self, name)});
}

// The body goes out of the world once: the reference is dropped with it.
void dropBody(Env env, OxmObject* self)
{
    Atom body = bodyOf(self);
    if (!isObjectAtom(body))
        return;
    // Cleared before the world is called, so whatever runs during DestroyBody, or a later removal,
    // finds no body here. This is what lets Destroy follow Remove without destroying the body
    // twice.
    MassSlots::set_body(self, nullptr);
    Atom solid = mainStaticSlots::get_MainSolid(mainClass(env));
    if (isObjectAtom(solid))
        script::callProperty(env, script::getProperty(env, solid, called::m_world), called::DestroyBody, {body});
}

// The three pictures dressed from que0, which the caller has set.
void dress(Env env, OxmObject* self, OxmObject* chem)
{
    // que1 is copied while que0 is still untinted, so each picture is tinted once from the same
    // start. ques is copied last and starts from the tinted que0.
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    Atom que1 = atomOrNull(MassSlots::get_que1(self));
    script::callProperty(env, que1, called::Copy, {que0});
    script::callProperty(env, que0, called::tint, {chem->atom(), number(env, kTintRatio)});
    script::callProperty(env, que1, called::tint, {chem->atom(), number(env, kTintRatio)});
    script::callProperty(env, atomOrNull(MassSlots::get_ques(self)), called::semiCopy, {que0});
}

void formFromMass(Env env, OxmObject* self, double mass, OxmObject* chem)
{
    notNull(env, chem);
    MassSlots::set_chem(self, chem);
    MassSlots::set_reagentName(self, ChemSlots::get_CName(chem));
    MassSlots::set_headName(self, ChemSlots::get_Type(chem));
    // The side of a square whose area is mass / density, in pixels: mass 8 at density 2 has area 4
    // and side 2, so uw is 2 x SCALE. Mass grows with the square of uw, which the splitting and
    // melting ratios rely on.
    const double uw = MacroStaticSlots::get_SCALE(macro(env)) * std::sqrt(mass / ChemSlots::get_Density1(chem));
    MassSlots::set_uw(self, uw);
    script::callProperty(env, atomOrNull(MassSlots::get_que0(self)), called::Set, {chem->atom(), number(env, uw), number(env, 0), kFalseAtom});
    dress(env, self, chem);
}

} // namespace

void MassBodies::instanceInit(Env env, OxmObject* self)
{
    // The base part is set up first, since the fade below already works on the piece's alpha.
    DivBodies::instanceInit(env, self);
    // Between -0.1 and 0.1, a share of the liquid's depth by which the piece is drawn nearer or
    // farther. A draw of 0.75 gives 0.05, so at depth 40 the picture sits 2 pixels lower than its
    // body.
    MassSlots::set_deep(self, random(env) * 0.2 - 0.1);
    // Room temperature is the start; transferMass and breakFormMass replace it with the
    // temperature they are given.
    MassSlots::set_temp(self, MacroStaticSlots::get_TEMP(macro(env)));
    MassSlots::set_tweena(self, atomPointer<OxmObject>(fade(env, self, 0, 1, kFadeSeconds)));
}

// The mass is not stored on the piece but asked of its body, so a body is required. Code that can
// run after the body was dropped checks bodyOf first.
double MassBodies::getMass(Env env, OxmObject* self) { return numberOf(env, script::callProperty(env, notNull(env, bodyOf(self)), called::GetMass)); }

double MassBodies::getVolume(Env env, OxmObject* self)
{
    return getMass(env, self) / ChemSlots::get_Density1(notNull(env, MassSlots::get_chem(self)));
}

double MassBodies::getTemp(Env, OxmObject* self) { return MassSlots::get_temp(self); }

void MassBodies::setTemp(Env, OxmObject* self, double t) { MassSlots::set_temp(self, t); }

// While dragged, the piece leads and the body follows: the body is made inactive so that the
// simulation cannot pull it away, and UpdatePosition writes the piece's position into it. endDrag
// hands the lead back.
void MassBodies::beginDrag(Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), called::startDrag, {kFalseAtom});
    MassSlots::set_isDragging(self, true);
    if (isObjectAtom(bodyOf(self)))
        script::callProperty(env, bodyOf(self), called::SetActive, {kFalseAtom});
}

// A hooked piece is one whose replacement Split must report to the reagent selector.
void MassBodies::hook(Env, OxmObject* self) { MassSlots::set_isHook(self, true); }

// Answers from the flag that UpdateHit keeps, so it tells whether the piece was in the liquid at
// the last check.
bool MassBodies::isDrawn(Env, OxmObject* self) { return MassSlots::get_isUnderWater(self); }

void MassBodies::dishook(Env, OxmObject* self) { MassSlots::set_isHook(self, false); }

void MassBodies::endDrag(Env env, OxmObject* self)
{
    MassSlots::set_isDragging(self, false);
    script::callProperty(env, self->atom(), called::stopDrag);
    if (isObjectAtom(bodyOf(self)))
        script::callProperty(env, bodyOf(self), called::SetActive, {kTrueAtom});
}

void MassBodies::addThermal(Env env, OxmObject* self, double heat)
{
    const double limit = MacroStaticSlots::get_MAX_TEMP_CHANGE(macro(env));
    // Heat 2 on a piece with KH 4 and mass 10 gives 2 x 1000 / 4 / 10 = 50 degrees, before the
    // limit. The lighter the piece, the larger its change.
    const double change = heat * 1000 / ChemSlots::get_KH(notNull(env, MassSlots::get_chem(self))) / getMass(env, self);
    // The limit bounds a single call, not a frame: Thermal calls this once for each component that
    // differs in temperature. fmin and fmax pass over a NaN, so such a change becomes the upper
    // limit instead of spreading into the temperature.
    MassSlots::set_temp(self, MassSlots::get_temp(self) + std::fmax(-limit, std::fmin(limit, change)));
}

// Brings the piece to life. The chemical, uw and que0 must be set before this, because the body is
// built from them; the forms therefore call it as their last step.
void MassBodies::init(Env env, OxmObject* self, bool spin)
{
    MassSlots::set_Life(self, true);
    // A whole number from 0 to 1000, drawn at random, so two pieces can have the same one.
    MassSlots::set_ID(self, std::floor(random(env) * 1000 + 0.5));
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
    listen(env, self, "click", names::clickHandler, true);
    listen(env, self, "enterFrame", names::update, true);
    OxmObject* chem = notNull(env, MassSlots::get_chem(self));
    // The body is smaller or larger than the picture by the factor kBodyShare; the same side is
    // used for width and height.
    const double side = ::lab::pieces::kBodyShare * MassSlots::get_uw(self);
    // The picture's rotation is in degrees and the body's angle in radians: 90 becomes about
    // 1.571. Taking it from que0 makes the body start the way the picture lies.
    const double angle = get(env, notNull(env, MassSlots::get_que0(self)), kRotation) / 180 * kPi;
    Atom solid = notNull(env, mainStaticSlots::get_MainSolid(mainClass(env)));
    Atom body = script::callProperty(env, solid, called::AddSolid,
        {number(env, get(env, self, kX)), number(env, get(env, self, kY)), number(env, angle),
            number(env, ChemSlots::get_Density1(chem)), number(env, side), number(env, side),
            ::lab::script::textAtom(env, "box"), number(env, ChemSlots::get_friction(chem)),
            number(env, ChemSlots::get_restitution(chem))});
    MassSlots::set_body(self, isObjectAtom(body) ? atomPointer<OxmObject>(body) : nullptr);
    // Piece and body now refer to each other, through the slot one way and the user data the
    // other.
    script::callProperty(env, body, called::SetUserData, {self->atom()});
    // A turn of between -1 and 1 to either side. initForm is the form that passes false and starts
    // without it.
    if (spin)
        script::callProperty(env, body, called::SetAngularVelocity, {number(env, random(env) * 2 - 1)});
}

void MassBodies::transferMass(Env env, OxmObject* self, String* name, double size, double temperature)
{
    // The name, the size and the temperature come from the paired device:
    // a piece is made only of what the catalogue knows, at a size a piece
    // can have and a temperature that is a number.
    OxmObject* chem = name ? DatabaseBodies::static_GetChem(env, blockClass(env, classes::Database::names::self), name) : nullptr;
    const double largest = WindowBodies::static_getWidth(env, blockClass(env, classes::Window::names::self), 100);
    // Refused before a slot is written, so a refused piece keeps its defaults and gets neither a
    // body nor the listeners of init.
    if (::lab::pieces::transferRefusal(chem != nullptr, size, temperature, largest))
        return;
    MassSlots::set_chem(self, chem);
    MassSlots::set_reagentName(self, name);
    MassSlots::set_headName(self, ChemSlots::get_Type(chem));
    MassSlots::set_uw(self, size);
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    Atom que1 = atomOrNull(MassSlots::get_que1(self));
    script::callProperty(env, que0, called::Set, {chem->atom(), number(env, size), number(env, 0), kFalseAtom});
    script::callProperty(env, que1, called::Copy, {que0});
    // Taken before que0 is tinted, unlike in dress, where the tint comes first.
    script::callProperty(env, atomOrNull(MassSlots::get_ques(self)), called::semiCopy, {que0});
    script::callProperty(env, que1, called::tint, {chem->atom(), number(env, kTintRatio)});
    script::callProperty(env, que0, called::tint, {chem->atom(), number(env, kTintRatio)});
    MassSlots::set_temp(self, temperature);
    // Called by its script name instead of directly, so that an override in a subclass takes part.
    script::callProperty(env, self->atom(), names::init, {kTrueAtom});
}

// Makes this piece a part of source, with sides ratio times as long. Everything is read from the
// source's slots and picture, not from its body, so its mass is not needed here.
void MassBodies::breakFormMass(Env env, OxmObject* self, OxmObject* source, double ratio)
{
    source = notNull(env, source);
    OxmObject* chem = MassSlots::get_chem(source);
    MassSlots::set_chem(self, chem);
    MassSlots::set_reagentName(self, MassSlots::get_reagentName(source));
    MassSlots::set_headName(self, MassSlots::get_headName(source));
    // A reaction playing on the source goes on playing on its parts.
    Atom effect = atomOrNull(MassSlots::get_movEffect(source));
    // Frame 1 is where the effect rests; any other frame means that a reaction is playing.
    if (isObjectAtom(effect) && numberOf(env, script::getProperty(env, effect, called::currentFrame)) != 1) {
        Atom frame = callIfThere(env, reacter(env), called::getStartFrame, {source->atom()});
        // Undefined means that Reacter has no getStartFrame; the part then stays on its resting
        // frame.
        if (frame != kUndefinedAtom)
            script::callProperty(env, atomOrNull(MassSlots::get_movEffect(self)), called::gotoAndPlay, {frame});
    }
    MassSlots::set_temp(self, getTemp(env, source));
    // Taken over so that a part born in the liquid does not count as falling in: its first
    // UpdateHit goes to PostHit, without a second splash or hiss.
    MassSlots::set_isUnderWater(self, MassSlots::get_isUnderWater(source));
    OxmObject* picture = notNull(env, MassSlots::get_que0(source));
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    Atom que1 = atomOrNull(MassSlots::get_que1(self));
    script::callProperty(env, que0, called::Copy, {picture->atom()});
    // The ratio applies to the side, so the mass goes with its square: a ratio of 0.5 gives a
    // quarter of the mass.
    MassSlots::set_uw(self, MassSlots::get_uw(source) * ratio);
    // Sized from the source's height, since que0 has just become a copy of the source's picture.
    // Without a shape in it there is nothing to scale.
    if (OxmObject* shape = MaterialSlots::get_ImageColor(picture))
        script::callProperty(env, que0, called::changeSize, {number(env, get(env, shape, kHeight) * ratio)});
    script::callProperty(env, que1, called::Copy, {que0});
    script::callProperty(env, atomOrNull(MassSlots::get_ques(self)), called::semiCopy, {que0});
    if (chem) {
        script::callProperty(env, que1, called::tint, {chem->atom(), number(env, kTintRatio)});
        script::callProperty(env, que0, called::tint, {chem->atom(), number(env, kTintRatio)});
    }
    script::callProperty(env, self->atom(), names::init, {kTrueAtom});
}

// Like initForm, but the new piece starts with a random spin.
void MassBodies::produceForm(Env env, OxmObject* self, OxmObject* chem, double mass)
{
    formFromMass(env, self, mass, chem);
    script::callProperty(env, self->atom(), names::init, {kTrueAtom});
}

// A product fades in over up to five seconds, with a wisp of solution
// where it forms until it has come to rest.
void MassBodies::Prep(Env env, OxmObject* self)
{
    // Hidden before the tween is made, so the product does not flash up at full strength.
    script::setProperty(env, self->atom(), kAlpha, number(env, 0));
    // Mass 0.2 takes 2 seconds; from mass 0.5 on it is the full 5. The mass comes from the body,
    // so Prep has to run after init.
    Atom tween = fade(env, self, 0, 1, std::fmin(10 * getMass(env, self), 5));
    MassSlots::set_tween2(self, atomPointer<OxmObject>(tween));
    script::callProperty(env, tween, called::addEventListener, {::lab::script::textAtom(env, "motionChange"), handler(env, self, names::adding)});
}

// Runs at each change of Prep's tween. Once the piece is slower than 10 the listener is taken off,
// which stops later calls; the current one still adds its solution below.
void MassBodies::adding(Env env, OxmObject* self, OxmObject*)
{
    // A piece without a body (removed meanwhile) counts as at rest.
    Atom body = bodyOf(self);
    double speed = 0;
    if (isObjectAtom(body)) {
        Atom v = script::callProperty(env, body, called::GetLinearVelocity);
        speed = std::hypot(numberOf(env, script::getProperty(env, v, kX)), numberOf(env, script::getProperty(env, v, kY)));
    }
    Atom tween = atomOrNull(MassSlots::get_tween2(self));
    if (speed < 10 && isObjectAtom(tween))
        script::callProperty(env, tween, called::removeEventListener, {::lab::script::textAtom(env, "motionChange"), handler(env, self, names::adding)});
    Atom liquid = liquidOf(env);
    if (isObjectAtom(liquid))
        script::callProperty(env, liquid, called::addSolution,
            {number(env, get(env, self, kX)), number(env, get(env, self, kY)), self->atom(),
                number(env, ::base::roundHalfUp(random(env) * 3) + 1), kTrueAtom});
}

// The form without the random spin: the piece starts out lying still.
void MassBodies::initForm(Env env, OxmObject* self, double mass, OxmObject* chem)
{
    formFromMass(env, self, mass, chem);
    script::callProperty(env, self->atom(), names::init, {kFalseAtom});
}

// The angle is in radians, as the body takes it, and is converted for the picture. que0 gets its
// frame, size and rotation first, because dress then copies it to the other two pictures. A piece
// without a body changes its look alone.
void MassBodies::setLook(Env env, OxmObject* self, double frame, double height, double angle)
{
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    Atom shape = script::getProperty(env, notNull(env, que0), called::ImageColor);
    script::callProperty(env, shape, called::gotoAndStop, {number(env, frame)});
    script::callProperty(env, que0, called::changeSize, {number(env, height)});
    script::callProperty(env, que0, called::changeRotation, {number(env, angle / kPi * 180)});
    dress(env, self, notNull(env, MassSlots::get_chem(self)));
    Atom body = bodyOf(self);
    if (isObjectAtom(body))
        script::callProperty(env, body, called::SetAngle, {number(env, angle)});
}

// Makes a piece from a reagent on the shelf. The size comes from the width of the reagent's
// picture instead of from a mass, so the mass follows from what the shelf shows.
void MassBodies::copyForm(Env env, OxmObject* self, OxmObject* reagent, bool morph)
{
    reagent = notNull(env, reagent);
    OxmObject* chem = notNull(env, ReagentSlots::get_chem(reagent));
    MassSlots::set_chem(self, chem);
    MassSlots::set_reagentName(self, ChemSlots::get_CName(chem));
    MassSlots::set_headName(self, ChemSlots::get_Type(chem));
    // Width is read and the copy made from this one picture, so uw and que0 agree.
    Atom picture = notNull(env, atomOrNull(ReagentSlots::get_que0(reagent)));
    MassSlots::set_uw(self, numberOf(env, script::getProperty(env, picture, kWidth)));
    script::callProperty(env, atomOrNull(MassSlots::get_que0(self)), morph ? called::CopyMorph : called::Copy, {picture});
    dress(env, self, chem);
    script::callProperty(env, self->atom(), names::init, {kTrueAtom});
}

void MassBodies::Remove(Env env, OxmObject* self)
{
    // Life is the guard against a second removal: Remove, SlowRemove and Destroy all clear it, so
    // a piece already going is left to finish.
    if (!MassSlots::get_Life(self))
        return;
    MassSlots::set_Life(self, false);
    // The body goes at once, so other pieces no longer collide with it while the picture fades for
    // 0.2 seconds. The end of the fade calls removed, which calls Destroy for the rest.
    dropBody(env, self);
    // No more frames from here on; without a body there is nothing left for them to follow.
    listen(env, self, "enterFrame", names::update, false);
    Atom tween = fade(env, self, 1, 0, kFadeSeconds);
    MassSlots::set_tween1(self, atomPointer<OxmObject>(tween));
    script::callProperty(env, tween, called::addEventListener, {::lab::script::textAtom(env, "motionFinish"), handler(env, self, names::removed)});
}

// Dissolved away: the body stays and the frame goes on (without the steps
// that need Life) while the piece fades over its mass over the blender's
// factor seconds, giving off bubbles and solution.
void MassBodies::SlowRemove(Env env, OxmObject* self)
{
    if (!MassSlots::get_Life(self))
        return;
    MassSlots::set_Life(self, false);
    // Without a blender in the vessel the factor is the blender's resting 1.
    Atom blender = mainStaticSlots::get_MainBlender(mainClass(env));
    double blending = isObjectAtom(blender) ? numberOf(env, script::getProperty(env, blender, called::blending)) : 1;
    // A factor of 0, a negative one, NaN or infinity would give no usable duration and counts as
    // 1.
    if (!(blending > 0) || !std::isfinite(blending))
        blending = 1;
    const double mass = isObjectAtom(bodyOf(self)) ? getMass(env, self) : 0;
    // Mass 6 with a factor of 2 fades in 3 seconds: heavier pieces last longer and stirring
    // shortens it.
    Atom tween = fade(env, self, 1, 0, mass / blending);
    MassSlots::set_tween1(self, atomPointer<OxmObject>(tween));
    // The end of the fade leads to Destroy, while each change on the way calls removing for
    // bubbles and solution.
    script::callProperty(env, tween, called::addEventListener, {::lab::script::textAtom(env, "motionFinish"), handler(env, self, names::removed)});
    script::callProperty(env, tween, called::addEventListener, {::lab::script::textAtom(env, "motionChange"), handler(env, self, names::removing)});
}

void MassBodies::removing(Env env, OxmObject* self, OxmObject*)
{
    Atom tween = atomOrNull(MassSlots::get_tween1(self));
    // Shaking the liquid ends the dissolving at once.
    if (AmeterStaticSlots::get_shaking(blockClass(env, classes::Ameter::names::self)) > 5) {
        if (isObjectAtom(tween)) {
            // Both listeners come off before Destroy, because the tween itself is still running
            // and would otherwise call into a piece that is gone.
            script::callProperty(env, tween, called::removeEventListener, {::lab::script::textAtom(env, "motionFinish"), handler(env, self, names::removed)});
            script::callProperty(env, tween, called::removeEventListener, {::lab::script::textAtom(env, "motionChange"), handler(env, self, names::removing)});
        }
        script::callProperty(env, self->atom(), names::Destroy);
        return;
    }
    Atom liquid = liquidOf(env);
    if (!isObjectAtom(liquid))
        return;
    const double w = get(env, notNull(env, MassSlots::get_que0(self)), kWidth);
    const double position = isObjectAtom(tween) ? numberOf(env, script::getProperty(env, tween, called::position)) : 0;
    const double x = get(env, self, kX), y = get(env, self, kY);
    // Bubbles start within 0.4 of the width either side of the centre: at width 50, from x - 20 to
    // x + 20. Their number follows the fading alpha: 3 at 1, 2 at 0.5 and 1 at 0.
    script::callProperty(env, liquid, called::addBubble,
        {number(env, x + (-0.5 * w + random(env) * w) * 0.8), number(env, y), number(env, std::ceil(position * 2 + 1)), kFalseAtom});
    const double mass = isObjectAtom(bodyOf(self)) ? getMass(env, self) : 0;
    // Mass 12 gives 12 / 5 = 2.4, rounded to 2; below 2.5 it is 0.
    script::callProperty(env, liquid, called::addSolution, {number(env, x), number(env, y), self->atom(), number(env, ::base::roundHalfUp(mass / 5)), kFalseAtom});
}

// Breaks the piece into count parts and returns the one to go on with. With isRatio the part is a
// share already; otherwise it is a mass and is divided by the piece's own: 3 out of 12 gives 0.25.
OxmObject* MassBodies::Split(Env env, OxmObject* self, uint32_t count, double part, bool isRatio)
{
    const double ratio = isRatio ? part : part / getMass(env, self);
    // A share of nothing, or one that is not a number (a part of a piece
    // without mass), leaves nothing to break into.
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        // The piece itself is returned, though already destroyed, so a caller has to look at Life
        // before going on.
        script::callProperty(env, self->atom(), names::Destroy);
        return self;
    }
    ClassClosure* main = mainClass(env);
    OxmObject* last = mainBodies::static_breakMass(env, main, self, count, ratio);
    Atom selector = mainStaticSlots::get_ReagentSelector(main);
    // A hooked piece is held by the selector, which must be given the last part in its place. What
    // the selector answers is then the result, and may be null.
    if (MassSlots::get_isHook(self) && isObjectAtom(selector)) {
        Atom selected = script::callProperty(env, selector, called::setObj, {atomOrNull(last)});
        return isObjectAtom(selected) ? atomPointer<OxmObject>(selected) : nullptr;
    }
    return last;
}

void MassBodies::clickHandler(Env env, OxmObject* self, OxmObject*)
{
    Atom selector = mainStaticSlots::get_ReagentSelector(mainClass(env));
    if (isObjectAtom(selector))
        script::callProperty(env, selector, called::Select, {kTrueAtom, self->atom(), kFalseAtom});
}

// The final removal, where the other ways of going end. After Remove the body slot is already
// empty and dropBody does nothing; after SlowRemove the body is still there and goes here.
void MassBodies::Destroy(Env env, OxmObject* self)
{
    MassSlots::set_Life(self, false);
    dropBody(env, self);
    listen(env, self, "enterFrame", names::update, false);
    // A piece already off the display list has no parent and skips the detaching.
    Atom parent = script::getProperty(env, self->atom(), kParent);
    if (isObjectAtom(parent))
        script::callProperty(env, parent, called::removeChild, {self->atom()});
    // Last, once the body, the frame listener and the display are dealt with, main is told to give
    // up the piece.
    mainBodies::static_removeMass(env, mainClass(env), self);
}

void MassBodies::update(Env env, OxmObject* self, OxmObject*)
{
    // While the lab is not running the whole frame is skipped, so temperature, position and
    // reactions stand still together.
    if (!mainStaticSlots::get_Running(mainClass(env)))
        return;
    callIfThere(env, reacter(env), called::DetectSingleMassReaction, {self->atom()});
    // The piece may be destroyed here or in a later step, and the frame still runs to its end. The
    // steps after it therefore check Life, the body or both for themselves.
    script::callProperty(env, self->atom(), names::UpdateMass);
    script::callProperty(env, self->atom(), names::UpdateMask);
    script::callProperty(env, self->atom(), names::UpdatePosition);
    // A dissolving piece keeps its place, mask and shadow but no longer enters, leaves or reacts
    // with the liquid.
    if (MassSlots::get_Life(self))
        script::callProperty(env, self->atom(), names::UpdateHit);
    script::callProperty(env, self->atom(), names::UpdateTemp);
    script::callProperty(env, self->atom(), names::UpdateShadow);
    // A piece created hidden is shown at the end of its first full frame, when position, mask and
    // shadow have been worked out.
    if (!script::toBoolean(env, script::getProperty(env, self->atom(), kVisible)))
        script::setProperty(env, self->atom(), kVisible, kTrueAtom);
}

// ---- The submerged look and the shadow ----

void MassBodies::UpdateMask(Env env, OxmObject* self)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    Atom solid = mainStaticSlots::get_MainSolid(mainClass(env));
    Atom mask = atomOrNull(MassSlots::get_qMask(self));
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    Atom que1 = atomOrNull(MassSlots::get_que1(self));
    if (!isObjectAtom(liquid) || !isObjectAtom(mask))
        return;
    // Under reversed gravity the piece is shown without a mask, just as with no liquid.
    const bool reversed = isObjectAtom(solid) && numberOf(env, script::getProperty(env, solid, called::antiG)) == -1;
    if (numberOf(env, script::getProperty(env, liquid, called::realVolume)) <= 0 || reversed) {
        // que1's mask property doubles as the record of whether the mask is attached, so adding
        // and removing each happen once per change and not every frame.
        if (isObjectAtom(script::getProperty(env, que1, called::mask))) {
            script::callProperty(env, self->atom(), called::removeChild, {mask});
            script::setProperty(env, que1, called::mask, kNullObjectAtom);
        }
        return;
    }
    if (!isObjectAtom(script::getProperty(env, que1, called::mask))) {
        script::callProperty(env, self->atom(), kAddChild, {mask});
        script::setProperty(env, que1, called::mask, mask);
    }
    const double ds = numberOf(env, script::callProperty(env, liquid, called::getDepthScale));
    const double height = numberOf(env, script::getProperty(env, que0, kHeight));
    Atom band = script::callProperty(env, mask, called::getChildByName, {::lab::script::textAtom(env, "Mask")});
    if (isObjectAtom(band)) {
        script::setProperty(env, band, kHeight, number(env, height * 1.1));
        // At height 100 the band is 110 high. With a depth scale of 0.1 the width is 110 / 0.6,
        // about 183; from 1/6 upward the divisor is 1 and the width 110.
        script::setProperty(env, band, kWidth, number(env, height * 1.1 / std::fmin(6 * ds, 1)));
    }
    const double below = numberOf(env, script::callProperty(env, liquid, called::getBelowAlpha));
    // The untouched picture is dimmed to at most 0.5: a below-alpha of 0.7 gives 0.3, one of 0.2
    // gives the cap.
    script::setProperty(env, que0, kAlpha, number(env, std::fmin(1 - below, 0.5)));
    const double depth = numberOf(env, script::getProperty(env, liquid, called::depth));
    // UpdatePosition added depth x deep to the drawn y; it is taken off again here so that the
    // liquid is asked about the body's own height.
    const double submerged = numberOf(env, script::callProperty(env, liquid, called::getSubmerged, {number(env, get(env, self, kX)), number(env, get(env, self, kY) - depth * MassSlots::get_deep(self))}));
    // Held to half the picture's height, so the mask does not wander off downward when the piece
    // is far above the surface.
    script::setProperty(env, mask, kY, number(env, std::fmin(submerged, 0.5 * height)));
    // The mask's edge is turned with the liquid's surface, from radians to degrees.
    script::setProperty(env, mask, kRotation, number(env, numberOf(env, script::getProperty(env, liquid, called::angle)) / kPi * 180));
}

void MassBodies::UpdateShadow(Env env, OxmObject* self)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    Atom shadow = atomOrNull(MassSlots::get_ques(self));
    Atom que0 = atomOrNull(MassSlots::get_que0(self));
    if (!isObjectAtom(liquid) || !isObjectAtom(shadow))
        return;
    ClassClosure* window = blockClass(env, classes::Window::names::self);
    const double y = get(env, self, kY);
    const double floor = WindowBodies::static_getHeight(env, window, 98);
    // The shadow is a child of the piece, so y is subtracted to keep it at the floor. With floor
    // 588, piece at 400 and height 60 it sits 188 + 20 = 208 below the piece's origin.
    script::setProperty(env, shadow, kY, number(env, floor - y + numberOf(env, script::getProperty(env, que0, kHeight)) / 3));
    // Grows as the piece comes down: a 60 wide piece at 294 over a floor at 588 has a shadow 30
    // wide, and the full 60 at the floor.
    const double width = numberOf(env, script::getProperty(env, que0, kWidth)) * y / floor;
    script::setProperty(env, shadow, kWidth, number(env, width));
    script::setProperty(env, shadow, kHeight, number(env, numberOf(env, script::callProperty(env, liquid, called::getDepthScale)) * width * 3));
    const double below = numberOf(env, script::callProperty(env, liquid, called::getBelowAlpha));
    // The strength is 0 where y equals getHeight(50) and rises below that. If that is 300 and
    // getHeight(48) is 288, a piece at 588 with a below-alpha of 0 gets 1.
    script::setProperty(env, shadow, kAlpha,
        number(env, (1 - below) * (y - WindowBodies::static_getHeight(env, window, 50)) / WindowBodies::static_getHeight(env, window, 48)));
}

void MassBodies::UpdateMass(Env env, OxmObject* self)
{
    // A dissolving piece is left to its fade, however little mass it has.
    if (!MassSlots::get_Life(self))
        return;
    const double dev = WindowBodies::static_getDev(env, blockClass(env, classes::Window::names::self));
    // A piece that is alive but has no body goes too; testing for the body first keeps getMass
    // from being asked without one. A mass equal to the limit already counts as too small.
    if (!isObjectAtom(bodyOf(self)) || getMass(env, self) <= MacroStaticSlots::get_MIN_MASS(macro(env)) * dev)
        script::callProperty(env, self->atom(), names::Destroy);
}

void MassBodies::UpdatePosition(Env env, OxmObject* self)
{
    const double scale = MacroStaticSlots::get_SCALE(macro(env));
    Atom body = bodyOf(self);
    // The piece leads while it is dragged: its pixel position is divided by the scale and written
    // to the body. The exits at the end are not tested during a drag.
    if (MassSlots::get_isDragging(self)) {
        if (isObjectAtom(body)) {
            Atom at = ::lab::script::playerInstance(env, player::classes::Point::id,
                {number(env, get(env, self, kX) / scale), number(env, get(env, self, kY) / scale)});
            script::callProperty(env, body, called::SetPosition, {at});
        }
        return;
    }
    if (!isObjectAtom(body))
        return;
    Atom position = script::callProperty(env, body, called::GetPosition);
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    const double depth = isObjectAtom(liquid) ? numberOf(env, script::getProperty(env, liquid, called::depth)) : 0;
    const double x = numberOf(env, script::getProperty(env, position, kX)) * scale;
    // The depth offset goes into the drawn y alone and not back into the body, so it does not add
    // up from frame to frame.
    const double y = numberOf(env, script::getProperty(env, position, kY)) * scale + depth * MassSlots::get_deep(self);
    script::setProperty(env, self->atom(), kX, number(env, x));
    script::setProperty(env, self->atom(), kY, number(env, y));
    const double degrees = numberOf(env, script::callProperty(env, body, called::GetAngle)) / kPi * 180;
    // que0 and que1 are turned instead of the piece, which leaves the mask and shadow in it
    // unturned.
    script::callProperty(env, atomOrNull(MassSlots::get_que0(self)), called::changeRotation, {number(env, degrees)});
    script::callProperty(env, atomOrNull(MassSlots::get_que1(self)), called::changeRotation, {number(env, degrees)});
    const double below = WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), 110);
    // The exits come last because both end in Destroy, which drops the body read above. The top
    // lies 100 pixels above the screen, so a piece is well out of sight before it pours out.
    if (y <= -100)
        script::callProperty(env, self->atom(), names::PourOut);
    else if (y > below)
        script::callProperty(env, self->atom(), names::Destroy);
}

// Out through the top: turned past 90 degrees, the piece goes over to the
// paired device (when the pairing service can hand pieces over); in any
// case the fall sound, and the piece is gone.
void MassBodies::PourOut(Env env, OxmObject* self)
{
    // The sign of the tilt does not matter: an angle of -2 radians is about 114.6 degrees and
    // counts as turned over.
    const double degrees = std::fabs(AmeterStaticSlots::get_angle(blockClass(env, classes::Ameter::names::self))) / kPi * 180;
    if (degrees > 90)
        callIfThere(env, blockClass(env, classes::ZivUru::names::self)->atom(), called::Transfer,
            {script::toAtom(env, MassSlots::get_reagentName(self)), script::toAtom(env, script::toString(env, number(env, MassSlots::get_uw(self)))),
                script::toAtom(env, script::toString(env, number(env, getTemp(env, self))))});
    OxmObject* chem = MassSlots::get_chem(self);
    const bool solid = chem && ::lab::script::utf8(ChemSlots::get_Type(chem)) == "Solid";
    // The type "Solid" picks the metal sound; another type, or a piece without a chemical, gets
    // the other one.
    Atom sound = script::construct(env, blockClass(env, solid ? classes::Au_Fall_metal::names::self : classes::Au_Fall_nonmetal::names::self)->atom());
    SoundBotBodies::static_play(env, blockClass(env, classes::SoundBot::names::self), atomPointer<OxmObject>(sound), 0.04);
    script::callProperty(env, self->atom(), names::Destroy);
}

// Melting and the cold limit, every frame, alive or dissolving. At or above
// its melting point a piece melts in steps, about once in a thousand
// frames: its side shrinks to 1 - 0.5 / its mass of what it was, and the
// liquid receives exactly the mass the piece lost (iodine gives no
// liquid). A step that would leave less than the smallest piece melts all
// of it. A piece being dissolved only keeps the cold limit.
void MassBodies::UpdateTemp(Env env, OxmObject* self)
{
    OxmObject* chem = MassSlots::get_chem(self);
    if (!chem)
        return;
    const double temp = MassSlots::get_temp(self);
    // Negated so that a NaN on either side counts as not melting. The cold limit then leaves a NaN
    // temperature as it is.
    if (!(temp >= ChemSlots::get_MP(chem))) {
        const double coldest = MacroStaticSlots::get_MIN_TEMP(macro(env));
        if (temp < coldest)
            MassSlots::set_temp(self, coldest);
        return;
    }
    // A piece being dissolved does not melt as well: its parts would outlive it.
    if (!(random(env) < MacroStaticSlots::get_CHANCE(macro(env)) * 0.1) || !MassSlots::get_Life(self) || !isObjectAtom(bodyOf(self)))
        return;
    // Melting holds the piece at its melting point. Set before the break, because the rest copies
    // its temperature from this piece.
    MassSlots::set_temp(self, ChemSlots::get_MP(chem));
    const double before = getMass(env, self);
    // At mass 10 the side shrinks to 0.95 and the mass to 10 x 0.9025 = 9.025, so 0.975 melts. At
    // mass 0.5 or less f is 0 or negative, and the whole piece goes.
    const double f = 1 - 0.5 / before;
    const double smallest = MacroStaticSlots::get_MIN_MASS(macro(env)) * WindowBodies::static_getDev(env, blockClass(env, classes::Window::names::self));
    double lost = before;
    // The limit is the one UpdateMass destroys by, so a step does not leave a rest that would
    // vanish in the next frame without its mass reaching the liquid.
    if (f <= 0 || before * f * f <= smallest) {
        script::callProperty(env, self->atom(), names::Destroy);
    } else {
        OxmObject* rest = mainBodies::static_breakMass(env, mainClass(env), self, 1, f);
        // Measured on the new body instead of taken from f, so the liquid gets what really went
        // missing. If no rest with a body came back, all of the mass counts as lost.
        lost = before - (rest && isObjectAtom(bodyOf(rest)) ? getMass(env, rest) : 0);
    }
    Atom liquid = liquidOf(env);
    if (codeOf(chem) == "I2" || !isObjectAtom(liquid) || !(lost > 0))
        return;
    // Taken before the melt is added: the liquid may already hold some of this chemical, and just
    // the increase counts.
    const double had = liquidMassOf(env, liquid, chem);
    // The melt goes in 5 degrees above the melting point.
    script::callProperty(env, liquid, called::addMeltVolume, {number(env, lost), chem->atom(), number(env, ChemSlots::get_MP(chem) + 5)});
    // The liquid turns a volume into mass by its own density at its own
    // temperature; what it took beyond or short of the mass lost is evened out.
    const double gained = liquidMassOf(env, liquid, chem) - had;
    Atom component = undissolvedComponent(env, liquid, chem);
    // With 0.975 lost and 0.9 gained, 0.075 is added; a gain that was too large gives a negative
    // amount and takes the surplus back.
    if (gained != lost && isObjectAtom(component))
        script::callProperty(env, component, called::addMass, {number(env, lost - gained)});
}

// ---- In and out of the liquid, and heat ----

void MassBodies::UpdateHit(Env env, OxmObject* self)
{
    Atom body = bodyOf(self);
    if (isObjectAtom(body)) {
        Atom v = script::callProperty(env, body, called::GetLinearVelocity);
        // Stored before the liquid is looked at, because the splash below and hitThermal both
        // judge the impact by it. Without a body the last speed stays.
        MassSlots::set_speed(self, std::hypot(numberOf(env, script::getProperty(env, v, kX)), numberOf(env, script::getProperty(env, v, kY))));
    }
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    if (!isObjectAtom(liquid))
        return;
    const double x = get(env, self, kX), y = get(env, self, kY);
    const bool inside = script::toBoolean(env, script::callProperty(env, liquid, called::hitTestDrop, {number(env, x), number(env, y)}));
    if (inside && numberOf(env, script::getProperty(env, liquid, called::realVolume)) > 0) {
        // The flag turns a state into an event: the first frame in the liquid runs OnHit, later
        // ones PostHit. It is set before OnHit is called.
        if (!MassSlots::get_isUnderWater(self)) {
            MassSlots::set_isUnderWater(self, true);
            const double speed = MassSlots::get_speed(self);
            // Slow pieces slip in without a splash. Speed 50 gives (50 - 30) x 0.125 = 2.5, and
            // from 70 upward it stays at 5.
            if (speed > 30)
                script::callProperty(env, liquid, called::addDropLiquid,
                    {number(env, x), number(env, y + 20), number(env, std::fmin((speed - 30) * 0.125, 5)), number(env, 0), kNullObjectAtom});
            script::callProperty(env, self->atom(), names::OnHit);
        } else {
            script::callProperty(env, self->atom(), names::PostHit);
        }
        return;
    }
    if (MassSlots::get_isUnderWater(self)) {
        MassSlots::set_isUnderWater(self, false);
        // The frame of leaving runs OnLeave once and then PostLeave as well, so heat exchange with
        // the air starts at once.
        script::callProperty(env, self->atom(), names::OnLeave);
    }
    script::callProperty(env, self->atom(), names::PostLeave);
}

void MassBodies::OnHit(Env env, OxmObject* self) { script::callProperty(env, self->atom(), names::hitThermal); }

// Each later frame in the liquid. A reaction or the dissolver may use the
// piece up (Split, SlowRemove); the steps after that are for a living piece
// and stop there.
void MassBodies::PostHit(Env env, OxmObject* self)
{
    // Life is read again before each step, since the step before may have ended the piece. Freeze
    // comes last, after the heat has moved.
    for (uint32_t step : {names::React, names::Solute, names::Thermal, names::Freeze}) {
        if (!MassSlots::get_Life(self))
            return;
        script::callProperty(env, self->atom(), step);
    }
}

void MassBodies::React(Env env, OxmObject* self)
{
    // A piece held in a drag does not react with the liquid, though it still exchanges heat with
    // it in Thermal.
    if (!MassSlots::get_isDragging(self))
        callIfThere(env, reacter(env), called::DetectMassLiquidReaction, {self->atom()});
}

// Soluble pieces dissolve; gold and platinum only in aqua regia, which the
// dissolver tells.
void MassBodies::Solute(Env env, OxmObject* self)
{
    OxmObject* chem = MassSlots::get_chem(self);
    if (MassSlots::get_isDragging(self) || !chem)
        return;
    const std::string code = codeOf(chem);
    // Solubility decides first, so the two metals reach the second test only when theirs is not
    // above 0.
    if (ChemSlots::get_Solubility(chem) > 0)
        callIfThere(env, soluter(env), called::SoluteSolid, {self->atom()});
    else if (code == "Au" || code == "Pt")
        callIfThere(env, soluter(env), called::SoluteAquaRegia, {self->atom()});
}

// Out of the dry vessel being shaken, now and then a knock, and a piece
// heavy enough breaks in two.
void MassBodies::ShakeBreak(Env env, OxmObject* self)
{
    // Both have to hold: shaking above 5, and then a chance of one in ten per frame, so the knocks
    // come irregularly.
    if (!(AmeterStaticSlots::get_shaking2(blockClass(env, classes::Ameter::names::self)) > 5) || !(random(env) < 0.1))
        return;
    // Metal or not is drawn by chance here and does not depend on the chemical.
    const uint32_t knock = random(env) < 0.5 ? classes::Au_Hit_metal::names::self : classes::Au_Hit_nonmetal::names::self;
    Atom sound = script::construct(env, blockClass(env, knock)->atom());
    SoundBotBodies::static_play(env, blockClass(env, classes::SoundBot::names::self), atomPointer<OxmObject>(sound), 0.3);
    // A fifth of the mass has to exceed MIN_MASS: at mass 10 that is 2. Lighter pieces just knock.
    // PostLeave checks Life right after this call, because the break can use the piece up.
    if (MacroStaticSlots::get_MIN_MASS(macro(env)) < getMass(env, self) * 0.4 * 0.5)
        Split(env, self, 2, 0.8, true);
}

void MassBodies::OnLeave(Env env, OxmObject* self) { script::callProperty(env, self->atom(), names::DeFreeze); }

// Every frame out of the liquid; a piece broken by the shaking stops here.
void MassBodies::PostLeave(Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), names::ShakeBreak);
    if (!MassSlots::get_Life(self))
        return;
    script::callProperty(env, self->atom(), names::AirThermal);
    if (MassSlots::get_Life(self))
        callIfThere(env, reacter(env), called::DetectMassGasReaction, {self->atom()});
}

void MassBodies::Freeze(Env env, OxmObject* self)
{
    Atom body = bodyOf(self);
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    if (!isObjectAtom(body) || !isObjectAtom(liquid))
        return;
    const bool frozen = script::toBoolean(env, script::getProperty(env, liquid, called::isFrozen));
    // The two are equal exactly when something must change: active in frozen liquid, or inactive
    // in liquid that has thawed. Otherwise the body is left alone.
    if (script::toBoolean(env, script::callProperty(env, body, called::IsActive)) == frozen)
        script::callProperty(env, body, called::SetActive, {frozen ? kFalseAtom : kTrueAtom});
}

// Freeze runs for pieces in the liquid, so one that leaves while frozen would stay inactive; this
// wakes its body.
void MassBodies::DeFreeze(Env env, OxmObject* self)
{
    Atom body = bodyOf(self);
    if (isObjectAtom(body) && !script::toBoolean(env, script::callProperty(env, body, called::IsActive)))
        script::callProperty(env, body, called::SetActive, {kTrueAtom});
}

void MassBodies::Thermal(Env env, OxmObject* self)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    if (!isObjectAtom(liquid))
        return;
    Atom list = script::getProperty(env, liquid, called::chemList);
    // The piece trades heat with one component after another, and its own temperature is read anew
    // each time, so a later component meets the piece as the earlier ones left it.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom component = ::lab::script::getIndexed(env, list, i);
        if (!isObjectAtom(component))
            continue;
        const double d = numberOf(env, script::callProperty(env, component, called::getTemp)) - getTemp(env, self);
        if (d == 0)
            continue;
        // Piece and component get equal and opposite heat: at 20 degrees against 80, d is 60, the
        // piece takes 3 and the component gives 3. How far each temperature moves depends on its
        // own mass and heat capacity.
        script::callProperty(env, self->atom(), names::addThermal, {number(env, d * 0.05)});
        script::callProperty(env, component, called::addThermal, {number(env, -d * 0.05)});
        // A piece more than 10 degrees hotter than the component makes it bubble: d = -35 gives
        // ceil(-3.5) = -3, so 3 bubbles, within 10 pixels either side.
        if (d < -10) {
            const double bx = get(env, self, kX) + random(env) * 20 - 10;
            if (script::hasProperty(env, liquid, ::lab::script::textAtom(env, "addBubble")))
                script::callProperty(env, liquid, called::addBubble,
                    {number(env, bx), number(env, get(env, self, kY)), number(env, std::fabs(std::ceil(d / 10))), kFalseAtom});
        }
    }
}

void MassBodies::AirThermal(Env env, OxmObject* self)
{
    const double d = MacroStaticSlots::get_TEMP(macro(env)) - MassSlots::get_temp(self);
    if (d == 0 || std::isnan(d))
        return;
    // A hot piece loses at most 0.25: at d = -50 the two formulas meet, since -50 x 0.005 is
    // -0.25. A cold one warms without such a cap, 40 degrees giving 0.2.
    script::callProperty(env, self->atom(), names::addThermal, {number(env, d < -50 ? -0.25 : d * 0.005)});
}

// Sound and bubbles as a hot piece enters; no heat moves here, that begins with Thermal on the
// next frame in the liquid.
void MassBodies::hitThermal(Env env, OxmObject* self)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
    if (!isObjectAtom(liquid))
        return;
    const double gap = numberOf(env, script::callProperty(env, liquid, called::getAvgTemp)) - getTemp(env, self);
    // The piece must be more than 10 degrees hotter than the liquid's average and slower than 20,
    // so a fast one splashes without the hiss. A NaN average fails the test and stays silent.
    if (!(gap < -10 && MassSlots::get_speed(self) < 20))
        return;
    Atom steam = script::construct(env, blockClass(env, classes::Au_Steam_impact::names::self)->atom());
    SoundBotBodies::static_stream(env, blockClass(env, classes::SoundBot::names::self), atomPointer<OxmObject>(steam), 0.05, 0);
    if (script::hasProperty(env, liquid, ::lab::script::textAtom(env, "addBubble")))
        script::callProperty(env, liquid, called::addBubble, {number(env, get(env, self, kX)), number(env, get(env, self, kY)), number(env, 3), kFalseAtom});
}

// The fades of Remove and SlowRemove end here, and Destroy then takes the piece off the display
// and out of main.
void MassBodies::removed(Env env, OxmObject* self, OxmObject*) { script::callProperty(env, self->atom(), names::Destroy); }

} // namespace qorex::scriptblocks::lab
