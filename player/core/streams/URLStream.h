#pragma once
// One of the player's own loads (the root movie, a level, the target of a
// legacy loadMovie or loadVariables): the player's side of the load and the
// callback of the URL stream provider that does the transfer. The
// provider's reports become the player's stream reports
// (PlayerRequests::onStreamOpen and the others) on the main thread, in order:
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
class StreamHost;
class StreamMovie;
class StreamService;
class URLRequestListener;

class URLStream final : public StreamRequest, public URLStreamProvider::Callback, private ASyncStreamCallback {
public:
    // Made by the service that holds it and hears its reports.
    explicit URLStream(StreamService& service);
    ~URLStream() override;
    URLStream(const URLStream&) = delete;
    URLStream& operator=(const URLStream&) = delete;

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
    // content that may not read local files refuses a local URL. Then, by
    // the loader's check kind:
    // - 1 and 4: the cross-domain rules (policy files included) are asked
    //   whether the content may read the URL. The transfer goes on, but
    //   what arrives is held until the answer: granted, the target gets
    //   it (and the end, when it came meanwhile); refused, it is dropped,
    //   the target hears onSecurityMessage (the URL) and then the failure.
    // - 2 and 3: a file URL the local sandboxes keep from the content is
    //   refused (the debugger is told), and so is a URL on another host
    //   than the root movie at the root's own path, unless the content is
    //   of the root's host.
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    // A load refused for security (the refused URL), by the cross-domain
    // rules or for a redirect's custom headers: the object the load is for
    // hears of it as of a refused request, for content of version 7 and
    // above; movie targets only hear the failure (onError follows).
    void onSecurityMessage(const std::string& text) override;
    // Waiting for the cross-domain answer on its final URL: the player
    // keeps the stream, also once its transfer has ended.
    bool awaitingPolicy() const { return m_policy.pending; }
    // What such a load holds at most before its transfer pauses (what was
    // on its way to the main thread may come past it); the answer resumes it.
    static constexpr int64_t kPolicyHoldLimit = 4 * 1024 * 1024;
    size_t heldBytes() const { return m_policy.held.size(); }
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

    // What a refused local URL does: the debugger hears of it; false.
    bool refuseLocal(const std::string& url, const std::string& contextURL);
    void requestPolicy(const std::string& url);
    void policyDecided(uint32_t question, bool allowed);
    // Data to the player; the progress follows unless the load was
    // cancelled meanwhile ('transferEnded': held data of a finished one).
    void deliver(const uint8_t* bytes, size_t length, bool transferEnded);
    void complete();

    StreamHost& m_host;
    StreamService& m_service;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    // The policy answer finds the stream through this, cleared when the
    // stream goes.
    std::shared_ptr<URLStream*> m_self = std::make_shared<URLStream*>(this);
    struct PolicyWait {
        bool pending = false;
        uint32_t question = 0;   // the answer to an older question is stale
        std::string url;
        std::string held;
        bool ended = false;      // the transfer completed meanwhile
    } m_policy;
    int64_t m_expected = 0;
    int64_t m_loaded = 0;
    bool m_requestComplete = false;
    bool m_failureReported = false;
};

} // namespace coreplayer
