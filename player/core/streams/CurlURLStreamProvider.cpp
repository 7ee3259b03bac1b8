/*
 * Loads one URL for a host: web URLs through the loader it is given, others from the application's
 * bundle, both reporting through the same callback. Work on other threads ends in messages
 * addressed by provider id, which the main thread runs in handle or handleLocal. A redirect to be
 * followed is kept from the callback: its response is noted, its body dropped, and when the
 * transfer ends the next hop is checked and started with startTransfer. finish closes a load and
 * reports completion or error once.
 */
#include "player/core/streams/CurlURLStreamProvider.h"

#include "platform/urlloading/UrlLoader.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/BundlePaths.h"
#include "player/core/streams/RedirectChain.h"
#include "player/core/streams/StreamHost.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlConversions.h"
#include "player/entry/PlayerCoreLink.h"
#include "player/entry/SamplerFrameScope.h"
#include "vm/core/telemetry/Telemetry.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coreplayer {

namespace {

// The spans of a load's data blocks and of its successful end; each
// carries the provider's id.
constexpr const char* kReceiveSpan = ".network.loader.receive";
constexpr const char* kCloseSpan = ".network.loader.close";
// The sampler's pseudo-frame of a block's delivery.
constexpr const char* kIOFrame = "[io]";

// One loader event on its way to the main thread, addressed to the
// provider by its id: the player drops it once the provider has gone or
// was cancelled.
class CurlEventMessage final : public NetworkASyncMessageImpl {
public:
    CurlEventMessage(int32_t providerId, uint64_t transfer, platform::UrlLoadEvent event)
        : NetworkASyncMessageImpl(providerId)
        , m_transfer(transfer)
        , m_event(std::move(event))
    {
    }
    void run(ASyncObject* target) override
    {
        // The id is looked up when the message runs; a target of another type makes the cast null
        // and the event is dropped.
        if (auto* provider = dynamic_cast<CurlURLStreamProvider*>(target))
            provider->handle(m_transfer, m_event);
    }

private:
    uint64_t m_transfer;
    platform::UrlLoadEvent m_event;
};

using LocalEvent = CurlURLStreamProvider::LocalEvent;

// The local counterpart of the loader event. An Open carries the file size as decimal text in its
// bytes, Data carries the block, and the end events carry nothing.
class LocalMessage final : public NetworkASyncMessageImpl {
public:
    LocalMessage(int32_t providerId, LocalEvent kind, std::string bytes = {})
        : NetworkASyncMessageImpl(providerId)
        , m_kind(kind)
        , m_bytes(std::move(bytes))
    {
    }
    void run(ASyncObject* target) override
    {
        if (auto* provider = dynamic_cast<CurlURLStreamProvider*>(target))
            provider->handleLocal(m_kind, std::move(m_bytes));
    }

private:
    LocalEvent m_kind;
    std::string m_bytes;
};

// One read of up to a block (a signal does not end it): the bytes read, 0 at
// the end of the file, -1 when the read failed.
ssize_t readBlock(int fd, std::string& block)
{
    // The block keeps its full size whatever was read, so callers must cut it to the returned
    // count.
    ssize_t n;
    do
        n = ::read(fd, block.data(), block.size());
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

StreamLoader::StreamLoader(ASyncOwner& owner, const platform::UrlLoaderSettings& settings)
{
    // The sink runs on the loader thread: it only posts.
    m_loader = std::make_unique<platform::UrlLoader>(
        [owner = &owner](uint64_t transfer, platform::UrlLoadEvent event) {
            // startTransfer put the provider's id into the tag, which is how an event finds its
            // way back without a pointer to the provider. The owner is held by plain pointer and
            // must outlive the loader.
            int32_t id = int32_t(event.tag);
            owner->postAsyncMessage(new CurlEventMessage(id, transfer, std::move(event)));
        },
        settings);
}

StreamLoader::~StreamLoader() = default;

CurlURLStreamProvider::CurlURLStreamProvider(StreamHost& host, Callback& callback, StreamLoader& loader)
    : URLStreamProvider(host, callback)
    , m_loader(loader)
{
}

CurlURLStreamProvider::~CurlURLStreamProvider()
{
    cancelTransfer();
    // The flag has to be set before the join, or the join would wait for the rest of the file. The
    // reader tests it between blocks, so the wait is at most the block in hand.
    m_stopReader->store(true);
    if (m_reader.joinable())
        m_reader.join();
}

bool CurlURLStreamProvider::start()
{
    m_ended = false;
    // Where this method or startLocal returns false, finish has already told the callback of the
    // error.
    if (request().empty()) {
        finish(false);
        return false;
    }
    if (request().kind() != UrlKind::Web)
        return startLocal();
    UrlResolution content;
    if (const UrlStreamSecurity* secure = security(); secure && secure->context)
        content = secure->context->getRealUrlResolution();
    // The chain starts afresh with each load; handle asks it to admit each further hop.
    m_redirects.emplace(request(), content);
    startTransfer();
    return true;
}

bool CurlURLStreamProvider::startLocal()
{
    std::string path;
    // Both other answers fail here, Outside as well as NotBundle: a URL that is neither web nor in
    // the bundle has no other source.
    if (BundlePaths(m_host.globals().fileManager()).bundlePath(request(), path) != BundlePaths::Mapping::Path) {
        finish(false);
        return false;
    }
    if (!setFinalURL(request().url())) {
        finish(false);
        return false;
    }
    // One descriptor from the open to the last read, so what opened is what
    // is read; a source that opens and then cannot be read (a folder, say)
    // reports its open and then its failure.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // fstat runs only on a valid descriptor, so the close below is for the case where the open
    // worked and fstat did not.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        finish(false);
        return false;
    }
    const uint64_t size = uint64_t(info.st_size);
    int32_t id = this->id();
    postMessage(new LocalMessage(id, LocalEvent::Open, std::to_string(size)));
    // Large files are read on a thread of their own to keep the main thread free; a synchronous
    // load is read here whatever its size, so its messages are posted before start returns.
    if (size >= kReaderThreadSize && !synchronous()) {
        m_readerUsed = true;
        // The reader captures no pointer to the provider, just the owner, the id and the shared
        // stop flag. It also takes over the descriptor and closes it itself.
        m_reader = std::thread([owner = &m_host.asyncOwner(), id, fd, stop = m_stopReader] {
            bool failed = false;
            std::string block(kLocalBlock, '\0');
            while (!stop->load()) {
                const ssize_t n = readBlock(fd, block);
                if (n <= 0) {
                    failed = n < 0;
                    break;
                }
                owner->postAsyncMessage(new LocalMessage(id, LocalEvent::Data, block.substr(0, size_t(n))));
            }
            ::close(fd);
            // Once stopped, the reader posts no end, so a file cut off by the flag is not reported
            // as complete.
            if (!stop->load())
                owner->postAsyncMessage(new LocalMessage(id, failed ? LocalEvent::Failed : LocalEvent::Complete));
        });
        return true;
    }
    std::string block(kLocalBlock, '\0');
    ssize_t n = 0;
    while ((n = readBlock(fd, block)) > 0)
        postMessage(new LocalMessage(id, LocalEvent::Data, block.substr(0, size_t(n))));
    ::close(fd);
    // The loop leaves n at 0 for the end of the file or negative for a failed read, and that picks
    // the closing event.
    postMessage(new LocalMessage(id, n < 0 ? LocalEvent::Failed : LocalEvent::Complete));
    return true;
}

void CurlURLStreamProvider::handleLocal(LocalEvent kind, std::string bytes)
{
    // Blocks may still be queued when the load ends early; they are dropped here.
    if (m_ended)
        return;
    switch (kind) {
    case LocalEvent::Open:
        m_callback.onOpen(std::atoll(bytes.c_str()));
        return;
    case LocalEvent::Data:
        deliver(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return;
    case LocalEvent::Complete:
        finish(true);
        return;
    default:
        finish(false);
        return;
    }
}

// Runs for the first request and again for each redirect hop, building everything anew from the
// provider's current request, so the URL and method must be updated before it is called.
void CurlURLStreamProvider::startTransfer()
{
    platform::UrlLoadRequest load;
    std::optional<std::string> trimmed = trimURLAndEscapeSpaces(request());
    if (!trimmed) {
        finish(false);
        return;
    }
    load.url = *trimmed;
    load.tag = id();
    load.deliveryWindow = kDeliveryWindow;
    load.method = method();
    load.body = postData();
    load.hasBody = hasPostData();
    load.manageCookies = manageCookies();
    if (authenticate()) {
        load.authUser = authUser();
        load.authPassword = authPassword();
    }
    // Content of versions 6 and 7 waits an hour for a silent server; later
    // content takes the request's own idle time-out.
    if (securityVersion() >= 6 && securityVersion() <= 7)
        load.idleTimeoutMs = 3600 * 1000;
    else if (idleTimeoutSet() && idleTimeoutMs() > 0)
        load.idleTimeoutMs = int64_t(idleTimeoutMs());
    RequestHeaderInput input;
    input.headerText = requestHeaders();
    input.hasBody = hasPostData();
    input.forceContentType = forceContentType();
    input.loadFlags = loadFlags();
    input.userAgent = userAgent();
    input.useCache = useCache();
    input.requestURL = load.url;
    input.contextURL = referer();
    // An explicit referer wins; the security context's URL stands in only when there is none.
    if (const UrlStreamSecurity* secure = security(); secure && secure->context && referer().empty())
        input.contextURL = secure->context->getRealURL();
    load.headers = coreplayer::requestHeaders(input).lines;
    // State of the previous hop is cleared before the new transfer starts, the byte count
    // included, since pause marks and the taken count are per transfer.
    setHttpStatus(0);
    m_redirect = false;
    m_location.clear();
    ++m_transfersStarted;
    m_received = 0;
    // Events for this transfer are handled on the main thread, after this assignment, so handle
    // can compare their number with m_transfer.
    m_transfer = m_loader.loader().start(std::move(load));
}

void CurlURLStreamProvider::pauseReceiveAfter(int64_t bytes)
{
    // The loader takes an absolute position: with 100,000 bytes received, a call with 50,000
    // pauses at 150,000.
    if (m_transfer)
        m_loader.loader().pauseAt(m_transfer, m_received + bytes);
}

void CurlURLStreamProvider::resumeReceive()
{
    if (m_transfer)
        m_loader.loader().resume(m_transfer);
}

void CurlURLStreamProvider::restart(bool follow)
{
    if (cancelled() || m_ended)
        return;
    if (follow)
        startTransfer();
    else
        finish(false);
}

void CurlURLStreamProvider::cancelTransfer()
{
    if (m_transfer)
        m_loader.loader().cancel(m_transfer);
    // Zero makes a second cancel do nothing, and events of the cancelled transfer still in the
    // queue no longer match in handle.
    m_transfer = 0;
}

void CurlURLStreamProvider::finish(bool completed)
{
    if (m_ended)
        return;
    // Set before anything else, so a callback that leads back here cannot report a second end. The
    // transfer is cancelled and the provider released before the callback hears the result.
    m_ended = true;
    cancelTransfer();
    cancelAndRelease();
    if (completed) {
        const qorex::TelemetrySpan span(PlayerCoreLink::telemetryOf(m_host.oxmCore()), kCloseSpan, id());
        m_callback.onComplete();
    } else {
        m_callback.onError();
    }
}

void CurlURLStreamProvider::deliver(const uint8_t* bytes, size_t length)
{
    const SamplerFrameScope io(m_host.oxmCore(), kIOFrame);
    const qorex::TelemetrySpan span(PlayerCoreLink::telemetryOf(m_host.oxmCore()), kReceiveSpan, id());
    m_callback.onData(bytes, length);
}

void CurlURLStreamProvider::handle(uint64_t transfer, platform::UrlLoadEvent& event)
{
    // Drops events from an earlier hop or a cancelled transfer, and whatever arrives after the end
    // was reported.
    if (transfer != m_transfer || m_ended)
        return;
    using Kind = platform::UrlLoadEvent::Kind;
    switch (event.kind) {
    case Kind::Response: {
        HttpHeaders headers(event.headers, HttpHeaders::kAsGiven);
        m_location.clear();
        headers.getValue("Location", m_location);
        // A 302 with a Location is followed; a 304 without one is an ordinary response, as is any
        // 3xx when redirects are not to be followed.
        m_redirect = followRedirects() && event.status >= 300 && event.status <= 399 && !m_location.empty();
        if (m_redirect) {
            // The status is kept for the Finish event, where rewriteMethodForRedirect needs it.
            // Returning here means onOpen is not called for this hop.
            setHttpStatus(event.status);
            return;
        }
        std::string length;
        int64_t expected = headers.getValue("Content-Length", length) ? std::atoll(length.c_str()) : 0;
        setHttpStatus(event.status);
        if (opensResponse())
            m_callback.onOpen(expected);
        setResponseHeaders(headers, event.status);
        if (!setFinalURL(event.url))
            finish(false);
        return;
    }
    case Kind::Data:
        m_received += int64_t(event.data.size());
        // Reported before the test below, so the dropped body of a redirect also counts as taken
        // against the delivery window.
        m_loader.loader().taken(transfer, m_received);
        if (m_redirect || !deliversData())
            return;
        deliver(reinterpret_cast<const uint8_t*>(event.data.data()), event.data.size());
        return;
    case Kind::Failure:
        // The loader is done with this transfer, so the number is cleared first and finish has
        // nothing left to cancel.
        m_transfer = 0;
        finish(false);
        return;
    case Kind::Finish: {
        m_transfer = 0;
        if (!m_redirect) {
            finish(completesAtEnd());
            return;
        }
        UrlResolution next;
        // The location is set against the current hop's request, not the first one, so a relative
        // Location follows the chain.
        next.set(m_location, &request());
        const UrlStreamSecurity* secure = security();
        // The order matters: a redirect the chain refuses fails before the method is rewritten.
        if (m_redirects->admit(next, secure && secure->refusesScriptURLs()) != RedirectVerdict::Follow
            || !rewriteMethodForRedirect(httpStatus())) {
            finish(false);
            return;
        }
        // A hop needs the policy check when a context that is not privileged sends custom headers;
        // other hops start at once.
        if (secure && secure->context && !m_host.security().isPrivilegedContext(secure->context)
            && !customHeaderNames(requestHeaders()).empty()) {
            redirectWithPolicyCheck(next);
            return;
        }
        setRequestURL(next);
        restart(true);
        return;
    }
    }
}

void CurlURLStreamProvider::redirectWithPolicyCheck(const UrlResolution& next)
{
    SecurityContext* context = security()->context;
    PlayerSecurity* security = &m_host.security();
    CTGlobals* globals = &m_host.globals();
    // The answer may come after the provider is gone, so the callback keeps the id and looks the
    // provider up again. No transfer runs meanwhile, as m_transfer is already 0.
    const int32_t id = this->id();
    auto check = CrossDomainRequest::forLoad(security->host(), *context, next.url(),
        [security, globals, id, next, context](CrossDomainRequest&, bool allowed) {
            // A provider cancelled meanwhile is not found (nor one the
            // callback let go of while it heard the refusal).
            auto find = [globals, id] { return dynamic_cast<CurlURLStreamProvider*>(globals->asyncManager().findActive(id)); };
            CurlURLStreamProvider* self = find();
            if (!self || self->m_ended)
                return;
            const SecurityContextScope scope(*security, context);
            if (allowed) {
                self->setRequestURL(next);
                self->restart(true);
                return;
            }
            // The callback hears of the refusal first; restart(false) then ends the load, so
            // onError follows the security message.
            self->m_callback.onSecurityMessage(next.url());
            if ((self = find()))
                self->restart(false);
        });
    check->needsHeaders = true;
    check->headerNames = customHeaderNames(requestHeaders());
    m_host.security().checkURLRequestSecurity(std::move(check));
}

} // namespace coreplayer
