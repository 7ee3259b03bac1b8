// Cameras and Video as script code uses them, over the synthetic cameras on
// the manual clock: a Video on stage shows the bars (read back from the
// rendered screen), a second Video shows the same pixels, motion raises
// "activity" and its timeout ends it, frames copied into byte arrays,
// vectors and bitmaps, two Camera objects of one device, the Video's size
// rules and display byte, and the settings of a published stream. The
// older engine's Camera class on the same instances, driven through the
// legacy object model (`_global.Camera`, its methods and native
// properties; "onActivity" a native function).

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/devices/PlatformCameraManager.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/display/character/SCharacter.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "net/script/connections/NetConnectionCore.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/video/script/StageVideoObject.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoFeeds.h"
#include "player/video/script/VideoNatives.h"
#include "player/video/stagevideo/StageVideoPlanes.h"
#include "render/3d/core/TextureCores3D.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "player/video/script/VideoTextureMaker3D.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/legacy/LegacyCalls.h"
#include "tests/player/display/nodedraw/ScreenWords.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Twice the camera's frame each way, so a Video of this size shows a frame pixel as a block of 2 x
// 2.
constexpr int32_t kScreenWidth = 320, kScreenHeight = 240;
// The camera's default frame: 160 x 120.
constexpr int32_t kFrameWidth = 160, kFrameHeight = 120;

// A player on the fixture's manual clock, its world, and the screen its
// display list is drawn into.
class CameraWorld {
public:
    // Builds the player, runs the body inside the player's entry guard and deletes the player. A
    // failed ASSERT_ in a body returns from that lambda alone, so the clean-up here still runs. It
    // also means that code after the run call goes on after such a failure.
    static void run(const std::function<void(CameraWorld&)>& body, int32_t version = 32, bool debugging = false)
    {
        PlayerFixture fixture;
        // The same start time as m_now, which tick() counts on from. The two have to agree or the
        // first tick would make the clock jump.
        fixture.setMs(1000);
        TestPlayer* player = fixture.makePlayer();
        PlayerEntryGuard::enter(*player, [&] {
            DisplayWorld world(player, version, debugging);
            CameraWorld camera(fixture, world);
            body(camera);
        });
        // The worlds are locals of the lambda above and are gone by now. They hold references into
        // the player, so it has to be deleted after them.
        delete player;
    }

    CameraWorld(PlayerFixture& f, DisplayWorld& world)
        : fixture(f), w(world), m_context(nullptr, world.player->globals().pixelStoreLock(), kScreenWidth, kScreenHeight),
          m_drawing(world.list, *world.player)
    {
        // With a transparent list and a background of 0, a pixel that nothing covers reads back as
        // 0. The test of a detached Video relies on that.
        w.list.setTransparent(true);
        w.list.setBackgroundColour(0);
        w.list.setRenderTarget(&m_context);
    }
    // The display list belongs to the DisplayWorld, which lives longer than this object. Its
    // target is cleared before m_context goes, or the list would point at a destroyed context.
    ~CameraWorld() { w.list.setRenderTarget(nullptr); }

    Atom cameraClass() { return w.playerClass("zolvo.media.Camera")->atom(); }
    Atom getCamera(const char* name = nullptr)
    {
        // The name is a device index as text, such as "1". Without one the call goes through with
        // no argument and picks the default camera.
        return name ? w.call(cameraClass(), "getCamera", {w.str(name)}) : w.call(cameraClass(), "getCamera");
    }
    Atom video(int32_t width, int32_t height) { return w.make("zolvo.media.Video", {w.num(width), w.num(height)}); }
    // A screen-sized Video showing 'camera' (on stage when asked) once two
    // ticks have run: the first starts the capture, the second takes a frame.
    Atom showing(Atom camera, bool onStage = false)
    {
        // Capture does not depend on the stage: several tests leave onStage false and still
        // receive frames. Staging matters to tests that read the rendered screen.
        Atom made = video(kScreenWidth, kScreenHeight);
        w.call(made, "attachCamera", {camera});
        if (onStage)
            w.call(w.stage, "addChild", {made});
        tick();
        tick();
        return made;
    }
    // Moves the clock on and runs one player tick (which polls the cameras).
    void tick(double ms = 100)
    {
        // The clock moves before the player runs, so the poll inside this tick already sees the
        // new time.
        m_now += ms;
        fixture.setMs(m_now);
        w.player->processNetworkAndIdle(0);
    }
    std::vector<uint32_t> render()
    {
        // Marks the whole list for drawing, so that the words returned show the complete screen
        // and not just what changed since the last call.
        w.list.invalidateAll();
        w.list.render();
        return storeWords(*m_context.getScreenSurface());
    }

    PlayerFixture& fixture;
    DisplayWorld& w;

private:
    double m_now = 1000;
    SoftwareDisplayContext m_context;
    SoftwareListDrawing m_drawing;
};

// Channels of two BGRA or ARGB words within 'tolerance'.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    // Compares the four bytes one by one, alpha included. 0xff102030 and 0xff122030 are near at a
    // tolerance of 2 but not at 1, and a tolerance of 0 asks for equal words.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The bar colour at column x of a frame 'width' wide of camera 'device':
// the frame is the middle of the capture size the device was started at.
uint32_t barAt(DisplayWorld& w, int32_t device, int32_t x, int32_t width)
{
    // Reads the capture size at the time of the call, so call it after the capture has started,
    // and again after a change of mode. If a device captured 352 columns, column 0 of a 160 wide
    // frame would be capture column (352 - 160) / 2 = 96.
    const platform::PlatformCamera::Preset capture = w.player->globals().cameraManager().device(device)->captureSize();
    return platform::SyntheticCameraSource::barColour(x + (capture.width - width) / 2, capture.width);
}

// The screen's word at (x, y) as 0xAARRGGBB: the store keeps BGRA bytes,
// which read as that word on this little-endian machine.
uint32_t at(const std::vector<uint32_t>& screen, int32_t x, int32_t y) { return screen[size_t(y) * kScreenWidth + size_t(x)]; }

TEST(CameraVideo, AVideoOnStageShowsTheBarsStretchedToItsSizeUpright)
{
    // The default camera (the front one, device 0) and the back camera.
    for (int32_t device : { 0, 1 }) {
        CameraWorld::run([device](CameraWorld& c) {
            DisplayWorld& w = c.w;
            // Device 0 is reached without a name, so the choice of a default camera is covered
            // along with the lookup by index.
            Atom camera = device == 0 ? c.getCamera() : c.getCamera("1");
            ASSERT_TRUE(qorex::isObjectAtom(camera));
            EXPECT_EQ(w.number(camera, "index"), device);
            Atom video = c.video(kScreenWidth, kScreenHeight);
            // Filled by the listener, which is added before the camera is attached so that the
            // first state cannot be missed.
            std::vector<std::string> states;
            w.call(video, "addEventListener", {w.str("renderState"), w.listener([&](EventObject* e) {
                states.push_back(c.w.text(c.w.get(e->atom(), "status")));
            })});
            w.call(video, "attachCamera", {camera});
            w.call(w.stage, "addChild", {video});
            c.tick();
            c.tick();
            c.tick();
            // Three ticks bring more than one frame, but the state is announced once.
            EXPECT_EQ(states, std::vector<std::string>({ "software" }));
            EXPECT_EQ(w.number(video, "videoWidth"), kFrameWidth);
            EXPECT_EQ(w.number(video, "videoHeight"), kFrameHeight);
            const std::vector<uint32_t> screen = c.render();
            // Rows clear of the frame number and of the moving square: each
            // frame pixel covers 2 x 2 screen pixels.
            int wrong = 0;
            // Frame rows 30 and 100 are screen rows 60 and 200, and screen column x shows frame
            // column x / 2. The mismatches are counted and checked once, so a wrong picture gives
            // one failure and not hundreds.
            for (int32_t frameRow : { 30, 100 })
                for (int32_t x = 0; x < kScreenWidth; ++x)
                    wrong += !near(at(screen, x, frameRow * 2), barAt(w, device, x / 2, kFrameWidth), 2);
            EXPECT_EQ(wrong, 0) << "device " << device;
            // The frame number's black box is at the top left, not mirrored or turned.
            EXPECT_TRUE(near(at(screen, 6, 6), 0xff000000u, 2)) << device << " " << std::hex << at(screen, 6, 6);
            // Screen point (6, 233) is frame point (3, 116), near the bottom left, where the
            // picture is white. Together with the black at the top left it tells an upright
            // picture from one turned upside down.
            EXPECT_TRUE(near(at(screen, 6, kScreenHeight - 7), 0xffffffffu, 2))
                << device << " " << std::hex << at(screen, 6, kScreenHeight - 7);
            // clear() shows a stream's frame no more; a camera's stays.
            w.call(video, "clear");
            // No tick lies between the two renders, so the frame is the same one and the screens
            // can be compared word for word.
            EXPECT_EQ(c.render(), screen);
        });
    }
}

