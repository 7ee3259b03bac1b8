/*
 * Builds ffmpeg and ffprobe command lines, runs them as child processes and turns their output
 * into movies and facts to test against. The movies with sound share one argument list, to which
 * each maker adds its muxer options and the output path. The reference pictures come from joining
 * two separate outputs, ffprobe's list of times and ffmpeg's raw frames, purely by position. A
 * tool that fails is recorded as a test failure without ending the test, so callers still have to
 * check what they get back.
 */
#include "tests/platform/mediaplayer/MediaFixtures.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform::test {

namespace {

// The list ends among the output options, after both inputs, so whatever a caller appends applies
// to the output file, and the path must come last. At 25 pictures a second, -g 25 puts keyframes
// at most one second apart, which lets makeHls cut one-second segments.
std::vector<std::string> sourceArguments(int32_t width, int32_t height, double seconds)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return { "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds),
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds), "-c:v", "libx264", "-preset",
        "veryfast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-b:a", "96k" };
}

bool run(const std::vector<std::string>& argv)
{
    const qx::test::ToolRun result = qx::test::runTool(argv);
    EXPECT_TRUE(result.succeeded()) << argv.front() << ": " << result.output;
    return result.succeeded();
}

// Reads the leading number and ignores what follows, so a trailing newline or "0.040000,x" still
// parses (as 0.04). Text that does not start with a number gives -1, which callers cannot tell
// from a real -1.
double number(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (...) {
        return -1;
    }
}

} // namespace

bool makeMp4(const std::string& path, int32_t width, int32_t height, double seconds, bool fastStart)
{
    std::vector<std::string> argv = sourceArguments(width, height, seconds);
    if (fastStart) {
        argv.push_back("-movflags");
        argv.push_back("+faststart");
    }
    argv.insert(argv.end(), { "-f", "mp4", path });
    return run(argv);
}

bool makeTaggedMp4(const std::string& path, int32_t width, int32_t height, double seconds, const std::string& matrix, bool fullRange)
{
    std::vector<std::string> argv = sourceArguments(width, height, seconds);
    argv.insert(argv.end(), { "-colorspace", matrix, "-color_range", fullRange ? "pc" : "tv", "-f", "mp4", path });
    return run(argv);
}

bool makeHls(const std::string& playlist, int32_t width, int32_t height, double seconds)
{
    std::vector<std::string> argv = sourceArguments(width, height, seconds);
    // List size 0 keeps every segment in the playlist instead of only the latest ones.
    argv.insert(argv.end(), { "-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod", playlist });
    return run(argv);
}

bool makeUnplayable(const std::string& path)
{
    return run({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v", "mpeg4",
        "-f", "mp4", path });
}

// Parses key=value lines in whatever order they come; "duration=2.000000" becomes 2000 ms. A key
// that is absent leaves its field at 0.
MovieFacts probeMovie(const std::string& path)
{
    MovieFacts facts;
    const qx::test::ToolRun result = qx::test::runTool({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "format=duration:stream=width,height", "-of", "default=noprint_wrappers=1", path });
    EXPECT_TRUE(result.succeeded()) << result.output;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "duration")
            facts.durationMs = number(value) * 1000.0;
        else if (key == "width")
            facts.width = int32_t(number(value));
        else if (key == "height")
            facts.height = int32_t(number(value));
    }
    return facts;
}

// 'width' and 'height' must be the movie's own: the raw file has no headers, so they alone decide
// where one picture ends and the next begins.
std::vector<ReferencePicture> referencePictures(const std::string& path, int32_t width, int32_t height)
{
    std::vector<ReferencePicture> pictures;
    const qx::test::ToolRun start = qx::test::runTool({ "ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of",
        "default=noprint_wrappers=1:nokey=1", path });
    const qx::test::ToolRun times = qx::test::runTool({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "frame=best_effort_timestamp_time", "-of", "csv=p=0", path });
    const std::string raw = path + ".yuv";
    // Passthrough writes each decoded frame once, neither repeated nor dropped to fit a rate;
    // otherwise the nth time would not belong to the nth picture.
    if (!start.succeeded() || !times.succeeded()
        || !run({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", raw })) {
        ADD_FAILURE() << "no reference pictures of " << path << ": " << start.output << times.output;
        return pictures;
    }
    // Containers may start above zero: with an origin of 1.4 s, a frame stamped 1.48 s gets the
    // time 80 ms.
    const double origin = number(start.output);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // For 96x64 this is 6144 + 2 * 48 * 32 = 9216 bytes.
    const size_t frameBytes = size_t(width) * size_t(height) + 2 * size_t((width + 1) / 2) * size_t((height + 1) / 2);
    std::istringstream lines(times.output);
    size_t at = 0;
    // Stops at whichever runs out first, the times or the whole frames. Skipped lines leave 'at'
    // alone, so they use up no picture.
    for (std::string line; std::getline(lines, line) && at + frameBytes <= bytes.size();) {
        // ffprobe's lines may carry side data after a comma, or be empty.
        if (line.empty() || !(line[0] == '-' || std::isdigit(static_cast<unsigned char>(line[0]))))
            continue;
        ReferencePicture picture;
        picture.timeMs = (number(line) - origin) * 1000.0;
        picture.yuv.assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + frameBytes));
        pictures.push_back(std::move(picture));
        at += frameBytes;
    }
    std::remove(raw.c_str());
    return pictures;
}

// Scans the whole list, so the order does not matter; with times 0, 40 and 80, asking for 79 gives
// 40. The result is null when every picture is later, and otherwise points into 'pictures', which
// must outlive it unchanged.
const ReferencePicture* referenceAt(const std::vector<ReferencePicture>& pictures, double ms)
{
    const ReferencePicture* due = nullptr;
    for (const ReferencePicture& picture : pictures)
        if (picture.timeMs <= ms && (!due || picture.timeMs > due->timeMs))
            due = &picture;
    return due;
}

}
