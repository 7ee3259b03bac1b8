// The frame-source base: the colour matrices and the software conversion
// against numpy, the same bytes with any number of workers, bottom-up rows,
// the activity gate and the player's active-video count, references, the
// copy cache, and the display update's size check with the renderState
// event it sends.

#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/PlatformCameraManager.h"
#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "player/video/decoder/VideoDecoderBase.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace coreplayer::test {
namespace {

// A YUV 4:2:0 frame with a pattern every value of each plane takes part in.
struct PatternFrame {
    // The initialisers run in declaration order, so u must stay declared before v, which takes its
    // size. Chroma planes are w / 2 by h / 2, so tests use even sizes.
    PatternFrame(int32_t w, int32_t h) : y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size())
    {
        planes.width = w;
        planes.height = h;
        // The numpy script in MatchesNumpyWithinOneForEachMatrixAndRange repeats these three
        // formulas; a change here must be made there too. For example, luma at row 1, x 40 is 280
        // + 13 = 293, which wraps to 37.
        for (int32_t row = 0; row < h; ++row)
            for (int32_t x = 0; x < w; ++x)
                y[size_t(row) * w + x] = uint8_t((x * 7 + row * 13) % 256);
        for (int32_t row = 0; row < h / 2; ++row)
            for (int32_t x = 0; x < w / 2; ++x) {
                u[size_t(row) * (w / 2) + x] = uint8_t((x * 11 + row * 5 + 40) % 256);
                v[size_t(row) * (w / 2) + x] = uint8_t((x * 3 + row * 17 + 90) % 256);
            }
        // These point into this object's own vectors, so a member-wise copy would still refer to
        // the buffers of the frame it was copied from.
        planes.planes[0] = y.data();
        planes.planes[1] = u.data();
        planes.planes[2] = v.data();
        planes.strides[0] = w;
        planes.strides[1] = planes.strides[2] = w / 2;
    }
    std::vector<uint8_t> y, u, v;
    VideoYuvPlanes planes;
};

// The decoder-specific part: one frame, decoded once per call.
class PatternSource final : public VideoDecoderBase {
public:
    // Tests create sources with new and end them with release(): construction leaves one
    // reference, and dropping the last one runs the destructor.
    PatternSource(CorePlayer& player, int32_t w, int32_t h) : VideoDecoderBase(player, 2), m_frame(w, h) { }
    // Ignores the data, so tests can pass a null pointer and length 0. The counter shows whether a
    // gateDecode() call really reached the decoder or was answered from the gate's state alone.
    bool decodeFrame(const uint8_t*, size_t) override
    {
        ++decodes;
        return decodeSucceeds;
    }
    // Null stands for "no frame yet": present() then takes the display to 0 x 0 and
    // presentDecoded() delivers nothing.
    const VideoYuvPlanes* decodedPlanes() override { return hasFrame ? &m_frame.planes : nullptr; }
    // This text comes back as the second half of a renderState event when the root movie is
    // trusted.
    bool describe(std::string& out) const override
    {
        out = "Software,Sorenson,Sorenson,,";
        return true;
    }
    VideoYuvPlanes& planes() { return m_frame.planes; }
    int decodes = 0;
    bool decodeSucceeds = true;
    bool hasFrame = true;

private:
    PatternFrame m_frame;
};

// A video node: a real bitmap and what the node's owner is told.
class Node final : public VideoNode {
public:
    render::SBitmapCore& bitmap() override { return m_bitmap; }
    bool isVideoCharacter() const override { return video; }
    SoftwareVideoPlane* stageVideoPlane() override { return plane; }
    DecodedFrameTarget* stageVideoFrameTarget() override { return target; }
    bool rotatedOrSkewed() const override { return rotated; }
    int64_t stageArea() const override { return stage; }
    void markChanged() override { ++changes; }
    void freeCache() override { ++cacheFrees; }
    bool rootMovieTrusted() const override { return trusted; }
    // Joins both arguments into one string, with a missing codecInfo written as the word "null",
    // so a test can tell "not given" from an empty text: "software|null" against "software|".
    void dispatchRenderState(const char* status, const std::string* codecInfo) override
    {
        events.push_back(std::string(status) + "|" + (codecInfo ? *codecInfo : std::string("null")));
    }
    bool video = true;
    bool rotated = false;
    bool trusted = false;
    int64_t stage = 550 * 400;
    SoftwareVideoPlane* plane = nullptr;
    DecodedFrameTarget* target = nullptr;
    int changes = 0, cacheFrees = 0;
    std::vector<std::string> events;

private:
    render::SBitmapCore m_bitmap;
};

