/*
 * Runs one camera: it picks a native mode for the requested size and rate, starts and stops the
 * device as users come and go, and thins arriving frames to a rate that follows the load. Settings
 * live under m_lock, while the current rate and frame statistics live under m_gateLock, so that
 * frameArrived need not take m_lock. Two frame buffers have lock states of their own, held through
 * CameraBufferLock guards. A mode must have been chosen before users are added, since capture
 * starts only with a known size, and stopping waits until both buffers are free.
 */
#include "media/capture/CoreCamera.h"

#include "base/Clock.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

using Hold = std::lock_guard<platform::TMutex>;

constexpr double kAreaFloor = 58.0;
constexpr double kRateFloor = 20.0;
constexpr double kScoreSlack = 0.001;

struct Cropped {
    int32_t width;
    int32_t height;
};

// The mode cut to the requested aspect ratio.
Cropped cropToAspect(const CameraNativeMode& mode, int32_t width, int32_t height)
{
    // For a 640x480 mode and a 160x90 request the mode is too narrow for the aspect of 1.78, so
    // the full width stays and the height becomes 360. The caller must not pass a height of 0,
    // which is the divisor here.
    double aspect = double(width) / double(height);
    if (double(mode.width) / double(mode.height) < aspect)
        return { mode.width, int32_t(double(mode.width) / aspect + 0.5) };
    return { int32_t(double(mode.height) * aspect + 0.5), mode.height };
}

double areaScore(const CameraNativeMode& mode, int32_t width, int32_t height)
{
    Cropped c = cropToAspect(mode, width, height);
    double requested = double(width) * double(height);
    if (requested == 0)
        requested = 1;
    // The cropped area in percent of the requested one; a lower score is better. 100 percent
    // scores 0 and 133 scores 33, while 150 scores 75 and 50 scores 83.
    double r = 100.0 * double(c.width) * double(c.height) / requested;
    if (r >= 100 && r <= 133)
        return r - 100;
    if (r >= 75 && r < 100)
        return r - 41;
    if (r < 75)
        return 133 - r;
    return r - 75;
}

// Scores the shortfall in percent: a mode of 15 frames for a wanted 30 scores 50, and a mode at or
// above the wanted rate scores 0. Wanted rates below 2 count as 1, which also keeps the divisor
// from being 0.
double rateScore(const CameraNativeMode& mode, double fps)
{
    if (fps < 2)
        fps = 1;
    if (mode.fps >= fps)
        return 0;
    return 100.0 - 100.0 * mode.fps / fps;
}

int64_t areaOf(const CameraNativeMode& mode) { return int64_t(mode.width) * mode.height; }

} // namespace

CameraCaptureRequest cameraCaptureRequest(int32_t width, int32_t height, double fps, bool favorArea)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Each oversized side is cut to the limit and the other scaled with it, which keeps the aspect
    // ratio. The height is tested after the width's cut, so it is judged by its scaled value. A
    // very thin request may scale to 0, which the final max with 1 catches.
    if (width > CoreCamera::kMaxSide) {
        height = int32_t(float(height) * float(CoreCamera::kMaxSide) / float(width));
        width = CoreCamera::kMaxSide;
    }
    if (height > CoreCamera::kMaxSide) {
        width = int32_t(float(width) * float(CoreCamera::kMaxSide) / float(height));
        height = CoreCamera::kMaxSide;
    }
    // NaN compares false both ways: it clamps to 0.
    double clamped = fps > CoreCamera::kMaxFps ? CoreCamera::kMaxFps : (fps >= 0 ? fps : 0.0);
    return { std::max(width, 1), std::max(height, 1), int32_t(clamped + 0.5), favorArea };
}

