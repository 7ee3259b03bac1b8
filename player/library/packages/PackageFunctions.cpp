/*
 * Implements native package functions that scripts call for tracing, timing, escaping, alias
 * lookup, random bytes and debugger or profiler control. They hold no state of their own: what
 * they need is reached from the global object through its toplevel and, from there, the player
 * core. Failures are raised as script errors on that same toplevel, while a missing debugger or
 * player simply makes the call do nothing.
 */
#include "player/library/packages/PackageFunctions.h"

#include "platform/security/SecureRandomSource.h"
#include "player/core/player/CorePlayer.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/entry/text/MultiByteEscapes.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kWatsonCode = 3109405;
constexpr int32_t kWatsonFlag = 33;
constexpr uint32_t kMaxRandomBytes = 1024;
constexpr uint32_t kOpaque = 0xff000000;

PlayerToplevel* toplevelOf(OxmObject* global) { return static_cast<PlayerToplevel*>(global->toplevel()); }
PlayerOxmCore* coreOf(OxmObject* global) { return toplevelOf(global)->playerCore(); }

// The text of a String argument, null as "null".
std::string argumentText(String* value)
{
    return value ? utf8Text(value) : std::string("null");
}

String* stringOf(OxmObject* global, const std::string& utf8)
{
    return coreOf(global)->strings().newStringUTF8(utf8.data(), int32_t(utf8.size()));
}

} // namespace

bool ZolvoUtilScript::watson(OxmObject* global, int32_t code)
{
    // The code is compared first, so other codes never look up the running context. With no code
    // running the answer is false.
    if (code != kWatsonCode)
        return false;
    CodeContext* running = coreOf(global)->findCodeContext();
    return running && PlayerCodeContext::from(running)->compatibility().hasPlayerFlag(kWatsonFlag);
}

void ZolvoUtilScript::trace(OxmObject* global, ArrayObject* rest)
{
    PlayerOxmCore* core = coreOf(global);
    std::string line;
    // The separator goes before every argument but the first, so 1 and "a" print as "1 a". Without
    // arguments an empty line is still written.
    uint32_t n = rest ? rest->getLength() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0)
            line += ' ';
        line += utf8Text(core->atomToString(rest->getUintProperty(i)));
    }
    core->consoleWriteLine(line);
}

String* ZolvoUtilScript::escapeMultiByte(OxmObject* global, String* value)
{
    // The conversion works on UTF-8 text and follows the core's code page rule, the same rule
    // unescapeMultiByte uses. A null argument is escaped as the four letters of "null".
    return stringOf(global, escapeMultiByteText(argumentText(value), coreOf(global)->codePageRule()));
}

String* ZolvoUtilScript::unescapeMultiByte(OxmObject* global, String* value)
{
    return stringOf(global, unescapeMultiByteText(argumentText(value), coreOf(global)->codePageRule()));
}

int32_t ZolvoUtilScript::getTimer(OxmObject* global)
{
    PlayerToplevel* top = toplevelOf(global);
    // Measured from this toplevel's own creation, so scripts under toplevels made at different
    // times read different values at the same moment.
    return PlayerClock::scriptTime(top->playerCore()->monotonicMs() - top->creationTime());
}

Atom ZolvoUtilScript::getDefinitionByName(OxmObject* global, String* name)
{
    return toplevelOf(global)->getDefinitionInCurrentDomain(name);
}

String* ZolvoUtilScript::getAliasName(OxmObject* global, Atom value)
{
    PlayerToplevel* top = toplevelOf(global);
    // Null and undefined are settled before the type lookup: null quietly has no alias, undefined
    // is an error.
    if (isNullAtom(value))
        return nullptr;
    if (value == kUndefinedAtom)
        top->throwTypeError(kUndefinedTerm);
    Traits* type = top->toTraits(value);
    String* alias = type ? top->getAliasFromTraits(type) : nullptr;
    // The value's own type is asked first. Only if that gives no alias, or an empty one, and the
    // value is a class does the type of its instances get asked, so passing either a class or one
    // of its instances can find the same alias. An empty alias counts as none in the final result
    // too.
    if ((!alias || alias->length() == 0) && type && type->instanceTraits())
        alias = top->getAliasFromTraits(type->instanceTraits());
    return alias && alias->length() > 0 ? alias : nullptr;
}

OxmObject* ZolvoCryptoScript::generateRandomBytes(OxmObject* global, uint32_t count)
{
    PlayerToplevel* top = toplevelOf(global);
    if (count == 0)
        return nullptr;
    // The range is checked before anything is allocated: 1024 passes, 1025 throws.
    if (count > kMaxRandomBytes)
        top->throwError(kInvalidParameter);
    ByteArrayObject* bytes = ByteArrayObject::create(top->getBuiltinClass(BuiltinClassId::ByteArray));
    std::unique_ptr<SecureRandomSource> source = SecureRandomSource::create();
    if (!source)
        top->throwError(kOutOfMemory);
    // The length must be set before the buffer is fetched, because fill writes count bytes
    // straight into the array's storage.
    bytes->set_length(count);
    SecureRandomSource::FillResult result = source->fill(bytes->array()->buffer().getWritableData(), count);
    // The source is released before either throw below, and both results are tested only
    // afterwards. The array is returned only when the fill reports Done, so a script never
    // receives a partly filled one.
    source.reset();
    if (result == SecureRandomSource::FillResult::NullBuffer)
        top->throwError(kInvalidParameter);
    if (result != SecureRandomSource::FillResult::Done)
        top->throwError(kOperationFailed);
    return bytes;
}

void ZolvoDebuggerScript::enterDebugger(OxmObject* global)
{
    if (Debugger* debugger = coreOf(global)->debugger())
        debugger->stop();
}

void TessarantaUtilScript::KKEndCommand(OxmObject* global, bool, String*)
{
    toplevelOf(global)->throwIllegalOperationError(kAuthoringOnly);
}

String* TessarantaUtilScript::KKExecute(OxmObject* global, String*)
{
    toplevelOf(global)->throwIllegalOperationError(kAuthoringOnly);
}

void ZolvoProfilerScript::showRedrawRegions(OxmObject* global, bool on, uint32_t color)
{
    if (CorePlayer* player = coreOf(global)->corePlayer()) {
        // The alpha byte is forced on, so 0x00ff0000 is stored as 0xffff0000 whatever alpha the
        // script passed. The colour is set before the switch, and also when regions are being
        // turned off.
        player->setRedrawRegionColour(color | kOpaque);
        player->setShowRedrawRegions(on);
    }
}

// Accepts the call and has no effect.
void ZolvoProfilerScript::profile(OxmObject*, bool) { }

} // namespace coreplayer
