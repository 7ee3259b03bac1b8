// LoadedChild: its constructor logs "child constructed" and its parent,
// then listens for enterFrame on its parent (the Loader) and on the
// Loader's parent; each event heard logs "child heard <type> on <target>".
// It also calls setInterval(ticked, 1); ticked logs "child tick".

#include "scriptblocks/loadedchild/LoadedchildScriptBodies.h"
#include "scriptblocks/loadedchild/classes/LoadedChild.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::loadedchild {

namespace {

constinit script::Literal kParent {"parent"};

// The cast is unchecked and needs the player's core; the lines written here are what the run's
// expected text is compared with.
void log(script::Env env, const std::string& line) { static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line); }

}

// Runs when the object is already the Loader's child and the Loader itself has a parent. Both are
// needed, since addEventListener is called on each of them.
void LoadedChildBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom loader = script::getProperty(env, self->atom(), kParent);
    log(env, "child constructed, parent " + script::utf8Text(env, loader));
    // One function serves both targets, so heard has to name currentTarget to tell the Loader from
    // its parent.
    const Atom listener = script::getProperty(env, self->atom(), script::Literal {"heard"});
    const Atom enterFrame = script::toAtom(env, env.core()->strings().newStringUTF8("enterFrame"));
    script::callProperty(env, loader, script::Literal {"addEventListener"}, {enterFrame, listener});
    script::callProperty(env, script::getProperty(env, loader, kParent), script::Literal {"addEventListener"}, {enterFrame, listener});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // setInterval is a package function, not a method, so it is looked up by its qualified name
    // and called with a null receiver. Its id is not kept: the interval goes on until the content
    // is unloaded.
    const Atom setInterval = top->getDefinitionInCurrentDomain(env.core()->strings().newStringUTF8("zolvo.utils.setInterval"));
    script::callFunction(env, setInterval, kNullObjectAtom,
                         {script::getProperty(env, self->atom(), script::Literal {"ticked"}), script::toAtom(env, 1.0)});
}

void LoadedChildBodies::ticked(script::Env env, OxmObject*) { log(env, "child tick"); }

// Both values are read from the event at the time of the call, so one dispatch to the Loader and
// one to the root give two different lines.
void LoadedChildBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "child heard " + script::utf8Text(env, script::getProperty(env, event->atom(), script::Literal {"type"})) + " on " +
                 script::utf8Text(env, script::getProperty(env, event->atom(), script::Literal {"currentTarget"})));
}

} // namespace qorex::scriptblocks::loadedchild
