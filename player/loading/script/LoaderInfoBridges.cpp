// The sandbox bridges of a LoaderInfo: parentSandboxBridge, published by the
// loading movie for its content, and childSandboxBridge, published by the
// content for the loading movie. The code that sets one reads back its own
// object; any other movie's code reads a new bridge of its own toplevel.

#include "player/loading/script/LoaderNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/loading/bridge/SandboxBridgeObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The toplevel of the running code's domain.
Toplevel* codeToplevel(PlayerToplevel* top, PlayerCodeContext* code)
{
    Toplevel* domainTop = code->domainEnv() ? code->domainEnv()->toplevel() : nullptr;
    return domainTop ? domainTop : top;
}

} // namespace

Atom LoaderInfoObject::bridgeFor(const Bridge& bridge)
{
    if (isNullOrUndefinedAtom(bridge.door))
        return kNullObjectAtom;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerCodeContext* caller = top->currentCodeContext();
    if (caller->movie() == bridge.setter)
        return bridge.door;
    return SandboxBridgeObject::create(codeToplevel(top, caller), atomPointer<OxmObject>(bridge.door), bridge.toplevel)
        ->atom();
}

void LoaderInfoObject::setBridge(Bridge& bridge, Atom door, bool allowed, const char* property)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerCodeContext* code = top->currentCodeContext();
    ScriptMovie* caller = code->movie();
    if (!allowed) {
        String* url = caller ? core()->strings().newStringUTF8(caller->url().c_str()) : nullptr;
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kCannotSetProperty, url,
                               core()->strings().internConstantString(property));
    }
    if (isNullOrUndefinedAtom(door)) {
        clearBridge(bridge);
        return;
    }
    if (!isObjectAtom(door))
        top->throwArgumentError(kInvalidParameter);
    OxmCore::atomWriteBarrier(gc(), this, &bridge.door, door);
    bridge.setter = caller;
    KKgc::GC::writeBarrier(gc(), this, &bridge.toplevel, codeToplevel(top, code));
}

void LoaderInfoObject::clearBridge(Bridge& bridge)
{
    OxmCore::atomWriteBarrier(gc(), this, &bridge.door, kNullObjectAtom);
    bridge.setter = nullptr;
    KKgc::GC::writeBarrier(gc(), this, &bridge.toplevel, nullptr);
}

void LoaderInfoObject::set_parentSandboxBridge(Atom door)
{
    setBridge(m_parentBridge, door, m_loader.get() != nullptr, "parentSandboxBridge");
}

void LoaderInfoObject::set_childSandboxBridge(Atom door)
{
    setBridge(m_childBridge, door, m_loader.get() && m_loader->contentPlayer(), "childSandboxBridge");
}

} // namespace coreplayer
