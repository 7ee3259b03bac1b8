// The Video node's software frame sources. H.263-style: every picture of
// clips ffmpeg encodes decodes to ffmpeg's own planes, the node's bitmap is
// sized and converted, a picture much larger than the stage goes the scaled
// way without a GPU context, a picture too large to show drops the decoder.
// Screen video: clips painted as ffmpeg decodes them, short and refused
// packets, the key-frame test and the codec ids, decodeOnly.

#include "gc/heap/GCHeap.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "player/video/sources/ScreenVideoSource.h"
#include "player/video/sources/SorensonVideoSource.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/video/decoder/VideoTestStreams.h"
#include "tests/player/video/sources/TestVideoNode.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Node = TestVideoNode;

// Gives back the reference the test got from new when the scope ends, so a fatal assertion that
// returns early still releases the source. Build it in place and don't copy it: each copy would
// release the source again.
template <typename Source> struct Released {
    explicit Released(Source* s) : source(s) { }
    ~Released() { source->release(); }
    Source* operator->() const { return source; }
    Source* source;
};

// The empty braces are the end-of-stream iterator, so everything is read. A path that can't be
// opened gives empty bytes, which the callers' size checks then report.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Encodes lavfi 'source' with 'codec' into an flv clip; its packets and
// ffmpeg's decode of it as raw frames of 'pixelFormat'.
struct Clip {
    std::vector<Packet> packets;
    // Frames lie back to back with no headers, so picture i starts at i times the frame size and
    // belongs to packet i.
    Bytes decoded;
};

// A stream message of a packet: the frame type (1 key, 2 inter) over the
// codec id, then the packet.
Bytes message(const Packet& packet, uint8_t codecId)
{
    // For codec id 2 a key packet starts with 0x12 and an inter one with 0x22; for codec id 3 the
    // bytes are 0x13 and 0x23.
    Bytes bytes = { uint8_t((packet.key ? 0x10 : 0x20) | codecId) };
    bytes.insert(bytes.end(), packet.bytes.begin(), packet.bytes.end());
    return bytes;
}

// Runs three tools in turn: ffmpeg encodes the clip, ffprobe lists its packets, and ffmpeg decodes
// the same file for reference. Failures are reported with EXPECT because gtest's ASSERT macros
// need a function returning void. The function therefore carries on after a failed tool, and
// callers must check the packet count before indexing.
Clip encodeClip(const std::string& name, const std::string& source, const std::string& codec, int frames,
                const std::vector<std::string>& options, const std::string& pixelFormat)
{
    Clip clip;
    const std::string flv = qx::test::temporaryPath(name + ".flv");
    const std::string raw = qx::test::temporaryPath(name + ".raw");
    std::vector<std::string> encode = { "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                        source, "-frames:v", std::to_string(frames), "-c:v", codec };
    // ffmpeg applies options to the next file named, so the codec's options have to come before
    // the output path.
    encode.insert(encode.end(), options.begin(), options.end());
    encode.insert(encode.end(), { "-y", flv });
    const qx::test::ToolRun made = qx::test::runTool(encode);
    EXPECT_TRUE(made.succeeded()) << made.output;
    const qx::test::ToolRun probe = qx::test::runTool(
        { "ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=flags,data", "-show_data", flv });
    EXPECT_TRUE(probe.succeeded()) << probe.output;
    clip.packets = readPackets(probe.output);
    const qx::test::ToolRun decode = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i",
                                                         flv, "-f", "rawvideo", "-pix_fmt", pixelFormat, "-y", raw });
    EXPECT_TRUE(decode.succeeded()) << decode.output;
    clip.decoded = readFile(raw);
    std::remove(flv.c_str());
    std::remove(raw.c_str());
    return clip;
}

