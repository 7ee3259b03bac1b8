// SlideInContainer on the typed layer: an invisible hit area reaching onto
// the screen catches the swipe; the panel follows the finger along one axis,
// with a stiff band past its open position, and on release bounces open or
// back. From the first press on, updateContent runs every frame.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Bounce.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = SlideInContainerSlots;
using Names = classes::SlideInContainer::names;
namespace ui = ::lab::ui;

using namespace ::lab::script::display;

enum class Edge { Left,
    Right,
    Up,
    Down,
    None };

// The place must match exactly, in capitals. Another text gives None, for which init leaves the
// panel where it is and neither dragging nor release moves it.
Edge edgeOf(OxmObject* self)
{
    const std::string place = ::lab::script::utf8(Slots::get_place(self));
    if (place == "LEFT")
        return Edge::Left;
    if (place == "RIGHT")
        return Edge::Right;
    if (place == "UP")
        return Edge::Up;
    if (place == "DOWN")
        return Edge::Down;
    return Edge::None;
}

void moveTo(Env env, OxmObject* self, double x, double y)
{
    ui::setNumber(env, self->atom(), kX, x);
    ui::setNumber(env, self->atom(), kY, y);
}

} // namespace

void SlideInContainerBodies::instanceInit(Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

// A second object that starts the same swipe as the drawn hit area. The listener stays on an
// earlier handle, so call ResetHitter before setting another one.
void SlideInContainerBodies::SetHitter(Env env, OxmObject* self, OxmObject* handle)
{
    Slots::set_hitter2(self, handle);
    ui::listen(env, ::lab::script::notNull(env, handle)->atom(), "mouseDown", ui::method(env, self, Names::mouseDownHandler));
}

// Affects only the handle from SetHitter; the hit area drawn by init keeps its listener. Without a
// handle it does nothing but clear the slot.
void SlideInContainerBodies::ResetHitter(Env env, OxmObject* self)
{
    if (OxmObject* handle = Slots::get_hitter2(self))
        ui::unlisten(env, handle->atom(), "mouseDown", ui::method(env, self, Names::mouseDownHandler));
    Slots::set_hitter2(self, nullptr);
}

// Puts the panel in its closed position, one panel size outside its edge, and shifts the hit area
// inside it so that part of it reaches back over the screen. It reads divWidth and divHeight, so
// these must be set beforehand.
void SlideInContainerBodies::init(Env env, OxmObject* self, String* place)
{
    OxmObject* hitter = drawHitter(env, self);
    Slots::set_hitter(self, hitter);
    ui::listen(env, hitter->atom(), "mouseDown", ui::method(env, self, Names::mouseDownHandler));
    Slots::set_place(self, place);
    const double w = DivSlots::get_divWidth(self), h = DivSlots::get_divHeight(self);
    switch (edgeOf(self)) {
    case Edge::Left:
        ui::setNumber(env, hitter->atom(), kX, 2 * w);
        moveTo(env, self, -w, 0);
        break;
    case Edge::Right:
        // The hit area moves with the panel, so its offset counts from the panel's origin. With a
        // screen of 400 and a panel of 100, the panel waits at 500 and the area begins at 300,
        // covering the last 100 px of the screen.
        ui::setNumber(env, hitter->atom(), kX, -2 * w);
        moveTo(env, self, ui::W(env, 100) + w, 0);
        break;
    case Edge::Up:
        ui::setNumber(env, hitter->atom(), kY, -h);
        moveTo(env, self, 0, -h);
        break;
    case Edge::Down:
        // With a screen height of 600 and a panel height of 50, the panel waits at 650 and the
        // area begins at 500, so the lowest 100 px catch the swipe.
        ui::setNumber(env, hitter->atom(), kY, -3 * h);
        moveTo(env, self, 0, ui::H(env, 100) + h);
        break;
    case Edge::None:
        break;
    }
}

// Empty on purpose as a hook: update calls it through dispatch, so a subclass's override runs each
// frame.
void SlideInContainerBodies::updateContent(Env, OxmObject*) { }

OxmObject* SlideInContainerBodies::drawHitter(Env env, OxmObject* self)
{
    Atom hitter = ::lab::script::playerInstance(env, player::classes::Sprite::id);
    Atom graphics = script::getProperty(env, hitter, called::graphics);
    script::callProperty(env, graphics, called::lineStyle, {ui::number(env, 1), ui::number(env, 0), ui::number(env, 0)});
    // An alpha of 0 hides the fill, yet a filled shape still receives the mouse, which is why
    // something is drawn at all.
    script::callProperty(env, graphics, called::beginFill, {ui::number(env, 0xFF0000), ui::number(env, 0)});
    script::callProperty(env, graphics, called::drawRect,
        {ui::number(env, 0), ui::number(env, 0), ui::number(env, 4 * DivSlots::get_divWidth(self)),
            ui::number(env, 4 * DivSlots::get_divHeight(self))});
    script::callProperty(env, graphics, called::endFill);
    // As a child of the panel the hit area travels with it, so an opened panel can be swiped back
    // by the same area.
    script::callProperty(env, self->atom(), kAddChild, {hitter});
    return atomPointer<OxmObject>(hitter);
}

// Records where finger and panel start; onFrame places the panel by the offset from these values.
// There is no threshold as in the scroller, so the panel follows from the first frame.
void SlideInContainerBodies::mouseDownHandler(Env env, OxmObject* self, OxmObject*)
{
    Slots::set_dragging(self, true);
    ui::listen(env, ::lab::script::notNull(env, ui::stageOf(env, self)), "mouseUp", ui::method(env, self, Names::mouseUpHandler));
    Slots::set_initMouseX(self, ui::stageMouseX(env, self));
    Slots::set_initMouseY(self, ui::stageMouseY(env, self));
    Slots::set_initX(self, ui::numberOf(env, self->atom(), kX));
    Slots::set_initY(self, ui::numberOf(env, self->atom(), kY));
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrame));
    // mouseUpHandler leaves this listener in place, so content keeps updating during the bounce.
    // Adding it again at the next press has no effect while it is registered.
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::update));
}

