#include "media/stream/progressive/LoaderFeed.h"

#include "platform/urlloading/UrlLoader.h"

namespace media::stream {

LoaderFeed::LoaderFeed(ProgressivePlaybackSource& source, const std::string& url)
    : m_source(source)
{
    m_loader = std::make_unique<platform::UrlLoader>([this](uint64_t, platform::UrlLoadEvent event) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back(std::move(event));
    });
    platform::UrlLoadRequest request;
    request.url = url;
    m_loader->start(request);
}

LoaderFeed::~LoaderFeed() { m_loader.reset(); }

bool LoaderFeed::pump()
{
    std::vector<platform::UrlLoadEvent> now;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        now.swap(m_events);
    }
    for (platform::UrlLoadEvent& event : now) {
        switch (event.kind) {
        case platform::UrlLoadEvent::Kind::Response: {
            m_failed = event.status >= 400;
            size_t at = event.headers.find("Content-Length: ");
            if (at != std::string::npos)
                m_total = std::stoll(event.headers.substr(at + 16));
            break;
        }
        case platform::UrlLoadEvent::Kind::Data:
            if (!m_failed)
                m_source.appendData(reinterpret_cast<const uint8_t*>(event.data.data()), uint32_t(event.data.size()),
                    m_total);
            break;
        case platform::UrlLoadEvent::Kind::Finish:
        case platform::UrlLoadEvent::Kind::Failure:
            m_source.appendData(nullptr, 0, 0);
            break;
        }
    }
    return !now.empty();
}

} // namespace media::stream
