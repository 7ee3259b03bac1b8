#pragma once
// One camera device of the process with its camera core: the capture of its
// source at the preset size its chosen mode names, frames on its serial
// "CameraFramesQueue", the newest frame kept for the main thread's copies,
// and the row flags that follow the interface orientation. Only one device
// of a manager captures at a time: starting one suspends the others, and
// stopping it resumes the first suspended one.
//
// Threads: the frame handler runs on the queue and holds 'lock' while it
// replaces the newest frame and runs the core's frame gate; the main thread
// takes 'lock' to copy the frame, to start and stop, and to change the
// native modes.

#include "media/capture/CoreCamera.h"
#include "media/capture/devices/CameraFrame.h"
#include "media/capture/devices/CameraFramesQueue.h"
#include "media/capture/devices/CameraSource.h"
#include "platform/threads/TMutex.h"

#include <atomic>
#include <memory>
#include <string>

namespace base { class Clock; }

namespace platform {

class PlatformCameraManager;

class PlatformCamera final : public media::CameraDevice {
public:
    // The session presets, in the order they are offered as native modes.
    struct Preset {
        int32_t width;
        int32_t height;
    };
    static constexpr Preset kPresets[4] = { { 1280, 720 }, { 640, 480 }, { 480, 360 }, { 194, 144 } };
    static constexpr int32_t kMaxModeFps = 1000;
    static constexpr int32_t kDefaultModeFps = 15;

    PlatformCamera(PlatformCameraManager& manager, std::unique_ptr<CameraSource> source, std::string coreName,
                   const base::Clock& clock);
    ~PlatformCamera() override;
    PlatformCamera(const PlatformCamera&) = delete;
    PlatformCamera& operator=(const PlatformCamera&) = delete;

    // The device's name, or "Default Camera" when it has none.
    std::string getName() const;
    // "front", "back" or "unknown".
    const char* getPosition() const;

    // media::CameraDevice
    void prepare() override { }
    void release() override { stopCapture(false); }
    void startCapture() override;
    void stopCapture(bool flag) override;
    void setCaptureRequest(const media::CameraCaptureRequest& request,
                           std::vector<media::CameraNativeMode>& modes) override;
    int32_t loadPercent() override { return 1; }

    // The newest frame into a camera buffer (width x height x 4 bytes of the
    // core's size), centred, with the row flags; false without a frame.
    bool copyLatestFrame(uint8_t* buffer);
    void drawToBitmap(const uint8_t* buffer, const CameraBitmapTarget& target);
    bool copyPixels(const uint8_t* buffer, const CameraRect& rect, uint32_t* out);
    void yieldThread();

    // Returns once every frame due now has been through the frame handler.
    void waitForFrames();

    media::CoreCamera& camera() { return *m_camera; }
    bool capturing() const;
    bool suspended() const;
    bool flipRows() const;
    bool mirrorRows() const;
    // The size the source was started at (the preset of the chosen mode).
    Preset captureSize() const;
    // Frames the handler has taken since construction.
    uint64_t framesHandled() const { return m_framesHandled.load(std::memory_order_acquire); }
    CameraSource& source() { return *m_source; }
    // Row flags set once, not following the orientation.
    void fixOrientation();

private:
    friend class PlatformCameraManager;
    void frameHandler(CameraFrameRef frame);
    void updateRowFlags();
    // Stops the source and clears the row flags (under 'lock').
    void tearDown();
    void suspendForOther();

    PlatformCameraManager& m_manager;
    std::unique_ptr<CameraSource> m_source;
    // Held through a pointer: the lock's destructor may throw, this class's may not.
    std::unique_ptr<TMutex> m_lock = std::make_unique<TMutex>();
    bool m_capturing = false;
    bool m_suspended = false;
    bool m_flipRows = false;
    bool m_mirrorRows = false;
    bool m_orientationFixed = false;
    int32_t m_followOrientation = 1;
    int32_t m_orientation = 0;
    Preset m_captureSize { 0, 0 };
    CameraFrameRef m_latestFrame;
    std::atomic<uint64_t> m_framesHandled { 0 };
    std::unique_ptr<CameraFramesQueue> m_queue;
    std::unique_ptr<media::CoreCamera> m_camera;
};

} // namespace platform
