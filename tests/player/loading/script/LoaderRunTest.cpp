// Loader through movie code played by qvxrun's movie mode: the events of a
// loadBytes on the contentLoaderInfo and none on the Loader, init before
// complete, the header values, bytes that are no movie, and unload; and
// loads of bundle files over the URL stream provider: the domain refusals,
// open first, a missing file, a source that fails after it opens, and a
// movie that refuses a second load; loads from file promises; and images
// (PNG, JPEG, QTF textures of raw blocks and of JPEG XR images) shown.

#include "tests/player/loading/script/LoaderMovieRun.h"
#include "tests/support/PpmFrame.h"

#include "render/bitmaps/codecs/QtfImageDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/loading/images/jxr/JxrTestImages.h"
#include "tests/render/bitmaps/codecs/QtfFixtures.h"
#include "tests/render/bitmaps/core/BitmapPixels.h"

#include "scriptblocks/loadedchild/LoadedchildBlockIds.h"
#include "scriptblocks/loadertest/LoadertestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace coreplayer {
namespace {

// A run of the loadertest block's movie with document class 'documentClass'
// and the loadedchild block registered. Its bundle's broken.qvx is a folder:
// it opens, and its first read fails.
std::string runLoaderMovie(const char* documentClass, int version, const std::vector<BundleFile>& files = {}, int frames = 4,
                           const std::string& ppmDir = {})
{
    LoaderMovie movie;
    movie.code = &qorex::scriptblocks::loadertest::descriptor;
    movie.documentClass = documentClass;
    movie.version = version;
    movie.loadedCode = {&qorex::scriptblocks::loadedchild::descriptor};
    movie.files = files;
    movie.folders = {"broken.qvx"};
    movie.frames = frames;
    movie.ppmDir = ppmDir;
    return coreplayer::runLoaderMovie(movie);
}

// The size the file system gives a folder like broken.qvx (one empty file
// in it): what its open reports.
std::string brokenFolderSize()
{
    const std::string folder = testing::TempDir() + "folder-size-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/entry");
    struct stat info {};
    const int status = ::stat(folder.c_str(), &info);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0);
    return std::to_string(info.st_size);
}

TEST(LoaderRun, LoadBytesLogsOnTheContentLoaderInfoOnly)
{
    // Application content's default context refuses movie bytes at once.
    // The stream ends before the first frame: "complete" waits for "init".
    // Bytes that are no movie have no "init": "complete", then the ioError.
    EXPECT_EQ(runLoaderMovie("LoaderRoot", 18),
              "width before init: Error #2099\n"
              "info progress 0/26\n"
              "loadBytes movie with the default context: SecurityError #3226\n"
              "loadBytes movie\n"
              "info progress 0/26\n"
              "info progress 26/26\n"
              "loadBytes returned\n"
              "close after loadBytes: IOError #2029\n"
              "info init\n"
              "info complete\n"
              "frame 1\n"
              "frame 2\n"
              "width: 200\n"
              "height: 100\n"
              "frameRate: 12\n"
              "qvxVersion: 13\n"
              "tavolaVersion: 2\n"
              "contentType: application/x-quintavel-zolvo\n"
              "bytesLoaded: 26\n"
              "bytesTotal: 26\n"
              "children: 1\n"
              "parameters differ: true\n"
              "loadBytes unknown\n"
              "info unload\n"
              "info progress 0/5\n"
              "info progress 5/5\n"
              "info complete\n"
              "info ioError 2124\n"
              "loadBytes returned\n"
              "frame 3\n"
              "width after unknown bytes: Error #2099\n"
              "unload\n"
              "children after unload: 0\n");
}

TEST(LoaderRun, ALegacyMoviesContentIsAnOXM1Movie)
{
    // By "init" the content is there: the Loader's child, with no
    // interoperation, so its call raises.
    EXPECT_EQ(runLoaderMovie("LegacyRoot", 19),
              "info progress 0/25\n"
              "info progress 25/25\n"
              "info init\n"
              "content: [object OXM1Movie]\n"
              "the loader's child: true\n"
              "_interopAvailable: false\n"
              "call: IllegalOperationError #2014\n"
              "info complete\n");
}

