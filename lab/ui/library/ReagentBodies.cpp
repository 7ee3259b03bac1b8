// Reagent on the typed layer: one chemical on the shelf, its picture sized
// by its density and a name label that rises as it fades in. Opening and
// closing fade the item with a stagger by its cell; a swap pops the label
// and changes it between formula and name (names in zh, tw, jp and ko go to
// the second field, whose face carries those scripts).

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Au_Swapname.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/ReagentName.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/Subscriptor.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/pieces/MaterialDress.h"
#include "lab/model/db/ChemNames.h"
#include "lab/ui/basic/UiScript.h"
#include "lab/ui/library/ShelfItem.h"
#include "lab/ui/library/ShelfScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = ReagentSlots;
using Names = classes::Reagent::names;
namespace ui = ::lab::ui;

using namespace ::lab::script::display;

// The picture's height before its state factor: denser chemicals get smaller pictures.
double baseSize(Env env, OxmObject* self)
{
    // Density1 is the divisor, so doubling the density halves the picture. A result that is too
    // small or too large is left for the callers to bound: dressNewItem sets a floor, and Open
    // holds it between two limits.
    OxmObject* chem = ::lab::script::notNull(env, Slots::get_chem(self));
    return ui::H(env, 4.4) * MacroStaticSlots::get_UNIT_WEIGHT(::lab::script::blockClass(env, classes::Macro::names::self)) / ChemSlots::get_Density1(chem);
}

// The picture dressed as the chemical at 'size' with the rotation drawn for it, then tinted.
void dressPicture(Env env, OxmObject* self, double size, double ratio, const ::lab::shelf::PictureDraws& draws)
{
    OxmObject* picture = ::lab::script::notNull(env, Slots::get_que0(self));
    // Taken without a null check although it is dereferenced below for the tint. Both callers run
    // baseSize first, which checks the chemical, so a new caller must do the same.
    OxmObject* chem = Slots::get_chem(self);
    ::lab::pieces::dressMaterial(env, picture, chem, size, draws.rotation, true, draws.lump);
    script::callMethod(env, picture, classes::Material::tint, {chem->atom(), ui::number(env, ratio)});
}

Atom regularOut(Env env) { return ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut); }

void tweenAlpha(Env env, OxmObject* self, double to)
{
    // Starting from the alpha the item has now lets a fade that begins midway through another go
    // on without a jump.
    Slots::set_tween1(self, ui::newTween(env, self->atom(), "alpha", regularOut(env), ui::numberOf(env, self->atom(), kAlpha), to, 0.2, true));
}

void tweenPop(Env env, OxmObject* self, double from, double to)
{
    // This tween changes only the number cpop. The label follows when update next runs, since
    // update turns cpop into the label's alpha and scales its offsets by it.
    Slots::set_tween2(self, ui::newTween(env, self->atom(), "cpop", regularOut(env), from, to, 0.2, true));
}

// Open and Close both use this as the name of their delay, so an item's opening and closing go
// under one name.
std::string nameOf(Env env, OxmObject* self) { return ::lab::script::utf8(script::toString(env, script::getProperty(env, self->atom(), called::name))); }

// int(ms): towards zero, NaN and infinities as 0.
int32_t wholeMs(Env env, double ms) { return script::toInt32(env, script::toAtom(env, ms)); }

// The display form of a formula or a name: subscript digits, a line break for each space.
Atom shown(Env env, String* text)
{
    if (!text)
        ::lab::script::notNull(env, kNullObjectAtom);
    return script::toAtom(env, SubscriptorBodies::static_iSub(env, ::lab::script::blockClass(env, classes::Subscriptor::names::self), text));
}

void setText(Env env, OxmObject* field, Atom text) { script::setProperty(env, ::lab::script::notNull(env, field)->atom(), called::text, text); }

