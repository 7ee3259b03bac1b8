/*
 * Plays a movie through a controller and shows its pictures on a plane, either converted into the
 * plane's own ring of bitmaps or handed undecorated to an output plane. The controller reports
 * back through the StagePlaneCallbacks methods, which update the play flags, the visibility and
 * the sound, and pass statuses to the host. refresh() drives this: it services the controller,
 * fetches the picture due and gives it to showPicture(). The view starts hidden and is shown once
 * play has started and the destination is not empty. The host may be null, so its uses are
 * guarded.
 */
#include "media/video/platform/CTStageVideoView.h"

#include "media/video/platform/PictureConversion.h"
#include "media/video/platform/PlatformMediaInputs.h"

#include "render/bitmaps/core/SBitmapCore.h"

namespace media::video::platform {

using ::platform::VideoPicture;

namespace {

// One frame of the ring: a 32-bit bitmap the size of the picture.
class PictureFrame final : public coreplayer::RingFrame {
public:
    PictureFrame(int32_t width, int32_t height) { resize(width, height); }
    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    void resize(int32_t width, int32_t height) override
    {
        // Members change only after the new bitmap is set up, so a failed resize keeps the old
        // bitmap and size together. convert() then sees the size mismatch and refuses the picture.
        if (width == m_width && height == m_height && m_bitmap)
            return;
        auto bitmap = std::make_unique<render::SBitmapCore>();
        if (width <= 0 || height <= 0 || !bitmap->setup(render::kBitmap32, width, height, nullptr, false, false))
            return;
        m_bitmap = std::move(bitmap);
        m_width = width;
        m_height = height;
    }
    // The picture into the bitmap; false without pixels.
    bool convert(const VideoPicture& picture)
    {
        if (!m_bitmap || picture.width != m_width || picture.height != m_height)
            return false;
        m_bitmap->lockBits(true);
        uint8_t* bits = m_bitmap->getBits();
        if (bits)
            convertPicture(picture, bits, m_bitmap->rowBytes());
        m_bitmap->unlockBits();
        // The pixels were written directly, so mip levels made from the previous picture no longer
        // match.
        m_bitmap->invalidateMips(0, m_width, 0, m_height);
        return bits != nullptr;
    }
    render::SBitmapCore* bitmap() const { return m_bitmap.get(); }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::unique_ptr<render::SBitmapCore> m_bitmap;
};

} // namespace

std::unique_ptr<CTStageVideoView> CTStageVideoView::create(StageVideoHost* host, ::platform::MediaInputOpener& opener,
    ::platform::PlatformMediaPlayer::Clock clock)
{
    auto impl = std::make_unique<IOSVideoViewImpl>();
    impl->controller = std::make_unique<CTVideoViewController>(opener, std::move(clock));
    std::unique_ptr<CTStageVideoView> plane(new CTStageVideoView(host, std::move(impl)));
    // The controller calls back into the plane, so it can be given the pointer only once the plane
    // exists.
    plane->m_impl->controller->setStageView(plane.get());
    return plane;
}

CTStageVideoView::CTStageVideoView(StageVideoHost* host, std::unique_ptr<IOSVideoViewImpl> impl)
    : m_host(host), m_impl(std::move(impl))
{
}

CTStageVideoView::~CTStageVideoView()
{
    // The audio output was built on the controller's player, so it goes before that player is
    // cleaned up.
    m_audio.reset();
    // The controller lets go of this plane before its player stops.
    m_impl->controller->setStageView(nullptr);
    m_impl->controller->cleanup();
    m_impl->attached = false;
    destroyAllFrames();
}

void CTStageVideoView::attach() { m_impl->attached = true; }

std::unique_ptr<coreplayer::RingFrame> CTStageVideoView::makeFrame(int32_t width, int32_t height)
{
    return std::make_unique<PictureFrame>(width, height);
}

void CTStageVideoView::play(const std::string& url)
{
    // The target is resolved before anything is touched: an empty result reports StreamNotFound
    // and leaves a movie that is already playing as it was.
    const std::string target =
        playableURL(url, [this](const std::string& application) { return m_host ? m_host->nativePathOf(application) : std::string(); });
    if (target.empty()) {
        deliverStatus("NetStream.Play.StreamNotFound", "error");
        return;
    }
    m_audio.reset();
    m_impl->controller->initAndPlayMovie(target);
    m_playing = true;
    // Until startedPlaying() sets this again, geometry changes do not show the view for the new
    // movie.
    m_started = false;
    m_stopReported = false;
}

void CTStageVideoView::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_audio.reset();
    m_impl->controller->stop();
    // The end of the item told it already.
    if (!m_stopReported)
        notifyStopped();
    visible(false);
}

