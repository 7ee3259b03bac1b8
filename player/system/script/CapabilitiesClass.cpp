#include "player/system/script/CapabilitiesClass.h"

#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/legacy/LegacyObjects.h"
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
using coreplayer::LegacyValue;

coreplayer::PlayerToplevel* playerToplevel(ClassClosure* cls)
{
    return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel());
}

// The member of the capabilities object of the running code's context
// (SecurityError 2000 without running movie code).
LegacyValue capabilityMember(ClassClosure* cls, std::string_view name)
{
    coreplayer::PlayerToplevel* top = playerToplevel(cls);
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    coreplayer::LegacyGlobalObjects& globals = top->playerCore()->legacyGlobals(movie->version());
    LegacyObject* capabilities = globals.capabilities();
    return capabilities ? globals.legacy().getMember(capabilities, name) : LegacyValue();
}

String* newString(ClassClosure* cls, const std::string& utf8)
{
    return cls->core()->strings().newStringUTF8(utf8.data(), int32_t(utf8.size()));
}

} // namespace

bool CapabilitiesClass::getBooleanCapability(std::string_view name)
{
    LegacyValue value = capabilityMember(this, name);
    const bool* b = std::get_if<bool>(&value);
    return b && *b;
}

String* CapabilitiesClass::getStringCapability(std::string_view name)
{
    LegacyValue value = capabilityMember(this, name);
    const std::string* s = std::get_if<std::string>(&value);
    return s ? newString(this, *s) : nullptr;
}

double CapabilitiesClass::getNumberCapability(std::string_view name)
{
    LegacyValue value = capabilityMember(this, name);
    const double* d = std::get_if<double>(&value);
    return d ? *d : 0;
}

OxmObject* CapabilitiesClass::getArrayCapability(std::string_view name)
{
    LegacyValue value = capabilityMember(this, name);
    LegacyObject* const* array = std::get_if<LegacyObject*>(&value);
    if (!array || !(*array)->isArray())
        return nullptr;
    // The texts first: the legacy objects must not be read while the
    // collector may run.
    coreplayer::LegacyObjects& legacy =
        playerToplevel(this)->playerCore()->legacyGlobals(playerToplevel(this)->currentScriptPlayer()->version()).legacy();
    LegacyValue lengthValue = legacy.getMember(*array, "length");
    const double* length = std::get_if<double>(&lengthValue);
    std::vector<std::string> texts;
    for (double i = 0; length && i < *length; i += 1) {
        LegacyValue element = legacy.getMember(*array, std::to_string(int64_t(i)));
        if (const std::string* s = std::get_if<std::string>(&element))
            texts.push_back(*s);
    }
    OxmObject* result = toplevel()->newArray(nullptr, 0);
    for (uint32_t i = 0; i < texts.size(); ++i)
        result->setUintProperty(i, newString(this, texts[i])->toAtom());
    return result;
}

uint32_t CapabilitiesClass::get__internal() { return doubleToUint32(getNumberCapability("_internal")); }

String* CapabilitiesClass::firstLanguage(coreplayer::PlayerToplevel* toplevel)
{
    auto* cls = static_cast<CapabilitiesClass*>(
        toplevel->playerClass(scriptblocks::player::classes::Capabilities::id));
    OxmObject* languages = cls->get_languages();
    if (!languages)
        return nullptr;
    Atom first = languages->getUintProperty(0);
    return isStringAtom(first) ? atomPointer<String>(first) : nullptr;
}

std::string CapabilitiesClass::defaultUserAgent(coreplayer::PlayerToplevel* toplevel)
{
    String* language = firstLanguage(toplevel);
    if (!language)
        return coreplayer::defaultUserAgent({});
    StringUtf8Copy copy(language);
    return coreplayer::defaultUserAgent(std::string(copy.data(), size_t(copy.length())));
}

} // namespace qorex
