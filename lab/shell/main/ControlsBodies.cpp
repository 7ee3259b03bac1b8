// The document's own controls: the heating swipe (a press that moves far
// enough within 200 ms, off the liquid, lights the match until the finger
// lifts), the pairing icon's mute, and the reconnect on "activate".

#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/ZivUru.h"

#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/lab/ids/Au_DiscoveryIds.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using script::Env;
using script::Literal;

// The waiting heatEnd is filed under this tag and stopped by it, so the delay and both stops have
// to share it.
constexpr const char* kHeatTag = "heat";
constexpr int32_t kHeatDelayMs = 200;
// The swipe that lights the match: a tenth of the screen's height.
constexpr double kSwipePercent = 10;

// mouseX and mouseY are relative to the object they are read from, so two of these points can be
// compared only when both come from the same source. The heating swipe takes both from the
// document.
Atom pointer(Env env, Atom source)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, toplevel->playerClass(player::classes::Point::id)->atom(),
        {script::getProperty(env, source, called::mouseX), script::getProperty(env, source, called::mouseY)});
}

// The press's listeners come off the stage.
void endPress(Env env, OxmObject* self)
{
    Atom stage = script::getProperty(env, self->atom(), called::stage);
    // A document that is off the display list has no stage, and then there is nothing to take the
    // listeners from. Otherwise the event types and methods must match those heatHandler
    // registered.
    if (!isObjectAtom(stage))
        return;
    ::lab::ui::unlisten(env, stage, "mouseUp", ::lab::ui::method(env, self, classes::main::names::heatEndHandler));
    ::lab::ui::unlisten(env, stage, "mouseMove", ::lab::ui::method(env, self, classes::main::names::heatMoveHandler));
}

// Nothing else holds the pointer: no flame, no piece or instrument dragged, the shelf shut.
bool pointerFree(Env env, ClassClosure* main)
{
    if (::lab::ui::flagOf(env, mainStaticSlots::get_MainHeater(main), called::isOpen) || ::lab::ui::flagOf(env, mainStaticSlots::get_MainSolid(main), called::isDragging)
        || ::lab::ui::flagOf(env, mainStaticSlots::get_ReagentLibrary(main), called::isOpen))
        return false;
    // One instrument being dragged is enough to refuse the flame.
    for (Atom instrument : {mainStaticSlots::get_MainCap(main), mainStaticSlots::get_MainBurner(main), mainStaticSlots::get_MainCooler(main),
             mainStaticSlots::get_MainBlender(main), mainStaticSlots::get_MainFilter(main), mainStaticSlots::get_MainSeparator(main),
             mainStaticSlots::get_MainMeter(main)})
        if (::lab::ui::flagOf(env, instrument, called::dragging))
            return false;
    return true;
}

} // namespace

// Starts the swipe: stores the press point, listens for the move and the release, and files
// heatEnd to run after 200 ms. The press is then settled by whichever comes first: a long enough
// move off the liquid, the lift, or the delay. A slow move or a plain hold therefore lights
// nothing.
void mainBodies::heatHandler(Env env, OxmObject* self, OxmObject*)
{
    mainSlots::set_heatPoint(self, atomPointer<OxmObject>(pointer(env, self->atom())));
    Atom stage = script::getProperty(env, self->atom(), called::stage);
    ::lab::ui::listen(env, stage, "mouseUp", ::lab::ui::method(env, self, classes::main::names::heatEndHandler));
    ::lab::ui::listen(env, stage, "mouseMove", ::lab::ui::method(env, self, classes::main::names::heatMoveHandler));
    ::lab::ui::delay(env, kHeatTag, kHeatDelayMs, ::lab::ui::method(env, self, classes::main::names::heatEnd));
}