void SlideInContainerBodies::mouseUpHandler(Env env, OxmObject* self, OxmObject*)
{
    afterMouse(env, self);
    Atom stage = ui::stageOf(env, self);
    if (!isNullOrUndefinedAtom(stage))
        ui::unlisten(env, stage, "mouseUp", ui::method(env, self, Names::mouseUpHandler));
    // Removed in the same call that starts the bounce; a remaining onFrame would set the position
    // from the finger on each frame and work against the tween.
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::onFrame));
    Slots::set_dragging(self, false);
}

void SlideInContainerBodies::update(Env env, OxmObject* self, OxmObject*) { script::callMethod(env, self, classes::SlideInContainer::updateContent); }

// Chooses the resting position from where the finger left the panel and hands the way there to a
// tween. The vertical edges also keep the on flag, so an open panel closes at the next release
// wherever it stands; the right edge goes by position alone.
void SlideInContainerBodies::afterMouse(Env env, OxmObject* self)
{
    const double w = DivSlots::get_divWidth(self), h = DivSlots::get_divHeight(self);
    const double screenW = ui::W(env, 100), screenH = ui::H(env, 100);
    // These defaults serve the vertical edges; the right edge replaces both the property and the
    // start value.
    const char* prop = "y";
    double from = ui::numberOf(env, self->atom(), kY), to = 0;
    switch (edgeOf(self)) {
    case Edge::Right:
        prop = "x";
        from = ui::numberOf(env, self->atom(), kX);
        // Opens only if the panel was pulled beyond its open position. With a screen of 400 and a
        // panel of 100, a release at 390 settles at 400 and one at 410 goes back to 500.
        to = from < screenW ? screenW : screenW + w;
        break;
    case Edge::Up:
        if (from > 0 && !Slots::get_on(self)) {
            Slots::set_on(self, true);
            to = 0;
        } else {
            Slots::set_on(self, false);
            to = -h;
        }
        break;
    case Edge::Down:
        // With a screen height of 600 and a panel height of 50, a release at 595 while off opens
        // to 600 and sets on; the next release goes to 650 even if it is also at 595.
        if (from < screenH && !Slots::get_on(self)) {
            Slots::set_on(self, true);
            to = screenH;
        } else {
            Slots::set_on(self, false);
            to = screenH + h;
        }
        break;
    case Edge::Left:
    case Edge::None:
        return;
    }
    Slots::set_tween1(self, ui::newTween(env, self->atom(), prop, ui::easing(env, classes::Bounce::names::self, classes::Bounce::names::easeInOut), from, to, 0.15, true));
}

void SlideInContainerBodies::onFrame(Env env, OxmObject* self, OxmObject*)
{
    const double dx = ui::stageMouseX(env, self) - Slots::get_initMouseX(self);
    const double dy = ui::stageMouseY(env, self) - Slots::get_initMouseY(self);
    const double w = DivSlots::get_divWidth(self), damp = Slots::get_damp(self);
    const double screenW = ui::W(env, 100), screenH = ui::H(env, 100);
    switch (edgeOf(self)) {
    case Edge::Left:
        if (ui::numberOf(env, self->atom(), kX) < 0)
            ui::setNumber(env, self->atom(), kX, Slots::get_initX(self) + dx);
        else
            ui::setNumber(env, self->atom(), kX, (dx - w) * damp);
        break;
    case Edge::Right: {
        double x = Slots::get_initX(self) + dx;
        // Past the open position only the fraction damp of the pull is passed on: with the edge at
        // 400 and a damp of 0.2, a finger asking for 350 gets 390. Here damp is a factor, while
        // the scroller divides by its own, so a smaller value is stiffer. With a positive damp the
        // panel still ends up past the edge, which afterMouse needs to see to open it.
        if (x < screenW)
            x = screenW - (screenW - x) * damp;
        ui::setNumber(env, self->atom(), kX, x);
        break;
    }
    case Edge::Up: {
        double y = Slots::get_initY(self) + dy;
        // The open position at the top is y = 0, so the excess is y itself and can be scaled
        // directly.
        if (y > 0)
            y *= damp;
        ui::setNumber(env, self->atom(), kY, y);
        break;
    }
    case Edge::Down: {
        double y = Slots::get_initY(self) + dy;
        if (y < screenH)
            y = screenH - (screenH - y) * damp;
        ui::setNumber(env, self->atom(), kY, y);
        break;
    }
    case Edge::None:
        break;
    }
}

} // namespace qorex::scriptblocks::lab
