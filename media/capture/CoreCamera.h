#pragma once
// One capture device as the players see it: its capture settings with their
// clamps, the choice of a capture size among the device's native modes, the
// pair of frame buffers the newest frame is copied into, the gate that
// admits frames from the capture thread at the requested rate (adapting the
// rate to the device's load), and the window of admitted-frame statistics.
// Every camera instance of every player shares one CoreCamera per device.
//
// Threads: settings, users and the mode choice run on the main thread under
// 'lock'. The gate runs on the capture thread (while the device holds its
// own lock) and touches only the back buffer's lock, the statistics and the
// current rate, which the gate lock guards. Buffer locks never block; only
// freeing the buffers waits, on bufferEvent, which releaseBuffer signals.

#include "media/capture/CameraFrameStats.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace base { class Clock; }

namespace media {

struct CameraNativeMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    bool excluded = false;   // used only during the mode choice
};

struct CameraCaptureRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    bool favorArea = false;
};

// What the camera core asks of its platform device.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;
    virtual void prepare() = 0;
    virtual void release() = 0;
    virtual void startCapture() = 0;
    virtual void stopCapture(bool flag) = 0;
    // Fills the native modes when there are none, else updates their rates.
    virtual void setCaptureRequest(const CameraCaptureRequest& request, std::vector<CameraNativeMode>& modes) = 0;
    // The device's load, 0-100: the gate lowers the rate above 80.
    virtual int32_t loadPercent() = 0;
};

class CoreCamera;

// A buffer lock held for a scope; released by its destructor.
class CameraBufferLock {
public:
    CameraBufferLock() = default;
    ~CameraBufferLock();
    CameraBufferLock(const CameraBufferLock&) = delete;
    CameraBufferLock& operator=(const CameraBufferLock&) = delete;
    bool granted() const { return m_granted; }
    int32_t index() const { return m_index; }

private:
    friend class CoreCamera;
    bool m_granted = false;
    bool m_write = false;
    int32_t m_index = 0;
    CoreCamera* m_camera = nullptr;
};

class CoreCamera {
public:
    static constexpr int32_t kMaxSide = 1920;
    static constexpr double kMaxFps = 60.0;

    // 'name': the device's index in the manager's list ("0", "1", ...).
    CoreCamera(std::string name, const base::Clock& clock);
    ~CoreCamera();
    CoreCamera(const CoreCamera&) = delete;
    CoreCamera& operator=(const CoreCamera&) = delete;

    // Binds the device and applies the default settings (160 x 120 at 15
    // fps favouring area); the device is idle afterwards.
    void init(CameraDevice* device);

    void setMode(int32_t width, int32_t height, double fps, bool favorArea);
    void setQuality(int32_t bandwidth, int32_t quality);
    void setMotionLevel(int32_t level, int32_t timeout);
    void setKeyFrameInterval(int32_t n);
    void setLoopback(bool on);
    // Capture runs while the count is 1 or more (and native modes exist).
    void addUsers(int32_t delta);

    // The frame gate, on the capture thread; returns 0.
    int32_t frameArrived();

    // Non-blocking: a free buffer goes to a writer or a reader, a buffer
    // held by readers to another reader; anything else is refused at once.
    bool acquireBuffer(CameraBufferLock& guard, bool write, int32_t index);
    void releaseBuffer(CameraBufferLock& guard);

    const std::string& name() const { return m_name; }
    void setName(std::string name);
    bool capturing() const;
    int32_t keyFrameInterval() const;
    int32_t bandwidth() const;
    int32_t motionLevel() const;
    int32_t motionTimeout() const;
    int32_t quality() const;
    bool loopback() const;
    uint8_t loopbackCodec() const { return 2; }
    uint8_t displayCodec() const { return 0; }
    int32_t userCount() const;
    int32_t modeSerial() const;
    int32_t width() const;
    int32_t height() const;
    double targetFps() const;
    double currentFps() const;
    bool favorArea() const;
    CameraNativeMode chosenMode() const;
    // The device fills these through setCaptureRequest (under 'lock').
    std::vector<CameraNativeMode>& nativeModes() { return m_nativeModes; }
    // Admitted frames per second over the statistics window.
    double measuredFps() const;
    uint32_t lastAcceptedTime() const;
    size_t statsSize() const;

    int32_t bytesPerPixel() const { return m_bytesPerPixel; }
    void setBytesPerPixel(int32_t n) { m_bytesPerPixel = n; }
    bool ownsBuffers() const { return m_ownsBuffers; }
    // A buffer's bytes (width x height x 4), null when not allocated.
    uint8_t* buffer(int32_t index) const { return m_buffers[index & 1].get(); }
    uint8_t frontIndex() const { return m_frontIndex.load(std::memory_order_acquire); }
    void setFrontIndex(uint8_t index) { m_frontIndex.store(index & 1, std::memory_order_release); }
    CameraDevice* device() const { return m_device; }

    platform::TMutex& lock() { return *m_lock; }

private:
    void start();
    void stop(bool flag);
    void freeBuffers();

    const base::Clock& m_clock;
    platform::PlatformEvent m_bufferEvent;
    // Held through a pointer: the lock's destructor may throw, this class's may not.
    std::unique_ptr<platform::TMutex> m_lock = std::make_unique<platform::TMutex>();
    std::string m_name;
    bool m_capturing = false;
    int32_t m_keyFrameInterval = 0;
    int32_t m_bandwidth = 0;
    int32_t m_motionLevel = 0;
    int32_t m_motionTimeout = 0;
    int32_t m_quality = 0;
    bool m_loopback = false;
    int32_t m_userCount = 0;
    int32_t m_modeSerial = 0;
    std::vector<CameraNativeMode> m_nativeModes;
    CameraNativeMode m_chosenMode;
    int32_t m_width = -1;
    int32_t m_height = -1;
    double m_targetFps = -1.0;
    bool m_favorArea = false;

    // The gate's state.
    mutable std::mutex m_gateLock;
    double m_currentFps = 0;
    CameraFrameStats m_stats;

    std::unique_ptr<uint8_t[]> m_buffers[2];
    int32_t m_bytesPerPixel = 3;
    bool m_ownsBuffers = true;
    std::mutex m_bufferLocks[2];
    int32_t m_bufferLockState[2] = { 0, 0 };
    std::atomic<uint8_t> m_frontIndex { 0 };
    CameraDevice* m_device = nullptr;
};

// The mode choice of setMode, on its own: the index of the chosen mode
// (the first when none is picked), with the capture size and the clamped
// request it was chosen for. 'modes' keeps its excluded marks.
struct CameraModeChoice {
    int32_t index = -1;
    int32_t captureWidth = 0;
    int32_t captureHeight = 0;
};
CameraModeChoice chooseCameraMode(std::vector<CameraNativeMode>& modes, int32_t width, int32_t height, double fps,
                                  bool favorArea);
// The request setMode hands to the device: sides of at least 1, at most
// 1920 keeping the aspect ratio, and the rate clamped to 0-60 and rounded.
CameraCaptureRequest cameraCaptureRequest(int32_t width, int32_t height, double fps, bool favorArea);

} // namespace media