// One source takes a whole clip in order, because an inter picture builds on the one decoded
// before it. Each size gets a fresh source and node, which lets the counts at the end start from
// zero.
TEST(SorensonVideoSource, DecodesEveryPictureOfEncodedClipsToFfmpegsPlanes)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    for (const char* size : { "176x144", "64x48", "400x300" }) {
        SCOPED_TRACE(size);
        int32_t w = 0, h = 0;
        ASSERT_EQ(std::sscanf(size, "%dx%d", &w, &h), 2);
        const Clip clip = encodeClip(std::string("h263_") + size, std::string("testsrc=size=") + size + ":rate=25",
                                     "flv", 12, { "-g", "4" }, "yuv420p");
        ASSERT_EQ(clip.packets.size(), 12u);
        // In yuv420p the two chroma planes are a quarter of the luma plane each, so 176 x 144
        // takes 25344 * 3 / 2 = 38016 bytes.
        const size_t frameBytes = size_t(w) * h * 3 / 2;
        ASSERT_EQ(clip.decoded.size(), frameBytes * 12);

        Released<SorensonVideoSource> source(new SorensonVideoSource(*player));
        Node node;
        for (size_t i = 0; i < clip.packets.size(); ++i) {
            const Bytes& packet = clip.packets[i].bytes;
            const Bytes tag = message(clip.packets[i], 2);
            // This key test reads the bare packet, while decodeMessage takes the message with its
            // leading byte. The screen source's isKeyFrame is given the whole message instead.
            EXPECT_EQ(source->isKeyFrame(packet.data(), packet.size()), clip.packets[i].key) << i;
            ASSERT_TRUE(source->decodeMessage(&node, tag.data(), tag.size(), true, false)) << i;
            const VideoYuvPlanes* planes = source->decodedPlanes();
            ASSERT_NE(planes, nullptr);
            ASSERT_EQ(planes->width, w);
            ASSERT_EQ(planes->height, h);
            const uint8_t* expected = clip.decoded.data() + frameBytes * i;
            // Luma first, then the two chroma planes at half size. The halves are exact because
            // every size in the list is even.
            const int32_t sides[3][2] = { { w, h }, { w / 2, h / 2 }, { w / 2, h / 2 } };
            // The decoder's agreement with ffmpeg's: intra pictures within 1,
            // every picture above 50 dB.
            int worstPlane = 0;
            double squares = 0;
            for (int p = 0; p < 3; ++p) {
                for (int32_t row = 0; row < sides[p][1]; ++row)
                    for (int32_t x = 0; x < sides[p][0]; ++x) {
                        // The decoder's rows are a stride apart, but ffmpeg's raw rows are packed
                        // at the plane's width, so the two sides need separate offsets.
                        const int d = int(planes->planes[p][int64_t(row) * planes->strides[p] + x])
                            - int(expected[size_t(row) * sides[p][0] + x]);
                        worstPlane = std::max(worstPlane, std::abs(d));
                        squares += double(d) * d;
                    }
                expected += size_t(sides[p][0]) * sides[p][1];
            }
            // Taken over all three planes together. Identical pictures would divide by zero, so
            // they count as 99. At 176 x 144 the 50 dB bound allows a sum of squares just under
            // 65025 * 38016 / 100000, about 24720, or a mean square of 0.65 a sample.
            const double psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(frameBytes) / squares);
            EXPECT_GT(psnr, 50.0) << "picture " << i;
            // Inter pictures are held only to the overall bound, since small rounding differences
            // can add up from one prediction to the next.
            if (clip.packets[i].key) {
                EXPECT_LE(worstPlane, 1) << "intra picture " << i;
            }

            render::SBitmapCore& bitmap = node.bitmap();
            // The node's default stage is 220000 pixels, more than the largest clip's 120000, and
            // it has no GPU context. Each picture is therefore converted into the bitmap instead
            // of staying with the source.
            ASSERT_EQ(bitmap.format(), render::kBitmap32);
            ASSERT_EQ(bitmap.width(), w);
            ASSERT_EQ(bitmap.height(), h);
            // The picture converted into it by the decoder's converter: each
            // pixel as that converter gives it alone.
            bitmap.lockBits(false);
            const uint8_t* bits = bitmap.getBits();
            ASSERT_NE(bits, nullptr);
            size_t differing = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    uint32_t alone = 0;
                    // Reads the picture the decoder holds now, so the comparison must come before
                    // the next packet is decoded. All 32 bits are compared, the byte that is not a
                    // colour included.
                    media::video::yuvPixelToRgb32(*source->decoder(), x, y, &alone);
                    uint32_t got = 0;
                    std::memcpy(&got, bits + int64_t(y) * bitmap.rowBytes() + x * 4, 4);
                    differing += got != alone;
                }
            bitmap.unlockBits();
            EXPECT_EQ(differing, 0u) << "pixels, picture " << i;
        }
        EXPECT_EQ(source->decodedFrames(), 12);
        EXPECT_EQ(node.changes, 12);
    }
}