// numpy's answer to a script given on standard input, one number a word.
std::vector<double> numpy(const std::string& script)
{
    // mkstemp() overwrites the X characters in place, so it needs this string's own writable
    // storage, and pathText then holds the real name for the command and for unlink().
    std::string pathText = qx::test::temporaryPath("cam166-numpy-XXXXXX");
    char* path = pathText.data();
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    fputs(script.c_str(), file);
    // Closing flushes the buffered script to disk, which must happen before the interpreter opens
    // it; it also closes fd.
    fclose(file);
    FILE* pipe = qx::test::openToolOutput((std::string("/usr/bin/python3 ") + path).c_str(), "r");
    std::vector<double> out;
    std::string text;
    char buffer[4096];
    while (pipe && !feof(pipe)) {
        size_t n = fread(buffer, 1, sizeof buffer, pipe);
        text.append(buffer, n);
    }
    // A pipe that never opened counts as -1 and fails like a non-zero exit status. The text read
    // so far is added to the failure message.
    EXPECT_EQ(pipe ? qx::test::closeToolOutput(pipe) : -1, 0) << text;
    unlink(path);
    std::istringstream words(text);
    // Reading stops at the first word that isn't a number, so a broken script gives a short list
    // rather than an error. That is why callers assert the size before they index the result.
    for (double d; words >> d;)
        out.push_back(d);
    return out;
}

TEST(VideoColourMatrix, MatchesNumpyFromTheConstants)
{
    // The matrix as the constants define it, in numpy's single precision.
    const std::string script = R"(
import numpy as np
pairs = {0: (0.299, 0.114), 1: (0.2126, 0.0722)}
prim = {0: [[0.4306, 0.3415, 0.1783], [0.222, 0.7066, 0.0713], [0.0202, 0.1296, 0.9391]],
        1: [[0.4125, 0.3576, 0.1804], [0.2127, 0.7152, 0.0722], [0.0193, 0.1192, 0.9503]]}
final = np.array([[3.2405, -1.5371, -0.4985], [-0.9683, 1.876, 0.0416], [0.0556, -0.204, 1.0572]], dtype=np.float32)
for t in (0, 1):
    for full in (False, True):
        kr, kb = pairs[t]
        kg = 1 - kr - kb
        y = 1.0 if full else 1.1643835
        c = 1.0 if full else 255 / 224
        m = np.array([[y, c * (2 - 2 * kb), 0], [y, -kb * c * (2 - 2 * kb) / kg, -kr * c * (2 - 2 * kr) / kg],
                      [y, 0, c * (2 - 2 * kr)]], dtype=np.float32)
        m = (m @ np.array(prim[t], dtype=np.float32)) @ final
        print(' '.join(repr(float(v)) for v in m.flatten()))
)";
    std::vector<double> want = numpy(script);
    // Two types, two ranges and nine entries each: 2 * 2 * 9 = 36.
    ASSERT_EQ(want.size(), 36u);
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 16, 16);
    // Runs on through all four matrices, so the loops below must nest as the script's do: type
    // outside, then video range before full range.
    size_t at = 0;
    for (int32_t type : { 0, 1 })
        for (bool full : { false, true }) {
            source->setColourMatrix(type, full);
            for (int i = 0; i < 9; ++i, ++at)
                EXPECT_NEAR(source->colourMatrix()[i], want[at], 1e-5) << type << " " << full << " entry " << i;
            EXPECT_EQ(source->lumaOffset(), full ? 0 : 16);
            // The type sits in the low bits and full range adds 16, so type 1 gives 1 in video
            // range and 17 in full range.
            VideoColourMatrix plane = source->planeColour();
            EXPECT_EQ(plane.typeAndRange, type | (full ? 16 : 0));
            EXPECT_EQ(plane.lumaOffset, full ? 0 : 16);
        }
    // Types outside 0-3 skip the primaries step and tell planes type 0.
    source->setColourMatrix(7, true);
    EXPECT_EQ(source->planeColour().typeAndRange, 16);
    float direct[9];
    // Compared byte for byte, without the tolerance numpy's answers need: the source has to hold
    // exactly what this function returns for the same arguments.
    media::video::displayColourMatrix(7, true, direct);
    EXPECT_EQ(memcmp(direct, source->colourMatrix(), sizeof direct), 0);
    source->release();
}

