#pragma once
// The stage video plane of the platform player. There are no hardware
// planes: the plane is the one the display list composites (position 0),
// and the "video view" is this plane's own state (its frame, shown or
// hidden). It holds its IOSVideoViewImpl (the controller that plays into
// it) and calls the StageVideo side through a StageVideoHost.
//
// The stream engine's operations: create, attach, play, stop, pause, seek,
// time, bytesTotal, duration, destroy (the destructor). refresh() runs once
// a player frame on the player's thread: the controller's events, then the
// picture due at the player's time, converted into one of the ring's
// frames with the matrix of the stream's colour description.
//
// Play: a URL that begins, in any case, with "app:/" or "app-storage:/"
// becomes the native path the host names and must be an existing file; a
// missing one gives Play.StreamNotFound and nothing is opened.
//
// On a GL screen the view may be given one of the screen's planes that
// takes decoded frames: each picture then goes to it as it was decoded
// (the screen converts and draws it), the view's own ring stays empty and
// the screen is offered that plane in the view's place, placed as the
// view is and drawing nothing while the view is hidden.

#include "media/video/platform/CTVideoViewController.h"
#include "media/video/platform/StageVideoHost.h"
#include "platform/mediaplayer/PlayerAudioOutput.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/RingVideoPlane.h"

#include <cstdint>
#include <memory>
#include <string>

namespace render { class SBitmapCore; }

namespace media::video::platform {

// The video view's frame, in points (the screen scale is 1).
struct VideoViewFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

class CTStageVideoView;

// The platform objects of one plane.
struct IOSVideoViewImpl {
    std::unique_ptr<CTVideoViewController> controller;
    VideoViewFrame frame;
    bool hidden = true;
    // The stage view's controller took the video view (attach).
    bool attached = false;
};

class CTStageVideoView final : public coreplayer::RingVideoPlane, private StagePlaneCallbacks {
public:
    static constexpr int32_t kPlaneKind = 3;
    // How long refresh() waits for the thread to decode the picture due.
    static constexpr int32_t kPictureWaitMs = 2000;

    // Null when the platform objects cannot be made.
    static std::unique_ptr<CTStageVideoView> create(StageVideoHost* host, ::platform::MediaInputOpener& opener,
        ::platform::PlatformMediaPlayer::Clock clock);
    ~CTStageVideoView() override;

    void attach();
    void play(const std::string& url);
    void stop();
    void pause(bool paused);
    bool seek(double milliseconds);
    double time() const;
    int64_t bytesTotal() const;
    double duration() const;
    void refresh();
    // Deterministic runs: refresh() waits (at most kPictureWaitMs) for a
    // new item to settle (its status, and its buffer's first fill), so that
    // a frame's outcome does not depend on how fast the thread opened it.
    void setWaitForItems(bool wait) { m_waitForItems = wait; }

    int32_t planeKind() const { return kPlaneKind; }
    // False (and the plane dropped) unless it takes decoded frames.
    bool setOutputPlane(std::unique_ptr<coreplayer::VideoPlane> plane);
    coreplayer::VideoPlane* outputPlane() const { return m_output.get(); }
    const coreplayer::VideoPlane* contextPlane() const override { return m_output ? m_output.get() : this; }
    // No change: 1; else 0 (the size stored, the view invalidated while playing).
    int32_t setSourceSizeOf(int32_t width, int32_t height);
    bool playing() const { return m_playing; }
    bool shown() const { return !m_impl->hidden; }
    const VideoViewFrame& viewFrame() const { return m_impl->frame; }
    CTVideoViewController& controller() { return *m_impl->controller; }
    // The source size (the item's natural size; 0 by 0 once stopped).
    int32_t width() const override { return sourceWidth(); }
    int32_t height() const override { return sourceHeight(); }
    render::SBitmapCore* currentBitmap() override;
    bool dirty() const override { return m_dirty; }
    // The time of the picture shown now, -1 before the first.
    double shownPictureTime() const { return m_shownTime; }

protected:
    uint32_t placementFlags() const override { return 0; }
    void geometryChanged() override;
    std::unique_ptr<coreplayer::RingFrame> makeFrame(int32_t width, int32_t height) override;

private:
    CTStageVideoView(StageVideoHost* host, std::unique_ptr<IOSVideoViewImpl> impl);
    void visible(bool show);
    void showPicture(const ::platform::VideoPicture& picture);
    // The output plane placed as this one (an empty destination while hidden).
    void placeOutput();
    // A picture is up, in the ring or the output plane.
    bool showsPicture() const { return hasFrame() || m_delivered; }

    // ---- StagePlaneCallbacks ----
    void deliverStatus(const std::string& code, const std::string& level) override;
    void notifyStopped() override;
    void startedPlaying() override;
    void metadataReady() override;
    void renderStateChanged(bool available) override;
    void setSourceSize(int32_t width, int32_t height) override { setSourceSizeOf(width, height); }
    bool readyForDisplay() override { return showsPicture(); }
    bool keepUpCompatibility() override;

    StageVideoHost* m_host;
    std::unique_ptr<IOSVideoViewImpl> m_impl;
    bool m_playing = false;
    // This play started (its first picture is ready).
    bool m_started = false;
    // Play.Stop went out for this play (at its end, or its stop).
    bool m_stopReported = false;
    bool m_dirty = false;
    bool m_waitForItems = false;
    double m_shownTime = -1;
    coreplayer::RingFrame* m_shownFrame = nullptr;
    std::unique_ptr<coreplayer::VideoPlane> m_output;
    coreplayer::DecodedFrameTarget* m_outputTarget = nullptr;
    // A picture went to the output plane.
    bool m_delivered = false;
    // The item's sound in the mix, from its start to its stop.
    std::unique_ptr<::platform::PlayerAudioOutput> m_audio;
};

} // namespace media::video::platform