// Checks which way a picture takes to the node, then what the source refuses, and last what
// remains once its decoder is gone.
TEST(SorensonVideoSource, ScaledPathStageLimitAndRefusals)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    const Clip clip = encodeClip("h263_scaled", "testsrc=size=176x144:rate=25", "flv", 1, {}, "yuv420p");
    ASSERT_EQ(clip.packets.size(), 1u);
    const Bytes& picture176 = clip.packets[0].bytes;

    // 176 x 144 = 25344 pixels: more than a tenth past a stage of 23039, not
    // past one of 23040.
    struct Case {
        const char* name;
        int64_t stage;
        bool gpu;
        // The format the bitmap should end with: external when the source keeps the picture,
        // 32-bit when it was converted.
        int32_t format;
    } cases[] = {
        { "past the stage by more than a tenth", 23039, false, render::kBitmapExternal },
        { "exactly a tenth past", 23040, false, render::kBitmap32 },
        { "a GPU context draws it scaled whatever its size", 550 * 400, true, render::kBitmapExternal },
    };
    // The limit is stage * 1.1: 23040 gives exactly 25344, which the picture does not exceed, and
    // 23039 gives 25342.9, which it does.
    for (const Case& c : cases) {
        Released<SorensonVideoSource> source(new SorensonVideoSource(*player));
        // Declared after the source and so destroyed before it: a bitmap that names the source as
        // its external source goes first.
        Node node;
        node.stage = c.stage;
        node.gpu = c.gpu;
        ASSERT_TRUE(source->decodeFrameData(&node, picture176.data(), picture176.size())) << c.name;
        EXPECT_EQ(node.bitmap().format(), c.format) << c.name;
        // Comparing the two truths checks both directions: an external bitmap must name this very
        // source, and a converted one must not.
        EXPECT_EQ(node.bitmap().externalSource() == source.source, c.format == render::kBitmapExternal) << c.name;
        EXPECT_EQ(node.bitmap().width(), 176) << c.name;
    }

    Released<SorensonVideoSource> source(new SorensonVideoSource(*player));
    Node node;
    EXPECT_EQ(SorensonVideoSource::codecIdFor(false), 2);
    EXPECT_EQ(SorensonVideoSource::codecIdFor(true), -1);
    // 0x0F is 15, the largest first byte that is still refused; its upper four bits, where the
    // frame type belongs, are zero.
    const uint8_t lowByte[] = { 0x0F, 0, 0, 0x84 };
    EXPECT_FALSE(source->decodeMessage(&node, lowByte, sizeof lowByte, true, false)) << "first byte below 16";
    EXPECT_FALSE(source->decodeMessage(&node, nullptr, 0, true, false));
    const Bytes garbage = { 0x12, 0x34, 0x56, 0x78 };
    EXPECT_FALSE(source->decodeFrameData(&node, garbage.data(), garbage.size())) << "no start code";
    // None of the refusals above may count as a decoded frame.
    EXPECT_EQ(source->decodedFrames(), 0);

    // A picture of 40000 x 48 cannot be shown: the decoder goes, and with no
    // decoder every picture counts as a key frame.
    const Bytes huge = picture(1, kIntra, 40000, 48);
    EXPECT_FALSE(source->decodeFrameData(nullptr, huge.data(), huge.size()));
    EXPECT_FALSE(source->hasDecoder());
    // An inter picture makes the difference visible: while a decoder exists, the same question is
    // answered with false for one.
    const Bytes inter = picture(3, kInter);
    EXPECT_TRUE(source->isKeyFrame(inter.data(), inter.size()));
    // The loss is lasting. This picture decoded in every case above, yet the source makes no new
    // decoder for it, so playing on takes a new source.
    EXPECT_FALSE(source->decodeFrameData(&node, picture176.data(), picture176.size()));
}

// Others holding the codec's shared code tables: one taken and given back.
int32_t codeTableHolders()
{
    // Taking a reference first makes the count that release returns the number of other holders:
    // with one decoder alive it goes from 1 to 2 and back to 1. A failed acquire gives -1, which
    // can't be mistaken for no holders.
    if (!media::video::sorensonAcquireCodeTables())
        return -1;
    return media::video::sorensonReleaseCodeTables();
}

