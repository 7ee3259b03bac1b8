#include "tests/net/urlloading/NginxServer.h"
#include "tests/tools/qvxrun/RunQvxrun.h"
#include "tools/qvx/QvxText.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvxrun/QvxRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PpmFrame.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// A sandbox whose bundle holds main.qvx: a writer-made movie of one frame at
// 'rate' frames per second (or the given bytes), removed afterwards.
class MovieSandbox {
public:
    explicit MovieSandbox(double rate, qvx::Body body = qvx::Body::Plain, int frames = 1)
    {
        qvx::QvxWriter writer(13, { 0, 11000, 0, 8000 }, uint16_t(rate * 256));
        for (int i = 0; i < frames; ++i)
            writer.showFrame();
        qvx::ContainerOptions options;
        options.body = body;
        std::vector<uint8_t> file = writer.finish(options);
        write(std::string(file.begin(), file.end()));
    }
    explicit MovieSandbox(const std::optional<std::string>& bytes)
    {
        if (bytes)
            write(*bytes);
        else
            make();
    }
    ~MovieSandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string arguments() const { return "--sandbox " + root + " "; }

    std::string root;
    size_t movieBytes = 0;

private:
    void make()
    {
        std::string patternText = qx::test::temporaryPath("qvxrun-sandbox-XXXXXX");
        char* pattern = patternText.data();
        root = mkdtemp(pattern) ? pattern : "";
        std::filesystem::create_directories(root + "/bundle");
    }
    void write(const std::string& bytes)
    {
        make();
        std::ofstream(root + "/bundle/main.qvx", std::ios::binary) << bytes;
        movieBytes = bytes.size();
    }
};

struct Frame {
    double t;
    int64_t timer;
    int frame;
    int dirty;
    int current;   // the root timeline's frame
};

// Runs the qvxrun binary; answers its exit status and standard output
// (with standard error when 'withErrors').
int runBinary(const std::string& arguments, std::string& output, bool withErrors = false)
{
    return test::runQvxrun(arguments, output, withErrors);
}

std::vector<Frame> parse(const std::string& output)
{
    std::vector<Frame> frames;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        Frame f {};
        long long timer = 0;
        if (sscanf(line.c_str(), "t=%lf timer=%lld frame=%d dirty=%d current=%d", &f.t, &timer, &f.frame, &f.dirty, &f.current) == 5) {
            f.timer = timer;
            frames.push_back(f);
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return frames;
}

TEST(QvxRun, A120FpsMovieRunsSixtyFramesInOneSecondOnTheManualClock)
{
    // The rate is the movie header's. The start's tick shows the first
    // frame; the player runs one frame in each tick after it. The first
    // display update paints the whole stage, and nothing of the empty
    // movie changes after it.
    MovieSandbox sandbox(120);
    std::string first;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 61", first), 0);
    std::vector<Frame> frames = parse(first);
    ASSERT_EQ(frames.size(), 61u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].frame, int(i));
        if (i == 0) {
            EXPECT_GT(frames[i].dirty, 0);
        } else {
            EXPECT_EQ(frames[i].dirty, 0) << i;
            EXPECT_NEAR(frames[i].t - frames[i - 1].t, 16.666666666666668, 2e-6) << i;
        }
    }
    EXPECT_NEAR(frames.back().t, 1000.0, 1.0);
    std::string second;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 61", second), 0);
    EXPECT_EQ(first, second);
}

