// The Linux camera devices: the synthetic bar cameras on a manual clock
// (their pixels, their exact rate, orientation, the centre crop), the copies
// into bitmaps and pixel words, one device capturing at a time, the serial
// frame queue, the --camera choice and the refusal of a missing V4L2 device.

#include "base/Clock.h"
#include "media/capture/devices/CameraFramesQueue.h"
#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/PlatformCameraManager.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/capture/devices/V4l2CameraSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace platform {
namespace {

uint32_t wordAt(const uint8_t* pixels, int32_t rowPixels, int32_t x, int32_t y)
{
    uint32_t word;
    memcpy(&word, pixels + (size_t(y) * size_t(rowPixels) + size_t(x)) * 4, 4);
    return word;
}

// A manager of the two bar cameras on a manual clock.
struct Bars {
    base::ManualClock clock { 5000000000ull };
    PlatformCameraManager manager { clock, { CameraSourceKind::Bars, {} } };
    Bars() { manager.scan(); }
    PlatformCamera& front() { return *manager.device(0); }
    PlatformCamera& back() { return *manager.device(1); }
    // Copies the newest frame into the camera's back buffer and flips.
    const uint8_t* takeFrame(PlatformCamera& device)
    {
        media::CoreCamera& camera = device.camera();
        uint8_t* buffer = camera.buffer(1 - camera.frontIndex());
        EXPECT_NE(buffer, nullptr);
        EXPECT_TRUE(device.copyLatestFrame(buffer));
        camera.setFrontIndex(uint8_t(1 - camera.frontIndex()));
        return buffer;
    }
};

TEST(CameraDevices, TheBarsManagerListsAFrontAndABackCameraWithEveryPreset)
{
    Bars bars;
    ASSERT_EQ(bars.manager.count(), 2);
    EXPECT_EQ(bars.front().getName(), "Front Camera");
    EXPECT_STREQ(bars.front().getPosition(), "front");
    EXPECT_EQ(bars.back().getName(), "Back Camera");
    EXPECT_STREQ(bars.back().getPosition(), "back");
    EXPECT_EQ(bars.front().camera().name(), "0");
    EXPECT_EQ(bars.back().camera().name(), "1");
    EXPECT_EQ(bars.manager.findByName("1"), &bars.back().camera());
    EXPECT_EQ(bars.manager.findByName("7"), nullptr);
    const std::vector<media::CameraNativeMode>& modes = bars.front().camera().nativeModes();
    ASSERT_EQ(modes.size(), 4u);
    const int32_t sizes[4][2] = { { 1280, 720 }, { 640, 480 }, { 480, 360 }, { 194, 144 } };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(modes[i].width, sizes[i][0]);
        EXPECT_EQ(modes[i].height, sizes[i][1]);
        EXPECT_EQ(modes[i].fps, 15);   // the default request's rate
    }
    // Idle after the scan.
    EXPECT_FALSE(bars.front().capturing());
    EXPECT_FALSE(bars.front().camera().capturing());
}

TEST(CameraDevices, ARescanKeepsTheDevicesFoundAgain)
{
    Bars bars;
    PlatformCamera* front = &bars.front();
    PlatformCamera* back = &bars.back();
    std::vector<std::unique_ptr<PlatformCamera>> vanished = bars.manager.rescan();
    EXPECT_TRUE(vanished.empty());
    EXPECT_EQ(&bars.front(), front);
    EXPECT_EQ(&bars.back(), back);
    EXPECT_EQ(back->camera().name(), "1");
}

TEST(CameraDevices, TheLowPresetIs194By144AndSelectsItselfAgain)
{
    Bars bars;
    PlatformCamera& device = bars.front();
    device.camera().setMode(194, 144, 15, true);
    EXPECT_EQ(device.camera().chosenMode().width, 194);
    device.camera().addUsers(1);
    EXPECT_EQ(device.captureSize().width, 194);
    EXPECT_EQ(device.captureSize().height, 144);
    device.camera().addUsers(-1);
}

