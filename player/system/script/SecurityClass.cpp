/*
 * Implements the script-visible sandbox queries and settings, the one SecurityDomain object of
 * each realm, and the value copies made for sandbox bridges. Most methods first find the running
 * movie's security context through callerContext, which raises an error when there is none, and
 * then ask or change that context. Domain grants, policy files and the sandbox type go further, as
 * a numbered command record run under the caller's context. The bridge copies need no running
 * movie: they work between this class object's toplevel and the toplevel of the context object
 * passed in.
 */
#include "player/system/script/SecurityClass.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/system/script/MovieSandbox.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringCopies.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/loading/bridge/SandboxBridge.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlText.h"

namespace qorex {

namespace {

// Equals 1073741824, which still fits in the int32_t that ArgumentBlock takes as its size; the
// length is tested against it before the conversion.
constexpr uint32_t kBridgeArgumentLimit = uint32_t(1) << 30;

// Both tests are needed because callers go on to use the atom as an OxmObject pointer and ask it
// for its toplevel.
bool isBridgeContext(Atom context) { return isObjectAtom(context) && !isNullOrUndefinedAtom(context); }

constexpr int32_t kApplicationSandboxFeature = 3207;
constexpr int32_t kOnlyStringArguments = 2052;
constexpr int32_t kExactSettingsLocked = 2054;
constexpr int32_t kDisableOXM1Refused = 2110;

// The player and the security context of the running movie's code; error
// 2000 without one.
coreplayer::SecurityContext* callerContext(coreplayer::PlayerToplevel* top, coreplayer::CorePlayer*& player)
{
    // 'player' is an output. The context is looked up only when there is a player, so a normal
    // return means that both are non-null, and callers use them without further checks.
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    player = corePlayerOf(top->playerCore());
    coreplayer::SecurityContext* context =
        movie && player ? securityOf(*player).securityContexts().contextForMovieURL(movie->url(), movie->version()) : nullptr;
    if (!context)
        top->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kNoSecurityContext);
    return context;
}

// Runs a legacy security command as the caller's context.
void runCommand(coreplayer::CorePlayer& player, coreplayer::SecurityContext* context,
    coreplayer::LegacySecurityCommand& record)
{
    // The scope object lives until this function returns, so the command runs entirely within the
    // caller's context.
    coreplayer::SecurityContextScope scope(securityOf(player), context);
    coreplayer::runLegacySecurityCommand(securityOf(player), record);
}

// Shared by allowDomain (command 0) and allowInsecureDomain (command 1). The command runs only
// after every value has been converted and accepted: if the third of three values raises an error,
// the first two are not granted either.
void grant(ClassClosure* self, ArrayObject* domains, int32_t command)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(self->toplevel());
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    if (context->getSandboxType() == coreplayer::SandboxType::Application)
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kApplicationSandboxFeature);
    // A null array counts as zero values and so fails the check for at least one, like an empty
    // call.
    uint32_t count = domains ? domains->getLength() : 0;
    top->checkArgumentCount(int32_t(count), 1);
    coreplayer::LegacySecurityCommand record;
    record.command = command;
    for (uint32_t i = 0; i < count; ++i) {
        std::string text = utf8Text(self->core()->atomToString(domains->getUintProperty(i)));
        if (command == 0 && text.find('\0') != std::string::npos)
            top->throwErrorOfClass(BuiltinClassId::SecurityError, kOnlyStringArguments);
        record.arguments.emplace_back(std::move(text));
    }
    runCommand(*player, context, record);
}

} // namespace

String* SecurityClass::get_sandboxType()
{
    // Outside movie code this returns null rather than raising an error, which is why it does its
    // own lookup instead of using callerContext.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    if (!movie)
        return nullptr;
    // With a player: the legacy command of the caller's context.
    coreplayer::CorePlayer* player = corePlayerOf(top->playerCore());
    if (coreplayer::SecurityContext* context =
            player ? securityOf(*player).securityContexts().contextForMovieURL(movie->url(), movie->version()) : nullptr) {
        coreplayer::LegacySecurityCommand record;
        record.command = 5;
        runCommand(*player, context, record);
        // The command answers through the same record it was given, and stringResult is read only
        // when resultKind says that a string was stored.
        if (record.resultKind != coreplayer::LegacySecurityCommand::ResultKind::String)
            return nullptr;
        return CoreStrings::of(core()).newStringUTF8(record.stringResult.c_str());
    }
    // Reached without a player or when the table has no context for the movie; the name is then
    // worked out from the movie itself.
    return CoreStrings::of(core()).newStringUTF8(coreplayer::movieSandbox(*top->playerCore(), *movie).name);
}

void SecurityClass::allowDomain(ArrayObject* domains) { grant(this, domains, 0); }

void SecurityClass::allowInsecureDomain(ArrayObject* domains) { grant(this, domains, 1); }