TEST(CameraVideo, EveryAttachedVideoShowsTheSameFrameAndADetachedOneNone)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        // Half the screen wide, so a frame column takes one screen column here, while a frame row
        // still covers two screen rows.
        Atom left = c.video(kScreenWidth / 2, kScreenHeight);
        Atom right = c.video(kScreenWidth / 2, kScreenHeight);
        w.set(right, "x", w.num(kScreenWidth / 2));
        for (Atom v : { left, right }) {
            w.call(v, "attachCamera", {camera});
            w.call(w.stage, "addChild", {v});
        }
        c.tick();
        c.tick();
        std::vector<uint32_t> screen = c.render();
        int differ = 0;
        // A pixel in the left half must equal the one 160 columns to its right exactly, with no
        // tolerance, since both Videos draw the same frame at the same size.
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth / 2; ++x)
                differ += at(screen, x, y) != at(screen, x + kScreenWidth / 2, y);
        EXPECT_EQ(differ, 0);
        // Column 40 needs no halving at this width. Screen row 60 is frame row 30.
        const uint32_t bar = barAt(w, 0, 40, kFrameWidth);
        EXPECT_TRUE(near(at(screen, 40, 60), bar, 2));
        // Detached, the right one keeps no frame: the stage shows through.
        w.call(right, "attachCamera", {qorex::kNullObjectAtom});
        c.tick();
        screen = c.render();
        // The point lies in the right Video's half at column 200. Its word is 0, the transparent
        // background, while the left Video goes on showing its bar.
        EXPECT_EQ(at(screen, kScreenWidth / 2 + 40, 60), 0u);
        EXPECT_TRUE(near(at(screen, 40, 60), bar, 2));
    });
}

TEST(CameraVideo, MotionRaisesActivityAndItsTimeoutEndsIt)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        std::vector<bool> events;
        w.call(camera, "addEventListener", {w.str("activity"), w.listener([&](EventObject* e) {
            // Records the event's flag, so the vector gives both how many events came and whether
            // they began or ended activity.
            events.push_back(c.w.core.atomToBoolean(c.w.get(e->atom(), "activating")));
        })});
        // The moving square changes a few blocks of each frame.
        w.call(camera, "setMotionLevel", {w.num(1), w.num(500)});
        // -1 stands for a level that has not been measured, as opposed to 0 for a still picture.
        EXPECT_EQ(w.number(camera, "activityLevel"), -1);
        Atom video = c.showing(camera);
        EXPECT_EQ(w.number(camera, "activityLevel"), -1) << "one frame has nothing to compare with";
        c.tick();
        // The second frame can be compared with the first, which gives a level at last. It is
        // above the motion level of 1, so activity starts. The loose bounds leave room for how
        // many blocks the square touches.
        const double level = w.number(camera, "activityLevel");
        EXPECT_GT(level, 1);
        EXPECT_LT(level, 50);
        EXPECT_EQ(events, std::vector<bool>({ true }));
        // Above the square's level: inactive frames, false once 500 ms passed.
        w.call(camera, "setMotionLevel", {w.num(90), w.num(500)});
        // The last active frame came at 1300 ms. These two ticks reach 1500 and 1700 ms, which is
        // 200 and 400 ms of quiet and short of the timeout of 500.
        c.tick(200);
        c.tick(200);
        EXPECT_EQ(events, std::vector<bool>({ true }));
        // At 1900 ms the quiet has lasted 600 ms, so the end is reported now.
        c.tick(200);
        EXPECT_EQ(events, std::vector<bool>({ true, false }));
        // Detached from its last display: no level again.
        w.call(video, "attachCamera", {qorex::kNullObjectAtom});
        c.tick();
        EXPECT_EQ(w.number(camera, "activityLevel"), -1);
    });
}

TEST(CameraVideo, MotionLevel100MeasuresNothing)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        int events = 0;
        w.call(camera, "addEventListener", {w.str("activity"), w.listener([&](EventObject*) { ++events; })});
        // The camera is shown, the square moves and a listener is waiting, so the level of 100 is
        // what keeps the measuring off.
        w.call(camera, "setMotionLevel", {w.num(100)});
        Atom video = c.video(kScreenWidth, kScreenHeight);
        w.call(video, "attachCamera", {camera});
        for (int i = 0; i < 6; ++i)
            c.tick(150);
        EXPECT_EQ(events, 0);
        EXPECT_EQ(w.number(camera, "activityLevel"), -1);
        // A frame delivered every 150 ms, truncated to one decimal.
        EXPECT_EQ(w.number(camera, "currentFPS"), 6.6);
    });
}

// The change figure is the percentage of blocks that stayed the same, so 100 means a still
// picture. The activity level runs the other way and is 0 for a still one.
TEST(CameraVideo, ChangeFiguresOfStillAndChangedFrames)
{
    const int32_t w = 32, h = 32;
    // 32 x 32 pixels make four blocks, so one changed block moves the figure by 25.
    std::vector<uint8_t> a(size_t(w) * h * 4, 100), b = a;
    EXPECT_EQ(frameChangeFigure(a.data(), b.data(), w, h, 4), 100);
    EXPECT_EQ(activityLevelOf(100), 0);
    b[0] = uint8_t(100 + CameraInstance::kChangeThreshold);   // at the threshold: unchanged
    EXPECT_EQ(frameChangeFigure(a.data(), b.data(), w, h, 4), 100);
    b[0] = uint8_t(101 + CameraInstance::kChangeThreshold);   // one block of four
    // One byte of one pixel went past the threshold, and that is enough for its whole block to
    // count as changed.
    EXPECT_EQ(frameChangeFigure(a.data(), b.data(), w, h, 4), 75);
    EXPECT_EQ(activityLevelOf(75), 41);
    b.back() = 0;   // the last block too
    EXPECT_EQ(frameChangeFigure(a.data(), b.data(), w, h, 4), 50);
    struct Case {
        int32_t q, level;
    };
    // The expected levels match (100 - q) * 100 / 60, cut to a whole number and capped at 100: 75
    // gives 41 and 41 gives 98. From 40 downward the level stays at 100.
    for (Case k : { Case { 40, 100 }, Case { 39, 100 }, Case { 41, 98 }, Case { 0, 100 }, Case { 100, 0 } })
        EXPECT_EQ(activityLevelOf(k.q), k.level) << k.q;
}

TEST(CameraVideo, FramesCopiedIntoByteArraysAndVectorsAreClippedToTheFrame)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        Atom video = c.video(kScreenWidth, kScreenHeight);
        // Before any frame: nothing is copied.
        Atom early = w.make("zolvo.utils.ByteArray");
        // No Video has the camera yet, so there is no frame. The call leaves the array empty and
        // raises nothing.
        w.call(camera, "copyToByteArray", {w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(2), w.num(2)}), early});
        EXPECT_EQ(w.number(early, "length"), 0);
        w.call(video, "attachCamera", {camera});
        c.tick();
        c.tick();
        struct Case {
            double x, y, width, height;
            // The pixels left after clipping. { -1, 39, 3, 3 } keeps columns 0 and 1 of three
            // rows, which makes 6. A rectangle fully to the right or left of the frame keeps none
            // and is no error.
            int32_t pixels;
        };
        // Rows 40-42 are clear of the frame number and the square.
        const Case cases[] = {
            { 0, 40, 2, 2, 4 },
            { -1, 39, 3, 3, 6 },
            { 158, 40, 5, 1, 2 },
            { 200, 40, 2, 2, 0 },
            { -5, 40, 3, 2, 0 },
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
            Atom rect = w.make("zolvo.geom.Rectangle", {w.num(k.x), w.num(k.y), w.num(k.width), w.num(k.height)});
            Atom bytes = w.make("zolvo.utils.ByteArray");
            w.call(camera, "copyToByteArray", {rect, bytes});
            EXPECT_EQ(w.number(bytes, "length"), 4 * k.pixels);
            // The copy leaves the position behind the last byte written, so it has to go back to 0
            // before the bytes can be read.
            EXPECT_EQ(w.number(bytes, "position"), 4 * k.pixels);
            const int32_t left = std::max(0, int32_t(k.x));
            // Big-endian: alpha, red, green, blue.
            if (k.pixels) {
                w.set(bytes, "position", w.num(0));
                EXPECT_EQ(w.core.atomToNumber(w.call(bytes, "readUnsignedByte")), 255) << "alpha first";
            }
            w.set(bytes, "position", w.num(0));
            for (int32_t i = 0; i < k.pixels; ++i) {
                const uint32_t word = uint32_t(w.core.atomToNumber(w.call(bytes, "readUnsignedInt")));
                // The row length after clipping, used to turn the running index into a column. For
                // { -1, 39, 3, 3 } it is min(160, 2) - 0 = 2, so the columns go 0, 1, 0, 1. For
                // rectangles outside the frame it would be negative, but the loop does not run for
                // them.
                const int32_t across = std::min(kFrameWidth, int32_t(k.x + k.width)) - left;
                const int32_t column = left + i % across;
                EXPECT_EQ(word >> 24, 0xffu);
                EXPECT_TRUE(near(word, barAt(w, 0, column, kFrameWidth), 0))
                    << std::hex << word << " at " << std::dec << column;
            }
            Atom vector = w.make("Vector.<uint>");
            w.call(camera, "copyToVector", {rect, vector});
            // The vector starts empty and is grown by the call. It holds one word a pixel where
            // the byte array holds four bytes.
            EXPECT_EQ(w.number(vector, "length"), k.pixels);
        }
        // A little-endian array holds each word in native order.
        Atom little = w.make("zolvo.utils.ByteArray");
        w.set(little, "endian", w.str("littleEndian"));
        w.call(camera, "copyToByteArray", {w.make("zolvo.geom.Rectangle", {w.num(0), w.num(40), w.num(1), w.num(1)}), little});
        w.set(little, "position", w.num(0));
        // Pixel (0, 40) has the bar colour of column 0, whose lowest byte is blue. In
        // little-endian order that byte comes first and alpha comes at position 3.
        const uint32_t first = barAt(w, 0, 0, kFrameWidth);
        EXPECT_EQ(w.core.atomToNumber(w.call(little, "readUnsignedByte")), double(first & 0xff)) << "blue first";
        w.set(little, "position", w.num(3));
        EXPECT_EQ(w.core.atomToNumber(w.call(little, "readUnsignedByte")), 255) << "alpha last";
        // Null arguments, "rect" first.
        EXPECT_EQ(w.raised([&] { w.call(camera, "copyToByteArray", {qorex::kNullObjectAtom, qorex::kNullObjectAtom}); }),
                  "ArgumentError #2007");
        // The rectangle is valid here, so the error comes from the missing vector.
        EXPECT_EQ(w.raised([&] { w.call(camera, "copyToVector", {w.make("zolvo.geom.Rectangle"), qorex::kNullObjectAtom}); }),
                  "ArgumentError #2007");
    });
}

