/*
 * Plays a stream's platform URL on a controller made anew for each play and uploads the pictures
 * it copies to the texture. step drives it: clock, network reads, controller tick, upload, then
 * texture events. Callbacks from the controller set pending flags or go to m_stream, and
 * flushTextureEvents turns the flags into texture calls at the end of the step. The texture is
 * looked up through the feed at each use, so a feed without an owner is handled as having no
 * texture.
 */
#include "player/video/script/TexturePlatformLink.h"

#include "media/video/platform/CTStageVideoView.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/video/script/ApplicationPaths.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoFeeds.h"
#include "render/bitmaps/core/VideoFrameSink.h"

namespace coreplayer {

namespace {

// The texture's render state for the platform player's pictures: drawn by
// the GPU from RGB.
constexpr int32_t kAcceleratedState = 2;
constexpr uint32_t kRgbColourSpace = 8;

TextureVideo3DObject* textureOf(const VideoFeed& feed) { return const_cast<TextureVideo3DObject*>(feed.textureOwner()); }

} // namespace

TexturePlatformLink::TexturePlatformLink(const VideoFeed& feed)
    : m_feed(feed)
{
}

// The platform player stops without waiting on a network read.
TexturePlatformLink::~TexturePlatformLink()
{
    // Closing the inputs first ends pending reads, so destroying the controller does not wait on
    // them; playURL keeps the same order.
    m_network.closeAll();
    m_controller.reset();
}

void TexturePlatformLink::playURL(media::stream::PlatformVideoStream& stream, const std::string& url)
{
    m_network.closeAll();
    m_controller.reset();
    m_stream = &stream;
    m_nowMs = double(stream.platformClockMs());
    m_deterministic = stream.platformDeterministic();
    // Flags left by the previous play would otherwise raise events, or hold back the stop status,
    // for the new one.
    m_renderStatePending = m_textureReadyPending = m_stopReported = false;
    // Application URLs through the player's file layer, in its sandbox.
    const std::string target = media::video::platform::playableURL(url, [this](const std::string& application) {
        TextureVideo3DObject* texture = textureOf(m_feed);
        return applicationPathOf(texture ? corePlayerOf(texture->playerCore()) : nullptr, application);
    });
    // No controller exists on this path, so later pause, seek and step calls do nothing until
    // another playURL.
    if (target.empty()) {
        stream.platformStatus("NetStream.Play.StreamNotFound", "error");
        return;
    }
    m_controller = std::make_unique<media::video::platform::CTVideoTextureController>(m_inputs, [this] { return m_nowMs.load(); });
    // The sink is set before playback begins, so the first events of the item have somewhere to
    // go.
    m_controller->setVideoTexture(this);
    m_controller->initAndPlayMovie(target);
}

void TexturePlatformLink::stopPlaying(media::stream::PlatformVideoStream& stream, bool quietly)
{
    if (&stream != m_stream)
        return;
    // Read before the stop, since afterwards the controller may no longer have an item.
    const bool playing = m_controller && m_controller->haveItem();
    m_network.closeAll();
    if (m_controller)
        m_controller->stop();
    // The end of the item told it already.
    if (!quietly && playing && !m_stopReported)
        stream.platformStatus("NetStream.Play.Stop", "status");
    m_stream = nullptr;
}

void TexturePlatformLink::pausePlaying(bool paused)
{
    if (m_controller && m_stream)
        m_controller->pause(paused);
}

void TexturePlatformLink::seekTo(uint32_t milliseconds)
{
    // The controller takes seconds: 1500 ms becomes 1.5.
    if (m_controller && m_stream)
        m_controller->seek(double(milliseconds) / 1000.0);
}

void TexturePlatformLink::step()
{
    if (!m_controller || !m_stream)
        return;
    m_nowMs = double(m_stream->platformClockMs());
    m_network.service(m_stream);
    // Deterministic runs: a new item settles before its frame is judged.
    if (m_deterministic && m_controller->haveItem())
        m_controller->player().waitUntilSettled(media::video::platform::CTStageVideoView::kPictureWaitMs);
    // The tick comes before the pixel check, so a picture it copies is uploaded in this same step.
    m_controller->tick();
    if (const std::vector<uint8_t>* pixels = m_controller->getPixelBufferRef()) {
        if (upload(*pixels)) {
            ++m_uploaded;
            m_controller->resumeDisplayLink();
        } else {
            // A picture that did not reach the core must not be announced as ready.
            m_textureReadyPending = false;
        }
    }
    flushTextureEvents();
}

void TexturePlatformLink::dispatchStatus(const std::string& code, const std::string& level)
{
    if (!m_stream)
        return;
    // Noted so that stopPlaying does not send the same status a second time, even when it arrives
    // during the controller's stop.
    if (code == "NetStream.Play.Stop")
        m_stopReported = true;
    m_stream->platformStatus(code, level);
}

void TexturePlatformLink::markPlatformSize(int32_t width, int32_t height)
{
    if (m_stream && m_controller)
        m_stream->platformMetadata(width, height, m_controller->getVideoDuration());
}

bool TexturePlatformLink::upload(const std::vector<uint8_t>& pixels)
{
    TextureVideo3DObject* texture = textureOf(m_feed);
    render::VideoTextureCore3D* core = texture ? texture->videoCore() : nullptr;
    render::VideoFrameSink* input = core ? core->frameInput() : nullptr;
    const int32_t width = int32_t(m_controller->getWidth()), height = int32_t(m_controller->getHeight());
    // The buffer must be exactly width * height * 4 bytes, as the upload assumes rows without
    // padding: 640x360 needs 921600.
    if (!input || width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4)
        return false;
    input->lock(0);
    bool delivered = input->resize(width, height);
    if (delivered) {
        // RGBA input is selected after the resize succeeds and before the rows go in; unlock runs
        // whether or not the delivery worked.
        input->useRgba();
        delivered = input->deliverRgb(pixels.data(), width * 4, false);
    }
    input->unlock();
    return delivered;
}

void TexturePlatformLink::flushTextureEvents()
{
    TextureVideo3DObject* texture = textureOf(m_feed);
    if (!texture)
        return;
    const bool state = m_renderStatePending;
    const bool ready = m_textureReadyPending;
    // Both flags are copied and cleared before script runs, so the calls below depend on locals
    // and no event is sent twice.
    m_renderStatePending = m_textureReadyPending = false;
    if (ready) {
        // The platform texture is marked ready before either event, so a listener already finds it
        // holding video.
        if (PlatformVideoTexture* platform = texture->gpuTexture()) {
            platform->setHasVideo(true);
            platform->setReady(true);
        }
    }
    // Script code runs from here on and may let this link go: nothing of
    // it is touched after.
    if (state)
        texture->renderStateChanged(kAcceleratedState, kRgbColourSpace, nullptr);
    if (ready)
        texture->textureReady();
}

} // namespace coreplayer
