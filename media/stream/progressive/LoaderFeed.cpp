/*
 * Queues a transfer's events under a lock and replays them to the playback source from pump. A
 * response sets the total and the failed state that the following events are judged by, so events
 * must be posted in the order they occurred.
 */
#include "media/stream/progressive/LoaderFeed.h"

#include "platform/urlloading/HttpMessageText.h"
#include "platform/urlloading/UrlLoader.h"

#include <cstdint>

namespace media::stream {

int64_t LoaderFeed::announcedLength(const std::string& headers)
{
    // Header names compare without case; the value's leading digits count.
    const std::string value = platform::headerValue(headers, "Content-Length");
    int64_t total = 0;
    for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        // Checked before multiplying: at or below this bound, ten times the total plus a digit of
        // 9 still fits.
        if (total > (INT64_MAX - 9) / 10)
            return 0;
        total = total * 10 + (value[i] - '0');
    }
    return total;
}

LoaderFeed::LoaderFeed(ProgressivePlaybackSource& source)
    : m_source(source)
{
}

LoaderFeed::LoaderFeed(ProgressivePlaybackSource& source, const std::string& url)
    : m_source(source)
{
    m_loader = std::make_unique<platform::UrlLoader>([this](uint64_t, platform::UrlLoadEvent event) { post(std::move(event)); });
    platform::UrlLoadRequest request;
    request.url = url;
    m_loader->start(request);
}

LoaderFeed::~LoaderFeed()
{
    m_transfer.reset();
    m_loader.reset();
}

void LoaderFeed::post(platform::UrlLoadEvent event)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(std::move(event));
}

bool LoaderFeed::pump()
{
    std::vector<platform::UrlLoadEvent> now;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Swapping keeps the lock short and lets the source run without it; events posted during
        // delivery wait for the next pump.
        now.swap(m_events);
    }
    for (platform::UrlLoadEvent& event : now) {
        // The source hears one end, and nothing after it.
        if (m_ended)
            break;
        switch (event.kind) {
        case platform::UrlLoadEvent::Kind::Response: {
            // Each response replaces both values, so the latest one decides whether body data is
            // passed on.
            m_failed = event.status >= 400;
            m_total = announcedLength(event.headers);
            break;
        }
        case platform::UrlLoadEvent::Kind::Data:
            if (!m_failed)
                m_source.appendData(reinterpret_cast<const uint8_t*>(event.data.data()), uint32_t(event.data.size()),
                    m_total);
            break;
        case platform::UrlLoadEvent::Kind::Finish:
        case platform::UrlLoadEvent::Kind::Failure:
            // A finished and a failed transfer look the same to the source: a null chunk of length
            // 0 marks the end.
            m_ended = true;
            m_source.appendData(nullptr, 0, m_total);
            break;
        }
    }
    return !now.empty();
}

} // namespace media::stream
