// The URL request queue: queueing with its replacement rules, the drain
// once per tick, one request's processing and the permission completion.

#include "player/core/requests/PlayerRequests.h"

#include "base/fixedmath/FastRandom.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/core/movie/RootMovie.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/requests/LevelNames.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/RequestHost.h"
#include "player/core/streams/LoadTargets.h"
#include "player/core/streams/ObjectRefusal.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/streams/URLRequestParties.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/url/UrlSchemes.h"
#include "player/core/url/UrlText.h"
#include "player/core/urlvars/MultipartBody.h"

namespace coreplayer {

namespace {

// The bound is exclusive: 8191 bytes of header text are still queued, while 8192 drop the request.
constexpr size_t kMaxHeaderText = 8192;
constexpr std::string_view kVavezizuru = "vavezizuru:";

// Compares the whole flag word rather than testing bits, so a request that combines one of these
// values with another flag does not qualify and falls back to the content version's rule.
bool replacesByObjectWhateverTheVersion(uint32_t flags)
{
    using namespace URLRequestFlags;
    return flags == kReplaceObjectA || flags == kReplaceObjectB || flags == kReplaceObjectC;
}

// Deletes a detached list of requests without running them; null is an empty list. No queue may
// still point at the nodes when this is called.
void destroyChain(URLRequest* chain)
{
    while (chain) {
        // The link is read before the delete, since it lives inside the request being destroyed.
        URLRequest* next = chain->next;
        delete chain;
        chain = next;
    }
}

} // namespace

PlayerRequests::PlayerRequests(std::unique_ptr<RequestHost> host)
    : m_host(std::move(host))
{
}

PlayerRequests::~PlayerRequests() = default;

int32_t PlayerRequests::levelNumberFromName(std::string_view target, bool lenient) const
{
    // The qualified name is needed: inside the class the plain name finds this two-argument
    // member, which hides the free function. The root movie's version decides whether letter case
    // counts.
    return coreplayer::levelNumberFromName(target, lenient, versions::levelNamesKeepCase(m_host->rootMovie().version));
}

// The caller gives the request up whatever the result: 0 means it is already deleted, 1 that the
// queue holds it. Either way the caller must not delete it. The drop checks come first, so a
// refused request cannot push out one that is already waiting.
int PlayerRequests::queueURLRequest(URLRequest* request)
{
    // Oversized headers drop the request.
    if (request->hasHeaders() && request->headers().size() >= kMaxHeaderText) {
        delete request;
        return 0;
    }
    // So does a local file when local reads are off for the context.
    if (m_host->globals().settings().localFileReadDisable && !m_host->security().isPrivilegedContext(request->securityContext)) {
        // The URL is resolved just to learn whether it ends up as a file, because a relative URL
        // does not show that in its text. The request keeps its original URL.
        UrlResolution resolved;
        m_host->resolveURL(resolved, request->url, request->securityContext);
        if (resolved.isFile()) {
            delete request;
            return 0;
        }
    }
    URLRequestQueue& queue = m_requests;
    // A request for the same script object replaces the queued one.
    if (URLRequestObject* object = request->scriptObject()) {
        if (versions::replacesQueuedRequestOfObject(m_host->contentVersion()) || replacesByObjectWhateverTheVersion(request->flags)) {
            // When nothing is queued for this object, control falls through to the target rule and
            // then to the append, so a first request for an object is simply added.
            if (URLRequest* queued = queue.find([&](const URLRequest& r) { return r.scriptObject() == object; })) {
                queue.replace(queued, request);
                return 1;
            }
        }
    }
    // So does one for the same window target no movie answers.
    if (request->hasTarget() && !(request->securityContext && request->securityContext->boundToDisplayObject)
        && (versions::replacesQueuedRequestOfTarget(m_host->contentVersion()) || request->flags == URLRequestFlags::kReplaceTarget)) {
        // Just the found result matters here; the movie details are discarded. With no load
        // targets set, no movie can answer, so the name counts as a window's.
        LoadTargets::Movie movie;
        bool found = m_targets && m_targets->findMovieForTarget(request->target(), request->securityContext, movie);
        if (!found) {
            const std::string& target = request->target();
            // Names are compared exactly, including case, and the queued request's own flags and
            // context are not looked at. Of two requests for the window "news", the later takes
            // the place of the earlier, while "News" is queued separately.
            if (URLRequest* queued = queue.find([&](const URLRequest& r) { return r.hasTarget() && r.target() == target; })) {
                queue.replace(queued, request);
                return 1;
            }
        }
    }
    queue.append(request);
    return 1;
}

// Running a request can reach script, which may call this again before the outer loop is done. The
// queue's current pointer is therefore the shared record of what this drain has still to run: a
// nested call takes over the rest, and the outer loop then finds null and ends.
void PlayerRequests::DoURLRequests(bool dropAll)
{
    // A content abort drops everything.
    bool drop = dropAll || m_host->checkContentAborted();
    URLRequestQueue& queue = m_requests;
    // Requests left by a drain that this call interrupts.
    URLRequest* left = queue.current();
    // The leftovers are held by the local pointer from here on, so current must not keep pointing
    // at requests that may be destroyed just below.
    queue.setCurrent(nullptr);
    if (drop) {
        destroyChain(left);
        left = nullptr;
    }
    // Requests queued while draining wait for the next call.
    URLRequest* chain = queue.detachAll();
    if (left) {
        // Leftovers go ahead of newer requests, which keeps the queueing order: with A and B left
        // over and C queued since, the chain becomes A, B, C.
        URLRequest* tail = left;
        while (tail->next)
            tail = tail->next;
        tail->next = chain;
        chain = left;
        queue.setCurrent(chain);
    }
    while (URLRequest* request = queue.current()) {
        // Current moves on before the request runs, so a nested drain starts at the one after it
        // and cannot run or delete this one a second time.
        queue.setCurrent(request->next);
        // Unlinked, the request can be destroyed, or held for a permission, without reference to
        // the rest of the chain.
        request->next = nullptr;
        runURLRequestQueueEntry(request, drop);
    }
}

// Picks the context a request's permission is asked against and its load runs in. A script
// object's own context wins; otherwise it comes from the movie that the target names. Null means
// no movie or no context was found, and the caller then uses the requester's context.
SecurityContext* PlayerRequests::targetContextFor(URLRequest& request)
{
    if (URLRequestObject* object = request.scriptObject())
        return object->securityContext();
    LoadTargets::Movie movie;
    if (!m_targets || !m_targets->findMovieForTarget(request.target(), request.securityContext, movie))
        return nullptr;
    SecurityContext* target = movie.context;
    if (!target)
        return nullptr;
    // An override counts only when its domain differs from the target's; one from the same domain
    // leaves the target's context in force.
    bool overrides = request.contextOverride
        && !m_host->security().isSameURLDomain(request.contextOverride->identityURL(), target->identityURL(), true);
    if (!target->urlOnly && !overrides)
        return target;
    UrlResolution resolved;
    m_host->resolveURL(resolved, request.url, request.securityContext);
    // A URL without a host gives no domain to choose another context by, so the target's own
    // context stays.
    if (resolved.host().empty())
        return target;
    SecurityContext* candidate = request.contextOverride ? request.contextOverride : request.securityContext;
    // A candidate marked as not matched by identity cannot stand in for the target even though
    // both identity URLs are equal; the root context is used for that pair.
    if (candidate && candidate->notMatchedByIdentity && candidate->identityURL() == target->identityURL())
        return m_host->security().rootSecurityContext();
    return candidate;
}

bool PlayerRequests::unloadsTarget(const URLRequest& request, uint32_t flags) const
{
    // The target has to be something inside the player: either the flags mark it as a path or its
    // name gives a level, 0 included. An empty URL aimed at a browser window fails both tests and
    // is no unload. The flags are a parameter because processURLRequest may be given others than
    // the request's own.
    return request.url.empty() && request.hasTarget() && !request.scriptObject()
        && ((flags & URLRequestFlags::kStringTarget) || levelNumberFromName(request.target(), false) >= 0);
}

void PlayerRequests::runURLRequestQueueEntry(URLRequest* request, bool drop)
{
    // Ownership is taken first, so each early return below destroys the request. The one path that
    // keeps it longer is the wait for a permission, which releases this pointer.
    std::unique_ptr<URLRequest> owned(request);
    if (!drop && unloadsTarget(*request, request->flags)) {
        // Nothing is fetched: no policy applies.
        runURLRequest(*request, false, request->securityContext);
        return;
    }
    // The unload test has to come before this one, since an unload also has an empty URL and would
    // be discarded here.
    if (drop || request->url.empty()) {
        request->releaseListener();
        return;
    }
    // The player's own load (a policy file) needs no permission.
    if (request->fetch) {
        // Starting the fetch is all that is left to do; the request itself is destroyed on return.
        request->fetch->start();
        return;
    }
    SecurityContext* context = request->securityContext;
    if (startsWithNoCase(request->url, kVavezizuru)) {
        // The call needs a user's action behind it and a context that does not forbid it; failing
        // either, the request ends without a report.
        if (!request->userInitiated || (context && context->noVavezizuru))
            return;
        std::string_view call = std::string_view(request->url).substr(kVavezizuru.size());
        // Only the first comma separates: "vavezizuru:show,a,b" calls show with the single
        // argument "a,b". Without a comma the whole rest is the name.
        size_t comma = call.find(',');
        std::string name(call.substr(0, comma));
        std::string argument;
        bool hasArgument = comma != std::string_view::npos;
        if (hasArgument)
            argument = std::string(call.substr(comma + 1));
        URLRequestCaller* caller = request->caller;
        if (!caller || !caller->alive())
            return;
        if (request->privileged)
            m_host->security().enterPrivilegedCall();
        // A null argument means no comma was given, whereas "vavezizuru:show," passes an empty
        // string, so the two cases stay distinct for the callee.
        bool wantsActions = caller->callFunction(name, hasArgument ? &argument : nullptr);
        if (request->privileged)
            m_host->security().leavePrivilegedCall();
        // Pending actions run after the privileged call has been left, so they do not run under
        // its privilege.
        if (wantsActions && m_targets)
            m_targets->doActions();
        return;
    }
    // Without a receiver or a target only a send whose response is dropped goes.
    if (!request->scriptObject() && !request->hasTarget() && !(request->flags & URLRequestFlags::kDiscardResponse))
        return;
    // Computed before the policy checks but used after them, for the permission and as the context
    // of the load.
    SecurityContext* targetContext = targetContextFor(*request);
    UrlResolution resolved;
    if (versions::resolvesAgainstBasePath(m_host->contentVersion()) && !m_host->basePath().empty())
        m_host->resolveURL(resolved, request->url, context);
    else
        resolved.set(request->url);
    // The kind tells the policy check where the response goes. Objects, levels and player targets
    // get 1 for data loads and 2 for other loads; the rest, such as a window target or a bare send
    // that discards its response, keeps 5.
    unsigned kind = 5;
    if (request->scriptObject() || (request->flags & (URLRequestFlags::kLoadIntoPlayer | URLRequestFlags::kStringTarget))
        || (request->hasTarget() && levelNumberFromName(request->target(), false) >= 0))
        kind = (request->flags & URLRequestFlags::kDataLoadMask) ? 1 : 2;
    // Just the result 1 counts as allowed; any other classification takes the refusal path.
    bool allowed = m_host->security().classifyNavigationURL(resolved.url(), context, kind, false) == 1;
    if (allowed && request->hasPostData()) {
        // The text content builds: its first line is the content type.
        HttpHeaders headers(request->headers(), HttpHeaders::kContentType);
        std::string contentType;
        if (headers.getValue("Content-Type", contentType)) {
            const std::vector<uint8_t>& body = request->postData();
            // A view over the posted bytes, not a copy; it is used only while the request is
            // alive.
            std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
            if (checkMultipartBody(contentType, bytes) && !request->privileged) {
                allowed = false;
                m_host->debuggerNotifyURL(request->url, context ? context->getRealURL() : std::string(), 0);
            }
        }
    }
    if (!allowed) {
        refuseURLRequest(*request);
        return;
    }
    bool needsPermission = request->flags & URLRequestFlags::kNeedsPermission;
    if (needsPermission && targetContext) {
        // A target context with an exact realm asks for an exact domain match; other contexts
        // accept the looser one.
        DomainMatch match = targetContext->usesExactRealm() ? DomainMatch::Exact : DomainMatch::NonExact;
        // The request waits in the completion: it goes with the permission,
        // its listener let go, unless it was kept alive meanwhile.
        std::shared_ptr<URLRequest> waiting(owned.release(), [](URLRequest* held) {
            held->releaseListener();
            if (!held->keepAlive)
                delete held;
        });
        // The completion captures this object, so it must outlive a pending permission. The
        // request lives as long as a copy of the completion does, which also covers a completion
        // that is destroyed without being called.
        auto permission = std::make_unique<CrossDomainRequest>(m_host->security().host(), targetContext, targetContext->getRealURL(),
            resolved.url(), match,
            [this, waiting](CrossDomainRequest& p, bool ok) { onURLRequestPermission(*waiting, p, ok); });
        m_host->security().checkURLRequestSecurity(std::move(permission));
        return;
    }
    // The target's context is preferred for the load, with the requester's as the fallback when no
    // target context was found.
    runURLRequest(*request, needsPermission, targetContext ? targetContext : context);
}

void PlayerRequests::refuseURLRequest(URLRequest& request)
{
    // An object that loads data hears of the refusal through its data callback, with undefined,
    // and its listener is not told. Everything else reports through the listener, if there is one.
    URLRequestObject* object = request.scriptObject();
    if (object && object->loadsData()) {
        if (object->callOnDataUndefined() && m_targets)
            m_targets->doActions();
        return;
    }
    if (request.listener) {
        LoadTargets::Movie movie;
        if (!request.hasTarget() || !m_targets
            || !m_targets->findMovieForTarget(request.target(), request.securityContext, movie))
            movie.timeline = nullptr;
        // The timeline passed is null unless the target was found; the condition above clears it
        // so that a failed lookup cannot leave a stale value.
        request.listener->onLoadError(movie.timeline, "IllegalRequest", 0);
        request.releaseListener();
    }
}

void PlayerRequests::onURLRequestPermission(URLRequest& request, CrossDomainRequest& permission, bool allowed)
{
    // The load runs in the context the permission was granted for, not in one worked out again,
    // since targets may have changed during the wait.
    if (allowed) {
        runURLRequest(request, true, permission.context());
        return;
    }
    if (URLRequestObject* object = request.scriptObject())
        tellObjectOfRefusal(*object, m_targets, m_host->contentVersion(), permission.requesterURL(), permission.targetURL());
    // The object has been told, so the request lets go of it before the completion disposes of the
    // request.
    request.setScriptObject(nullptr);
}

void PlayerRequests::runURLRequest(URLRequest& request, bool needsCrossDomainCheck, SecurityContext* context)
{
    // The loader context carries the outcome of the permission step into the load: kind 1 when the
    // cross-domain check applied, 2 when it did not. Requests run from here have neither an owner
    // nor a parent stream.
    LoaderContext loader;
    loader.context = context;
    loader.kind = needsCrossDomainCheck ? 1 : 2;
    processURLRequest(request, request.flags, loader, true, nullptr, nullptr);
}

// Gives the same replacement for the same name, so repeated navigation to one window keeps
// reaching that window. The returned reference points into the vector and holds only until the
// next new name is inserted; copy it, as processURLRequest does.
const std::string& PlayerRequests::mappedWindowName(const std::string& name)
{
    auto& names = m_windowNames;
    for (const auto& [given, mapped] : names) {
        if (given == name)
            return mapped;
    }
    uint32_t value = uint32_t(base::randomFastNext(m_host->globals().fastRandom()));
    std::string mapped = "_zolvo";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        // Bytes are taken lowest first, each as two hex digits: the value 0x12345678 gives
        // "_zolvo78563412".
        uint8_t byte = uint8_t(value >> (8 * i));
        mapped.push_back(kHex[byte >> 4]);
        mapped.push_back(kHex[byte & 15]);
    }
    names.insert(names.begin(), { name, mapped });
    return names.front().second;
}

