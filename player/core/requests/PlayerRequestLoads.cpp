// Movie and data loads: into a target, from a resolved URL, the root movie;
// the streams they start and the reports streams send back.

#include "player/core/requests/PlayerRequests.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/movie/RootMovie.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/RequestHost.h"
#include "player/core/streams/LoadTargets.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/streams/URLRequestParties.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/services/ConsoleMessages.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/streams/StreamMovie.h"
#include "player/core/streams/URLStreamRules.h"

#include "base/text/charsets/TextEncoding.h"
#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace coreplayer {

namespace {

constexpr size_t kMaxLoadURL = 4094;
constexpr int kStreamStartFailedEvent = 4;

// The configured preload movies. The list is taken, so it runs once. A
// preload must come from a local-trusted path; the globals' trust lists
// start empty and nothing fills them, so each path is refused.
void preloadMovies(CTGlobals& globals)
{
    std::vector<std::string> paths = std::move(globals.settings().preloadList);
    globals.settings().preloadList.clear();
    for (const std::string& path : paths)
        globals.reportError("PreloadQvx paths must be local trusted: %s\n", path.c_str());
}

} // namespace

URLStream* PlayerRequests::loadIntoTarget(LoadRequest&& load)
{
    // Overlong URLs load nothing.
    if (load.url.size() > kMaxLoadURL)
        return nullptr;
    // A path target must name a movie.
    if (load.target.kind == LoadTarget::Kind::Path) {
        LoadTargets::Movie movie;
        if (!m_targets
            || !m_targets->findMovieForTarget(load.target.path, load.loaderContext.context, movie)) {
            load.listener.reset();
            return nullptr;
        }
        if (!(load.flags & URLRequestFlags::kNeedsPermission) && !movie.keepsClip)
            m_targets->removeClip(movie.timeline);
        if (versions::emptyLoadStopsAfterRemoval(m_host->rootMovie().version) && load.url.empty()) {
            load.listener.reset();
            return nullptr;
        }
    }
    // An empty URL to a level unloads the level.
    if (load.url.empty() && !(load.flags & URLRequestFlags::kNeedsPermission) && load.target.kind == LoadTarget::Kind::Level) {
        m_host->unloadLevel(load.target.level);
        if (m_targets && load.target.level != 0)
            m_targets->levelUnloaded(load.target.level);
        load.listener.reset();
        return nullptr;
    }
    UrlResolution resolved;
    m_host->resolveURL(resolved, load.url, load.loaderContext.context);
    return loadFile(resolved, std::move(load));
}

URLStream* PlayerRequests::loadFile(const UrlResolution& url, LoadRequest&& load)
{
    SecurityContext* context = load.loaderContext.context;
    // Local files when local reads are off for the context.
    if (url.isFile() && m_host->globals().settings().localFileReadDisable && !m_host->security().isPrivilegedContext(context))
        return nullptr;
    // A path target must name a movie.
    if (load.target.kind == LoadTarget::Kind::Path) {
        LoadTargets::Movie movie;
        if (!m_targets || !m_targets->findMovieForTarget(load.target.path, context, movie))
            return nullptr;
    }
    // The content version of the requesting context, else the player's.
    int version = context && context->contentVersion() >= 1 ? context->contentVersion() : m_host->contentVersion();
    // The stream; its provider is registered with the async manager.
    auto owned = std::make_unique<URLStream>(*this);
    URLStream* stream = owned.get();
    m_streams.push_back(std::move(owned));
    stream->url = url;
    static_cast<StreamRequest&>(*stream) = std::move(load);
    stream->contentVersion = version;
    stream->movie = m_movies ? m_movies->movieForStream(*stream) : nullptr;
    stream->targets = m_targets;
    stream->setRequest();
    // A stream that cannot start (its failure reported) is released.
    if (!stream->provider().start()) {
        if (m_host->debuggerConnection())
            m_host->debuggerConnection()->sendEvent(kStreamStartFailedEvent, url.url());
        releaseStream(stream);
        return nullptr;
    }
    return stream;
}

