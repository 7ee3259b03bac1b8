/*
 * Joins a legacy peer object to a group core and afterwards passes the peer's calls on to that
 * core. The join validates its arguments, obtains the core from the binder and stores it on the
 * peer as an unowned pointer; later calls find it there by kind. Arguments and answers are
 * converted between the two script engines through the bridge of the core's script object, so a
 * core without one does nothing.
 */
#include "net/script/connections/LegacyNetGroupClass.h"

#include "legacy/natives/SystemObjects.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "legacy/script/OxmValueConversion.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetGroupCore.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using namespace qorex;

NetGroupScriptCore* LegacyNetGroupClass::coreOf(const ScriptObject* object)
{
    return object ? static_cast<NetGroupScriptCore*>(object->nativePayloadOf(kGroupKind)) : nullptr;
}

void LegacyNetGroupClass::releaseCore(ScriptObject* object, const NetGroupScriptCore* core)
{
    // The comparison leaves the peer alone when it holds another core than the one going away.
    if (object && core && coreOf(object) == core)
        object->setNative(ScriptObject::kPlainKind, nullptr);
}

void LegacyNetGroupClass::call(legacy::NativeCall& call)
{
    if (call.id == int32_t(NetGroupCore::kJoin) && call.args.size() >= 2) {
        join(call);
        return;
    }
    if (NetGroupScriptCore* core = coreOf(call.thisObject))
        command(call, *core);
}

void LegacyNetGroupClass::join(legacy::NativeCall& call)
{
    auto* binder = static_cast<GroupBinder*>(call.bridged);
    ScriptObject* peer = call.arg(0).objectValue();
    const ScriptObject* connection = call.arg(1).objectValue();
    // A peer that already has a core is refused, so a second join on it cannot replace the first
    // group.
    if (!binder || !peer || coreOf(peer) || !(peer->kind() == kGroupKind || peer->isPlainObject()))
        return;
    // The connection must be of the kind itself; its prototypes are not searched.
    if (!connection || connection->kind() != legacy::SystemObjects::kNetConnectionKind)
        return;
    // Asked for after the argument checks, so a refused join makes no core.
    NetGroupScriptCore* core = binder->bindGroup();
    NetGroupObject* object = core ? core->scriptObject() : nullptr;
    if (!object)
        return;
    // Set before the command runs, so the peer already counts as a group during the join.
    peer->setNative(kGroupKind, core);
    Toplevel* top = object->toplevel();
    ArgumentBlock block(top->core()->gc(), 2);
    // The first slot of the block is skipped; the values handed to handleCommand start at the
    // second.
    Atom* args = block.argv() + 1;
    args[0] = kUndefinedAtom;
    args[1] = call.arg(2).isString() ? legacy::convertScriptAtomToOxmAtom(object->valueBridge(), call.arg(2)) : kNullObjectAtom;
    core->handleCommand(top, NetGroupCore::kJoin, args, 2);
}

// The arguments cross back as VM values (a message the object wrapped is
// its own value again) and so does the answer.
void LegacyNetGroupClass::command(legacy::NativeCall& call, NetGroupScriptCore& core)
{
    NetGroupObject* object = core.scriptObject();
    if (!object)
        return;
    Toplevel* top = object->toplevel();
    const legacy::OxmBridge bridge = object->valueBridge();
    const auto count = uint32_t(call.args.size());
    ArgumentBlock block(top->core()->gc(), int32_t(count));
    Atom* args = block.argv() + 1;
    for (uint32_t i = 0; i < count; ++i) {
        // On success wrappedScriptValue has filled the slot itself, and conversion is the
        // fallback.
        if (!legacy::wrappedScriptValue(call.args[i], args[i]))
            args[i] = legacy::convertScriptAtomToOxmAtom(bridge, call.args[i]);
    }
    const Atom answer = core.handleCommand(top, uint32_t(call.id), args, count);
    call.result = legacy::convertOxmAtomToScriptAtom(bridge, answer);
}

} // namespace coreplayer
