// The compiled halves of URLRequest and URLRequestDefaults: the method
// check, the header filter that turns a User-Agent header into the user
// agent, the redirected URL, the idle time-out's range, and the defaults'
// application-sandbox checks.

#include "player/vm/messages/PlayerErrorIds.h"
#include "net/script/requests/URLRequestNatives.h"
#include "scriptblocks/player/classes/Security.h"
#include "scriptblocks/player/classes/URLRequest.h"
#include "scriptblocks/player/classes/URLRequestDefaults.h"
#include "scriptblocks/player/classes/URLRequestHeader.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/requests/URLRequestOperations.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

#include <cctype>
#include <string>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kFilter {"filter"};
constinit script::Literal kUser {"user"};
constinit script::Literal kPassword {"pw"};
constinit script::Literal kReplace {"replace"};

using Defaults = URLRequestDefaultsStaticSlots;

std::string utf8(String* s)
{
    if (!s)
        return {};
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

Atom text(script::Env env, const std::string& s) { return script::toAtom(env, CoreStrings::of(env.core()).newStringUTF8(s.c_str(), int32_t(s.size()))); }

// Takes ASCII digits, letters and the marks ! # $ % & * + - . ^ _ and the backquote. Space,
// quotes, slash, colon and anything above z fall outside the ranges, so "GET" passes and "GET /"
// is refused at its space.
bool isMethodCharacter(char16_t c)
{
    return c == 0x21 || (c >= 0x23 && c <= 0x26) || c == 0x2A || c == 0x2B || c == 0x2D || c == 0x2E
        || (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x5E && c <= 0x7A);
}

// SecurityError 3205 unless the running code is in the application sandbox.
void checkApplicationSandbox(script::Env env)
{
    Atom security = script::global(env, classes::Security::names::self);
    if (!script::equals(env, script::getProperty(env, security, classes::Security::names::sandboxType),
                        script::getProperty(env, security, classes::Security::names::APPLICATION)))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kApplicationFeatureError);
}

bool startsWithHttp(const std::string& url) { return url.size() >= 7 && std::equal(url.begin(), url.begin() + 7, "http://", [](char a, char b) { return std::tolower(uint8_t(a)) == b; }); }

// Scheme, "://", authority and "/" of a web URL; empty for any other.
std::string origin(const coreplayer::UrlResolution& url)
{
    coreplayer::UrlResolution out;
    return url.getOrigin(out) ? out.url() : std::string();
}

}

// ---- URLRequest ----

void URLRequestBodies::instanceInit(script::Env env, URLRequestObject* self, String* url)
{
    eb::constructBase(env, self, {});
    if (url)
        self->set_url(url);
    script::setProperty(env, self->atom(), classes::URLRequest::names::requestHeaders, script::newArray(env));
}

// Characters are checked here, then URLRequestObject::setMethod applies the null and privilege
// rules. "P T" stops here at the space with an ArgumentError; "PUT" gets through and is then
// accepted for a privileged request and refused for others.
void URLRequestBodies::set_method(script::Env env, URLRequestObject* self, String* value)
{
    // The method check runs on the value's text, so null reads "null" and passes.
    String* checked = value ? value : CoreStrings::of(env.core()).internStringLatin1("null");
    // An empty method starts out invalid, so the loop is skipped and the error is thrown.
    bool valid = checked->length() > 0;
    for (int32_t i = 0; valid && i < checked->length(); ++i)
        valid = isMethodCharacter(checked->codeUnitAt(i));
    if (!valid)
        env.toplevel()->throwArgumentError(coreplayer::kInvalidParameter);
    // The original pointer goes on, not the "null" text, so that setMethod can still answer null
    // with its TypeError.
    self->setMethod(value);
}

void URLRequestBodies::set_requestHeaders(script::Env env, URLRequestObject* self, OxmObject* value)
{
    if (!value) {
        self->setRequestHeaders(nullptr);
        return;
    }
    // The script method filter is given filterRequestHeaders as its callback, and what it returns
    // is stored, so the request holds the filtered result instead of the caller's own array.
    Atom filter = script::getProperty(env, self->atom(), classes::URLRequest::names::filterRequestHeaders);
    Atom kept = script::callProperty(env, value->atom(), kFilter, {filter});
    self->setRequestHeaders(isNullOrUndefinedAtom(kept) ? nullptr : atomPointer<OxmObject>(kept));
}

