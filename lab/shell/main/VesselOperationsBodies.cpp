// The document class's operations on the vessel's contents: every solid
// piece is made here and registered in MassLib under "M" + MassId (the
// number grows by one for each piece and is never reused), then placed in
// its layer; the registry keeps the keys of removed pieces with null
// values. Liquid and gas reagents taken from the shelf become their
// dragged objects here, and the touch heating reaches the liquid, the gas
// or the first piece under the match. Walks over the registry go in
// number order (lab/model/pieces/PieceRegistry.h).

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/GasReagent.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "lab/ui/basic/UiScript.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

Atom number(Env env, double v) { return script::toAtom(env, v); }
double numberOf(Env env, Atom object, const Literal& name) { return script::toNumber(env, script::getProperty(env, object, name)); }
// From 0 up to but not including 1. The count that produceMass passes to addSolution therefore
// runs from 2 to 6: a draw of 0.1 gives 0.4, rounded to 0, plus 2; a draw of 0.9 gives 3.6,
// rounded to 4, plus 2.
double random(Env env) { return static_cast<MathClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Math))->random(); }
ClassClosure* window(Env env) { return blockClass(env, classes::Window::names::self); }

void place(Env env, Atom object, double x, double y)
{
    script::setProperty(env, object, kX, number(env, x));
    script::setProperty(env, object, kY, number(env, y));
}

void addTo(Env env, OxmObject* layer, Atom child) { script::callProperty(env, notNull(env, layer)->atom(), kAddChild, {child}); }

// A new piece, registered under the next number before anything else is done with it.
Atom newPiece(Env env, ClassClosure* self)
{
    const uint32_t id = mainStaticSlots::get_MassId(self) + 1;
    // The number is stored before the constructor runs, so a piece registered during construction
    // takes the next one instead of this one. With MassId at 4, this piece gets 5. If construction
    // throws, 5 stays used without an entry.
    mainStaticSlots::set_MassId(self, id);
    Atom piece = script::construct(env, blockClass(env, classes::Mass::names::self)->atom());
    ::lab::script::setIndexed(env, notNull(env, mainStaticSlots::get_MassLib(self))->atom(), textAtom(env, ::lab::pieces::pieceKey(id)), piece);
    return piece;
}

// The point of 'item' (a display object) where it shows on the stage: its
// origin, or the stage's pointer when 'atPointer'.
void stagePoint(Env env, OxmObject* item, bool atPointer, double& x, double& y)
{
    if (atPointer) {
        x = ::lab::ui::stageMouseX(env, item);
        y = ::lab::ui::stageMouseY(env, item);
        return;
    }
    // The item's own (0, 0) is sent through localToGlobal, which applies the offsets and scales of
    // all its parents, so the result does not depend on the layer that holds the item.
    Atom origin = ::lab::script::playerInstance(env, player::classes::Point::id, {number(env, 0), number(env, 0)});
    Atom global = script::callProperty(env, item->atom(), called::localToGlobal, {origin});
    x = numberOf(env, global, kX);
    y = numberOf(env, global, kY);
}

// Counts the pieces whose Life is true, not the numbers handed out, so removed pieces take up no
// room in transferMass's limit. The callback returns true to keep the walk going; heatMass returns
// false to end it.
uint32_t livingPieces(Env env, ClassClosure* self)
{
    uint32_t living = 0;
    ::lab::pieces::forEachPiece(env, self, [&](Atom piece) {
        living += script::toBoolean(env, script::getProperty(env, piece, called::Life)) ? 1 : 0;
        return true;
    });
    return living;
}

// Decides between heatLiquid and heatGas, which ask the same question and act on opposite answers:
// for one pointer position the rate goes to the liquid or to the gas, not to both.
bool pointerInLiquid(Env env, Atom liquid)
{
    OxmObject* shown = atomPointer<OxmObject>(notNull(env, liquid));
    return script::toBoolean(env, script::callProperty(env, liquid, called::hitTestDrop, {number(env, ::lab::ui::stageMouseX(env, shown)), number(env, ::lab::ui::stageMouseY(env, shown))}));
}

} // namespace