TEST(SyntheticCamera, A640By480FrameHasTheBarsTheSquareAndTheNumber)
{
    Bars bars;
    PlatformCamera& device = bars.front();
    device.camera().setMode(640, 480, 15, true);
    EXPECT_EQ(device.camera().width(), 640);
    device.camera().addUsers(1);
    ASSERT_TRUE(device.capturing());
    EXPECT_EQ(device.captureSize().width, 640);
    bars.clock.advanceMillis(200);   // frames 0 to 3
    device.waitForFrames();
    ASSERT_EQ(device.framesHandled(), 4u);
    const uint8_t* pixels = bars.takeFrame(device);
    // White, yellow, cyan, green, magenta, red, blue, black: 80 columns each.
    const uint32_t barWords[8] = { 0xffffffff, 0xffffff00, 0xff00ffff, 0xff00ff00,
                                   0xffff00ff, 0xffff0000, 0xff0000ff, 0xff000000 };
    // The square of frame 3: 60 pixels from x 12, y 210.
    const int32_t squareLeft = 12, squareTop = 210, side = 60;
    int32_t mismatches = 0;
    int32_t white = 0;
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            // The camera buffer keeps its rows bottom-up.
            uint32_t got = wordAt(pixels, 640, x, 479 - y);
            bool inNumber = x >= 4 && x < 72 && y >= 4 && y < 18;
            bool inSquare = x >= squareLeft && x < squareLeft + side && y >= squareTop && y < squareTop + side;
            if (inNumber) {
                white += got == 0xffffffffu;
                mismatches += got != 0xffffffffu && got != 0xff000000u;
            } else if (inSquare) {
                mismatches += got != 0xff808080u;
            } else {
                mismatches += got != barWords[x / 80];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // "00000003": seven zeros of 12 lit cells and a three of 11, 2 x 2 each.
    EXPECT_EQ(white, (7 * 12 + 11) * 4);
}

TEST(SyntheticCamera, OnTheManualClockTheRateIsExact)
{
    for (double fps : { 15.0, 24.0, 30.0 }) {
        Bars bars;
        PlatformCamera& device = bars.front();
        device.camera().setMode(640, 480, fps, true);
        device.camera().addUsers(1);
        device.waitForFrames();
        EXPECT_EQ(device.framesHandled(), 1u) << fps;   // frame 0 at the start
        for (int second = 1; second <= 3; ++second) {
            bars.clock.advanceMillis(1000);
            device.waitForFrames();
            EXPECT_EQ(device.framesHandled(), 1u + uint64_t(second) * uint64_t(fps)) << fps << " fps, second " << second;
        }
        device.camera().addUsers(-1);
    }
}

TEST(SyntheticCamera, TheFrameNumberAndTheSquareMoveFromFrameToFrame)
{
    CameraFrameRef a = SyntheticCameraSource::drawFrame(320, 240, 41);
    CameraFrameRef b = SyntheticCameraSource::drawFrame(320, 240, 42);
    // The digits' box differs, the bars to the right of the square do not.
    bool numberDiffers = false;
    for (int32_t y = 4; y < 18; ++y)
        numberDiffers |= memcmp(a->row(y) + 4 * 4, b->row(y) + 4 * 4, 68 * 4) != 0;
    EXPECT_TRUE(numberDiffers);
    int32_t left, top, side;
    SyntheticCameraSource::squareBox(320, 240, 42, left, top, side);
    EXPECT_EQ(left, 168);
    EXPECT_EQ(memcmp(a->row(top) + size_t(left + side + 1) * 4, b->row(top) + size_t(left + side + 1) * 4, 16), 0);
    EXPECT_NE(memcmp(a->row(top), b->row(top), size_t(a->rowBytes)), 0);
}

TEST(CameraOrientation, RowFlagsFollowTheOrientationForEitherPosition)
{
    struct Case {
        int device;   // 0 front, 1 back
        int32_t orientation;
        bool flip, mirror;
    };
    const Case cases[] = {
        { 1, 1, true, false },   // back, upright: bottom-up
        { 1, 2, false, true },   // back, upside down: top-down, mirrored
        { 1, 3, true, false },
        { 1, 4, false, true },
        { 0, 1, true, false },   // front, upright: bottom-up too
        { 0, 2, false, true },   // front, a half turn
        { 0, 3, true, false },
        { 0, 4, false, true },
    };
    for (const Case& c : cases) {
        Bars bars;
        bars.manager.setInterfaceOrientation(c.orientation);
        PlatformCamera& device = c.device ? bars.back() : bars.front();
        device.camera().setMode(640, 480, 15, true);
        device.camera().addUsers(1);
        device.waitForFrames();
        const uint8_t* pixels = bars.takeFrame(device);
        EXPECT_EQ(device.flipRows(), c.flip) << c.device << " " << c.orientation;
        EXPECT_EQ(device.mirrorRows(), c.mirror) << c.device << " " << c.orientation;
        CameraFrameRef frame = SyntheticCameraSource::drawFrame(640, 480, uint32_t(device.framesHandled() - 1));
        int32_t mismatches = 0;
        for (int32_t y = 0; y < 480; y += 7)
            for (int32_t x = 0; x < 640; x += 3) {
                int32_t sx = c.mirror ? 639 - x : x;
                int32_t sy = c.flip ? 479 - y : y;
                mismatches += wordAt(pixels, 640, x, y) != wordAt(frame->bytes.data(), 640, sx, sy);
            }
        EXPECT_EQ(mismatches, 0) << c.device << " " << c.orientation;
        device.camera().addUsers(-1);
    }
}

TEST(CameraOrientation, FixedFlagsAreSetOnceAndIgnoreTheOrientation)
{
    Bars bars;
    PlatformCamera& device = bars.back();
    bars.manager.setInterfaceOrientation(2);
    device.fixOrientation();
    EXPECT_TRUE(device.flipRows());
    EXPECT_FALSE(device.mirrorRows());
    device.camera().setMode(640, 480, 15, true);
    device.camera().addUsers(1);
    device.waitForFrames();
    bars.takeFrame(device);
    EXPECT_TRUE(device.flipRows());
    EXPECT_FALSE(device.mirrorRows());
}

// A w x h frame whose pixel (x, y) is the word y << 16 | x.
CameraPixelBuffer numbered(int32_t w, int32_t h)
{
    CameraPixelBuffer frame(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t word = uint32_t(y) << 16 | uint32_t(x);
            memcpy(frame.row(y) + size_t(x) * 4, &word, 4);
        }
    return frame;
}

TEST(CameraFrameCopy, TheCentreIsCopiedAndABiggerBufferKeepsItsBorder)
{
    CameraPixelBuffer source = numbered(480, 360);
    struct Case {
        int32_t w, h;
        int32_t sourceX, sourceY;   // where the copy starts in the source
        int32_t destX, destY;       // where it lands in the buffer
    };
    for (Case c : { Case { 320, 240, 80, 60, 0, 0 }, Case { 640, 480, 0, 0, 80, 60 }, Case { 360, 270, 60, 45, 0, 0 },
                    Case { 480, 360, 0, 0, 0, 0 } }) {
        std::vector<uint8_t> buffer(size_t(c.w) * size_t(c.h) * 4, 0xab);
        copyCentredFrame(source, buffer.data(), c.w, c.h, false, false);
        int32_t copiedW = std::min(c.w, 480), copiedH = std::min(c.h, 360);
        int32_t mismatches = 0, borderTouched = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                uint32_t got = wordAt(buffer.data(), c.w, x, y);
                int32_t dx = x - c.destX, dy = y - c.destY;
                if (dx >= 0 && dy >= 0 && dx < copiedW && dy < copiedH)
                    mismatches += got != (uint32_t(c.sourceY + dy) << 16 | uint32_t(c.sourceX + dx));
                else
                    borderTouched += got != 0xababababu;
            }
        EXPECT_EQ(mismatches, 0) << c.w << "x" << c.h;
        EXPECT_EQ(borderTouched, 0) << c.w << "x" << c.h;
    }
}

