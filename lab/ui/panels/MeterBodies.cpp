// MeterBox and Meter on the typed layer: the panel at the right edge that
// lists the vessel's contents, gases first, then the liquid's components
// (dissolved ones by concentration), then one row per solid substance with
// the masses of its pieces summed. Numbers are cut to one decimal; a value
// cut to 0 reads "≈0". The texts are rebuilt each frame the panel shows.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Meter.h"
#include "scriptblocks/lab/classes/MeterBox.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Subscriptor.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/db/ChemNames.h"
#include "lab/ui/basic/UiScript.h"
#include "lab/ui/panels/PanelScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = MeterBoxSlots;
namespace ui = ::lab::ui;
namespace panel = ::lab::panels;

using namespace ::lab::script::display;
// These names must match the keys spelled out where static_getData creates a pool entry, since the
// masses are summed and read back through them.
constinit script::Literal kMass {"Mass"};
constinit script::Literal kTemp {"Temp"};

constexpr const char* kSevenSpaces = "       ";

// Asks Subscriptor for one decimal place. It is applied only when a row is written, so sums are
// formed from uncut values.
std::string deci(Env env, double value)
{
    return ::lab::script::utf8(SubscriptorBodies::static_getDeci(env, ::lab::script::blockClass(env, classes::Subscriptor::names::self), value, 1));
}

std::string nameOf(Env env, OxmObject* chem)
{
    return ::lab::script::utf8(panel::subscripted(env, ::lab::shownFormula(env, chem)));
}

// The components of a layer's chemList, in index order; entries that are not objects are passed over.
template<typename Each>
void forEachComponent(Env env, Atom layer, Each&& each)
{
    // A missing layer or chemList raises the null error instead of counting as empty. The length
    // is read again on each pass.
    Atom list = ::lab::script::notNull(env, script::getProperty(env, ::lab::script::notNull(env, layer), called::chemList));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom entry = ::lab::script::getIndexed(env, list, i);
        if (isObjectAtom(entry))
            each(atomPointer<OxmObject>(entry));
    }
}

Atom fieldOf(Env env, OxmObject* field) { return ::lab::script::notNull(env, field)->atom(); }

} // namespace

// Prepares two fields that stand side by side as columns: txtInfo2 for names and txtInfo for
// readings. They share one format, so equal size and leading keep row n of one level with row n of
// the other.
void MeterBoxBodies::draw(Env env, OxmObject* self)
{
    script::setProperty(env, self->atom(), kVisible, kTrueAtom);
    Atom format = ::lab::script::playerInstance(env, player::classes::TextFormat::id);
    ui::setNumber(env, format, called::size, ui::H(env, 2));
    ui::setNumber(env, format, called::leading, ui::H(env, 2));
    ui::setNumber(env, format, called::letterSpacing, ui::W(env, 0.3));
    Atom readings = fieldOf(env, Slots::get_txtInfo(self));
    Atom names = fieldOf(env, Slots::get_txtInfo2(self));
    // The format is set before any text, because a default format applies only to text assigned
    // later.
    panel::setTextFormat(env, readings, format);
    panel::setTextFormat(env, names, format);
    // Right auto-sizing holds the right edge of the readings and lets them grow leftwards; the
    // names get a fixed width instead.
    script::setProperty(env, readings, called::autoSize, ::lab::script::textAtom(env, "right"));
    ui::setNumber(env, names, kWidth, ui::W(env, 100));
    for (Atom f : {readings, names}) {
        // Wrapping is off so that a long name cannot take a second line and push the columns out
        // of step. The null leaves each field's autoSize as it is.
        panel::setLayout(env, f, nullptr, false, true);
        panel::setText(env, f, "");
    }
}

// The names arrive first but belong in txtInfo2; the readings go to txtInfo.
void MeterBoxBodies::show(Env env, OxmObject* self, String* names, String* readings)
{
    script::setProperty(env, fieldOf(env, Slots::get_txtInfo2(self)), called::text, script::toAtom(env, names));
    script::setProperty(env, fieldOf(env, Slots::get_txtInfo(self)), called::text, script::toAtom(env, readings));
}

void MeterBoxBodies::update(Env env, OxmObject* self)
{
    const double screen = ui::W(env, 100);
    const double width = DivSlots::get_divWidth(self);
    const double x = ui::numberOf(env, self->atom(), kX);
    // Opacity follows the slide: alpha is 1 at x = screen and 0 at x = screen + width. With screen
    // 1000 and width 200, x = 1050 gives 0.75.
    ui::setNumber(env, self->atom(), kAlpha, 1 - (x - screen) / width);

    Atom readings = fieldOf(env, Slots::get_txtInfo(self));
    Atom names = fieldOf(env, Slots::get_txtInfo2(self));
    const double height = ui::numberOf(env, readings, kHeight);
    // The lower edge stays at ui::H(66), so a longer list grows upwards. The height is that of the
    // text already in the field, as static_getData runs further down; new rows are therefore
    // placed on the next call.
    const double bottom = ui::H(env, 66) - height;
    ui::setNumber(env, readings, kY, bottom);
    ui::setNumber(env, names, kY, bottom);
    // Subtracting the field's own width puts its right edge at -ui::W(10) whatever the length of
    // the readings.
    ui::setNumber(env, readings, kX, -(ui::W(env, 10) + ui::numberOf(env, readings, kWidth)));
    ui::setNumber(env, names, kX, -ui::W(env, 90));
    ui::setNumber(env, names, kHeight, ui::numberOf(env, readings, kHeight));

    // The contents are gathered only while some of the panel is showing. isShowing makes SetHitter
    // run once per opening, not on every call.
    if (x < screen + width) {
        MeterBodies::static_getData(env, ::lab::script::blockClass(env, classes::Meter::names::self));
        if (!Slots::get_isShowing(self)) {
            Slots::set_isShowing(self, true);
            script::callMethod(env, self, classes::SlideInContainer::SetHitter, {names});
        }
    }
    // ResetHitter runs once, when the panel stands exactly at its closed position and was showing
    // before.
    if (x == screen + width && Slots::get_isShowing(self)) {
        Slots::set_isShowing(self, false);
        script::callMethod(env, self, classes::SlideInContainer::ResetHitter);
    }
    ::lab::script::trace(env, self, "x " + ::lab::script::utf8(script::toString(env, ui::number(env, x))));
}