// Reagent.init with the picture's draws given: the picture at its base
// size, the label's letter spacing and formula, the label shown.
void dressNewItem(Env env, OxmObject* self, const ::lab::shelf::PictureDraws& draws)
{
    double u = baseSize(env, self);
    // The floor keeps a very dense chemical's picture from shrinking to almost nothing.
    if (u < 0.1)
        u = 0.1;
    dressPicture(env, self, u, 0.6, draws);
    OxmObject* label = ::lab::script::notNull(env, Slots::get_txt(self));
    Atom format = ::lab::script::playerInstance(env, player::classes::TextFormat::id);
    ui::setNumber(env, format, called::letterSpacing, 2);
    // A text field applies its default format to text set afterwards, so this has to come before
    // the setText below or the formula would miss the letter spacing.
    script::setProperty(env, ::lab::script::notNull(env, ReagentNameSlots::get_txtName(label))->atom(), called::defaultTextFormat, format);
    script::callMethod(env, label, classes::ReagentName::init);
    setText(env, ReagentNameSlots::get_txtName(label), shown(env, ::lab::shownFormula(env, Slots::get_chem(self))));
    script::setProperty(env, label->atom(), kMouseEnabled, kFalseAtom);
    ui::setNumber(env, label->atom(), kAlpha, 1);
    // Places the label at once from the present cpop, dx and dy, so that it does not wait for a
    // later update to get its position.
    ReagentBodies::update(env, self);
}

} // namespace

void ReagentBodies::instanceInit(Env env, OxmObject* self, OxmObject* chem)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Slots::set_chem(self, chem);
    // With mouseChildren off, a press on the picture or the label reports the item itself as the
    // event's target. LibraryBodies::selectDownHandler needs this, as it ignores a target that is
    // not a Reagent.
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
}

void ReagentBodies::init(Env env, OxmObject* self) { dressNewItem(env, self, ::lab::shelf::drawPicture(env, Slots::get_chem(self))); }

void ReagentBodies::Open(Env env, OxmObject* self, double page)
{
    script::setProperty(env, self->atom(), kVisible, kTrueAtom);
    // The open picture is 2.3 times the base size, but densities differ so widely that it is held
    // between H(2.2) and H(3.3).
    const double m = std::fmin(std::fmax(baseSize(env, self) * 2.3, ui::H(env, 2.2)), ui::H(env, 3.3));
    dressPicture(env, self, m, 0.4, ::lab::shelf::drawPicture(env, Slots::get_chem(self)));
    ui::setNumber(env, self->atom(), kAlpha, 0);
    // With both offsets back at 0 the label starts low, and the following updates lift it again.
    Slots::set_dy(self, 0);
    Slots::set_dx(self, 0);
    // An item on another page than the one being opened skips the stagger and is opaque at once.
    // On the opened page the wait grows with count, starting from 10 ms at count 0, and openUp
    // then fades the item in.
    if (page != ::lab::shelf::pageOf(env, self))
        ui::setNumber(env, self->atom(), kAlpha, 1);
    else
        ui::delay(env, nameOf(env, self), wholeMs(env, (Slots::get_count(self) / 70 + 0.01) * 1000), ui::method(env, self, Names::openUp));
    script::setProperty(env, ::lab::script::notNull(env, Slots::get_HelpBox(self))->atom(), kVisible, kFalseAtom);
}

void ReagentBodies::openUp(Env env, OxmObject* self, OxmObject*)
{
    tweenAlpha(env, self, 1);
    // Starts from the present cpop and not from 0, because the label may still be partly shown.
    tweenPop(env, self, Slots::get_cpop(self), 1);
}

// Raises the label alone. The item's own alpha stays as it is, which suits the items that Open
// made opaque without a pop.
void ReagentBodies::OpenText(Env env, OxmObject* self) { tweenPop(env, self, Slots::get_cpop(self), 1); }

// An automatic close sends 'other' away at once and scatters the rest at random within 200 ms.
// Otherwise the order is the reverse of opening: high counts go first, count 21 waits 10 ms, and
// beyond that the wait would be negative, so it is held at 0.
void ReagentBodies::Close(Env env, OxmObject* self, OxmObject* other, bool automatic)
{
    double ms;
    if (automatic)
        ms = other == self ? 0 : ::lab::liquid::random(env) * 200;
    else
        ms = std::fmax(0, ((21 - Slots::get_count(self)) / 70 + 0.01) * 1000);
    ui::delay(env, nameOf(env, self), wholeMs(env, ms), ui::method(env, self, Names::closeUp));
}

void ReagentBodies::closeUp(Env env, OxmObject* self, OxmObject*)
{
    tweenAlpha(env, self, 0);
    tweenPop(env, self, 1, 0);
}

void ReagentBodies::SwapText(Env env, OxmObject* self, double delay)
{
    // A delay counts in steps of 30 ms: 5 waits 150 ms under the tag "swaptext5", then swaps with
    // the sound. A negative delay swaps immediately and silently.
    if (delay >= 0) {
        const std::string tag = "swaptext" + ::lab::script::utf8(script::toString(env, script::toAtom(env, delay)));
        ui::delay(env, tag, wholeMs(env, delay * 30), ui::method(env, self, Names::ShowSwapText));
    } else {
        DoSwapText(env, self);
    }
}