TEST(CameraFrameCopy, ReversedWordsAtAnyAlignment)
{
    std::vector<uint8_t> in(4 * 5 + 1), out(4 * 5 + 1, 0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i);
    for (size_t offset : { size_t(0), size_t(1) }) {
        std::fill(out.begin(), out.end(), 0);
        copyReversedWords(out.data() + offset, in.data(), 20);
        for (size_t word = 0; word < 5; ++word)
            EXPECT_EQ(memcmp(out.data() + offset + word * 4, in.data() + (4 - word) * 4, 4), 0) << offset;
    }
}

TEST(CameraDevices, ACameraSmallerThanTheFrameTakesItsCentre)
{
    // 360 x 270 is captured at the medium preset, 480 x 360.
    Bars bars;
    PlatformCamera& device = bars.front();
    device.camera().setMode(360, 270, 15, true);
    EXPECT_EQ(device.camera().chosenMode().width, 480);
    ASSERT_EQ(device.camera().width(), 360);
    ASSERT_EQ(device.camera().height(), 270);
    device.camera().addUsers(1);
    EXPECT_EQ(device.captureSize().width, 480);
    device.waitForFrames();
    const uint8_t* pixels = bars.takeFrame(device);
    CameraFrameRef frame = SyntheticCameraSource::drawFrame(480, 360, 0);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < 270; ++y)
        mismatches += memcmp(pixels + size_t(y) * 360 * 4, frame->row(y + 45) + 60 * 4, 360 * 4) != 0;
    EXPECT_EQ(mismatches, 0);
}