void CTStageVideoView::pause(bool paused)
{
    // The sound runs through its own output beside the player, so both have to be paused and
    // resumed.
    m_impl->controller->pause(paused);
    if (m_audio && paused)
        m_audio->pause();
    else if (m_audio)
        m_audio->resume();
}

bool CTStageVideoView::seek(double milliseconds)
{
    // The caller counts in milliseconds and the controller in seconds: 1500 becomes 1.5.
    if (m_impl->controller->seek(milliseconds / 1000.0)) {
        deliverStatus("NetStream.Seek.Notify", "status");
        return true;
    }
    deliverStatus("NetStream.Seek.InvalidTime", "error");
    return false;
}

double CTStageVideoView::time() const { return m_impl->controller->getTime(); }

int64_t CTStageVideoView::bytesTotal() const { return m_impl->controller->getBytesTotal(); }

double CTStageVideoView::duration() const { return m_impl->controller->durationSeconds(); }

int32_t CTStageVideoView::setSourceSizeOf(int32_t width, int32_t height)
{
    if (width == sourceWidth() && height == sourceHeight())
        return 1;
    adoptSourceSize(width, height);
    if (m_playing && m_host)
        m_host->invalidateView();
    return 0;
}

void CTStageVideoView::refresh()
{
    CTVideoViewController& controller = *m_impl->controller;
    if (m_waitForItems && controller.haveItem())
        controller.player().waitUntilSettled(kPictureWaitMs);
    // Events come first, since they can change the item and its state; the item and its status are
    // therefore tested after this call.
    controller.service();
    const render::SRECT& dest = destination();
    if (dest.xmax <= dest.xmin || dest.ymax <= dest.ymin)
        visible(false);
    if (!controller.haveItem() || controller.player().status() != ::platform::PlatformMediaPlayer::Status::ReadyToPlay)
        return;
    VideoPicture picture;
    const double at = controller.player().currentTimeMs();
    // The view shows the first picture as soon as there is one, also when
    // the stream's first picture comes after its start.
    const bool due = controller.player().videoFrameAt(at, picture, kPictureWaitMs)
        || (!showsPicture() && controller.player().firstPicture(picture, kPictureWaitMs));
    // A picture stays due over several refreshes when the player runs faster than the video.
    // Comparing times means it is converted or delivered once, not on each refresh.
    if (due && picture.timeMs != m_shownTime)
        showPicture(picture);
    if (m_audio)
        m_audio->retireElapsed();
    // The readiness wait ends with the first picture.
    controller.service();
}

bool CTStageVideoView::setOutputPlane(std::unique_ptr<coreplayer::VideoPlane> plane)
{
    // The cast comes before the move and yields null for a null plane or one that takes no decoded
    // frames. The raw target pointer stays valid because moving the unique_ptr leaves the object
    // in place; m_output owns it.
    auto* target = dynamic_cast<coreplayer::DecodedFrameTarget*>(plane.get());
    if (!target)
        return false;
    m_output = std::move(plane);
    m_outputTarget = target;
    m_delivered = false;
    placeOutput();
    return true;
}

void CTStageVideoView::placeOutput()
{
    if (!m_output)
        return;
    // An empty rectangle is how hiding reaches the output plane, so visible() calls this method
    // after each change.
    m_output->setDestination(m_impl->hidden ? render::SRECT { 0, 0, 0, 0 } : destination());
    m_output->setViewport(viewport());
    const double panZoom[4] = { this->panZoom(0), this->panZoom(1), this->panZoom(2), this->panZoom(3) };
    m_output->setPanZoom(panZoom);
    m_output->setZOrder(zOrder());
    m_output->updateGeometry(true);
}

void CTStageVideoView::showPicture(const VideoPicture& picture)
{
    // With an output plane the picture goes out as decoded and the ring is not used. The plane
    // pointers borrow the picture's own buffers. A refused delivery leaves m_shownTime alone, so a
    // later refresh can offer the same picture again.
    if (m_outputTarget) {
        coreplayer::YuvFrameData planes;
        for (int p = 0; p < 3; ++p) {
            planes.planes[p] = picture.planes[p].data();
            planes.strides[p] = picture.strides[p];
        }
        if (!m_outputTarget->deliverDecodedFrame(planes, picture.width, picture.height,
                coreplayer::DecodedFrameColour::forMatrix(matrixCodeOf(picture.colourSpace), picture.fullRange)))
            return;
        m_delivered = true;
        m_shownTime = picture.timeMs;
        if (m_host)
            m_host->invalidateView();
        return;
    }
    // The cast holds because makeFrame() creates nothing but PictureFrame objects.
    auto* frame = static_cast<PictureFrame*>(acquireFrame(picture.width, picture.height));
    if (!frame)
        return;
    if (!frame->convert(picture)) {
        releaseFrame(frame);
        return;
    }
    presentFrame(frame);
    // The former frame is released only after the new one is presented, so a failed conversion
    // above leaves the previous picture up.
    if (m_shownFrame)
        releaseFrame(m_shownFrame);
    m_shownFrame = frame;
    m_shownTime = picture.timeMs;
    m_dirty = true;
    if (m_host)
        m_host->invalidateView();
}

