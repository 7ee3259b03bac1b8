#pragma once
// What a progressive source asks of the stream it plays for: its status
// events, its playback buffer (target, fill, the intake of media and data
// messages, the end of the stream) and the player's services it needs
// (URL mapping, the sandbox its local files lie in, the platform player).
// All of it is called on the main thread, but for platformVideoSurface()
// and wakeIntake(), which the worker calls too.

#include "media/stream/tags/KmxTag.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace media::stream {

class ProgressiveStreamHost {
public:
    virtual ~ProgressiveStreamHost() = default;
    virtual void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) = 0;
    // The playback buffer.
    virtual std::recursive_mutex& playbackLock() = 0;
    virtual uint32_t bufferTargetMs() = 0;
    virtual uint32_t bufferedMs(bool countPending) = 0;
    // The decoder state is "none" (no decoder yet).
    virtual bool noDecoder() = 0;
    virtual uint32_t audioSpanMs() = 0;
    virtual bool audioQueued() = 0;
    virtual bool forcesIntake() = 0;
    virtual void receiveTag(std::unique_ptr<KmxTag> tag) = 0;
    virtual void receiveDataTag(std::unique_ptr<KmxTag> tag) = 0;
    virtual void markEndOfStream() = 0;
    virtual void endOfStreamReached() = 0;
    virtual void wakeIntake() = 0;
    // A write the stores refused.
    virtual void closeStream() = 0;
    // The URL goes to the platform player (the source is released there).
    virtual void playWithPlatformPlayer(const std::string& url) = 0;
    // Worker thread.
    virtual bool platformVideoSurface() = 0;
    virtual std::string mapURL(const std::string& url) { return url; }
    // The root of the file manager local files and temporary files are made by.
    virtual std::string sandboxRoot() = 0;
};

} // namespace media::stream