TEST(LoaderRun, LoadThroughTheBundleStream)
{
    // A movie that may not be loaded twice by one Loader.
    qvx::QvxWriter child(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    child.fileAttributes(0x01000000);
    child.showFrame();
    child.end();
    // A load only queues its stream: the queue starts it once the frame's
    // scripts have run, so the constructor's load is heard after "frame 1".
    // The load of a missing file fails before it opens; the broken one (a
    // folder) opens with the folder's size and fails at its first read;
    // both after the movie code gives way. The Loader without listeners
    // reports its ioError as unhandled.
    const std::string folder = brokenFolderSize();
    EXPECT_EQ(runLoaderMovie("LoadRoot", 19, {{"child.qvx", child.finish()}}),
              "load without a context: IllegalOperationError #3747\n"
              "load into a child domain: IllegalOperationError #3747\n"
              "loadBytes without a context: IllegalOperationError #3747\n"
              "load child\n"
              "load returned\n"
              "frame 1\n"
              "info open\n"
              "info progress 0/29\n"
              "info progress 29/29\n"
              "info init\n"
              "info complete\n"
              "frame 2\n"
              "load missing\n"
              "load broken\n"
              "load child again\n"
              "info unload\n"
              "load without a decoding policy: ArgumentError #0\n"
              "Error #2044 text=Error #2124\n"
              "loadBytes without a decoding policy: undefined\n"
              "info ioError 2035\n"
              "info open\n"
              "info progress 0/" + folder + "\n"
              "info ioError 2036\n"
              "info open\n"
              "info progress 0/29\n"
              "info ioError 3764\n"
              "frame 3\n");
}

TEST(LoaderRun, LoadedCodeRunsInTheContextsDomain)
{
    // The content's classes are defined in the new domain its context names,
    // not in the loading code's; its document object exists before "init". Its enterFrame
    // listeners on the loading movie's Loader and root are heard until the
    // unload; the root's own dispatch in progress at the unload still ends
    // with the listeners it started with. Its interval ticks in frame 2's
    // interval pass and is gone with the unload. With those listeners gone,
    // a collection frees the content.
    EXPECT_EQ(runLoaderMovie("CodeRoot", 18, {}, 5),
              "loadBytes child\n"
              "info progress 0/75\n"
              "info progress 75/75\n"
              "loadBytes returned\n"
              "frame 1\n"
              "child constructed, parent [object Loader]\n"
              "info init\n"
              "content at init: [object LoadedChild]\n"
              "loader content is the same: true\n"
              "content's loaderInfo is the contentLoaderInfo: true\n"
              "LoadedChild in the loading domain: false\n"
              "LoadedChild in the context's domain: true\n"
              "info complete\n"
              "frame 2\n"
              "child heard enterFrame on [object CodeRoot]\n"
              "child heard enterFrame on [object Loader]\n"
              "child tick\n"
              "frame 3\n"
              "timers before unload: 1\n"
              "content collected before the unload: false\n"
              "unload\n"
              "info unload\n"
              "content after unload: null\n"
              "timers after unload: 0\n"
              "child heard enterFrame on [object CodeRoot]\n"
              "frame 4\n"
              "content collected: true\n");
}

TEST(LoaderRun, FilePromises)
{
    // A synchronous promise is read at once in chunks of 200000 bytes and
    // completes with the total it gave; one that opens no stream fails with
    // 2032. Asynchronous ones are read at their progress and complete
    // events, after which the Loader no longer listens; close and unload
    // close the promise, and a second close has nothing open.
    EXPECT_EQ(runLoaderMovie("PromiseRoot", 18, {}, 5),
              "loadFilePromise null: ArgumentError #2007\n"
              "load sync\n"
              "sync open\n"
              "sync progress 200000/0\n"
              "sync progress 400000/0\n"
              "sync progress 450037/0\n"
              "sync progress 450037/450037\n"
              "sync returned\n"
              "load none\n"
              "none open\n"
              "none ioError 2032\n"
              "none returned\n"
              "load async\n"
              "async open\n"
              "async returned\n"
              "load closing\n"
              "closing open\n"
              "closing returned\n"
              "load failing\n"
              "failing open\n"
              "failing returned\n"
              "close after the synchronous load: IOError #2029\n"
              "sync init\n"
              "sync complete\n"
              "frame 1\n"
              "async progress 13/0\n"
              "close closing\n"
              "closing closed\n"
              "close closing again: IOError #2029\n"
              "failing ioError 2038\n"
              "frame 2\n"
              "async progress 26/0\n"
              "async progress 26/26\n"
              "the async promise still heard: false\n"
              "async init\n"
              "async complete\n"
              "frame 3\n"
              "frame 4\n"
              "unload async\n"
              "async closed\n"
              "async unload\n");
}

// A 100 x 50 JPEG written by cjpeg from a grey ramp.
std::vector<uint8_t> cjpegImage()
{
    const std::string base = testing::TempDir() + "ramp-" + std::to_string(getpid());
    {
        std::ofstream ppm(base + ".ppm", std::ios::binary);
        ppm << "P6\n100 50\n255\n";
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                ppm.put(char(x * 2)).put(char(y * 4)).put(char(128));
    }
    EXPECT_EQ(qx::test::shell(("cjpeg -quality 90 " + base + ".ppm > " + base + ".jpg").c_str()), 0);
    std::ifstream in(base + ".jpg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove((base + ".ppm").c_str());
    std::remove((base + ".jpg").c_str());
    return bytes;
}

TEST(LoaderRun, ImagesBecomeMovies)
{
    // The JPEG's load, queued by the constructor, starts after frame 1's
    // scripts and its init comes after frame 2's: frame 3 reads the values.
    const std::vector<uint8_t> jpeg = cjpegImage();
    ASSERT_GT(jpeg.size(), 100u);
    const std::string size = std::to_string(jpeg.size());
    const std::string frameDir = testing::TempDir() + "image-frames-" + std::to_string(getpid());
    EXPECT_EQ(runLoaderMovie("ImageRoot", 18, {{"pic.jpg", jpeg}}, 4, frameDir),
              "loadBytes png\n"
              "png progress 0/73\n"
              "png progress 73/73\n"
              "load jpeg\n"
              "frame 1\n"
              "png init\n"
              "png complete\n"
              "jpeg open\n"
              "jpeg progress 0/" + size + "\n"
              "jpeg progress " + size + "/" + size + "\n"
              "frame 2\n"
              "jpeg init\n"
              "jpeg complete\n"
              "frame 3\n"
              "png width: 3\n"
              "png height: 2\n"
              "png contentType: image/png\n"
              "png frameRate: Error #2098\n"
              "png qvxVersion: Error #2098\n"
              "png bytesLoaded: 73\n"
              "png bytesTotal: 73\n"
              "png children: 1\n"
              "jpeg width: 100\n"
              "jpeg height: 50\n"
              "jpeg contentType: image/jpeg\n"
              "jpeg frameRate: Error #2098\n"
              "jpeg qvxVersion: Error #2098\n"
              "jpeg bytesLoaded: " + size + "\n"
              "jpeg bytesTotal: " + size + "\n"
              "jpeg children: 1\n");

    // The JPEG at the stage origin against djpeg's decode, the PNG 100
    // pixels below against its own pixels.
    const std::string jpegPath = frameDir + "/pic.jpg";
    std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    ASSERT_EQ(qx::test::shell(("djpeg -pnm " + jpegPath + " > " + frameDir + "/pic.ppm").c_str()), 0);
    const qx::test::PpmFrame reference = qx::test::readPpm(frameDir + "/pic.ppm");
    const qx::test::PpmFrame shown = qx::test::readPpm(frameDir + "/frame-0003.ppm");
    std::filesystem::remove_all(frameDir);
    ASSERT_EQ(reference.width, 100);
    ASSERT_GE(shown.width, 100);
    ASSERT_GE(shown.height, 50);
    const uint8_t png[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    auto at = [&](int x, int y) { return &shown.rgb[(size_t(y) * size_t(shown.width) + size_t(x)) * 3]; };
    int worst = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const uint8_t* want = &reference.rgb[(size_t(y) * 100 + size_t(x)) * 3];
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(at(x, y)[c]) - int(want[c])));
        }
    }
    EXPECT_LE(worst, 2);
    for (int y = 100; y < 102; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(std::vector<uint8_t>(at(x, y), at(x, y) + 3), std::vector<uint8_t>(png[x], png[x] + 3)) << x << "," << y;
    EXPECT_EQ(std::vector<uint8_t>(at(3, 100), at(3, 100) + 3), (std::vector<uint8_t> {255, 255, 255})) << "stage beside the PNG";
}

