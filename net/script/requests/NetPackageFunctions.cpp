#include "net/script/requests/NetPackageFunctions.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "net/script/requests/URLRequestNatives.h"

#include "gc/collector/GCPageHeader.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/streams/SendOnlyURLStream.h"
#include "player/core/url/UrlSchemes.h"
#include "player/core/url/UrlText.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/headers/CustomRequestHeaders.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestOperations.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// The scheme of calls into the hosting page's links, never fetched.
constexpr std::string_view kLinkTargetScheme = "vavezizuru:";
// The load flags of a send that carries custom headers.
constexpr uint32_t kSendWithHeaders = 6;

PlayerToplevel* toplevelOf(OxmObject* global) { return static_cast<PlayerToplevel*>(global->toplevel()); }

String* text(OxmCore* core, const std::string& s) { return core->strings().newStringUTF8(s.data(), int32_t(s.size())); }

// A SecurityError whose message takes up to five arguments (%1 to %5).
[[noreturn]] void raiseSecurityError(PlayerToplevel* top, int32_t id, const std::vector<std::string>& args)
{
    OxmCore* core = top->core();
    StringUtf8Copy pattern(core->getErrorMessage(id));
    const std::string_view t(pattern.data(), size_t(pattern.length()));
    std::string message;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%' || i + 1 == t.size() || t[i + 1] < '1' || t[i + 1] > '9') {
            message += t[i];
            continue;
        }
        const size_t n = size_t(t[++i] - '1');
        if (n < args.size())
            message += args[n];
    }
    ClassClosure* errorClass = top->getBuiltinClass(BuiltinClassId::SecurityError);
    Atom argv[3] = {errorClass->atom(), text(core, message)->toAtom(), core->intToAtom(id)};
    Atom error = errorClass->construct(2, argv);
    auto* object = isObjectAtom(error) ? dynamic_cast<ErrorObject*>(atomPointer<OxmObject>(error)) : nullptr;
    StackTrace* trace = object ? object->stackTrace() : core->newStackTrace();
    KKgc::GC* gc = KKgc::pageHeaderOf(errorClass)->gc;
    Exception* e = Exception::create(gc, error, trace);
    auto arg = [&](size_t n) { return n < args.size() ? text(core, args[n]) : nullptr; };
    e->recordError(gc, BuiltinClassId::SecurityError, id, arg(0), arg(1), arg(2));
    core->errors().throwException(e);
}

// TypeError 2007 naming "request" for null.
void checkRequest(PlayerToplevel* top, qorex::URLRequestObject* request)
{
    if (!request)
        top->throwNullArgumentError("request");
}

// IOError 2042 with a digest.
void refuseDigest(PlayerToplevel* top, qorex::URLRequestObject* request)
{
    if (request->hasDigest())
        top->throwIOError(kDigestUnsupported);
}

// SecurityError 3769 unless every custom header (and the content type) is simple.
void requireSimpleHeaders(PlayerToplevel* top, qorex::URLRequestObject* request)
{
    std::string contentType;
    const bool typed = request->contentType() != nullptr;
    if (typed) {
        StringUtf8Copy copy(request->contentType());
        contentType.assign(copy.data(), size_t(copy.length()));
    }
    if (!hasOnlySimpleHeaders(typed ? &contentType : nullptr, requestHeaderPairs(request)))
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kOnlySimpleHeaders);
}

// Custom headers, not just the content type line of the header text.
bool hasCustomHeaders(qorex::URLRequestObject* request) { return !requestHeaderPairs(request).empty(); }

// A body the player refuses to send without a policy check first.
bool needsPolicyCheck(qorex::URLRequestObject* request) { return isMultipartUpload(request, false); }

// Asks the policy check for 'context' reaching 'url'; 'decided' runs with its answer.
void afterPolicyCheck(CorePlayer& player, SecurityContext* context, const std::string& url, std::function<void(bool)> decided)
{
    const DomainMatch match = usesExactDomains(context) ? DomainMatch::Exact : DomainMatch::NonExact;
    auto check = std::make_unique<CrossDomainRequest>(securityOf(player).host(), context, securityContextURL(context), url, match,
                                                      [decided = std::move(decided)](CrossDomainRequest&, bool ok) { decided(ok); });
    securityOf(player).checkURLRequestSecurity(std::move(check));
}

} // namespace