TEST(CameraVideo, DrawToBitmapDataCopiesTheFrame)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        c.showing(camera);
        Atom bitmap = w.make("BitmapData", {w.num(kFrameWidth), w.num(kFrameHeight), w.num(0), w.num(0)});
        w.call(camera, "drawToBitmapData", {bitmap});
        // The first and last columns and two neighbouring pairs. A picture shifted by one column
        // would show at a pair wherever a bar ends between its two columns.
        for (int32_t x : { 0, 19, 20, 79, 80, 159 }) {
            const uint32_t pixel = w.core.atomToUint32(w.call(bitmap, "getPixel32", {w.num(x), w.num(40)}));
            // Tolerance 0: the copy has the frame's own size, so no scaling may alter a colour.
            EXPECT_TRUE(near(pixel, barAt(w, 0, x, kFrameWidth), 0)) << x << " " << std::hex << pixel;
        }
        EXPECT_EQ(w.raised([&] { w.call(camera, "drawToBitmapData", {qorex::kNullObjectAtom}); }), "ArgumentError #2007");
        w.call(bitmap, "dispose");
        // A disposed bitmap raises 2015, not the 2007 of a null argument, although the object
        // itself still exists.
        EXPECT_EQ(w.raised([&] { w.call(camera, "drawToBitmapData", {bitmap}); }), "ArgumentError #2015");
    });
}

TEST(CameraVideo, TwoCameraObjectsShareTheDeviceAndEventsGoToTheNewer)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom first = c.getCamera();
        Atom second = c.getCamera();
        // getCamera returns a new object on each of these calls, even for the same device. What
        // the two share sits behind them, as the settings below show.
        EXPECT_NE(first, second);
        int firstFrames = 0, secondFrames = 0;
        w.call(first, "addEventListener", {w.str("videoFrame"), w.listener([&](EventObject*) { ++firstFrames; })});
        w.call(second, "addEventListener", {w.str("videoFrame"), w.listener([&](EventObject*) { ++secondFrames; })});
        // Set through one object and read through the other, once in each direction.
        w.call(first, "setMode", {w.num(320), w.num(240), w.num(24)});
        EXPECT_EQ(w.number(second, "width"), w.number(first, "width"));
        EXPECT_EQ(w.number(second, "fps"), 24);
        w.call(second, "setQuality", {w.num(1000), w.num(80)});
        EXPECT_EQ(w.number(first, "quality"), 80);
        EXPECT_EQ(w.number(first, "bandwidth"), 1000);
        Atom video = c.video(kScreenWidth, kScreenHeight);
        w.call(video, "attachCamera", {first});
        c.tick();
        c.tick();
        c.tick();
        EXPECT_EQ(firstFrames, 0);
        // Of the three ticks the first starts the capture and the other two bring a frame. The
        // Video was attached to the first object, but the events still go to the second, which was
        // made later.
        EXPECT_EQ(secondFrames, 2);
        // The names: index, name and position of the default device.
        EXPECT_EQ(w.number(first, "index"), 0);
        EXPECT_EQ(w.text(w.get(first, "name")), "Front Camera");
        EXPECT_EQ(w.text(w.get(first, "position")), "front");
        EXPECT_FALSE(c.w.core.atomToBoolean(w.get(first, "muted")));
        EXPECT_TRUE(c.w.core.atomToBoolean(w.get(c.cameraClass(), "isSupported")));
        Atom names = w.get(c.cameraClass(), "names");
        EXPECT_EQ(w.number(names, "length"), 2);
        EXPECT_EQ(w.text(w.call(names, "join", {w.str("|")})), "Front Camera|Back Camera");
        // By index name.
        Atom back = c.getCamera("1");
        EXPECT_EQ(w.text(w.get(back, "name")), "Back Camera");
        EXPECT_EQ(w.number(back, "index"), 1);
        // An unknown device gives null and does not raise an error.
        EXPECT_EQ(c.getCamera("7"), qorex::kNullObjectAtom);
        // The default device is remembered by name.
        EXPECT_EQ(w.player->settingsManager().getString("defaultcamera"), "Front Camera");
    });
}

TEST(CameraVideo, TheStoredDefaultCameraIsTheDefault)
{
    CameraWorld::run([](CameraWorld& c) {
        // Stored before the first getCamera call, because that call is what reads the setting and
        // picks the device.
        c.w.player->settingsManager().setString("defaultcamera", "Back Camera");
        Atom camera = c.getCamera();
        EXPECT_EQ(c.w.text(c.w.get(camera, "name")), "Back Camera");
        EXPECT_EQ(c.w.number(camera, "index"), 1);
    });
}

// The bar cameras of a test under other names; the usual two again after it.
class NamedBarCameras {
public:
    // The choice goes through a static call and is not tied to one player. It therefore has to be
    // made before CameraWorld::run creates the player that is to find these devices.
    explicit NamedBarCameras(std::vector<std::string> names)
    {
        platform::CameraSources::select({ platform::CameraSourceKind::Bars, {}, std::move(names) });
    }
    // Restoring in the destructor also covers a test that returns early, so the named devices do
    // not carry over into the next test.
    ~NamedBarCameras() { platform::CameraSources::select({}); }
};

TEST(CameraVideo, TheDefaultCameraSkipsAtiAndVfwDevicesAndIsRemembered)
{
    struct Case {
        std::vector<std::string> devices;
        const char* name;      // of the default camera
        const char* stored;    // "defaultcamera" afterwards (null: nothing chosen)
    };
    // A device is passed over when its name contains "ati" or "vfw" in upper or lower case.
    // "PrAtIcal" is caught for its middle letters. If no other device exists the first one is
    // still returned, but the choice is not stored.
    const Case cases[] = {
        { { "ATI Capture", "Webcam" }, "Webcam", "Webcam" },
        { { "Studio VFW", "Webcam" }, "Webcam", "Webcam" },
        { { "PrAtIcal", "Webcam" }, "Webcam", "Webcam" },   // any case, anywhere in the name
        { { "Webcam", "ATI Capture" }, "Webcam", "Webcam" },
        // Nothing usable: the first device, and nothing stored.
        { { "ATI One", "vfw two" }, "ATI One", nullptr },
    };
    for (const Case& k : cases) {
        // Built inside the loop, so that its destructor restores the usual cameras between two
        // cases.
        NamedBarCameras devices(k.devices);
        CameraWorld::run([&k](CameraWorld& c) {
            Atom camera = c.getCamera();
            ASSERT_TRUE(qorex::isObjectAtom(camera)) << k.name;
            EXPECT_EQ(c.w.text(c.w.get(camera, "name")), k.name);
            // The setting stays at its empty default when nothing was chosen.
            EXPECT_EQ(c.w.player->settingsManager().getString("defaultcamera"), k.stored ? k.stored : "") << k.name;
        });
    }
}

// scanHardware after a device was pulled out: one that a camera object
// uses stays, named "-1", in the legacy names (which script code's list
// stops before) and keeps delivering; one nothing uses is gone. The
// microphones are counted again too.
TEST(CameraVideo, ARescanKeepsAVanishedCameraInUseUnderMinusOne)
{
    for (bool inUse : { true, false }) {
        NamedBarCameras devices({ "Cam A", "Cam B" });
        CameraWorld::run([inUse](CameraWorld& c) {
            DisplayWorld& w = c.w;
            // The camera shown: the one that vanishes, or the other.
            Atom shown = c.getCamera(inUse ? "0" : "1");
            // With inUse the camera shown is "Cam A", which is about to vanish. Otherwise it is
            // "Cam B", which stays, and "Cam A" has no user.
            ASSERT_EQ(c.w.text(w.get(shown, "name")), inUse ? "Cam A" : "Cam B");
            int frames = 0;
            w.call(shown, "addEventListener", {w.str("videoFrame"), w.listener([&](EventObject*) { ++frames; })});
            c.showing(shown);
            Atom microphone = w.call(w.playerClass("zolvo.media.Microphone")->atom(), "getMicrophone");
            ASSERT_NE(microphone, qorex::kNullObjectAtom);
            // Changes what the player's camera manager will find. The names are checked after the
            // _scanHardware call that follows.
            w.player->globals().cameraManager().setChoice({ platform::CameraSourceKind::Bars, {}, { "Cam B" } });
            w.call(c.cameraClass(), "_scanHardware");

            Atom names = w.get(c.cameraClass(), "names");
            EXPECT_EQ(w.text(w.call(names, "join", {w.str("|")})), "Cam B") << inUse;
            LegacyObject* legacyNames = CameraInstanceManager::of(*w.player).legacyNames();
            // The entry under "-1" appears in the legacy names, while the joined list above shows
            // "Cam B" alone in both cases.
            const legacy::ScriptAtom kept = legacyNames->getMember("-1");
            if (inUse) {
                ASSERT_TRUE(kept.isString());
                EXPECT_EQ(kept.stringValue(), "Cam A");
            } else {
                EXPECT_FALSE(kept.isString());
            }
            // The shown camera keeps delivering either way.
            const int before = frames;
            c.tick();
            c.tick();
            // At least one new frame is asked for, not an exact number, since the scan may cost a
            // tick before delivery goes on.
            EXPECT_GT(frames, before) << inUse;
            // The remaining device took index 0.
            Atom zero = c.getCamera("0");
            // Index 0 belonged to "Cam A" before the scan. An index is therefore no lasting name
            // for a device: the same "0" now leads to another camera.
            EXPECT_EQ(w.text(w.get(zero, "name")), "Cam B");
            EXPECT_EQ(c.getCamera("1"), qorex::kNullObjectAtom);
            // The microphone found again is the one already in use.
            EXPECT_EQ(w.text(w.get(microphone, "name")), "iOSMicrophone");
            EXPECT_EQ(w.number(microphone, "index"), 0);
        });
    }
}

