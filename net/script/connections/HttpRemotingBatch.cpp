/*
 * Sends a connection's collected remoting calls as HTTP requests and brings each response back to
 * that connection. A sent request carries a reference-counted receiver object; when its stream
 * opens, the stream factory recognises that object and gives the stream a Receiver, which gathers
 * the bytes and delivers them on completion. Batch and receiver objects meet only in the shared
 * Exchange, so requests may outlive the batch, and its pending count keeps a closed batch in
 * service until its requests are answered or dropped.
 */
#include "net/script/connections/HttpRemotingBatch.h"

#include "net/script/connections/NetConnectionSession.h"
#include "net/script/legacyloads/LoadReceiver.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/URLStream.h"

#include <algorithm>

namespace coreplayer {

// What a batch shares with its sent requests: the batch while it lives
// and the count of requests whose responses have not come back.
struct HttpRemotingBatch::Exchange {
    HttpRemotingBatch* batch = nullptr;
    uint32_t pending = 0;
};

namespace {

// The receiver object of one sent request. Its response is counted back
// exactly once: when it is delivered, or when the object goes unanswered
// (the request was dropped or refused, or its stream failed).
class RemotingRequestObject final : public URLRequestObject {
public:
    RemotingRequestObject(std::shared_ptr<HttpRemotingBatch::Exchange> exchange, SecurityContext* context)
        : m_exchange(std::move(exchange))
        , m_context(context)
    {
    }

    Kind kind() const override { return Kind::NetConnection; }
    SecurityContext* securityContext() const override { return m_context; }
    void retain() override { ++m_count; }
    void release() override
    {
        // The count starts at 0, so the object lives from the first retain to the matching last
        // release. Answering here counts back a request that was dropped, failed or too long;
        // after a delivery it changes nothing.
        if (--m_count <= 0) {
            answer();
            delete this;
        }
    }
    bool callOnDataUndefined() override { return false; }
    bool callOnHTTPStatus(int32_t) override { return false; }
    void reportCallProhibited(std::string_view, std::string_view) override
    {
        // Answering first settles the request, so the later release neither counts it again nor
        // reports anything.
        if (NetConnectionSession* session = answer())
            session->dispatchStatus("NetConnection.Call.Prohibited", "error");
    }

    // The response's bytes reach the connection (once).
    void deliver(const std::vector<uint8_t>& bytes)
    {
        if (NetConnectionSession* session = answer())
            session->handleRemotingResponse(bytes.data(), bytes.size());
    }

private:
    // Private, so the object can only be destroyed through release, which settles the pending
    // count first.
    ~RemotingRequestObject() = default;

    // Counts the response back; the session to tell, when the batch lives
    // and this is the first answer.
    NetConnectionSession* answer()
    {
        // The flag is what lets deliver, the prohibited report and the final release all call this
        // while the count drops once.
        if (m_answered)
            return nullptr;
        m_answered = true;
        HttpRemotingBatch::Exchange& exchange = *m_exchange;
        if (exchange.pending > 0)
            --exchange.pending;
        return exchange.batch ? exchange.batch->session() : nullptr;
    }

    std::shared_ptr<HttpRemotingBatch::Exchange> m_exchange;
    SecurityContext* m_context;
    int32_t m_count = 0;
    bool m_answered = false;
};

} // namespace

HttpRemotingBatch::HttpRemotingBatch(CorePlayer& player, NetConnectionSession& session, std::string url, SecurityContext* context)
    : m_player(player)
    , m_session(session)
    , m_url(std::move(url))
    , m_context(context)
    , m_exchange(std::make_shared<Exchange>())
{
    m_exchange->batch = this;
}

// Requests still under way share the exchange, so clearing the pointer makes their answers find no
// session, and a late response is dropped instead of reaching a destroyed batch.
HttpRemotingBatch::~HttpRemotingBatch() { m_exchange->batch = nullptr; }

void HttpRemotingBatch::addBody(const std::string& targetUri, const std::string& responseUri, std::vector<uint8_t> body)
{
    m_batch.addBody(targetUri, responseUri, std::move(body));
}

void HttpRemotingBatch::addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value)
{
    m_batch.addHeader(name, mustUnderstand, std::move(value));
}

void HttpRemotingBatch::close()
{
    if (isClosed())
        return;
    // The waiting bodies must go out before the inner batch closes. The responses are still
    // awaited, since service looks at the pending count as well.
    send();
    m_batch.close();
}

bool HttpRemotingBatch::service()
{
    // Once the session's script object is gone nothing more is sent, but the batch stays in
    // service while responses are pending.
    const bool open = !isClosed() && m_session.scriptObject();
    if (open)
        send();
    return open || m_exchange->pending > 0;
}

