/*
 * Implements the state of a request object and the starting values of the defaults class. The
 * constructor decides once whether the request is privileged, from the code running at that
 * moment, and copies the transport defaults. Later script access to the transport options tests
 * that stored flag through checkPrivileged, and setMethod uses it to choose which methods it
 * accepts. Setters that can fail check first and store last, so a refused value leaves the old
 * state in place.
 */
#include "net/script/requests/URLRequestNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/classes/URLRequestDefaults.h"

#include "base/text/strings/CStringUtils.h"
#include "player/system/script/CapabilitiesClass.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/display/runner/ContentAccess.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdio>

namespace qorex {

namespace {

using DefaultsSlots = scriptblocks::player::URLRequestDefaultsStaticSlots;

constexpr size_t kDigestDigits = 64;

coreplayer::PlayerToplevel* playerToplevel(OxmObject* object)
{
    return static_cast<coreplayer::PlayerToplevel*>(object->toplevel());
}

// The running code may use "httpAll": application (or runtime) content.
bool callerIsPrivileged(coreplayer::PlayerToplevel* top)
{
    // Script errors raised while asking are caught and count as no privilege, so they do not make
    // the creation of a request fail.
    ExceptionFrame frame(top->core());
    try {
        coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
        if (!movie)
            return false;
        coreplayer::SecurityContext* context = coreplayer::movieSecurityContext(*top->playerCore(), *movie);
        // The answer has three forms: a null pointer inside the optional grants the permission, an
        // object inside it refuses, and an empty optional leaves the decision to the movie's own
        // sandbox.
        if (const std::optional<OxmObject*> answer = coreplayer::askAppServices(*top, context, "httpAll"))
            return !*answer;
        return coreplayer::movieSandbox(*top->playerCore(), *movie).application;
    } catch (const ScriptException&) {
        frame.beginCatch();
        return false;
    }
}

String* builtInUserAgent(coreplayer::PlayerToplevel* top)
{
    return top->core()->strings().newStringUTF8(CapabilitiesClass::defaultUserAgent(top).c_str());
}

// 0-15 for an ASCII hexadecimal digit, else -1.
int hexValue(char16_t c) { return c < 0x80 ? base::hexDigitValue(c) : -1; }


}

// ---- URLRequestDefaults ----

Atom URLRequestDefaultsClass::initLoginCredentials()
{
    ClassClosure* object = toplevel()->objectClass();
    // The argument count passed below is 0; the one slot in argv holds the receiver, not an
    // argument.
    Atom argv[1] = {object->atom()};
    return object->construct(0, argv);
}

String* URLRequestDefaultsClass::initUA() { return builtInUserAgent(playerToplevel(this)); }

// ---- URLRequest ----

URLRequestObject::URLRequestObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate)
{
    coreplayer::PlayerToplevel* top = playerToplevel(this);
    m_method = core()->strings().internStringLatin1("GET");
    m_privileged = callerIsPrivileged(top);
    // The statics themselves, without the sandbox check of their accessors.
    ClassClosure* defaults = top->playerClass(scriptblocks::player::classes::URLRequestDefaults::id);
    String* agent = DefaultsSlots::get__userAgent(defaults);
    m_userAgent = agent ? agent : DefaultsSlots::get__defaultUserAgent(defaults);
    m_useCache = DefaultsSlots::get__useCache(defaults);
    m_cacheResponse = DefaultsSlots::get__cacheResponse(defaults);
    m_idleTimeout = DefaultsSlots::get__idleTimeout(defaults);
    m_manageCookies = DefaultsSlots::get__manageCookies(defaults);
    m_followRedirects = DefaultsSlots::get__followRedirects(defaults);
    m_authenticate = DefaultsSlots::get__authenticate(defaults);
}

URLRequestObject::~URLRequestObject()
{
    m_url.clear();
    // m_data is a bare counted atom, so it is released by hand, while the pointer members do their
    // own counting.
    releaseAtomSlot(&m_data);
    m_contentType.clear();
    m_requestHeaders.clear();
    m_method.clear();
    m_userAgent.clear();
}

bool URLRequestObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // Each garbage-collected reference the object holds has to be marked, so a new String, object
    // or atom member needs a line here.
    gc->markPointer(m_url.get());
    gc->markAtom(m_data);
    gc->markPointer(m_contentType.get());
    gc->markPointer(m_requestHeaders.get());
    gc->markPointer(m_method.get());
    gc->markPointer(m_userAgent.get());
    return false;
}

void URLRequestObject::set_data(Atom value) { OxmCore::atomWriteBarrier(gc(), this, &m_data, value); }