TEST(CameraFrameCopy, CopyPixelsReadsRowsFromTheBottomWithOpaqueAlpha)
{
    const int32_t w = 8, h = 20;
    // Four-byte pixels: (x, y) holds 0x00yy00xx.
    std::vector<uint8_t> four(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t word = uint32_t(y) << 16 | uint32_t(x);
            memcpy(four.data() + (size_t(y) * w + size_t(x)) * 4, &word, 4);
        }
    uint32_t out[8] = {};
    ASSERT_TRUE(copyCameraPixels(four.data(), w, h, 4, { 0, 10, 4, 2 }, out));
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t row = uint32_t(i < 4 ? h - 11 : h - 12);
        EXPECT_EQ(out[i], 0xff000000u | row << 16 | uint32_t(i % 4)) << i;
    }
    // Three-byte pixels: blue, green, red from the lowest byte.
    std::vector<uint8_t> three(size_t(w) * h * 3);
    for (size_t i = 0; i < three.size(); ++i)
        three[i] = uint8_t(i);
    ASSERT_TRUE(copyCameraPixels(three.data(), w, h, 3, { 2, 0, 1, 1 }, out));
    size_t at = (size_t(h - 1) * w + 2) * 3;
    EXPECT_EQ(out[0], 0xff000000u | uint32_t(uint8_t(at + 2)) << 16 | uint32_t(uint8_t(at + 1)) << 8 | uint8_t(at));
    // Outside the frame: nothing written.
    for (CameraRect r : { CameraRect { 6, 0, 3, 1 }, CameraRect { 0, 19, 1, 2 }, CameraRect { -1, 0, 1, 1 } }) {
        out[0] = 7;
        EXPECT_FALSE(copyCameraPixels(four.data(), w, h, 4, r, out));
        EXPECT_EQ(out[0], 7u);
    }
}

TEST(CameraFrameCopy, DrawToBitmapTurnsTheRowsOverAndLeavesExternalBitmapsAlone)
{
    const int32_t w = 6, h = 5;
    std::vector<uint8_t> buffer(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        memset(buffer.data() + size_t(y) * w * 4, y + 1, size_t(w) * 4);
    // A bitmap smaller than the camera, with padded rows.
    std::vector<uint8_t> bits(size_t(4) * 32, 0);
    CameraBitmapTarget target { bits.data(), 32, 4, 4, 5 };
    drawCameraBuffer(buffer.data(), w, h, 4, target);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(bits[size_t(y) * 32], uint8_t(h - y)) << y;
        EXPECT_EQ(bits[size_t(y) * 32 + 15], uint8_t(h - y)) << y;
        EXPECT_EQ(bits[size_t(y) * 32 + 16], 0) << y;   // past the bitmap's width
    }
    std::vector<uint8_t> untouched(bits.size(), 0x5a);
    CameraBitmapTarget external { untouched.data(), 32, 4, 4, 6 };
    drawCameraBuffer(buffer.data(), w, h, 4, external);
    EXPECT_EQ(untouched, std::vector<uint8_t>(bits.size(), 0x5a));
}