URLStream* PlayerRequests::loadMovie(std::string_view pathOrURL, bool textIsUTF8, LoaderContext& loader, bool isPath,
    URLStream* ownerStream)
{
    std::string text(pathOrURL);
    if (!textIsUTF8 && versions::moviePathsInSystemEncoding(m_host->contentVersion())) {
        char* converted = base::convertFromSystemEncodingForVersion(text.c_str(), m_host->contentVersion(),
            base::TextKind::SystemEncoding, true);
        if (converted)
            text = converted;
        VMPI_free(converted);
    }
    if (!isPath) {
        m_root.set(text);
    } else {
        // A relative path counts from the current directory; "." and ".."
        // are taken out here (the stream refuses a URL that climbs).
        if (text.empty() || text[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd))
                text = std::string(cwd) + "/" + text;
        }
        text = std::filesystem::path(text).lexically_normal().string();
        m_root.setPathOrURL(text, true, false);
    }
    preloadMovies(m_host->globals());
    LoadRequest load;
    load.url = m_root.url();
    load.target = LoadTarget::ofLevel(0);
    load.loaderContext = loader;
    load.ownerStream = ownerStream;
    return loadFile(m_root, std::move(load));
}

void PlayerRequests::enqueueProviderStream(URLStreamProvider* provider)
{
    if (!m_host->isClosing())
        m_loaderStreams.enqueue(provider->id());
}

StreamLoader& PlayerRequests::streamLoader()
{
    if (!m_streamLoader)
        m_streamLoader = std::make_unique<StreamLoader>(m_host->asyncOwner(), platform::UrlLoaderSettings {});
    return *m_streamLoader;
}

SendOnlyURLStreams& PlayerRequests::sendStreams()
{
    if (!m_sends)
        m_sends = std::make_unique<SendOnlyURLStreams>(*this);
    return *m_sends;
}

void PlayerRequests::drainLoaderStreams(bool forReset)
{
    dropFinishedStreams();
    ASyncManager& manager = m_host->globals().asyncManager();
    if (m_loaderStreams.empty())
        return;
    for (int32_t id : m_loaderStreams.detachAll()) {
        auto* provider = dynamic_cast<URLStreamProvider*>(manager.findActive(id));
        if (provider && !forReset)
            provider->callback().start();
    }
}

void PlayerRequests::dropFinishedStreams()
{
    if (m_sends)
        m_sends->dropFinished();
    // Finished streams, and streams cancelled (no longer registered) unless
    // they wait for a cross-domain answer.
    ASyncManager& manager = m_host->globals().asyncManager();
    auto& streams = m_streams;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                      [&](const std::unique_ptr<URLStream>& s) {
                          return s->finished() || (!manager.findActive(s->id()) && !s->awaitingPolicy());
                      }),
        streams.end());
}

void PlayerRequests::releaseAllStreams()
{
    while (!m_streams.empty())
        releaseStream(m_streams.back().get());
    if (m_sends)
        m_sends->clear();
}

void PlayerRequests::cancelStreams(const std::function<bool(const URLStream&)>& which)
{
    for (const std::unique_ptr<URLStream>& stream : m_streams) {
        if (!which(*stream))
            continue;
        stream->movie = nullptr;
        stream->listener.reset();
        stream->wantsNewMovie = false;
        stream->provider().cancelAndRelease();
    }
}

void PlayerRequests::releaseStream(URLStream* stream)
{
    auto& streams = m_streams;
    auto it = std::find_if(streams.begin(), streams.end(), [&](const auto& s) { return s.get() == stream; });
    if (it == streams.end())
        return;
    streams.erase(it);
}