// Callback for the filter call in set_requestHeaders: true keeps the entry, false drops it.
// Entries that are not URLRequestHeader objects, and headers with another name, are kept as they
// are.
bool URLRequestBodies::filterRequestHeaders(script::Env env, URLRequestObject* self, Atom item, int32_t, OxmObject*)
{
    ExceptionFrame frame(env.core());
    try {
        auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        Traits* headerType = top->playerClassTraits(classes::URLRequestHeader::id);
        if (!isObjectAtom(item) || isNullOrUndefinedAtom(item) || !env.toplevel()->toTraits(item)->isSubtypeOf(headerType))
            return true;
        auto* header = atomPointer<OxmObject>(item);
        String* name = URLRequestHeaderSlots::get_name(header);
        std::string lower = utf8(name);
        for (char& c : lower)
            c = char(std::tolower(uint8_t(c)));
        // The comparison ignores ASCII case, so "USER-AGENT" matches too. A null name became empty
        // text above and is kept.
        if (!name || lower != "user-agent")
            return true;
        String* agent = URLRequestHeaderSlots::get_value(header);
        // Set through the property, so the privilege check of set_userAgent applies. For an
        // unprivileged request it throws a SecurityError, and the catch below then keeps the
        // header in the array.
        script::setProperty(env, self->atom(), classes::URLRequest::names::userAgent,
                            script::toAtom(env, script::toString(env, agent ? agent->toAtom() : kNullStringAtom)));
        return false;
    } catch (const ScriptException&) {
        frame.beginCatch();
        return true;
    }
}

// Joins the place that source was answered from with the resource this request asks for. With
// wholeURL the response's directory takes the last segment of this request's URL; otherwise the
// response's origin takes this request's path. An optional replacement follows before the result
// is stored on this request.
void URLRequestBodies::useRedirectedURL(script::Env env, URLRequestObject* self, URLRequestObject* source, bool wholeURL,
                                        Atom pattern, String* replace)
{
    // Tested before source, so a request without a URL is refused even when the call would just
    // clear the redirection.
    if (!self->url())
        env.toplevel()->throwNullArgumentError("url");
    if (!source) {
        self->setRedirectedURL({});
        return;
    }
    if (source->responseURL().empty())
        env.toplevel()->throwError(coreplayer::kIllegalOperation);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    const coreplayer::UrlResolution response = coreplayer::resolveForCaller(top, source->responseURL());
    const coreplayer::UrlResolution target = coreplayer::resolveRequestURL(self);
    const std::string& r = response.url();
    const std::string& t = target.url();
    std::string s;
    if (wholeURL) {
        const size_t queryAt = r.find_first_of("?#");
        const size_t slash = r.rfind('/', queryAt == std::string::npos ? std::string::npos : queryAt);
        // A response without a path ("https://host?q") keeps its host: the
        // last "/" is then one of the scheme's, and cutting there would
        // drop the host.
        const size_t authority = r.find("://");
        if (authority != std::string::npos && slash != std::string::npos && slash <= authority + 2)
            s = r.substr(0, queryAt);
        else
            s = slash == std::string::npos ? r : r.substr(0, slash);
        const size_t lastSlash = t.rfind('/');
        if (lastSlash != std::string::npos)
            s += t.substr(lastSlash);
    } else {
        const std::string responseOrigin = origin(response);
        if (startsWithHttp(r) == startsWithHttp(t)) {
            s = responseOrigin;
        } else {
            const size_t prefix = startsWithHttp(r) ? 7 : (r.rfind("https://", 0) == 0 ? 8 : 0);
            s = (startsWithHttp(t) ? "http://" : "https://") + responseOrigin.substr(std::min(prefix, responseOrigin.size()));
        }
        // The closing slash is removed so that a path starting with one does not double it.
        if (!s.empty() && s.back() == '/')
            s.pop_back();
        s += target.path();
    }
    if (replace) {
        // The script's own replace runs on the text, so pattern is interpreted by its rules. A
        // null replace skips this step.
        Atom replaced = script::callProperty(env, text(env, s), kReplace, {pattern, script::toAtom(env, replace)});
        s = utf8(script::toString(env, replaced));
    }
    self->setRedirectedURL(std::move(s));
}

