// InfoBox on the typed layer: the box of balanced equations. Each reaction
// becomes one line of HTML text, every chemical in the colour of its state
// at room temperature (white solids, blue liquids, light grey gases, all
// on a dark panel) with the digits of its formula as subscripts, and is
// written once until the box forgets: 15 s after the last line the box
// fades out, and 5 s after that the equations it showed may show again.

#include "scriptblocks/lab/classes/Au_Discovery.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/InfoBox.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "lab/ui/panels/PanelScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = InfoBoxSlots;
using Names = classes::InfoBox::names;
namespace ui = ::lab::ui;
namespace panel = ::lab::panels;

using namespace ::lab::script::display;

Atom easeNone(Env env) { return ui::easing(env, classes::None::names::self, classes::None::names::easeNone); }

// A missing text field raises the null error here, before any property is read from it.
Atom field(Env env, OxmObject* self) { return ::lab::script::notNull(env, Slots::get_txtInfo(self))->atom(); }

// The text of one FONT tag: COLOR 'colour', SIZE the box's font size.
String* fontTag(Env env, OxmObject* self, const char* colour, String* s)
{
    // The text goes between the tags as it stands, unescaped, so markup already in it, such as the
    // subscripts from term, stays in effect. The size comes from the slot that init fills, so init
    // has to run first.
    std::string tag = "<FONT COLOR='";
    tag += colour;
    tag += "' SIZE='";
    tag += ::lab::script::utf8(script::toString(env, ui::number(env, Slots::get_size(self))));
    tag += "'>";
    tag += ::lab::script::utf8(s);
    tag += "</FONT>";
    return ::lab::script::newText(env, tag);
}

// One term of the equation: the coefficient written when above 1, then the
// formula with subscript digits, in the colour of the chemical's state.
std::string term(Env env, OxmObject* self, Atom chem, Atom coefficient)
{
    std::string text;
    // A coefficient of 1 is left out, as in written chemistry: 2 gives "2H2O", 1 gives "H2O". The
    // number is added before the formula and outside subscripted, so its digits keep their full
    // size.
    if (script::toNumber(env, coefficient) > 1)
        text = ::lab::script::utf8(script::toString(env, coefficient));
    OxmObject* c = atomPointer<OxmObject>(::lab::script::notNull(env, chem));
    text += ::lab::script::utf8(panel::subscripted(env, ChemSlots::get_DName(c)));
    return ::lab::script::utf8(InfoBoxBodies::getStateFont(env, self, c, ::lab::script::newText(env, text)));
}

std::string white(Env env, OxmObject* self, const char* text)
{
    return ::lab::script::utf8(InfoBoxBodies::getFont(env, self, ::lab::script::newText(env, text)));
}

} // namespace

void InfoBoxBodies::init(Env env, OxmObject* self)
{
    // showbox holds the finished HTML of each equation already shown; showReaction searches it to
    // avoid repeats.
    Slots::set_showbox(self, atomPointer<OxmObject>(script::newArray(env)));
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
    // One value serves as the font size, the line leading and, through the size slot, the SIZE
    // attribute in fontTag, so the field's default format and the HTML text agree.
    const double size = ui::H(env, 2.3);
    Atom format = ::lab::script::playerInstance(env, player::classes::TextFormat::id);
    ui::setNumber(env, format, called::size, size);
    ui::setNumber(env, format, called::leading, size);
    Atom text = field(env, self);
    panel::setTextFormat(env, text, format);
    Slots::set_size(self, size);
    panel::setLayout(env, text, "center", false, true);
    for (OxmObject* button : {Slots::get_btnSave(self), Slots::get_btnCancel(self)}) {
        Atom b = ::lab::script::notNull(env, button)->atom();
        ui::setNumber(env, b, kHeight, ui::H(env, 4));
        // The width is copied from the height as read back from the button, which makes the button
        // square.
        ui::setNumber(env, b, kWidth, ui::numberOf(env, b, kHeight));
    }
    // This is the baseline for vertical centring, measured after the format and layout are in
    // place. showInfo and update move the box up by half of whatever the text has grown beyond it.
    Slots::set_initHeight(self, ui::numberOf(env, text, kHeight));
    // The panel starts ui::H(4) above the origin, and showInfo makes it ui::H(8) taller than the
    // text, so the extra height is shared between top and bottom.
    ui::setNumber(env, ::lab::script::notNull(env, Slots::get_movBox(self))->atom(), kY, -ui::H(env, 4));
    panel::setText(env, text, "");
}