void SecurityClass::loadPolicyFile(String* url)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    // The null test comes before the context lookup, so a null URL raises the argument error even
    // when no movie code is running.
    if (!url)
        top->throwNullArgumentError("url");
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    coreplayer::LegacySecurityCommand record;
    record.command = 2;
    record.arguments.emplace_back(utf8Text(url));
    runCommand(*player, context, record);
}

bool SecurityClass::get_exactSettings()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = nullptr;
    return callerContext(top, player)->getExactSettings();
}

void SecurityClass::set_exactSettings(bool value)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    // The context itself decides whether the value may still change and answers false when it may
    // not; that answer becomes the script error.
    if (!context->setExactSettings(value))
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kExactSettingsLocked);
}

bool SecurityClass::get_disableOXM1Loading()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = corePlayerOf(top->playerCore());
    if (!player)
        return false;
    // The administrator's setting has three outcomes: 0 leaves the decision to the player's flag,
    // 1 gives true, and any other value gives false. With a setting of 2, for example, the result
    // is false even if script has set the flag to true.
    int32_t admin = globalsOf(*player).settings().disableOXM1Loading;
    if (admin != 0)
        return admin == 1;
    return securityOf(*player).oxm1LoadingDisabled();
}

void SecurityClass::set_disableOXM1Loading(bool value)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    // The flag belongs to the whole player and not to one movie, so the root movie's context is
    // checked as well as the caller's. A missing root is refused before it is used.
    coreplayer::SecurityContext* root = securityOf(*player).rootSecurityContext();
    if (!root || !context->canAccessRootContent() || !root->tv3Content())
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kDisableOXM1Refused);
    securityOf(*player).setOxm1LoadingDisabled(value);
}

String* SecurityClass::get_pageDomain()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    // Starts as 1, a failure value, so the page counts as found only when the lookup sets the
    // status to 0 and also supplies a context.
    int status = 1;
    coreplayer::SecurityContext* page = nullptr;
    securityOf(*player).securityContextForURL(status, page, false);
    if (status != 0 || !page)
        return nullptr;
    const std::string& pageURL = page->getRealURL();
    // Only equality matters: two https URLs or two others pass, while an https page with an http
    // caller, or the reverse, gives null.
    bool pageHttps = coreplayer::startsWithNoCase(pageURL, "https:");
    if (pageHttps != coreplayer::startsWithNoCase(context->getRealURL(), "https:"))
        return nullptr;
    coreplayer::UrlResolution origin;
    if (!coreplayer::UrlResolution(pageURL).getOrigin(origin))
        return nullptr;
    // The result always ends in a slash: an origin ending in "host:8080" becomes "host:8080/", and
    // one that already ends in a slash is left as it is.
    std::string text = origin.url();
    if (text.empty() || text.back() != '/')
        text += '/';
    return CoreStrings::of(core()).newStringUTF8(text.c_str());
}

SecurityDomainObject* SecurityDomainClass::get_currentDomain()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = nullptr;
    coreplayer::SecurityContext* context = callerContext(top, player);
    coreplayer::SecurityDomain* realm = context->getSecurityDomain(0);
    if (!realm)
        return nullptr;
    // Later reads leave here, so the construction below runs only while the realm holds no object.
    if (void* existing = realm->scriptSecurityDomain())
        return static_cast<SecurityDomainObject*>(existing);
    // The one construction the realm allows: script's own "new" is refused.
    realm->scriptSecurityDomainAllowed = true;
    // The array holds just the receiver; the count of 0 passed with it means that the constructor
    // gets no arguments.
    Atom receiver[1] = { kUndefinedAtom };
    Atom made = constructWith(&script::createInstance<SecurityDomainObject>, 0, receiver);
    auto* object = atomPointer<SecurityDomainObject>(made);
    realm->scriptSecurityDomainAllowed = false;
    // Linked both ways: the realm keeps the object for the early return above, and the object can
    // lead native code back to its realm.
    realm->setScriptSecurityDomain(object);
    object->setRealm(realm);
    return object;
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
    // The values go from this toplevel to the one 'context' belongs to, and the new array is made
    // there too, so the function called across the bridge receives an array of its own side. The
    // same block serves as source and destination of the copy.
    Toplevel* there = atomPointer<OxmObject>(context)->toplevel();
    coreplayer::SandboxBridge::duplicateValues(count, values, toplevel(), there, values);
    return there->newArray(values, count);
}

Atom SecurityClass::duplicateSandboxBridgeOutputArgument(Atom context, Atom arg)
{
    if (!isBridgeContext(context))
        return kNullObjectAtom;
    // The opposite direction to the input copy: 'context' names the side the value comes from, and
    // this class object's toplevel is where it goes.
    return coreplayer::SandboxBridge::duplicateValue(arg, atomPointer<OxmObject>(context)->toplevel(), toplevel());
}

} // namespace qorex