TEST(CameraDevices, StartingASecondDeviceSuspendsTheFirstUntilItStops)
{
    Bars bars;
    PlatformCamera& front = bars.front();
    PlatformCamera& back = bars.back();
    front.camera().addUsers(1);
    ASSERT_TRUE(front.capturing());
    back.camera().addUsers(1);
    EXPECT_TRUE(back.capturing());
    EXPECT_FALSE(front.capturing());
    EXPECT_TRUE(front.suspended());
    // A suspended device makes no frames.
    front.waitForFrames();
    uint64_t frontFrames = front.framesHandled();
    bars.clock.advanceMillis(1000);
    back.waitForFrames();
    front.waitForFrames();
    EXPECT_EQ(front.framesHandled(), frontFrames);
    EXPECT_GE(back.framesHandled(), 15u);
    // Stopping the second resumes the first.
    back.camera().addUsers(-1);
    EXPECT_FALSE(back.capturing());
    EXPECT_TRUE(front.capturing());
    EXPECT_FALSE(front.suspended());
    bars.clock.advanceMillis(1000);
    front.waitForFrames();
    EXPECT_GT(front.framesHandled(), frontFrames);
    front.camera().addUsers(-1);
    EXPECT_FALSE(front.capturing());
}

TEST(CameraFramesQueue, TasksRunOneAtATimeInOrder)
{
    CameraFramesQueue queue;
    std::vector<int> seen;
    int running = 0, overlap = 0;
    for (int i = 0; i < 500; ++i)
        queue.async([&, i] {
            overlap += running++ != 0;
            seen.push_back(i);
            --running;
        });
    queue.drain();
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(queue.completed(), 500u);
    EXPECT_EQ(queue.name(), "CameraFramesQueue");
}

TEST(CameraSourceChoice, TheOptionValues)
{
    struct Case {
        const char* text;
        bool ok;
        CameraSourceKind kind;
        const char* device;
    };
    const Case cases[] = {
        { "bars", true, CameraSourceKind::Bars, "" },
        { "none", true, CameraSourceKind::None, "" },
        { "v4l2:/dev/video0", true, CameraSourceKind::V4l2, "/dev/video0" },
        { "v4l2:", false, CameraSourceKind::Bars, "" },
        { "V4L2:/dev/video0", false, CameraSourceKind::Bars, "" },
        { "bar", false, CameraSourceKind::Bars, "" },
        { "", false, CameraSourceKind::Bars, "" },
    };
    for (const Case& c : cases) {
        CameraSourceChoice choice;
        EXPECT_EQ(CameraSources::parse(c.text, choice), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(choice.kind, c.kind) << c.text;
            EXPECT_EQ(choice.device, c.device) << c.text;
        }
    }
}

TEST(V4l2Camera, AMissingOrForeignDeviceIsRefusedWithItsReason)
{
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        { "/dev/video-cam166-none", "No such file or directory" },
        { "/dev/null", "not a V4L2 device" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(CameraSources::probe({ CameraSourceKind::V4l2, c.path }, error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        base::ManualClock clock;
        PlatformCameraManager manager(clock, { CameraSourceKind::V4l2, c.path });
        manager.scan();
        EXPECT_EQ(manager.count(), 0);
        EXPECT_EQ(manager.lastError(), error);
        EXPECT_EQ(manager.findByName("0"), nullptr);
    }
    base::ManualClock clock;
    PlatformCameraManager none(clock, { CameraSourceKind::None, {} });
    none.scan();
    EXPECT_EQ(none.count(), 0);
}

TEST(V4l2Camera, ARealDeviceOffersPresetsAndDeliversFrames)
{
    struct stat info;
    if (stat("/dev/video0", &info) != 0)
        GTEST_SKIP() << "no V4L2 camera at /dev/video0";
    std::string error;
    std::unique_ptr<V4l2CameraSource> source = V4l2CameraSource::open("/dev/video0", error);
    if (!source)
        GTEST_SKIP() << error;
    PlatformCameraManager manager(base::Clock::system(), { CameraSourceKind::V4l2, "/dev/video0" });
    manager.scan();
    ASSERT_EQ(manager.count(), 1);
    PlatformCamera& device = *manager.device(0);
    ASSERT_FALSE(device.camera().nativeModes().empty());
    device.camera().setMode(640, 480, 15, true);
    device.camera().addUsers(1);
    ASSERT_TRUE(device.capturing());
    while (device.framesHandled() < 3)
        device.yieldThread();
    device.camera().addUsers(-1);
}

} // namespace
} // namespace platform