TEST(CameraVideo, ACameraMadeWithNewHasNoDevice)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        // A Camera made this way never went through getCamera, so no device stands behind it. Its
        // numbers read 0, its flags false and its texts null, and the methods tried below do
        // nothing and raise nothing.
        Atom camera = w.make("zolvo.media.Camera");
        for (const char* name : { "activityLevel", "bandwidth", "currentFPS", "fps", "height", "index", "keyFrameInterval",
                                  "motionLevel", "motionTimeout", "quality", "width" })
            EXPECT_EQ(w.number(camera, name), 0) << name;
        EXPECT_FALSE(c.w.core.atomToBoolean(w.get(camera, "loopback")));
        EXPECT_TRUE(qorex::isNullAtom(w.get(camera, "name")));
        EXPECT_TRUE(qorex::isNullAtom(w.get(camera, "position")));
        w.call(camera, "setMode", {w.num(640), w.num(480), w.num(30)});
        // setMode ran without an error but had no device to change, so the width is still 0.
        EXPECT_EQ(w.number(camera, "width"), 0);
        Atom bytes = w.make("zolvo.utils.ByteArray");
        w.call(camera, "copyToByteArray", {w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(2), w.num(2)}), bytes});
        EXPECT_EQ(w.number(bytes, "length"), 0);
    });
}

TEST(CameraVideo, SetModeWhileShownRestartsTheCaptureAtTheNewSize)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom camera = c.getCamera();
        // On stage this time, because the test reads the rendered screen at the end.
        Atom video = c.showing(camera, true);
        EXPECT_EQ(w.number(video, "videoWidth"), kFrameWidth);
        w.call(camera, "setMode", {w.num(640), w.num(480), w.num(15)});
        EXPECT_EQ(w.number(camera, "width"), 640);
        // The camera reports the new mode at once, while the Video goes on reporting the size of
        // the frame it holds. The two differ until a new frame arrives.
        EXPECT_EQ(w.number(video, "videoWidth"), kFrameWidth) << "until the next poll";
        c.tick();
        c.tick();
        // One tick restarts the capture and the next takes a frame, as after a first attachment.
        EXPECT_EQ(w.number(video, "videoWidth"), 640);
        EXPECT_EQ(w.number(video, "videoHeight"), 480);
        // Half a frame pixel per screen pixel now.
        const std::vector<uint32_t> screen = c.render();
        // A 640 wide frame on a 320 wide screen: screen column 150 shows frame column 300. barAt
        // gets the new width and looks up the capture size again.
        EXPECT_TRUE(near(at(screen, 150, 80), barAt(w, 0, 300, 640), 2)) << std::hex << at(screen, 150, 80) << " " << barAt(w, 0, 300, 640);
    });
}

TEST(CameraVideo, VideoSizes)
{
    struct Case {
        // Handed to CameraWorld::run, since the size limits depend on the version of the script:
        // 3000 is refused in version 9 and accepted in version 10.
        int32_t version;
        std::vector<double> args;
        std::string error;
        // A 0 in either argument makes both sizes fall back to 320 x 240. A negative size is an
        // error, and so is 8192 in version 10.
        double width, height;
    };
    const Case cases[] = {
        { 32, {}, "", 320, 240 },
        { 32, { 0, 100 }, "", 320, 240 },
        { 32, { 100, 0 }, "", 320, 240 },
        { 32, { 200, 100 }, "", 200, 100 },
        { 9, { 3000, 10 }, "RangeError #2006", 0, 0 },
        { 10, { 3000, 10 }, "", 3000, 10 },
        { 10, { 8192, 10 }, "RangeError #2006", 0, 0 },
        { 32, { -1, 10 }, "RangeError #2006", 0, 0 },
    };
    for (const Case& k : cases) {
        CameraWorld::run([&](CameraWorld& c) {
            DisplayWorld& w = c.w;
            SCOPED_TRACE(k.version);
            Atom video = qorex::kNullObjectAtom;
            std::vector<Atom> argv;
            for (double v : k.args)
                argv.push_back(w.num(v));
            const std::string error = w.raised([&] {
                qorex::ClassClosure* cls = w.playerClass("zolvo.media.Video");
                // The argument array starts with the class itself, but the count passed to
                // construct leaves it out. For { 200, 100 } the array has three entries and the
                // count is 2.
                std::vector<Atom> all { cls->atom() };
                all.insert(all.end(), argv.begin(), argv.end());
                video = w.keep(cls->construct(int32_t(argv.size()), all.data()));
            });
            EXPECT_EQ(error, k.error);
            // When the constructor raised, video is still null, so the sizes are read only in the
            // cases without an error.
            if (k.error.empty()) {
                EXPECT_EQ(w.number(video, "width"), k.width);
                EXPECT_EQ(w.number(video, "height"), k.height);
            }
        }, k.version);
    }
}

TEST(CameraVideo, DeblockingAndSmoothingLiveInTheVideoCharacter)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom video = c.video(100, 100);
        struct Case {
            double set, read;
        };
        // Values are held between 0 and 7. The loop ends on 0, which the checks of smoothing below
        // start from.
        for (Case k : { Case { 12, 7 }, Case { -3, 0 }, Case { 5, 5 }, Case { 7, 7 }, Case { 0, 0 } }) {
            w.set(video, "deblocking", w.num(k.set));
            EXPECT_EQ(w.number(video, "deblocking"), k.read) << k.set;
        }
        w.set(video, "smoothing", qorex::kTrueAtom);
        EXPECT_TRUE(c.w.core.atomToBoolean(w.get(video, "smoothing")));
        w.set(video, "deblocking", w.num(3));
        // Smoothing is read back after deblocking is set, and deblocking after smoothing is
        // cleared, since both live in one place and a careless write to one could wipe out the
        // other.
        EXPECT_TRUE(c.w.core.atomToBoolean(w.get(video, "smoothing")));
        w.set(video, "smoothing", qorex::kFalseAtom);
        EXPECT_FALSE(c.w.core.atomToBoolean(w.get(video, "smoothing")));
        EXPECT_EQ(w.number(video, "deblocking"), 3);
        // Script videos from version 10 on carry the re-keyed character id.
        EXPECT_EQ(w.node(video)->character()->id, 0xfff3);
        EXPECT_EQ(w.node(video)->character()->kind, kCharVideo);
    });
}

TEST(CameraVideo, StreamSettingsClampTheirArguments)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom s = w.make("zolvo.media.VideoStreamSettings");
        // -1 means that nothing was set. It is a real state of the object, so the setters below
        // have to let it through.
        for (const char* name : { "width", "height", "fps", "bandwidth", "quality", "keyFrameInterval" })
            EXPECT_EQ(w.number(s, name), -1) << name;
        EXPECT_EQ(w.text(w.get(s, "codec")), "Sorenson");
        struct Mode {
            double width, height, fps;
            double outWidth, outHeight, outFps;
        };
        // Width and height are held between 1 and 1920 and frames a second between 0 and 60.
        // Exactly -1 passes through as "not set", while another negative value is clamped: -5
        // becomes a width of 1. NaN frames a second becomes 0, and 29.97 is not rounded.
        const Mode modes[] = {
            { 0, 2000, 75, 1, 1920, 60 },
            { -1, -1, -1, -1, -1, -1 },
            { 640, 480, NAN, 640, 480, 0 },
            { -5, 100, -5, 1, 100, 0 },
            { 1920, 1921, 60, 1920, 1920, 60 },
            { 320, 240, 29.97, 320, 240, 29.97 },
        };
        for (const Mode& m : modes) {
            w.call(s, "setMode", {w.num(m.width), w.num(m.height), w.num(m.fps)});
            EXPECT_EQ(w.number(s, "width"), m.outWidth) << m.width;
            EXPECT_EQ(w.number(s, "height"), m.outHeight) << m.height;
            EXPECT_EQ(w.number(s, "fps"), m.outFps) << m.fps;
        }
        struct Pair {
            double in1, in2, out1, out2;
        };
        // Bandwidth goes no lower than 0 and quality stays between 0 and 100. Again -1 is kept,
        // while -5 and -2 become 0.
        for (Pair q : { Pair { -5, 150, 0, 100 }, Pair { -1, -1, -1, -1 }, Pair { 16384, -2, 16384, 0 }, Pair { 0, 100, 0, 100 } }) {
            w.call(s, "setQuality", {w.num(q.in1), w.num(q.in2)});
            EXPECT_EQ(w.number(s, "bandwidth"), q.out1) << q.in1;
            EXPECT_EQ(w.number(s, "quality"), q.out2) << q.in2;
        }
        // Only the first input and the first output count in these rows. The interval is held
        // between 1 and 300, and -1 is kept.
        for (Pair k : { Pair { 0, 0, 1, 0 }, Pair { 500, 0, 300, 0 }, Pair { -1, 0, -1, 0 }, Pair { -7, 0, 1, 0 }, Pair { 48, 0, 48, 0 } }) {
            w.call(s, "setKeyFrameInterval", {w.num(k.in1)});
            EXPECT_EQ(w.number(s, "keyFrameInterval"), k.out1) << k.in1;
        }
    });
}

