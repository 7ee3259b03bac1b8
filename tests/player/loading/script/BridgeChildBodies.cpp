// BridgeChild: its constructor publishes {label, echo, fail} as the
// childSandboxBridge of its Loader's contentLoaderInfo and calls greet on
// the loading movie's parentSandboxBridge. echo keeps and answers what it
// receives; fail keeps and throws a RangeError.

#include "scriptblocks/bridgechild/BridgechildScriptBodies.h"
#include "scriptblocks/bridgechild/classes/BridgeChild.h"

#include "player/events/bodies/EventBodySupport.h"
#include "tests/player/loading/script/BridgeBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::bridgechild {

namespace {

using namespace bridgesupport;

// Exchanges bridge objects between a loaded movie and its loader, logging each step to the
// console. The constructor publishes an object holding the instance's own echo and fail, then
// calls the parent's greet; echo and fail run when that object's functions are called. The slots
// door, received and thrown keep the exact values that crossed, so they can be compared by
// identity later.
constinit script::Literal kChildBridge {"childSandboxBridge"};

} // namespace

void BridgeChildBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // Needs parent to be set already while the constructor runs.
    const Atom info = script::getProperty(env, script::getProperty(env, self->atom(), script::Literal {"parent"}),
                                          script::Literal {"contentLoaderInfo"});
    // Names and values alternate in this list.
    const Atom door = script::newObject(env, {str(env, "label"), str(env, "child"),
                                              str(env, "echo"), script::getProperty(env, self->atom(), script::Literal {"echo"}),
                                              str(env, "fail"), script::getProperty(env, self->atom(), script::Literal {"fail"})});
    BridgeChildSlots::set_door(self, door);
    // attempt turns a raised error into text, so the constructor goes on whether or not the String
    // is refused.
    log(env, "child sets a String: " + attempt(env, [&] {
        script::setProperty(env, info, kChildBridge, str(env, "not an object"));
        return kUndefinedAtom;
    }));
    script::setProperty(env, info, kChildBridge, door);
    // Compares atoms, so true means the same object and not an equal copy.
    log(env, "child reads its own object back: " +
                 text(env, script::toAtom(env, script::getProperty(env, info, kChildBridge) == door)));
    const Atom parentDoor = script::getProperty(env, info, script::Literal {"parentSandboxBridge"});
    // Comes after the child's object is published, so the parent can already reach it during
    // greet.
    const Atom answer = script::callProperty(env, parentDoor, script::Literal {"greet"}, {str(env, "child")});
    log(env, "child got from the parent: " + text(env, answer));
}

Atom BridgeChildBodies::echo(script::Env env, OxmObject* self, Atom value)
{
    BridgeChildSlots::set_received(self, value);
    log(env, "child received an Array: " + text(env, script::toAtom(env, script::isType(env, value, BuiltinClassId::Array))) +
                 " [" + text(env, value) + "]");
    return value;
}

void BridgeChildBodies::fail(script::Env env, OxmObject* self)
{
    const Atom error = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::RangeError)->atom(), {str(env, "child failed")});
    // Stored before the throw, which leaves the function at once.
    BridgeChildSlots::set_thrown(self, error);
    script::throwValue(env, error);
}

} // namespace qorex::scriptblocks::bridgechild
