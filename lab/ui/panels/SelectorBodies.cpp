// Selector on the typed layer: the label glued to the tapped piece, kept on
// the screen, showing its name, its mass or its temperature; a tap on the
// label moves to the next reading, a press elsewhere dismisses it. A new
// selection waits until the label has faded out, except a forced one.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/ReagentName.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/Selector.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "base/fixedmath/NumericFunctions.h"
#include "lab/ui/basic/UiScript.h"
#include "lab/ui/panels/PanelScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = SelectorSlots;
using Names = classes::Selector::names;
namespace ui = ::lab::ui;
namespace panel = ::lab::panels;

using namespace ::lab::script::display;

// The plate behind the label: the shelf's ink, against which its pale words read.
constexpr double kLabelPlate = 0x1E2A38;

Atom box(Env env, OxmObject* self) { return ::lab::script::notNull(env, Slots::get_movBox(self))->atom(); }

// The fade starts from the alpha the label has at this moment, so turning back halfway, say at
// 0.5, gives no jump. The slot keeps the tween referenced while it runs, because the tween clocks
// hold their handlers weakly.
void fadeTo(Env env, OxmObject* self, double to)
{
    Atom ease = ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut);
    Slots::set_tween1(self, ui::newTween(env, self->atom(), "alpha", ease, ui::numberOf(env, self->atom(), kAlpha), to, 0.2, true));
}

void showFrame(Env env, OxmObject* self, int32_t frame)
{
    script::callProperty(env, box(env, self), called::gotoAndStop, {script::toAtom(env, frame)});
}

// The press or release is on the label's box (its bounds, not its shape).
bool onBox(Env env, OxmObject* self)
{
    return script::toBoolean(env, script::callProperty(env, box(env, self), called::hitTestPoint, {ui::number(env, ui::stageMouseX(env, self)), ui::number(env, ui::stageMouseY(env, self)), kFalseAtom}));
}

Atom stage(Env env, OxmObject* self) { return ::lab::script::notNull(env, ui::stageOf(env, self)); }

// The piece's reading the label shows: its name, its whole grams, its whole degrees.
std::string reading(Env env, OxmObject* self, OxmObject* piece)
{
    // 0 is the name, 1 the mass, and any other value falls through to the temperature.
    const double showing = Slots::get_showing(self);
    if (showing == 0)
        return ::lab::script::utf8(panel::subscripted(env, ChemSlots::get_DName(::lab::script::notNull(env, MassSlots::get_chem(piece)))));
    const bool mass = showing == 1;
    const double value = script::toNumber(env, script::callMethod(env, piece, mass ? classes::Mass::getMass : classes::Mass::getTemp));
    return ::lab::script::utf8(script::toString(env, ui::number(env, ::base::roundHalfUp(value)))) + (mass ? " g" : " \u02DAC");
}

} // namespace

void SelectorBodies::init(Env env, OxmObject* self)
{
    OxmObject* label = ::lab::script::notNull(env, Slots::get_txt(self));
    script::callMethod(env, label, classes::ReagentName::init);
    // The label floats over the vessel, light or dark: its pale words stand
    // on a dark plate that fits them.
    Atom name = ::lab::script::notNull(env, ReagentNameSlots::get_txtName(label))->atom();
    script::setProperty(env, name, called::background, kTrueAtom);
    ui::setNumber(env, name, called::backgroundColor, kLabelPlate);
    // Alpha 0 is what Select takes as "the label is gone". With another starting value the first
    // unforced selection would be refused.
    ui::setNumber(env, self->atom(), kAlpha, 0);
    // The label takes no mouse events itself, so presses are heard on the stage and matched to the
    // box by onBox.
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
    script::setProperty(env, box(env, self), called::blendMode, ::lab::script::textAtom(env, "screen"));
    highLight(env, self, false);
}

// Only the box changes here. The fade works on the alpha of the whole label, so the two don't
// disturb each other.
void SelectorBodies::highLight(Env env, OxmObject* self, bool on) { ui::setNumber(env, box(env, self), kAlpha, on ? 0.1 : 0.04); }

OxmObject* SelectorBodies::getObj(Env, OxmObject* self) { return Slots::get_obj(self); }

// Works through Select with force set, so the new piece is taken even while the label is still
// visible. It hands back m as the value of the assignment.
OxmObject* SelectorBodies::setObj(Env env, OxmObject* self, OxmObject* m)
{
    script::callMethod(env, self, classes::Selector::Select, {kTrueAtom, atomOrNull(m), kTrueAtom});
    return m;
}

// Switching on hooks the piece and starts the two listeners; switching off undoes each of these. m
// and force count only when switching on.
void SelectorBodies::Select(Env env, OxmObject* self, bool on, OxmObject* m, bool force)
{
    if (on) {
        // Refused before anything is changed: during a fade-out at alpha 0.3 an unforced call
        // leaves the label as it is.
        if (!force && ui::numberOf(env, self->atom(), kAlpha) != 0)
            return;
        ::lab::script::notNull(env, m);
        showFrame(env, self, 1);
        ui::listen(env, stage(env, self), "mouseDown", ui::method(env, self, Names::clickout));
        Slots::set_obj(self, m);
        script::callMethod(env, m, classes::Mass::hook);
        ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::update));
        fadeTo(env, self, 1);
        return;
    }
    highLight(env, self, false);
    ui::unlisten(env, stage(env, self), "mouseDown", ui::method(env, self, Names::clickout));
    // Switching off may come when no piece is selected, and then there is nothing to unhook.
    if (OxmObject* piece = Slots::get_obj(self))
        script::callMethod(env, piece, classes::Mass::dishook);
    Slots::set_obj(self, nullptr);
    // update insists on a piece, so its listener must not outlive the selection that was just
    // cleared.
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::update));
    fadeTo(env, self, 0);
}

