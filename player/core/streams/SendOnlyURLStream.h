#pragma once
// A send (sendToURL): a URL stream provider whose response is read and
// dropped. The player owns its sends (SendOnlyURLStreams): a send is made,
// its request handed over, then its provider waits in the player's URL
// stream queue, whose drain starts the transfer. The caller's security
// context is rooted while the send lives, since the provider's redirect
// checks ask for it.
//
// A send that has ended (completed, failed or refused before it started)
// is let go by the player's next pass over finished streams, never from
// inside its own report.

#include "player/core/streams/CurlURLStreamProvider.h"

#include "gc/roots/GCRoot.h"

#include <memory>
#include <vector>

namespace coreplayer {

class StreamHost;
class StreamService;

class SendOnlyURLStream final : public URLStreamProvider::Callback {
public:
    SendOnlyURLStream(StreamHost& host, StreamLoader& loader, SecurityContext* context);
    ~SendOnlyURLStream() override;
    SendOnlyURLStream(const SendOnlyURLStream&) = delete;
    SendOnlyURLStream& operator=(const SendOnlyURLStream&) = delete;

    CurlURLStreamProvider& provider() { return *m_provider; }
    bool finished() const { return m_finished; }
    // Ends the send without a transfer (its policy check refused it).
    void drop();

    // ---- URLStreamProvider::Callback ----
    void start() override;
    void setResponseHeaders(const HttpHeaders&, int32_t) override { }
    void onOpen(int64_t) override { }
    void onData(const uint8_t*, size_t) override { }
    void onComplete() override { drop(); }
    void onError() override { drop(); }

private:
    SecurityContext* m_context;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    bool m_finished = false;
};

// The sends of one player.
class SendOnlyURLStreams {
public:
    explicit SendOnlyURLStreams(StreamService& service) : m_service(service) { }
    SendOnlyURLStreams(const SendOnlyURLStreams&) = delete;
    SendOnlyURLStreams& operator=(const SendOnlyURLStreams&) = delete;

    // A new send for 'context', owned here.
    SendOnlyURLStream& make(SecurityContext* context);
    // The send whose provider has 'id', or null once it has gone.
    SendOnlyURLStream* find(int32_t id) const;
    // Lets go of the sends that have ended.
    void dropFinished();
    // Cancels and destroys every send (the player's teardown, inside its collector).
    void clear() { m_sends.clear(); }
    size_t size() const { return m_sends.size(); }
    const std::vector<std::unique_ptr<SendOnlyURLStream>>& all() const { return m_sends; }

private:
    StreamService& m_service;
    std::vector<std::unique_ptr<SendOnlyURLStream>> m_sends;
};

} // namespace coreplayer