TEST(QvxRun, TheSameMovieRunsFromTheBundleAndOverHttp)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    MovieSandbox sandbox(12, qvx::Body::Zlib, 3);
    qnet::testing::NginxServer server(sandbox.root + "/nginx", "");
    ASSERT_NE(server.port(), 0u);
    std::filesystem::copy_file(sandbox.root + "/bundle/main.qvx", server.root() / "main.qvx");
    std::string fromBundle, fromServer, missing;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 4", fromBundle), 0);
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 4 --url " + server.url("/main.qvx"), fromServer), 0);
    EXPECT_EQ(parse(fromServer).size(), 4u);
    EXPECT_EQ(fromServer, fromBundle);
    EXPECT_NE(server.accessLog().find("GET /main.qvx 200 "), std::string::npos) << server.accessLog();
    EXPECT_EQ(runBinary(sandbox.arguments() + "--frames 1 --url " + server.url("/absent.qvx"), missing, true), 1);
    EXPECT_NE(missing.find("the stream failed"), std::string::npos) << missing;
}

TEST(QvxRun, RunsThroughTheScriptTimerWrap)
{
    // --rate overrides the movie's 24 frames per second.
    MovieSandbox sandbox(24);
    std::string output;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--rate 30 --frames 45 --start-ms 2147483000", output), 0);
    std::vector<Frame> frames = parse(output);
    ASSERT_EQ(frames.size(), 45u);
    bool wrapped = false;
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].t - frames[i - 1].t, 1000.0 / 30, 2e-6) << i;
        if (frames[i].timer < frames[i - 1].timer) {
            wrapped = true;
            EXPECT_LT(frames[i].timer, 100);
        }
        EXPECT_LT(frames[i].timer, int64_t(1) << 31);
    }
    EXPECT_TRUE(wrapped);
}

TEST(QvxRun, RefusesBadOptions)
{
    const char* cases[] = { "--rate", "--rate fast", "--frames -1", "--frames 2.5", "--version 0", "--start-ms -5",
        "--colour red", "--rate 1e400", "--size 0x5", "--size 40", "--size 40x30x2", "--background red",
        "--background 12345", "--background 1234567", "--ppm" };
    for (const char* arguments : cases) {
        std::string output;
        EXPECT_EQ(runBinary(arguments, output), 2) << arguments;
        EXPECT_TRUE(output.empty()) << arguments;
    }
}

// --camera picks the camera devices: the bar cameras and none always run;
// a V4L2 device must open, else the run stops before its first frame with
// the device's reason; other values are refused with the choices named.
TEST(QvxRun, TheCameraOptionTakesBarsNoneOrAV4l2DeviceThatOpens)
{
    MovieSandbox sandbox(30);
    const struct {
        const char* value;
        int status;
        const char* text;
    } cases[] = {
        { "bars", 0, "frame=" },
        { "none", 0, "frame=" },
        { "v4l2:/dev/video-cam166-none", 1,
          "qvxrun: cannot open camera device /dev/video-cam166-none: No such file or directory" },
        { "v4l2:/dev/null", 1, "qvxrun: camera device /dev/null is not a V4L2 device" },
        { "webcam", 2, "qvxrun: --camera: 'webcam' is not bars, none or v4l2:DEVICE" },
        { "v4l2:", 2, "qvxrun: --camera: 'v4l2:' is not bars, none or v4l2:DEVICE" },
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(test::runQvxrun(sandbox.arguments() + "--frames 2 --camera " + c.value, output, true), c.status) << c.value;
        EXPECT_NE(output.find(c.text), std::string::npos) << c.value << "\n" << output;
        if (c.status != 0) {
            EXPECT_EQ(output.find("frame="), std::string::npos) << c.value << ": no frame runs";
        }
    }
}