render::SBitmapCore* CTStageVideoView::currentBitmap()
{
    // Asking for the bitmap counts as consuming the change, even when the view is hidden and the
    // result is null.
    m_dirty = false;
    if (m_impl->hidden || !hasFrame())
        return nullptr;
    auto* frame = static_cast<PictureFrame*>(ringFrame(currentIndex()));
    return frame ? frame->bitmap() : nullptr;
}

void CTStageVideoView::geometryChanged()
{
    RingVideoPlane::geometryChanged();
    placeOutput();
    const render::SRECT& dest = destination();
    if (dest.xmax <= dest.xmin || dest.ymax <= dest.ymin) {
        visible(false);
        return;
    }
    // A plane placed after its start (or given its size again) shows.
    if (m_playing && m_started)
        visible(true);
    // The view frame covers the whole source, placed so that the source window lands on the
    // destination. With a window from 80 to 400, a destination from 0 to 640 and a source 480
    // wide, kx is 2, x is -160 and the width is 960. An empty window gives scale 0 instead of a
    // division by zero.
    const render::SRECT& window = sourceWindow();
    const double windowWidth = window.xmax - window.xmin, windowHeight = window.ymax - window.ymin;
    const double kx = windowWidth > 0 ? (dest.xmax - dest.xmin) / windowWidth : 0;
    const double ky = windowHeight > 0 ? (dest.ymax - dest.ymin) / windowHeight : 0;
    VideoViewFrame& frame = m_impl->frame;
    frame.x = dest.xmin - kx * window.xmin;
    frame.y = dest.ymin - ky * window.ymin;
    frame.width = kx * sourceWidth();
    frame.height = ky * sourceHeight();
}

void CTStageVideoView::visible(bool show)
{
    // Only real changes go on, so the host is not told twice. The view begins hidden, so an early
    // visible(false) does nothing.
    if (m_impl->hidden == !show)
        return;
    m_impl->hidden = !show;
    placeOutput();
    if (m_host) {
        m_host->setVisibility(show);
        m_host->invalidateView();
    }
}

bool CTStageVideoView::keepUpCompatibility() { return m_host && m_host->contentVersion() >= 14; }

void CTStageVideoView::deliverStatus(const std::string& code, const std::string& level)
{
    if (m_host)
        m_host->dispatchStatus(code, level);
}

void CTStageVideoView::notifyStopped()
{
    // Set before the host is told, so a stop() made from within the status dispatch does not
    // report a second Play.Stop.
    m_stopReported = true;
    if (!m_host)
        return;
    m_host->dispatchStatus("NetStream.Play.Stop", "status");
    // Content of version 12 and up also gets the completion notice.
    if (m_host->contentVersion() > 11)
        m_host->playStatusCompleted();
}

void CTStageVideoView::startedPlaying()
{
    m_started = true;
    const render::SRECT& dest = destination();
    // With an empty destination the view stays hidden here; geometryChanged() shows it once it has
    // an area, relying on m_started.
    if (dest.xmax > dest.xmin && dest.ymax > dest.ymin)
        visible(true);
    ::platform::PlatformMediaPlayer& player = m_impl->controller->player();
    if (player.hasAudio()) {
        m_audio = std::make_unique<::platform::PlayerAudioOutput>(player);
        m_audio->start();
    }
    if (!m_host)
        return;
    m_host->renderState(true, m_host->fromMakersSite() ? "iOS,H264,,,StageVideo" : "");
    m_host->dispatchStatus("NetStream.Play.Start", "status");
}

void CTStageVideoView::renderStateChanged(bool available)
{
    if (!available) {
        // Clearing this makes a later stop() return at once, without a Play.Stop.
        m_playing = false;
        m_audio.reset();
        visible(false);
    }
    if (m_host)
        m_host->renderState(available, m_host->fromMakersSite() ? "iOS,StageVideoView" : "");
}

void CTStageVideoView::metadataReady()
{
    if (m_host)
        m_host->markPlatformSize(sourceWidth(), sourceHeight(), duration());
}

} // namespace media::video::platform