TEST(CameraVideo, H264SettingsCheckProfileAndLevel)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        Atom s = w.make("zolvo.media.H264VideoStreamSettings");
        EXPECT_EQ(w.text(w.get(s, "codec")), "H264Avc");
        EXPECT_EQ(w.text(w.get(s, "profile")), "baseline");
        EXPECT_EQ(w.text(w.get(s, "level")), "2.1");
        EXPECT_EQ(w.number(s, "width"), -1);
        // The call with sizes out of range shows that the H.264 settings clamp as the plain ones
        // do: 2000 becomes 1920.
        w.call(s, "setMode", {w.num(0), w.num(2000), w.num(75)});
        EXPECT_EQ(w.number(s, "height"), 1920);
        struct Case {
            const char* profile;
            const char* level;
            const char* error;
            const char* message;
        };
        // The names are matched exactly, so "Main" is refused although "main" is accepted. An
        // unknown name raises 2008 with the name of the parameter in the message, while null
        // raises 1009 as a TypeError.
        const Case cases[] = {
            { "main", "4.2", "", "" },
            { "baseline", "1", "", "" },
            { "main", "1b", "", "" },
            { "high", "2", "ArgumentError #2008", "profile" },
            { "main", "6", "ArgumentError #2008", "level" },
            { "Main", "2", "ArgumentError #2008", "profile" },
            { nullptr, "2", "TypeError #1009", "" },
            { "main", nullptr, "TypeError #1009", "" },
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.profile ? k.profile : "null") + "/" + (k.level ? k.level : "null"));
            Atom profile = k.profile ? w.str(k.profile) : qorex::kNullObjectAtom;
            Atom level = k.level ? w.str(k.level) : qorex::kNullObjectAtom;
            EXPECT_EQ(w.raised([&] { w.call(s, "setProfileLevel", {profile, level}); }), k.error);
            // raised() gives the class and number of the error but not its text, so the refused
            // call is made a second time to read the message.
            if (*k.message) {
                const std::string message = w.raisedMessage([&] { w.call(s, "setProfileLevel", {profile, level}); });
                EXPECT_NE(message.find(k.message), std::string::npos) << message;
            }
            // Read back after an accepted call only. What the object holds after a refused one is
            // not checked here.
            if (!*k.error) {
                EXPECT_EQ(w.text(w.get(s, "profile")), k.profile);
                EXPECT_EQ(w.text(w.get(s, "level")), k.level);
            }
        }
        // The constant classes.
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.H264Level")->atom(), "LEVEL_1B")), "1b");
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.VideoStatus")->atom(), "ACCELERATED")), "accelerated");
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.StageVideoAvailabilityReason")->atom(), "WMODE_INCOMPATIBLE")),
                  "wModeIncompatible");
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.CameraPosition")->atom(), "FRONT")), "front");
    }, 32, true);
}

// A StageVideo with a placeholder video node of its own, as the View gives it one.
StageVideoObject* stageVideoWithNode(DisplayWorld& w)
{
    // Builds what the View would: the StageVideo object, and beside it a detached node with a
    // video character. The node goes into entry().node, where attachCamera and the size properties
    // find it, so a StageVideo without one could not show a camera.
    StageVideoObject* made = StageVideoObject::create(*w.top, &w.list);
    w.keep(made->atom());
    SObject* node = SObject::create(w.player->gc(), w.player);
    auto* character = new SCharacter(nullptr, 0xfff3, kCharVideo, SCharacter::kRuntimeTagCode);
    character->flags |= SCharacter::kFlagRuntime;
    node->setCharacter(character, true);
    node->setFlags(SObject::kDetached);
    // The node is not put on the stage, so it is passed to w.keep by itself, with its pointer cast
    // to an Atom.
    w.keep(reinterpret_cast<Atom>(node));
    made->entry().node = node;
    return made;
}

// A NetStream has no stream core here (nothing plays into it), so
// attaching one to a Video or a StageVideo that shows a camera leaves the
// camera on; null detaches whatever feeds the node.
TEST(CameraVideo, ANetStreamWithoutACoreLeavesTheCameraAndNullDetaches)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        // A stream needs a connected connection; this one plays nothing.
        Atom connection = w.make("zolvo.net.NetConnection");
        // Marks the connection as connected directly in its core, as no server is involved. It has
        // to happen before the NetStream is made from it.
        static_cast<coreplayer::NetConnectionObject*>(qorex::atomPointer<qorex::OxmObject>(connection))->core().setConnected(true);
        Atom stream = w.make("zolvo.net.NetStream", {connection});
        Atom camera = c.getCamera();
        Atom video = c.showing(camera);
        StageVideoObject* stageVideo = stageVideoWithNode(w);
        w.call(stageVideo->atom(), "attachCamera", {camera});
        CameraInstanceManager* cameras = CameraInstanceManager::existing(*w.player);
        ASSERT_NE(cameras, nullptr);
        // nodes[i] belongs to targets[i]: script calls go to the target, and the manager is asked
        // about the node behind it. One camera feeds both.
        SObject* nodes[2] = { w.node(video), stageVideo->entry().node };
        const Atom targets[2] = { video, stageVideo->atom() };
        for (int i = 0; i < 2; ++i) {
            // Asserted first, because the two checks below prove something only if the camera was
            // showing to begin with.
            ASSERT_NE(cameras->instanceShowing(nodes[i]), nullptr) << i;
            w.call(targets[i], "attachNetStream", {stream});
            EXPECT_NE(cameras->instanceShowing(nodes[i]), nullptr) << i;
            w.call(targets[i], "attachNetStream", {qorex::kNullObjectAtom});
            // The null stream removes a camera that came in through attachCamera, so null detaches
            // whatever kind of source it is.
            EXPECT_EQ(cameras->instanceShowing(nodes[i]), nullptr) << i;
        }
    });
}

// A camera attached to a video texture (made as the 3D context makes one)
// draws into the texture's hidden node; the texture hears "renderState"
// once (software, RGB) and "textureReady" for every frame until detached.
TEST(CameraVideo, AVideoTextureShowsACameraAndHearsOfEveryFrame)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        // The test uses this object until the end to ask about its state, so its own reference is
        // released last, after the dispose.
        auto* platformTexture = new PlatformVideoTexture(64, 32);
        TextureVideo3DObject* texture = TextureVideo3DObject::create(*w.top, qorex::atomPointer<qorex::OxmObject>(w.make("Object")),
                                                                     platformTexture);
        Atom atom = w.keep(texture->atom());
        std::vector<std::string> events;
        // One listener serves both event types, so the vector also records their order. A
        // renderState line carries its status and colour space as well.
        Atom record = w.listener([&](EventObject* e) {
            c.w.keep(e->atom());
            std::string line = c.w.text(c.w.get(e->atom(), "type"));
            if (line == "renderState")
                line += " " + c.w.text(c.w.get(e->atom(), "status")) + " " + c.w.text(c.w.get(e->atom(), "colorSpace"));
            events.push_back(line);
        });
        w.call(atom, "addEventListener", {w.str("renderState"), record});
        w.call(atom, "addEventListener", {w.str("textureReady"), record});
        Atom camera = c.getCamera("1");
        w.call(atom, "attachCamera", {camera});
        EXPECT_FALSE(platformTexture->isReady());
        c.tick();
        c.tick();
        c.tick();
        // The first of the three ticks starts the capture and the other two bring a frame each.
        // The render state is told before the first frame is announced.
        EXPECT_EQ(events, std::vector<std::string>({ "renderState software RGB", "textureReady", "textureReady" }));
        EXPECT_TRUE(platformTexture->isReady());
        EXPECT_TRUE(platformTexture->hasVideo());
        // The frame is in the hidden node, upright.
        render::SBitmapCore* bitmap = texture->videoNode()->aux().bitmapCore;
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->width(), kFrameWidth);
        // The three words are copied out between lock and unlock and checked afterwards, so a
        // failed check cannot leave the bitmap locked. The assertions that could return early
        // stand before the lock.
        bitmap->lockBits(false);
        // The frame number's black box at the top left (as on a Video), the
        // bars below it.
        uint32_t topLeft, bottomLeft, bar;
        // Byte offset of a pixel: the row times rowBytes plus the column times 4. This is frame
        // point (3, 3), the point that the screen test reads at (6, 6).
        std::memcpy(&topLeft, bitmap->getBits() + size_t(3) * bitmap->rowBytes() + 3 * 4, 4);
        std::memcpy(&bottomLeft, bitmap->getBits() + size_t(kFrameHeight - 4) * bitmap->rowBytes() + 3 * 4, 4);
        std::memcpy(&bar, bitmap->getBits() + size_t(30) * bitmap->rowBytes() + 100 * 4, 4);
        bitmap->unlockBits();
        EXPECT_TRUE(near(topLeft, 0xff000000u, 2)) << std::hex << topLeft;
        EXPECT_TRUE(near(bottomLeft, 0xffffffffu, 2)) << std::hex << bottomLeft;
        EXPECT_TRUE(near(bar, barAt(w, 1, 100, kFrameWidth), 2)) << std::hex << bar;
        // Attaching the camera that feeds it changes nothing; null detaches.
        w.call(atom, "attachCamera", {camera});
        c.tick();
        // One tick adds one textureReady to the three events so far. A second renderState would
        // have made it five.
        EXPECT_EQ(events.size(), 4u);
        w.call(atom, "attachCamera", {qorex::kNullObjectAtom});
        CameraInstanceManager* cameras = CameraInstanceManager::existing(*w.player);
        ASSERT_NE(cameras, nullptr);
        EXPECT_EQ(cameras->instanceShowing(texture->videoNode()), nullptr);
        c.tick();
        c.tick();
        // Two ticks passed with no source, so the count must stand still.
        EXPECT_EQ(events.size(), 4u);
        // A new attachment tells the render state again.
        w.call(atom, "attachCamera", {camera});
        c.tick();
        c.tick();
        ASSERT_GE(events.size(), 5u);
        // Index 4 is the first event after the new attachment. It is the state again, although
        // neither the camera nor the colour space has changed.
        EXPECT_EQ(events[4], "renderState software RGB");
        w.call(atom, "dispose");
        // Gives up the test's reference, after the texture object has been disposed of.
        platformTexture->release();
    });
}

