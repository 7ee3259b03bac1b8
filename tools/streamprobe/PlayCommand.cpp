/*
 * Plays a URL without a player by polling a progressive source and printing what it sends to its
 * stream. The source calls back into the printing stream, whose counters and flags steer the loop:
 * when to seek, when to stop and whether it failed. Network URLs get a loader feed that is pumped
 * on each pass, while other URLs are requested as local files.
 */
#include "tools/streamprobe/PlayCommand.h"

#include "tools/streamprobe/MessageHash.h"

#include "media/stream/progressive/ProgressivePlaybackSource.h"
#include "media/stream/progressive/HeadlessStreamHost.h"
#include "media/stream/progressive/LoaderFeed.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace streamprobe {

namespace {

using namespace media::stream;

struct PrintingStream final : HeadlessStreamHost {
    using HeadlessStreamHost::HeadlessStreamHost;
    void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) override
    {
        std::printf("status %s %s%s%s\n", code.c_str(), level.c_str(), details.empty() ? "" : " ", details.c_str());
        if (code == "NetStream.Play.Stop")
            stopped = true;
        if (code == "NetStream.Play.StreamNotFound" || code == "NetStream.Play.FileStructureInvalid"
            || code == "NetStream.Play.NoSupportedTrackFound")
            failed = true;
    }
    void receiveTag(std::unique_ptr<KmxTag> tag) override
    {
        std::printf("message %u %u %u %08x\n", unsigned(tag->kind()), tag->timestamp(), tag->dataSize(), messageHash(*tag));
        // The tag is owned here and freed on return; just the count is kept, and it decides when
        // to seek or stop.
        ++messages;
    }
    // Full once 'holdAt' messages were moved on, so that a seek comes
    // after exactly that many.
    uint32_t bufferedMs(bool countPending) override { return !countPending && messages >= holdAt ? 0xFFFFFFF : 0; }
    void closeStream() override { failed = true; }
    // Handing the URL to another player ends the run as a failure, since its messages would not
    // pass through here.
    void playWithPlatformPlayer(const std::string& url) override
    {
        std::printf("platform %s\n", url.c_str());
        failed = true;
    }

    int64_t messages = 0;
    int64_t holdAt = INT64_MAX;
    bool stopped = false;
    bool failed = false;
};

// Searching backwards from position 0 can match only at the start, so this is a prefix test; it is
// case-sensitive.
bool isNetworkURL(const std::string& url) { return url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0; }

} // namespace

int playURL(const std::string& url, const PlayOptions& options)
{
    PrintingStream stream(options.sandboxRoot);
    auto* source = new ProgressivePlaybackSource(stream, options.contentVersion);
    std::unique_ptr<LoaderFeed> feed;
    if (isNetworkURL(url))
        feed = std::make_unique<LoaderFeed>(*source, url);
    else
        source->requestLocalFile(url);
    // A negative time counts as a seek already done, which leaves the stream without a hold.
    bool sought = options.seekMs < 0;
    if (!sought)
        stream.holdAt = options.seekAfter;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stream.stopped && !stream.failed && std::chrono::steady_clock::now() < deadline) {
        if (feed)
            feed->pump();
        source->processStatus();
        // With seekAfter 10 the stream reports itself full from the tenth message on, which keeps
        // the source from moving more until the seek is made here.
        if (!sought && !stream.stopped && stream.messages >= options.seekAfter) {
            std::printf("seek %lld\n", static_cast<long long>(options.seekMs));
            source->clearRing();
            source->requestSeek(uint32_t(options.seekMs));
            sought = true;
            // Lifts the hold; otherwise the stream would go on reporting itself full after the
            // seek.
            stream.holdAt = INT64_MAX;
        }
        if (options.messages > 0 && stream.messages >= options.messages)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The feed was made on the source, so it goes first. The stream is a local declared before
    // both and outlives them.
    feed.reset();
    source->release();
    // Reaching the requested number of messages counts as success, just as Play.Stop does.
    return stream.stopped || (options.messages > 0 && stream.messages >= options.messages) ? 0 : 1;
}

} // namespace streamprobe
