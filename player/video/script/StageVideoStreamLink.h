#pragma once
// A StageVideo attached to a NetStream: the platform player's plane the
// StageVideo shows (made here, kept by the StageVideo as its plane) and
// the two sides between them. As the stream's platform surface it takes
// the stream's platform URLs, stop, pause, seek and frame step; as the
// plane's host it reports into the stream that plays (statuses,
// onMetaData, onPlayStatus), maps application URLs through the player's
// file layer, and gives the plane the player's clock as of the last step.
//
// The StageVideo holds it while attached and drops it before its plane
// goes; the stream holds it weakly. Player thread, but for the clock.

#include "media/stream/core/PlatformVideoSurface.h"
#include "media/video/platform/CTStageVideoView.h"
#include "media/video/platform/PlatformMediaInputs.h"
#include "player/video/script/NetworkMediaInputs.h"
#include "media/video/platform/StageVideoHost.h"

#include <atomic>
#include <memory>
#include <string>

namespace coreplayer {

class StageVideoObject;

class StageVideoStreamLink final : public media::stream::PlatformVideoSurface, private media::video::platform::StageVideoHost {
public:
    explicit StageVideoStreamLink(StageVideoObject& owner);
    ~StageVideoStreamLink() override;
    StageVideoStreamLink(const StageVideoStreamLink&) = delete;
    StageVideoStreamLink& operator=(const StageVideoStreamLink&) = delete;

    // The plane, once: the StageVideo takes it as its own. Null when the
    // platform objects could not be made.
    std::unique_ptr<media::video::platform::CTStageVideoView> takePlane();
    media::video::platform::CTStageVideoView* plane() const { return m_plane; }
    // Ends the network inputs' waits (before the plane goes).
    void closeInputs() { m_network.closeAll(); }

    // ---- PlatformVideoSurface ----
    void playURL(media::stream::PlatformVideoStream& stream, const std::string& url) override;
    void stopPlaying(media::stream::PlatformVideoStream& stream, bool quietly) override;
    void pausePlaying(bool paused) override;
    void seekTo(uint32_t milliseconds) override;
    void step() override;

private:
    // ---- StageVideoHost ----
    bool dispatchStatus(const std::string& code, const std::string& level) override;
    void playStatusCompleted() override;
    int32_t contentVersion() override;
    void renderState(bool available, const std::string& diagnostic) override;
    void setVisibility(bool) override { }
    void markPlatformSize(int32_t width, int32_t height, double durationSeconds) override;
    bool fromMakersSite() override { return false; }
    std::string nativePathOf(const std::string& url) override;
    void invalidateView() override;

    StageVideoObject& m_owner;
    // http and https, asked for the stream that plays.
    NetworkMediaInputs m_network;
    media::video::platform::PlatformMediaInputs m_inputs { &m_network };
    std::unique_ptr<media::video::platform::CTStageVideoView> m_made;
    media::video::platform::CTStageVideoView* m_plane = nullptr;
    media::stream::PlatformVideoStream* m_stream = nullptr;
    std::atomic<double> m_nowMs {0};
    // What the View last placed: a change of size or visibility rebuilds it.
    int32_t m_placedWidth = 0, m_placedHeight = 0;
    bool m_placedShown = false;
};

} // namespace coreplayer
