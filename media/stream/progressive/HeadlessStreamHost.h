#pragma once
// A stream without a playback buffer or decoder behind it, which takes
// every message at once: what a tool or a test plays a progressive source
// into. Subclasses see the messages and the status events.

#include "media/stream/progressive/ProgressiveStreamHost.h"

namespace media::stream {

class HeadlessStreamHost : public ProgressiveStreamHost {
public:
    explicit HeadlessStreamHost(std::string sandboxRoot)
        : m_root(std::move(sandboxRoot))
    {
    }
    std::recursive_mutex& playbackLock() override { return m_playback; }
    uint32_t bufferTargetMs() override { return 100; }
    uint32_t bufferedMs(bool) override { return 0; }
    bool noDecoder() override { return true; }
    uint32_t audioSpanMs() override { return 0; }
    bool audioQueued() override { return false; }
    bool forcesIntake() override { return false; }
    void receiveDataTag(std::unique_ptr<KmxTag> tag) override { receiveTag(std::move(tag)); }
    void markEndOfStream() override { }
    void endOfStreamReached() override { }
    void wakeIntake() override { }
    void playWithPlatformPlayer(const std::string&) override { }
    bool platformVideoSurface() override { return false; }
    std::string sandboxRoot() override { return m_root; }

private:
    std::string m_root;
    std::recursive_mutex m_playback;
};

} // namespace media::stream