TEST(VideoFrameConversion, MatchesNumpyWithinOneForEachMatrixAndRange)
{
    // The script fixes the same 64 x 32 on its own, so both places must change together. It
    // repeats each chroma sample over a 2 x 2 block of pixels through xs // 2 and ys // 2.
    const int32_t w = 64, h = 32;
    const std::string script = R"(
import numpy as np
w, h = 64, 32
ys, xs = np.mgrid[0:h, 0:w]
Y = ((xs * 7 + ys * 13) % 256).astype(np.float64)
U = (((xs // 2) * 11 + (ys // 2) * 5 + 40) % 256).astype(np.float64)
V = (((xs // 2) * 3 + (ys // 2) * 17 + 90) % 256).astype(np.float64)
for kr, kb in ((0.299, 0.114), (0.2126, 0.0722)):
    for full in (False, True):
        kg = 1 - kr - kb
        yy = (Y - (0 if full else 16)) * (1.0 if full else 1.1643835)
        c = 1.0 if full else 255 / 224
        u, v = (U - 128) * c, (V - 128) * c
        r = yy + (2 - 2 * kr) * v
        g = yy - (2 * kb * (1 - kb) / kg) * u - (2 * kr * (1 - kr) / kg) * v
        b = yy + (2 - 2 * kb) * u
        for plane in (b, g, r):
            print(' '.join(str(int(x)) for x in np.clip(np.rint(plane), 0, 255).flatten()))
)";
    std::vector<double> want = numpy(script);
    // Four matrix and range pairs, three channels and 64 * 32 pixels: 24576 numbers.
    ASSERT_EQ(want.size(), size_t(4 * 3 * w * h));
    PlayerFixture fixture(ConfigFiles {}, true);
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, w, h);
    Node node;
    // Counts whole channel planes across the four pairs. The script prints blue, green, red,
    // matching bytes 0, 1 and 2 of a pixel, so block 4 is the green plane of type 0 in full range.
    size_t block = 0;
    for (int32_t type : { 0, 1 })
        for (bool full : { false, true }) {
            source->setColourMatrix(type, full);
            // The node is reused for each pair, so every present() has to convert again into a
            // bitmap that already has the right size.
            source->present(node);
            render::SBitmapCore& bitmap = node.bitmap();
            // Asserted rather than expected, because the loops below read raw memory on the
            // strength of this format and width.
            ASSERT_EQ(bitmap.format(), render::kBitmap32);
            ASSERT_EQ(bitmap.width(), w);
            bitmap.lockBits(false);
            const uint8_t* bits = bitmap.getBits();
            // Keeps only the largest difference, so a wrong matrix gives one message instead of
            // thousands. One step is allowed for rounding.
            int32_t worst = 0;
            for (int channel = 0; channel < 3; ++channel, ++block)
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        // Rows are found through rowBytes() rather than w * 4, so padding at the
                        // end of a row would do no harm.
                        int32_t got = bits[size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4 + size_t(channel)];
                        int32_t expected = int32_t(want[block * size_t(w * h) + size_t(y * w + x)]);
                        worst = std::max(worst, std::abs(got - expected));
                    }
            bitmap.unlockBits();
            EXPECT_LE(worst, 1) << "type " << type << (full ? " full" : " video") << " range";
        }
    source->release();
}

std::vector<uint8_t> convertWith(const VideoYuvPlanes& frame, const render::YuvTable& table,
                                 platform::BackgroundThreadManager* workers, int32_t& used)
{
    // Rows are packed without padding, so two results can be compared as whole vectors. The return
    // value of convertVideoFrame() goes to used: how many workers took part, 0 when the calling
    // thread did it all.
    std::vector<uint8_t> out(size_t(frame.width) * size_t(frame.height) * 4, 0);
    used = convertVideoFrame(out.data(), frame.width * 4, frame, table, workers);
    return out;
}

TEST(VideoFrameConversion, TheSameBytesWithWorkersOffAndWithOneThreeOrSevenWorkers)
{
    // 480 rows is the smallest height that is shared out, so this frame sits right on the limit.
    PatternFrame frame(640, 480);
    render::YuvConverter converter(render::YuvMatrixKind::Bt709, false);
    int32_t used = -1;
    std::vector<uint8_t> alone = convertWith(frame.planes, converter.table(), nullptr, used);
    EXPECT_EQ(used, 0);
    // Declared ahead of the pools that refer to it, so it is destroyed after them.
    base::SpinLock lock;
    for (int32_t workers : { 1, 3, 7 }) {
        // A pool keeps its last worker back: one more processor than workers.
        platform::BackgroundThreadManager pool(lock, workers + 1);
        std::vector<uint8_t> banded = convertWith(frame.planes, converter.table(), &pool, used);
        EXPECT_EQ(used, workers);
        EXPECT_TRUE(banded == alone) << workers << " workers";
    }
    // Below 480 rows the calling thread converts alone.
    PatternFrame small(320, 240);
    // Eight processors leave seven workers free, so the height of 240 rows is the only reason for
    // the 0 expected below.
    platform::BackgroundThreadManager pool(lock, 8);
    convertWith(small.planes, converter.table(), &pool, used);
    EXPECT_EQ(used, 0);
}

TEST(VideoFrameConversion, ANonPositiveStrideWritesBottomUp)
{
    PatternFrame frame(32, 8);
    render::YuvConverter converter(render::YuvMatrixKind::Bt601, false);
    int32_t used = 0;
    std::vector<uint8_t> topDown = convertWith(frame.planes, converter.table(), nullptr, used);
    // A stride of 0 has to act like the negative packed stride: both must give the same flipped
    // picture.
    for (int32_t stride : { -32 * 4, 0 }) {
        std::vector<uint8_t> bottomUp(topDown.size(), 0);
        convertVideoFrame(bottomUp.data(), stride, frame.planes, converter.table(), nullptr);
        // The pointer passed is the start of the buffer even when writing bottom-up, not the start
        // of its last row. Picture row 0 therefore lands at byte 7 * 128 = 896 and row 7 at byte
        // 0.
        for (int32_t row = 0; row < 8; ++row)
            EXPECT_EQ(memcmp(bottomUp.data() + size_t(7 - row) * 128, topDown.data() + size_t(row) * 128, 128), 0)
                << "stride " << stride << " row " << row;
    }
    // Part of the rows only: the others stay untouched.
    std::vector<uint8_t> part(topDown.size(), 0);
    // The last two arguments are picture rows, the end not included: rows 2 and 3 are converted
    // and land in buffer rows 5 and 4.
    yuvaRowsToRgbStrided(part.data(), -128, frame.planes, converter.table(), 2, 4);
    for (int32_t row = 0; row < 8; ++row) {
        bool converted = row >= 2 && row < 4;
        std::vector<uint8_t> zero(128, 0);
        const uint8_t* want = converted ? topDown.data() + size_t(row) * 128 : zero.data();
        EXPECT_EQ(memcmp(part.data() + size_t(7 - row) * 128, want, 128), 0) << row;
    }
}

TEST(VideoDecoderBase, TheGateCountsTheSourceAsAnActiveVideo)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    using G = VideoDecoderBase::GateState;
    // One request and what must hold after it. In the notes on the table, r is the request the two
    // flags make: active without stopped is 1, active with stopped is 0, and inactive is 2
    // whatever stopped says. Decoded and Counted both count the source; only Uncounted takes it
    // off the player's number.
    struct Step {
        bool active, stopped;
        G state;
        int32_t count;
    };
    // Construction: state 1, counted.
    const Step steps[] = {
        { true, false, G::Decoded, 1 },    // r 1 from a counted state: nothing
        { false, false, G::Uncounted, 0 }, // r 2: uncounted
        { false, true, G::Uncounted, 0 },  // r 2 again
        { true, true, G::Counted, 1 },     // r 0 counts again
        { true, false, G::Counted, 1 },    // counted: r 1 does nothing
        { false, false, G::Uncounted, 0 },
        { true, false, G::Decoded, 1 },    // r 1 from state 2
    };
    auto* source = new PatternSource(*player, 16, 16);
    EXPECT_EQ(source->gateState(), G::Decoded);
    EXPECT_EQ(player->activeVideoCount(), 1);
    // The order of the steps matters, as each one starts from the state the last one left. Request
    // 1, for instance, leads to Decoded from Uncounted but changes nothing from Counted.
    for (const Step& s : steps) {
        source->gateRequest(s.active, s.stopped);
        EXPECT_EQ(source->gateState(), s.state) << s.active << s.stopped;
        EXPECT_EQ(player->activeVideoCount(), s.count);
    }
    // Deferred: the last request waits for the deferral's end.
    source->setGateDeferred(true);
    // If both requests were replayed in turn, the first would uncount the source and the second
    // would leave it in Counted. Still being in Decoded at the end shows that only the last one is
    // applied.
    source->gateRequest(false, false);
    source->gateRequest(true, true);
    EXPECT_EQ(source->gateState(), G::Decoded);
    source->setGateDeferred(false);
    EXPECT_EQ(source->gateState(), G::Decoded);   // r 0 from a counted state: nothing
    source->gateRequest(false, false);
    EXPECT_EQ(player->activeVideoCount(), 0);
    // A second source counts on its own; the destructor uncounts.
    auto* other = new PatternSource(*player, 16, 16);
    EXPECT_EQ(player->activeVideoCount(), 1);
    // This one is counted when released, so its destructor takes the number from 1 to 0. The first
    // source is already uncounted, and its release below must not take the number under 0.
    other->release();
    EXPECT_EQ(player->activeVideoCount(), 0);
    source->release();
    EXPECT_EQ(player->activeVideoCount(), 0);
}

TEST(VideoDecoderBase, DrawTimeDecodingFollowsTheGate)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 16, 16);
    // State 1 (decoded): nothing to decode.
    EXPECT_EQ(source->gateDecode(nullptr, 0), 1);
    // The 1 above therefore means "nothing stands in the way of drawing", not "a frame was
    // decoded".
    EXPECT_EQ(source->decodes, 0);
    // State 0: decodes, and on success moves to 1.
    source->gateRequest(false, false);
    // Two requests are needed to reach Counted: request 0 does nothing from a counted state, so
    // the source has to be uncounted first.
    source->gateRequest(true, true);
    source->decodeSucceeds = false;
    // A failed decode returns 0 and leaves the state alone, so the next call tries again. Both
    // tries reach decodeFrame(), hence the count of 2 below.
    EXPECT_EQ(source->gateDecode(nullptr, 0), 0);
    EXPECT_EQ(source->gateState(), VideoDecoderBase::GateState::Counted);
    source->decodeSucceeds = true;
    EXPECT_EQ(source->gateDecode(nullptr, 0), 1);
    EXPECT_EQ(source->gateState(), VideoDecoderBase::GateState::Decoded);
    EXPECT_EQ(source->decodes, 2);
    // Re-armed: decodes only while the player scrubs.
    source->gateRequest(false, false);
    // Rearmed is entered here from Uncounted. Without scrubbing, gateDecode() answers 1 and leaves
    // the decoder alone; with scrubbing it decodes, which the counter's step from 2 to 3 shows.
    source->gateRearm(true);
    EXPECT_EQ(source->gateState(), VideoDecoderBase::GateState::Rearmed);
    EXPECT_EQ(source->gateDecode(nullptr, 0), 1);
    EXPECT_EQ(source->decodes, 2);
    player->setScrubbing(true);
    EXPECT_EQ(source->gateDecode(nullptr, 0), 1);
    EXPECT_EQ(source->decodes, 3);
    player->setScrubbing(false);
    source->release();
}

