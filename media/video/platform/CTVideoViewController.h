#pragma once
// Plays one URL on the platform player on behalf of a stage video plane
// (PlaybackController has the event rules) and hands the codes to the
// plane:
// - a failed item: the render state unavailable, Play.Failed (error), stop;
// - ready to play, once an item: the duration, the natural size and the
//   metadata step, then (for an item with video once the view can show
//   it, checked each player frame) the start: Play.Start through
//   startedPlaying;
// - the end of the item: the plane's stop notification.
// Every item, a playlist's too, is made from its URL (the platform player
// loads a movie's tracks as it opens the item), never from an asset
// loaded beforehand.

#include "media/video/platform/PlaybackController.h"

#include <cstdint>
#include <string>

namespace media::video::platform {

// What the controller asks of its stage plane.
class StagePlaneCallbacks {
public:
    virtual ~StagePlaneCallbacks() = default;
    virtual void deliverStatus(const std::string& code, const std::string& level) = 0;
    virtual void notifyStopped() = 0;
    virtual void startedPlaying() = 0;
    virtual void metadataReady() = 0;
    virtual void renderStateChanged(bool available) = 0;
    virtual void setSourceSize(int32_t width, int32_t height) = 0;
    // Whether the view can show pictures yet (the first has come).
    virtual bool readyForDisplay() = 0;
    // The compatibility flag of content version 14 and later.
    virtual bool keepUpCompatibility() = 0;
};

class CTVideoViewController final : public PlaybackController {
public:
    CTVideoViewController(::platform::MediaInputOpener& opener, ::platform::PlatformMediaPlayer::Clock clock)
        : PlaybackController(opener, std::move(clock))
    {
    }
    ~CTVideoViewController() override { cleanup(); }

    void setStageView(StagePlaneCallbacks* plane) { m_stageView = plane; }
    StagePlaneCallbacks* stageView() const { return m_stageView; }

    // Stops, then plays 'url' as a new item.
    void initAndPlayMovie(const std::string& url);
    // The events, then the readiness wait's tick.
    void service();
    void pause(bool paused);
    // Seconds; false without a player or at or past the duration.
    bool seek(double seconds);
    void stop();
    void cleanup() { stop(); }
    // A readiness wait is running (the view not ready for the first picture).
    bool waitingForDisplay() const { return m_timer; }

private:
    void deliver(const char* code, const char* level) override;
    bool keepUpCompatibility() override { return m_stageView && m_stageView->keepUpCompatibility(); }
    void playerStatusChange() override;
    void playerItemDidReachEnd() override;
    bool startPending() const override { return m_timer; }
    void startPlaying();

    StagePlaneCallbacks* m_stageView = nullptr;
    bool m_timer = false;
};

} // namespace media::video::platform