// Short moves and moves over the liquid return with everything in place, so the same press can
// still qualify until the delay runs out. Once a move qualifies, the delay is stopped before
// anything else, since heatEnd would remove the mouseUp listener and the lift could no longer put
// out the flame. The move listener then goes whether or not the heater was started, so a press
// gets one attempt.
void mainBodies::heatMoveHandler(Env env, OxmObject* self, OxmObject*)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom pointClass = toplevel->playerClass(player::classes::Point::id)->atom();
    const double moved = script::toNumber(env, script::callProperty(env, pointClass, called::distance, {pointer(env, self->atom()), atomOrNull(mainSlots::get_heatPoint(self))}));
    // The distance must exceed the threshold: with a screen height of 800 the limit is 80, and a
    // move of exactly 80 does not count. Written as a negated "greater than", the test also
    // returns when the distance is NaN.
    if (!(moved > WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), kSwipePercent)))
        return;
    ClassClosure* main = blockClass(env, classes::main::names::self);
    Atom stage = script::getProperty(env, self->atom(), called::stage);
    Atom liquid = mainStaticSlots::get_MainLiquid(main);
    // The hit test takes the pointer in stage coordinates, unlike the distance above, which uses
    // the document's. With no liquid object the test is skipped and the swipe counts as off the
    // liquid.
    if (isObjectAtom(liquid)
        && script::toBoolean(env, script::callProperty(env, liquid, called::hitTestDrop, {script::getProperty(env, stage, called::mouseX), script::getProperty(env, stage, called::mouseY)})))
        return;
    ::lab::ui::stopDelay(env, kHeatTag);
    // Asked now and not at the press, so a drag that began with this same press is seen and keeps
    // the match unlit.
    if (pointerFree(env, main))
        script::callProperty(env, mainStaticSlots::get_MainHeater(main), called::Start);
    ::lab::ui::unlisten(env, stage, "mouseMove", ::lab::ui::method(env, self, classes::main::names::heatMoveHandler));
}

// Closes a press at any stage. Stopping the delay matters for a lift within the 200 ms, and the
// heater is told to end only while it is open. endPress takes off the move listener too, because a
// press that never became a swipe still has it.
void mainBodies::heatEndHandler(Env env, OxmObject* self, OxmObject*)
{
    ::lab::ui::stopDelay(env, kHeatTag);
    Atom heater = mainStaticSlots::get_MainHeater(blockClass(env, classes::main::names::self));
    if (::lab::ui::flagOf(env, heater, called::isOpen))
        script::callProperty(env, heater, called::end);
    endPress(env, self);
}

// The delay ran out with no swipe. Both listeners go, so the later lift no longer reaches
// heatEndHandler for this press.
void mainBodies::heatEnd(Env env, OxmObject* self, Atom) { endPress(env, self); }

// The flag is flipped first, and sound and icon follow the new value. Going from false to true
// plays the asset and shows frame 2; going back is silent and shows frame 1.
void mainBodies::ZivUruMute(Env env, OxmObject*, OxmObject*)
{
    ClassClosure* pairing = blockClass(env, classes::ZivUru::names::self);
    const bool mute = !ZivUruStaticSlots::get_isMute(pairing);
    ZivUruStaticSlots::set_isMute(pairing, mute);
    if (mute)
        ::lab::ui::playAsset(env, classes::Au_Discovery::names::self);
    Atom icon = mainStaticSlots::get_ZivUruIcon(blockClass(env, classes::main::names::self));
    // Without an icon the null atom makes the next test fail, so the mute state still changes and
    // only the picture is left alone.
    Atom movMute = isObjectAtom(icon) ? script::getProperty(env, icon, called::movMute) : kNullObjectAtom;
    if (isObjectAtom(movMute))
        script::callProperty(env, movMute, called::gotoAndStop, {script::toAtom(env, int32_t(mute ? 2 : 1))});
}

// No connection state is looked at here: each "activate" goes straight to Reconnect.
void mainBodies::activateHandler(Env env, OxmObject*, OxmObject*)
{
    ZivUruBodies::static_Reconnect(env, blockClass(env, classes::ZivUru::names::self));
}

} // namespace qorex::scriptblocks::lab
