#pragma once
// A download through the platform's URL loader fed to a progressive
// source: the loader's events (its own thread) wait here until pump(),
// on the source's main thread, hands them over as the player's loader
// would: the body's chunks with the announced length, then the end. An
// error response's body is not the stream's data: only its end is given.

#include "media/stream/progressive/ProgressivePlaybackSource.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class UrlLoader;
struct UrlLoadEvent;
} // namespace platform

namespace media::stream {

class LoaderFeed {
public:
    LoaderFeed(ProgressivePlaybackSource& source, const std::string& url);
    // Cancels the transfer.
    ~LoaderFeed();
    LoaderFeed(const LoaderFeed&) = delete;
    LoaderFeed& operator=(const LoaderFeed&) = delete;

    // Main thread: hands what arrived to the source; false when nothing had.
    bool pump();

private:
    ProgressivePlaybackSource& m_source;
    std::mutex m_lock;
    std::vector<platform::UrlLoadEvent> m_events;
    std::unique_ptr<platform::UrlLoader> m_loader;
    int64_t m_total = 0;
    bool m_failed = false;
};

} // namespace media::stream
