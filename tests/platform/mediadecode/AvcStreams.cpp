/*
 * Runs ffmpeg to write a stream file and reads its video tags back, and copies a decoded planar
 * frame into a Picture. Both ends of a comparison thus use the types decodeDirectly works with, so
 * a test can match times and planes directly.
 */
#include "tests/platform/mediadecode/AvcStreams.h"

#include "media/stream/decode/PlanarVideoFrame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform::test {

std::vector<VideoTag> encodeAvcStream(int width, int height, int frames, int bFrames, const std::string& pixelFormat)
{
    // The name leaves out 'frames' and 'bFrames', so calls differing only in those share one file;
    // -y lets the later one overwrite it.
    const std::string path = qx::test::temporaryPath("avc-" + std::to_string(width) + "x" + std::to_string(height) + "-" + pixelFormat + ".kmx");
    const qx::test::ToolRun run = qx::test::runTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25", "-frames:v", std::to_string(frames), "-c:v",
        "libx264", "-preset", "veryfast", "-bf", std::to_string(bFrames), "-g", "50", "-pix_fmt", pixelFormat, "-f", "flv", path });
    EXPECT_TRUE(run.succeeded()) << run.output;
    if (!run.succeeded())
        return {};
    return readVideoTags(path);
}




Picture pictureOf(int32_t time, const media::stream::PlanarVideoFrame& frame)
{
    Picture picture;
    picture.time = time;
    picture.width = frame.width();
    picture.height = frame.height();
    for (int p = 0; p < 3; ++p) {
        // Chroma sizes round up: a 98x62 frame has 49x31 chroma planes.
        const int w = p == 0 ? frame.width() : (frame.width() + 1) / 2;
        const int h = p == 0 ? frame.height() : (frame.height() + 1) / 2;
        picture.planes[p] = rows(frame.plane(p), frame.stride(p), w, h);
    }
    return picture;
}

}
