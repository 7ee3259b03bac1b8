// Movie and data loads: into a target, from a resolved URL, the root movie;
// the streams they start and the reports streams send back.

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/CTGlobals.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/player/PlayerURLState.h"
#include "player/core/player/PlayerVersionRules.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/LoadTargets.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/requests/URLRequestParties.h"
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

const UrlResolution& CorePlayer::rootResolution() const
{
    return m_url->root;
}

const BundlePaths& CorePlayer::bundlePaths() const
{
    return m_url->bundle;
}

void CorePlayer::setStreamMovieFactory(StreamMovieFactory* factory)
{
    m_url->movies = factory;
}

void CorePlayer::setLoadTargets(LoadTargets* targets)
{
    m_url->targets = targets;
}

size_t CorePlayer::activeStreamCount() const
{
    return m_url->streams.size();
}

URLStream* CorePlayer::loadIntoTarget(LoadRequest&& load)
{
    // Overlong URLs load nothing.
    if (load.url.size() > kMaxLoadURL)
        return nullptr;
    // A path target must name a movie.
    if (load.target.kind == LoadTarget::Kind::Path) {
        LoadTargets::Movie movie;
        if (!m_url->targets
            || !m_url->targets->findMovieForTarget(load.target.path, load.loaderContext.context, movie)) {
            load.listener.reset();
            return nullptr;
        }
        if (!(load.flags & URLRequestFlags::kNeedsPermission) && !movie.keepsClip)
            m_url->targets->removeClip(movie.timeline);
        if (versions::emptyLoadStopsAfterRemoval(m_rootMovie.version) && load.url.empty()) {
            load.listener.reset();
            return nullptr;
        }
    }
    // An empty URL to a level unloads the level.
    if (load.url.empty() && !(load.flags & URLRequestFlags::kNeedsPermission) && load.target.kind == LoadTarget::Kind::Level) {
        m_levels->unload(load.target.level);
        load.listener.reset();
        return nullptr;
    }
    UrlResolution resolved;
    resolveURL(resolved, load.url, load.loaderContext.context);
    return loadFile(resolved, std::move(load));
}

URLStream* CorePlayer::loadFile(const UrlResolution& url, LoadRequest&& load)
{
    SecurityContext* context = load.loaderContext.context;
    // Local files when local reads are off for the context.
    if (url.isFile() && m_globals.settings().localFileReadDisable && !m_security->isPrivilegedContext(context))
        return nullptr;
    // A path target must name a movie.
    if (load.target.kind == LoadTarget::Kind::Path) {
        LoadTargets::Movie movie;
        if (!m_url->targets || !m_url->targets->findMovieForTarget(load.target.path, context, movie))
            return nullptr;
    }
    // The content version of the requesting context, else the player's.
    int version = context && context->contentVersion() >= 1 ? context->contentVersion() : contentVersion();
    // The stream; its provider is registered with the async manager.
    auto owned = std::make_unique<URLStream>(*this);
    URLStream* stream = owned.get();
    m_url->streams.push_back(std::move(owned));
    stream->url = url;
    static_cast<StreamRequest&>(*stream) = std::move(load);
    stream->contentVersion = version;
    stream->movie = m_url->movies ? m_url->movies->movieForStream(*stream) : nullptr;
    stream->targets = m_url->targets;
    stream->setRequest();
    // A stream that cannot start (its failure reported) is released.
    if (!stream->provider().start()) {
        if (m_debugger)
            m_debugger->sendEvent(kStreamStartFailedEvent, url.url());
        releaseStream(stream);
        return nullptr;
    }
    return stream;
}

URLStream* CorePlayer::loadMovie(std::string_view pathOrURL, bool textIsUTF8, LoaderContext& loader, bool isPath,
    URLStream* ownerStream)
{
    std::string text(pathOrURL);
    if (!textIsUTF8 && versions::moviePathsInSystemEncoding(contentVersion())) {
        char* converted = base::convertFromSystemEncodingForVersion(text.c_str(), contentVersion(),
            base::TextKind::SystemEncoding, true);
        if (converted)
            text = converted;
        VMPI_free(converted);
    }
    if (!isPath) {
        m_url->root.set(text);
    } else {
        // A relative path counts from the current directory; "." and ".."
        // are taken out here (the stream refuses a URL that climbs).
        if (text.empty() || text[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd))
                text = std::string(cwd) + "/" + text;
        }
        text = std::filesystem::path(text).lexically_normal().string();
        m_url->root.setPathOrURL(text, true, false);
    }
    preloadMovies(m_globals);
    LoadRequest load;
    load.url = m_url->root.url();
    load.target = LoadTarget::ofLevel(0);
    load.loaderContext = loader;
    load.ownerStream = ownerStream;
    return loadFile(m_url->root, std::move(load));
}

void CorePlayer::enqueueProviderStream(URLStreamProvider* provider)
{
    if (!m_closing)
        m_url->loaderStreams.enqueue(provider->id());
}

StreamLoader& CorePlayer::streamLoader()
{
    if (!m_url->streamLoader)
        m_url->streamLoader = std::make_unique<StreamLoader>(*this, platform::UrlLoaderSettings {});
    return *m_url->streamLoader;
}

SendOnlyURLStreams& CorePlayer::sendStreams()
{
    if (!m_url->sends)
        m_url->sends = std::make_unique<SendOnlyURLStreams>(*this);
    return *m_url->sends;
}