// Makes a piece of 'chem' and then decides by its mass whether it goes on display. 'prep' marks a
// product: a visible one gets Prep, a tiny one is handed to the liquid as solution.
OxmObject* mainBodies::static_produceMass(Env env, ClassClosure* self, OxmObject* chem, double x, double y, double mass, double temperature,
    bool prep)
{
    Atom piece = newPiece(env, self);
    place(env, piece, x, y);
    // A temperature of 0 means "not given": setTemp is skipped and the piece keeps the one it was
    // constructed with.
    if (temperature != 0)
        script::callProperty(env, piece, called::setTemp, {number(env, temperature)});
    ::lab::script::trace(env, self, ::lab::script::utf8(ChemSlots::get_CName(notNull(env, chem))));
    // The trace above passes chem through notNull, and this line relies on that check, so the
    // check must stay if the trace goes. The form is made before the size test, so a piece too
    // small to show has one too.
    script::callProperty(env, piece, called::produceForm, {chem->atom(), number(env, mass)});
    // The limit scales with the window: a MIN_MASS of 0.5 and a getDev of 2 would make it 1. A
    // mass equal to the limit counts as too small.
    const double smallest = MacroStaticSlots::get_MIN_MASS(blockClass(env, classes::Macro::names::self)) * WindowBodies::static_getDev(env, window(env));
    if (mass > smallest) {
        addTo(env, mainStaticSlots::get_MassPlace(self), piece);
        // Prep comes after addTo, so it runs with the piece already in its layer.
        if (prep)
            script::callProperty(env, piece, called::Prep);
        return atomPointer<OxmObject>(piece);
    }
    // Too small to show: it stays registered; a product only shows as a
    // wisp of solution where it formed.
    if (prep)
        script::callProperty(env, notNull(env, mainStaticSlots::get_MainLiquid(self)), called::addSolution,
            {number(env, x), number(env, y), piece, number(env, ::base::roundHalfUp(random(env) * 4) + 2), kTrueAtom});
    // Null means "not on display", not "nothing made": the piece has its number and its MassLib
    // entry, and walks over the registry still meet it.
    return nullptr;
}

// The dragged liquid is not a registered piece: it takes no number and goes to ReagentPlace, so
// the walks over MassLib do not meet it.
Atom mainBodies::static_createLiquid(Env env, ClassClosure* self, OxmObject* item, bool release)
{
    // The dragged liquid's class belongs to the shelf's picking up; without
    // it in the program nothing is taken.
    Atom type = ::lab::script::optionalDefinition(env, called::classes::LiquidReagent);
    if (!isObjectAtom(type))
        return kNullObjectAtom;
    item = notNull(env, item);
    Atom liquid = script::construct(env, type, {atomOrNull(ReagentSlots::get_chem(item))});
    // The form is copied and the drag begun before the liquid is placed and put on the display
    // list.
    script::callProperty(env, liquid, called::copyForm, {item->atom()});
    script::callProperty(env, liquid, called::beginDrag);
    double x = 0, y = 0;
    // With 'release' the liquid starts at the pointer, otherwise at the item's place on the stage.
    // These are stage coordinates written straight to a child of ReagentPlace, so they fit only
    // while that layer has no offset or scale of its own.
    stagePoint(env, item, release, x, y);
    place(env, liquid, x, y);
    addTo(env, mainStaticSlots::get_ReagentPlace(self), liquid);
    return liquid;
}

// The item gives only its position here, and the pointer is not consulted. Like the dragged
// liquid, the gas stays out of MassLib.
void mainBodies::static_createGas(Env env, ClassClosure* self, OxmObject* item)
{
    Atom gas = script::construct(env, blockClass(env, classes::GasReagent::names::self)->atom());
    double x = 0, y = 0;
    stagePoint(env, notNull(env, item), false, x, y);
    place(env, gas, x, y);
    addTo(env, mainStaticSlots::get_ReagentPlace(self), gas);
}