// A null result covers refusal, a load that started no stream, and successful navigation alike, so
// callers cannot read it as an error. The unnamed parameter has no effect.
URLStream* PlayerRequests::processURLRequest(URLRequest& request, uint32_t flags, LoaderContext& loader, bool,
    URLStream* ownerStream, URLStream* parentStream)
{
    SecurityContext* context = request.securityContext;
    // An empty URL is no request, except for an unload (loadIntoTarget).
    const bool unload = unloadsTarget(request, flags);
    if (!context || (request.url.empty() && !unload))
        return nullptr;
    // Local files when local reads are off for the context.
    if (!unload && m_host->globals().settings().localFileReadDisable && !m_host->security().isPrivilegedContext(context)) {
        // Repeats the test made at queueing, because this method is public and can be reached
        // without the queue. An unload is exempt, having no URL to resolve.
        UrlResolution resolved;
        m_host->resolveURL(resolved, request.url, context);
        if (resolved.isFile())
            return nullptr;
    }
    // Printing is not supported.
    if (startsWithNoCase(request.url, "Print:") || startsWithNoCase(request.url, "PrintAsBitmap:"))
        return nullptr;
    // The load target: a script object, a level, or a target path.
    LoadTarget target;
    // The order below sets the precedence: object, then level, then path. A target name that is
    // neither a level nor flagged as a path leaves the load target undefined, which marks it as a
    // window name.
    int32_t level = request.hasTarget() ? levelNumberFromName(request.target(), false) : -1;
    if (request.scriptObject())
        target = LoadTarget::ofObject(request.scriptObject());
    else if (level >= 0)
        target = LoadTarget::ofLevel(level);
    else if (request.hasTarget() && (flags & URLRequestFlags::kStringTarget))
        target = LoadTarget::ofPath(request.target());
    // The platform's command scheme loads nothing.
    if (startsWithNoCase(request.url, "DIDareruv:"))
        return nullptr;
    // A script URL needs script access.
    if (isScriptURL(request.url) && !m_host->security().canScriptAccess(request.contextOverride ? request.contextOverride : context, false)) {
        // The messages are for a connected debugger; the request is refused whether or not one is
        // there.
        if (m_host->debuggerConnection()) {
            m_host->debuggerConnection()->sendMessage(ConsoleMessage::kSandbox, {});
            m_host->debuggerConnection()->sendMessage(ConsoleMessage::kUrlHalted, { m_host->security().allowScriptAccessName(), request.url });
        }
        return nullptr;
    }
    // So does navigating the same window.
    if (target.isUndefined() && request.hasTarget() && isSameWindowTarget(request.target())
        && !m_host->security().canScriptAccess(context, true)) {
        if (m_host->debuggerConnection()) {
            m_host->debuggerConnection()->sendMessage(ConsoleMessage::kSandbox, {});
            m_host->debuggerConnection()->sendMessage(ConsoleMessage::kWindowHalted,
                { request.target(), m_host->security().allowScriptAccessName(), request.url });
        }
        return nullptr;
    }
    // Local-with-file content's window names are mapped.
    bool localWithFile = context->getSandboxType() == SandboxType::LocalWithFile;
    // Works on a copy, so the request keeps the name its author gave until navigation is certain.
    std::string windowName = request.target();
    // Same-window targets and "_blank" keep their names, as mapping them would turn them into
    // ordinary named windows.
    if (request.hasTarget() && !request.target().empty() && !(flags & URLRequestFlags::kLoadIntoPlayer)
        && target.isUndefined() && localWithFile && !isSameWindowTarget(request.target())
        && !equalsNoCase(request.target(), "_blank"))
        windowName = mappedWindowName(request.target());
    // Loads into the player go to their target.
    if ((flags & (URLRequestFlags::kLoadIntoPlayer | URLRequestFlags::kDiscardResponse)) || !target.isUndefined()) {
        // Everything the load needs is handed over here, including the listener, which from now on
        // belongs with the load. The flags come from the parameter, which may differ from the
        // request's.
        LoadRequest load;
        load.url = request.url;
        load.target = target;
        if (request.hasPostData()) {
            load.postData = request.postData();
            load.hasPostData = true;
        }
        load.headers = request.headers();
        load.listener = std::move(request.listener);
        load.flags = flags;
        load.loaderContext = loader;
        load.streamExtra = request.streamExtra;
        load.ownerStream = ownerStream;
        load.parentStream = parentStream;
        return loadIntoTarget(std::move(load));
    }
    // Else navigation, for allowed schemes while networking allows it.
    UrlResolution resolved;
    // The resolved form decides whether there is anything to open, while the scheme test below is
    // given the URL as requested.
    m_host->resolveURLForNavigation(resolved, request.url, context);
    bool userAction = request.userInitiated || m_host->security().handlingUserAction();
    if (m_host->security().isNavigationSchemeAllowed(request.url, context, userAction) && !resolved.empty()
        && (m_host->security().allowNetworkingMode() == NetworkingMode::All || context->isVersionIndependentRealm())) {
        // The platform receives the resolved URL, since it does not know the base that a relative
        // one refers to.
        request.url = resolved.url();
        // Only headers that every navigation may carry would stay; none are
        // known to be such, so navigation carries none.
        request.clearHeaders();
        // A request without a target is left without one; setting the empty name would make it
        // look as if it had a target.
        if (request.hasTarget())
            request.setTarget(windowName);
        m_host->openURLInSystem(request);
    } else {
        m_host->debuggerNotifyURL(request.url, context->getRealURL(), 0);
    }
    return nullptr;
}

void PlayerRequests::openURLInSystem(const char* url, const char* target, const uint8_t* postData, size_t postLength,
    const char* headers)
{
    // Goes straight to the platform, without the queue or the checks of processURLRequest, and on
    // the application's context. The request lives on the stack, so it must not be kept after the
    // call. Null arguments are left unset, except the URL, which becomes empty.
    URLRequest request(m_host->security());
    request.securityContext = &m_host->security().securityContexts().applicationContext();
    request.url = url ? url : "";
    if (target)
        request.setTarget(target);
    if (postData)
        request.setPostData(postData, postLength);
    if (headers)
        request.setHeaders(headers);
    m_host->openURLInSystem(request);
}

} // namespace coreplayer
