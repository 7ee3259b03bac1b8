#pragma once
// Plays one URL on the platform player for a 3D VideoTexture: its pictures
// become 32-bit BGRA pixel buffers (the texture uploads them as plain
// textures), one per display-link resume. PlaybackController has the event
// rules; this one differs from the stage plane's:
// - statuses go to the texture's stream, only while a texture is set;
// - the metadata step gives the texture's stream its platform size, then
//   the start at once: the display link resumes, the stream hears
//   markPlatformStarted and Play.Start, and the texture is valid;
// - a resumed stall also resumes the display link;
// - the end pauses the link, disables the video (while playing or paused)
//   and sends Play.Stop; a seek after the end enables it again;
// - each tick of a running link copies the picture due if it is a new
//   one (the stream hears markPlatformTick) and pauses the link: without a
//   resume, no further picture is copied.
// Nothing starts while the start initialization is cleared.

#include "media/video/platform/PlaybackController.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace media::video::platform {

// The VideoTexture's side.
class VideoTextureSink {
public:
    virtual ~VideoTextureSink() = default;
    // False without a stream.
    virtual bool hasStream() = 0;
    virtual void dispatchStatus(const std::string& code, const std::string& level) = 0;
    virtual void markPlatformSize(int32_t width, int32_t height) = 0;
    virtual void markPlatformStarted() = 0;
    virtual void markPlatformTick() = 0;
    virtual int32_t contentVersion() = 0;
};

class CTVideoTextureController final : public PlaybackController {
public:
    CTVideoTextureController(::platform::MediaInputOpener& opener, ::platform::PlatformMediaPlayer::Clock clock)
        : PlaybackController(opener, std::move(clock))
    {
    }
    ~CTVideoTextureController() override { cleanup(); }

    void setVideoTexture(VideoTextureSink* texture) { m_texture = texture; }
    void setStartInitialization(bool start) { m_startInitialization = start; }
    void setVideoTrackStatus(bool enabled) { m_videoEnabled = enabled; }

    void initAndPlayMovie(const std::string& url);
    void pause(bool paused);
    bool seek(double seconds);
    void stop();
    void cleanup();
    void urlError();

    // The owner's frame: the events, then the display link's tick when it
    // runs (at the player's time).
    void tick();
    void resumeDisplayLink() { m_linkPaused = m_hasLink ? false : m_linkPaused; }
    void outputMediaDataWillChange() { resumeDisplayLink(); }
    bool displayLinkRunning() const { return m_hasLink && !m_linkPaused; }

    // The last copied picture while valid (handed out once: the texture is
    // valid no more), else null. BGRA rows of 4 × width bytes.
    const std::vector<uint8_t>* getPixelBufferRef();
    bool isTexValid() const { return m_isTexValid; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    double getVideoDuration() const { return durationSeconds(); }
    int32_t copiedFrames() const { return m_copiedFrames; }
    double copiedTime() const { return m_copiedTime; }

private:
    void deliver(const char* code, const char* level) override;
    bool keepUpCompatibility() override { return m_texture && m_texture->contentVersion() >= 14; }
    void playerStatusChange() override;
    void playerItemDidReachEnd() override;
    void resumed() override { resumeDisplayLink(); }
    void startPlaying();
    void playComplete();
    void displayLinkCallback();

    VideoTextureSink* m_texture = nullptr;
    bool m_startInitialization = true;
    bool m_videoEnabled = true;
    bool m_hasLink = false;
    bool m_linkPaused = true;
    bool m_isTexValid = false;
    float m_width = 0;
    float m_height = 0;
    std::vector<uint8_t> m_pixels;
    double m_copiedTime = -1;
    int32_t m_copiedFrames = 0;
    std::mutex m_completion;
};

} // namespace media::video::platform