// --pick chooses what the media picker gives: camera, cancel and error
// always run; a picture or video file must exist, else the run stops
// before its first frame; "video:" without a file and "" are refused.
TEST(QvxRun, ThePickOptionTakesCameraCancelErrorOrAFileThatExists)
{
    MovieSandbox sandbox(30);
    const std::string picture = sandbox.root + "/picked.png";
    std::ofstream(picture) << "not read before a launch";
    const struct {
        std::string value;
        int status;
        std::string text;
    } cases[] = {
        { "camera", 0, "frame=" },
        { "cancel", 0, "frame=" },
        { "error", 0, "frame=" },
        { picture, 0, "frame=" },
        { "video:" + picture, 0, "frame=" },
        { sandbox.root + "/missing.png", 1, "qvxrun: no file " + sandbox.root + "/missing.png for the picker" },
        { "video:/nonexistent/x.mp4", 1, "qvxrun: no file /nonexistent/x.mp4 for the picker" },
        { "video:", 2, "qvxrun: --pick: 'video:' is not camera, cancel, error, FILE or video:FILE" },
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(test::runQvxrun(sandbox.arguments() + "--frames 2 --pick '" + c.value + "'", output, true), c.status) << c.value;
        EXPECT_NE(output.find(c.text), std::string::npos) << c.value << "\n" << output;
        if (c.status != 0) {
            EXPECT_EQ(output.find("frame="), std::string::npos) << c.value << ": no frame runs";
        }
    }
}

// --mic picks the microphone input: SDL capture and none always run (the
// input opens only when content asks), a WAV file must be one the file
// source reads, else the run stops before its first frame; other values are
// refused with the choices named.
TEST(QvxRun, TheMicOptionTakesSdlNoneOrAWavFileItReads)
{
    MovieSandbox sandbox(30);
    const std::string wav = sandbox.root + "/tone.wav";
    ASSERT_EQ(qx::test::shell(("sox -R -n -r 8000 -c 1 -b 16 " + wav + " synth 0.2 sine 440").c_str()), 0);
    const std::string text = sandbox.root + "/text.wav";
    std::ofstream(text) << "not a wave file at all";
    const struct {
        std::string value;
        int status;
        std::string text;
    } cases[] = {
        { "none", 0, "frame=" },
        { "SDL", 0, "frame=" },
        { wav, 0, "frame=" },
        { sandbox.root + "/missing.wav", 1, "qvxrun: cannot open " + sandbox.root + "/missing.wav: No such file or directory" },
        { text, 1, "qvxrun: " + text + ": not a RIFF WAVE file" },
        { "laptop", 2, "qvxrun: --mic: 'laptop' is not sdl, none or a FILE.wav" },
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(test::runQvxrun(sandbox.arguments() + "--frames 2 --mic " + c.value, output, true), c.status) << c.value;
        EXPECT_NE(output.find(c.text), std::string::npos) << c.value << "\n" << output;
        if (c.status != 0) {
            EXPECT_EQ(output.find("frame="), std::string::npos) << c.value << ": no frame runs";
        }
    }
}

