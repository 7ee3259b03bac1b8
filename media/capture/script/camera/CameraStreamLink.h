#pragma once
// A publishing stream's hold on the camera it takes its pictures from
// (NetStream.attachCamera): every frame the camera instance polls while the
// stream publishes goes through the link's encoder into the stream, which
// stamps and sends it (NetStreamCore::publishMedia). The stream owns the
// link as its camera link; destroying the link takes it off the camera, and
// a camera instance that goes first leaves the link inert.
//
// Main thread only (the camera's poll and the stream's commands).

#include "media/capture/script/camera/CameraInstance.h"
#include "media/stream/core/NetStreamCore.h"

#include <cstdint>

namespace media::stream {
class CameraVideoEncoder;
}

namespace coreplayer {

class CameraStreamLink final : public CameraVideoStream, public media::stream::StreamDeviceLink {
public:
    // 'stream' takes a new link to 'camera' in place of its camera link
    // (the same camera attached again keeps the link it has); null detaches.
    static void attach(media::stream::NetStreamCore& stream, CameraInstance* camera);

    CameraStreamLink(CameraInstance& camera, media::stream::NetStreamCore& stream);
    ~CameraStreamLink() override;
    CameraStreamLink(const CameraStreamLink&) = delete;
    CameraStreamLink& operator=(const CameraStreamLink&) = delete;

    CameraInstance* camera() const { return m_camera; }
    uint32_t framesSent() const { return m_sent; }
    uint32_t framesDropped() const { return m_dropped; }

    // CameraVideoStream.
    bool publishesVideo() const override;
    bool readyForFrame() const override { return true; }
    void countDroppedFrame() override { ++m_dropped; }
    void clearCameraLink() override { m_camera = nullptr; }
    void takeFrame(const uint8_t* pixels, const media::CoreCamera& camera) override;

private:
    CameraInstance* m_camera;
    media::stream::NetStreamCore& m_stream;
    media::stream::CameraVideoEncoder* m_encoder;   // reference-counted
    uint32_t m_sent = 0;
    uint32_t m_dropped = 0;
};

} // namespace coreplayer
