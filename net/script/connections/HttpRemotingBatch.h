#pragma once
// A remoting connection's batch sent over HTTP through the player's URL
// requests. Once a tick (service) the bodies collected since the last
// request go as one POST of an AMF remoting envelope with every header;
// the request's flags (kRequestFlags) make the URL loader send
// "Content-Type: application/x-amf", and the request runs the player's
// security checks in the context of the content that connected. A
// response, when its stream completes, is handed to the connection's
// handleRemotingResponse; a refused request tells the connection
// "NetConnection.Call.Prohibited".
//
// Life: the session owns the batch. close sends what is held first and
// takes no more; the batch ends (service answers false) once it is closed,
// or its script object is gone, and no sent request waits for its response.
// A request holds the batch's exchange weakly, so a response arriving
// after the session went is dropped. Player thread only.

#include "net/script/connections/RemotingRequestBatch.h"
#include "player/core/streams/StreamMovie.h"
#include "player/core/streams/URLRequestParties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;
class NetConnectionSession;
class SecurityContext;

class HttpRemotingBatch final : public RemotingBatch {
public:
    // POST (2), a response read by script (0x80), a remoting load (0x200).
    static constexpr uint32_t kRequestFlags = 642;
    // A response longer than this is dropped as if it had failed.
    static constexpr size_t kMaxResponseBytes = size_t(16) << 20;

    // 'context': the security context of the content that connected (the
    // requests are made in it).
    HttpRemotingBatch(CorePlayer& player, NetConnectionSession& session, std::string url, SecurityContext* context);
    ~HttpRemotingBatch() override;
    HttpRemotingBatch(const HttpRemotingBatch&) = delete;
    HttpRemotingBatch& operator=(const HttpRemotingBatch&) = delete;

    void addBody(const std::string& targetUri, const std::string& responseUri, std::vector<uint8_t> body) override;
    void addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value) override;
    // Sends what is held, then takes no more.
    void close() override;
    bool isClosed() const override { return m_batch.isClosed(); }
    // Sends the waiting bodies as one request; false once the batch ended.
    bool service() override;

    // Queues one request of the waiting bodies; false when none waits or
    // the queue dropped it.
    bool send();
    // Requests sent whose responses have not come back yet.
    uint32_t pendingResponses() const;
    const std::string& url() const { return m_url; }
    NetConnectionSession* session() const { return &m_session; }

    struct Exchange;

private:
    CorePlayer& m_player;
    NetConnectionSession& m_session;
    std::string m_url;
    SecurityContext* m_context;
    RemotingRequestBatch m_batch;
    std::shared_ptr<Exchange> m_exchange;
};

// The factory a player's connection list makes its remoting batches with:
// each sends through 'player' in the security context current when its
// connection was made (the root's when none is).
RemotingBatchFactory httpRemotingFactory(CorePlayer& player);

// The receivers of remoting responses, in front of the player's other
// stream factories: a stream whose request came from an HttpRemotingBatch
// is read here, every other one goes on to 'next'.
class RemotingResponseStreams final : public StreamMovieFactory {
public:
    RemotingResponseStreams();
    ~RemotingResponseStreams() override;
    RemotingResponseStreams(const RemotingResponseStreams&) = delete;
    RemotingResponseStreams& operator=(const RemotingResponseStreams&) = delete;

    void setNextStreams(StreamMovieFactory* next) { m_next = next; }
    StreamMovie* movieForStream(URLStream& stream) override;
    StreamMovie* newMovieForURL(URLStream& stream) override;
    // Responses still being received.
    size_t activeResponses() const;

    class Receiver;

private:
    StreamMovieFactory* m_next = nullptr;
    std::vector<std::unique_ptr<Receiver>> m_receivers;
};

} // namespace coreplayer
