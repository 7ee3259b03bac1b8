// The lid and the filter: two-page strips along the top edge that close
// the vessel's mouth while resting exactly over it (the world's top wall
// closed, the other two closers hidden) and are invisible while stowed.
// The filter also lights the mouth's corners while locked. The corner
// clips size and place their two corners.

#include "scriptblocks/lab/classes/Au_Cap.h"
#include "scriptblocks/lab/classes/Au_Swipe.h"
#include "scriptblocks/lab/classes/Au_Uncap.h"
#include "scriptblocks/lab/classes/Cap.h"
#include "scriptblocks/lab/classes/CapCorner.h"
#include "scriptblocks/lab/classes/CapLight.h"
#include "scriptblocks/lab/classes/Filter.h"
#include "scriptblocks/lab/classes/FilterCorner.h"
#include "scriptblocks/lab/classes/FilterLight.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/RoundCorner.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/ui/instruments/InstrumentScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
namespace ui = ::lab::ui;
namespace in = ::lab::ui::instruments;
using namespace ::lab::ui::instruments::prop;

// Makes a sprite with no parent; whoever stores it must also add it to the display list, as
// drawCloser does for the lid holder.
OxmObject* newSprite(Env env) { return atomPointer<OxmObject>(::lab::script::playerInstance(env, player::classes::Sprite::id)); }

// The world's top wall open or closed.
void openUp(Env env, bool open)
{
    // The wall belongs to the solid shared by the whole vessel, so each strip calls this only when
    // its isLock changes, not on every move.
    Atom solid = in::service(env, mainStaticSlots::get_MainSolid(in::mainClass(env)));
    script::callMethod(env, solid, classes::Solid::OpenUp, {script::toAtom(env, open)});
}

// Takes the slot getter rather than its value, so main's field is read at the moment of the call
// and passed through service's null check.
Atom closer(Env env, Atom (*field)(OxmObject*)) { return in::service(env, field(in::mainClass(env))); }

void addArtwork(Env env, OxmObject* holder, uint32_t artwork)
{
    // The holder has to exist before this call: both instanceInit methods create the lid sprite,
    // and the artwork is then built from its class id and added inside it.
    script::callProperty(env, ::lab::script::notNull(env, holder)->atom(), kAddChild,
        {script::construct(env, ::lab::script::blockClass(env, artwork)->atom())});
}

// The strip, then the artwork holder above it, sized to 'width' with its
// proportions kept and placed at 'x'.
void drawCloser(Env env, OxmObject* self, OxmObject* grip, OxmObject* holder, double width, double x)
{
    // Children added later lie on top, so the transparent grip goes below the artwork holder.
    script::callProperty(env, self->atom(), kAddChild, {grip->atom()});
    script::callProperty(env, self->atom(), kAddChild, {holder->atom()});
    ui::setNumber(env, holder->atom(), kWidth, width);
    // Setting the width rescales the holder horizontally, and copying scaleX keeps the picture
    // undistorted: artwork 200 wide set to 300 gets scaleX 1.5, then scaleY 1.5. The artwork must
    // already be inside, as an empty holder has no width to scale from, which is why draw calls
    // addLid first.
    ui::setNumber(env, holder->atom(), kScaleY, ui::numberOf(env, holder->atom(), kScaleX));
    ui::setNumber(env, holder->atom(), kX, x);
}

// A corner clip's two corners, W(8) square, at their places.
void placeCorners(Env env, OxmObject* self, OxmObject* left, OxmObject* right, double y)
{
    // With both flags off, the corners and everything within them ignore touches, so they cannot
    // block a strip lying beneath them.
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
    const double side = ui::W(env, 8);
    const double xs[] = {0, ui::W(env, 100)};
    OxmObject* corners[] = {left, right};
    for (int i = 0; i < 2; ++i) {
        Atom corner = ::lab::script::notNull(env, atomOrNull(corners[i]));
        ui::setNumber(env, corner, kWidth, side);
        // The height is taken from the width just set, so this line has to follow the one above
        // for the corner to come out square.
        ui::setNumber(env, corner, kHeight, ui::numberOf(env, corner, kWidth));
        ui::setNumber(env, corner, kX, xs[i]);
        ui::setNumber(env, corner, kY, y);
    }
}

} // namespace

