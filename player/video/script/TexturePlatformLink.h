#pragma once
// A VideoTexture showing a NetStream that plays a URL of the platform
// player's (the MP4 family, live-streaming playlists): the stream's
// platform surface, which plays the URL on a CTVideoTextureController, and
// the controller's VideoTextureSink, which reports into the stream
// (statuses, onMetaData). Once a player frame, with the stream's step, the
// controller's events run and the display link's tick copies the picture
// due; a copied picture is uploaded as 32-bit rows into the texture's core
// through its frame input, and the texture events flush: "renderState"
// (accelerated, RGB) once the play starts, "textureReady" for every
// picture uploaded. The upload resumes the display link, so one picture is copied
// a frame at most; nothing further is copied without it.
//
// Made and held by the texture's StreamTextureFeed while it is attached
// (the stream holds it weakly); the texture is found through the feed's
// owner mark each time. Player thread, but for the clock.

#include "media/stream/core/PlatformVideoSurface.h"
#include "media/video/platform/CTVideoTextureController.h"
#include "media/video/platform/PlatformMediaInputs.h"
#include "player/video/script/NetworkMediaInputs.h"

#include <atomic>
#include <memory>
#include <string>

namespace coreplayer {

class VideoFeed;

class TexturePlatformLink final : public media::stream::PlatformVideoSurface, private media::video::platform::VideoTextureSink {
public:
    explicit TexturePlatformLink(const VideoFeed& feed);
    ~TexturePlatformLink() override;
    TexturePlatformLink(const TexturePlatformLink&) = delete;
    TexturePlatformLink& operator=(const TexturePlatformLink&) = delete;

    // The controller of the play in progress (null before the first).
    media::video::platform::CTVideoTextureController* controller() const { return m_controller.get(); }
    int32_t uploadedPictures() const { return m_uploaded; }

    // ---- PlatformVideoSurface ----
    void playURL(media::stream::PlatformVideoStream& stream, const std::string& url) override;
    void stopPlaying(media::stream::PlatformVideoStream& stream, bool quietly) override;
    void pausePlaying(bool paused) override;
    void seekTo(uint32_t milliseconds) override;
    void step() override;

private:
    // ---- VideoTextureSink ----
    bool hasStream() override { return m_stream != nullptr; }
    void dispatchStatus(const std::string& code, const std::string& level) override;
    void markPlatformSize(int32_t width, int32_t height) override;
    void markPlatformStarted() override { m_renderStatePending = true; }
    void markPlatformTick() override { m_textureReadyPending = true; }
    int32_t contentVersion() override { return m_stream ? m_stream->platformContentVersion() : 0; }

    // The copied picture into the texture's core; false when it has none.
    bool upload(const std::vector<uint8_t>& pixels);
    // The pending texture events, in order.
    void flushTextureEvents();

    const VideoFeed& m_feed;
    // http and https, asked for the stream that plays.
    NetworkMediaInputs m_network;
    media::video::platform::PlatformMediaInputs m_inputs { &m_network };
    std::unique_ptr<media::video::platform::CTVideoTextureController> m_controller;
    media::stream::PlatformVideoStream* m_stream = nullptr;
    std::atomic<double> m_nowMs {0};
    bool m_deterministic = false;
    bool m_renderStatePending = false;
    bool m_textureReadyPending = false;
    bool m_stopReported = false;
    int32_t m_uploaded = 0;
};

} // namespace coreplayer
