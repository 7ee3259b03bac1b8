#include "player/host/system/SecurityClass.h"

#include "player/host/system/MovieSandbox.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <vector>

namespace qorex {

namespace {

constexpr uint32_t kBridgeArgumentLimit = uint32_t(1) << 30;

bool isBridgeContext(Atom context) { return isObjectAtom(context) && !isNullOrUndefinedAtom(context); }

} // namespace

String* SecurityClass::get_sandboxType()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    if (!movie)
        return nullptr;
    return core()->newStringUTF8(coreplayer::movieSandbox(*top->playerCore(), *movie).name);
}

OxmObject* SecurityClass::duplicateSandboxBridgeInputArguments(Atom context, OxmObject* args)
{
    if (!isBridgeContext(context) || !args || args->getLengthProperty() >= kBridgeArgumentLimit)
        return nullptr;
    // The elements stay reachable through 'args' while the copy is made.
    std::vector<Atom> values(args->getLengthProperty());
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = args->getUintProperty(i);
    return toplevel()->newArray(values.data(), uint32_t(values.size()));
}

Atom SecurityClass::duplicateSandboxBridgeOutputArgument(Atom context, Atom arg)
{
    return isBridgeContext(context) ? arg : kNullObjectAtom;
}

} // namespace qorex
