#include "media/stream/progressive/LoaderFeed.h"

#include "platform/urlloading/UrlLoader.h"

#include <cstdint>

namespace media::stream {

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
        now.swap(m_events);
    }
    for (platform::UrlLoadEvent& event : now) {
        // The source hears one end, and nothing after it.
        if (m_ended)
            break;
        switch (event.kind) {
        case platform::UrlLoadEvent::Kind::Response: {
            m_failed = event.status >= 400;
            // The announced length: its digits, none when it has none or
            // more than a 64-bit count holds.
            size_t at = event.headers.find("Content-Length: ");
            m_total = 0;
            if (at != std::string::npos) {
                int64_t total = 0;
                for (size_t i = at + 16; i < event.headers.size() && event.headers[i] >= '0' && event.headers[i] <= '9'; ++i) {
                    if (total > (INT64_MAX - 9) / 10) {
                        total = 0;
                        break;
                    }
                    total = total * 10 + (event.headers[i] - '0');
                }
                m_total = total;
            }
            break;
        }
        case platform::UrlLoadEvent::Kind::Data:
            if (!m_failed)
                m_source.appendData(reinterpret_cast<const uint8_t*>(event.data.data()), uint32_t(event.data.size()),
                    m_total);
            break;
        case platform::UrlLoadEvent::Kind::Finish:
        case platform::UrlLoadEvent::Kind::Failure:
            m_ended = true;
            m_source.appendData(nullptr, 0, 0);
            break;
        }
    }
    return !now.empty();
}

} // namespace media::stream
