/*
 * Ties a publishing stream to a camera instance: the instance hands over polled frames, and the
 * link encodes them with the camera's current settings and publishes the result.
 */
#include "media/capture/script/camera/CameraStreamLink.h"

#include "media/capture/CoreCamera.h"
#include "media/stream/publish/CameraVideoEncoder.h"
#include "player/core/player/CorePlayer.h"

namespace coreplayer {

// Attaching the same camera again returns early, so its encoder and counts carry on. Otherwise the
// new link joins its camera before the stream gets it in place of the old one.
void CameraStreamLink::attach(media::stream::NetStreamCore& stream, CameraInstance* camera)
{
    auto* current = dynamic_cast<CameraStreamLink*>(stream.cameraLink());
    if (camera && current && current->camera() == camera)
        return;
    stream.setCameraLink(camera ? std::make_unique<CameraStreamLink>(*camera, stream) : nullptr);
}

CameraStreamLink::CameraStreamLink(CameraInstance& camera, media::stream::NetStreamCore& stream)
    : m_camera(&camera)
    , m_stream(stream)
    , m_encoder(new media::stream::CameraVideoEncoder(nullptr, camera.player().clock().source()))
{
    camera.addStream(this);
}

CameraStreamLink::~CameraStreamLink()
{
    // Null once the instance has cleared the link, so no call reaches an instance that went first.
    if (m_camera)
        m_camera->removeStream(this);
    m_encoder->release();
}

// Pictures before the stream has its id would go nowhere (the first of
// them a key frame).
bool CameraStreamLink::publishesVideo() const { return m_camera && m_stream.publishing() && m_stream.streamIdBound(); }

void CameraStreamLink::takeFrame(const uint8_t* pixels, const media::CoreCamera& camera)
{
    // Settings are read for each frame, so a change made by script applies from the next one.
    media::stream::CameraEncodeSettings settings;
    settings.keyFrameInterval = camera.keyFrameInterval();
    settings.bandwidth = camera.bandwidth();
    settings.quality = camera.quality();
    media::stream::CameraFrame frame;
    frame.setFormat(&settings, camera.width(), camera.height(), float(camera.targetFps()));
    frame.setPixels(pixels, camera.bytesPerPixel() == 4 ? media::stream::CameraFrame::kPixels32 : 3);
    uint32_t score = 0;
    std::unique_ptr<media::stream::KmxTag> message = m_encoder->encode(frame, score);
    // The encoder may yield nothing for a frame; it then counts neither as sent nor, here, as
    // dropped.
    if (!message)
        return;
    ++m_sent;
    m_stream.publishMedia(std::move(message));
}

} // namespace coreplayer
