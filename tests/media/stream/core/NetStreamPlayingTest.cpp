// A stream core playing appended bytes of ffmpeg's H.263-style pictures:
// the same pictures, in the same order, reach the display whether the
// decoding runs inline at the step or on the feeder thread and the
// decoder host's threads; a new play of null starts over from the first
// picture; a codec change in mid-stream is adopted in place when the host
// lists the codec and rebuilds the decoding otherwise; and a stream that
// goes first leaves its display told.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/ScriptObject.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "tests/media/stream/core/RecordingLink.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace media::stream {
namespace {

using test::FileTag;
using Shown = std::vector<std::pair<int32_t, uint64_t>>;

// Each picture's time and a digest of its luma rows.
class Display final : public StreamDisplay {
public:
    bool showFrame(const DecodedFrame& frame) override
    {
        const PlanarVideoFrame* p = frame.planar;
        if (!p || p->planeSet() == 0)
            return false;
        uint64_t digest = 1469598103934665603ull;
        for (int32_t y = 0; y < p->height(); ++y)
            for (int32_t x = 0; x < p->width(); ++x)
                digest = (digest ^ p->plane(0)[size_t(y) * size_t(p->stride(0)) + size_t(x)]) * 1099511628211ull;
        if (shown.empty() || shown.back().first != frame.timestamp)
            shown.emplace_back(frame.timestamp, digest);
        width = p->width();
        height = p->height();
        return true;
    }
    void streamGone() override { gone = true; }

    Shown shown;
    bool gone = false;
    int32_t width = 0, height = 0;
};

constexpr int kPictures = 12;

struct Player {
    explicit Player(bool threads)
    {
        link.toNull = true;
        core = std::make_unique<test::StatusCore>(heap, link);
        core->setDecodingThreads(threads);
        core->setBufferTime(2000);
        core->playing().attachDisplay(&display);
    }
    ~Player()
    {
        core->playing().detachDisplay(&display);
        core->detach();
    }
    void play(const std::vector<uint8_t>& file)
    {
        core->setDataGeneration(true);
        core->appendBytes(file.data(), file.size());
        core->appendBytesAction(NetStreamCore::AppendAction::EndSequence);
    }
    // Steps at 40 ms a frame; the clock moves on only once the picture due
    // now has shown (decoding on threads takes its time), 'pictures' at most.
    bool run(size_t pictures)
    {
        while (display.shown.size() < pictures) {
            const size_t before = display.shown.size();
            const bool shown = qx::test::waitFor([&] {
                core->stepPlaying();
                return display.shown.size() > before;
            }, qx::test::Milliseconds(10000), "the next picture");
            if (!shown)
                return false;
            link.now += 40;
        }
        return true;
    }
    // 'frames' more steps of 40 ms, whatever shows.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            link.now += 40;
            core->stepPlaying();
        }
    }

    legacy::ScriptHeap heap;
    test::Link link {heap};
    std::unique_ptr<test::StatusCore> core;
    Display display;
};

TEST(NetStreamPlaying, InlineAndThreadedDecodingShowTheSamePictures)
{
    const std::vector<uint8_t> file = test::writeKmxFile(test::encodedVideoTags("stream-playing", kPictures), 1);
    Player inlined(false);
    inlined.play(file);
    ASSERT_TRUE(inlined.run(kPictures));
    ASSERT_EQ(inlined.display.shown.size(), size_t(kPictures));
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(inlined.display.shown[size_t(i)].first, i * 40) << "picture " << i;
    EXPECT_FALSE(inlined.core->feederRunning()) << "inline decoding needs no feeder";

    Player threaded(true);
    threaded.play(file);
    ASSERT_TRUE(threaded.run(kPictures));
    EXPECT_TRUE(threaded.core->feederRunning());
    EXPECT_EQ(threaded.display.shown, inlined.display.shown);

    // A new play starts over from the first picture, on the feeder again.
    threaded.display.shown.clear();
    threaded.play(file);
    EXPECT_FALSE(threaded.core->feederRunning()) << "the new play stopped the feeder until set-up";
    ASSERT_TRUE(threaded.run(3));
    const Shown firstThree(inlined.display.shown.begin(), inlined.display.shown.begin() + 3);
    EXPECT_EQ(threaded.display.shown, firstThree);
    EXPECT_TRUE(threaded.core->feederRunning());
}