TEST(VideoDecoderBase, ReferencesAndTheCopyCache)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 16, 16);
    // addRef() and retain() raise the same count, and release() undoes either: 1 + 2 = 3, then
    // back to 1 with the source still alive and counted.
    source->addRef();
    source->retain();
    EXPECT_EQ(source->refCount(), 3);
    source->release();
    source->release();
    EXPECT_EQ(source->refCount(), 1);
    EXPECT_EQ(player->activeVideoCount(), 1);

    // The arguments are a length and an index, and each index has a buffer of its own. It is
    // replaced only when a request is larger than what it holds, so 80 after 100 returns the same
    // pointer.
    uint8_t* first = source->getCopyBuffer(100, 3);
    EXPECT_EQ(source->getCopyBuffer(80, 3), first);   // big enough: kept
    struct Case {
        int32_t frameId;
        size_t size;
        bool stale;
    };
    // copyIsStale() also records what it is asked about, so the rows depend on their order. Size
    // 120 is stale once because 100 was recorded, then cached because 120 now is.
    const Case cases[] = {
        { 7, 100, true },    // new frame
        { 7, 100, false },   // cached
        { 7, 60, false },    // smaller: still cached
        { 7, 120, true },    // larger: stale, and recorded
        { 7, 120, false },
        { 8, 10, true },     // another frame
        { -1, 0, true },     // no frame id: always stale
        { -1, 0, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(source->copyIsStale(c.frameId, c.size, 3), c.stale) << c.frameId << " " << c.size;
    // Another index keeps its own entry; a larger length makes a new buffer
    // whose entry holds no frame.
    EXPECT_TRUE(source->copyIsStale(8, 10, 3));
    // Frame 8 was stale at index 3 just above because the requests without a frame id had replaced
    // its entry. Asking at index 4 must not disturb index 3, which the next line checks.
    EXPECT_TRUE(source->copyIsStale(8, 10, 4));
    EXPECT_FALSE(source->copyIsStale(8, 10, 3));
    // 4096 is more than the 100 bytes held at index 3, so the buffer is replaced and the record of
    // frame 8 goes with it; otherwise a caller would take the new buffer's contents for that
    // frame.
    source->getCopyBuffer(4096, 3);
    EXPECT_TRUE(source->copyIsStale(8, 10, 3));
    source->release();
    EXPECT_EQ(player->activeVideoCount(), 0);
}

TEST(VideoDecoderBase, UpdateDisplayRefusesSizesThePlayerRefusesForAnyBitmap)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->rootMovie().version = 10;   // bitmaps below 8192 a side and 2^24 pixels
    auto* source = new PatternSource(*player, 16, 16);
    struct Case {
        int32_t w, h;
        bool shown;
    };
    // The rows test the side and the area limits apart. 8191 x 16 passes and 8192 x 16 fails on
    // the side alone, while 5000 x 4000 has legal sides but 20,000,000 pixels against 16,777,216.
    // 32766 x 32766 at four bytes a pixel comes to 4,294,443,024 bytes, just under 2^32, so a
    // 32-bit byte count would not overflow and catch it.
    const Case cases[] = {
        { 640, 480, true },
        { 32767, 16, false },
        { 16, 32767, false },
        { 32766, 32766, false },   // 4 GiB: refused by the player's check
        { 5000, 4000, false },     // 80 MB but over 2^24 pixels
        { 8192, 16, false },
        { 8191, 16, true },
    };
    for (const Case& c : cases) {
        Node node;
        // Each node first gets a good bitmap, so a refusal has to take away bits that exist.
        // Starting from an empty node, doing nothing at all would pass as well.
        source->updateDisplay(node, 640, 480, false, false, render::kBitmap32);
        ASSERT_TRUE(node.bitmap().hasBits());
        source->updateDisplay(node, c.w, c.h, false, false, render::kBitmap32);
        EXPECT_EQ(node.bitmap().hasBits(), c.shown) << c.w << "x" << c.h;
        if (c.shown) {
            EXPECT_EQ(node.bitmap().width(), c.w);
            EXPECT_EQ(node.bitmap().height(), c.h);
        }
    }
    source->release();
}

