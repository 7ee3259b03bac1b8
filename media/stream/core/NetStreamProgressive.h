#pragma once
// The progressive side of a NetStream connected to null: it owns the
// stream's ProgressiveStreamController and is both the controller's and
// its playback source's view of the stream. The source's messages go to
// the stream through its local-playback entry, its statuses to the
// stream's status delivery (onStatus, or the netStatus event).
//
// A network URL's bytes come through a LoaderFeed over the download the
// connection starts (after the player allowed the request).
//
// The source runs inline (one or more passes at each frame step, before
// the playing stream's step: deterministic), or on its worker when the
// stream decodes on threads. Player thread, but for what the worker calls.
//
// A platform URL of a stream attached to a StageVideo goes to the platform
// player's surface instead of a source: the surface reports into the
// stream (its statuses, onMetaData and onPlayStatus) and steps with it.

#include "media/stream/core/PlatformVideoSurface.h"
#include "media/stream/progressive/LoaderFeed.h"
#include "media/stream/progressive/ProgressiveStreamController.h"

#include <memory>
#include <string>

namespace media::stream {

class NetStreamCore;

class NetStreamProgressive final : private ProgressiveControllerHost, private ProgressiveStreamHost, private PlatformVideoStream {
public:
    // Worker passes run inline per frame step at most.
    static constexpr int kInlinePassesPerStep = 16;

    explicit NetStreamProgressive(NetStreamCore& stream);
    ~NetStreamProgressive() override;

    // play(url): a download or a local file through a new source.
    ProgressiveStreamController::PlayResult play(const std::string& url);
    // The frame step: the download's events, the inline passes, then the source's status and
    // delivery into the playback buffer.
    void step();
    // The play ends (close): the source goes.
    void stop();
    ProgressiveStreamController& controller() { return m_controller; }

private:
    // ProgressiveControllerHost
    int contentVersion() override;
    bool newerLanguage() override { return true; }
    bool platformVideoSurface() override;
    bool videoTexture() override { return false; }
    ProgressiveStreamHost& sourceHost() override { return *this; }
    uint32_t bufferTime() override;
    void applyBufferTime(uint32_t ms) override;
    void enterDataGeneration() override;
    bool dataGeneration() override;
    std::string resolveURL(const std::string& url) override;
    bool navigationRefused(const std::string& url) override;
    void nameStream(const std::string& url) override;
    void requestDownload(const std::string& url, bool requestMode) override;
    void dispatchControllerStatus(const std::string& code, const std::string& level, const std::string& description) override;
    void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) override;
    void resetForSeek(uint32_t ms) override;
    void dataGenerationSeek(double offsetMs) override;
    void notifySeekStart(uint32_t ms) override;
    void setPaused(bool paused) override;
    bool platformPlay(const std::string& url) override;
    void platformSeek(uint32_t ms) override;
    void platformPause(bool paused) override;

    // ProgressiveStreamHost
    std::recursive_mutex& playbackLock() override;
    uint32_t bufferTargetMs() override;
    uint32_t bufferedMs(bool countPending) override;
    bool noDecoder() override;
    uint32_t audioSpanMs() override;
    bool audioQueued() override;
    bool forcesIntake() override { return false; }
    void receiveTag(std::unique_ptr<KmxTag> tag) override;
    void receiveDataTag(std::unique_ptr<KmxTag> tag) override;
    void markEndOfStream() override;
    void endOfStreamReached() override { }
    void wakeIntake() override { }
    void closeStream() override { m_closeRequested = true; }
    void playWithPlatformPlayer(const std::string& url) override { m_controller.playWithPlatformPlayer(url, true); }
    std::string sandboxRoot() override;

    // PlatformVideoStream
    void platformStatus(const std::string& code, const std::string& level) override { dispatchStatus(code, level, {}); }
    void platformMetadata(int32_t width, int32_t height, double durationSeconds) override;
    void platformPlayComplete() override;
    int32_t platformContentVersion() override { return contentVersion(); }
    uint32_t platformClockMs() override;
    bool platformDeterministic() override;
    void platformRequestPermission(const std::string& url, std::function<void(bool allowed)> answer) override;
    // The play on the platform surface ends.
    void stopPlatformPlay(bool quietly);

    NetStreamCore& m_stream;
    ProgressiveStreamController m_controller {*this};
    // The current play's download; it goes before the source it feeds.
    std::unique_ptr<LoaderFeed> m_feed;
    // A store refused a write: the play ends after the status step.
    bool m_closeRequested = false;
    std::weak_ptr<PlatformVideoSurface> m_platformPlay;
};

} // namespace media::stream