CameraModeChoice chooseCameraMode(std::vector<CameraNativeMode>& modes, int32_t width, int32_t height, double fps,
                                  bool favorArea)
{
    CameraModeChoice choice;
    if (modes.empty())
        return choice;
    // The flags are stored in the caller's list and would otherwise still exclude modes from the
    // previous choice.
    for (CameraNativeMode& m : modes)
        m.excluded = false;
    int32_t picked = -1;
    std::vector<double> scores(modes.size());
    for (int pass = 0; pass < 4; ++pass) {
        // The two criteria alternate: with favorArea the order is area, rate, area, rate; without
        // it rate comes first.
        bool byArea = (pass % 2) != int(favorArea);
        picked = -1;
        double best = 0;
        for (size_t i = 0; i < modes.size(); ++i) {
            if (modes[i].excluded)
                continue;
            scores[i] = byArea ? areaScore(modes[i], width, height) : rateScore(modes[i], fps);
            // Equal scores go to the smaller native area.
            if (picked < 0 || scores[i] < best
                || (scores[i] == best && areaOf(modes[i]) < areaOf(modes[size_t(picked)]))) {
                picked = int32_t(i);
                best = scores[i];
            }
        }
        if (picked < 0 || pass == 3)
            break;
        // The first two passes are tolerant: if the best area score is 10, modes scoring up to 58
        // survive. The last two keep only those level with the best, within the slack for
        // rounding. The picked mode never exceeds the bound, so at least one always remains.
        if (pass < 2)
            best = std::max(best, byArea ? kAreaFloor : kRateFloor);
        for (size_t i = 0; i < modes.size(); ++i)
            if (!modes[i].excluded && scores[i] > best + kScoreSlack)
                modes[i].excluded = true;
    }
    choice.index = picked < 0 ? 0 : picked;
    Cropped c = cropToAspect(modes[size_t(choice.index)], width, height);
    // The capture is not made larger than asked: a 640x480 mode for a 320x240 request is captured
    // at 320x240.
    if (c.width > width)
        c = { width, height };
    choice.captureWidth = c.width;
    choice.captureHeight = c.height;
    return choice;
}

CameraBufferLock::~CameraBufferLock()
{
    if (m_granted && m_camera)
        m_camera->releaseBuffer(*this);
}

CoreCamera::CoreCamera(std::string name, const base::Clock& clock) : m_clock(clock), m_name(std::move(name)) { }

CoreCamera::~CoreCamera() { freeBuffers(); }

void CoreCamera::init(CameraDevice* device)
{
    m_device = device;
    setMode(160, 120, 15.0, true);
    setQuality(16384, 0);
    setMotionLevel(50, -1);
    setKeyFrameInterval(15);
    setLoopback(false);
    if (m_device)
        m_device->release();
}

void CoreCamera::setMode(int32_t width, int32_t height, double fps, bool favorArea)
{
    // stop and start take no m_lock themselves; setMode and addUsers call them with it held.
    Hold hold(*m_lock);
    // Capture has to end before the size changes, because the buffers were allocated for the old
    // width and height.
    if (m_capturing)
        stop(true);
    ++m_modeSerial;
    CameraCaptureRequest request = cameraCaptureRequest(width, height, fps, favorArea);
    double clampedFps = fps > kMaxFps ? kMaxFps : (fps >= 0 ? fps : 0.0);
    if (m_device)
        m_device->setCaptureRequest(request, m_nativeModes);
    if (m_nativeModes.empty())
        return;
    CameraModeChoice choice = chooseCameraMode(m_nativeModes, request.width, request.height, clampedFps, favorArea);
    const CameraNativeMode& mode = m_nativeModes[size_t(choice.index)];
    m_favorArea = favorArea;
    // The target never exceeds what the chosen mode delivers: 30 asked of a 15-frame mode gives
    // 15.
    m_targetFps = std::min(clampedFps, double(mode.fps));
    m_chosenMode = mode;
    m_width = choice.captureWidth;
    m_height = choice.captureHeight;
    // frameArrived uses these two without m_lock, so they are reset under the gate lock. It is
    // taken while m_lock is held, and code holding the gate lock must not ask for m_lock in turn.
    std::lock_guard gate(m_gateLock);
    m_currentFps = m_targetFps;
    m_stats.clear();
}

void CoreCamera::setQuality(int32_t bandwidth, int32_t quality)
{
    Hold hold(*m_lock);
    bandwidth = std::max(bandwidth, 0);
    quality = std::clamp(quality, 0, 100);
    // Two zeros leave both earlier settings as they were. The test follows the clamping, so a
    // negative bandwidth with quality 0 is ignored too.
    if (bandwidth == 0 && quality == 0)
        return;
    m_bandwidth = bandwidth;
    m_quality = quality;
}