TEST(VideoDecoderBase, PresentConvertsIntoTheNodeAndSendsRenderStateOnRebuilds)
{
    PlayerFixture fixture(ConfigFiles {}, true);
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 32, 16);
    Node node;
    // The first present() has to build the bitmap, and that rebuild sends the event. The root
    // movie isn't trusted here, so the codec information is withheld and arrives as null.
    source->present(node);
    EXPECT_EQ(node.events, std::vector<std::string>({ "software|null" }));
    EXPECT_FALSE(source->renderStatePending());
    ASSERT_EQ(node.bitmap().width(), 32);
    // The node's bits are the conversion of the frame.
    std::vector<uint8_t> want(32 * 16 * 4);
    // No colour matrix was set on the source, so this also pins its default: Bt601 in video range.
    render::YuvConverter converter(render::YuvMatrixKind::Bt601, false);
    convertVideoFrame(want.data(), 128, source->planes(), converter.table(), nullptr);
    node.bitmap().lockBits(false);
    // One compare over the whole picture works only while the bitmap's rows are packed, 32 * 4 =
    // 128 bytes each.
    EXPECT_EQ(memcmp(node.bitmap().getBits(), want.data(), want.size()), 0);
    node.bitmap().unlockBits();
    // The same size again: no rebuild, no event.
    source->present(node);
    EXPECT_EQ(node.events.size(), 1u);
    // A trusted root movie gets the codec information; a size change rebuilds.
    node.trusted = true;
    // Only the width changes, from 32 to 64, and that is enough for a rebuild. It also shows that
    // updateDisplay() sends the event itself, without present().
    source->updateDisplay(node, 64, 16, false, false, render::kBitmap32);
    ASSERT_EQ(node.events.size(), 2u);
    EXPECT_EQ(node.events[1], "software|Software,Sorenson,Sorenson,,");
    // Without a frame the display goes to 0 x 0.
    source->hasFrame = false;
    // decodedPlanes() now returns null, and the old picture must not stay on the node: size and
    // bits both go.
    source->present(node);
    EXPECT_EQ(node.bitmap().width(), 0);
    EXPECT_FALSE(node.bitmap().hasBits());
    // Only video characters hear renderState.
    Node shape;
    shape.video = false;
    source->hasFrame = true;
    // The bitmap is still built and filled; only the event is left out.
    source->present(shape);
    EXPECT_TRUE(shape.events.empty());
    EXPECT_TRUE(shape.bitmap().hasBits());
    source->release();
}

