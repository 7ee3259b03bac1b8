#include "net/script/requests/URLRequestOperations.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "net/script/requests/URLRequestNatives.h"
#include "scriptblocks/player/classes/URLRequestDefaults.h"
#include "scriptblocks/player/classes/URLRequestHeader.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/URLStreamProvider.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/vm/caller/CallerContext.h"
#include "player/core/urlvars/MultipartBody.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/headers/CustomRequestHeaders.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr size_t kMaxHeaderText = 8191;

PlayerToplevel* toplevelOf(OxmObject* object) { return static_cast<PlayerToplevel*>(object->toplevel()); }

std::string utf8(String* s) { return utf8Text(s); }

bool isInstance(Toplevel* top, Atom value, Traits* type)
{
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value) || !type)
        return false;
    Traits* traits = top->toTraits(value);
    return traits && traits->isSubtypeOf(type);
}

bool isBuiltin(Toplevel* top, Atom value, BuiltinClassId id)
{
    return isInstance(top, value, top->getBuiltinClass(id)->ivtable()->traits());
}

// XML and XMLList by their XML text, anything else by ToString.
std::string valueText(Toplevel* top, Atom value)
{
    if (isBuiltin(top, value, BuiltinClassId::XML) || isBuiltin(top, value, BuiltinClassId::XMLList))
        return utf8(top->core()->xmlText().toXMLString(value));
    return utf8(top->core()->atomToString(value));
}

bool isGet(const std::string& method) { return method == "GET" || method == "get"; }

}

ScriptMovie* runningMovie(PlayerToplevel* top)
{
    ExceptionFrame frame(top->core());
    try {
        return top->currentScriptPlayer();
    } catch (const ScriptException&) {
        frame.beginCatch();
        return nullptr;
    }
}

PlayerOxmCore* coreOf(PlayerToplevel* top) { return top->playerCore(); }

UrlResolution resolveForCaller(PlayerToplevel* top, const std::string& url)
{
    UrlResolution out;
    if (CorePlayer* player = corePlayerOf(top->playerCore())) {
        resolveURLOf(*player, out, url, callerSecurityContext(top));
        return out;
    }
    ScriptMovie* movie = runningMovie(top);
    const UrlResolution base(movie ? std::string_view(movie->url()) : std::string_view());
    out.set(url, &base);
    return out;
}

std::string effectiveURL(qorex::URLRequestObject* request)
{
    PlayerToplevel* top = toplevelOf(request);
    if (!request->url())
        top->throwNullArgumentError("url");
    std::string base = request->redirectedURL().empty() ? utf8(request->url()) : request->redirectedURL();
    const Atom data = request->data();
    if (isNullOrUndefinedAtom(data) || !isGet(request->methodText()))
        return base;
    if (base.find('?') == std::string::npos)
        base += '?';
    return base + valueText(top, data);
}

UrlResolution resolveRequestURL(qorex::URLRequestObject* request) { return resolveForCaller(toplevelOf(request), effectiveURL(request)); }

bool isPost(qorex::URLRequestObject* request)
{
    const std::string method = request->methodText();
    return !isNullOrUndefinedAtom(request->data()) && (method == "post" || method == "POST");
}

bool requestBody(qorex::URLRequestObject* request, std::vector<uint8_t>& body)
{
    body.clear();
    const Atom data = request->data();
    const std::string method = request->methodText();
    if (isNullOrUndefinedAtom(data) || (!request->privileged() && method != "post" && method != "POST"))
        return false;
    Toplevel* top = request->toplevel();
    if (isBuiltin(top, data, BuiltinClassId::ByteArray)) {
        const ByteArrayBuffer& buffer = atomPointer<ByteArrayObject>(data)->array()->buffer();
        body.assign(buffer.getData(), buffer.getData() + buffer.getLength());
        return true;
    }
    // Text is UTF-8, the system encoding of this platform.
    const std::string text = valueText(top, data);
    body.assign(text.begin(), text.end());
    return true;
}

std::vector<std::pair<std::string, std::string>> requestHeaderPairs(qorex::URLRequestObject* request)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    OxmObject* headers = request->requestHeaders();
    if (!headers)
        return pairs;
    PlayerToplevel* top = toplevelOf(request);
    Traits* headerType = top->playerClassTraits(scriptblocks::player::classes::URLRequestHeader::id);
    const uint32_t count = headers->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = headers->getUintProperty(i);
        if (!isInstance(top, item, headerType))
            continue;
        auto* header = atomPointer<OxmObject>(item);
        std::string name = utf8(top->core()->atomToString(scriptblocks::player::URLRequestHeaderSlots::get_name(header) ? scriptblocks::player::URLRequestHeaderSlots::get_name(header)->toAtom() : kNullStringAtom));
        String* value = scriptblocks::player::URLRequestHeaderSlots::get_value(header);
        std::string valueText = utf8(top->core()->atomToString(value ? value->toAtom() : kNullStringAtom));
        if (valueText.empty() && !name.empty())
            valueText = "\"\"";
        pairs.emplace_back(std::move(name), std::move(valueText));
    }
    return pairs;
}