TEST(LoaderRun, AJpegXrFileBecomesAMovieByItsContent)
{
    // The image root's second load, a file named pic.jpg that holds a
    // lossless JPEG XR image: the player sniffs the content, sizes the
    // image from its container and shows the encoded pixels.
    const std::vector<uint8_t> jxr = imagetest::jxrEncApp(imagetest::bmp(40, 20, 24, imagetest::colourful), "bmp", "-c 0");
    ASSERT_GT(jxr.size(), 16u);
    const std::string frameDir = testing::TempDir() + "jxr-frames-" + std::to_string(getpid());
    const std::string log = runLoaderMovie("ImageRoot", 18, {{"pic.jpg", jxr}}, 4, frameDir);
    for (const char* line : {"jpeg complete\n", "jpeg width: 40\n", "jpeg height: 20\n", "jpeg children: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
    const qx::test::PpmFrame shown = qx::test::readPpm(frameDir + "/frame-0003.ppm");
    std::filesystem::remove_all(frameDir);
    ASSERT_GE(shown.width, 40);
    ASSERT_GE(shown.height, 20);
    int differing = 0;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            const uint32_t want = imagetest::colourful(x, y);
            const uint8_t* got = shown.at(int(x), int(y));
            differing += got[0] != uint8_t(want >> 16) || got[1] != uint8_t(want >> 8) || got[2] != uint8_t(want);
        }
    EXPECT_EQ(differing, 0);
}

// The atlas the QTF decoder makes of 'file', as 0xAARRGGBB words.
std::vector<uint32_t> qtfAtlas(const std::vector<uint8_t>& file, int32_t& width, int32_t& height)
{
    render::SBitmapCore atlas;
    render::QtfImageDecoder decoder(file.data(), uint32_t(file.size()), &atlas, 18);
    EXPECT_EQ(decoder.readHeader(nullptr), 1);
    EXPECT_EQ(decoder.decode(), 1);
    width = atlas.width();
    height = atlas.height();
    return test::pixelsOf(atlas);
}

TEST(LoaderRun, QtfTexturesBecomeMovies)
{
    // Format 3, 16 x 16, one level of random DXT1, PVRTC and ETC1 blocks
    // (a 48 x 24 atlas); format 0, 32 x 16, two levels of JPEG XR images
    // (a 32 x 24 atlas).
    std::mt19937 random(233);
    auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        return bytes;
    };
    test::QtfWriter rawWriter(3, 4, 4, 1);
    rawWriter.subBlock(randomBytes(16 * 8)).subBlock(randomBytes(16 * 8)).subBlock(randomBytes(16 * 8));
    const std::vector<uint8_t> raw = rawWriter.finish();
    test::QtfWriter imageWriter(0, 5, 4, 2);
    imageWriter.subBlock(imagetest::jxrEncApp(imagetest::bmp(32, 16, 24, imagetest::colourful), "bmp", "-c 0"));
    imageWriter.subBlock(imagetest::jxrEncApp(imagetest::bmp(16, 8, 24, imagetest::greyish), "bmp", "-c 0"));
    const std::vector<uint8_t> image = imageWriter.finish();
    const std::string rawSize = std::to_string(raw.size()), imageSize = std::to_string(image.size());

    const std::string frameDir = testing::TempDir() + "texture-frames-" + std::to_string(getpid());
    const std::string log = runLoaderMovie("TextureRoot", 18, {{"raw.qtf", raw}, {"image.qtf", image}}, 4, frameDir);
    for (const std::string& line : std::vector<std::string> {"raw complete\n", "image complete\n", "raw width: 48\n", "raw height: 24\n",
                                    "raw contentType: image/qtf\n", "raw bytesTotal: " + rawSize + "\n", "raw children: 1\n",
                                    "image width: 32\n", "image height: 24\n", "image contentType: image/qtf\n",
                                    "image bytesTotal: " + imageSize + "\n", "image children: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
    const qx::test::PpmFrame shown = qx::test::readPpm(frameDir + "/frame-0003.ppm");
    std::filesystem::remove_all(frameDir);
    ASSERT_GE(shown.width, 48);
    ASSERT_GE(shown.height, 74);

    // Every opaque atlas pixel is on the stage as the decoder made it.
    struct Placed {
        const char* name;
        const std::vector<uint8_t>& file;
        int top;
        int leastOpaque;
    };
    for (const Placed& placed : {Placed {"raw", raw, 0, 48 * 16 / 2}, Placed {"image", image, 50, 32 * 16 + 16 * 8}}) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> atlas = qtfAtlas(placed.file, w, h);
        int opaque = 0, differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = atlas[size_t(y) * size_t(w) + size_t(x)];
                if (p >> 24 != 255)
                    continue;
                ++opaque;
                const uint8_t* got = shown.at(x, placed.top + y);
                if (got[0] != uint8_t(p >> 16) || got[1] != uint8_t(p >> 8) || got[2] != uint8_t(p))
                    ++differing;
            }
        EXPECT_GE(opaque, placed.leastOpaque) << placed.name;
        EXPECT_EQ(differing, 0) << placed.name;
    }
    // The JPEG XR level pixels are the encoded ones (lossless), level 1
    // below level 0.
    EXPECT_EQ(std::vector<uint8_t>(shown.at(5, 53), shown.at(5, 53) + 3),
              (std::vector<uint8_t> {uint8_t(5 * 9), uint8_t(3 * 17), uint8_t(15)}));
    const uint8_t grey = uint8_t(3 * 11 + 2 * 5);
    EXPECT_EQ(std::vector<uint8_t>(shown.at(3, 50 + 16 + 2), shown.at(3, 50 + 16 + 2) + 3), (std::vector<uint8_t> {grey, grey, grey}));
}

} // namespace
} // namespace coreplayer
