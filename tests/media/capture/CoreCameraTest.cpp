// The camera core: the request clamps, the mode choice among native modes,
// the settings' clamps, the frame gate and its rate adaptation, and the
// buffer locks (freeing waits for a held buffer and ends when it is let go).

#include "base/Clock.h"
#include "media/capture/CoreCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace media {
namespace {

// A device with fixed native modes, as a platform device offers them: the
// first request fills them, later ones set their rate; it counts its calls.
class FixedModesDevice final : public CameraDevice {
public:
    explicit FixedModesDevice(std::vector<CameraNativeMode> modes) : m_offered(std::move(modes)) { }
    void prepare() override { ++prepares; }
    void release() override { ++releases; }
    void startCapture() override { ++starts; }
    void stopCapture(bool) override { ++stops; }
    void setCaptureRequest(const CameraCaptureRequest& request, std::vector<CameraNativeMode>& modes) override
    {
        requests.push_back(request);
        if (modes.empty()) {
            modes = m_offered;
            for (CameraNativeMode& m : modes)
                m.fps = request.fps;
        } else {
            for (CameraNativeMode& m : modes)
                m.fps = request.fps;
        }
    }
    int32_t loadPercent() override { return load; }

    int prepares = 0, releases = 0, starts = 0;
    std::atomic<int> stops { 0 };
    int32_t load = 1;
    std::vector<CameraCaptureRequest> requests;

private:
    std::vector<CameraNativeMode> m_offered;
};

std::vector<CameraNativeMode> modesOf(std::initializer_list<std::array<int32_t, 3>> list)
{
    std::vector<CameraNativeMode> out;
    for (const auto& m : list)
        out.push_back({ m[0], m[1], m[2], false });
    return out;
}

TEST(CameraRequest, SidesAndRateAreClampedBeforeTheDeviceSeesThem)
{
    struct Case {
        int32_t w, h;
        double fps;
        int32_t wantW, wantH, wantFps;
    };
    const Case cases[] = {
        { 4000, 1000, 15, 1920, 480, 15 },   // wide: the height follows
        { 1000, 4000, 15, 480, 1920, 15 },   // tall: the width follows
        { 4000, 4000, 15, 1920, 1920, 15 },
        { 0, 0, 15, 1, 1, 15 },
        { -5, 7, 15, 1, 7, 15 },
        { 320, 240, 100, 320, 240, 60 },
        { 320, 240, -3, 320, 240, 0 },
        { 320, 240, 14.5, 320, 240, 15 },
        { 320, 240, 14.49, 320, 240, 14 },
    };
    for (const Case& c : cases) {
        CameraCaptureRequest r = cameraCaptureRequest(c.w, c.h, c.fps, true);
        EXPECT_EQ(r.width, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(r.fps, c.wantFps) << c.fps;
        EXPECT_TRUE(r.favorArea);
    }
}

TEST(CameraModeChoice, Table)
{
    struct Case {
        const char* what;
        std::vector<CameraNativeMode> modes;
        int32_t w, h;
        double fps;
        bool favorArea;
        int32_t index, captureW, captureH;
    };
    const Case cases[] = {
        // 640 x 480 scores 325; 1280 x 720 cropped to 960 x 720 scores 825
        // and is excluded in the first pass; the capture is the request
        // because the cropped 640 exceeds 320.
        { "favorArea 320x240", modesOf({ { 640, 480, 15 }, { 1280, 720, 15 } }), 320, 240, 15, true, 0, 320, 240 },
        // A mode far larger than asked loses to a smaller one.
        { "smaller near beats larger", modesOf({ { 1280, 720, 15 }, { 480, 360, 15 } }), 640, 480, 15, true, 1, 480, 360 },
        // Cropped to the requested aspect: 1280 x 720 for 4:3 is 960 x 720.
        { "crop to aspect", modesOf({ { 1280, 720, 15 } }), 1280, 960, 15, true, 0, 960, 720 },
        // Equal scores: the smaller mode area wins, wherever it is listed.
        { "tie by area", modesOf({ { 120, 100, 15 }, { 100, 100, 15 } }), 100, 100, 15, true, 1, 100, 100 },
        // Equal scores and equal areas: the earlier mode.
        { "tie by order", modesOf({ { 100, 120, 15 }, { 120, 100, 15 } }), 100, 100, 15, true, 0, 100, 100 },
        // Without favorArea the rate decides first: the 30 fps mode wins
        // although the 15 fps one fits the size exactly.
        { "rate first", modesOf({ { 640, 480, 15 }, { 800, 600, 30 } }), 640, 480, 30, false, 1, 640, 480 },
        // With favorArea the size decides first.
        { "area first", modesOf({ { 640, 480, 15 }, { 1920, 1080, 30 } }), 640, 480, 30, true, 0, 640, 480 },
        // A requested rate below 2 counts as 1: every mode is fast enough.
        { "slow request", modesOf({ { 640, 480, 1 }, { 640, 480, 30 } }), 640, 480, 0, false, 0, 640, 480 },
    };
    for (const Case& c : cases) {
        std::vector<CameraNativeMode> modes = c.modes;
        CameraModeChoice choice = chooseCameraMode(modes, c.w, c.h, c.fps, c.favorArea);
        EXPECT_EQ(choice.index, c.index) << c.what;
        EXPECT_EQ(choice.captureWidth, c.captureW) << c.what;
        EXPECT_EQ(choice.captureHeight, c.captureH) << c.what;
    }
    std::vector<CameraNativeMode> none;
    EXPECT_EQ(chooseCameraMode(none, 320, 240, 15, true).index, -1);
}

TEST(CameraModeChoice, TheFirstPassExcludesFarWorseAreas)
{
    std::vector<CameraNativeMode> modes = modesOf({ { 640, 480, 15 }, { 1280, 720, 15 } });
    chooseCameraMode(modes, 320, 240, 15, true);
    EXPECT_FALSE(modes[0].excluded);
    EXPECT_TRUE(modes[1].excluded);
}

TEST(CoreCamera, InitAppliesTheDefaultsAndLeavesTheDeviceIdle)
{
    base::ManualClock clock(1000000000);
    FixedModesDevice device(modesOf({ { 640, 480, 0 }, { 194, 144, 0 } }));
    CoreCamera camera("0", clock);
    camera.init(&device);
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].width, 160);
    EXPECT_EQ(device.requests[0].height, 120);
    EXPECT_EQ(device.requests[0].fps, 15);
    EXPECT_TRUE(device.requests[0].favorArea);
    // 194 x 144 cropped to 4:3 is 192 x 144, larger than asked: 160 x 120.
    EXPECT_EQ(camera.chosenMode().width, 194);
    EXPECT_EQ(camera.width(), 160);
    EXPECT_EQ(camera.height(), 120);
    EXPECT_EQ(camera.targetFps(), 15.0);
    EXPECT_EQ(camera.bandwidth(), 16384);
    EXPECT_EQ(camera.quality(), 0);
    EXPECT_EQ(camera.motionLevel(), 50);
    EXPECT_EQ(camera.motionTimeout(), 2000);
    EXPECT_EQ(camera.keyFrameInterval(), 15);
    EXPECT_FALSE(camera.loopback());
    EXPECT_EQ(camera.loopbackCodec(), 2);
    EXPECT_EQ(camera.displayCodec(), 0);
    EXPECT_FALSE(camera.capturing());
    EXPECT_EQ(device.releases, 1);
    EXPECT_EQ(device.starts, 0);
    EXPECT_EQ(camera.modeSerial(), 1);
}

