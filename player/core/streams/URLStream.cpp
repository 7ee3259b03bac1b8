/*
 * Passes one load's events from its provider to the service, and holds them back while a
 * cross-domain question is open. setRequest() packs the stream's fields for the provider, and
 * checkFinalURL() judges the URL that answered and may open the question. While m_policy.pending
 * is set, onData() stores bytes and onComplete() only notes the end. policyDecided() then replays
 * what was held or turns the load into a failure.
 */
#include "player/core/streams/URLStream.h"
#include "player/core/streams/AcceptedResponseURL.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/core/streams/ObjectRefusal.h"
#include "player/core/streams/URLRequestParties.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/LocalFileRule.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/streams/StreamHost.h"
#include "player/core/streams/StreamMovie.h"
#include "player/core/streams/StreamService.h"
#include "player/core/streams/URLStreamRules.h"

#include <algorithm>
#include <utility>

namespace coreplayer {

namespace {

// Local content: files and the application's folders.
bool readsLocalContent(const UrlResolution& url)
{
    return url.isFile() || url.kind() == UrlKind::Application || url.kind() == UrlKind::ApplicationStorage;
}

// Remote and local-with-network content may not read it.
bool mayReadLocalContent(const SecurityContext& context)
{
    const SandboxType sandbox = context.getSandboxType();
    return sandbox != SandboxType::Remote && sandbox != SandboxType::LocalWithNetwork;
}

} // namespace

URLStream::URLStream(StreamService& service)
    : m_host(service.streamHost())
    , m_service(service)
    , m_provider(std::make_unique<CurlURLStreamProvider>(m_host, *this, service.streamLoader()))
{
}

// A policy answer can arrive after the stream is gone: its callback shares m_self and finds null
// there.
URLStream::~URLStream()
{
    *m_self = nullptr;
    m_provider->releaseRequest();
    m_provider.reset();
}

void URLStream::setRequest()
{
    URLStreamRequest request;
    request.url = url;
    if (hasPostData) {
        request.body.assign(postData.begin(), postData.end());
        request.hasBody = true;
        request.method = "POST";
        // A remoting envelope is binary: it goes whole, as a POST, whatever
        // the content's version (text bodies end at their first zero byte).
        request.binaryBody = (flags & kRemotingLoad) != 0;
    }
    request.headerText = headers;
    request.loadFlags = flags;
    if (loaderContext.context)
        request.security = UrlStreamSecurity {loaderContext.context, loaderContext.kind};
    request.securityVersion = contentVersion;
    request.privileged = loaderContext.context && m_host.security().isPrivilegedContext(loaderContext.context);
    // The counts start afresh with each request, or a second load would add to the first one's
    // progress.
    m_expected = 0;
    m_loaded = 0;
    m_provider->setRequest(std::move(request));
}

void URLStream::onOpen(int64_t expectedLength)
{
    // A negative length becomes 0, and deliver() then raises the reported total to what has been
    // loaded.
    m_expected = std::max<int64_t>(expectedLength, 0);
    m_service.onStreamOpen(*this);
}

// Returns false to refuse the response. True can also mean that a policy question is still open
// and the data is being held.
bool URLStream::checkFinalURL(const std::string& responseURL)
{
    if (m_provider->cancelled() || !movie)
        return true;
    SecurityContext* context = loaderContext.context;
    const std::string contextURL = context ? context->getRealURL() : std::string();
    const std::optional<std::string> accepted = acceptedResponseURL(m_host, responseURL, url.url(), contextURL);
    if (!accepted)
        return false;
    const std::string& effective = *accepted;
    movie->setURL(effective);
    if (!context)
        return true;
    const UrlResolution target(effective);
    // This tests the accepted response URL, not the requested one, so a redirect into local
    // content is judged too, whatever the loader context's kind.
    if (readsLocalContent(target) && !mayReadLocalContent(*context))
        return refuseLocal(effective, contextURL);
    switch (loaderContext.kind) {
    case 1:
    case 4:
        requestPolicy(effective);
        // The answer may already have come inside the call, so the provider is asked whether the
        // load was stopped.
        return !m_provider->cancelled();
    case 2:
    // These kinds are decided on the spot from the URLs and the sandbox; no policy question is
    // opened.
    case 3:
        if (refusesLocalFileResponse(url.kind(), target.kind(), context->getSandboxType(),
                m_host.globals().readEnforceLocalSandboxes()))
            return refuseLocal(effective, contextURL);
        return !refusedAsRootElsewhere(target, m_service.rootResolution(), context->getUrlResolution());
    default:
        return true;
    }
}

bool URLStream::refuseLocal(const std::string& url, const std::string& contextURL)
{
    m_host.debuggerNotifyURL(url, contextURL, ConsoleMessage::kLocalInbound);
    return false;
}

void URLStream::requestPolicy(const std::string& checked)
{
    // Pending before the question goes: the answer may come at once.
    m_policy.pending = true;
    m_policy.url = checked;
    // Each question gets its own number, so if a second is asked before the first is answered, the
    // late answer to number 1 no longer matches and is ignored.
    const uint32_t question = ++m_policy.question;
    // Everything received during the wait piles up in m_policy.held, so the provider is told to
    // pause after a limit.
    m_provider->pauseReceiveAfter(kPolicyHoldLimit);
    m_host.security().checkURLRequestSecurity(CrossDomainRequest::forLoad(m_host.security().host(), *loaderContext.context, checked,
        [self = m_self, question](CrossDomainRequest&, bool allowed) {
            if (URLStream* stream = *self)
                stream->policyDecided(question, allowed);
        }));
}

void URLStream::policyDecided(uint32_t question, bool allowed)
{
    // Drops an answer to an older question, a second answer to the same one, and one that comes
    // after onError() has closed the wait.
    if (!m_policy.pending || question != m_policy.question)
        return;
    m_policy.pending = false;
    // The wait's state is moved into locals and cleared before any report goes out, so whatever a
    // report sets off finds no wait open.
    const std::string held = std::move(m_policy.held);
    m_policy.held.clear();
    // onComplete() has already returned without reporting in this case, so the completion or the
    // failure must be reported from here.
    const bool ended = std::exchange(m_policy.ended, false);
    m_provider->resumeReceive();
    // A load cancelled meanwhile hears nothing more.
    if (!ended && m_provider->cancelled())
        return;
    const SecurityContextScope scope(m_host.security(), loaderContext.context);
    if (!allowed) {
        onSecurityMessage(m_policy.url);
        // A transfer still running stops (and reports the failure).
        if (ended)
            onError();
        else
            m_provider->restart(false);
        return;
    }
    // Held bytes go out as a single piece, however many arrived. With none held this is skipped,
    // and complete() reports the empty body's progress.
    if (!held.empty())
        deliver(reinterpret_cast<const uint8_t*>(held.data()), held.size(), ended);
    if (ended)
        complete();
}

void URLStream::onData(const uint8_t* bytes, size_t length)
{
    if (m_policy.pending) {
        m_policy.held.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    deliver(bytes, length, false);
}

// The data report may cancel the load, and then no progress follows. When held bytes are replayed
// after the transfer's end, progress is reported whatever the provider's cancelled state.
void URLStream::deliver(const uint8_t* bytes, size_t length, bool transferEnded)
{
    m_loaded += int64_t(length);
    m_service.onStreamData(*this, bytes, length);
    // The total is never below the loaded count: 500 bytes of an unknown length report 500 of 500,
    // and 500 of an expected 1000 report 500 of 1000.
    if (transferEnded || !m_provider->cancelled())
        m_service.onStreamProgress(*this, m_loaded, std::max(m_expected, m_loaded));
}

void URLStream::onComplete()
{
    if (m_policy.pending) {
        // The end is only remembered, since completing now would overtake the held bytes.
        m_policy.ended = true;
        return;
    }
    complete();
}

void URLStream::complete()
{
    // An empty body still reports its progress once.
    if (m_loaded == 0)
        m_service.onStreamProgress(*this, 0, 0);
    m_service.onStreamComplete(*this);
}

void URLStream::onSecurityMessage(const std::string& text)
{
    // Only a load made for a script object has someone to tell; other targets end here without a
    // message.
    URLRequestObject* object = target.kind == LoadTarget::Kind::Object ? target.object : nullptr;
    if (!object || !versions::refusedLoadsTellTheirObject(contentVersion))
        return;
    SecurityContext* context = loaderContext.context;
    // 'text' is the refused URL and goes on as the target URL; a load without a context gives an
    // empty requester URL.
    tellObjectOfRefusal(*object, targets, m_host.contentVersion(), context ? context->getRealURL() : std::string(), text);
}

void URLStream::onError()
{
    // A failed transfer ends the wait: nothing held reaches the target.
    m_policy.pending = false;
    m_policy.held.clear();
    m_service.onStreamFailed(*this);
}

// Answers true on the first call and false on later ones, so a caller that asks before reporting a
// failure reports it once.
bool URLStream::takeFailureReport()
{
    if (m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

} // namespace coreplayer