// Builds the whole equation as HTML first and compares it afterwards, so the finished markup is
// the key for repeats. The same formulas in another colour or font size count as a new line.
void InfoBoxBodies::showReaction(Env env, OxmObject* self, OxmObject* r)
{
    ::lab::script::notNull(env, r);
    Atom reactants = ::lab::script::notNull(env, atomOrNull(ReactionSlots::get_Reactant(r)));
    Atom products = ::lab::script::notNull(env, atomOrNull(ReactionSlots::get_Product(r)));
    Atom modulus = ::lab::script::notNull(env, atomOrNull(ReactionSlots::get_Modulus(r)));
    std::string text;
    // Counts the reactants actually written, because some may be skipped. With coefficients 0 and
    // 1 the second reactant is the first one written, and testing k instead would put a plus sign
    // in front of it.
    int written = 0;
    const uint32_t nr = ::lab::script::arrayLength(env, reactants);
    for (uint32_t k = 0; k < nr; ++k) {
        Atom coefficient = ::lab::script::getIndexed(env, modulus, k);
        if (script::toNumber(env, coefficient) == 0)
            continue;
        if (written != 0)
            text += white(env, self, " + ");
        text += term(env, self, ::lab::script::getIndexed(env, reactants, k), coefficient);
        ++written;
    }
    text += white(env, self, "  ->  ");
    const uint32_t np = ::lab::script::arrayLength(env, products);
    for (uint32_t k = 0; k < np; ++k) {
        if (k != 0)
            text += white(env, self, " + ");
        // Modulus lists the reactants' coefficients first and the products' after them, hence the
        // offset nr. For 2H2 + O2 -> 2H2O it is {2, 1, 2}: nr is 2, so product 0 reads index 2.
        // Skipped reactants still count in nr. No product is skipped, so k alone decides the
        // separator.
        text += term(env, self, ::lab::script::getIndexed(env, products, k), ::lab::script::getIndexed(env, modulus, k + nr));
    }

    Atom finished = ::lab::script::textAtom(env, text);
    Atom shown = atomOrNull(Slots::get_showbox(self));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, shown); ++i) {
        if (script::strictEquals(env, ::lab::script::getIndexed(env, shown, i), finished))
            return;
    }
    if (script::strictEquals(env, script::getProperty(env, field(env, self), called::htmlText), finished))
        return;
    ::lab::script::push(env, shown, finished);
    // The equation is already in showbox at this point, so a second call with the same text
    // returns in the loop above until reset or Clear replaces the array.
    showInfo(env, self, script::toString(env, finished));
}

// Appends one line to whatever the box shows, restarts its closing time and refits the panel. It
// does no check for repeats itself; showReaction does that before calling.
void InfoBoxBodies::showInfo(Env env, OxmObject* self, String* s)
{
    // A pending reset from an earlier Close is cancelled, so equations already shown stay
    // remembered while the box is in use again.
    ui::stopDelay(env, "infoboxreset");
    script::setProperty(env, ::lab::script::notNull(env, Slots::get_btnSave(self))->atom(), kVisible, kFalseAtom);
    script::setProperty(env, ::lab::script::notNull(env, Slots::get_btnCancel(self))->atom(), kVisible, kFalseAtom);
    Atom text = field(env, self);
    script::setProperty(env, text, kVisible, kTrueAtom);
    // The closing timer restarts with every line: one at 0 s and another at 10 s leave the box
    // open until 25 s. Without the stop, the first timer would still be due at 15 s.
    ui::stopDelay(env, "infobox");
    ui::delay(env, "infobox", 15000, ui::method(env, self, Names::closeInfo));
    ui::playAsset(env, classes::Au_Discovery::names::self);

    // The existing markup is read back and extended, so lines pile up until closeEnd or Clear
    // empties the field.
    std::string html = ::lab::script::utf8(script::toString(env, script::getProperty(env, text, called::htmlText)));
    html += ::lab::script::utf8(s);
    html += "\n";
    script::setProperty(env, text, called::htmlText, ::lab::script::textAtom(env, html));

    Atom box = ::lab::script::notNull(env, Slots::get_movBox(self))->atom();
    // Read after the new text is set, so that the added line counts in the panel's height and in
    // the centring.
    const double height = ui::numberOf(env, text, kHeight);
    ui::setNumber(env, box, kWidth, ui::numberOf(env, text, kWidth) + ui::W(env, 15));
    ui::setNumber(env, box, kHeight, height + ui::H(env, 8));
    // A visible box jumps straight to its new place: text grown by 40 moves it up by 20. The added
    // 1 lies within the tolerance of update, which therefore need not correct it. A hidden box is
    // only made visible, and update then eases it into position.
    if (script::toBoolean(env, script::getProperty(env, self->atom(), kVisible)))
        ui::setNumber(env, self->atom(), kY, (height - Slots::get_initHeight(self)) * -0.5 + ui::H(env, 40) + 1);
    else
        script::setProperty(env, self->atom(), kVisible, kTrueAtom);
    // Starting from the current alpha lets a line that arrives during a fade-out brighten the box
    // from where it is, without a flash.
    Slots::set_tween1(self, ui::newTween(env, self->atom(), "alpha", easeNone(env), ui::numberOf(env, self->atom(), kAlpha), 1, 0.4, true));
}