bool HttpRemotingBatch::send()
{
    std::optional<std::vector<uint8_t>> bytes = m_batch.takeRequest();
    if (!bytes)
        return false;
    PlayerSecurity& security = m_player.security();
    SecurityContext* context = m_context ? m_context : security.rootSecurityContext();
    auto request = std::make_unique<URLRequest>(security);
    request->url = m_url;
    request->flags = kRequestFlags;
    request->securityContext = context;
    request->setPostData(bytes->data(), bytes->size());
    // Counted before the request is queued, because a request the queue drops is counted back when
    // its receiver object is released, which may happen before the call returns.
    ++m_exchange->pending;
    request->setScriptObject(new RemotingRequestObject(m_exchange, context));
    // The unique_ptr gives up the request here whatever the queue answers, so nothing may touch it
    // afterwards.
    return m_player.requests().queueURLRequest(request.release()) == 1;
}

uint32_t HttpRemotingBatch::pendingResponses() const { return m_exchange->pending; }

RemotingBatchFactory httpRemotingFactory(CorePlayer& player)
{
    // The lambda keeps a reference to the player, which must therefore outlive the factory. The
    // context is chosen when a connection is made, not at each send, so later requests run in the
    // context of the content that connected.
    return [&player](NetConnectionSession& session, const std::string& url) {
        PlayerSecurity& security = player.security();
        SecurityContext* context = security.currentSecurityContext() ? security.currentSecurityContext() : security.rootSecurityContext();
        return std::make_unique<HttpRemotingBatch>(player, session, url, context);
    };
}

// One response being received: its bytes, up to kMaxResponseBytes.
class RemotingResponseStreams::Receiver final : public LoadReceiver {
public:
    // Holds its own reference, so the request object stays valid for as long as the receiver does,
    // whatever the stream does with its own.
    explicit Receiver(RemotingRequestObject* object) : m_object(object) { m_object->retain(); }
    ~Receiver() override { m_object->release(); }

    bool ended() const override { return m_ended; }
    void streamData(const uint8_t* bytes, size_t length) override
    {
        if (m_ended || m_tooLong)
            return;
        // The stored size never exceeds the limit, so the subtraction cannot wrap. With 16777000
        // bytes held, 216 more just fit and 217 mark the response as too long, which frees what
        // was gathered and ignores the rest.
        if (length > HttpRemotingBatch::kMaxResponseBytes - m_bytes.size()) {
            m_tooLong = true;
            m_bytes = {};
            return;
        }
        m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    }
    void progress(int64_t, int64_t, bool) override { }
    void complete(int) override
    {
        if (m_ended)
            return;
        m_ended = true;
        // A response that was too long is not delivered; its request is counted back when the
        // object's last reference goes.
        if (!m_tooLong)
            m_object->deliver(m_bytes);
        m_bytes = {};
    }
    void failed(int) override
    {
        m_ended = true;
        m_bytes = {};
    }

private:
    RemotingRequestObject* m_object;
    std::vector<uint8_t> m_bytes;
    bool m_ended = false;
    bool m_tooLong = false;
};

RemotingResponseStreams::RemotingResponseStreams() = default;
RemotingResponseStreams::~RemotingResponseStreams() = default;

StreamMovie* RemotingResponseStreams::movieForStream(URLStream& stream)
{
    // The cast picks out the requests made by send; a target that is not an object, or is an
    // object of another class, goes to the next factory, or gets null when none is set.
    auto* object = stream.target.kind == LoadTarget::Kind::Object ? dynamic_cast<RemotingRequestObject*>(stream.target.object) : nullptr;
    if (!object)
        return m_next ? m_next->movieForStream(stream) : nullptr;
    // Receivers that ended are let go here, never while one delivers.
    std::erase_if(m_receivers, [](const std::unique_ptr<Receiver>& receiver) { return receiver->ended(); });
    m_receivers.push_back(std::make_unique<Receiver>(object));
    // The list keeps ownership. Each receiver is allocated separately, so this pointer stays valid
    // when the vector grows.
    return m_receivers.back().get();
}

StreamMovie* RemotingResponseStreams::newMovieForURL(URLStream& stream) { return m_next ? m_next->newMovieForURL(stream) : nullptr; }

size_t RemotingResponseStreams::activeResponses() const
{
    // Ended receivers stay in the list until the next remoting stream opens, so the list's size
    // alone would count too many.
    return size_t(std::count_if(m_receivers.begin(), m_receivers.end(), [](const auto& receiver) { return !receiver->ended(); }));
}

} // namespace coreplayer