void CoreCamera::setMotionLevel(int32_t level, int32_t timeout)
{
    Hold hold(*m_lock);
    m_motionLevel = std::clamp(level, 0, 100);
    // -1 selects the default of 2000; other negative timeouts become 0.
    m_motionTimeout = timeout == -1 ? 2000 : std::max(timeout, 0);
}

void CoreCamera::setKeyFrameInterval(int32_t n)
{
    Hold hold(*m_lock);
    m_keyFrameInterval = std::clamp(n, 1, 300);
}

void CoreCamera::setLoopback(bool on)
{
    Hold hold(*m_lock);
    m_loopback = on;
}

void CoreCamera::setName(std::string name)
{
    Hold hold(*m_lock);
    m_name = std::move(name);
}

void CoreCamera::addUsers(int32_t delta)
{
    Hold hold(*m_lock);
    // The count is kept even while no mode is known. Further users of a running camera change
    // nothing else, as start returns at once when capturing.
    m_userCount += delta;
    if (m_nativeModes.empty())
        return;
    if (m_userCount < 1)
        stop(false);
    else
        start();
}

void CoreCamera::start()
{
    if (m_capturing || !m_device || m_width < 1 || m_height < 1)
        return;
    m_device->prepare();
    {
        std::lock_guard gate(m_gateLock);
        m_stats.clear();
    }
    // Four bytes for each pixel, so 160x120 needs 76800. Widening to size_t before multiplying
    // keeps the product out of 32-bit signed arithmetic.
    size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    for (int32_t i = 0; i < 2; ++i) {
        CameraBufferLock guard;
        if (!acquireBuffer(guard, true, i))
            continue;
        if (!m_buffers[i])
            m_buffers[i].reset(new uint8_t[bytes]);
    }
    m_ownsBuffers = true;
    m_device->startCapture();
    m_capturing = true;
}

void CoreCamera::stop(bool flag)
{
    if (!m_capturing)
        return;
    m_capturing = false;
    // The device is told to stop before the buffers go, so freeBuffers has only the remaining
    // holders to wait for.
    if (m_device)
        m_device->stopCapture(flag);
    freeBuffers();
    if (m_device)
        m_device->release();
}

void CoreCamera::freeBuffers()
{
    for (int32_t i = 0; i < 2; ++i) {
        CameraBufferLock guard;
        // Blocks until nobody holds the buffer. The attempt is repeated after each wake-up because
        // the signal may have come from the other buffer's release. The guard gives the buffer
        // back at the end of each round.
        while (!acquireBuffer(guard, true, i))
            m_bufferEvent.wait();
        // The buffers are always this camera's own.
        m_buffers[i].reset();
    }
    std::lock_guard gate(m_gateLock);
    m_stats.lastAcceptedTime = 0;
    m_ownsBuffers = false;
}

// Never waits: the state is 0 when free, -1 with a writer and otherwise the number of readers, so
// readers share and a writer needs the buffer alone. The guard is overwritten even on refusal, so
// it must not hold a grant when passed in.
bool CoreCamera::acquireBuffer(CameraBufferLock& guard, bool write, int32_t index)
{
    index &= 1;
    std::lock_guard hold(m_bufferLocks[index]);
    int32_t& state = m_bufferLockState[index];
    bool granted = false;
    if (state == 0) {
        state = write ? -1 : 1;
        granted = true;
    } else if (state > 0 && !write) {
        ++state;
        granted = true;
    }
    guard.m_granted = granted;
    guard.m_write = write;
    guard.m_index = index;
    guard.m_camera = this;
    return granted;
}

void CoreCamera::releaseBuffer(CameraBufferLock& guard)
{
    if (!guard.m_granted)
        return;
    {
        std::lock_guard hold(m_bufferLocks[guard.m_index]);
        int32_t& state = m_bufferLockState[guard.m_index];
        state = guard.m_write ? 0 : state - 1;
    }
    // Clearing the flag keeps the guard's destructor from releasing a second time, which would
    // take away another reader's count.
    guard.m_granted = false;
    // Freeing may be waiting for this buffer.
    m_bufferEvent.signal();
}

