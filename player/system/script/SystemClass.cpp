/*
 * Answers script's requests about the process and the player: memory and CPU figures, the
 * clipboard check, exit, collection requests, pausing and the IME object. Access differs by
 * method: some raise an error when the caller may not use them, while others quietly do nothing or
 * return 0. Those that depend on the caller look up the running movie's sandbox, and the debugging
 * ones ask whether the core has a debugger.
 */
#include "player/system/script/SystemClass.h"

#include "gc/collector/GC.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/core/player/CorePlayer.h"
#include "player/system/script/MemoryFigures.h"
#include "player/system/script/MovieSandbox.h"
#include "vm/builtins/xml/XMLObject.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/System.h"
#include "scriptblocks/player/ids/IMEIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/Script.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <cstdlib>

namespace qorex {

namespace {

coreplayer::PlayerOxmCore* playerCore(ClassClosure* cls)
{
    // The cast is unchecked, so the class object must belong to a player toplevel.
    return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel())->playerCore();
}

} // namespace

void SystemClass::setClipboard(String* text)
{
    // The order decides which outcome is seen: in a worker even null text passes silently, and
    // elsewhere null raises its TypeError before the movie's sandbox is considered.
    if (playerCore(this)->isWorkerCore())
        return;
    if (!text)
        toplevel()->throwTypeErrorWithName(coreplayer::kNullParameter, "text");
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    if (!movie || !coreplayer::movieSandbox(*playerCore(this), *movie).privileged)
        toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, coreplayer::kUserActionOnly);
    // No clipboard on this platform.
}

double SystemClass::get_totalMemoryNumber() { return coreplayer::PageHeapCounts::current().totalMemoryBytes(); }

double SystemClass::get_freeMemory() { return coreplayer::PageHeapCounts::current().freeMemoryBytes(); }

double SystemClass::get_privateMemory() { return coreplayer::residentMemoryBytes(); }

bool SystemClass::get_useCodePage() { return playerCore(this)->useCodePage(); }

void SystemClass::set_useCodePage(bool value) { playerCore(this)->setUseCodePage(value); }

String* SystemClass::get_vmVersion() { return core()->strings().newStringUTF8("2.1 sec vortel"); }

void SystemClass::exit(uint32_t code)
{
    if (!std::getenv("ZOLVO_ENABLE_EXIT"))
        toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kExitUnavailable);
    // Reached only when the variable is present, since the throw above leaves the method.
    // std::exit runs the registered exit handlers and static destructors but does not unwind the
    // stack, so local objects of the callers are not destroyed.
    std::exit(int(code));
}

void SystemClass::pauseForGCIfCollectionImminent(double imminence)
{
    // NaN is replaced before the call because every ordered comparison with it is false, so a
    // range clamp could let it through.
    gc()->collectIfImminent(std::isnan(imminence) ? 0.75 : imminence);
}

double SystemClass::get_processCPUUsage()
{
    coreplayer::CorePlayer* player = playerCore(this)->corePlayer();
    // A refused caller gets 0 and no error, so script cannot tell a refusal from a process that
    // has used no CPU time.
    if (!player || !player->isRootFromVendorHost())
        return 0;
    return coreplayer::processCpuSecondsPerProcessor();
}

void SystemClass::requestCollection()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    // The debugger test comes first, so with one attached no movie is needed. A request that is
    // not allowed is ignored without an error, also when no movie is running.
    bool allowed = core()->debugger() || (movie && coreplayer::movieSandbox(*playerCore(this), *movie).application);
    if (allowed)
        gc()->requestCollection();
}

void SystemClass::pause()
{
    coreplayer::CorePlayer* player = playerCore(this)->corePlayer();
    if (core()->debugger() && player)
        player->pause();
}

void SystemClass::resume()
{
    coreplayer::CorePlayer* player = playerCore(this)->corePlayer();
    if (core()->debugger() && player)
        player->resume();
}

void SystemClass::disposeXML(OxmObject* node)
{
    // The null test comes before node->atom(), and dispose is called only when the conversion
    // yields an XML object.
    if (XMLObject* xml = node ? XMLObject::fromAtom(node->atom()) : nullptr)
        xml->dispose();
}

} // namespace qorex

namespace qorex::scriptblocks::player {

uint32_t SystemBodies::static_get_totalMemory(script::Env, SystemClass* self)
{
    // As uint: figures at or above 2^32 bytes read 0.
    double bytes = self->get_totalMemoryNumber();
    // The range test must precede the cast, because converting a double outside the range of
    // uint32_t is undefined. 4294967295 is returned as it is, while 4294967296, a fraction such as
    // 1536.5 and NaN all give 0. Larger figures are available through get_totalMemoryNumber, which
    // keeps the double.
    return bytes >= 0 && bytes <= 4294967295.0 && bytes == std::floor(bytes) ? uint32_t(bytes) : 0;
}

// The one IME object of the root player, made on first use; null in a
// worker's player.
OxmObject* SystemBodies::static_get_ime(script::Env env, SystemClass* self)
{
    if (playerCore(self)->isWorkerCore())
        return nullptr;
    if (OxmObject* ime = SystemStaticSlots::get_theIME(self))
        return ime;
    Atom cls = script::global(env, classes::IME::names::self);
    if (!isObjectAtom(cls) || isNullOrUndefinedAtom(cls))
        env.toplevel()->throwTypeError(kNullReference);
    OxmObject* ime = atomPointer<OxmObject>(script::construct(env, cls));
    // Stored only after construction has succeeded: if the constructor raises an error, the slot
    // stays empty and the next read tries again.
    SystemStaticSlots::set_theIME(self, ime);
    return ime;
}

} // namespace qorex::scriptblocks::player