RequestHeaderText requestHeaderText(qorex::URLRequestObject* request)
{
    RequestHeaderText out;
    if (!request->requestHeaders())
        return out;
    PlayerToplevel* top = toplevelOf(request);
    const auto pairs = requestHeaderPairs(request);
    const std::string contentType = utf8(request->contentType());
    // A privileged request asks its shouldFilterHTTPHeader hook; an error counts as false.
    std::function<bool(const std::string&)> filter;
    if (request->privileged()) {
        filter = [&](const std::string& name) {
            ExceptionFrame frame(top->core());
            try {
                OxmCore* core = top->core();
                String* text = core->strings().newStringUTF8(name.c_str(), int32_t(name.size()));
                const Multiname hook(core->namespaces().publicNamespaceSet(), core->strings().internStringLatin1("shouldFilterHTTPHeader"));
                Atom argv[2] = {request->atom(), text->toAtom()};
                return request->callProperty(hook, 1, argv) != kFalseAtom;
            } catch (const ScriptException&) {
                frame.beginCatch();
                return false;
            }
        };
    }
    CustomHeaderText built = buildCustomRequestHeaders(request->contentType() ? &contentType : nullptr, pairs, true, filter);
    if (!built.refused.empty())
        top->throwArgumentError(kRefusedHeader, top->core()->strings().newStringUTF8(built.refused.c_str(), int32_t(built.refused.size())));
    if (built.text.size() > kMaxHeaderText)
        top->throwArgumentError(kHeadersTooLong);
    out.present = true;
    out.text = std::move(built.text);
    out.contentTypeGiven = request->privileged() && built.contentTypeGiven;
    return out;
}

bool isMultipartUpload(qorex::URLRequestObject* request, bool anyType)
{
    if (!isPost(request) || (!anyType && !request->contentType()))
        return false;
    std::vector<uint8_t> body;
    ExceptionFrame frame(request->core());
    try {
        if (!requestBody(request, body))
            return false;
    } catch (const ScriptException&) {
        frame.beginCatch();
        return false;
    }
    const std::string type = utf8(request->contentType());
    return checkMultipartBody(type, std::string_view(reinterpret_cast<const char*>(body.data()), body.size())) != 0;
}

bool lookupHostCredentials(PlayerToplevel* top, const UrlResolution& url, std::string& user, std::string& password)
{
    user.clear();
    password.clear();
    ClassClosure* defaults = top->playerClass(scriptblocks::player::classes::URLRequestDefaults::id);
    const Atom table = scriptblocks::player::URLRequestDefaultsStaticSlots::get__loginCredentials(defaults);
    if (!isObjectAtom(table) || isNullOrUndefinedAtom(table) || url.getHost().empty())
        return false;
    OxmCore* core = top->core();
    auto entryFor = [&](const std::string& key) { return top->getPublicProperty(table, core->strings().internString(core->strings().newStringUTF8(key.c_str(), int32_t(key.size())))); };
    Atom entry = entryFor(url.getHost() + ":" + std::to_string(url.getPort()));
    if (!isObjectAtom(entry) && (url.getPort() == 80 || url.getPort() == 443))
        entry = entryFor(url.getHost());
    if (!isObjectAtom(entry) || isNullOrUndefinedAtom(entry))
        return false;
    const Atom u = top->getPublicProperty(entry, core->strings().internStringLatin1("user"));
    const Atom p = top->getPublicProperty(entry, core->strings().internStringLatin1("pw"));
    if (isStringAtom(u))
        user = utf8(atomPointer<String>(u));
    if (isStringAtom(p))
        password = utf8(atomPointer<String>(p));
    return true;
}

namespace {

// What loadURLRequest hands over, with what the stream keeps of it.
URLStreamRequest prepareRequest(qorex::URLRequestObject* request, int32_t checkKind, SecurityContext* context,
                                LoadedRequest& loaded)
{
    PlayerToplevel* top = toplevelOf(request);
    URLStreamRequest out;
    const RequestHeaderText headers = requestHeaderText(request);
    out.headerText = headers.text;
    out.forceContentType = headers.contentTypeGiven;
    loaded.headerNames = customHeaderNames(headers.text);
    out.method = request->methodText();
    out.userAgent = utf8(request->userAgent());
    std::vector<uint8_t> body;
    if (requestBody(request, body)) {
        out.hasBody = true;
        out.binaryBody = isBuiltin(top, request->data(), BuiltinClassId::ByteArray);
        out.body.assign(body.begin(), body.end());
    }
    const UrlResolution resolved = resolveRequestURL(request);
    UrlResolution again;
    if (CorePlayer* player = corePlayerOf(top->playerCore()))
        resolveURLOf(*player, again, resolved.url(), context);
    else
        again = resolved;
    loaded.urlText = again.url();
    loaded.hasDigest = request->hasDigest();
    out.url = resolved;
    if (checkKind != 0)
        out.security = UrlStreamSecurity {context, checkKind};
    out.securityVersion = context ? context->contentVersion() : 0;
    out.manageCookies = request->manageCookies();
    out.followRedirects = request->followRedirects();
    out.useCache = request->useCache();
    out.cacheResponse = request->cacheResponse();
    out.idleTimeoutMs = request->idleTimeout();
    out.authenticate = request->authenticate();
    out.privileged = request->privileged();
    std::string user, password;
    if (lookupHostCredentials(top, resolved, user, password) && !user.empty()) {
        out.authUser = std::move(user);
        out.authPassword = std::move(password);
    }
    return out;
}

} // namespace

LoadedRequest loadURLRequest(URLStreamProvider& provider, qorex::URLRequestObject* request, int32_t checkKind,
                             SecurityContext* context)
{
    LoadedRequest loaded;
    provider.setRequest(prepareRequest(request, checkKind, context, loaded));
    return loaded;
}

} // namespace coreplayer