// Calls the listener directly with an old and a new status, so the reaction to an abort is tested
// without exhausting the heap.
TEST(SorensonVideoSource, AHeapAbortLetsTheSharedCodeTablesGoAndNoOtherStatusDoes)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(KKgc::GCHeap::instance(), nullptr);
    Released<SorensonVideoSource> source(new SorensonVideoSource(*player));
    EXPECT_TRUE(source->tableListener().listening()) << "registered with the player's heap";
    const int32_t held = codeTableHolders();
    // At least one, not exactly one, because the tables are shared and other decoders may hold
    // them too. Later checks compare with this starting count.
    ASSERT_GE(held, 1) << "the source's decoder holds the tables";
    using KKgc::MemoryStatus;
    for (MemoryStatus status : { MemoryStatus::FreeMemoryRequest, MemoryStatus::Normal, MemoryStatus::SoftLimit }) {
        source->tableListener().memoryStatusChange(MemoryStatus::Normal, status);
        EXPECT_EQ(codeTableHolders(), held) << int(status);
    }
    source->tableListener().memoryStatusChange(MemoryStatus::SoftLimit, MemoryStatus::Aborting);
    EXPECT_EQ(codeTableHolders(), 0) << "every reference let go";
}

// After the abort the decoder that held the tables refuses pictures, one
// made later builds them anew and decodes, and the old decoder's end does
// not take them from the new one.
TEST(SorensonVideoSource, AfterAHeapAbortTheOldDecoderRefusesAndANewOneKeepsItsTables)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    const Clip clip = encodeClip("h263_abort", "testsrc=size=176x144:rate=25", "flv", 2, {}, "yuv420p");
    ASSERT_EQ(clip.packets.size(), 2u);
    const Bytes& key = clip.packets[0].bytes;
    const Bytes& next = clip.packets[1].bytes;
    Node node;
    // A plain pointer, because this source has to be released in the middle of the test, while the
    // later one is still in use.
    auto* old = new SorensonVideoSource(*player);
    ASSERT_TRUE(old->decodeFrameData(&node, key.data(), key.size()));
    old->tableListener().memoryStatusChange(KKgc::MemoryStatus::SoftLimit, KKgc::MemoryStatus::Aborting);
    EXPECT_FALSE(old->decodeFrameData(&node, next.data(), next.size())) << "its tables are gone";
    EXPECT_EQ(old->decodedFrames(), 1);

    Released<SorensonVideoSource> later(new SorensonVideoSource(*player));
    EXPECT_TRUE(later->decodeFrameData(&node, key.data(), key.size()));
    // Counted while the old source is still alive. If its end gave back a reference it no longer
    // has, the count would drop below this, for instance from 1 to 0.
    const int32_t held = codeTableHolders();
    EXPECT_GE(held, 1);
    old->release();
    EXPECT_EQ(codeTableHolders(), held) << "the old decoder held none of the new tables";
    // The count alone would not show that the tables are still usable, so the later decoder goes
    // on to a second picture after the old one has gone.
    EXPECT_TRUE(later->decodeFrameData(&node, next.data(), next.size()));
    EXPECT_EQ(later->decodedFrames(), 2);
}

// The source and node are kept for all six packets, because a screen video inter packet carries
// only the blocks that changed and the rest must still be there from earlier ones.
TEST(ScreenVideoSource, PaintsEncodedClipsAsFfmpegDecodesThem)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    // Moving content over a still background, key frames every third.
    const int32_t w = 96, h = 80;
    const Clip clip = encodeClip("screen", "testsrc=size=96x80:rate=10", "flashsv", 6, { "-g", "3" }, "bgra");
    ASSERT_EQ(clip.packets.size(), 6u);
    ASSERT_EQ(clip.decoded.size(), size_t(w) * h * 4 * 6);
    Released<ScreenVideoSource> source(new ScreenVideoSource(*player));
    Node node;
    for (size_t i = 0; i < clip.packets.size(); ++i) {
        const Bytes packet = message(clip.packets[i], 3);
        EXPECT_EQ(ScreenVideoSource::isKeyFrame(packet.data(), packet.size()), clip.packets[i].key) << i;
        ASSERT_TRUE(source->decodeMessage(&node, packet.data(), packet.size(), false)) << i;
        render::SBitmapCore& bitmap = node.bitmap();
        ASSERT_EQ(bitmap.width(), w);
        ASSERT_EQ(bitmap.height(), h);
        bitmap.lockBits(false);
        // Counts rows, not pixels. Row 2 of picture 1 starts at (7680 + 2 * 96) * 4 = 31488 in the
        // reference, whose rows are packed, while the bitmap's are rowBytes apart.
        size_t differing = 0;
        for (int32_t y = 0; y < h; ++y)
            differing += std::memcmp(bitmap.getBits() + int64_t(y) * bitmap.rowBytes(),
                                     clip.decoded.data() + (size_t(w) * h * i + size_t(y) * w) * 4, size_t(w) * 4)
                != 0;
        bitmap.unlockBits();
        EXPECT_EQ(differing, 0u) << "rows differing from ffmpeg's decode, packet " << i;
    }
    EXPECT_EQ(source->decodedFrames(), 6);
}

