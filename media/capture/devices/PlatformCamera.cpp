#include "media/capture/devices/PlatformCamera.h"

#include "media/capture/devices/PlatformCameraManager.h"

#include <sched.h>

namespace platform {

namespace {

using Hold = std::lock_guard<TMutex>;

} // namespace

PlatformCamera::PlatformCamera(PlatformCameraManager& manager, std::unique_ptr<CameraSource> source,
                               std::string coreName, const base::Clock& clock)
    : m_manager(manager)
    , m_source(std::move(source))
    , m_queue(std::make_unique<CameraFramesQueue>("CameraFramesQueue"))
    , m_camera(std::make_unique<media::CoreCamera>(std::move(coreName), clock))
{
}

PlatformCamera::~PlatformCamera()
{
    stopCapture(false);
    // Frames still queued find capture stopped; the queue ends before the core goes.
    m_queue.reset();
    m_camera.reset();
}

std::string PlatformCamera::getName() const
{
    std::string name = m_source ? m_source->name() : std::string();
    return name.empty() ? "Default Camera" : name;
}

const char* PlatformCamera::getPosition() const
{
    switch (m_source ? m_source->position() : CameraPosition::Unknown) {
    case CameraPosition::Front: return "front";
    case CameraPosition::Back: return "back";
    case CameraPosition::Unknown: break;
    }
    return "unknown";
}

void PlatformCamera::setCaptureRequest(const media::CameraCaptureRequest& request,
                                       std::vector<media::CameraNativeMode>& modes)
{
    Hold hold(*m_lock);
    int32_t fps = request.fps > kMaxModeFps ? kMaxModeFps : (request.fps < 0 ? kDefaultModeFps : request.fps);
    if (!modes.empty()) {
        for (media::CameraNativeMode& mode : modes)
            mode.fps = request.fps;
        return;
    }
    if (!m_source)
        return;
    for (const Preset& preset : kPresets)
        if (m_source->supportsSize(preset.width, preset.height))
            modes.push_back({ preset.width, preset.height, fps, false });
}

void PlatformCamera::startCapture()
{
    Hold hold(*m_lock);
    if (!m_source || m_capturing || m_suspended)
        return;
    updateRowFlags();
    m_manager.suspendOthers(this);
    // The preset of the chosen mode; any other size captures at the medium one.
    media::CameraNativeMode mode = m_camera->chosenMode();
    m_captureSize = kPresets[2];
    for (const Preset& preset : { kPresets[0], kPresets[1], kPresets[3] })
        if (mode.width == preset.width && mode.height == preset.height)
            m_captureSize = preset;
    bool started = m_source->start(m_captureSize.width, m_captureSize.height, mode.fps,
                                   [this](CameraFrameRef frame) {
                                       m_queue->async([this, frame = std::move(frame)]() mutable {
                                           frameHandler(std::move(frame));
                                       });
                                   });
    if (!started) {
        stopCapture(false);
        return;
    }
    m_capturing = true;
}

void PlatformCamera::stopCapture(bool)
{
    Hold hold(*m_lock);
    m_suspended = false;
    if (!m_capturing)
        return;
    m_capturing = false;
    tearDown();
    m_orientationFixed = false;
    m_manager.resumeOne(this);
}

void PlatformCamera::tearDown()
{
    if (m_source)
        m_source->stop();
    m_flipRows = false;
    m_mirrorRows = false;
    m_orientation = 0;
}

void PlatformCamera::suspendForOther()
{
    Hold hold(*m_lock);
    if (!m_capturing || m_suspended)
        return;
    m_capturing = false;
    tearDown();
    m_suspended = true;
}

void PlatformCamera::frameHandler(CameraFrameRef frame)
{
    Hold hold(*m_lock);
    if (!m_capturing)
        return;
    m_latestFrame = std::move(frame);
    m_framesHandled.fetch_add(1, std::memory_order_acq_rel);
    m_camera->frameArrived();
}

void PlatformCamera::fixOrientation()
{
    Hold hold(*m_lock);
    m_followOrientation = 0;
    m_orientationFixed = false;
    updateRowFlags();
}

void PlatformCamera::updateRowFlags()
{
    if (m_orientationFixed)
        return;
    bool oneTime = m_followOrientation != 1;
    int32_t orientation = 0;
    if (!oneTime) {
        orientation = m_manager.interfaceOrientation();
        if (orientation < 1 || orientation > 4 || orientation == m_orientation)
            return;
    }
    // Camera buffers keep their rows bottom-up, as every reader takes them;
    // every source here delivers its rows top-down, whichever way it faces.
    m_flipRows = m_source != nullptr;
    m_mirrorRows = false;
    if (oneTime) {
        m_orientationFixed = true;
        return;
    }
    m_orientation = orientation;
    if (orientation == 2 || orientation == 4) {
        m_flipRows = !m_flipRows;
        m_mirrorRows = !m_mirrorRows;
    }
}

bool PlatformCamera::copyLatestFrame(uint8_t* buffer)
{
    Hold hold(*m_lock);
    if (!m_latestFrame || !buffer)
        return false;
    m_camera->setBytesPerPixel(4);
    int32_t w = m_camera->width();
    int32_t h = m_camera->height();
    if (w < 1 || h < 1)
        return false;
    updateRowFlags();
    copyCentredFrame(*m_latestFrame, buffer, w, h, m_flipRows, m_mirrorRows);
    return true;
}

void PlatformCamera::drawToBitmap(const uint8_t* buffer, const CameraBitmapTarget& target)
{
    if (target.format == 6)
        return;
    // The camera's size first: its lock goes before this device's (a mode
    // change holds it while it asks this device for modes).
    const int32_t width = m_camera->width(), height = m_camera->height(), bytesPerPixel = m_camera->bytesPerPixel();
    Hold hold(*m_lock);
    drawCameraBuffer(buffer, width, height, bytesPerPixel, target);
}

bool PlatformCamera::copyPixels(const uint8_t* buffer, const CameraRect& rect, uint32_t* out)
{
    return copyCameraPixels(buffer, m_camera->width(), m_camera->height(), m_camera->bytesPerPixel(), rect, out);
}

void PlatformCamera::yieldThread() { sched_yield(); }

void PlatformCamera::waitForFrames()
{
    if (m_source)
        m_source->waitForDueFrames();
    m_queue->drain();
}

bool PlatformCamera::capturing() const
{
    Hold hold(*m_lock);
    return m_capturing;
}

bool PlatformCamera::suspended() const
{
    Hold hold(*m_lock);
    return m_suspended;
}

bool PlatformCamera::flipRows() const
{
    Hold hold(*m_lock);
    return m_flipRows;
}

bool PlatformCamera::mirrorRows() const
{
    Hold hold(*m_lock);
    return m_mirrorRows;
}

PlatformCamera::Preset PlatformCamera::captureSize() const
{
    Hold hold(*m_lock);
    return m_captureSize;
}

} // namespace platform
