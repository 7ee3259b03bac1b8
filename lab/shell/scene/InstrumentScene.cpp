/*
 * Builds the lab's instruments and panels, lays them out on the stage, and drives the heating, the
 * cooling and the reagent library frame by frame. setUpInstruments makes the objects, stores them
 * in main's static slots, stacks them on the stage and sizes them in percentages of the screen.
 * instrumentFrame finds them again through those slots, so the setup must have run before the
 * first frame. An open burner or cooler strip passes its rate to the liquid and to the live pieces
 * it overlaps.
 */
#include "lab/shell/scene/InstrumentScene.h"

#include "lab/model/pieces/PieceRegistry.h"

#include "scriptblocks/lab/classes/Blender.h"
#include "scriptblocks/lab/classes/Burner.h"
#include "scriptblocks/lab/classes/Cap.h"
#include "scriptblocks/lab/classes/CapCorner.h"
#include "scriptblocks/lab/classes/Cooler.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/Filter.h"
#include "scriptblocks/lab/classes/FilterCorner.h"
#include "scriptblocks/lab/classes/Heater.h"
#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/RoundCorner.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/Separator.h"
#include "scriptblocks/lab/classes/Setting.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/TutorialIcon.h"
#include "scriptblocks/lab/classes/VideoShow.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace lab::scene {

namespace called = qorex::scriptblocks::lab::called;

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::OxmObject;
using qorex::script::Env;
using qorex::script::Literal;
using Main = ids::mainStaticSlots;

using namespace ::lab::script::display;

ClassClosure* mainClass(Env env) { return script::blockClass(env, ids::classes::main::names::self); }

Atom make(Env env, uint32_t className) { return qorex::script::construct(env, script::blockClass(env, className)->atom()); }
// An unchecked cast: the atom must already be known to hold an object.
OxmObject* object(Atom a) { return qorex::atomPointer<OxmObject>(a); }
Atom num(Env env, double v) { return qorex::script::toAtom(env, v); }

void place(Env env, Atom o, double x, double y)
{
    qorex::script::setProperty(env, o, kX, num(env, x));
    qorex::script::setProperty(env, o, kY, num(env, y));
}

void setDiv(Env env, Atom o, double height, double width)
{
    // Height comes before width here, the reverse of the x, y order in place.
    ids::DivBodies::setDiv(env, object(o), height, width, 0, 0, 0, 0);
}

// The stage's width and height in pixels, as Window measures them.
struct Screen {
    // W and H turn percentages into pixels: on a screen 1280 wide W(50) is 640 and W(-38) is
    // -486.4. Values below 0 or above 100 are allowed and used.
    double w, h;
    double W(double p) const { return w * p / 100; }
    double H(double p) const { return h * p / 100; }
};

// The heat of an open strip: on the liquid, then on every live piece whose
// picture overlaps it, in id order.
void stripHeat(Env env, Atom strip, const char* rate)
{
    // Only an isOpen of exactly 1 lets heat through. A missing value converts to NaN, which also
    // differs from 1, so such a strip gives none.
    if (!qorex::isObjectAtom(strip) || qorex::script::toNumber(env, qorex::script::getProperty(env, strip, called::isOpen)) != 1)
        return;
    // 'rate' is the name of a property on the strip, read anew at each call, so a change to it
    // counts from the next frame.
    Atom heat = script::getNamed(env, strip, rate);
    ClassClosure* main = mainClass(env);
    // The liquid gets the heat with no overlap test. setUpInstruments does not make the liquid, so
    // it must be in its slot before a strip opens.
    qorex::script::callProperty(env, Main::get_MainLiquid(main), called::addThermal, {heat});
    lab::pieces::forEachPiece(env, main, [&](Atom piece) {
        // Returning true for a dead piece passes over it and lets the walk go on to the next one.
        if (!qorex::isObjectAtom(piece) || !qorex::script::toBoolean(env, qorex::script::getProperty(env, piece, called::Life)))
            return true;
        Atom picture = qorex::script::getProperty(env, piece, called::que0);
        // hitTestObject compares bounding boxes, so a tilted piece can be heated when only an
        // empty corner of its box touches the strip.
        if (qorex::isObjectAtom(picture) && qorex::script::toBoolean(env, qorex::script::callProperty(env, picture, called::hitTestObject, {strip})))
            qorex::script::callProperty(env, piece, called::addThermal, {heat});
        return true;
    });
}

} // namespace