void ZolvoNetScript::navigateToURL(OxmObject* global, qorex::URLRequestObject* request, String* window)
{
    PlayerToplevel* top = toplevelOf(global);
    OxmCore* core = top->core();
    // The request must be valid (no digest, simple headers), networking allowed and the URL present.
    const Caller caller = callerOf(top);
    CorePlayer& player = *caller.player;
    checkRequest(top, request);
    if (securityOf(player).allowNetworkingMode() != NetworkingMode::All)
        raiseSecurityError(top, kNetworkingRefused, {caller.url, "navigateToURL", securityOf(player).allowNetworkingName()});
    if (!request->url())
        top->throwNullArgumentError("url");
    StringUtf8Copy urlCopy(request->url());
    const std::string url(urlCopy.data(), size_t(urlCopy.length()));
    refuseDigest(top, request);
    requireSimpleHeaders(top, request);
    // The navigation security check, with the scheme check for allowed URLs.
    const bool policyCheck = needsPolicyCheck(request);
    const bool userAction = securityOf(player).handlingUserAction();
    const int kind = securityOf(player).classifyNavigationURL(url, caller.context, 5, policyCheck);
    SecurityViolation refusal = SecurityViolation(kind);
    if (kind == 1)
        refusal = securityOf(player).isNavigationSchemeAllowed(url, caller.context, userAction) ? SecurityViolation::None : SecurityViolation::Access;
    top->throwSecurityError(refusal, text(core, "navigateToURL"), text(core, caller.url), text(core, url));
    // The window (default "_blank"): link targets refused, script URLs and the same window need script access.
    std::string target = "_blank";
    if (window) {
        StringUtf8Copy copy(window);
        target.assign(copy.data(), size_t(copy.length()));
    }
    if (startsWithNoCase(url, kLinkTargetScheme))
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kLinkTargetProtocol, text(core, url));
    const bool scripting = isScriptURL(url);
    if (scripting || isSameWindowTarget(target)) {
        int status = 1;
        SecurityContext* page = nullptr;
        securityOf(player).securityContextForURL(status, page, false);
        const std::string pageURL = page ? securityContextURL(page) : "<unknown>";
        if (scripting && !securityOf(player).canScriptAccess(caller.context, false))
            raiseSecurityError(top, kScriptingURLRefused, {caller.url, pageURL, securityOf(player).allowScriptAccessName(), url});
        if (!scripting && !securityOf(player).canScriptAccess(caller.context, true))
            raiseSecurityError(top, kWindowRefused, {caller.url, target, pageURL, securityOf(player).allowScriptAccessName(), url});
    }
    // The queued request.
    auto record = std::make_unique<URLRequest>(securityOf(player));
    record->url = effectiveURL(request);
    record->setTarget(target);
    std::vector<uint8_t> body;
    if (isPost(request) && requestBody(request, body))
        record->setPostData(body.data(), body.size());
    const RequestHeaderText headers = requestHeaderText(request);
    if (headers.present && !headers.text.empty())
        record->setHeaders(headers.text);
    const bool customHeaders = hasCustomHeaders(request);
    record->securityContext = caller.context;
    record->userInitiated = userAction;
    record->privileged = securityOf(player).isPrivilegedContext(caller.context);
    // Custom headers or a policy check queue it once the policy files allow it.
    if (customHeaders || policyCheck) {
        auto held = std::make_shared<std::unique_ptr<URLRequest>>(std::move(record));
        CorePlayer* p = &player;
        afterPolicyCheck(player, caller.context, url, [p, held](bool allowed) {
            if (allowed)
                requestsOf(*p).queueURLRequest(held->release());
        });
        return;
    }
    if (!requestsOf(player).queueURLRequest(record.release()))
        top->throwErrorOfClass(BuiltinClassId::IOError, kNavigationFailed, text(core, url));
}

void ZolvoNetScript::sendToURL(OxmObject* global, qorex::URLRequestObject* request)
{
    PlayerToplevel* top = toplevelOf(global);
    OxmCore* core = top->core();
    // The request must be valid and its headers simple.
    checkRequest(top, request);
    refuseDigest(top, request);
    const Caller caller = callerOf(top);
    CorePlayer& player = *caller.player;
    const UrlResolution resolved = resolveRequestURL(request);
    const std::string url = resolved.url();
    requireSimpleHeaders(top, request);
    // The security check.
    const bool policyCheck = needsPolicyCheck(request);
    const int kind = securityOf(player).classifyNavigationURL(url, caller.context, 1, policyCheck);
    if (kind != 1)
        top->throwSecurityError(SecurityViolation(kind), text(core, "sendToURL"), text(core, caller.url), text(core, url));
    // The send waits in the player's URL stream queue, after the policy
    // check when one is needed; refused, it ends without a transfer.
    SendOnlyURLStreams& sends = requestsOf(player).sendStreams();
    SendOnlyURLStream& send = sends.make(caller.context);
    const bool withHeaders = hasCustomHeaders(request);
    try {
        loadURLRequest(send.provider(), request, 1, caller.context);
    } catch (...) {
        send.drop();
        throw;
    }
    if (withHeaders)
        send.provider().setLoadFlags(kSendWithHeaders);
    if (withHeaders || policyCheck) {
        CorePlayer* p = &player;
        const int32_t id = send.provider().id();
        afterPolicyCheck(player, caller.context, url, [p, id](bool allowed) {
            SendOnlyURLStream* waiting = requestsOf(*p).sendStreams().find(id);
            if (!waiting || waiting->finished())
                return;
            if (allowed)
                requestsOf(*p).enqueueProviderStream(&waiting->provider());
            else
                waiting->drop();
        });
        return;
    }
    requestsOf(player).enqueueProviderStream(&send.provider());
}

} // namespace coreplayer
