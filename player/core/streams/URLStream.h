#pragma once
// One URL stream: a load of a URL through a stream provider, registered as
// an asynchronous object of its player. The provider reports open, data,
// progress, complete and failure as asynchronous messages; they reach the
// player's stream reports (CorePlayer::onStreamOpen and the others) on the
// main thread, in the order they were posted.

#include "player/core/async/ASyncManager.h"
#include "player/core/streams/StreamRequest.h"
#include "player/core/url/UrlResolution.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class StreamMovie;
class StreamProvider;
class URLRequestListener;

class URLStream final : public ASyncObject, public StreamRequest, private ASyncStreamCallback {
public:
    URLStream(CorePlayer* player, StreamProvider& provider);
    ~URLStream() override;

    ASyncStreamCallback* streamCallback() override { return this; }

    // Set up before start, with the request's fields (StreamRequest).
    UrlResolution url;
    int contentVersion = 0;
    std::string userAgent;
    // The request asks for a new movie for its URL when the stream has none.
    bool wantsNewMovie = false;
    // The HTTP idle time-out of a NetConnection's connection, in ms (0: none).
    int32_t httpIdleTimeoutMs = 0;

    StreamMovie* movie = nullptr;
    // The status of the last HTTP response (0 for local loads), and whether
    // the load's listener heard its start.
    int32_t httpStatus = 0;
    bool listenerStarted = false;

    // False when the provider cannot serve the URL.
    bool start();
    bool requestComplete() const { return m_requestComplete; }
    void markRequestComplete() { m_requestComplete = true; }
    // The failure is reported once per request.
    bool takeFailureReport();

private:
    // The manager's view: a failure goes to the player's stream report.
    void onError() override;
    const void* loadTarget() const override { return target.object; }
    bool replacesLevelZero() const override
    {
        return target.kind == LoadTarget::Kind::Level && target.level == 0;
    }

    StreamProvider& m_provider;
    bool m_requestComplete = false;
    bool m_failureReported = false;
};

// Makes streams deliver their bytes.
class StreamProvider {
public:
    virtual ~StreamProvider() = default;
    // Starts delivering the stream's URL; false when this provider cannot.
    virtual bool start(URLStream& stream) = 0;
};

} // namespace coreplayer