void InfoBoxBodies::update(Env env, OxmObject* self)
{
    if (!script::toBoolean(env, script::getProperty(env, self->atom(), kVisible)))
        return;
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);
    Atom meter = ::lab::script::notNull(env, mainStaticSlots::get_MainMeter(main));
    // The box follows the meter at five times its speed: with the meter at ui::W(100) the box sits
    // at -ui::W(50), and each unit the meter moves right carries the box five units right.
    ui::setNumber(env, self->atom(), kX, 5 * (ui::numberOf(env, meter, kX) - ui::W(env, 100)) - ui::W(env, 50));
    const double target = ui::H(env, 40) + (ui::numberOf(env, field(env, self), kHeight) - Slots::get_initHeight(self)) * -0.5;
    const double y = ui::numberOf(env, self->atom(), kY);
    if (std::fabs(y - target) > 1)
        ui::setNumber(env, self->atom(), kY, y + (target - y) * 0.3);

    OxmObject* liquid = atomPointer<OxmObject>(::lab::script::notNull(env, mainStaticSlots::get_MainLiquid(main)));
    Atom pieces = ::lab::script::notNull(env, atomOrNull(mainStaticSlots::get_MassPlace(main)));
    // An empty vessel, with no liquid and no pieces, closes the box before its 15 s are over. The
    // alpha test holds this back until the box is fully opaque, and once a fade has lowered alpha
    // it keeps later calls from starting another.
    if (LiquidSlots::get_realVolume(liquid) <= 0 && ui::numberOf(env, pieces, called::numChildren) == 0
        && ui::numberOf(env, self->atom(), kAlpha) == 1)
        Close(env, self);
}

// Starts the fade and the forgetting together: hiding waits for the tween to finish, while the 5 s
// until reset count from this call, not from the end of the fade.
void InfoBoxBodies::Close(Env env, OxmObject* self)
{
    OxmObject* fade = ui::newTween(env, self->atom(), "alpha", easeNone(env), 1, 0, 0.4, true);
    Slots::set_tween1(self, fade);
    ui::listen(env, fade->atom(), "motionFinish", ui::method(env, self, Names::closeEnd));
    ui::delay(env, "infoboxreset", 5000, ui::method(env, self, Names::reset));
}

void InfoBoxBodies::closeInfo(Env env, OxmObject* self, OxmObject*) { Close(env, self); }

// The field has to be emptied as well as hidden, because showInfo appends to the text it finds
// there.
void InfoBoxBodies::closeEnd(Env env, OxmObject* self, OxmObject*)
{
    panel::setText(env, field(env, self), "");
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
}

// Only the memory of shown equations goes; the text and visibility are left to closeEnd.
void InfoBoxBodies::reset(Env env, OxmObject* self, OxmObject*) { Slots::set_showbox(self, atomPointer<OxmObject>(script::newArray(env))); }

// Does the work of reset and closeEnd at once, with no fade.
void InfoBoxBodies::Clear(Env env, OxmObject* self)
{
    Slots::set_showbox(self, atomPointer<OxmObject>(script::newArray(env)));
    panel::setText(env, field(env, self), "");
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
}

String* InfoBoxBodies::getFont(Env env, OxmObject* self, String* s) { return fontTag(env, self, "#FFFFFF", s); }

String* InfoBoxBodies::getStateFont(Env env, OxmObject* self, OxmObject* c, String* s)
{
    ClassClosure* macro = ::lab::script::blockClass(env, classes::Macro::names::self);
    // The state is taken at Macro's TEMP, not at the temperature of the vessel, so heating the
    // contents does not recolour a formula. Any state other than 1 or 2 falls through to the grey.
    const double state = ChemBodies::getState(env, ::lab::script::notNull(env, c), MacroStaticSlots::get_TEMP(macro));
    // Gases are a light grey: every state's colour stands out from the
    // box's dark panel by at least 4.5:1.
    const char* colour = state == 1 ? "#FFFFFF" : state == 2 ? "#33CCFF"
                                                             : "#AAAAAA";
    return fontTag(env, self, colour, s);
}

} // namespace qorex::scriptblocks::lab