// What a 3D context's core video texture hears from the video side: its
// plane asked for, and each picture through its frame input.
class HeardVideoCore final : public render::VideoTextureCore3D, private render::VideoFrameSink {
public:
    HeardVideoCore() : VideoTextureCore3D(nullptr) { }
    // Counts the requests and agrees to each one, so a test can tell whether attaching the same
    // camera twice asks again.
    bool attachPlane() override
    {
        ++attaches;
        plane = true;
        return true;
    }
    void detachPlane() override { plane = false; }
    // Null while there is no plane, so the sender has nowhere to put a picture before attachPlane
    // or after detachPlane.
    render::VideoFrameSink* frameInput() override { return plane ? this : nullptr; }

    int attaches = 0;
    bool plane = false;
    std::vector<std::string> calls;
    std::vector<uint32_t> picture;

private:
    // Keeps the size for deliverRgb, which sizes its copy by it. A resize therefore has to come
    // before the first picture.
    bool resize(int32_t width, int32_t height) override
    {
        calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        m_width = width;
        m_height = height;
        return true;
    }
    void lock(int32_t) override { calls.push_back("lock"); }
    void unlock() override { calls.push_back("unlock"); }
    // Refuses YUV and leaves no trace in calls. The camera's pictures are expected as RGB.
    bool deliverYuv(const render::YuvPlanes&, int32_t, int32_t) override { return false; }
    void useRgba() override { calls.push_back("rgba"); }
    // Notes the pixel width in calls and keeps the last picture. The copy takes 4 bytes a pixel,
    // which fits the 32-bit rows that the camera test expects, and drops any padding that stride
    // adds between rows.
    bool deliverRgb(const uint8_t* source, int32_t stride, bool source24) override
    {
        calls.push_back(source24 ? "rgb24" : "rgb32");
        picture.assign(size_t(m_width) * m_height, 0);
        for (int32_t y = 0; y < m_height; ++y)
            std::memcpy(&picture[size_t(y) * m_width], source + size_t(y) * stride, size_t(m_width) * 4);
        return true;
    }
    int32_t frameWidth() const override { return m_width; }
    int32_t frameHeight() const override { return m_height; }
    int32_t m_width = 0, m_height = 0;
};

// A camera attached to a 3D context's video texture asks its core for a
// plane once, hands it every picture (as the hidden node holds it,
// upright) between lock and unlock, and stops with the detach; dispose
// lets the plane go.
TEST(CameraVideo, AContextsVideoTextureTakesTheCamerasPicturesThroughItsCore)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        auto* platformTexture = new PlatformVideoTexture(64, 32);
        TextureVideo3DObject* texture = TextureVideo3DObject::create(*w.top, qorex::atomPointer<qorex::OxmObject>(w.make("Object")),
                                                                     platformTexture);
        // Unlike the test before, this one asks the platform texture nothing later on, so it gives
        // up its reference right away.
        platformTexture->release();
        Atom atom = w.keep(texture->atom());
        auto* core = new HeardVideoCore;
        core->addReference();   // the test's own, beside the texture's
        // The core is in place before the camera is attached, since the attachment is what asks it
        // for a plane.
        texture->setCore(core);
        Atom camera = c.getCamera("1");
        w.call(atom, "attachCamera", {camera});
        EXPECT_EQ(core->attaches, 1);
        // Attaching brings the plane but no picture. The first one needs the two ticks below.
        EXPECT_TRUE(core->calls.empty());
        c.tick();
        c.tick();
        const std::string size = "resize " + std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight);
        // The order matters as much as the calls: the size and the pixel kind are set inside the
        // lock and before the rows arrive, and the unlock closes the picture.
        EXPECT_EQ(core->calls, std::vector<std::string>({ "lock", size, "rgba", "rgb32", "unlock" }));
        ASSERT_EQ(core->picture.size(), size_t(kFrameWidth) * kFrameHeight);
        // The frame number's black box at the top left, the bars below it.
        EXPECT_TRUE(near(core->picture[3 * kFrameWidth + 3], 0xff000000u, 2)) << std::hex << core->picture[3 * kFrameWidth + 3];
        // The picture is packed at 160 words a row, so frame point (100, 30) is word 30 * 160 +
        // 100 = 4900.
        EXPECT_TRUE(near(core->picture[30 * kFrameWidth + 100], barAt(w, 1, 100, kFrameWidth), 2));
        EXPECT_TRUE(near(core->picture[size_t(kFrameHeight - 4) * kFrameWidth + 3], 0xffffffffu, 2));
        c.tick();
        // Five calls a picture, twice. The resize is repeated with the second picture even though
        // the size is the same.
        EXPECT_EQ(core->calls.size(), 10u) << "one picture a frame";
        w.call(atom, "attachCamera", {camera});
        EXPECT_EQ(core->attaches, 1) << "the same camera again";
        w.call(atom, "attachCamera", {qorex::kNullObjectAtom});
        // Noted after the detach, so calls that the detach itself makes do not count as late
        // pictures.
        const size_t heard = core->calls.size();
        c.tick();
        c.tick();
        EXPECT_EQ(core->calls.size(), heard) << "nothing after the detach";
        w.call(atom, "dispose");
        // Reading the core after the dispose needs the reference that the test took for itself. It
        // is given back just below.
        EXPECT_FALSE(core->plane);
        core->releaseReference();
    });
}