// On a machine with a V4L2 camera, a run with it plays (skipped elsewhere).
TEST(QvxRun, ARealV4l2CameraRuns)
{
    if (!std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "no V4L2 camera at /dev/video0";
    MovieSandbox sandbox(30);
    std::string output;
    const int status = test::runQvxrun(sandbox.arguments() + "--frames 2 --camera v4l2:/dev/video0", output, true);
    if (status == 1 && output.find("camera device") != std::string::npos)
        GTEST_SKIP() << output;
    EXPECT_EQ(status, 0) << output;
}

using qx::test::loadPpm;

std::string temporaryDirectory()
{
    std::string patternText = qx::test::temporaryPath("qvxrun-ppm-XXXXXX");
    char* pattern = patternText.data();
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

// A 2000x1600-twip movie of one frame: a 800-twip square of 'colour' placed by 'matrix'.
std::vector<uint8_t> squareMovie(qvx::Rgba colour, qvx::Matrix matrix)
{
    qvx::QvxWriter writer(10, { 0, 2000, 0, 1600 }, 30 * 256);
    qvx::Shape square;
    square.bounds = { 0, 800, 0, 800 };
    square.fills = { colour };
    square.moveTo(0, 0).fill0(1).lineBy(800, 0).lineBy(0, 800).lineBy(-800, 0).lineBy(0, -800);
    writer.defineShape(1, 1, square);
    qvx::Placement p;
    p.depth = 1;
    p.character = 1;
    p.matrix = matrix;
    writer.placeObject(p).showFrame().end();
    return writer.finish(qvx::ContainerOptions());
}

// The first frame of a movie, drawn by qvxrun at 100x80 into a PPM.
struct DrawnFrame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> at(int x, int y) const
    {
        return std::vector<uint8_t>(rgb.begin() + (y * w + x) * 3, rgb.begin() + (y * w + x) * 3 + 3);
    }
};

void drawFirstFrame(const std::vector<uint8_t>& file, DrawnFrame& frame)
{
    MovieSandbox sandbox(std::optional<std::string>(std::string(file.begin(), file.end())));
    const std::string dir = temporaryDirectory();
    ASSERT_FALSE(dir.empty());
    std::string output;
    const int status = runBinary(sandbox.arguments() + "--frames 1 --size 100x80 --ppm " + dir, output);
    const std::optional<qx::test::PpmFrame> read = status == 0 ? loadPpm(dir + "/frame-0000.ppm") : std::nullopt;
    if (read) {
        frame.w = read->width;
        frame.h = read->height;
        frame.rgb = read->rgb;
    }
    qx::test::shell(("rm -rf " + dir).c_str());
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(frame.w, 100);
}

TEST(QvxRun, WritesEachFrameAsAPpmOfTheBackgroundColour)
{
    struct Case { const char* arguments; int width, height; uint8_t r, g, b; };
    const Case cases[] = {
        { "--background 3366cc --size 40x30", 40, 30, 0x33, 0x66, 0xcc },
        { "", 550, 400, 0xff, 0xff, 0xff },   // the default stage: the movie's 550 x 400, white
    };
    for (const Case& c : cases) {
        std::string dir = temporaryDirectory();
        ASSERT_FALSE(dir.empty());
        MovieSandbox sandbox(30);
        std::string output;
        ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 3 --ppm " + dir + "/out " + c.arguments, output), 0)
            << c.arguments;
        EXPECT_EQ(parse(output).size(), 3u);
        for (int frame = 0; frame <= 3; ++frame) {
            char name[64];
            snprintf(name, sizeof name, "/out/frame-%04d.ppm", frame);
            std::string path = dir + name;
            if (frame == 3) {
                EXPECT_FALSE(loadPpm(path).has_value()) << "three frames, three files";
                continue;
            }
            const std::optional<qx::test::PpmFrame> ppm = loadPpm(path);
            ASSERT_TRUE(ppm.has_value()) << path;
            const std::vector<uint8_t>& rgb = ppm->rgb;
            EXPECT_EQ(ppm->width, c.width);
            EXPECT_EQ(ppm->height, c.height);
            size_t wrong = 0;
            for (size_t i = 0; i < rgb.size(); i += 3)
                wrong += rgb[i] != c.r || rgb[i + 1] != c.g || rgb[i + 2] != c.b;
            EXPECT_EQ(wrong, 0u) << path;
            // netpbm reads it.
            std::string convert = "pnmtopng " + path + " > " + path + ".png 2>/dev/null";
            EXPECT_EQ(qx::test::shell(convert.c_str()), 0) << convert;
        }
        qx::test::shell(("rm -rf " + dir).c_str());
    }
}

// The stage is drawn: a movie's red square over the white background, at
// one pixel per 20 twips.
TEST(QvxRun, DrawsTheMoviesShapesIntoThePpm)
{
    DrawnFrame frame;
    ASSERT_NO_FATAL_FAILURE(drawFirstFrame(squareMovie({ 220, 10, 10, 255 }, qvx::Matrix { 0x10000, 0, 0, 0x10000, 400, 400 }), frame));
    EXPECT_EQ(frame.at(40, 40), (std::vector<uint8_t> { 220, 10, 10 })) << "inside the square (20..60)";
    EXPECT_EQ(frame.at(10, 10), (std::vector<uint8_t> { 255, 255, 255 }));
    EXPECT_EQ(frame.at(70, 40), (std::vector<uint8_t> { 255, 255, 255 }));
}

// --png writes the same frames through the PNG encoder: pngcheck accepts
// them and libpng decodes them to the PPM's pixels.
TEST(QvxRun, WritesThePngOfEachFrameBesideThePpm)
{
    const std::vector<uint8_t> file = squareMovie({ 20, 200, 90, 255 }, qvx::Matrix { 0x10000, 0x2000, 0, 0x10000, 330, 410 });
    MovieSandbox sandbox(std::optional<std::string>(std::string(file.begin(), file.end())));
    const std::string dir = temporaryDirectory();
    ASSERT_FALSE(dir.empty());
    std::string output;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 2 --size 100x80 --ppm " + dir + " --png " + dir + "/png", output), 0)
        << output;
    for (const char* frame : { "frame-0000", "frame-0001" }) {
        const std::string png = dir + "/png/" + frame + ".png";
        EXPECT_EQ(qx::test::shell(("pngcheck -q " + png + " > /dev/null").c_str()), 0) << png;
        const std::optional<qx::test::PpmFrame> ppm = loadPpm(dir + "/" + frame + ".ppm");
        ASSERT_TRUE(ppm.has_value());
        const int w = ppm->width, h = ppm->height;
        const std::vector<uint8_t>& rgb = ppm->rgb;
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << image.message;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(int(image.width), w);
        EXPECT_EQ(int(image.height), h);
        EXPECT_TRUE(decoded == rgb) << frame;
        EXPECT_NE(std::count(rgb.begin(), rgb.end(), 200), 0) << "the square is drawn";
    }
    qx::test::shell(("rm -rf " + dir).c_str());
}

// A static text of the text form: a font of one square glyph and a run of
// two glyphs 1024 twips high (one twip per font unit).
TEST(QvxRun, DrawsAStaticTextOfTheTextFormIntoThePpm)
{
    const qvx::TextMovie movie = qvx::readMovieText(
        "movie version=10 frame=0,2000,0,1600 rate=30\n"
        "DefineFont version=2 id=1 name=\"Boxes\" glyphs=65:\"M 0,-800 F0 1 l 600,0 l 0,1000 l -600,0 l 0,-1000\" layout=800,200,0 advances=600\n"
        "DefineText version=1 id=2 bounds=0,2000,0,1600 runs=font=1/height=1024/color=#0000c8/x=400/y=1200/glyphs=0:800+0:800\n"
        "PlaceObject depth=1 id=2\n"
        "ShowFrame\n"
        "End\n");
    DrawnFrame frame;
    ASSERT_NO_FATAL_FAILURE(drawFirstFrame(movie.writer.finish(movie.options), frame));
    const std::vector<uint8_t> glyph { 0, 0, 200 }, white { 255, 255, 255 };
    EXPECT_EQ(frame.at(35, 45), glyph) << "the first glyph (x 20..50, y 20..70)";
    EXPECT_EQ(frame.at(75, 45), glyph) << "the second, 800 twips on (x 60..90)";
    EXPECT_EQ(frame.at(55, 45), white) << "between the glyphs";
    EXPECT_EQ(frame.at(35, 75), white) << "below the descent";
}

TEST(QvxRun, AWindowRunsOnSdlsDummyDriver)
{
    MovieSandbox sandbox(24);
    std::string output;
    ASSERT_EQ(runBinary(sandbox.arguments() + "--frames 2 --window --size 32x24", output), 0);
    EXPECT_EQ(parse(output).size(), 2u);
}

// Runs qvxrun in this process; its exit status, frame lines and log lines.
int runInProcess(QvxRunOptions options, const MovieSandbox& sandbox, std::vector<Frame>& frames,
    std::vector<std::string>& logLines)
{
    options.sandbox = sandbox.root;
    char* buffer = nullptr;
    size_t size = 0;
    char* logBuffer = nullptr;
    size_t logSize = 0;
    FILE* out = open_memstream(&buffer, &size);
    FILE* log = open_memstream(&logBuffer, &logSize);
    const int status = runQvx(options, out, log);
    fclose(out);
    fclose(log);
    frames = parse(std::string(buffer, size));
    std::istringstream in(std::string(logBuffer, logSize));
    free(buffer);
    free(logBuffer);
    logLines.clear();
    for (std::string line; std::getline(in, line);)
        logLines.push_back(line);
    return status;
}

TEST(QvxRun, InProcessRunLoadsTheMovieThroughItsStream)
{
    // A zlib body: the stream's bytes go through the container reader.
    MovieSandbox sandbox(12, qvx::Body::Zlib);
    QvxRunOptions options;
    options.frames = 3;
    std::vector<Frame> frames;
    std::vector<std::string> log;
    ASSERT_EQ(runInProcess(options, sandbox, frames, log), 0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].t, 0.0);
    EXPECT_NEAR(frames[1].t, 1000.0 / 12, 1e-5);
    EXPECT_NEAR(frames[2].t, 2000.0 / 12, 1e-5);

    // Open, progress up to the whole file, complete: in that order, once each.
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.rfind("load: ", 0) == 0)
            lines.push_back(line);
    }
    std::string logText;
    for (const std::string& line : log)
        logText += line + "\n";
    ASSERT_GE(lines.size(), 3u) << logText;
    EXPECT_EQ(lines.front(), "load: open");
    EXPECT_EQ(lines.back(), "load: complete");
    std::string whole = std::to_string(sandbox.movieBytes);
    EXPECT_EQ(lines[lines.size() - 2], "load: progress " + whole + "/" + whole);
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("load: progress ", 0), 0u) << lines[i];
}