// The pictures the decoding drops as late: a player that falls behind
// (the clock jumps past several pictures' times) skips them, and each
// picture is either shown or counted as dropped; keeping up drops none.
// The close sets the count back to 0.
TEST(NetStreamPlaying, LatePicturesCountAsDropped)
{
    const std::vector<uint8_t> file = test::writeKmxFile(test::encodedVideoTags("stream-dropped", kPictures), 1);
    for (const uint32_t jump : {0u, 200u}) {
        SCOPED_TRACE(jump);
        Player played(false);
        played.play(file);
        ASSERT_TRUE(played.run(2));
        played.link.now += jump;
        played.step(kPictures + 5);
        ASSERT_FALSE(played.display.shown.empty());
        EXPECT_EQ(played.display.shown.back().first, (kPictures - 1) * 40) << "the last picture shows";
        const double dropped = played.core->droppedFrames();
        if (jump == 0)
            EXPECT_EQ(dropped, 0);
        else
            EXPECT_GT(dropped, 0);
        EXPECT_EQ(played.display.shown.size() + size_t(dropped), size_t(kPictures));
        played.core->close(false);
        EXPECT_EQ(played.core->droppedFrames(), 0);
    }
}

// The playback report a close writes while the statistics log is on: one
// line of the decoding's figures after 40 pictures 40 ms apart (the CPU
// and memory averages of the figures the connection gave), none when no
// frame rate was measured or the log is off.
TEST(NetStreamPlaying, ACloseWritesThePlaybackReport)
{
    const std::vector<uint8_t> file = test::writeKmxFile(test::encodedVideoTags("stream-report", 40), 1);
    Player played(false);
    played.link.statisticsOn = true;
    played.link.cpu = 0.5;
    played.link.memory = 2048;
    played.play(file);
    ASSERT_TRUE(played.run(40));
    EXPECT_EQ(played.core->decodedFrames(), 40u);
    played.core->close(false);
    ASSERT_EQ(played.link.statisticsLines.size(), 1u);
    const std::string& line = played.link.statisticsLines[0];
    // 41 messages in (the 40 pictures and the end of the sequence's empty
    // audio message) over the 1560 ms their times span: 26.28 a second.
    const std::regex format(R"(videoStartTime=\d+,encodedFPS=26\.280000,renderingFPS=\d+\.\d{2}0000,droppedFrames=0,codec=sorenson)"
        R"(,encodedVideoBitrate=\d+k(,renderingVideoBitrate=\d+k)?,averageCPUUsage=0\.500000,averageMemoryUsage=2048\.000000)"
        R"(,width=\d+,height=\d+,hardwareDecode=no,render=Video,url=\r\n)");
    EXPECT_TRUE(std::regex_match(line, format)) << line;
    EXPECT_NE(line.find(",width=" + std::to_string(played.display.width) + ",height=" + std::to_string(played.display.height) + ","), std::string::npos)
        << line;
    played.core->close(false);
    EXPECT_EQ(played.link.statisticsLines.size(), 1u) << "the close cleared the frame-rate samples";

    // Fewer than 16 pictures measure no frame rate: no line.
    Player few(false);
    few.link.statisticsOn = true;
    few.play(file);
    ASSERT_TRUE(few.run(10));
    few.core->close(false);
    EXPECT_TRUE(few.link.statisticsLines.empty());
    // The log off: no line either.
    Player quiet(false);
    quiet.play(file);
    ASSERT_TRUE(quiet.run(40));
    quiet.core->close(false);
    EXPECT_TRUE(quiet.link.statisticsLines.empty());
}