void CorePlayer::drainLoaderStreams(bool forReset)
{
    dropFinishedStreams();
    ASyncManager& manager = m_globals.asyncManager();
    if (m_url->loaderStreams.empty())
        return;
    for (int32_t id : m_url->loaderStreams.detachAll()) {
        auto* provider = dynamic_cast<URLStreamProvider*>(manager.findActive(id));
        if (provider && !forReset)
            provider->callback().start();
    }
}

void CorePlayer::dropFinishedStreams()
{
    if (m_url->sends)
        m_url->sends->dropFinished();
    // Finished streams, and streams cancelled (no longer registered) unless
    // they wait for a cross-domain answer.
    ASyncManager& manager = m_globals.asyncManager();
    auto& streams = m_url->streams;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                      [&](const std::unique_ptr<URLStream>& s) {
                          return s->finished() || (!manager.findActive(s->id()) && !s->awaitingPolicy());
                      }),
        streams.end());
}

void CorePlayer::releaseStream(URLStream* stream)
{
    auto& streams = m_url->streams;
    auto it = std::find_if(streams.begin(), streams.end(), [&](const auto& s) { return s.get() == stream; });
    if (it == streams.end())
        return;
    streams.erase(it);
}

namespace {

// The clip a load's listener events name: the movie at the load's level or
// target path; null when the player's targets know none.
const void* listenerClip(PlayerURLState& state, URLStream& stream)
{
    if (!state.targets)
        return nullptr;
    std::string path;
    if (stream.target.kind == LoadTarget::Kind::Level)
        path = "_level" + std::to_string(stream.target.level);
    else if (stream.target.kind == LoadTarget::Kind::Path)
        path = stream.target.path;
    else
        return nullptr;
    LoadTargets::Movie movie;
    if (!state.targets->findMovieForTarget(path, stream.loaderContext.context, movie))
        return nullptr;
    return movie.timeline;
}

// The data-loading object of a load hears its HTTP status at the load's end:
// data loads only (a load kind of 0x80 or above) of content of version 8
// and above, for a web request without a loader listener.
void callHTTPStatus(CorePlayer& player, PlayerURLState& state, URLStream& stream)
{
    if (player.isClosing() || !versions::dataObjectsHearHTTPStatus(player.contentVersion()) || stream.listener
        || stream.flags < StreamRequest::kDataLoadKinds || stream.url.isFile())
        return;
    URLRequestObject* object = stream.target.kind == LoadTarget::Kind::Object ? stream.target.object : nullptr;
    if (!object || !object->loadsData())
        return;
    if (object->callOnHTTPStatus(stream.httpStatus()) && state.targets)
        state.targets->doActions();
}

} // namespace

bool CorePlayer::onStreamOpen(URLStream& stream)
{
    if (StreamMovie* movie = stream.movie) {
        if (!movie->securityContext())
            movie->setSecurityContext(stream.loaderContext.context);
        movie->parseHeader();
        // The listener's start event, for a successful status.
        if (stream.listener && !stream.listenerStarted && isStatusOK(stream.httpStatus())) {
            if (const void* clip = listenerClip(*m_url, stream)) {
                stream.listener->onLoadStart(clip);
                stream.listenerStarted = true;
            }
        }
        return true;
    }
    if (stream.wantsNewMovie && m_url->movies) {
        if (StreamMovie* movie = m_url->movies->newMovieForURL(stream))
            movie->start(stream.contentVersion);
    }
    // Cancelled: its transfer stops and its later reports are not
    // delivered; dropped at the next tick.
    stream.provider().cancelAndRelease();
    return false;
}

void CorePlayer::onStreamProgress(URLStream& stream, int64_t loaded, int64_t total)
{
    if (stream.movie)
        stream.movie->progress(loaded, total, true);
    if (stream.listener && stream.movie) {
        if (const void* clip = listenerClip(*m_url, stream))
            stream.listener->onLoadProgress(clip, loaded, total < 0 ? 0 : total);
    }
}

void CorePlayer::onStreamData(URLStream& stream, const uint8_t* bytes, size_t length)
{
    if (m_contentAborted)
        return;
    if (stream.movie)
        stream.movie->streamData(bytes, length);
}

void CorePlayer::onStreamComplete(URLStream& stream)
{
    callHTTPStatus(*this, *m_url, stream);
    stream.markRequestComplete();
    if (stream.movie)
        stream.movie->complete(stream.contentVersion);
    // The listener hears the end once, then the stream forgets it.
    if (std::unique_ptr<URLRequestListener> listener = std::move(stream.listener)) {
        const void* clip = listenerClip(*m_url, stream);
        if (stream.httpStatus() == 404)
            listener->onLoadError(clip, stream.listenerStarted ? "LoadNeverCompleted" : "URLNotFound", 404);
        else if (clip)
            listener->onLoadComplete(clip, stream.httpStatus());
    }
    stream.setFinished();
}

void CorePlayer::onStreamFailed(URLStream& stream)
{
    if (!stream.takeFailureReport())
        return;
    callHTTPStatus(*this, *m_url, stream);
    if (!m_quitSent) {
        if (!stream.movie && !m_closing && !m_contentAborted && m_url->movies)
            stream.movie = m_url->movies->movieForStream(stream);
        if (stream.movie)
            stream.movie->failed(stream.contentVersion);
        if (std::unique_ptr<URLRequestListener> listener = std::move(stream.listener))
            listener->onLoadError(listenerClip(*m_url, stream), stream.listenerStarted ? "LoadNeverCompleted" : "URLNotFound",
                stream.httpStatus());
    }
    stream.setFinished();
}

} // namespace coreplayer