TEST(CoreCamera, SettingClamps)
{
    base::ManualClock clock(1);
    CoreCamera camera("0", clock);
    struct Quality {
        int32_t bandwidth, quality, wantBandwidth, wantQuality;
    };
    // Starting from 1000 / 20: (0, 0) and (-5, 0) change nothing.
    for (Quality q : { Quality { 0, 0, 1000, 20 }, Quality { -5, 0, 1000, 20 }, Quality { 0, 50, 0, 50 },
                       Quality { 7, 150, 7, 100 }, Quality { -1, -9, 1000, 20 }, Quality { 5, -9, 5, 0 } }) {
        camera.setQuality(1000, 20);
        camera.setQuality(q.bandwidth, q.quality);
        EXPECT_EQ(camera.bandwidth(), q.wantBandwidth) << q.bandwidth << "," << q.quality;
        EXPECT_EQ(camera.quality(), q.wantQuality) << q.bandwidth << "," << q.quality;
    }
    struct Motion {
        int32_t level, timeout, wantLevel, wantTimeout;
    };
    for (Motion m : { Motion { 150, -1, 100, 2000 }, Motion { -3, -7, 0, 0 }, Motion { 40, 300, 40, 300 } }) {
        camera.setMotionLevel(m.level, m.timeout);
        EXPECT_EQ(camera.motionLevel(), m.wantLevel);
        EXPECT_EQ(camera.motionTimeout(), m.wantTimeout);
    }
    for (auto [n, want] : { std::pair { 0, 1 }, std::pair { 500, 300 }, std::pair { 30, 30 } }) {
        camera.setKeyFrameInterval(n);
        EXPECT_EQ(camera.keyFrameInterval(), want);
    }
}

