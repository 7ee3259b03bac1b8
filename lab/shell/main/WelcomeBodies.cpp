// The first run's welcome, the shelf button, the help and name buttons and
// the help timer of the frame loop.

#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/ids/Au_Reagent_close_autoIds.h"
#include "scriptblocks/lab/ids/NoneIds.h"
#include "scriptblocks/lab/ids/RegularIds.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/support/HelpHint.h"
#include "lab/ui/basic/UiScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::ui::H;
using ::lab::ui::W;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

constexpr const char* kRiseTag = "start";
constexpr const char* kBannerTag = "start1";
// UpdateHelp starts, tests and stops the burner's timer by this tag, and LibOpenHandler cancels it
// through its own list of tags, where "h0" is written out again. The two must change together.
constexpr const char* kHelpTag = "h0";
constexpr int32_t kRiseDelay = 2000;
constexpr int32_t kBannerDelay = 1200;
constexpr int32_t kHelpDelay = 3000;
// The chance for one call of UpdateHelp, so the wait depends on the frame rate: 10000 calls on
// average, or 200 seconds at 50 calls a second.
constexpr double kZivuruHintChance = 0.0001;

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, classes::main::names::self); }

bool present(Atom value) { return !isNullOrUndefinedAtom(value); }

// A missing object is passed over, so Welcome can lay out what exists while other statics of main
// are still null. callIfThere does the same for calls.
void setNumber(Env env, Atom object, const Literal& name, double value)
{
    if (present(object))
        script::setProperty(env, object, name, script::toAtom(env, value));
}

void callIfThere(Env env, Atom object, const Literal& name, script::Args args = {})
{
    if (present(object))
        script::callProperty(env, object, name, args);
}

// Callers store the result in one of the document's tween slots, which holds a reference to it
// while it runs. A tween drives one property, so a diagonal move takes two.
OxmObject* tween(Env env, Atom target, const char* prop, uint32_t easeClass, uint32_t easeFunction, double from, double to, double seconds)
{
    return ::lab::ui::newTween(env, target, prop, ::lab::ui::easing(env, easeClass, easeFunction), from, to, seconds, true);
}

// UpdateHelp offers a hint only while its entry is 0: entry 0 belongs to the burner and entry 3 to
// the pairing.
double helpStep(Env env, uint32_t index)
{
    return script::toNumber(env, ::lab::script::getIndexed(env, atomOrNull(mainStaticSlots::get_helped(mainClass(env))), index));
}

} // namespace

void mainBodies::Welcome(Env env, OxmObject* self)
{
    ClassClosure* main = mainClass(env);
    // 1. The banner on top of everything.
    Atom banner = mainStaticSlots::get_movWelcome(main);
    // addChild on a child that is already there moves it to the end of the display list, which is
    // the top.
    if (present(banner))
        script::callProperty(env, self->atom(), kAddChild, {banner});
    // The welcome's state: 0 until the first tap on the shelf button, 1 while the faded banner is
    // still a child, 2 once it has been taken off. LibOpenHandler moves it on.
    mainStaticSlots::set_isWelcome(main, 0);
    // 2. The scale hidden, the banner transparent and laid out.
    setNumber(env, mainStaticSlots::get_MainRuler(main), kAlpha, 0);
    if (present(banner)) {
        script::setProperty(env, banner, kAlpha, script::toAtom(env, 0.0));
        // The banner lies above the rest, and with this off it is not itself the target of a tap.
        script::setProperty(env, banner, kMouseEnabled, kFalseAtom);
        setNumber(env, banner, kX, W(env, 50));
        setNumber(env, banner, kY, H(env, 44));
        setNumber(env, banner, kWidth, W(env, 75));
        // Setting the width has changed scaleX alone, so copying it to scaleY restores the
        // proportions. A banner 200 wide at scale 1 that is set to 300 gets 1.5 for both. This
        // must come after the width.
        script::setProperty(env, banner, kScaleY, script::getProperty(env, banner, kScaleX));
    }
    // 3. An empty vessel.
    callIfThere(env, mainStaticSlots::get_MainLiquid(main), called::removeAllChem);
    // Looked up by name at run time, so the reset goes on when the class does not define it.
    if (script::hasProperty(env, main->atom(), ::lab::script::textAtom(env, "removeAllMass")))
        script::callProperty(env, main->atom(), called::removeAllMass);
    callIfThere(env, mainStaticSlots::get_MainInfoBox(main), called::Clear);
    // 4. The shelf button below the screen, 5. rising after two seconds.
    Atom button = mainStaticSlots::get_LibraryMenuIcon(main);
    setNumber(env, button, kX, W(env, 50));
    setNumber(env, button, kY, H(env, 120));
    setNumber(env, button, kAlpha, 1);
    callIfThere(env, button, called::gotoAndStop, {script::toAtom(env, int32_t(1))});
    ::lab::ui::delay(env, kRiseTag, kRiseDelay, ::lab::ui::method(env, self, classes::main::names::welcomeRise));
}