void mainBodies::static_removeAllMass(Env env, ClassClosure* self)
{
    ::lab::pieces::forEachPiece(env, self, [&](Atom piece) {
        // Each piece is asked to remove itself; neither MassId nor the keys are reset here, so
        // later pieces carry on with higher numbers.
        script::callProperty(env, piece, called::Remove);
        return true;
    });
}

OxmObject* mainBodies::static_createMass(Env env, ClassClosure* self, OxmObject* item, bool tapped, bool release)
{
    Atom piece = newPiece(env, self);
    double x = 0, y = 0;
    // 'release' is used twice: here it picks the pointer over the item's own place, and below it
    // is passed on to copyForm.
    stagePoint(env, notNull(env, item), release, x, y);
    place(env, piece, x, y);
    script::callProperty(env, piece, called::copyForm, {item->atom(), script::toAtom(env, release)});
    script::callProperty(env, piece, called::beginDrag);
    // A tapped piece goes to the temporary layer, but it is registered like the others, so heating
    // and removal by number order reach it too.
    addTo(env, tapped ? mainStaticSlots::get_TempMassPlace(self) : mainStaticSlots::get_MassPlace(self), piece);
    return atomPointer<OxmObject>(piece);
}

// Unlike produceMass it has no lower limit: whatever the mass, the piece is put on display. A null
// chem is passed on to initForm as a null value.
void mainBodies::static_addMass(Env env, ClassClosure* self, double mass, OxmObject* chem, double temperature, double x, double y)
{
    Atom piece = newPiece(env, self);
    place(env, piece, x, y);
    if (temperature != 0)
        script::callProperty(env, piece, called::setTemp, {number(env, temperature)});
    script::callProperty(env, piece, called::initForm, {number(env, mass), atomOrNull(chem)});
    addTo(env, mainStaticSlots::get_MassPlace(self), piece);
}

void mainBodies::static_heatGas(Env env, ClassClosure* self, double rate)
{
    if (!pointerInLiquid(env, mainStaticSlots::get_MainLiquid(self)))
        script::callProperty(env, notNull(env, mainStaticSlots::get_MainGas(self)), called::addThermal, {number(env, rate)});
}

Atom mainBodies::static_heatMass(Env env, ClassClosure* self, double rate)
{
    // At most one piece a call: the first living one, in number order, that the match touches.
    Atom heater = mainStaticSlots::get_MainHeater(self);
    // Stays undefined when the match touches no living piece. If M3 is dead and the match touches
    // both M5 and M7, M5 alone is heated and returned.
    Atom heated = kUndefinedAtom;
    ::lab::pieces::forEachPiece(env, self, [&](Atom piece) {
        if (!script::toBoolean(env, script::getProperty(env, piece, called::Life)))
            return true;
        // The test is made against the piece's que0, not against the piece itself.
        if (!script::toBoolean(env, script::callProperty(env, script::getProperty(env, piece, called::que0), called::hitTestObject, {heater})))
            return true;
        script::callProperty(env, piece, called::addThermal, {number(env, rate)});
        heated = piece;
        return false;
    });
    return heated;
}

void mainBodies::static_heatLiquid(Env env, ClassClosure* self, double rate)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(self);
    if (pointerInLiquid(env, liquid))
        script::callProperty(env, liquid, called::addThermal, {number(env, rate)});
}

void mainBodies::static_removeMass(Env env, ClassClosure* self, OxmObject* piece)
{
    OxmObject* registry = mainStaticSlots::get_MassLib(self);
    if (!registry || !piece)
        return;
    // The search is by identity, since the caller has the piece and not its number. It starts at
    // 2, the first number in use, and does not stop at a match, so a piece found under two keys is
    // cleared from both.
    for (uint32_t n = 2; n <= mainStaticSlots::get_MassId(self); ++n) {
        Atom key = textAtom(env, ::lab::pieces::pieceKey(n));
        if (::lab::script::getIndexed(env, registry->atom(), key) == piece->atom())
            ::lab::script::setIndexed(env, registry->atom(), key, kNullObjectAtom);
    }
}