void ReagentBodies::ShowSwapText(Env env, OxmObject* self, OxmObject*)
{
    ui::playAsset(env, classes::Au_Swapname::names::self);
    DoSwapText(env, self);
}

void ReagentBodies::DoSwapText(Env env, OxmObject* self)
{
    // The pop runs from 0 whatever cpop was, so the changed text fades in from nothing.
    tweenPop(env, self, 0, 1);
    OxmObject* label = ::lab::script::notNull(env, Slots::get_txt(self));
    OxmObject* chem = ::lab::script::notNull(env, Slots::get_chem(self));
    OxmObject* first = ReagentNameSlots::get_txtName(label);
    OxmObject* second = ReagentNameSlots::get_txtName2(label);
    // swapK is 1 while the formula shows and 0 while the name does. Any value but 1 therefore
    // leads to the formula, and the second field is emptied because the name may have been written
    // there.
    if (Slots::get_swapK(self) != 1) {
        setText(env, second, ::lab::script::textAtom(env, ""));
        setText(env, first, shown(env, ::lab::shownFormula(env, chem)));
        Slots::set_swapK(self, 1);
        return;
    }
    const std::string language = ::lab::script::utf8(LocStaticSlots::get_LG(::lab::script::blockClass(env, classes::Loc::names::self)));
    if (language == "zh" || language == "tw" || language == "jp" || language == "ko") {
        setText(env, second, shown(env, ChemSlots::get_RName(chem)));
        setText(env, first, ::lab::script::textAtom(env, ""));
    } else {
        // The second field is not touched here: the formula branch, which sets swapK to 1, has
        // already emptied it.
        setText(env, first, shown(env, ChemSlots::get_RName(chem)));
    }
    Slots::set_swapK(self, 0);
}

void ReagentBodies::update(Env env, OxmObject* self)
{
    Atom library = mainStaticSlots::get_ReagentLibrary(::lab::script::blockClass(env, classes::main::names::self));
    // Without a library the page is NaN, which differs from every number, so the item counts as
    // being off the page and its label fades.
    const double shelfPage = isNullOrUndefinedAtom(library) ? NAN : ui::numberOf(env, library, called::page);
    // Off the shelf's current page the label loses 0.1 of cpop per call, so a full one is gone
    // after about ten calls.
    if (::lab::shelf::pageOf(env, self) != shelfPage && Slots::get_cpop(self) > 0)
        Slots::set_cpop(self, Slots::get_cpop(self) - 0.1);
    const double cpop = Slots::get_cpop(self);
    Atom label = ::lab::script::notNull(env, Slots::get_txt(self))->atom();
    ui::setNumber(env, label, kAlpha, cpop);
    const double b = ui::H(env, 0.8);
    double dy = Slots::get_dy(self), dx = Slots::get_dx(self);
    if (std::fabs(b + dy) > 1)
        Slots::set_dy(self, dy = dy + (-2.4 * b - dy) * 0.3);
    // dx drifts back to 0 in the same manner and rests once it is within 1.
    if (std::fabs(dx) > 1)
        Slots::set_dx(self, dx = dx + (0 - dx) * 0.3);
    // Scaling by cpop ties the movement to the fade: at cpop 0 the label sits at x 0 and H(4)
    // above the item's origin, and at 1 it has its full offsets.
    ui::setNumber(env, label, kX, dx * cpop);
    ui::setNumber(env, label, kY, dy * cpop - ui::H(env, 4));
}

} // namespace qorex::scriptblocks::lab

namespace lab::shelf {

PictureDraws drawPicture(qorex::script::Env env, qorex::OxmObject* chem)
{
    ::lab::script::notNull(env, chem);
    PictureDraws draws;
    // The rotation must be drawn before the lump, and the lump only for chemicals that have one.
    // Another order or an extra draw would shift the random numbers that all later draws receive.
    draws.rotation = ::lab::liquid::random(env) * 360;
    if (::lab::pieces::drawsLump(env, chem))
        draws.lump = ::lab::liquid::random(env);
    return draws;
}

// Gives other files a way to the dressing that init uses, without drawing any random numbers for
// the picture here.
void dressItem(qorex::script::Env env, qorex::OxmObject* item, const PictureDraws& draws) { qorex::scriptblocks::lab::dressNewItem(env, item, draws); }

} // namespace lab::shelf