void mainBodies::welcomeRise(Env env, OxmObject* self, OxmObject*)
{
    Atom button = mainStaticSlots::get_LibraryMenuIcon(mainClass(env));
    if (present(button)) {
        // The rise starts from where the button is now, so it does not jump if it has been moved
        // during the delay. The banner's delay below is started even when there is no button.
        const double y = script::toNumber(env, script::getProperty(env, button, kY));
        mainSlots::set_tween2(self, tween(env, button, "y", classes::Regular::names::self, classes::Regular::names::easeOut, y, H(env, 60), 0.7)->atom());
    }
    ::lab::ui::delay(env, kBannerTag, kBannerDelay, ::lab::ui::method(env, self, classes::main::names::welcomeShow));
}

void mainBodies::welcomeShow(Env env, OxmObject* self, OxmObject*)
{
    Atom banner = mainStaticSlots::get_movWelcome(mainClass(env));
    if (present(banner))
        mainSlots::set_tween1(self, tween(env, banner, "alpha", classes::None::names::self, classes::None::names::easeNone, 0, 1, 0.1)->atom());
}

// One handler for two jobs: in state 0 the tap ends the welcome and leaves the shelf shut; in the
// other states it opens or shuts the shelf.
void mainBodies::LibOpenHandler(Env env, OxmObject* self, OxmObject*)
{
    ClassClosure* main = mainClass(env);
    ExceptionFrame frame(env.core());
    try {
        if (mainStaticSlots::get_isWelcome(main) == 0) {
            // The first tap of the first run: the button to its corner, the banner fades.
            ::lab::ui::playAsset(env, classes::Au_Reagent_close_auto::names::self);
            Atom button = mainStaticSlots::get_LibraryMenuIcon(main);
            const double x = script::toNumber(env, script::getProperty(env, button, kX));
            const double y = script::toNumber(env, script::getProperty(env, button, kY));
            mainSlots::set_tween1(self, tween(env, button, "x", classes::Regular::names::self, classes::Regular::names::easeInOut, x, W(env, 88), 0.6)->atom());
            mainSlots::set_tween2(self, tween(env, button, "y", classes::Regular::names::self, classes::Regular::names::easeInOut, y, H(env, 9), 0.6)->atom());
            mainSlots::set_tween4(self, tween(env, ::lab::script::notNull(env, mainStaticSlots::get_movWelcome(main)), "alpha", classes::Regular::names::self, classes::Regular::names::easeOut, 1, 0, 0.4)->atom());
            script::callStatic(env, ::lab::script::blockClass(env, classes::Saver::names::self), classes::Saver::static_SaveBegin);
            // Set once the tweens are made and SaveBegin has returned. The catch below sets 1 as
            // well, so a failure in this branch does not make the next tap repeat it.
            mainStaticSlots::set_isWelcome(main, 1);
        } else {
            if (mainStaticSlots::get_isWelcome(main) == 1) {
                // The banner is taken off at the second tap, not the first, which leaves it on
                // display for its fade. State 2 then keeps this from running again: removeChild
                // throws for an object that is no longer a child.
                script::callProperty(env, self->atom(), called::removeChild, {mainStaticSlots::get_movWelcome(main)});
                mainStaticSlots::set_isWelcome(main, 2);
            }
            Atom library = mainStaticSlots::get_ReagentLibrary(main);
            const bool open = script::toBoolean(env, script::getProperty(env, ::lab::script::notNull(env, library), called::isOpen));
            // The shelf is given the opposite of its present state; hints still waiting on their
            // timers are then dropped.
            script::callProperty(env, library, called::Open, {script::toAtom(env, !open), kFalseAtom});
            for (const char* tag : {"h0", "h1", "h2"}) {
                if (::lab::ui::delaying(env, tag))
                    ::lab::ui::stopDelay(env, tag);
            }
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        mainStaticSlots::set_isWelcome(main, 1);
    }
    ::lab::script::trace(env, self, ::lab::script::utf8(script::toString(env, script::toAtom(env, mainStaticSlots::get_isWelcome(main)))));
}

void mainBodies::HelpHandler2(Env env, OxmObject*, OxmObject*)
{
    script::callProperty(env, ::lab::script::notNull(env, mainStaticSlots::get_MainSetting(mainClass(env))), called::Open, {kTrueAtom});
}

void mainBodies::InfoHandler(Env env, OxmObject*, OxmObject*)
{
    ClassClosure* main = mainClass(env);
    Atom library = ::lab::script::notNull(env, mainStaticSlots::get_ReagentLibrary(main));
    // The swap comes before showName is read, so the icon follows the new state: frame 2 with
    // names shown, frame 1 without.
    script::callProperty(env, library, called::swapName);
    const bool names = script::toBoolean(env, script::getProperty(env, library, called::showName));
    script::callProperty(env, ::lab::script::notNull(env, mainStaticSlots::get_InfoIconIn(main)), called::gotoAndStop,
        {script::toAtom(env, int32_t(names ? 2 : 1))});
}

// Called over and over by the frame loop, so each step must be harmless when repeated.
void mainBodies::UpdateHelp(Env env, OxmObject* self)
{
    ClassClosure* main = mainClass(env);
    // 1. With liquid in the vessel, the burner's hint after three seconds.
    String* shown = mainStaticSlots::get_whatHelp(main);
    if (helpStep(env, 0) == 0 && (!shown || shown->length() == 0)) {
        Atom liquid = mainStaticSlots::get_MainLiquid(main);
        // No liquid object counts as an empty vessel, which also stops a burner hint that is
        // waiting.
        const double volume = present(liquid) ? script::toNumber(env, script::getProperty(env, liquid, called::realVolume)) : 0;
        // Without the delaying test each frame would ask for the delay anew. The timer is started
        // once and left to run while there is liquid; if the vessel empties after two seconds, it
        // is stopped and the next filling waits the full three.
        if (volume > 0 && !::lab::ui::delaying(env, kHelpTag))
            ::lab::ui::delay(env, kHelpTag, kHelpDelay, ::lab::ui::method(env, self, classes::main::names::burnerHint));
        else if (volume <= 0 && ::lab::ui::delaying(env, kHelpTag))
            ::lab::ui::stopDelay(env, kHelpTag);
    }
    // 2. Now and then the pairing's hint.
    Atom math = env.toplevel()->getBuiltinClass(BuiltinClassId::Math)->atom();
    if (script::toNumber(env, script::callProperty(env, math, called::random)) < kZivuruHintChance && helpStep(env, 3) == 0)
        ::lab::showHelp(env, "Zivuru");
}

void mainBodies::burnerHint(Env env, OxmObject*, OxmObject*) { ::lab::showHelp(env, "Burner"); }

} // namespace qorex::scriptblocks::lab
