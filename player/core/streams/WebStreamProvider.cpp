/*
 * Loads URL streams and reports them to the player as posted messages. start() picks one of three
 * routes: the bundle provider, a reader thread for a large local file, or a loader transfer. A
 * transfer's state is a Load kept in m_loads under the number the loader returned; each loader
 * event travels as a WebStreamEvent with that number, and handle() uses it to find the Load again.
 * A redirect moves the same Load on to a new transfer, so the stream id stays the same across
 * hops.
 */
#include "player/core/streams/WebStreamProvider.h"

#include "platform/urlloading/UrlLoader.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/HttpHeaders.h"
#include "player/core/streams/BundleStreamProvider.h"
#include "player/core/streams/StreamMessages.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlConversions.h"

#include <cstdio>
#include <filesystem>

namespace coreplayer {

// Everything needed to send the request again, plus what the latest response said. It outlives a
// single transfer: on a redirect the URL, method and body change while the stream id, headers and
// options carry over to the next hop.
struct WebStreamProvider::Load {
    int32_t streamId = 0;
    UrlResolution url;
    std::string method;
    std::string body;
    bool hasBody = false;
    std::string headerText;
    std::string userAgent;
    // A script request's options (loadURLRequest).
    bool forceContentType = false;
    bool manageCookies = true;
    bool useCache = true;
    int64_t idleTimeoutMs = 0;
    std::string authUser;
    std::string authPassword;
    int version = 0;
    int32_t status = 0;
    bool redirect = false;
    std::string location;
    int64_t expected = 0;
    int64_t loaded = 0;
};

namespace {

// One loader event on its way to the main thread. It targets the stream,
// so the player drops it when the stream has gone.
class WebStreamEvent final : public NetworkASyncMessageImpl {
public:
    WebStreamEvent(int32_t streamId, std::shared_ptr<WebStreamProvider*> provider, uint64_t transfer,
        platform::UrlLoadEvent event)
        : NetworkASyncMessageImpl(streamId)
        , m_provider(std::move(provider))
        , m_transfer(transfer)
        , m_event(std::move(event))
    {
    }
    void run(ASyncObject*) override
    {
        // The pointer is read when the event runs, not when it is posted. The destructor writes
        // null through the same shared pointer, so an event still queued at that point does
        // nothing.
        if (WebStreamProvider* provider = *m_provider)
            provider->handle(m_transfer, m_event);
    }

private:
    std::shared_ptr<WebStreamProvider*> m_provider;
    uint64_t m_transfer;
    platform::UrlLoadEvent m_event;
};

} // namespace

// The loader is created in the body because m_self is declared after m_loader: in the initialiser
// list the sink would copy m_self before it was constructed.
WebStreamProvider::WebStreamProvider(CorePlayer& player, BundleStreamProvider& local,
    const platform::UrlLoaderSettings& settings)
    : m_player(player)
    , m_local(local)
    , m_self(std::make_shared<WebStreamProvider*>(this))
{
    // The sink runs on the loader thread: it only posts, to the stream the
    // request's tag names.
    m_loader = std::make_unique<platform::UrlLoader>(
        [player = &m_player, self = m_self](uint64_t transfer, platform::UrlLoadEvent event) {
            // Read before the call below, because 'event' is moved in the same argument list and
            // the order in which arguments are evaluated is not fixed.
            int32_t streamId = int32_t(event.tag);
            player->postAsyncMessage(new WebStreamEvent(streamId, self, transfer, std::move(event)));
        },
        settings);
}

// Clearing *m_self first turns queued events into no-ops. The readers must be joined before
// m_readers is destroyed, since destroying a joinable std::thread terminates the process; the flag
// is set before the joins so that a reader stops after its current block instead of reading the
// file to its end.
WebStreamProvider::~WebStreamProvider()
{
    *m_self = nullptr;
    m_stopReaders->store(true);
    for (std::thread& reader : m_readers)
        reader.join();
    m_loader.reset();
}

void WebStreamProvider::startReader(int32_t streamId, std::string path, uint64_t size)
{
    m_player.postAsyncMessage(new StreamMessage(streamId, StreamMessage::Kind::Open));
    // The thread captures the player, the shared stop flag and its own copies of the rest, never
    // the provider itself. A finished reader stays in m_readers until the destructor, so the
    // vector's size counts the threads ever started.
    m_readers.emplace_back([player = &m_player, streamId, path = std::move(path), size, stop = m_stopReaders] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            player->postAsyncMessage(new StreamMessage(streamId, StreamMessage::Kind::Failed));
            return;
        }
        std::vector<uint8_t> block(kReaderBlock);
        int64_t loaded = 0;
        while (!stop->load()) {
            size_t n = std::fread(block.data(), 1, block.size(), file);
            if (n == 0)
                break;
            loaded += int64_t(n);
            player->postAsyncMessage(StreamMessage::data(streamId, block.data(), n));
            // A file of 65537 bytes takes two rounds: progress 65536 of 65537, then 65537 of
            // 65537.
            player->postAsyncMessage(StreamMessage::progress(streamId, loaded, int64_t(size)));
        }
        bool failed = std::ferror(file) != 0;
        std::fclose(file);
        // fread returns 0 at the end of the file and on an error alike, so ferror, asked before
        // the file is closed, decides between Complete and Failed. A stopped reader posts neither.
        if (!stop->load())
            player->postAsyncMessage(new StreamMessage(streamId, failed ? StreamMessage::Kind::Failed
                                                                        : StreamMessage::Kind::Complete));
    });
}