void URLRequestBodies::set_idleTimeout(script::Env env, URLRequestObject* self, double value)
{
    // The range is tested before _SetIdleTimeout checks the privilege, so a negative value gives a
    // RangeError even on an unprivileged request.
    if (value < 0)
        env.toplevel()->throwRangeError(coreplayer::kIndexOutOfBounds);
    self->_SetIdleTimeout(value);
}

bool URLRequestBodies::shouldFilterHTTPHeader(script::Env, URLRequestObject*, String*) { return false; }

// ---- URLRequestDefaults ----

void URLRequestDefaultsBodies::classInit(script::Env, URLRequestDefaultsClass* self)
{
    // static_setLoginCredentialsForHost writes into this object and static_get_userAgent falls
    // back on the text below, so both slots are filled when the class is set up.
    Defaults::set__loginCredentials(self, self->initLoginCredentials());
    Defaults::set__defaultUserAgent(self, self->initUA());
}

// Makes the getter and setter of one boolean default. Reading is checked as well as writing. The
// values apply to requests made afterwards, because the URLRequestObject constructor copies the
// slots and does not look at them again.
#define QX_DEFAULTS_BOOLEAN(name)                                                                      \
    bool URLRequestDefaultsBodies::static_get_##name(script::Env env, URLRequestDefaultsClass* self)   \
    {                                                                                                   \
        checkApplicationSandbox(env);                                                                   \
        return Defaults::get__##name(self);                                                             \
    }                                                                                                   \
    void URLRequestDefaultsBodies::static_set_##name(script::Env env, URLRequestDefaultsClass* self, bool value) \
    {                                                                                                   \
        checkApplicationSandbox(env);                                                                   \
        Defaults::set__##name(self, value);                                                             \
    }
QX_DEFAULTS_BOOLEAN(followRedirects)
QX_DEFAULTS_BOOLEAN(manageCookies)
QX_DEFAULTS_BOOLEAN(authenticate)
QX_DEFAULTS_BOOLEAN(useCache)
QX_DEFAULTS_BOOLEAN(cacheResponse)
#undef QX_DEFAULTS_BOOLEAN

double URLRequestDefaultsBodies::static_get_idleTimeout(script::Env env, URLRequestDefaultsClass* self)
{
    checkApplicationSandbox(env);
    return Defaults::get__idleTimeout(self);
}

void URLRequestDefaultsBodies::static_set_idleTimeout(script::Env env, URLRequestDefaultsClass* self, double value)
{
    checkApplicationSandbox(env);
    // Unlike on URLRequest, the access check comes before the range check, so code outside the
    // application sandbox gets the SecurityError whatever value it passes.
    if (value < 0)
        env.toplevel()->throwRangeError(coreplayer::kIndexOutOfBounds);
    Defaults::set__idleTimeout(self, value);
}

String* URLRequestDefaultsBodies::static_get_userAgent(script::Env env, URLRequestDefaultsClass* self)
{
    checkApplicationSandbox(env);
    String* agent = Defaults::get__userAgent(self);
    // Null and empty both count as not set and give the built-in user agent.
    return agent && agent->length() > 0 ? agent : Defaults::get__defaultUserAgent(self);
}

void URLRequestDefaultsBodies::static_set_userAgent(script::Env env, URLRequestDefaultsClass* self, String* value)
{
    checkApplicationSandbox(env);
    Defaults::set__userAgent(self, value);
}

void URLRequestDefaultsBodies::static_setLoginCredentialsForHost(script::Env env, URLRequestDefaultsClass* self,
                                                                 String* hostname, String* user, String* password)
{
    checkApplicationSandbox(env);
    Atom entry = script::newObject(env);
    script::setProperty(env, entry, kUser, script::toAtom(env, user));
    script::setProperty(env, entry, kPassword, script::toAtom(env, password));
    // The host name is the property key, so a later call for the same host replaces the whole
    // entry. A null name is filed under the text "null".
    env.toplevel()->setPublicProperty(Defaults::get__loginCredentials(self),
                                      CoreStrings::of(env.core()).internString(hostname ? hostname : CoreStrings::of(env.core()).internStringLatin1("null")), entry);
}

} // namespace qorex::scriptblocks::player