void FilterBodies::instanceInit(Env env, OxmObject* self)
{
    // The swipe sound is built once and reused, since updateContent may play it many times in a
    // single drag.
    FilterSlots::set_ASwipe(self, atomPointer<OxmObject>(script::construct(env, ::lab::script::blockClass(env, classes::Au_Swipe::names::self)->atom())));
    // draw and addLid both need the holder, so it is stored before the base constructor runs.
    FilterSlots::set_lid(self, newSprite(env));
    coreplayer::eventbodies::constructBase(env, self, {});
    ui::setNumber(env, self->atom(), kAlpha, 0);
}

void FilterBodies::draw(Env env, OxmObject* self)
{
    OxmObject* grip = addHit(env, self);
    addLid(env, self);
    // The artwork sits at W(50), so it is over the mouth when the container's x is 0 and a full
    // page to the left when x is -W(100).
    drawCloser(env, self, grip, ::lab::script::notNull(env, FilterSlots::get_lid(self)), ui::W(env, 102), ui::W(env, 50));
    // The strip has to travel more than W(5) from the last sounded position before updateContent
    // plays another swipe.
    FilterSlots::set_gap(self, ui::W(env, 5));
}

// The grip spans W(0) to W(125). Stowed at x = -W(100), its last W(25) still reaches in at the
// left edge, so the invisible filter can be caught and pulled in.
OxmObject* FilterBodies::addHit(Env env, OxmObject*) { return in::gripStrip(env, ui::W(env, 0), 0, ui::W(env, 125), ui::H(env, 10)); }

void FilterBodies::addLid(Env env, OxmObject* self) { addArtwork(env, FilterSlots::get_lid(self), classes::FilterLight::names::self); }

// Runs on each move of the strip. Resting is tested by exact equality, x being 0 when closed and
// -W(100) when stowed, so the scroller has to land on these very values. isLock makes the work of
// closing and opening happen once per change, however often this is called.
void FilterBodies::updateContent(Env env, OxmObject* self)
{
    const double x = in::xOf(env, self);
    double lastx = FilterSlots::get_lastx(self);
    if (in::swipeDue(x, lastx, FilterSlots::get_gap(self))) {
        // swipeDue changes only the local copy, so the new position must be written back or the
        // sound would repeat on every later move.
        FilterSlots::set_lastx(self, lastx);
        in::playSound(env, FilterSlots::get_ASwipe(self), 0.6);
    }
    if (x != 0) {
        // Leaving the rest position undoes what locking did: the rim lines return from 0.3 to full
        // alpha, their backs vanish, the wall opens and the other two closers reappear.
        if (FilterSlots::get_isLock(self)) {
            in::playThroughBot(env, classes::Au_Cap::names::self, 0.06);
            const in::RimFades fades = in::fadeRims(env, 0.3, 1, 0);
            // The tweens are kept in slots so that they stay referenced until they have run to
            // their end.
            FilterSlots::set_tween2(self, fades.left);
            FilterSlots::set_tween3(self, fades.right);
            FilterSlots::set_isLock(self, false);
            in::setVisible(env, closer(env, &mainStaticSlots::get_MainSeparator), true);
            openUp(env, true);
            in::setVisible(env, closer(env, &mainStaticSlots::get_MainCap), true);
        }
        // With W(100) at 320, x = -320 gives alpha 0, while x = -319 already shows the strip in
        // full; there is no gradual fade.
        ui::setNumber(env, self->atom(), kAlpha, x != -ui::W(env, 100) ? 1 : 0);
        return;
    }
    if (FilterSlots::get_isLock(self))
        return;
    in::playThroughBot(env, classes::Au_Cap::names::self, 0.06);
    const in::RimFades fades = in::fadeRims(env, 1, 0.3, 1);
    FilterSlots::set_tween2(self, fades.left);
    FilterSlots::set_tween3(self, fades.right);
    FilterSlots::set_isLock(self, true);
    // The wall closes and the other closers disappear together. A hidden object receives no
    // touches, so no second closer can be dragged in while this one rests.
    openUp(env, false);
    in::setVisible(env, closer(env, &mainStaticSlots::get_MainSeparator), false);
    in::setVisible(env, closer(env, &mainStaticSlots::get_MainCap), false);
}