TEST(VideoDecoderBase, WithTheMatrixAnUnturnedNodeReadsFramesFromTheSource)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 32, 16);
    Node node;
    // The first flag asks for the matrix path: the bitmap gets no pixels of its own but refers to
    // the source, which converts single pixels on request.
    source->updateDisplay(node, 32, 16, true, false, render::kBitmap32);
    EXPECT_EQ(node.bitmap().format(), render::kBitmapExternal);
    EXPECT_EQ(node.bitmap().externalSource(), source);
    EXPECT_EQ(source->refCount(), 2);   // the bitmap holds the source
    // One pixel through the source equals the converted frame's pixel.
    std::vector<uint8_t> frame(32 * 16 * 4);
    render::YuvConverter converter(render::YuvMatrixKind::Bt601, false);
    convertVideoFrame(frame.data(), 128, source->planes(), converter.table(), nullptr);
    // The first and last pixels, plus two inside. Pixel 5, 3 has odd coordinates and takes its
    // chroma from sample 2, 1, so a slip in the halving would show.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 5, 3 }, std::pair { 31, 15 }, std::pair { 17, 8 } }) {
        uint32_t word;
        // Copies the four bytes into a word in the host's byte order, without relying on the
        // alignment of a byte buffer.
        memcpy(&word, frame.data() + size_t(y) * 128 + size_t(x) * 4, 4);
        EXPECT_EQ(source->copyFrameRgb(x, y), word) << x << "," << y;
    }
    // Valid x runs from 0 to 31, so 32 is the first column outside; it reads as 0, not as the
    // start of the next row.
    EXPECT_EQ(source->copyFrameRgb(32, 0), 0u);
    // A rotated node gets pixels of its own.
    Node turned;
    turned.rotated = true;
    source->updateDisplay(turned, 32, 16, true, false, render::kBitmap32);
    EXPECT_EQ(turned.bitmap().format(), render::kBitmap32);
    // The bitmap's reference has to go before the release() below can be the last one. A count of
    // 1 also shows that the turned node, still alive here, holds no reference.
    node.bitmap().freeBits(true);   // lets go of the source
    EXPECT_EQ(source->refCount(), 1);
    source->release();
}