TEST(CoreCamera, RateClampsReachTheTargetRate)
{
    base::ManualClock clock(1);
    FixedModesDevice device(modesOf({ { 640, 480, 0 } }));
    CoreCamera camera("0", clock);
    camera.init(&device);
    struct Case {
        double fps, target;
    };
    // The device's modes take the rounded request rate.
    for (Case c : { Case { 100, 60 }, Case { -4, 0 }, Case { 12.4, 12 }, Case { 24, 24 } }) {
        camera.setMode(640, 480, c.fps, true);
        EXPECT_EQ(camera.targetFps(), c.target) << c.fps;
        EXPECT_EQ(camera.currentFps(), c.target) << c.fps;
    }
}

TEST(CoreCamera, WithoutNativeModesTheSizeStaysAndNoCaptureStarts)
{
    base::ManualClock clock(1);
    FixedModesDevice device({});
    CoreCamera camera("0", clock);
    camera.init(&device);
    EXPECT_EQ(camera.width(), -1);
    EXPECT_EQ(camera.targetFps(), -1.0);
    camera.addUsers(1);
    EXPECT_FALSE(camera.capturing());
    EXPECT_EQ(device.starts, 0);
}

// A camera capturing 640 x 480 at 'fps', the clock at 'start' ms.
struct GateRig {
    explicit GateRig(double fps, uint64_t startMs = 1000) : clock(startMs * 1000000), device(modesOf({ { 640, 480, 0 } }))
    {
        camera.init(&device);
        camera.setMode(640, 480, fps, true);
        camera.addUsers(1);
    }
    // The frame at 'ms' after the start; whether the gate admitted it.
    bool frameAt(uint64_t ms)
    {
        clock.setNanos((1000 + ms) * 1000000);
        uint32_t before = camera.lastAcceptedTime();
        camera.frameArrived();
        return camera.lastAcceptedTime() != before;
    }
    base::ManualClock clock;
    FixedModesDevice device;
    CoreCamera camera { "0", clock };
};

TEST(CameraFrameGate, AdmitsAtTheRequestedRateOrByTheWindowAverage)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> times;
        std::vector<bool> admitted;
    };
    const Case cases[] = {
        { "10 ms after a steady rate is refused", { 0, 67, 134, 144 }, { true, true, true, false } },
        { "10 ms after a long gap is admitted by the average", { 0, 200, 210 }, { true, true, true } },
        { "the average including the gap reaches 66.7 ms", { 0, 124, 134 }, { true, true, true } },
        { "just under the average", { 0, 122, 132 }, { true, true, false } },
        { "66 ms is too early, 67 is not", { 0, 66, 67 }, { true, false, true } },
    };
    for (const Case& c : cases) {
        GateRig rig(15);
        ASSERT_TRUE(rig.camera.capturing());
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(rig.frameAt(c.times[i]), c.admitted[i]) << c.what << " frame " << i;
    }
}

TEST(CameraFrameGate, NoRateAdmitsNothing)
{
    GateRig rig(-1);
    EXPECT_FALSE(rig.frameAt(0));
    EXPECT_FALSE(rig.frameAt(1000));
    EXPECT_EQ(rig.camera.lastAcceptedTime(), 0u);
}

TEST(CameraFrameGate, TheRateFollowsTheDeviceLoad)
{
    struct Case {
        int32_t load;
        int frames;
        double start, want;
    };
    const Case cases[] = {
        { 90, 4, 15, 13 },     // drops 0.5 a frame
        { 81, 40, 15, 5 },     // only while above 5: 15 steps down to 5
        { 81, 40, 5.6, 4.6 },  // so never below 4.5
        { 75, 10, 15, 15 },    // 70 to 80: stays
        { 50, 3, 15, 15 },     // never above the target
    };
    for (const Case& c : cases) {
        GateRig rig(c.start);
        rig.device.load = c.load;
        for (int i = 0; i < c.frames; ++i)
            rig.frameAt(uint64_t(i) * 1000);
        EXPECT_DOUBLE_EQ(rig.camera.currentFps(), c.want) << c.load << " from " << c.start;
    }
    // Climbing back: a loaded camera recovers at 0.5 a frame to its target.
    GateRig rig(15);
    rig.device.load = 95;
    for (int i = 0; i < 6; ++i)
        rig.frameAt(uint64_t(i) * 1000);
    EXPECT_EQ(rig.camera.currentFps(), 12.0);
    rig.device.load = 10;
    for (int i = 6; i < 9; ++i)
        rig.frameAt(uint64_t(i) * 1000);
    EXPECT_EQ(rig.camera.currentFps(), 13.5);
}