bool WebStreamProvider::start(URLStream& stream)
{
    if (stream.url.kind() != UrlKind::Web) {
        std::string path;
        if (m_local.bundlePath(stream.url, path) == BundleStreamProvider::Mapping::Path) {
            std::error_code error;
            uint64_t size = std::filesystem::file_size(path, error);
            // When the size can't be read, the file goes to the bundle provider like a small one.
            if (!error && size >= kReaderThreadSize) {
                startReader(stream.id(), std::move(path), size);
                return true;
            }
        }
        return m_local.start(stream);
    }
    auto load = std::make_unique<Load>();
    load->streamId = stream.id();
    load->version = stream.contentVersion;
    load->userAgent = stream.userAgent;
    load->headerText = stream.headers;
    load->method = requestMethod(stream.hasPostData ? "POST" : "", stream.hasPostData, stream.contentVersion);
    // A GET carries no body, so the post data is copied only when requestMethod settled on another
    // method.
    if (load->method != "GET") {
        load->body.assign(stream.postData.begin(), stream.postData.end());
        load->hasBody = stream.hasPostData;
    }
    std::optional<std::string> trimmed = trimURLAndEscapeSpaces(stream.url);
    if (!trimmed)
        return false;
    load->url.set(*trimmed);
    startTransfer(0, std::move(load));
    return true;
}

void WebStreamProvider::startTransfer(uint64_t previous, std::unique_ptr<Load> load)
{
    // 0 means a first request. On a redirect the caller has already moved the Load out, so this
    // removes an empty entry; later events of the old transfer then find nothing in handle().
    if (previous)
        m_loads.erase(previous);
    platform::UrlLoadRequest request;
    request.url = load->url.url();
    request.tag = load->streamId;
    request.method = load->method;
    request.body = load->body;
    request.hasBody = load->hasBody;
    request.manageCookies = load->manageCookies;
    request.authUser = load->authUser;
    request.authPassword = load->authPassword;
    // Content versions 6 and 7 get an idle timeout of one hour, whatever the load's own value is.
    if (load->version >= 6 && load->version <= 7)
        request.idleTimeoutMs = 3600 * 1000;
    else
        request.idleTimeoutMs = load->idleTimeoutMs;
    RequestHeaderInput input;
    input.headerText = load->headerText;
    input.hasBody = load->hasBody;
    input.forceContentType = load->forceContentType;
    input.useCache = load->useCache;
    input.userAgent = load->userAgent;
    input.requestURL = load->url.url();
    request.headers = requestHeaders(input).lines;
    // The previous hop's answer is cleared, otherwise a new hop could be taken for a redirect
    // before its own response arrives.
    load->status = 0;
    load->redirect = false;
    load->location.clear();
    uint64_t transfer = m_loader->start(std::move(request));
    m_loads[transfer] = std::move(load);
}

void WebStreamProvider::handle(uint64_t transfer, platform::UrlLoadEvent& event)
{
    auto found = m_loads.find(transfer);
    if (found == m_loads.end())
        return;
    Load& load = *found->second;
    int32_t id = load.streamId;
    using Kind = platform::UrlLoadEvent::Kind;
    switch (event.kind) {
    case Kind::Response: {
        load.status = event.status;
        HttpHeaders headers(event.headers, HttpHeaders::kAsGiven);
        load.location.clear();
        headers.getValue("Location", load.location);
        // A 3xx without a Location is not a redirect; it goes through the same status rules as any
        // other response.
        load.redirect = load.status >= 300 && load.status <= 399 && !load.location.empty();
        std::string length;
        load.expected = headers.getValue("Content-Length", length) ? std::atoll(length.c_str()) : 0;
        if (!load.redirect && responseOpens(load.status, false, load.version))
            m_player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Open, load.status));
        // The response's URL becomes the base against which a relative Location is resolved at
        // Finish.
        load.url.set(event.url);
        return;
    }
    case Kind::Data:
        // The body of a redirect response is dropped here and not counted, so 'loaded' covers only
        // data that was delivered.
        if (load.redirect || !dataDelivered(load.status, false, load.version))
            return;
        load.loaded += int64_t(event.data.size());
        m_player.postAsyncMessage(StreamMessage::data(id, reinterpret_cast<const uint8_t*>(event.data.data()),
            event.data.size()));
        // The total never falls below what has arrived: without a Content-Length, 500 bytes
        // received are reported as 500 of 500.
        m_player.postAsyncMessage(StreamMessage::progress(id, load.loaded, std::max(load.expected, load.loaded)));
        return;
    case Kind::Failure:
        m_player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Failed));
        m_loads.erase(found);
        return;
    case Kind::Finish: {
        if (load.redirect) {
            UrlResolution next;
            next.set(load.location, &load.url);
            std::unique_ptr<Load> owned = std::move(found->second);
            // The method rewrite comes last in the condition, so it runs only for a web target
            // whose scheme was not refused. A false answer from it also ends the stream as Failed.
            if (isRefusedRedirectScheme(next.url()) || next.kind() != UrlKind::Web
                || !rewriteMethodForRedirect(owned->status, owned->method, owned->body, owned->hasBody)) {
                m_player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Failed, owned->status));
                m_loads.erase(transfer);
                return;
            }
            owned->url = next;
            startTransfer(transfer, std::move(owned));
            return;
        }
        bool completes = endCompletes(load.status, false);
        // No data event has reported progress for an empty body, so 0 of 0 is posted ahead of
        // Complete.
        if (completes && load.loaded == 0)
            m_player.postAsyncMessage(StreamMessage::progress(id, 0, 0));
        m_player.postAsyncMessage(new StreamMessage(id,
            completes ? StreamMessage::Kind::Complete : StreamMessage::Kind::Failed, load.status));
        m_loads.erase(found);
        return;
    }
    }
}

} // namespace coreplayer