void URLRequestObject::setMethod(String* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("method");
    String* interned = core()->strings().internString(value);
    StringUtf8Copy text(interned);
    const std::string_view name(text.data(), size_t(text.length()));
    // The match is exact: an unprivileged request may use "get" but not "Get", and "PUT" is
    // refused. name points into text, which has to outlive it.
    if (!m_privileged && name != "GET" && name != "get" && name != "POST" && name != "post")
        toplevel()->throwArgumentError(kNotAcceptedValue, core()->strings().internStringLatin1("method"));
    m_method = interned;
}

std::string URLRequestObject::methodText() const
{
    if (!m_method)
        return {};
    StringUtf8Copy text(m_method.get());
    return std::string(text.data(), size_t(text.length()));
}

String* URLRequestObject::get_digest()
{
    if (!m_hasDigest)
        return nullptr;
    char text[kDigestDigits + 1];
    // Byte i goes to offset 2 * i. Each write is two digits and a terminator, which the next write
    // covers; the last terminator lands at index 64, the reason for the extra char. A byte of 10
    // gives "0A".
    for (size_t i = 0; i < m_digest.size(); ++i)
        std::snprintf(text + 2 * i, 3, "%02X", m_digest[i]);
    return core()->strings().newStringUTF8(text, int32_t(kDigestDigits));
}

void URLRequestObject::set_digest(String* value)
{
    if (!value) {
        // The old bytes stay in m_digest; the flag alone decides whether there is a digest.
        m_hasDigest = false;
        return;
    }
    std::array<uint8_t, 32> parsed {};
    // With the length fixed at 64, the indices i and i + 1 below stay inside the string.
    if (size_t(value->length()) != kDigestDigits)
        toplevel()->throwArgumentError(coreplayer::kInvalidDigest);
    for (size_t i = 0; i < kDigestDigits; i += 2) {
        const int high = hexValue(value->codeUnitAt(int32_t(i))), low = hexValue(value->codeUnitAt(int32_t(i + 1)));
        if (high < 0 || low < 0)
            toplevel()->throwArgumentError(coreplayer::kInvalidDigest);
        // Two digits make one byte: "3f" gives high 3 and low 15, so 0x3F, and digits 62 and 63
        // fill parsed[31]. Parsing into a local keeps the old digest when a later digit is bad.
        parsed[i / 2] = uint8_t(high << 4 | low);
    }
    m_digest = parsed;
    m_hasDigest = true;
}

void URLRequestObject::checkPrivileged()
{
    // Tests the flag set at construction, not the code calling now, so the answer stays the same
    // for the life of the request.
    if (!m_privileged)
        toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kApplicationFeatureError);
}

bool URLRequestObject::get_followRedirects()
{
    // Reading is guarded as well as writing. The plain accessors, such as followRedirects(), read
    // the same members without this check.
    checkPrivileged();
    return m_followRedirects;
}

void URLRequestObject::set_followRedirects(bool value)
{
    checkPrivileged();
    m_followRedirects = value;
}

String* URLRequestObject::get_userAgent()
{
    checkPrivileged();
    return m_userAgent.get();
}

void URLRequestObject::set_userAgent(String* value)
{
    checkPrivileged();
    m_userAgent = value ? value : builtInUserAgent(playerToplevel(this));
}

bool URLRequestObject::get_useCache()
{
    checkPrivileged();
    return m_useCache;
}

void URLRequestObject::set_useCache(bool value)
{
    checkPrivileged();
    m_useCache = value;
}

bool URLRequestObject::get_cacheResponse()
{
    checkPrivileged();
    return m_cacheResponse;
}

void URLRequestObject::set_cacheResponse(bool value)
{
    checkPrivileged();
    m_cacheResponse = value;
}

bool URLRequestObject::get_manageCookies()
{
    checkPrivileged();
    return m_manageCookies;
}

void URLRequestObject::set_manageCookies(bool value)
{
    checkPrivileged();
    m_manageCookies = value;
}

bool URLRequestObject::get_authenticate()
{
    checkPrivileged();
    return m_authenticate;
}

void URLRequestObject::set_authenticate(bool value)
{
    checkPrivileged();
    m_authenticate = value;
}

double URLRequestObject::get_idleTimeout()
{
    checkPrivileged();
    return m_idleTimeout;
}

void URLRequestObject::_SetIdleTimeout(double value)
{
    // The sign is not tested here; URLRequestBodies::set_idleTimeout does that before calling.
    checkPrivileged();
    m_idleTimeout = value;
}

} // namespace qorex