TEST(CameraFrameGate, TheWindowCoversAboutOneSecond)
{
    GateRig rig(10);
    for (int i = 0; i < 40; ++i)
        rig.frameAt(uint64_t(i) * 100);
    // Ten entries are kept at 10 fps, 100 ms apart.
    EXPECT_EQ(rig.camera.statsSize(), 10u);
    EXPECT_DOUBLE_EQ(rig.camera.measuredFps(), 10.0);
    EXPECT_DOUBLE_EQ(scriptFramesPerSecond(14.99), 14.9);
}

TEST(CameraFrameGate, AHeldBackBufferSkipsTheFrame)
{
    GateRig rig(15);
    CameraBufferLock reader;
    ASSERT_TRUE(rig.camera.acquireBuffer(reader, false, 1 - rig.camera.frontIndex()));
    EXPECT_FALSE(rig.frameAt(0));
    rig.camera.releaseBuffer(reader);
    EXPECT_TRUE(rig.frameAt(10));
}

TEST(CameraBufferLocks, ReadersShareWritersAreAlone)
{
    base::ManualClock clock(1);
    CoreCamera camera("0", clock);
    // Two readers share buffer 0; a writer is refused meanwhile.
    CameraBufferLock a, b, c;
    EXPECT_TRUE(camera.acquireBuffer(a, false, 0));
    EXPECT_TRUE(camera.acquireBuffer(b, false, 0));
    EXPECT_FALSE(camera.acquireBuffer(c, true, 0));
    camera.releaseBuffer(a);
    EXPECT_FALSE(camera.acquireBuffer(c, true, 0));
    camera.releaseBuffer(b);
    EXPECT_TRUE(camera.acquireBuffer(c, true, 0));
    // A writer refuses readers and writers; the other buffer is separate.
    CameraBufferLock d, e, f;
    EXPECT_FALSE(camera.acquireBuffer(d, false, 0));
    EXPECT_FALSE(camera.acquireBuffer(e, true, 0));
    EXPECT_TRUE(camera.acquireBuffer(f, true, 1));
    // The guards' destructors release.
}

TEST(CameraBufferLocks, FreeingWaitsForAHeldBufferUntilItIsReleased)
{
    GateRig rig(15);
    ASSERT_NE(rig.camera.buffer(0), nullptr);
    CameraBufferLock reader;
    ASSERT_TRUE(rig.camera.acquireBuffer(reader, false, 0));
    std::atomic<bool> stopped { false };
    // Stopping capture frees the buffers: it has to wait for the reader.
    std::thread stopper([&] {
        rig.camera.addUsers(-1);
        stopped = true;
    });
    // Let the stopper reach its wait, then let go of the buffer: the
    // release wakes it (without that signal the stopper would wait for ever).
    while (rig.device.stops == 0)
        std::this_thread::yield();
    EXPECT_FALSE(stopped.load());
    rig.camera.releaseBuffer(reader);
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(rig.camera.buffer(0), nullptr);
    EXPECT_EQ(rig.camera.buffer(1), nullptr);
    EXPECT_FALSE(rig.camera.ownsBuffers());
    EXPECT_EQ(rig.camera.lastAcceptedTime(), 0u);
}

TEST(CoreCamera, UsersStartAndStopCaptureAndANewModeStopsIt)
{
    GateRig rig(15);
    EXPECT_EQ(rig.device.prepares, 1);
    EXPECT_EQ(rig.device.starts, 1);
    rig.camera.addUsers(1);   // a second user: already capturing
    EXPECT_EQ(rig.device.starts, 1);
    int serial = rig.camera.modeSerial();
    rig.camera.setMode(320, 240, 10, true);
    EXPECT_FALSE(rig.camera.capturing());
    EXPECT_EQ(rig.device.stops, 1);
    EXPECT_EQ(rig.camera.modeSerial(), serial + 1);
    rig.camera.addUsers(-1);   // still one user: capture starts again
    EXPECT_TRUE(rig.camera.capturing());
    rig.camera.addUsers(-1);
    EXPECT_FALSE(rig.camera.capturing());
    EXPECT_EQ(rig.device.stops, 2);
}

} // namespace
} // namespace media
