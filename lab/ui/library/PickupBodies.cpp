// Taking reagents from the shelf, on the typed layer. A press on an item
// starts a 300 ms timer; a scroll of the strip before then cancels it. A
// tap (released before the timer, the shelf open) takes one portion from
// the item's place; a long press closes the shelf and lays a portion under
// the finger every 10 frames for a liquid, every 25 for a solid or a gas,
// until the release, which the stage catches wherever the finger is lifted.
// A liquid portion is a falling drop, a solid one a piece, a gas one a
// puff clip and 10 units of gas in the vessel.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Au_Pickup_gas.h"
#include "scriptblocks/lab/classes/Au_Pickup_liquid.h"
#include "scriptblocks/lab/classes/Au_Pickup_nonmetal.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/LiquidReagent.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/ui/basic/UiScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = LibrarySlots;
using Names = classes::Library::names;
namespace ui = ::lab::ui;

using namespace ::lab::script::display;

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, classes::main::names::self); }
ClassClosure* libraryClass(Env env) { return ::lab::script::blockClass(env, Names::self); }

OxmObject* pressed(Env env) { return LibraryStaticSlots::get_pressedReagent(libraryClass(env)); }

// The Type of the pressed item's chemical.
std::string pressedType(Env env)
{
    OxmObject* item = ::lab::script::notNull(env, pressed(env));
    return ::lab::script::utf8(ChemSlots::get_Type(::lab::script::notNull(env, ReagentSlots::get_chem(item))));
}

Atom regularOut(Env env) { return ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut); }

// pickUpTween and pickUpTween2: the portion's scale from where it is to 'to'
// over 0.2 s. The earlier tweens are replaced, not stopped.
void scaleTo(Env env, OxmObject* self, Atom portion, double to)
{
    Slots::set_pickUpTween(self, ui::newTween(env, portion, "scaleX", regularOut(env), ui::numberOf(env, portion, kScaleX), to, 0.2, true));
    Slots::set_pickUpTween2(self, ui::newTween(env, portion, "scaleY", regularOut(env), ui::numberOf(env, portion, kScaleY), to, 0.2, true));
}

// The portion still held is let go: it leaves the finger and shrinks back to its size.
void letGo(Env env, OxmObject* self)
{
    if (Atom liquid = Slots::get_aliquidReagent(self); isObjectAtom(liquid)) {
        script::callProperty(env, liquid, called::endDrag);
        scaleTo(env, self, liquid, 1);
        Slots::set_aliquidReagent(self, kNullObjectAtom);
    } else if (Atom piece = Slots::get_asolidReagent(self); isObjectAtom(piece)) {
        script::callProperty(env, piece, called::endDrag);
        scaleTo(env, self, piece, 1);
        Slots::set_asolidReagent(self, kNullObjectAtom);
    }
}

bool isItem(Env env, Atom target)
{
    if (!isObjectAtom(target))
        return false;
    Traits* item = ::lab::script::blockClass(env, classes::Reagent::names::self)->ivtable()->traits();
    return env.toplevel()->toTraits(target)->isSubtypeOf(item);
}

} // namespace

void LibraryBodies::selectDownHandler(Env env, OxmObject* self, OxmObject* event)
{
    Atom target = script::getProperty(env, ::lab::script::notNull(env, event)->atom(), called::target);
    if (!isItem(env, target))
        return;
    LibraryStaticSlots::set_pressedReagent(libraryClass(env), atomPointer<OxmObject>(target));
    Slots::set_moved(self, false);
    ui::listen(env, ::lab::script::notNull(env, ui::stageOf(env, self)), "mouseUp", ui::method(env, self, Names::pickupEndHandler));
    ui::delay(env, "pickup", 300, ui::method(env, self, Names::longPress));
}

void LibraryBodies::longPress(Env env, OxmObject* self, OxmObject*)
{
    PlaySound(env, self);
    script::callMethod(env, self, classes::Library::Open, {kFalseAtom, kTrueAtom});
    Slots::set_layingTime(self, 0);
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::laying));
}

void LibraryBodies::pickupMoveHandler(Env env, OxmObject* self, OxmObject*)
{
    Slots::set_moved(self, true);
    ui::stopDelay(env, "pickup");
}

void LibraryBodies::laying(Env env, OxmObject* self, OxmObject*)
{
    if (Slots::get_layingTime(self) <= 0) {
        createDraggingReagent(env, self, false, true);
        Slots::set_layingTime(self, pressedType(env) == "Liquid" ? 10 : 25);
    }
    Slots::set_layingTime(self, Slots::get_layingTime(self) - 1);
}

void LibraryBodies::pickupEndHandler(Env env, OxmObject* self, OxmObject*)
{
    OxmObject* item = pressed(env);
    if (!Slots::get_moved(self) && Slots::get_isOpen(self)) {
        script::callMethod(env, self, classes::Library::Open, {kFalseAtom, kTrueAtom});
        if (item)
            script::setProperty(env, item->atom(), kVisible, kFalseAtom);
        PickUp(env, self, true, false);
    }
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::laying));
    letGo(env, self);
    if (item) {
        if (OxmObject* picture = ReagentSlots::get_que0(item))
            script::setProperty(env, picture->atom(), kVisible, kTrueAtom);
    }
    LibraryStaticSlots::set_pressedReagent(libraryClass(env), nullptr);
    ui::stopDelay(env, "pickup");
    Slots::set_moved(self, false);
    ui::unlisten(env, ::lab::script::notNull(env, ui::stageOf(env, self)), "mouseUp", ui::method(env, self, Names::pickupEndHandler));
}

void LibraryBodies::PickUp(Env env, OxmObject* self, bool tapped, bool release)
{
    createDraggingReagent(env, self, tapped, release);
    PlaySound(env, self);
}

void LibraryBodies::createDraggingReagent(Env env, OxmObject* self, bool tapped, bool release)
{
    OxmObject* item = ::lab::script::notNull(env, pressed(env));
    ClassClosure* main = mainClass(env);
    const std::string type = pressedType(env);
    if (type == "Liquid") {
        Atom drop = mainBodies::static_createLiquid(env, main, item, release);
        Slots::set_aliquidReagent(self, drop);
        scaleTo(env, self, ::lab::script::notNull(env, drop), 1.4);
    } else if (type == "Solid") {
        Atom piece = atomOrNull(mainBodies::static_createMass(env, main, item, tapped, release));
        Slots::set_asolidReagent(self, piece);
        scaleTo(env, self, ::lab::script::notNull(env, piece), 1.4);
    } else {
        mainBodies::static_createGas(env, main, item);
        OxmObject* gas = atomPointer<OxmObject>(::lab::script::notNull(env, mainStaticSlots::get_MainGas(main)));
        script::callMethod(env, gas, classes::Gas::addGas, {ReagentSlots::get_chem(item)->atom(), ui::number(env, 10)});
    }
    if (release)
        letGo(env, self);
}

void LibraryBodies::PlaySound(Env env, OxmObject*)
{
    const std::string type = pressedType(env);
    const uint32_t sound = type == "Gas" ? classes::Au_Pickup_gas::names::self
        : type == "Liquid"               ? classes::Au_Pickup_liquid::names::self
                                         : classes::Au_Pickup_nonmetal::names::self;
    ::lab::liquid::playSound(env, sound, 0.2);
}

} // namespace qorex::scriptblocks::lab