TEST(VideoDecoderBase, ReducedDecodingFollowsTheStageArea)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 16, 16);
    struct Case {
        int64_t stage;
        int32_t w, h;
        bool reduced;
    };
    // The limit is a video area over 1.1 times the stage area. With a stage of 1000, 1100 pixels
    // are decoded in full and 1101 are reduced. 1280 x 720 is 921,600 pixels against a limit of
    // 337,920, so it is reduced.
    for (Case c : { Case { 1000, 1100, 1, false }, Case { 1000, 1101, 1, true }, Case { 307200, 1280, 720, true },
                    Case { 921600, 640, 480, false } }) {
        Node node;
        node.stage = c.stage;
        EXPECT_EQ(source->mayDecodeReduced(c.w, c.h, node), c.reduced) << c.stage << " " << c.w << "x" << c.h;
        // mayDownscale() repeats the latest answer of mayDecodeReduced(), so it has to be read
        // after that call.
        EXPECT_EQ(source->mayDownscale(), c.reduced);
    }
    SoftwareVideoPlane plane;
    Node staged;
    staged.plane = &plane;
    // By area alone, 256 pixels on a stage this large would never be reduced. The yes below can
    // come only from the StageVideo plane.
    staged.stage = 1 << 30;
    EXPECT_TRUE(source->mayDecodeReduced(16, 16, staged));
    source->release();
}

TEST(VideoDecoderBase, PresentDecodedHandsTheFrameToTheStageVideoPlane)
{
    PlayerFixture fixture(ConfigFiles {}, true);
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 32, 16);
    source->setColourMatrix(1, false);
    SoftwareVideoPlane plane;
    Node node;
    node.plane = &plane;
    // With a plane attached, present() leaves the bitmap without bits; the frame travels only
    // through presentDecoded().
    source->present(node);   // the plane shows the frame: nothing converted here
    EXPECT_FALSE(node.bitmap().hasBits());
    source->presentDecoded(node);
    // The index starts at -1 and moves on with each frame handed over: 0 after the first and 1
    // after the second, even though the source's frame is the same.
    EXPECT_EQ(plane.currentIndex(), 0);
    EXPECT_EQ(plane.width(), 32);
    // Follows from type 1 set on the source above; the default would have given Bt601.
    EXPECT_EQ(plane.matrixKind(), render::YuvMatrixKind::Bt709);
    source->presentDecoded(node);
    EXPECT_EQ(plane.currentIndex(), 1);
    source->release();
}

// What a plane taking decoded frames itself was handed.
struct RecordingTarget final : DecodedFrameTarget {
    // Keeps the plane pointers and strides, not the samples, so what it recorded is good only
    // while the source's frame lives. Returning true tells the caller that the frame was taken.
    bool deliverDecodedFrame(const YuvFrameData& planes, int32_t width, int32_t height, const DecodedFrameColour& colour) override
    {
        ++deliveries;
        last = planes;
        size = { width, height };
        // The parameter hides the member of the same name, so this-> is needed for the assignment
        // to reach the member.
        this->colour = colour;
        return true;
    }
    int deliveries = 0;
    YuvFrameData last;
    std::pair<int32_t, int32_t> size;
    DecodedFrameColour colour;
};

