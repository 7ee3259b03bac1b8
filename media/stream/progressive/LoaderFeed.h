#pragma once
// A download fed to a progressive source: the transfer's events (from any
// thread) wait here until pump(), on the source's main thread, hands them
// over as the player's loader would: the body's chunks with the announced
// length (0 when none was announced), then the end with the same length.
// An error response's body is not the stream's data: only its end is
// given.
//
// The transfer is either the feed's own platform URL loader (a tool or a
// test without a player), or one the caller made that posts its events
// here and that the feed keeps, and cancels by destroying it, with itself.

#include "media/stream/progressive/FeedTransfer.h"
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
    // A feed whose events come from post().
    explicit LoaderFeed(ProgressivePlaybackSource& source);
    // A download of 'url' through the feed's own platform loader.
    LoaderFeed(ProgressivePlaybackSource& source, const std::string& url);
    // Cancels the transfer.
    ~LoaderFeed();
    LoaderFeed(const LoaderFeed&) = delete;
    LoaderFeed& operator=(const LoaderFeed&) = delete;

    // Any thread: one event of the transfer, handed over by the next pump().
    void post(platform::UrlLoadEvent event);
    // The transfer that posts here, kept until the feed goes.
    void keep(std::unique_ptr<FeedTransfer> transfer) { m_transfer = std::move(transfer); }
    // Main thread: hands what arrived to the source; false when nothing had.
    bool pump();
    // The length handed to the source with each piece.
    int64_t total() const { return m_total; }
    // The Content-Length of "Name: value\r\n" header lines (the name in any
    // case): its leading digits; 0 without one, without digits, or past
    // what a 64-bit count holds.
    static int64_t announcedLength(const std::string& headers);

private:
    ProgressivePlaybackSource& m_source;
    std::mutex m_lock;
    std::vector<platform::UrlLoadEvent> m_events;
    // Both go before the events they post into.
    std::unique_ptr<platform::UrlLoader> m_loader;
    std::unique_ptr<FeedTransfer> m_transfer;
    int64_t m_total = 0;
    bool m_failed = false;
    bool m_ended = false;
};

} // namespace media::stream
