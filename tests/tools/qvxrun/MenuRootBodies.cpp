// MenuRoot: a Sprite "box" holding a Shape "dot", the box's context menu
// shown by a "contextMenu" event, and context-menu items chosen as if that
// menu had been opened over a node. Logs
// "<type> mouseTarget=<name> owner=<name>" for each event an item hears
// and "<case>: <answer>" for each choice.

#include "scriptblocks/cliptest/classes/MenuRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/display/script/objects/DisplayObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/display/script/contextmenu/MenuItemSelect.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "scriptblocks/player/ids/ContextMenuIds.h"
#include "scriptblocks/player/ids/ContextMenuItemIds.h"
#include "scriptblocks/player/ids/MouseEventIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;
namespace ids = scriptblocks::player::classes;

constinit script::Literal kType {"type"};
constinit script::Literal kMouseTarget {"mouseTarget"};
constinit script::Literal kContextMenuOwner {"contextMenuOwner"};
constinit script::Literal kContextMenu {"contextMenu"};
constinit script::Literal kDispatchEvent {"dispatchEvent"};

// The atom must hold a display object, as it is cast without a check for null; a choice over
// nothing passes nullptr itself instead of calling this.
coreplayer::SObject* nodeOf(Atom object) { return coreplayer::DisplayObject::cast(atomPointer<OxmObject>(object))->node(); }

coreplayer::EventDispatcherObject* dispatcherOf(Atom object)
{
    return coreplayer::EventDispatcherObject::asDispatcher(atomPointer<OxmObject>(object));
}

} // namespace

// The order of the choices matters: the first must come before the "contextMenu" event, while no
// owner is recorded, and the later ones depend on the owner that event leaves behind.
void MenuRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    Atom box = square(env, me, "box", 10, 10, 20);
    // A Shape is not interactive, so a menu opened over it must name its parent as the mouse
    // target. With its own name set, a wrong answer would show as "dot" in the log.
    Atom dot = newOf(env, ids::Shape::id);
    script::setProperty(env, dot, kName, str(env, "dot"));
    script::callProperty(env, box, kAddChild, {dot});
    Atom copy = newOf(env, ids::ContextMenuItem::id, {str(env, "Copy")});
    Atom heard = script::getProperty(env, me, classes::MenuRoot::names::heard);
    // One handler hears both events; the type it logs tells them apart and shows that "select"
    // comes first.
    listen(env, copy, "select", heard);
    listen(env, copy, "menuItemSelect", heard);
    // The listeners run inside selectContextMenuItem, so their lines stand before the label's line
    // in the log.
    auto choose = [&](const char* label, Atom item, coreplayer::SObject* over) {
        const bool prevented = coreplayer::selectContextMenuItem(dispatcherOf(item), over);
        log(env, std::string(label) + ": " + (prevented ? "prevented" : "not prevented"));
    };
    choose("before any menu was shown", copy, nodeOf(dot));
    // The box's menu, shown once: its listener records the box as the owner.
    script::setProperty(env, box, kContextMenu, newOf(env, ids::ContextMenu::id));
    // This dispatch is what turns owner=null in the choice above into owner=box in those below.
    script::callProperty(env, box, kDispatchEvent,
                         {newOf(env, ids::MouseEvent::id, {str(env, "contextMenu"), kTrueAtom, kFalseAtom})});
    choose("over the dot", copy, nodeOf(dot));
    choose("over the box", copy, nodeOf(box));
    // Without a node the mouse target is null, yet the owner stays the box: it comes from the menu
    // last shown, not from what lies under the choice.
    choose("over nothing", copy, nullptr);

    // Nobody listens: nothing is dispatched.
    choose("unheard", newOf(env, ids::ContextMenuItem::id, {str(env, "Paste")}), nodeOf(dot));

    // A separate item that listens for "menuItemSelect" alone, so neither a "select" line nor the
    // other handler's output mixes with the failure.
    Atom failing = newOf(env, ids::ContextMenuItem::id, {str(env, "Cut")});
    listen(env, failing, "menuItemSelect", script::getProperty(env, me, classes::MenuRoot::names::fails));
    // The listener's error does not leave this call: the test finds the TypeError reported and
    // then "a failing listener: not prevented".
    choose("a failing listener", failing, nodeOf(dot));
}

void MenuRootBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    const Atom e = event->atom();
    std::string line = text(env, script::getProperty(env, e, kType));
    // The target and owner are read for this type only, so a "select" line is the bare type.
    if (line == "menuItemSelect")
        line += " mouseTarget=" + nameOf(env, script::getProperty(env, e, kMouseTarget)) +
                " owner=" + nameOf(env, script::getProperty(env, e, kContextMenuOwner));
    log(env, line);
}

void MenuRootBodies::fails(script::Env env, OxmObject*, OxmObject*)
{
    // Logged before the throw, which leaves the method, to prove that the listener was reached.
    log(env, "menuItemSelect throws");
    env.toplevel()->throwTypeError(1009);
}

} // namespace qorex::scriptblocks::cliptest