// A VideoTexture of a Context3D whose core is the GL back end's context in
// direct mode (headless, on Mesa's software rasteriser), fed by the
// synthetic camera and sampled nearest by a quad over the back buffer:
// before the first frame it is refused with 3605, then the read-back is
// the picture the camera drew into the texture's node.
TEST(CameraVideo, AVideoTextureOnTheGlContextDrawsTheCamerasPicture)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        // The stage is as large as a camera frame, which lets the read-back be compared with the
        // frame pixel by pixel without scaling.
        render::testing::GlModeStage<render::DirectModeDisplayContext> stage(kFrameWidth, kFrameHeight, 0);
        ASSERT_NE(stage.platform, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        render::Stage3DPlane plane(*stage.context, 0);
        plane.setDrawsOnScreen(false);
        Context3DObject* object = Context3DObject::create(*w.top);
        const Atom context = w.keep(object->atom());
        // The GL context goes before its plane, however the test ends.
        struct Disposal {
            Context3DObject* object;
            ~Disposal() { object->dispose(false); }
        } disposal { object };
        // attach() takes over ownership below, so a plain pointer is kept for the read-back. It
        // stays good until the Context3D object is disposed of at the end of the body.
        auto made = std::make_unique<render::GLRenderContext3D>(plane, -1);
        render::GLRenderContext3D* core = made.get();
        ASSERT_TRUE(core->initialize());
        // The profile is set after initialize and before the core is handed to the script object.
        // The name has to be a known one, because the result is dereferenced without a check.
        core->setProfile(*render::contextProfileCode("standard"));
        object->attach(nullptr, nullptr, std::move(made), Context3DRig::kAllFlags);
        auto* cls = static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"));
        cls->setVideoTextureMaker(&VideoTextureMaker3D::instance());
        const auto call = [&](const char* method, std::initializer_list<Atom> args) { return w.call(context, method, args); };

        Atom video = qorex::kNullObjectAtom;
        Atom indices = qorex::kNullObjectAtom;
        // The whole set-up runs inside one raised() call, so an error in any step shows up as text
        // in this assertion. The two atoms are declared outside because the draws need them later.
        ASSERT_EQ(w.raised([&] {
            call("configureBackBuffer", { w.num(kFrameWidth), w.num(kFrameHeight), w.num(0), qorex::kFalseAtom });
            video = call("createVideoTexture", {});
            const Atom program = call("createProgram", {});
            // The vertex program passes the position on and hands the texture coordinates to the
            // fragment program, which writes the sampled texel unchanged. What is read back is
            // therefore the texture itself.
            w.call(program, "upload",
                   { byteArray(w, render::test::assembled("vertex 1\nmov vo, va0\nmov v0, va1\n")),
                     byteArray(w, render::test::assembled("fragment 1\ntex ft0, v0, fs0 <2d,nearest,mipnone,clamp>\nmov oc, ft0\n")) });
            // Clip-space corners with texture coordinates: v = 0 at the top.
            const Atom vertices = call("createVertexBuffer", { w.num(4), w.num(4) });
            // Four numbers a vertex: x, y, u, v. The top-left corner (-1, 1) gets (0, 0) and the
            // bottom-right corner (1, -1) gets (1, 1).
            w.call(vertices, "uploadFromVector",
                   { numberVector(w, { -1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1 }), w.num(0), w.num(4) });
            // Two triangles that share the edge between vertices 1 and 2 and together cover the
            // whole buffer.
            indices = call("createIndexBuffer", { w.num(6) });
            w.call(indices, "uploadFromVector", { uintVector(w, { 0, 1, 2, 2, 1, 3 }), w.num(0), w.num(6) });
            w.set(context, "enableErrorChecking", qorex::kTrueAtom);
            call("setProgram", { program });
            call("setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float2") });
            // The texture coordinates start two numbers into each vertex, behind the position.
            call("setVertexBufferAt", { w.num(1), vertices, w.num(2), w.str("float2") });
            call("setTextureAt", { w.num(0), video });
        }), "");
        std::vector<std::string> events;
        Atom record = w.listener([&](EventObject* e) { events.push_back(c.w.text(c.w.get(e->atom(), "type"))); });
        w.call(video, "addEventListener", { w.str("textureReady"), record });
        // Returns the error text, or an empty string for a draw that went through, so that refused
        // and accepted draws are checked in the same way.
        const auto draw = [&] {
            return w.raised([&] {
                call("clear", { w.num(0), w.num(0), w.num(0), w.num(1) });
                call("drawTriangles", { indices, w.num(0), w.num(2) });
            });
        };
        auto* texture = static_cast<TextureVideo3DObject*>(qorex::atomPointer<qorex::OxmObject>(video));
        EXPECT_EQ(draw(), "Error #3605") << "no source";
        w.call(video, "attachCamera", { c.getCamera("1") });
        EXPECT_FALSE(texture->videoCore()->isValid());
        // The camera is attached by now, but a source alone is not enough: until a frame has
        // arrived the draw is refused with the same number.
        EXPECT_EQ(draw(), "Error #3605") << "no frame yet";

        c.tick();
        c.tick();
        // Of the two ticks the first starts the capture, so one frame has been announced.
        EXPECT_EQ(events, std::vector<std::string> { "textureReady" });
        EXPECT_TRUE(texture->videoCore()->isValid());
        ASSERT_EQ(draw(), "");
        base::SpinLock lock;
        // Uses the size of the back buffer. The lock is declared before the store because the
        // store is built on it and must go first.
        render::CpuPixelStore store(lock, kFrameWidth, kFrameHeight, render::kStoreArgb);
        ASSERT_TRUE(core->readBack(&store));
        render::SBitmapCore* bitmap = texture->videoNode()->aux().bitmapCore;
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->width(), kFrameWidth);
        ASSERT_TRUE(store.lock(nullptr, 0));
        bitmap->lockBits(false);
        int differing = 0;
        std::string first;
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                // The store and the bitmap each have their own row length, so the two offsets are
                // worked out separately.
                uint32_t got, want;
                std::memcpy(&got, store.getPixels() + size_t(y) * store.getRowBytes() + size_t(x) * 4, 4);
                std::memcpy(&want, bitmap->getBits() + size_t(y) * bitmap->rowBytes() + size_t(x) * 4, 4);
                // The counter goes up only when the words differ, and the position is noted at the
                // first difference. The message can then say where to look without a line for each
                // pixel.
                if (!near(got, want, 2) && differing++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        bitmap->unlockBits();
        store.unlock(false);
        EXPECT_EQ(differing, 0) << "first at " << first;
        w.call(video, "dispose");
        // Disposing of the script texture drops its core, so later code has to expect null here.
        EXPECT_EQ(texture->videoCore(), nullptr);
    });
}

TEST(CameraVideo, AStageVideoShowsACameraAndListsItsColourSpacesOnce)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        StageVideoObject* stageVideo = stageVideoWithNode(w);
        Atom video = stageVideo->atom();
        Atom camera = c.getCamera();
        // Without a frame the size reads 0, not the size of a default frame.
        EXPECT_EQ(w.number(video, "videoWidth"), 0);
        w.call(video, "attachCamera", {camera});
        c.tick();
        c.tick();
        EXPECT_EQ(w.number(video, "videoWidth"), kFrameWidth);
        EXPECT_EQ(w.number(video, "videoHeight"), kFrameHeight);
        w.call(video, "attachCamera", {qorex::kNullObjectAtom});
        CameraInstanceManager* cameras = CameraInstanceManager::existing(*w.player);
        ASSERT_NE(cameras, nullptr);
        EXPECT_EQ(cameras->instanceShowing(stageVideo->entry().node), nullptr);
        // An object that is no camera changes nothing but the record.
        w.call(video, "attachCamera", {w.make("Object")});
        // Something that is no camera neither raises an error nor brings the detached camera back.
        EXPECT_EQ(cameras->instanceShowing(stageVideo->entry().node), nullptr);
        w.call(video, "attachCamera", {camera});
        EXPECT_NE(cameras->instanceShowing(stageVideo->entry().node), nullptr);

        Atom spaces = w.get(video, "colorSpaces");
        // The second read returns the same object, not an equal copy, so script code may compare
        // or keep it.
        EXPECT_EQ(w.get(video, "colorSpaces"), spaces);
        EXPECT_EQ(w.text(w.call(spaces, "join", {w.str("|")})), "BT.601|BT.709|SMP240M|USFCC");

        std::vector<std::string> events;
        w.call(video, "addEventListener", {w.str("renderState"), w.listener([&](EventObject* e) {
            c.w.keep(e->atom());
            events.push_back(c.w.text(c.w.get(e->atom(), "status")) + " " + c.w.text(c.w.get(e->atom(), "colorSpace")));
        })});
        // The first number is the status: 0 unavailable, 1 software, 2 accelerated. The second is
        // the colour space: 17 is 1 with 16 added, which gives the same name with "full range"
        // behind it, and 40 has no name and gives "Unknown".
        stageVideo->dispatchRenderState(1, 1, nullptr);
        stageVideo->dispatchRenderState(2, 17, nullptr);
        stageVideo->dispatchRenderState(0, 40, nullptr);
        EXPECT_EQ(events, std::vector<std::string>({ "software BT.709", "accelerated BT.709 full range", "unavailable Unknown" }));
    });
}

TEST(CameraVideo, TheStageVideoSourceRectangleFollowsPanAndZoom)
{
    struct Case {
        // With the whole picture, zoom 4 across 640 shows 160 columns and leaves a margin of 240
        // on either side. Pan -0.5 takes half of that margin off, so x is 120. Down the 480 rows,
        // zoom 3 shows 160 and leaves 160, and pan 0.5 adds 80, so y is 240.
        double pan[2], zoom[2];
        // When true the clip has no effect on the result. When false, a clip of half the viewport
        // doubles the width to 1280, which centred on 640 starts at -320.
        bool whole;
        const render::SRECT* clip;
        StageVideoSourceRect out;
    };
    const render::SRECT viewport { 0, 640, 0, 480 };
    const render::SRECT leftHalf { 0, 320, 0, 480 };
    const Case cases[] = {
        { { 0, 0 }, { 2, 2 }, true, nullptr, { 160, 120, 320, 240 } },
        { { 0, 0 }, { 1, 1 }, true, nullptr, { 0, 0, 640, 480 } },
        { { 1, -1 }, { 2, 2 }, true, nullptr, { 320, 0, 320, 240 } },
        { { -0.5, 0.5 }, { 4, 3 }, true, nullptr, { 120, 240, 160, 160 } },
        { { 0, 0 }, { 1, 1 }, false, &leftHalf, { -320, 0, 1280, 480 } },
        { { 0, 0 }, { 2, 2 }, true, &leftHalf, { 160, 120, 320, 240 } },
    };
    for (const Case& k : cases) {
        // The function takes one array in the order pan x, pan y, zoom x, zoom y.
        const double panZoom[4] = { k.pan[0], k.pan[1], k.zoom[0], k.zoom[1] };
        const StageVideoSourceRect r = stageVideoSourceRect(viewport, k.clip, 640, 480, panZoom, k.whole);
        EXPECT_EQ(r, k.out) << k.pan[0] << "," << k.pan[1] << " zoom " << k.zoom[0] << " -> " << r.x << "," << r.y << ","
                            << r.width << "," << r.height;
    }
    EXPECT_STREQ(colourSpaceName(6), "RGB");
    EXPECT_STREQ(colourSpaceName(21), "None");
    // Numbers beyond the last name, and negative ones, must not reach outside the table and give
    // "Unknown".
    EXPECT_STREQ(colourSpaceName(22), "Unknown");
    EXPECT_STREQ(colourSpaceName(-1), "Unknown");
}

// ---- The older engine's Camera ----

using legacy::ScriptAtom;
using legacy::ScriptObject;
using legacy::test::callLegacy;
using legacy::test::legacyText;

ScriptObject* legacyCameraClass(CameraWorld& c)
{
    // Called for its effect, with the result dropped: the instance manager has to exist before the
    // global Camera is looked up.
    CameraInstanceManager::of(*c.w.player);
    return c.w.player->legacyHeap().global()->getMember("Camera").objectValue();
}