TEST(QvxRun, TheLoaderStartsTheRootMovieAndItsTimelineRunsThroughItsFrames)
{
    // Compressed bodies start only once the first frame is in; all three
    // arrive whole from the bundle, so every body starts and plays alike.
    for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma }) {
        MovieSandbox sandbox(24, body, 3);
        QvxRunOptions options;
        options.frames = 5;
        std::vector<Frame> frames;
        std::vector<std::string> log;
        ASSERT_EQ(runInProcess(options, sandbox, frames, log), 0) << int(body);
        EXPECT_NE(std::find(log.begin(), log.end(), "movie: status=0 version=13 rate=24 frames=3 frames-loaded=3 started=1"),
            log.end()) << int(body);
        ASSERT_EQ(frames.size(), 5u);
        // The start shows frame 0; the timeline then plays on and, not
        // set to loop, stops at its last frame.
        const int expected[] = { 0, 1, 2, 2, 2 };
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].current, expected[i]) << int(body) << " frame " << i;
    }
}

TEST(QvxRun, AFailedLoadIsReportedOnceAndRunsNoFrame)
{
    struct Case {
        std::optional<std::string> bundleFile;
        const char* arguments;
        const char* streamReport;   // the stream's own last report
        const char* reason;
    };
    const Case cases[] = {
        { std::nullopt, "", "load: failed", "the stream failed" },
        { "main.qvx", "--url app:/../outside.qvx", "load: failed", "the stream failed" },
        { std::string("not a movie at all"), "", "load: complete", "not a movie" },
        // A container that announces less than its own header.
        { std::string("XVQ\x0d\x04\x00\x00\x00", 8), "", "load: complete", "not a movie: no movie header" },
    };
    for (const Case& c : cases) {
        MovieSandbox sandbox(c.bundleFile);
        std::string output;
        EXPECT_EQ(runBinary(sandbox.arguments() + c.arguments, output, true), 1) << output;
        EXPECT_EQ(output.find("t="), std::string::npos) << output;
        auto count = [&](const std::string& text) {
            size_t n = 0;
            for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count(c.streamReport), 1u) << output;
        EXPECT_EQ(count("qvxrun: cannot load"), 1u) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

} // namespace
} // namespace coreplayer