int32_t CoreCamera::frameArrived()
{
    auto gate = [this] {
        CameraBufferLock guard;
        int32_t back = 1 - frontIndex();
        // The back buffer is claimed for the length of this call. If it is in use or not
        // allocated, the frame is dropped with neither statistics nor rate touched.
        if (!acquireBuffer(guard, true, back) || !m_buffers[back])
            return;
        int32_t load = m_device ? m_device->loadPercent() : 0;
        std::lock_guard hold(m_gateLock);
        if (m_currentFps <= 0)
            return;
        auto now = uint32_t(m_clock.nowMillis());
        double wanted = 1000.0 / m_currentFps;
        // Unsigned subtraction gives the right gap even when the 32-bit time has wrapped. Refused
        // frames do not move lastTime, so the gap grows until a frame is admitted.
        double gap = double(uint32_t(now - m_stats.lastTime));
        // The average lets a slightly early frame through after a late one. At 10 frames per
        // second 100 ms are wanted: a gap of 80 after a single recorded interval of 130 averages
        // 105 and is admitted.
        double average = (gap + double(m_stats.intervalSum())) / double(m_stats.size() + 1);
        if (gap >= wanted || average >= wanted) {
            m_stats.lastAcceptedTime = now;
            m_stats.record(now, 1, m_currentFps);
        }
        // The rate is adjusted on refused frames too. Loads from 70 to 80 leave it alone, so it
        // does not swing back and forth around one threshold.
        if (load >= 81 && m_currentFps > 5)
            m_currentFps -= 0.5;
        else if (load <= 69 && m_currentFps < m_targetFps)
            m_currentFps += 0.5;
    };
    // Without a collector heap there is nothing to enter and the gate runs directly. Otherwise it
    // runs inside a heap frame, and a refused entry drops the frame.
    if (!KKgc::GCHeap::instance()) {
        gate();
        return 0;
    }
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return 0;
    (void)frame.run(gate);
    return 0;
}

// The settings are returned as copies made under m_lock, so two calls in a row may see different
// modes.
bool CoreCamera::capturing() const
{
    Hold hold(*m_lock);
    return m_capturing;
}
int32_t CoreCamera::keyFrameInterval() const
{
    Hold hold(*m_lock);
    return m_keyFrameInterval;
}
int32_t CoreCamera::bandwidth() const
{
    Hold hold(*m_lock);
    return m_bandwidth;
}
int32_t CoreCamera::motionLevel() const
{
    Hold hold(*m_lock);
    return m_motionLevel;
}
int32_t CoreCamera::motionTimeout() const
{
    Hold hold(*m_lock);
    return m_motionTimeout;
}
int32_t CoreCamera::quality() const
{
    Hold hold(*m_lock);
    return m_quality;
}
bool CoreCamera::loopback() const
{
    Hold hold(*m_lock);
    return m_loopback;
}
int32_t CoreCamera::userCount() const
{
    Hold hold(*m_lock);
    return m_userCount;
}
int32_t CoreCamera::modeSerial() const
{
    Hold hold(*m_lock);
    return m_modeSerial;
}
int32_t CoreCamera::width() const
{
    Hold hold(*m_lock);
    return m_width;
}
int32_t CoreCamera::height() const
{
    Hold hold(*m_lock);
    return m_height;
}
double CoreCamera::targetFps() const
{
    Hold hold(*m_lock);
    return m_targetFps;
}
bool CoreCamera::favorArea() const
{
    Hold hold(*m_lock);
    return m_favorArea;
}
CameraNativeMode CoreCamera::chosenMode() const
{
    Hold hold(*m_lock);
    return m_chosenMode;
}
// This and the following readers take m_gateLock instead, the lock under which frameArrived
// changes these values.
double CoreCamera::currentFps() const
{
    std::lock_guard hold(m_gateLock);
    return m_currentFps;
}
double CoreCamera::measuredFps() const
{
    std::lock_guard hold(m_gateLock);
    return m_stats.framesPerSecond();
}
uint32_t CoreCamera::lastAcceptedTime() const
{
    std::lock_guard hold(m_gateLock);
    return m_stats.lastAcceptedTime;
}
size_t CoreCamera::statsSize() const
{
    std::lock_guard hold(m_gateLock);
    return m_stats.size();
}

} // namespace media
