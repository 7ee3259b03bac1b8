/*
 * Answers capability getters by looking up one member of a legacy object and converting it under a
 * strict type rule, so a value of another type gives the default instead of being coerced. The
 * lookup is repeated on each call and depends on the URL and version of the movie whose code is
 * running. The list of languages is rebuilt as a new script array, and the user agent takes its
 * language from that array's first entry.
 */
#include "player/system/script/CapabilitiesClass.h"

#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "legacy/objects/ScriptObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CapabilitiesIds.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <string>
#include <vector>

namespace qorex {

namespace {

using coreplayer::LegacyObject;
using legacy::ScriptAtom;

coreplayer::PlayerToplevel* playerToplevel(ClassClosure* cls)
{
    return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel());
}

// The member of the capabilities object of the running code's context
// (SecurityError 2000 without running movie code).
ScriptAtom capabilityMember(ClassClosure* cls, std::string_view name)
{
    coreplayer::PlayerToplevel* top = playerToplevel(cls);
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    coreplayer::PlayerOxmCore* core = top->playerCore();
    coreplayer::CorePlayer* player = core->corePlayer();
    // Without a player the context is null, and the legacy global is then picked by that null and
    // the movie's version.
    const coreplayer::SecurityContext* context =
        player ? coreplayer::securityOf(*player).securityContexts().contextForMovieURL(movie->url(), movie->version()) : nullptr;
    LegacyObject* capabilities = coreplayer::LegacyGlobalObjects::capabilitiesOf(core->legacyGlobalObject(context, movie->version()));
    return capabilities ? capabilities->getMember(name) : ScriptAtom();
}

String* newString(ClassClosure* cls, const std::string& utf8)
{
    return cls->core()->strings().newStringUTF8(utf8.data(), int32_t(utf8.size()));
}

} // namespace

bool CapabilitiesClass::getBooleanCapability(std::string_view name)
{
    const ScriptAtom value = capabilityMember(this, name);
    // The type test comes first, so a number 1 or a string "true" gives false.
    return value.isBoolean() && value.booleanValue();
}

String* CapabilitiesClass::getStringCapability(std::string_view name)
{
    const ScriptAtom value = capabilityMember(this, name);
    return value.isString() ? newString(this, std::string(value.stringValue())) : nullptr;
}

double CapabilitiesClass::getNumberCapability(std::string_view name)
{
    const ScriptAtom value = capabilityMember(this, name);
    return value.isNumber() ? value.numberValue() : 0;
}

OxmObject* CapabilitiesClass::getArrayCapability(std::string_view name)
{
    LegacyObject* array = capabilityMember(this, name).objectValue();
    if (!array || !array->isArray())
        return nullptr;
    // The texts first: the legacy objects must not be read while the
    // collector may run.
    const ScriptAtom lengthValue = array->getMember("length");
    // A missing or non-numeric length counts as 0, which yields an empty array, not null.
    const double length = lengthValue.isNumber() ? lengthValue.numberValue() : 0;
    std::vector<std::string> texts;
    // The double counter takes a fractional length as it is: 2.5 reads elements 0, 1 and 2.
    for (double i = 0; i < length; i += 1) {
        const ScriptAtom element = array->getMember(std::to_string(int64_t(i)));
        if (element.isString())
            texts.emplace_back(element.stringValue());
    }
    // Dropped elements leave no holes: "en", 7, "fr" becomes an array of two, with "fr" at index
    // 1.
    OxmObject* result = toplevel()->newArray(nullptr, 0);
    for (uint32_t i = 0; i < texts.size(); ++i)
        result->setUintProperty(i, newString(this, texts[i])->toAtom());
    return result;
}

uint32_t CapabilitiesClass::get__internal() { return doubleToUint32(getNumberCapability("_internal")); }

String* CapabilitiesClass::firstLanguage(coreplayer::PlayerToplevel* toplevel)
{
    // Going through the class object means this lookup, too, uses the context of the movie code
    // now running.
    auto* cls = static_cast<CapabilitiesClass*>(
        toplevel->playerClass(scriptblocks::player::classes::Capabilities::id));
    OxmObject* languages = cls->get_languages();
    if (!languages)
        return nullptr;
    Atom first = languages->getUintProperty(0);
    // An empty array has no string at index 0, so it ends in null just as a missing array does.
    return isStringAtom(first) ? atomPointer<String>(first) : nullptr;
}

std::string CapabilitiesClass::defaultUserAgent(coreplayer::PlayerToplevel* toplevel)
{
    String* language = firstLanguage(toplevel);
    if (!language)
        return coreplayer::defaultUserAgent({});
    // The converted bytes belong to this local, which must live until the std::string has been
    // built from them.
    StringUtf8Copy copy(language);
    return coreplayer::defaultUserAgent(std::string(copy.data(), size_t(copy.length())));
}

} // namespace qorex