void CapBodies::instanceInit(Env env, OxmObject* self)
{
    CapSlots::set_lid(self, newSprite(env));
    coreplayer::eventbodies::constructBase(env, self, {});
    ui::setNumber(env, self->atom(), kAlpha, 0);
}

void CapBodies::draw(Env env, OxmObject* self)
{
    OxmObject* grip = addHit(env, self);
    addLid(env, self);
    drawCloser(env, self, grip, ::lab::script::notNull(env, CapSlots::get_lid(self)), ui::W(env, 100), ui::W(env, 150));
    ui::setNumber(env, self->atom(), kY, ui::H(env, 0));
}

// The lid mirrors the filter: its grip spans W(75) to W(175), so at x = 0 a W(25) piece remains at
// the right edge to pull it in by.
OxmObject* CapBodies::addHit(Env env, OxmObject*) { return in::gripStrip(env, ui::W(env, 75), 0, ui::W(env, 100), ui::H(env, 10)); }

void CapBodies::addLid(Env env, OxmObject* self) { addArtwork(env, CapSlots::get_lid(self), classes::CapLight::names::self); }

// Works like the filter's method with the ends swapped: the lid is closed at x = -W(100), which
// brings its artwork from W(150) to W(50), and stowed at 0. It has no swipe sound and leaves the
// rims alone.
void CapBodies::updateContent(Env env, OxmObject* self)
{
    const double x = in::xOf(env, self), locked = -ui::W(env, 100);
    if (x != locked) {
        if (CapSlots::get_isLock(self)) {
            in::setVisible(env, closer(env, &mainStaticSlots::get_MainFilter), true);
            in::setVisible(env, closer(env, &mainStaticSlots::get_MainSeparator), true);
            openUp(env, true);
            in::playThroughBot(env, classes::Au_Cap::names::self, 0.06);
            CapSlots::set_isLock(self, false);
        }
        ui::setNumber(env, self->atom(), kAlpha, x != 0 ? 1 : 0);
        return;
    }
    if (CapSlots::get_isLock(self))
        return;
    in::playThroughBot(env, classes::Au_Uncap::names::self, 0.06);
    CapSlots::set_isLock(self, true);
    openUp(env, false);
    in::setVisible(env, closer(env, &mainStaticSlots::get_MainFilter), false);
    in::setVisible(env, closer(env, &mainStaticSlots::get_MainSeparator), false);
}

void CapCornerBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // placeCorners passes both corners through notNull, so it is called after base construction.
    // The y of 0 puts them on the top edge.
    placeCorners(env, self, CapCornerSlots::get_movLeftCorner(self), CapCornerSlots::get_movRightCorner(self), 0);
}

void FilterCornerBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    placeCorners(env, self, FilterCornerSlots::get_movLeftCorner(self), FilterCornerSlots::get_movRightCorner(self), 0);
}

void RoundCornerBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // Same layout as the other corner clips, but at H(100), which puts this pair along the bottom
    // edge.
    placeCorners(env, self, RoundCornerSlots::get_movLeftCorner(self), RoundCornerSlots::get_movRightCorner(self), ui::H(env, 100));
}

} // namespace qorex::scriptblocks::lab
