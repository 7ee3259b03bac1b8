// The key-frame test: a table of frame beginnings per codec (picture headers
// built bit by bit here), and every packet of clips the H.263-style encoder
// of ffmpeg makes at test time against ffprobe's key flags.

#include "player/video/decoder/VideoKeyFrame.h"
#include "tests/player/video/decoder/VideoTestStreams.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

Bytes cut(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

TEST(VideoKeyFrame, AnswersFromTheCodecIdAndTheFirstBytes)
{
    struct Case {
        const char* what;
        int32_t codec;
        Bytes bytes;
        bool key;
    };
    Bytes badStartCode = picture(3, kIntra);
    badStartCode[2] = 0x04;   // the start code's last bit cleared
    const Case cases[] = {
        { "VP6 intra (top bit clear)", 4, { 0x7F }, true },
        { "VP6 inter (top bit set)", 4, { 0x80 }, false },
        { "VP6 intra with more bytes", 4, { 0x00, 0xFF, 0xFF }, true },
        { "VP6 empty", 4, {}, false },
        { "other codec, empty", 7, {}, true },
        { "other codec, top bit set", 7, { 0x80 }, true },
        { "codec 3", 3, { 0xFF, 0xFF }, true },
        { "codec 5", 5, { 0x80 }, true },
        { "fixed size intra", 2, picture(3, kIntra), true },
        { "fixed size inter", 2, picture(3, kInter), false },
        { "fixed size disposable", 2, picture(2, kDisposable), false },
        { "fixed size type 3", 2, picture(6, 3), false },
        { "8-bit size intra", 2, picture(0, kIntra, 64, 48), true },
        { "8-bit size inter", 2, picture(0, kInter, 64, 48), false },
        { "16-bit size intra", 2, picture(1, kIntra, 400, 300), true },
        { "16-bit size inter", 2, picture(1, kInter, 400, 300), false },
        { "4 bytes of an intra header", 2, cut(picture(3, kIntra), 4), false },
        { "16-bit size cut before its picture type", 2, cut(picture(1, kIntra, 400, 300), 8), false },
        { "8-bit size cut before its picture type", 2, cut(picture(0, kIntra, 64, 48), 6), false },
        { "no start code", 2, badStartCode, false },
        { "five zero bytes (no start code)", 2, Bytes(5, 0), false },
        { "size code 7", 2, picture(7, kIntra), false },
        { "empty", 2, {}, false },
    };
    for (const Case& c : cases) {
        // An exact-size copy on the heap, so the sanitizers see a read past it.
        const Bytes bytes = c.bytes;
        EXPECT_EQ(isVideoKeyFrame(c.codec, bytes.data(), bytes.size()), c.key) << c.what;
    }
}

// The three ways the header carries the size: a fixed size code (176 x 144),
// an 8-bit and a 16-bit custom size.
TEST(VideoKeyFrame, AgreesWithFfprobeOnEveryPacketOfEncodedClips)
{
    for (const char* size : { "176x144", "64x48", "400x300" }) {
        SCOPED_TRACE(size);
        const std::string clip = qx::test::temporaryPath(std::string("clip_") + size + ".flv");
        const qx::test::ToolRun encode = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f",
            "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25", "-frames:v", "60", "-c:v", "flv", "-g", "5", "-y",
            clip });
        ASSERT_TRUE(encode.succeeded()) << encode.output;
        const qx::test::ToolRun probe = qx::test::runTool({ "ffprobe", "-v", "error", "-select_streams", "v",
            "-show_entries", "packet=flags,data", "-show_data", clip });
        std::remove(clip.c_str());
        ASSERT_TRUE(probe.succeeded()) << probe.output;

        const std::vector<Packet> packets = readPackets(probe.output);
        ASSERT_EQ(packets.size(), 60u);
        int32_t keys = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            ASSERT_GE(packets[i].bytes.size(), 5u) << "packet " << i;
            EXPECT_EQ(isVideoKeyFrame(kCodecIdSorenson, packets[i].bytes.data(), packets[i].bytes.size()), packets[i].key)
                << "packet " << i;
            keys += packets[i].key ? 1 : 0;
        }
        // GOP 5: both kinds of packet are in the clip.
        EXPECT_EQ(keys, 12);
    }
}

} // namespace
} // namespace coreplayer::test