TEST(ScreenVideoSource, RefusedPacketsKeyFramesCodecIdsAndDecodeOnly)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    const Clip clip = encodeClip("screen_small", "testsrc=size=32x32:rate=10", "flashsv", 2, {}, "bgra");
    ASSERT_EQ(clip.packets.size(), 2u);

    // The upper four bits of the first byte decide, for codec ids 3 and 6 alike, but only from
    // five bytes up: 0x13 with four bytes is no key frame, and neither is an empty message.
    struct KeyCase {
        Bytes bytes;
        bool key;
    } keys[] = {
        { { 0x13, 0, 0, 0, 0 }, true },
        { { 0x16, 1, 2, 3, 4, 5 }, true },
        { { 0x23, 0, 0, 0, 0 }, false },
        { { 0x13, 0, 0, 0 }, false },
        { {}, false },
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(ScreenVideoSource::isKeyFrame(k.bytes.data(), k.bytes.size()), k.key) << int(k.bytes.size());
    EXPECT_EQ(ScreenVideoSource::codecIdFor(0), 3);
    EXPECT_EQ(ScreenVideoSource::codecIdFor(1), 6);
    // Only 0 and 1 have a codec id; the values on either side of them give -1.
    EXPECT_EQ(ScreenVideoSource::codecIdFor(2), -1);
    EXPECT_EQ(ScreenVideoSource::codecIdFor(-1), -1);

    const Bytes first = message(clip.packets[0], 3), second = message(clip.packets[1], 3);
    Released<ScreenVideoSource> source(new ScreenVideoSource(*player));
    Node node;
    ASSERT_TRUE(source->decodeFrameData(&node, first.data(), first.size()));
    const int32_t columns = source->columns();
    render::SBitmapCore& bitmap = node.bitmap();
    // Copies the whole buffer under the lock, so that two moments can be compared after the bits
    // are unlocked. The bitmap is captured by reference, and each call sees its current state.
    auto pixels = [&] {
        bitmap.lockBits(false);
        Bytes copy(bitmap.getBits(), bitmap.getBits() + size_t(bitmap.rowBytes()) * bitmap.height());
        bitmap.unlockBits();
        return copy;
    };
    const Bytes painted = pixels();

    // Each refused message is the good second one with a single thing wrong, so the refusal can
    // only come from that. Six bytes end just after the four bytes of sizes that follow the
    // leading byte, too short to decode although isKeyFrame accepts five.
    Bytes six(second.begin(), second.begin() + 6);
    Bytes low = second;
    low[0] = 0x0F;
    Bytes zeroWidth = second;
    // These two bytes hold the block width in the top four bits and the picture width in the other
    // twelve, so clearing them makes the picture zero pixels wide.
    zeroWidth[1] = zeroWidth[2] = 0;
    for (const Bytes* refused : { &six, &low, &zeroWidth }) {
        EXPECT_FALSE(source->decodeMessage(&node, refused->data(), refused->size(), false));
        EXPECT_EQ(source->columns(), columns) << "the grid stays";
        EXPECT_EQ(pixels(), painted) << "nothing painted";
    }
    EXPECT_EQ(source->decodedFrames(), 1);

    // A fresh source decoding only: the grid is filled and the bitmap sized,
    // its pixels left as they were (zero).
    Released<ScreenVideoSource> quiet(new ScreenVideoSource(*player));
    // A node of its own, since the first one's bitmap already holds painted pixels.
    Node other;
    ASSERT_TRUE(quiet->decodeMessage(&other, first.data(), first.size(), true));
    EXPECT_EQ(other.bitmap().width(), 32);
    EXPECT_GT(quiet->columns(), 0);
    const Bytes untouched = [&] {
        other.bitmap().lockBits(false);
        Bytes copy(other.bitmap().getBits(), other.bitmap().getBits() + size_t(other.bitmap().rowBytes()) * 32);
        other.bitmap().unlockBits();
        return copy;
    }();
    EXPECT_EQ(untouched, Bytes(untouched.size(), 0));
    // Without this the zero check above would prove little, because a black picture would look the
    // same painted or not.
    EXPECT_NE(painted, Bytes(painted.size(), 0)) << "the painted picture is not black";
    // Decoding alone must not tell the node that anything changed, as no pixel did.
    EXPECT_EQ(other.changes, 0);
}

} // namespace
} // namespace coreplayer::test
