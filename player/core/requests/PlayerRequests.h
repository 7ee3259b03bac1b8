#pragma once
// The player's URL requests, loads and streams: the request queue with its
// replacement rules and its drain once per tick, one request's processing
// and permission, loads into levels, target paths and objects, the root
// movie's load, the streams loads start and the reports they send back,
// the loader stream queue, the transfer thread and the sends (the streams'
// StreamService). It holds the seams to the movie loader and the timelines,
// the root movie's resolution and the mapped window names. The player holds one
// and gives it a RequestHost: through it the requests (and their streams) ask
// the player for what the platform decides (URL resolution, opening a URL in
// the system) and for the player's state (closing, aborted, versions).

#include "player/core/requests/RequestHost.h"
#include "player/core/requests/URLRequestQueue.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/core/streams/LoadTarget.h"
#include "player/core/streams/SendOnlyURLStream.h"
#include "player/core/streams/StreamService.h"
#include "player/core/streams/URLStream.h"
#include "player/core/streams/URLStreamQueue.h"
#include "player/core/url/UrlResolution.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

class CrossDomainRequest;
class LoadTargets;
class SecurityContext;
class StreamMovieFactory;
class URLRequest;
class URLStreamProvider;
struct LoadRequest;

class PlayerRequests final : public StreamService {
public:
    explicit PlayerRequests(std::unique_ptr<RequestHost> host);
    ~PlayerRequests();
    PlayerRequests(const PlayerRequests&) = delete;
    PlayerRequests& operator=(const PlayerRequests&) = delete;

    // ---- The request queue ----
    // Ownership of 'request' passes to the queue: 1 queued, 0 dropped (destroyed).
    int queueURLRequest(URLRequest* request);
    // Drains the queue once (each tick); 'dropAll' destroys every request unprocessed.
    void DoURLRequests(bool dropAll);
    size_t queuedURLRequests() const { return m_requests.size(); }
    const URLRequest* firstQueuedURLRequest() const { return m_requests.head(); }
    // One request now; the stream it started, or null.
    URLStream* processURLRequest(URLRequest& request, uint32_t flags, LoaderContext& loader, bool fromQueue,
        URLStream* ownerStream, URLStream* parentStream);
    void runURLRequest(URLRequest& request, bool needsCrossDomainCheck, SecurityContext* context);
    // Makes a request in the application's context and opens it with the platform.
    void openURLInSystem(const char* url, const char* target, const uint8_t* postData, size_t postLength,
        const char* headers);
    // The level a target names (the version-7 rules of the root movie decide the case), or -1.
    int32_t levelNumberFromName(std::string_view target, bool lenient) const;

    // ---- Loads ----
    URLStream* loadIntoTarget(LoadRequest&& load);
    URLStream* loadFile(const UrlResolution& url, LoadRequest&& load);
    // The root movie: its resolution, then a load into level 0.
    URLStream* loadMovie(std::string_view pathOrURL, bool textIsUTF8, LoaderContext& loader, bool isPath,
        URLStream* ownerStream);
    // The root movie's resolution: the player's base.
    const UrlResolution& rootResolution() const override { return m_root; }
    // The movies streams feed and the timelines loads reach (none: no movie
    // is fed, no target is found).
    void setStreamMovieFactory(StreamMovieFactory* factory) { m_movies = factory; }
    void setLoadTargets(LoadTargets* targets) { m_targets = targets; }

    // ---- Streams ----
    // The player the streams load for (the requests' host).
    StreamHost& streamHost() override { return *m_host; }
    // A provider of a load (a Loader's, say) waits in the loader stream
    // queue the frame driver drains: the drain calls its callback's start().
    void enqueueProviderStream(URLStreamProvider* provider) override;
    void drainLoaderStreams(bool forReset);
    // The transfer thread of URL streams (made on first use).
    StreamLoader& streamLoader() override;
    // Ends the transfer thread: it posts no more once it has ended (the
    // player's destructor, once its collector has gone).
    void endStreamLoader() { m_streamLoader.reset(); }
    // The player's sends (sendToURL), made on first use.
    SendOnlyURLStreams& sendStreams();
    // The streams 'which' picks stop: their transfers are cancelled and
    // their reports reach neither their movie nor their listener any more
    // (for an owner of receivers or listeners that goes before them).
    void cancelStreams(const std::function<bool(const URLStream&)>& which);
    // Destroys the stream now (its provider leaves the async manager).
    void releaseStream(URLStream* stream);
    // Destroys the finished and the cancelled streams (once per tick).
    void dropFinishedStreams();
    // Destroys every stream and clears the sends (which root their callers'
    // contexts): the player's teardown, while its collector exists.
    void releaseAllStreams();
    size_t activeStreamCount() const { return m_streams.size(); }
    // A stream's reports: opened, progress, data, completion and failure.
    bool onStreamOpen(URLStream& stream) override;
    void onStreamProgress(URLStream& stream, int64_t loaded, int64_t total) override;
    void onStreamComplete(URLStream& stream) override;
    void onStreamData(URLStream& stream, const uint8_t* bytes, size_t length) override;
    void onStreamFailed(URLStream& stream) override;

private:
    void runURLRequestQueueEntry(URLRequest* request, bool drop);
    // An empty URL into a level or a target path of the player: an unload.
    bool unloadsTarget(const URLRequest& request, uint32_t flags) const;
    void refuseURLRequest(URLRequest& request);
    void onURLRequestPermission(URLRequest& request, CrossDomainRequest& permission, bool allowed);
    SecurityContext* targetContextFor(URLRequest& request);
    const std::string& mappedWindowName(const std::string& name);

    std::unique_ptr<RequestHost> m_host;
    URLRequestQueue m_requests;
    URLStreamQueue m_loaderStreams;
    std::vector<std::unique_ptr<URLStream>> m_streams;
    StreamMovieFactory* m_movies = nullptr;
    LoadTargets* m_targets = nullptr;
    UrlResolution m_root;
    std::unique_ptr<StreamLoader> m_streamLoader;
    std::unique_ptr<SendOnlyURLStreams> m_sends;
    // Window names of localWithFile content and their mappings, newest first.
    std::vector<std::pair<std::string, std::string>> m_windowNames;
};

} // namespace coreplayer
