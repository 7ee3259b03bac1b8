// The "renderState" of a Video its timeline places, heard by the document
// class (VideoStateRoot) in qvxrun's movie mode. The timeline's pictures are
// decoded while the stage is drawn, where no script may run: each event is
// heard after that frame's exitFrame and before the next one, once for each
// change of the Video's display (its first picture, a picture larger than
// the stage that takes the scaled path, a jump back to the small pictures),
// and not for pictures that keep it as it is.

#include "tests/player/video/decoder/VideoTestStreams.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

// The pictures of ffmpeg's H.263-style encoder for a test pattern of the size.
std::vector<Packet> encodedClip(const fs::path& dir, const char* size, int frames)
{
    const std::string clip = (dir / (std::string(size) + ".flv")).string();
    const qx::test::ToolRun encode = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi",
        "-i", std::string("testsrc=size=") + size + ":rate=10", "-frames:v", std::to_string(frames), "-c:v", "flv", "-g", "100", "-y", clip });
    EXPECT_TRUE(encode.succeeded()) << encode.output;
    const qx::test::ToolRun probe = qx::test::runTool(
        { "ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=flags,data", "-show_data", clip });
    EXPECT_TRUE(probe.succeeded()) << probe.output;
    return readPackets(probe.output);
}

TEST(TimelineVideoStatesRun, RenderStateIsHeardAfterThePaintOncePerChangeOfTheDisplay)
{
    const fs::path dir = qx::test::temporaryPath("timeline-video-states");
    fs::create_directories(dir);
    // Pictures 0-3 at 64 x 48 (the stage's size), 4-7 at 128 x 96: four
    // times the stage, so shown through the scaled path.
    std::vector<Packet> packets = encodedClip(dir, "64x48", 4);
    const std::vector<Packet> large = encodedClip(dir, "128x96", 4);
    ASSERT_FALSE(HasFailure());
    packets.insert(packets.end(), large.begin(), large.end());
    ASSERT_EQ(packets.size(), 8u);
    ASSERT_TRUE(packets[0].key && packets[4].key && !packets[1].key && !packets[5].key);

    // Frame by frame: the first picture, one more, the large key picture,
    // one more, back to picture 1 (caught up from picture 0), one more.
    const std::vector<uint16_t> ratios = { 0, 1, 4, 5, 1, 2 };
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect { 0, 64 * 20, 0, 48 * 20 }, 10 << 8);
    w.fileAttributes(0x08);
    w.defineVideoStream(1, uint16_t(packets.size()), 64, 48, 0, 2);
    for (size_t i = 0; i < packets.size(); ++i)
        w.videoFrame(1, uint16_t(i), packets[i].bytes);
    for (size_t f = 0; f < ratios.size(); ++f) {
        qvx::Placement p;
        p.depth = 1;
        p.ratio = ratios[f];
        if (f == 0) {
            p.character = 1;
            p.name = "screen";
            p.matrix = qvx::Matrix { .a = 20 << 16, .d = 20 << 16 };
        } else {
            p.move = true;
        }
        w.placeObject(p);
        if (f == 0) {
            w.doTvxReference(block);
            w.symbolClass({ { 0, "VideoStateRoot" } });
        }
        w.showFrame();
    }
    w.end();

    const ClipBlockRun run = runClipBlockMovie(w.finish(), "VideoStateRoot", "", int(ratios.size()));
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: exit 1\n"
              "vm: renderState screen software null at 1\n"
              "vm: exit 2\n"
              "vm: exit 3\n"
              "vm: renderState screen software null at 3\n"
              "vm: exit 4\n"
              "vm: exit 5\n"
              "vm: renderState screen software null at 5\n"
              "vm: exit 6\n");
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
