#pragma once
// How the demuxer reads: every URL it opens (the movie, a playlist, each
// segment) goes through the format context's io_open to the owner's
// MediaInputOpener, and is read through an AVIOContext over the
// MediaInput it answers. Nothing is opened by libavformat's own protocols.
//
// The demuxer resolves a playlist's relative references and accepts only
// URLs of schemes it knows, so a URL of any scheme but http and https is
// shown to it in a file form that keeps the original recoverable:
// "app:/media/a.m3u8" is "file:/.qx-app-1/media/a.m3u8" (the scheme, then
// how many slashes followed its colon). A resolved reference that lost
// that marker (one that climbed above it, or an absolute path) names
// nothing and is refused.

#include "platform/mediaplayer/MediaInput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace platform {

// The form of 'url' the demuxer is given.
std::string presentedMediaURL(const std::string& url);
// The original URL of a presented one; none for a URL that is neither
// http(s) nor carries the marker.
std::optional<std::string> originalMediaURL(const std::string& presented);

class MediaIoBridge {
public:
    explicit MediaIoBridge(MediaInputOpener& opener) : m_opener(opener) { }

    // Installs io_open and io_close2 on a context not opened yet.
    void install(AVFormatContext* context);
    // Opens one original URL; null when the opener refuses it.
    AVIOContext* open(const std::string& url);
    static void close(AVIOContext* io);

    // Bytes read through every input so far.
    int64_t bytesRead() const { return m_bytesRead.load(); }
    int32_t opened() const { return m_opened.load(); }
    int32_t refused() const { return m_refused.load(); }
    // Set by a reader that must give up (the player stopping): every read
    // answers the end at once.
    void interrupt() { m_interrupted.store(true); }
    bool interrupted() const { return m_interrupted.load(); }
    void countRead(int64_t bytes) { m_bytesRead.fetch_add(bytes); }

private:
    static int ioOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags, AVDictionary** options);
    static int ioClose(AVFormatContext* context, AVIOContext* io);

    MediaInputOpener& m_opener;
    std::atomic<int64_t> m_bytesRead { 0 };
    std::atomic<int32_t> m_opened { 0 };
    std::atomic<int32_t> m_refused { 0 };
    std::atomic<bool> m_interrupted { false };
};

} // namespace platform