namespace {

// The clip a load's listener events name: the movie at the load's level or
// target path; null when the player's targets know none.
const void* listenerClip(LoadTargets* targets, URLStream& stream)
{
    if (!targets)
        return nullptr;
    std::string path;
    if (stream.target.kind == LoadTarget::Kind::Level)
        path = "_level" + std::to_string(stream.target.level);
    else if (stream.target.kind == LoadTarget::Kind::Path)
        path = stream.target.path;
    else
        return nullptr;
    LoadTargets::Movie movie;
    if (!targets->findMovieForTarget(path, stream.loaderContext.context, movie))
        return nullptr;
    return movie.timeline;
}

// The data-loading object of a load hears its HTTP status at the load's end:
// data loads only (a load kind of 0x80 or above) of content of version 8
// and above, for a web request without a loader listener.
void callHTTPStatus(StreamHost& host, LoadTargets* targets, URLStream& stream)
{
    if (host.isClosing() || !versions::dataObjectsHearHTTPStatus(host.contentVersion()) || stream.listener
        || stream.flags < StreamRequest::kDataLoadKinds || stream.url.isFile())
        return;
    URLRequestObject* object = stream.target.kind == LoadTarget::Kind::Object ? stream.target.object : nullptr;
    if (!object || !object->loadsData())
        return;
    if (object->callOnHTTPStatus(stream.httpStatus()) && targets)
        targets->doActions();
}

} // namespace

bool PlayerRequests::onStreamOpen(URLStream& stream)
{
    if (StreamMovie* movie = stream.movie) {
        if (!movie->securityContext())
            movie->setSecurityContext(stream.loaderContext.context);
        movie->parseHeader();
        // The listener's start event, for a successful status.
        if (stream.listener && !stream.listenerStarted && isStatusOK(stream.httpStatus())) {
            if (const void* clip = listenerClip(m_targets, stream)) {
                stream.listener->onLoadStart(clip);
                stream.listenerStarted = true;
            }
        }
        return true;
    }
    if (stream.wantsNewMovie && m_movies) {
        if (StreamMovie* movie = m_movies->newMovieForURL(stream))
            movie->start(stream.contentVersion);
    }
    // Cancelled: its transfer stops and its later reports are not
    // delivered; dropped at the next tick.
    stream.provider().cancelAndRelease();
    return false;
}

void PlayerRequests::onStreamProgress(URLStream& stream, int64_t loaded, int64_t total)
{
    if (stream.movie)
        stream.movie->progress(loaded, total, true);
    if (stream.listener && stream.movie) {
        if (const void* clip = listenerClip(m_targets, stream))
            stream.listener->onLoadProgress(clip, loaded, total < 0 ? 0 : total);
    }
}

void PlayerRequests::onStreamData(URLStream& stream, const uint8_t* bytes, size_t length)
{
    if (m_host->contentAborted())
        return;
    if (stream.movie)
        stream.movie->streamData(bytes, length);
}

void PlayerRequests::onStreamComplete(URLStream& stream)
{
    callHTTPStatus(*m_host, m_targets, stream);
    stream.markRequestComplete();
    if (stream.movie)
        stream.movie->complete(stream.contentVersion);
    // The listener hears the end once, then the stream forgets it.
    if (std::unique_ptr<URLRequestListener> listener = std::move(stream.listener)) {
        const void* clip = listenerClip(m_targets, stream);
        if (stream.httpStatus() == 404)
            listener->onLoadError(clip, stream.listenerStarted ? "LoadNeverCompleted" : "URLNotFound", 404);
        else if (clip)
            listener->onLoadComplete(clip, stream.httpStatus());
    }
    stream.setFinished();
}

void PlayerRequests::onStreamFailed(URLStream& stream)
{
    if (!stream.takeFailureReport())
        return;
    callHTTPStatus(*m_host, m_targets, stream);
    if (!m_host->quitSent()) {
        if (!stream.movie && !m_host->isClosing() && !m_host->contentAborted() && m_movies)
            stream.movie = m_movies->movieForStream(stream);
        if (stream.movie)
            stream.movie->failed(stream.contentVersion);
        if (std::unique_ptr<URLRequestListener> listener = std::move(stream.listener))
            listener->onLoadError(listenerClip(m_targets, stream), stream.listenerStarted ? "LoadNeverCompleted" : "URLNotFound",
                stream.httpStatus());
    }
    stream.setFinished();
}

} // namespace coreplayer