// Works in three stages: make the objects and fill the slots, add them to the stage, then size and
// draw them. The later stages read back what the first one stored, so a new instrument needs its
// place in all three.
void setUpInstruments(Env env, OxmObject* stage)
{
    ClassClosure* main = mainClass(env);
    // The screen is measured once per call, and the whole layout below follows from these two
    // numbers.
    const Screen s {ids::WindowBodies::static_getWidth(env, script::blockClass(env, ids::classes::Window::names::self), 100),
        ids::WindowBodies::static_getHeight(env, script::blockClass(env, ids::classes::Window::names::self), 100)};
    // addChild puts the new child on top of the earlier ones, so the order of the calls is the
    // stacking order.
    auto add = [&](Atom child) { qorex::script::callProperty(env, stage->atom(), kAddChild, {child}); };

    // This object goes into its slot only; it is not among the children added to the stage below.
    Main::set_MainSolid(main, make(env, ids::classes::Solid::names::self));
    // An empty Sprite that becomes the bottom layer of those added here, so the instruments and
    // panels are drawn over what it holds.
    Atom pieces = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
    Main::set_MassPlace(main, object(pieces));
    Main::set_MainCapCorner(main, make(env, ids::classes::CapCorner::names::self));
    Main::set_MainFilterCorner(main, make(env, ids::classes::CapCorner::names::self));
    Main::set_MainSeparatorCorner(main, make(env, ids::classes::FilterCorner::names::self));
    Main::set_MainRoundCorner(main, make(env, ids::classes::RoundCorner::names::self));
    Main::set_MainHeater(main, make(env, ids::classes::Heater::names::self));
    // The heater is initialised before it joins the stage, unlike the library, whose init waits
    // until after the adding.
    qorex::script::callMethod(env, object(Main::get_MainHeater(main)), ids::classes::Heater::init);
    Atom library = make(env, ids::classes::Library::names::self);
    Main::set_ReagentLibrary(main, library);
    Atom help = make(env, ids::classes::TutorialIcon::names::self);
    Main::set_HelpIconIn(main, help);
    Atom setting = make(env, ids::classes::Setting::names::self);
    Main::set_MainSetting(main, setting);
    Atom video = make(env, ids::classes::VideoShow::names::self);
    Main::set_MainVideo(main, video);
    Atom cap = make(env, ids::classes::Cap::names::self), filter = make(env, ids::classes::Filter::names::self);
    Atom separator = make(env, ids::classes::Separator::names::self), blender = make(env, ids::classes::Blender::names::self);
    Atom burner = make(env, ids::classes::Burner::names::self), cooler = make(env, ids::classes::Cooler::names::self);
    Main::set_MainCap(main, cap);
    Main::set_MainFilter(main, filter);
    Main::set_MainSeparator(main, separator);
    Main::set_MainBlender(main, blender);
    Main::set_MainBurner(main, burner);
    Main::set_MainCooler(main, cooler);

    // The document's display order, from the piece layer up.
    for (Atom child : {pieces, Main::get_MainRoundCorner(main), separator, cap, filter, blender, burner, cooler, Main::get_MainHeater(main),
             library, help, setting, video})
        add(child);

    // By now the slots are filled and the library is on the stage.
    qorex::script::callMethod(env, object(library), ids::classes::Library::init);
    // The demonstration panel and the settings page.
    place(env, video, s.W(50), s.H(52));
    Atom back = qorex::atomOrNull(ids::VideoShowSlots::get_back(object(video)));
    // The backdrop takes the full width and one and a half times the height of the screen: 1280 by
    // 1080 on a screen of 1280 by 720.
    qorex::script::setProperty(env, back, kWidth, num(env, s.W(100)));
    qorex::script::setProperty(env, back, kHeight, num(env, s.H(150)));
    for (const char* demo : {"Match", "Burner", "Lid", "Zivuru", "Blender", "Separator", "Condensor", "Meter", "Filter"}) {
        // The names must match the panel's own children, as notNull insists on finding one for
        // each.
        Atom clip = script::notNull(env, script::getNamed(env, video, demo));
        qorex::script::setProperty(env, clip, kWidth, num(env, s.W(100)));
        // Setting the width has just changed scaleX, and copying it to scaleY keeps the
        // proportions. A clip 400 wide at scale 1 on a screen of 1200 gets 3 for both; copying
        // first would take over the old scale.
        qorex::script::setProperty(env, clip, kScaleY, qorex::script::getProperty(env, clip, kScaleX));
    }
    // Both pages start out hidden, though they are built and laid out here.
    qorex::script::setProperty(env, video, kVisible, qorex::kFalseAtom);
    qorex::script::setProperty(env, setting, kVisible, qorex::kFalseAtom);
    qorex::script::callMethod(env, object(setting), ids::classes::Setting::init);
    Atom close = qorex::atomOrNull(ids::SettingSlots::get_btnClose(object(setting)));
    place(env, close, s.W(-38), s.H(44));
    qorex::script::setProperty(env, close, kHeight, num(env, s.H(10)));
    // The width is read back from the height just set, which makes the button square: 72 by 72 on
    // a screen 720 high.
    qorex::script::setProperty(env, close, kWidth, qorex::script::getProperty(env, close, kHeight));

    // The instrument table.
    place(env, cap, 0, 0);
    // Two screens wide, as are the filter, burner and cooler; the separator and the blender take
    // one. For all six, setDiv comes before draw, so the size is set by the time they draw.
    setDiv(env, cap, s.H(10), 2 * s.W(100));
    // Cap and burner pass 0 as the second argument, filter and cooler pass 1. The place of setPage
    // among the other calls also differs: here it comes before init and draw, for the other three
    // after draw.
    qorex::script::callMethod(env, object(cap), ids::classes::ScrollerContainer::setPage, {qorex::script::toAtom(env, 2u), qorex::script::toAtom(env, 0u)});
    qorex::script::callMethod(env, object(cap), ids::classes::ScrollerContainer::init, {qorex::kNullObjectAtom});
    qorex::script::callMethod(env, object(cap), ids::classes::Cap::draw);
    // Only x changes; the corner's own y is read and handed straight back.
    place(env, Main::get_MainCapCorner(main), s.W(100), qorex::script::toNumber(env, qorex::script::getProperty(env, Main::get_MainCapCorner(main), kY)));
    place(env, separator, 0, 0);
    setDiv(env, separator, s.H(10), s.W(100));
    qorex::script::callMethod(env, object(separator), ids::classes::Separator::draw);
    // Separator and blender are set up through SlideInContainer, with "UP" for this one at the top
    // edge and "DOWN" for the blender at the bottom.
    qorex::script::callMethod(env, object(separator), ids::classes::SlideInContainer::init, {script::textAtom(env, "UP")});
    place(env, filter, 0, 0);
    setDiv(env, filter, s.H(10), 2 * s.W(100));
    qorex::script::callMethod(env, object(filter), ids::classes::ScrollerContainer::init, {qorex::kNullObjectAtom});
    qorex::script::callMethod(env, object(filter), ids::classes::Filter::draw);
    qorex::script::callMethod(env, object(filter), ids::classes::ScrollerContainer::setPage, {qorex::script::toAtom(env, 2u), qorex::script::toAtom(env, 1u)});
    // One pixel short of the bottom edge: y is 719 on a screen 720 high. The cooler and the
    // blender use the same y.
    place(env, burner, 0, s.H(100) - 1);
    setDiv(env, burner, s.H(10), 2 * s.W(100));
    qorex::script::callMethod(env, object(burner), ids::classes::Burner::draw);
    qorex::script::callMethod(env, object(burner), ids::classes::ScrollerContainer::setPage, {qorex::script::toAtom(env, 2u), qorex::script::toAtom(env, 0u)});
    // Starting one screen to the left, a strip two screens wide has its right half over the
    // screen.
    place(env, cooler, -s.W(100), s.H(100) - 1);
    setDiv(env, cooler, s.H(10), 2 * s.W(100));
    qorex::script::callMethod(env, object(cooler), ids::classes::Cooler::draw);
    qorex::script::callMethod(env, object(cooler), ids::classes::ScrollerContainer::setPage, {qorex::script::toAtom(env, 2u), qorex::script::toAtom(env, 1u)});
    place(env, blender, 0, s.H(100) - 1);
    setDiv(env, blender, s.H(10), s.W(100));
    qorex::script::callMethod(env, object(blender), ids::classes::Blender::draw);
    qorex::script::callMethod(env, object(blender), ids::classes::SlideInContainer::init, {script::textAtom(env, "DOWN")});
}

void instrumentFrame(Env env)
{
    ClassClosure* main = mainClass(env);
    // While Running is false the solid does not advance and no heat flows, but the library below
    // is still updated.
    if (Main::get_Running(main)) {
        // The solid takes its step before this frame's heat is given out.
        qorex::script::callMethod(env, object(Main::get_MainSolid(main)), ids::classes::Solid::Update);
        // The strips are independent: with both open, the liquid gets the burner's heat and then
        // the cooler's within one frame.
        stripHeat(env, Main::get_MainBurner(main), "HEAT");
        stripHeat(env, Main::get_MainCooler(main), "COOL");
    }
    qorex::script::callMethod(env, object(Main::get_ReagentLibrary(main)), ids::classes::Library::update);
}

} // namespace lab::scene
