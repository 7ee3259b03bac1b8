/*
 * Names the running movie's sandbox and copies values across a sandbox bridge. Input arguments go
 * from this toplevel to that of the context object, and output arguments come back the other way.
 * Both copies return null when the context is not a real object.
 */
#include "player/host/system/SecurityClass.h"

#include "player/host/system/MovieSandbox.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "player/loading/bridge/SandboxBridge.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

// The limit itself is refused. Any count below it fits int32_t, so the cast for the argument block
// can't turn negative.
constexpr uint32_t kBridgeArgumentLimit = uint32_t(1) << 30;

// Null is tested apart from the object tag, because the callers go on to follow the pointer.
bool isBridgeContext(Atom context) { return isObjectAtom(context) && !isNullOrUndefinedAtom(context); }

} // namespace

String* SecurityClass::get_sandboxType()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    if (!movie)
        return nullptr;
    return CoreStrings::of(core()).newStringUTF8(coreplayer::movieSandbox(*top->playerCore(), *movie).name);
}

// The caller's toplevel is this class object's: code reaches only its own
// toplevel's Security.
OxmObject* SecurityClass::duplicateSandboxBridgeInputArguments(Atom context, OxmObject* args)
{
    if (!isBridgeContext(context) || !args || args->getLengthProperty() >= kBridgeArgumentLimit)
        return nullptr;
    const uint32_t count = args->getLengthProperty();
    // On the collector's scanned temporary stack: the copies replace the originals here.
    ArgumentBlock block(gc(), int32_t(count));
    Atom* values = block.argv();
    for (uint32_t i = 0; i < count; ++i)
        values[i] = args->getUintProperty(i);
    // The result array is made by this toplevel too, so the array and its copied elements belong
    // to the same side of the bridge.
    Toplevel* there = atomPointer<OxmObject>(context)->toplevel();
    coreplayer::SandboxBridge::duplicateValues(count, values, toplevel(), there, values);
    return there->newArray(values, count);
}

Atom SecurityClass::duplicateSandboxBridgeOutputArgument(Atom context, Atom arg)
{
    if (!isBridgeContext(context))
        return kNullObjectAtom;
    return coreplayer::SandboxBridge::duplicateValue(arg, atomPointer<OxmObject>(context)->toplevel(), toplevel());
}

} // namespace qorex