// Replaces a piece by 'count' fragments of equal mass and returns the last one. With mass 12 and
// count 3, each gets 4, and they stand at (x, y), (x + 5, y - 5) and (x + 10, y - 10). A count of
// 0 or less makes none; the source is still removed and the result is null.
OxmObject* mainBodies::static_breakMass(Env env, ClassClosure* self, OxmObject* piece, double count, double mass)
{
    Atom source = notNull(env, piece)->atom();
    const double share = mass / count;
    const double x = numberOf(env, source, kX), y = numberOf(env, source, kY);
    Atom id = script::getProperty(env, source, called::ID);
    Atom last = kNullObjectAtom;
    // An endless count makes nothing rather than pieces without end.
    const double fragments = std::isfinite(count) ? count : 0;
    for (double i = 0; i < fragments; ++i) {
        Atom fragment = newPiece(env, self);
        place(env, fragment, x + 5 * i, y - 5 * i);
        script::callProperty(env, fragment, called::breakFormMass, {source, number(env, share)});
        // The fragments share the source's ID, which is separate from the registry number that
        // newPiece gives each of them. It is set after breakFormMass, so it replaces whatever that
        // call left there.
        script::setProperty(env, fragment, called::ID, id);
        addTo(env, mainStaticSlots::get_MassPlace(self), fragment);
        last = fragment;
    }
    // The source goes last because every breakFormMass call above is given it.
    script::callProperty(env, source, called::Remove);
    return isObjectAtom(last) ? atomPointer<OxmObject>(last) : nullptr;
}

void mainBodies::static_transferMass(Env env, ClassClosure* self, String* name, double mass, double temperature)
{
    // What the paired device sends is checked before anything is registered:
    // a refused piece leaves MassId and MassLib as they were.
    OxmObject* chem = name ? DatabaseBodies::static_GetChem(env, blockClass(env, classes::Database::names::self), name) : nullptr;
    const bool unusable = ::lab::pieces::transferRefusal(chem != nullptr, mass, temperature, WindowBodies::static_getWidth(env, window(env), 100));
    // The registry is walked only for a transfer that passed the first check. A refusal for lack
    // of room can thus be told from the others in the trace: it alone names the number of living
    // pieces.
    const uint32_t living = unusable ? 0 : livingPieces(env, self);
    if (unusable || living >= ::lab::pieces::kHandOverRoom) {
        ::lab::script::trace(env, self,
            "transferMass refused: " + ::lab::script::utf8(script::toString(env, script::toAtom(env, name))) + " "
                + ::lab::script::utf8(script::toString(env, number(env, mass))) + " "
                + ::lab::script::utf8(script::toString(env, number(env, temperature)))
                + (unusable ? "" : ", the vessel holds " + std::to_string(living) + " pieces"));
        return;
    }
    Atom piece = newPiece(env, self);
    place(env, piece, WindowBodies::static_getWidth(env, window(env), 50), WindowBodies::static_getWidth(env, window(env), -1));
    // The piece is given the name, not the chem found above; that lookup serves the check alone.
    script::callProperty(env, piece, called::transferMass, {script::toAtom(env, name), number(env, mass), number(env, temperature)});
    addTo(env, mainStaticSlots::get_MassPlace(self), piece);
}

void mainBodies::static_ShowVideo(Env env, ClassClosure* self, String* name)
{
    script::callProperty(env, notNull(env, mainStaticSlots::get_MainVideo(self)), called::Show, {script::toAtom(env, name)});
}

void mainBodies::static_showHelp(Env, ClassClosure*, String*) { }

} // namespace qorex::scriptblocks::lab