// Runs on each frame while a piece is selected. The order matters: the text is set first, the box
// is sized from it, and the position is then clamped with the size of the box.
void SelectorBodies::update(Env env, OxmObject* self, OxmObject*)
{
    OxmObject* piece = Slots::get_obj(self);
    // A piece that has died (removed or used up) has no body to weigh: the
    // label lets it go before reading it.
    if (piece && !MassSlots::get_Life(piece)) {
        Select(env, self, false, nullptr, false);
        return;
    }
    ::lab::script::notNull(env, piece);
    OxmObject* label = ::lab::script::notNull(env, Slots::get_txt(self));
    Atom name = ::lab::script::notNull(env, ReagentNameSlots::get_txtName(label))->atom();
    // On a single line textWidth is the length of the whole reading, which the box size below
    // depends on.
    script::setProperty(env, name, called::multiline, kFalseAtom);
    script::setProperty(env, name, called::text, ::lab::script::textAtom(env, reading(env, self, piece)));

    Atom frame = box(env, self);
    // With W(4) = 40 and H(12) = 72, a text 80 wide gives a box of 120, while a text 20 wide gets
    // the minimum of 72.
    const double side = std::max(ui::numberOf(env, name, called::textWidth) + ui::W(env, 4), ui::H(env, 12));
    ui::setNumber(env, frame, kWidth, side);
    // The height copies the width as the box now reports it, which keeps the box square.
    ui::setNumber(env, frame, kHeight, ui::numberOf(env, frame, kWidth));
    ui::setNumber(env, frame, kY, -ui::W(env, 5));
    ui::setNumber(env, label->atom(), kY, -ui::W(env, 10));
    // The piece's own origin is turned into screen coordinates, so the label follows the piece
    // wherever its parents move it.
    Atom origin = ::lab::script::playerInstance(env, player::classes::Point::id, {ui::number(env, 0), ui::number(env, 0)});
    double x = ui::numberOf(env, script::callProperty(env, piece->atom(), called::localToGlobal, {origin}), kX);
    double y = ui::numberOf(env, script::callProperty(env, piece->atom(), called::localToGlobal, {origin}), kY);

    // The box is centred on x and on y + oy, where oy is negative because the box sits above the
    // point. On a screen 1000 by 600 with a box of 120 and oy = -50, x stays within 60 to 940 and
    // y within 110 to 590.
    const double w = ui::numberOf(env, frame, kWidth);
    const double h = ui::numberOf(env, frame, kHeight);
    const double oy = ui::numberOf(env, frame, kY);
    if (x + w / 2 > ui::W(env, 100))
        x = ui::W(env, 100) - w / 2;
    else if (x - w / 2 < 0)
        x = w / 2;
    if (y + h / 2 + oy > ui::H(env, 100))
        y = ui::H(env, 100) - h / 2 - oy;
    else if (y - h / 2 + oy < 0)
        y = h / 2 - oy;
    ui::setNumber(env, self->atom(), kX, x);
    ui::setNumber(env, self->atom(), kY, y);
    // The frame depends on the clamped y, so it is chosen after y is written: frame 2 in the top
    // fifth of the screen, frame 1 below it.
    showFrame(env, self, ui::numberOf(env, self->atom(), kY) <= ui::H(env, 20) ? 2 : 1);
}

// A press on the box changes nothing yet: it waits for the release, and a move before that cancels
// the tap. A press elsewhere lets the piece go at once.
void SelectorBodies::clickout(Env env, OxmObject* self, OxmObject*)
{
    Atom s = stage(env, self);
    if (onBox(env, self))
        ui::listen(env, s, "mouseMove", ui::method(env, self, Names::moveout));
    else if (Slots::get_obj(self))
        Select(env, self, false, nullptr, false);
    ui::listen(env, s, "mouseUp", ui::method(env, self, Names::upout));
}

// Serves both as the cancel on a move and as the cleanup after a release, so it removes both
// listeners that clickout may have added.
void SelectorBodies::moveout(Env env, OxmObject* self, OxmObject*)
{
    Atom s = stage(env, self);
    ui::unlisten(env, s, "mouseUp", ui::method(env, self, Names::upout));
    ui::unlisten(env, s, "mouseMove", ui::method(env, self, Names::moveout));
}

void SelectorBodies::upout(Env env, OxmObject* self, OxmObject* event)
{
    if (onBox(env, self))
        SwitchSelect(env, self);
    moveout(env, self, event);
}

// Cycles 0, 1, 2 and back to 0. Nothing is redrawn here, since update reads the new value on its
// next frame.
void SelectorBodies::SwitchSelect(Env, OxmObject* self)
{
    const double showing = Slots::get_showing(self);
    if (showing == 0)
        Slots::set_showing(self, 1);
    else if (showing == 1)
        Slots::set_showing(self, 2);
    else if (showing == 2)
        Slots::set_showing(self, 0);
}

} // namespace qorex::scriptblocks::lab
