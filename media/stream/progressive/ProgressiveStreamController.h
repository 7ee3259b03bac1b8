#pragma once
// What a play, seek or pause of a NetStream connected to null means: a
// progressive download or local file through a ProgressivePlaybackSource,
// the bytes script appends (data generation), or a URL of a platform class
// handed to the platform player when the stream is shown through a
// StageVideo surface or a 3D video texture. The stream it acts on is its
// ProgressiveControllerHost.
//
// The platform player plays only into a StageVideo surface: a stream shown
// through a 3D video texture has no texture player here, and its platform
// URLs play nothing.

#include "media/stream/progressive/ProgressivePlaybackSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace media::stream {

class ProgressiveControllerHost {
public:
    virtual ~ProgressiveControllerHost() = default;
    virtual int contentVersion() = 0;
    // The script VM's NetStream (not the older object model's).
    virtual bool newerLanguage() = 0;
    virtual bool platformVideoSurface() = 0;
    virtual bool videoTexture() = 0;
    // The source's view of the stream.
    virtual ProgressiveStreamHost& sourceHost() = 0;
    virtual uint32_t bufferTime() = 0;
    // Sets the buffer time and flushes the playback buffer.
    virtual void applyBufferTime(uint32_t ms) = 0;
    virtual void enterDataGeneration() = 0;
    virtual bool dataGeneration() = 0;
    // Resolved against the player's base URL.
    virtual std::string resolveURL(const std::string& url) = 0;
    virtual bool navigationRefused(const std::string& resolvedURL) = 0;
    // The stream plays the resolved URL from now on (its name).
    virtual void nameStream(const std::string& resolvedURL) = 0;
    // Queues the URL request of a download whose bytes go to the source
    // (through the policy check first when the stream asks for one).
    virtual void requestDownload(const std::string& url, bool requestMode) = 0;
    // The controller's own statuses (Seek.Failed, Pause.Notify, ...) with
    // their description (empty: none).
    virtual void dispatchControllerStatus(const std::string& code, const std::string& level, const std::string& description) = 0;
    // The playback buffer and the decoding path emptied for a seek to 'ms'.
    virtual void resetForSeek(uint32_t ms) = 0;
    // Data generation: the deferred Seek.Notify with its seekPoint (seconds),
    // and for a non-negative offset the reset of the feeder.
    virtual void dataGenerationSeek(double offsetMs) = 0;
    virtual void notifySeekStart(uint32_t ms) = 0;
    virtual void setPaused(bool paused) = 0;
    // The platform view of the stream's StageVideo surface: gives it the
    // URL (false without a surface), seeks and pauses it.
    virtual bool platformPlay(const std::string& url)
    {
        (void)url;
        return false;
    }
    virtual void platformSeek(uint32_t ms) { (void)ms; }
    virtual void platformPause(bool paused) { (void)paused; }
};

class ProgressiveStreamController {
public:
    enum class PlayResult { NotPlayed, Refused, Started };
    static constexpr uint32_t kMinimumBufferMs = ProgressivePlaybackSource::kMinimumBufferMs;
    static constexpr uint32_t kMaxSeeksBetweenFlushes = 10;

    explicit ProgressiveStreamController(ProgressiveControllerHost& stream);
    ~ProgressiveStreamController();
    ProgressiveStreamController(const ProgressiveStreamController&) = delete;
    ProgressiveStreamController& operator=(const ProgressiveStreamController&) = delete;

    // play(url) or play(null) (no value); 'start' when a number was given.
    PlayResult play(const std::optional<std::string>& url, std::optional<double> start);
    void seek(double offsetMs);
    // play's pause: a boolean, or none to toggle.
    void pause(std::optional<bool> pause);
    // The stream's flush (each frame): the seek count starts again.
    void flush() { m_seekCount = 0; }
    // The platform player's path: with a StageVideo surface, the URL goes
    // to its view (the source dropped first with 'releaseSource') and the
    // answer is 1; else 0.
    int playWithPlatformPlayer(const std::string& url, bool releaseSource);
    void releaseSource();
    // How the sources of later plays run (a worker thread by default).
    void setSourceThreading(ProgressivePlaybackSource::Threading threading) { m_threading = threading; }

    ProgressivePlaybackSource* source() const { return m_source; }
    bool usesPlatformPlayer() const { return m_usePlatformPlayer; }
    bool paused() const { return m_paused; }
    uint32_t seekCount() const { return m_seekCount; }

private:
    ProgressiveControllerHost& m_stream;
    ProgressivePlaybackSource* m_source = nullptr;
    ProgressivePlaybackSource::Threading m_threading = ProgressivePlaybackSource::Threading::Worker;
    bool m_usePlatformPlayer = false;
    bool m_paused = false;
    uint32_t m_seekCount = 0;
};

// The platform player's URLs: ".m3u8", ".mov", ".m4v", ".mp4", ".k4x",
// ".3gp", ".3g2" or ".m4a" at the end of the text before the first "?"
// (any case of ASCII letters).
bool isPlatformPlayerURL(std::string_view url);
// Local kinds: a plain path, "file:", "app:/" and "app-storage:/".
bool isLocalURL(std::string_view url);

} // namespace media::stream