TEST(NetStreamPlaying, ACodecChangeIsAdoptedInPlaceOrRebuilt)
{
    // H.263-style pictures, then screen video: the host lists both codecs,
    // so the change goes in place (a format-change sample) and every tag
    // after it is taken. (Screen video composes into bitmap surfaces, which
    // a stream without a surface factory does not have: its pictures do
    // not show.)
    std::vector<FileTag> tags = test::encodedVideoTags("codec-change-h263", 6);
    const std::vector<FileTag> screen = test::encodedVideoTags("codec-change-screen", 6, "64x48", 240, "flashsv");
    tags.insert(tags.end(), screen.begin(), screen.end());
    Player changing(false);
    changing.play(test::writeKmxFile(tags, 1));
    ASSERT_TRUE(changing.run(6));
    changing.step(8);
    EXPECT_EQ(changing.core->playing().deliveredCodec(), 3);
    EXPECT_EQ(changing.core->playing().rebuilds(), 0);
    EXPECT_NE(changing.core->playing().setUp().component(), nullptr);
    EXPECT_EQ(changing.core->playbackBuffer().trackCount(KmxTag::kVideoTrack), 0u);
    Player single(false);
    single.play(test::writeKmxFile(test::encodedVideoTags("codec-change-h263", 6), 1));
    ASSERT_TRUE(single.run(6));
    EXPECT_EQ(Shown(changing.display.shown.begin(), changing.display.shown.begin() + 6), single.display.shown);

    // Then an AVC configuration, which the host does not list: decoding is
    // rebuilt from that tag, and the software path refuses AVC.
    std::vector<FileTag> withAvc = test::encodedVideoTags("codec-change-avc", 4);
    withAvc.push_back({9, 160, 0, {0x17, 0, 0, 0, 0, 1, 0x42, 0, 0x1E, 0xFF, 0xE1, 0, 0}});
    Player rebuilt(false);
    rebuilt.play(test::writeKmxFile(withAvc, 1));
    ASSERT_TRUE(rebuilt.run(4));
    rebuilt.step(4);
    EXPECT_EQ(rebuilt.core->playing().rebuilds(), 1);
    EXPECT_EQ(rebuilt.core->playing().setUp().component(), nullptr);
    const std::vector<std::string>& codes = rebuilt.core->codes;
    EXPECT_NE(std::find(codes.begin(), codes.end(), "NetStream.Play.Failed"), codes.end());
    EXPECT_EQ(rebuilt.display.shown.size(), 4u) << "the H.263 pictures before the change";
}

// 3000 ms of pictures appended at once with a buffer time of 500 and a
// maximum buffer of 1000: the clock runs 1 ms fast every 16 ms while the
// excess over the maximum is more than twice the spare 500, slower below
// that, and not at all once less than the maximum is buffered.
TEST(NetStreamPlaying, AStreamWithoutAudioPastItsMaximumBufferCatchesUp)
{
    Player p(false);
    p.core->setBufferTime(500);
    p.core->setBufferTimeMax(1000);
    p.play(test::writeKmxFile(test::encodedVideoTags("catch-up", 75), 1));
    ASSERT_TRUE(p.run(1));
    const uint32_t started = p.link.now - 40;
    struct Step {
        uint32_t length;   // buffered before the step
        int64_t ahead;     // ms the stream's time is ahead of the player's since the first picture
    };
    std::vector<Step> steps;
    for (int i = 0; i < 150; ++i) {
        const uint32_t length = p.core->bufferLength();
        p.link.now += 16;
        p.core->stepPlaying();
        steps.push_back({length, std::llround(p.core->playState().streamTime * 1000.0) - int64_t(p.link.now - started)});
    }
    int fast = 0, slow = 0, none = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
        const int64_t gained = steps[i].ahead - steps[i - 1].ahead;
        if (steps[i].length > 2000) {
            EXPECT_EQ(gained, 1) << "step " << i << " with " << steps[i].length << " ms buffered";
            ++fast;
        } else if (steps[i].length > 1000) {
            EXPECT_LE(gained, 1) << "step " << i;
            slow += gained == 0;
        } else if (steps[i].length < 1000 && steps[i - 1].length < 1000) {
            EXPECT_EQ(gained, 0) << "step " << i;
            ++none;
        }
    }
    EXPECT_GT(fast, 20);
    EXPECT_GT(slow, 0);
    EXPECT_GT(none, 0);
}

TEST(NetStreamPlaying, AStreamThatGoesFirstTellsItsDisplay)
{
    legacy::ScriptHeap heap;
    test::Link link {heap};
    link.toNull = true;
    Display display;
    {
        NetStreamCore core(heap, link);
        core.playing().attachDisplay(&display);
        core.detach();
    }
    EXPECT_TRUE(display.gone);
}

} // namespace
} // namespace media::stream
