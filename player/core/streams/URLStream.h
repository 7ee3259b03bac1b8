#pragma once
// One of the player's own loads (the root movie, a level, the target of a
// legacy loadMovie or loadVariables): the player's side of the load and the
// callback of the URL stream provider that does the transfer. The
// provider's reports become the player's stream reports
// (CorePlayer::onStreamOpen and the others) on the main thread, in order:
// open, then for each block its data and the progress so far, then
// exactly one of complete or failed.
//
// The provider is the load's asynchronous object: the stream's id is the
// provider's, and cancelling the provider ends the load's reports.

#include "player/core/async/ASyncManager.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/core/streams/StreamRequest.h"
#include "player/core/url/UrlResolution.h"

#include <cstdint>
#include <memory>
#include <string>

namespace coreplayer {

class LoadTargets;
class StreamMovie;
class URLRequestListener;

class URLStream final : public StreamRequest, public URLStreamProvider::Callback, private ASyncStreamCallback {
public:
    explicit URLStream(CorePlayer& player);
    ~URLStream() override;
    URLStream(const URLStream&) = delete;
    URLStream& operator=(const URLStream&) = delete;

    CorePlayer* player() const { return &m_player; }
    int32_t id() const { return m_provider->id(); }
    CurlURLStreamProvider& provider() { return *m_provider; }
    // Finished: its end was reported; the player drops it at its next drain.
    bool finished() const { return m_provider->finished(); }
    void setFinished() { m_provider->setFinished(); }

    // Set up before setRequest, with the request's fields (StreamRequest).
    UrlResolution url;
    int contentVersion = 0;
    // The request asks for a new movie for its URL when the stream has none.
    bool wantsNewMovie = false;

    StreamMovie* movie = nullptr;
    // Runs the queued actions after an object heard of a refusal.
    LoadTargets* targets = nullptr;
    // The status of the last HTTP response (0 for local loads and before any).
    int32_t httpStatus() const { return m_provider->httpStatus(); }
    // Whether the load's listener heard its start.
    bool listenerStarted = false;

    // Hands the stream's request to its provider: the URL, the body (a
    // text body, so a "POST" of content up to version 7 goes as a "GET"),
    // the header text, the load flags and the loader's security context.
    void setRequest();
    bool requestComplete() const { return m_requestComplete; }
    void markRequestComplete() { m_requestComplete = true; }
    // The failure is reported once per request.
    bool takeFailureReport();

    // ---- URLStreamProvider::Callback ----
    // The provider's start (a provider that cannot start has reported onError).
    void start() override { m_provider->start(); }
    void setResponseHeaders(const HttpHeaders&, int32_t) override { }
    void onOpen(int64_t expectedLength) override;
    // The movie's side of every response URL (and of a local load's URL):
    // the request's query stands for the response's; a ".." segment refuses
    // it (the debugger is told); the movie takes it as its URL; a load by
    // content that may not read local files refuses a local URL.
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    // A redirect refused for security (the refused URL): the object the
    // load is for hears of it as of a refused request, for content of
    // version 7 and above; movie targets only hear the failure (onError
    // follows).
    void onSecurityMessage(const std::string& text) override;
    void onComplete() override;
    // Also the manager's failure report (ASyncStreamCallback).
    void onError() override;
    ASyncStreamCallback* asyncStream() override { return this; }

private:
    const void* loadTarget() const override { return target.object; }
    bool replacesLevelZero() const override
    {
        return target.kind == LoadTarget::Kind::Level && target.level == 0;
    }

    CorePlayer& m_player;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    int64_t m_expected = 0;
    int64_t m_loaded = 0;
    bool m_requestComplete = false;
    bool m_failureReported = false;
};

} // namespace coreplayer