// A node whose StageVideo plane takes decoded frames gets the decoder's own
// planes with the conversion the software plane would choose, before any
// software plane; the node's bitmap is never converted into.
TEST(VideoDecoderBase, PresentDecodedHandsTheDecodedPlanesToAFrameTarget)
{
    PlayerFixture fixture(ConfigFiles {}, true);
    TestPlayer* player = fixture.makePlayer();
    auto* source = new PatternSource(*player, 32, 16);
    SoftwareVideoPlane software;
    RecordingTarget target;
    Node node;
    // Both kinds of plane are attached on purpose: the target has to win, and the software plane's
    // index must still be -1 at the end.
    node.plane = &software;
    node.target = &target;
    for (const auto& [type, full] : { std::pair { 1, false }, std::pair { 0, true } }) {
        SCOPED_TRACE(type);
        source->setColourMatrix(type, full);
        source->present(node);
        EXPECT_FALSE(node.bitmap().hasBits());
        source->presentDecoded(node);
        const VideoYuvPlanes* decoded = source->decodedPlanes();
        ASSERT_NE(decoded, nullptr);
        for (int i = 0; i < 3; ++i) {
            // Compares addresses, not samples: the target must receive the decoder's own memory
            // without a copy in between.
            EXPECT_EQ(target.last.planes[i], decoded->planes[i]) << i;
            EXPECT_EQ(target.last.strides[i], decoded->strides[i]) << i;
        }
        EXPECT_EQ(target.size, std::pair(32, 16));
        const DecodedFrameColour want = DecodedFrameColour::forMatrix(type, full);
        // Turned into vectors so that all nine entries are compared by value; comparing the arrays
        // themselves would compare addresses.
        EXPECT_EQ(std::vector<float>(target.colour.matrix, target.colour.matrix + 9), std::vector<float>(want.matrix, want.matrix + 9));
        EXPECT_EQ(target.colour.lumaOffset, full ? 0.0f : 16.0f);
    }
    EXPECT_EQ(target.deliveries, 2);
    EXPECT_EQ(software.currentIndex(), -1) << "the software plane is left alone";
    source->hasFrame = false;
    // The counter has to stay at 2, one for each pass of the loop above.
    source->presentDecoded(node);
    EXPECT_EQ(target.deliveries, 2) << "no frame, nothing delivered";
    source->release();
}

// The plain conversion a decoder passes: red from V and blue from U by the
// stream's luma weights, video range stretched; unknown codes are SD.
TEST(DecodedFrameColour, MatricesOfTheMatrixCodes)
{
    struct Case {
        int32_t code;
        bool full;
        float redV, blueU, lumaScale, offset;
    };
    // The full-range factors are 2 - 2 * weight: 2 - 2 * 0.299 = 1.402 for red and 2 - 2 * 0.114 =
    // 1.772 for blue. Video range multiplies chroma by 255 / 224, taking 1.402 to about 1.596, and
    // luma by 255 / 219, about 1.164. Code 9 has to give the same numbers as code 0.
    for (const Case& c : { Case { 0, true, 1.402f, 1.772f, 1.0f, 0 }, Case { 1, true, 1.5748f, 1.8556f, 1.0f, 0 },
             Case { 0, false, 1.402f * 255 / 224, 1.772f * 255 / 224, 255.0f / 219, 16 },
             Case { 9, true, 1.402f, 1.772f, 1.0f, 0 } }) {
        SCOPED_TRACE(c.code);
        const DecodedFrameColour m = DecodedFrameColour::forMatrix(c.code, c.full);
        // The rows are red, green and blue, and the columns Y, U and V. Index 2 is thus V in the
        // red row and 7 is U in the blue row, while 1 and 8 are the chroma terms those two rows
        // don't use.
        EXPECT_NEAR(m.matrix[2], c.redV, 1e-4);
        EXPECT_NEAR(m.matrix[7], c.blueU, 1e-4);
        EXPECT_EQ(m.matrix[1], 0.0f);
        EXPECT_EQ(m.matrix[8], 0.0f);
        // Indices 0, 3 and 6, the Y column: luma has the same weight in all three colours.
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(m.matrix[row * 3], c.lumaScale, 1e-5);
        EXPECT_EQ(m.lumaOffset, c.offset);
        // Grey stays grey: the green row's chroma terms balance the others.
        EXPECT_LT(m.matrix[4], 0.0f);
        // Only the signs of the green row's chroma terms are checked here, so a wrong size with
        // the right sign would pass this test.
        EXPECT_LT(m.matrix[5], 0.0f);
    }
}

TEST(PlayerGlobals, TheCameraManagerListsTheSelectedSources)
{
    struct Case {
        platform::CameraSourceKind kind;
        int32_t count;
    };
    for (Case c : { Case { platform::CameraSourceKind::None, 0 }, Case { platform::CameraSourceKind::Bars, 2 } }) {
        // The selection is static, shared by the whole process, and is made before the fixture and
        // its camera manager exist. Each pass builds a new fixture, so the second kind doesn't
        // meet a list left by the first.
        platform::CameraSources::select({ c.kind, {} });
        PlayerFixture fixture;
        platform::PlatformCameraManager& manager = fixture.globals->cameraManager();
        // cameraManager() has to return the same object each time; otherwise a scan through one
        // call would not be seen through the next.
        EXPECT_EQ(&fixture.globals->cameraManager(), &manager);
        // The count is read after a scan: 0 sources for None and 2 for Bars.
        manager.scan();
        EXPECT_EQ(manager.count(), c.count);
    }
    // The default again for the rest of the process.
    platform::CameraSources::select({});
}

} // namespace
} // namespace coreplayer::test