// Gives the pool an empty array from the start; static_getData replaces it on every call.
void MeterBodies::classInit(Env env, ClassClosure* self) { MeterStaticSlots::set_pool(self, atomPointer<OxmObject>(script::newArray(env))); }

// Builds names and readings in parallel. Each gas, liquid component or solid substance must add
// one line to both strings, or every row below it would stand beside the wrong reading.
void MeterBodies::static_getData(Env env, ClassClosure* self)
{
    std::string names;
    std::string readings;
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);

    forEachComponent(env, mainStaticSlots::get_MainGas(main), [&](OxmObject* gas) {
        names += nameOf(env, GasMassSlots::get_chem(gas)) + " (g)\n";
        // A gas has no figure here; the dash holds its row so that the readings below stay
        // aligned.
        readings += "-\n";
    });
    forEachComponent(env, mainStaticSlots::get_MainLiquid(main), [&](OxmObject* component) {
        names += nameOf(env, LiquidMassSlots::get_chem(component));
        Atom c = component->atom();
        // A solute is listed by concentration, while other components show temperature and volume.
        if (script::toBoolean(env, script::callMethod(env, c, classes::LiquidMass::isSolute))) {
            names += " (aq)\n";
            readings += deci(env, script::toNumber(env, script::callMethod(env, c, classes::LiquidMass::getMoler))) + "mol/L\n";
        } else {
            names += " (l)\n";
            readings += deci(env, script::toNumber(env, script::callMethod(env, c, classes::LiquidMass::getTemp))) + "°C" + kSevenSpaces
                + deci(env, script::toNumber(env, script::callMethod(env, c, classes::LiquidMass::getVolume))) + "mL\n";
        }
    });

    Atom pool = script::newArray(env);
    // The slot and the local atom refer to the same array, so the entries pushed below also appear
    // in the class's pool.
    MeterStaticSlots::set_pool(self, atomPointer<OxmObject>(pool));
    panel::forEachLivePiece(env, [&](OxmObject* piece) {
        Atom display = script::toAtom(env, ChemSlots::get_DName(::lab::script::notNull(env, MassSlots::get_chem(piece))));
        const double mass = script::toNumber(env, script::callMethod(env, piece, classes::Mass::getMass));
        for (uint32_t i = 0; i < ::lab::script::arrayLength(env, pool); ++i) {
            Atom entry = ::lab::script::getIndexed(env, pool, i);
            // Pieces are grouped by display name. Two pieces of 2.5 and 1.5 g with the same name
            // become one entry of 4 g; the return then ends work on this piece, so no second entry
            // is pushed.
            if (script::equals(env, script::getProperty(env, entry, called::CName), display)) {
                ui::setNumber(env, entry, kMass, ui::numberOf(env, entry, kMass) + mass);
                return;
            }
        }
        // Reached only for the first piece of a substance, so the row shows that piece's
        // temperature, neither an average nor the latest.
        const double temp = script::toNumber(env, script::callMethod(env, piece, classes::Mass::getTemp));
        ::lab::script::push(env, pool, script::newObject(env, {::lab::script::textAtom(env, "CName"), display, ::lab::script::textAtom(env, "Mass"), ui::number(env, mass), ::lab::script::textAtom(env, "Temp"), ui::number(env, temp)}));
    });
    // Rows are written after all the pieces have been visited, when the sums are complete. Cutting
    // comes last for the same reason: 0.06 and 0.06 g sum to 0.12 and read 0.1, where cutting each
    // piece first would lose both.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, pool); ++i) {
        Atom entry = ::lab::script::getIndexed(env, pool, i);
        // The pool keeps the plain name for comparison; subscripts are added only in the displayed
        // text.
        names += ::lab::script::utf8(panel::subscripted(env, script::toString(env, script::getProperty(env, entry, called::CName)))) + " (s)\n";
        readings += deci(env, ui::numberOf(env, entry, kTemp)) + "°C" + kSevenSpaces + deci(env, ui::numberOf(env, entry, kMass)) + "g\n";
    }

    Atom meter = ::lab::script::notNull(env, mainStaticSlots::get_MainMeter(main));
    script::callMethod(env, meter, classes::MeterBox::show, {::lab::script::textAtom(env, names), ::lab::script::textAtom(env, readings)});
}

} // namespace qorex::scriptblocks::lab
