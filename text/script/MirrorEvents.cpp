// A line's event overrides: events that reach a line with mirror regions
// are handed on to the regions' mirrors, and the mouse entering and
// leaving regions becomes mouseOver and mouseOut at their mirrors.

#include "text/script/LineNatives.h"
#include "text/script/MirrorRegions.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/events/EventNatives.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/MouseEventIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Compares pointers, not characters: the word is interned, so the type must be the interned string
// too.
bool isType(String* type, OxmCore* core, const char* word)
{
    return type == CoreStrings::of(core).internConstantString(word);
}

// The event's local point in pixels of the line.
void pointOnLine(TextLineObject* line, MouseEventObject* event, double& x, double& y)
{
    x = event->localX();
    y = event->localY();
    auto* target = dynamic_cast<EventDispatcherObject*>(event->target());
    // When the line itself is the target its local point already fits, so no node is taken and the
    // early return keeps x and y as they are.
    SObject* from = target && target != line ? target->displayNode() : nullptr;
    SObject* to = line->node();
    if (!from || !to)
        return;
    // Twips are twentieths of a pixel and the cast cuts the rest off: 10.37 pixels become 207
    // twips, which is 10.35 pixels again if both nodes share one coordinate space.
    const TwipsPoint stage = from->localToGlobal(TwipsPoint(int32_t(x * 20), int32_t(y * 20)));
    const TwipsPoint local = to->globalToLocal(stage);
    x = local.p.x / 20.0;
    y = local.p.y / 20.0;
}

// mouseOut or mouseOver for a region's mirror: not bubbling, not
// cancelable, at the line.
void sendCrossing(TextLineObject* line, TextLineMirrorRegionObject* region, const char* type, double x, double y,
                  PlayerOxmCore* core)
{
    EventDispatcherObject* mirror = region->get_mirror();
    if (!mirror)
        return;
    auto* top = static_cast<PlayerToplevel*>(line->toplevel());
    ClassClosure* cls = top->playerClass(ids::classes::MouseEvent::id);
    CorePlayer* player = core->corePlayer();
    const bool buttonDown = player && inputOf(*player).mouseButtonDown;
    // The first atom is the class, which the count of 10 leaves out; the ten after it are the
    // constructor's arguments, from the type to the button state.
    Atom argv[11] = {cls->atom(), CoreStrings::of(core).internConstantString(type)->toAtom(), kFalseAtom, kFalseAtom,
                     core->doubleToAtom(x), core->doubleToAtom(y), line->atom(), kFalseAtom, kFalseAtom, kFalseAtom,
                     buttonDown ? kTrueAtom : kFalseAtom};
    auto* event = atomPointer<EventObject>(cls->construct(10, argv));
    // No dispatch runs here, so the fields it would set are filled by hand; listeners on the
    // mirror see the line as target and current target.
    event->setTarget(line);
    event->setCurrentTarget(line);
    event->setPhase(EventObject::kAtTarget);
    mirror->invokeListeners(event, core, false);
}

} // namespace

bool TextLineObject::hasListenersFor(String* type, bool securityFiltered)
{
    if (mirrorRegionCount() > 0) {
        // These two count as listened to even when no mirror wants them, because invokeListeners()
        // needs them to keep the regions' mouse-over flags up to date.
        if (isType(type, core(), "mouseMove") || isType(type, core(), "rollOut"))
            return true;
        for (int32_t i = 0, n = mirrorRegionCount(); i < n; ++i) {
            EventDispatcherObject* mirror = mirrorRegion(i)->get_mirror();
            if (mirror && mirror->hasListenersFor(type, securityFiltered))
                return true;
        }
    }
    return ContainerObject::hasListenersFor(type, securityFiltered);
}

void TextLineObject::invokeListeners(EventObject* event, PlayerOxmCore* core, bool currentTargetIsStage)
{
    // The line's own listeners run first, and one that stops the event keeps it from the mirrors
    // and from the region flags as well.
    ContainerObject::invokeListeners(event, core, currentTargetIsStage);
    // Once per dispatch: at the line, or as the event bubbles through it
    // from a graphic, not also on the way down.
    if (event->stopped() || event->currentTarget() != this || event->phase() == EventObject::kCapturingPhase
        || m_validity != LineValidity::Valid || mirrorRegionCount() == 0)
        return;
    String* type = event->typeString();
    std::vector<TextLineMirrorRegionObject*> targets, entered, left;
    double x = 0, y = 0;
    auto* mouse = dynamic_cast<MouseEventObject*>(event);
    if (!mouse) {
        // Events of other kinds have no mouse point to test, so they go to the mirror of every
        // region.
        for (int32_t i = 0, n = mirrorRegionCount(); i < n; ++i)
            targets.push_back(mirrorRegion(i));
    } else {
        pointOnLine(this, mouse, x, y);
        std::vector<TextLineMirrorRegionObject*> hits, over;
        for (int32_t i = 0, n = mirrorRegionCount(); i < n; ++i) {
            TextLineMirrorRegionObject* region = mirrorRegion(i);
            if (region->contains(x, y))
                hits.push_back(region);
            if (region->mouseOver())
                over.push_back(region);
        }
        if (isType(type, core, "mouseMove")) {
            targets = hits;
            for (TextLineMirrorRegionObject* r : hits)
                if (!r->mouseOver()) {
                    r->setMouseOver(true);
                    entered.push_back(r);
                }
            for (TextLineMirrorRegionObject* r : over)
                if (!r->contains(x, y)) {
                    r->setMouseOver(false);
                    left.push_back(r);
                }
        } else if (isType(type, core, "rollOut")) {
            // Leaving the line leaves all regions whatever the point says; a rollOut that came
            // from another target changes nothing.
            if (event->target() == this)
                for (TextLineMirrorRegionObject* r : over) {
                    r->setMouseOver(false);
                    left.push_back(r);
                }
        } else if (!isType(type, core, "mouseOver") && !isType(type, core, "mouseOut")
                   && !isType(type, core, "rollOver")) {
            // Reached by the other mouse types, such as click. mouseOver, mouseOut and rollOver
            // are held back from the mirrors, which get crossings made per region instead.
            targets = hits;
        }
    }
    // The walk goes by region, so a mirror with two regions under the mouse is called twice unless
    // a listener stops the event.
    for (TextLineMirrorRegionObject* r : targets) {
        EventDispatcherObject* mirror = r->get_mirror();
        if (!mirror || !mirror->hasListenersFor(type, false))
            continue;
        mirror->invokeListeners(event, core, false);
        if (event->stopped())
            break;
    }
    // The flags were changed above, so crossings are sent even when a mirror stopped the event;
    // leaving comes before entering.
    for (TextLineMirrorRegionObject* r : left)
        sendCrossing(this, r, "mouseOut", x, y, core);
    for (TextLineMirrorRegionObject* r : entered)
        sendCrossing(this, r, "mouseOver", x, y, core);
}

} // namespace coreplayer