TEST(LegacyCamera, GetNamesPropertiesAndMethods)
{
    CameraWorld::run([](CameraWorld& c) {
        legacy::ScriptHeap& heap = c.w.player->legacyHeap();
        ScriptObject* cls = legacyCameraClass(c);
        ASSERT_NE(cls, nullptr);
        ScriptObject* camera = callLegacy(cls, "get").objectValue();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->kind(), ScriptObject::kCameraKind);
        CameraInstanceManager& manager = CameraInstanceManager::of(*c.w.player);
        CameraInstance* instance = manager.findCamera(camera);
        ASSERT_NE(instance, nullptr);
        // The legacy object carries its instance as native data, and the manager finds the same
        // one from the object. The two links have to agree.
        EXPECT_EQ(camera->nativeData(), instance);
        // Asking again gives the same object, where the script class above returns a new one for
        // the default camera.
        EXPECT_EQ(callLegacy(cls, "get", { ScriptAtom() }).objectValue(), camera);
        // By name: a second instance of the same device; the same name twice
        // gives the same object; a number names the device by its text.
        ScriptObject* byName = callLegacy(cls, "get", { heap.string("0") }).objectValue();
        // The lookup by name has an instance of its own, so this object differs from the default
        // one even though the device is the same.
        ASSERT_NE(byName, nullptr);
        EXPECT_NE(byName, camera);
        EXPECT_EQ(callLegacy(cls, "get", { heap.number(0) }).objectValue(), byName);
        EXPECT_TRUE(callLegacy(cls, "get", { heap.string("7") }).isNull());

        ScriptObject* names = cls->getMember("names").objectValue();
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->getLength(), 2u);
        EXPECT_EQ(legacy::atomToCString(names->getElement(0)), "Front Camera");
        EXPECT_EQ(legacy::atomToCString(names->getElement(1)), "Back Camera");

        struct Read {
            const char* property;
            const char* text;
        };
        for (const Read& r : { Read { "nativeModes", "undefined" }, Read { "name", "Front Camera" }, Read { "index", "0" },
                               Read { "muted", "false" }, Read { "activityLevel", "-1" }, Read { "currentFps", "0" },
                               Read { "loopback", "false" } })
            EXPECT_EQ(legacyText(camera, r.property), r.text) << r.property;
        // The text alone cannot tell "0" from the number 0, so the types are checked apart: the
        // index is a string and loopback a real boolean.
        EXPECT_TRUE(camera->getMember("index").isString());
        EXPECT_TRUE(camera->getMember("loopback").isBoolean());

        // Each call, then what it sets; too few arguments change nothing.
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        // The rows run in order on one camera, so a row may count on what an earlier one left
        // behind.
        struct Call {
            const char* method;
            std::vector<ScriptAtom> args;
            std::vector<Read> reads;
        };
        // Halves round up: 50.5 gives 51 and 20.5 gives 21. The calls with too few arguments must
        // leave 16384 and 300 from the rows before them. One argument is enough for
        // setMotionLevel, which then takes 2000 as the timeout.
        const std::vector<Call> calls = {
            { "setQuality", { heap.number(16384.4), heap.number(50.5) }, { { "bandwidth", "16384" }, { "quality", "51" } } },
            { "setQuality", { heap.number(1) }, { { "bandwidth", "16384" } } },
            { "setKeyFrameInterval", { heap.number(0) }, { { "keyFrameInterval", "1" } } },
            { "setKeyFrameInterval", { heap.number(500) }, { { "keyFrameInterval", "300" } } },
            { "setKeyFrameInterval", {}, { { "keyFrameInterval", "300" } } },
            { "setMotionLevel", { heap.number(20.5) }, { { "motionLevel", "21" }, { "motionTimeout", "2000" } } },
            { "setMotionLevel", { heap.number(30), heap.number(750) }, { { "motionLevel", "30" }, { "motionTimeout", "750" } } },
            { "setLoopback", { heap.string("on") }, { { "loopback", "true" } } },
            { "setLoopback", { heap.number(0) }, { { "loopback", "false" } } },
        };
        for (const Call& call : calls) {
            callLegacy(camera, call.method, call.args);
            for (const Read& r : call.reads) {
                EXPECT_EQ(legacyText(camera, r.property), r.text) << call.method << " then " << r.property;
                // The other instance of the device shares its settings.
                EXPECT_EQ(legacyText(byName, r.property), r.text) << call.method << " then " << r.property;
            }
        }
        // The script Camera of the device sees them too.
        Atom script = c.getCamera();
        // 750 is the timeout set by the last setMotionLevel row.
        EXPECT_EQ(c.w.number(script, "motionTimeout"), 750);

        // setMode rounds its sizes and takes NaN frames per second as 0:
        // the mode it picks is the one the script side picks for the
        // rounded arguments (each starting from the same other mode).
        struct Mode {
            double width, height, fps;
            double roundedWidth, roundedHeight, fpsAsScript;
        };
        // Halves go away from zero, so -0.5 becomes -1 and 639.5 becomes 640.
        for (const Mode& m : { Mode { 639.5, 479.5, 24, 640, 480, 24 }, Mode { 319.4, 240.5, kNaN, 319, 241, 0 },
                               Mode { -0.5, 2000.2, 75, -1, 2000, 75 } }) {
            c.w.call(script, "setMode", { c.w.num(160), c.w.num(120), c.w.num(5) });
            callLegacy(camera, "setMode", { heap.number(m.width), heap.number(m.height), heap.number(m.fps) });
            // Read before the script side sets its own mode. Both sides share the device, so
            // reading later would compare the script's result with itself.
            std::vector<double> legacyMode;
            for (const char* property : { "width", "height", "fps" })
                legacyMode.push_back(legacy::atomToNumber(camera->getMember(property)));
            c.w.call(script, "setMode", { c.w.num(160), c.w.num(120), c.w.num(5) });
            c.w.call(script, "setMode", { c.w.num(m.roundedWidth), c.w.num(m.roundedHeight), c.w.num(m.fpsAsScript) });
            EXPECT_EQ(legacyMode, (std::vector<double> { c.w.number(script, "width"), c.w.number(script, "height"),
                                                         c.w.number(script, "fps") })) << m.width;
        }
        // Two arguments are too few.
        const std::string width = legacyText(camera, "width");
        // Asks for a width that differs from the current one. If the short call were accepted, the
        // width would be sure to change.
        callLegacy(camera, "setMode", { heap.number(width == "160" ? 640 : 160), heap.number(120) });
        EXPECT_EQ(legacyText(camera, "width"), width);

        // A plain object with the Camera prototype is no camera.
        ScriptObject* plain = heap.makeObject();
        // The prototype lets the object find the Camera methods, but it was not made by get and
        // has no camera behind it. The call must leave the real camera's level at 30.
        plain->setProto(camera->getProto());
        callLegacy(plain, "setMotionLevel", { heap.number(90) });
        EXPECT_EQ(legacyText(camera, "motionLevel"), "30");
        EXPECT_TRUE(plain->getMember("width").isUndefined());
    });
}

TEST(LegacyCamera, OnActivityFollowsMotionAndItsTimeout)
{
    CameraWorld::run([](CameraWorld& c) {
        DisplayWorld& w = c.w;
        legacy::ScriptHeap& heap = w.player->legacyHeap();
        ScriptObject* camera = callLegacy(legacyCameraClass(c), "get").objectValue();
        ASSERT_NE(camera, nullptr);
        CameraInstance* instance = CameraInstanceManager::of(*w.player).findCamera(camera);
        ASSERT_NE(instance, nullptr);
        callLegacy(camera, "setMotionLevel", { heap.number(1), heap.number(500) });
        // What a legacy Video's attachment does: the instance draws into
        // the video's node from the next poll.
        Atom video = c.video(kScreenWidth, kScreenHeight);
        // Attached straight to the instance, because the Video here is a script one while the
        // camera is a legacy object.
        instance->attachDisplay(qorex::atomPointer<VideoObject>(video)->node());

        // Without an "onActivity" member nobody listens: nothing is measured.
        c.tick();
        c.tick();
        c.tick();
        // The square has been moving through three ticks, so the -1 is due to the missing handler
        // and not to a still picture.
        EXPECT_EQ(legacyText(camera, "activityLevel"), "-1");

        legacy::test::FlagListener listener;
        // The listener is a local that the native function points to, so it has to live as long as
        // the camera may call the handler.
        camera->setMemberByName("onActivity", ScriptAtom::object(heap.makeNativeFunction(&listener, 0)));
        c.tick();
        EXPECT_EQ(legacyText(camera, "activityLevel"), "-1") << "one frame has nothing to compare with";
        // Measuring began with the tick before, which gave the first frame to compare with. This
        // tick brings the second one and with it a level.
        c.tick();
        const double level = legacy::atomToNumber(camera->getMember("activityLevel"));
        EXPECT_GT(level, 1);
        EXPECT_LT(level, 50);
        EXPECT_EQ(listener.heard, std::vector<bool>({ true }));
        // The handler is called with the camera as its this object.
        EXPECT_EQ(listener.self, camera);
        EXPECT_GT(legacy::atomToNumber(camera->getMember("currentFps")), 0);

        callLegacy(camera, "setMotionLevel", { heap.number(90), heap.number(500) });
        c.tick(200);
        c.tick(200);
        // The last active frame came at 1500 ms, and the two ticks reach 1700 and 1900 ms. With
        // 400 ms of quiet the timeout of 500 has not run out, and the tick to 2100 ms ends it.
        EXPECT_EQ(listener.heard, std::vector<bool>({ true }));
        c.tick(200);
        EXPECT_EQ(listener.heard, std::vector<bool>({ true, false }));
        // Undoes the direct attachment above, so that the instance does not keep a node that the
        // script side knows nothing about.
        instance->detachDisplay(qorex::atomPointer<VideoObject>(video)->node());
    });
}

} // namespace
} // namespace coreplayer::test
