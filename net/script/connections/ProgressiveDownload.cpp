/*
 * Carries one download from a permission question to load events in a stream's feed. The broker's
 * reply travels through a shared Answer to decided(), which either ends the download or creates
 * and starts the provider. The provider calls back into the same object, which turns each callback
 * into a UrlLoadEvent. A single flag records the end, so that only one end event is posted.
 */
#include "net/script/connections/ProgressiveDownload.h"

#include "platform/urlloading/UrlLoader.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/streams/CurlURLStreamProvider.h"

#include <utility>

namespace coreplayer {

using platform::UrlLoadEvent;

// The broker's answer reaches the download while it lives.
class ProgressiveDownload::Answer final : public PermissionCallback {
public:
    // A plain back pointer: the broker is given shared ownership of the answer, which may
    // therefore outlive the download. Null means there is nobody left to tell.
    explicit Answer(ProgressiveDownload* download) : m_download(download) { }
    void decide(bool allowed) override
    {
        if (ProgressiveDownload* download = std::exchange(m_download, nullptr))
            download->decided(allowed);
    }
    void forget() { m_download = nullptr; }

private:
    ProgressiveDownload* m_download;
};

ProgressiveDownload::ProgressiveDownload(CorePlayer& player, UrlPermissionBroker& broker, SecurityContext* context,
    std::string url, media::stream::LoaderFeed& feed)
    : m_player(player)
    , m_broker(broker)
    , m_context(context)
    , m_url(std::move(url))
    , m_feed(feed)
    , m_answer(std::make_shared<Answer>(this))
{
}

ProgressiveDownload::~ProgressiveDownload()
{
    // Forget comes before cancel, so a decision arriving during the cancel finds no download. The
    // provider goes while the object it calls back is still whole.
    m_answer->forget();
    m_broker.cancel(m_answer.get());
    m_provider.reset();
}

void ProgressiveDownload::begin()
{
    m_broker.setRequestingContext(m_context);
    m_broker.requestPermission(m_url, m_answer);
}

void ProgressiveDownload::decided(bool allowed)
{
    if (!allowed) {
        postEnd(true);
        return;
    }
    // The callback base is private, so the conversion has to happen inside this class; make_unique
    // could not perform it from a forwarded *this.
    URLStreamProvider::Callback& callback = *this;
    m_provider = std::make_unique<CurlURLStreamProvider>(requestsOf(m_player).streamHost(), callback,
        requestsOf(m_player).streamLoader());
    URLStreamRequest request;
    request.url.set(m_url);
    // Redirect targets pass the content's cross-domain rules.
    request.security = UrlStreamSecurity { m_context, 1 };
    request.securityVersion = contentVersionOf(m_player);
    m_provider->setRequest(std::move(request));
    m_provider->start();
}

// An error response's body is not the stream's: the feed takes no more.
void ProgressiveDownload::setResponseHeaders(const HttpHeaders&, int32_t status)
{
    // Kept for onOpen(), which posts it with the length. A 200 posts nothing here, while a 404
    // posts its response at once.
    m_status = status;
    if (status < 400 || m_ended)
        return;
    UrlLoadEvent event;
    event.kind = UrlLoadEvent::Kind::Response;
    event.status = status;
    m_feed.post(std::move(event));
}

void ProgressiveDownload::onOpen(int64_t expectedLength)
{
    UrlLoadEvent event;
    event.kind = UrlLoadEvent::Kind::Response;
    event.status = m_status;
    // A zero or negative length adds no header, so the feed sees a response without an announced
    // size; 500 gives "Content-Length: 500".
    if (expectedLength > 0)
        event.headers = "Content-Length: " + std::to_string(expectedLength) + "\r\n";
    m_feed.post(std::move(event));
}

void ProgressiveDownload::onData(const uint8_t* bytes, size_t length)
{
    if (m_ended)
        return;
    UrlLoadEvent event;
    event.kind = UrlLoadEvent::Kind::Data;
    // The bytes are copied into the event, so the provider's buffer need not outlast this call.
    event.data.assign(reinterpret_cast<const char*>(bytes), length);
    m_feed.post(std::move(event));
}

void ProgressiveDownload::postEnd(bool failed)
{
    // The first end wins: an error reported after completion posts nothing.
    if (std::exchange(m_ended, true))
        return;
    UrlLoadEvent event;
    event.kind = failed ? UrlLoadEvent::Kind::Failure : UrlLoadEvent::Kind::Finish;
    m_feed.post(std::move(event));
}

} // namespace coreplayer
