// MP3 in loaded bytes: the frame scan, the event-sound movie and the
// streamed movie, checked against files made by sox and lame and read by
// python3-mutagen, and against movies built byte by byte here.

#include "media/sound/Mp3FrameHeader.h"
#include "player/loading/sniff/Mp3FrameScan.h"
#include "player/loading/synthetic/SoundMovies.h"
#include "tests/player/loading/Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using Bytes = std::vector<uint8_t>;
using test::encodeTone;
using test::mp3Frame32k;
using test::mp3Frames32k;

// The left operand is taken by value, so the result is a new vector and neither argument changes.
// Chains such as junk + frame + frame can reuse the same fixtures afterwards.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both readers are little-endian: the bytes 0x34 0x12 give 0x1234, and u32At puts the low word
// first. They go through at(), so a movie that is too short throws and fails the test instead of
// reading outside the vector.
uint32_t u16At(const Bytes& b, size_t at) { return b.at(at) | uint32_t(b.at(at + 1)) << 8; }
uint32_t u32At(const Bytes& b, size_t at) { return u16At(b, at) | u16At(b, at + 2) << 16; }

// One parsed tag; the body excludes the two or six header bytes.
struct Tag {
    int32_t code;
    Bytes body;
};

// The tags from 'from' on; after the header of a movie whose RECT has
// 15-bit fields (9 bytes) they start at 21.
constexpr size_t kFirstTag = 8 + 9 + 4;
// Pass 'from' as 0 for a later streamed piece, which has no movie header. Fewer than two bytes
// left at the end finish the walk without a failure.
std::vector<Tag> tagsOf(const Bytes& movie, size_t from = kFirstTag)
{
    std::vector<Tag> tags;
    size_t at = from;
    while (at + 2 <= movie.size()) {
        // The low six bits hold the length and the upper ten the code. 0x04FF is code 19 with the
        // length 0x3f, which means that the real length follows as 32 bits.
        const uint32_t head = u16At(movie, at);
        at += 2;
        uint32_t length = head & 0x3f;
        if (length == 0x3f) {
            length = u32At(movie, at);
            at += 4;
        }
        EXPECT_LE(at + length, movie.size()) << "tag " << (head >> 6) << " runs past the end";
        // EXPECT_LE does not stop the function, so this check keeps the copy below inside the
        // movie. The tags read so far are still returned.
        if (at + length > movie.size())
            break;
        tags.push_back({int32_t(head >> 6), Bytes(movie.begin() + long(at), movie.begin() + long(at + length))});
        at += length;
    }
    return tags;
}

// A header alone proves little, so a frame is accepted when the data ends exactly with it or when
// another header follows. Four bytes of the next frame are enough for that; two or three stray
// bytes are not.
TEST(Mp3Scan, AFrameCountsOnlyWhenTheDataConfirmsIt)
{
    const Bytes frame = mp3Frame32k(0);
    // The last 0xFF stands right before the frame's own 0xFF, so the scan meets a false sync one
    // byte early and must still answer 3.
    const Bytes junk = {0xFF, 0x00, 0xFF};
    struct Row {
        const char* what;
        Bytes bytes;
        int32_t found;
    } rows[] = {
        {"exactly one frame", frame, 0},
        {"one frame and 2 stray bytes", frame + Bytes {0x12, 0x34}, -1},
        {"one frame and 3 stray bytes", frame + Bytes {0x12, 0x34, 0x56}, -1},
        {"one frame and a broken header", frame + Bytes {0xFF, 0xFB, 0xF0, 0x00}, -1},
        {"two frames", frame + frame, 0},
        {"two frames after junk", junk + frame + frame, 3},
        {"a frame and the start of another", frame + Bytes(frame.begin(), frame.begin() + 10), 0},
        {"a cut frame", Bytes(frame.begin(), frame.end() - 1), -1},
        {"a header alone", Bytes(frame.begin(), frame.begin() + 4), -1},
        {"three bytes", Bytes {0xFF, 0xFB, 0x98}, -1},
        {"nothing", Bytes {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(findMp3Frame(row.bytes.data(), int32_t(row.bytes.size())), row.found);
    }
}

// A caller that receives data in pieces can continue at the stored position instead of at 0. This
// holds only if no start that later bytes could confirm is passed over, so each step is compared
// with a scan from the beginning.
TEST(Mp3Scan, AScanResumedWhereTheLastStoppedAgreesWithAWholeScan)
{
    const Bytes frame = mp3Frame32k(0);
    // Junk with sync bytes and headers whose frames are cut or not followed.
    Bytes junk;
    for (int i = 0; i < 1500; ++i)
        junk.push_back(i % 97 == 0 ? 0xFF : i % 97 == 1 ? 0xFB : i % 97 == 2 ? 0x98 : uint8_t(i * 31));
    // The single frame with two stray bytes depends on the piece size: pieces of 1 stop at 576
    // bytes, where it is exactly one frame, while pieces of 1000 see the stray bytes at once and
    // find nothing. The run of 0xFF has a sync byte everywhere but no valid bit rate.
    const Bytes inputs[] = {junk, junk + frame + frame, frame + Bytes {1, 2}, junk + frame, Bytes(3000, 0xFF)};
    for (const Bytes& input : inputs) {
        for (int32_t piece : {1, 3, 577, 1000}) {
            SCOPED_TRACE(testing::Message() << input.size() << " bytes in pieces of " << piece);
            int32_t from = 0;
            // The loop has no condition of its own. 'have' is clamped to the input size, and the
            // break below ends it on a hit or once the whole input has been seen.
            for (int32_t have = std::min<int32_t>(piece, int32_t(input.size()));; have = std::min<int32_t>(have + piece, int32_t(input.size()))) {
                // 'from' is both the start of this scan and the place where the start of the next
                // one is stored.
                const int32_t resumed = findMp3Frame(input.data(), have, from, &from);
                ASSERT_EQ(resumed, findMp3Frame(input.data(), have)) << "after " << have << " bytes";
                ASSERT_LE(from, have);
                if (resumed >= 0 || have == int32_t(input.size()))
                    break;
            }
        }
    }
    int32_t undecided = -1;
    // The header at 873 is already decided: its frame ends at 1449, inside the 1500 bytes, and no
    // header follows there. The one at 970 would end at 1546, so more data could still confirm it.
    EXPECT_EQ(findMp3Frame(junk.data(), int32_t(junk.size()), 0, &undecided), -1);
    // Headers every 97 bytes; the first whose 576-byte frame the end cuts is at 970.
    EXPECT_EQ(undecided, 970);
    const Bytes zeros(1000, 0);
    // A header takes four bytes, so 996 is the last start that can be judged in 1000 bytes.
    EXPECT_EQ(findMp3Frame(zeros.data(), 1000, 0, &undecided), -1);
    EXPECT_EQ(undecided, 997) << "only the last 3 bytes wait for more";
}

// All four letters must be present and match apart from case; a fitting prefix of three bytes is
// refused.
TEST(Mp3Scan, RiffIsRecognisedInAnyCase)
{
    const Bytes riff = {'r', 'I', 'f', 'F'};
    const Bytes short3 = {'R', 'I', 'F'};
    const Bytes other = {'R', 'I', 'F', 'X'};
    EXPECT_TRUE(isRiffSignature(riff.data(), 4));
    EXPECT_FALSE(isRiffSignature(short3.data(), 3));
    EXPECT_FALSE(isRiffSignature(other.data(), 4));
}

// The encodes of every test: rate, bit rate.
struct Encode {
    int32_t rate;
    int32_t kbps;
};
// Frames at 44100 and 22050 Hz come to exactly 1152 samples at 44100 Hz. Only 32000 Hz leaves a
// fraction, 1152 * 44100 / 32000 = 1587.6, and so exercises the remainder.
constexpr Encode kEncodes[] = {{32000, 128}, {44100, 128}, {22050, 64}};

TEST(SoundMovie, EncodedTonesAgreeWithMutagen)
{
    for (const Encode& e : kEncodes) {
        SCOPED_TRACE(e.rate);
        const test::EncodedMp3 mp3 = encodeTone(e.rate, e.kbps, 1.0);
        ASSERT_FALSE(mp3.bytes.empty());
        const Mp3Run run = scanMp3Run(mp3.bytes.data(), int32_t(mp3.bytes.size()));
        EXPECT_EQ(run.start, 0);
        EXPECT_EQ(run.sampleRate, mp3.sampleRate);
        // The first header is parsed only for its samples per frame, which set the tolerance
        // below: 1152 / 32000 is 36 ms.
        media::Mp3FrameInfo first;
        ASSERT_TRUE(media::Mp3FrameHeader::parse(mp3.bytes.data(), first));
        // mutagen estimates a constant-rate file from its size, within a frame.
        const double seconds = double(run.samples) / run.sampleRate;
        EXPECT_NEAR(seconds, mp3.lengthSeconds, double(first.samplesPerFrame) / run.sampleRate);
        EXPECT_GE(seconds, 1.0);

        const Bytes movie = writeEventSoundMovie(mp3.bytes.data(), int32_t(mp3.bytes.size()), 9);
        EXPECT_EQ(u32At(movie, 4), movie.size());
        const std::vector<Tag> tags = tagsOf(movie);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].code, 1022);
        const Bytes& body = tags[0].body;
        // The body is laid out as a 16-bit field, a format byte, the 32-bit sample count at 3 and
        // a 16-bit field at 7, so the MP3 data starts at 9.
        EXPECT_EQ(u16At(body, 0), 1u);
        EXPECT_EQ(body.at(2), 0x2F);
        // The count is given at 44100 Hz whatever the file's own rate, rounded to the nearest
        // sample.
        EXPECT_EQ(u32At(body, 3), uint32_t(std::floor(seconds * 44100 + 0.5)));
        EXPECT_EQ(u16At(body, 7), 0u);
        EXPECT_EQ(Bytes(body.begin() + 9, body.end()), mp3.bytes);
    }
}

// Three frames are 3456 samples at 32 kHz, or 4762.8 at 44100 Hz, which rounds to 4763. Rounding
// each frame by itself would give 3 * 1588 = 4764.
TEST(SoundMovie, AnEventSoundOfThreeFramesAt32kDeclares4763Samples)
{
    const Bytes junk = {0x00, 0xFF, 0x01};
    struct Row {
        const char* what;
        Bytes file;
        uint32_t samples;
        size_t dataStart;
    } rows[] = {
        {"three frames", mp3Frames32k(3), 4763, 0},
        {"after junk", junk + mp3Frames32k(3), 4763, 3},
        {"no frame", junk, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes movie = writeEventSoundMovie(row.file.data(), int32_t(row.file.size()), 6);
        EXPECT_EQ(Bytes(movie.begin(), movie.begin() + 4), (Bytes {'X', 'V', 'Q', 6}));
        EXPECT_EQ(u32At(movie, 4), movie.size());
        // A one-pixel frame, 12 frames per second, one frame.
        EXPECT_EQ(Bytes(movie.begin() + 8, movie.begin() + 21), (Bytes {0x78, 0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x0C, 0x01, 0x00}));
        const std::vector<Tag> tags = tagsOf(movie);
        ASSERT_EQ(tags.size(), 1u) << "no ShowFrame, no End tag";
        EXPECT_EQ(u32At(tags[0].body, 3), row.samples);
        // Junk before the first frame is dropped. When there is no frame at all, the input is kept
        // whole and the sample count is 0.
        EXPECT_EQ(Bytes(tags[0].body.begin() + 9, tags[0].body.end()), Bytes(row.file.begin() + long(row.dataStart), row.file.end()));
    }
}

// Bit fields most significant first, as the movie format packs them.
struct BitPacker {
    Bytes out;
    // Bits taken in the last byte. 8 means that no byte is open, so an empty packer holds no bytes
    // and the first bit appends one.
    int used = 8;
    void bits(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                out.push_back(0);
                used = 0;
            }
            // New bytes start as zero, so unused low bits are padding: a RECT of 5 + 4 * 15 = 65
            // bits fills 9 bytes, the last with one bit used.
            out.back() |= uint8_t(((value >> i) & 1) << (7 - used++));
        }
    }
};

void putU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Uses the long form even where the length would fit in six bits, as with the 6-byte body of tag
// 18. putU16 keeps only the low 16 bits, so the size goes out as two halves, low one first.
void putLongTag(Bytes& b, uint32_t code, const Bytes& body)
{
    putU16(b, code << 6 | 0x3f);
    putU16(b, uint32_t(body.size()));
    putU16(b, uint32_t(body.size() >> 16));
    b.insert(b.end(), body.begin(), body.end());
}
// The sample count is stored twice ahead of the data; collectBlocks checks that both copies agree.
Bytes block(uint32_t samples, const Bytes& data)
{
    Bytes body;
    putU16(body, samples);
    putU16(body, samples);
    return body + data;
}

// The streamed movie of a first piece of three 32 kHz frames, built here.
Bytes expectedThreeFrameStream(uint8_t version)
{
    // The length field stays 0 in a streamed movie, whereas the event-sound movie stores its real
    // size there.
    Bytes m = {'X', 'V', 'Q', version, 0, 0, 0, 0};
    BitPacker rect;
    rect.bits(15, 5);
    for (uint32_t v : {0u, 200u, 0u, 200u})
        rect.bits(v, 15);
    m = m + rect.out;
    // 3 frames of 36 ms: 27 frames per second.
    putU16(m, 27 << 8);
    // The header announces 1000 frames, not the three in this piece; later pieces can add more.
    putU16(m, 1000);
    Bytes head = {0x2F, 0x2F};
    putU16(head, 1587);
    putU16(head, 0);
    putLongTag(m, 18, head);
    // Each frame is 1587.6 samples, and the fraction carries over: 1587 leaves 0.6, then 1588.2
    // gives 1588 and leaves 0.2, then 1587.8 gives 1587.
    const uint32_t samples[3] = {1587, 1588, 1587};
    for (int i = 0; i < 3; ++i) {
        // A ShowFrame comes before each block, not after it. The first frame also gets a silent
        // block of the same size ahead of the real one.
        putU16(m, 1 << 6);
        if (i == 0)
            putLongTag(m, 19, block(samples[0], Bytes(576, 0)));
        putLongTag(m, 19, block(samples[i], mp3Frame32k(uint8_t(i * 7))));
    }
    return m;
}

TEST(SoundMovie, AFirstPieceOfThreeFramesIsWrittenWhole)
{
    const Bytes piece = mp3Frames32k(3);
    struct Row {
        int32_t movieVersion;
        uint8_t written;
    } rows[] = {{8, 8}, {7, 7}, {10, 6}, {5, 6}};
    // In these rows versions 7 and 8 are written as given, while 10 and 5 both become 6.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.movieVersion);
        Mp3StreamWrapper wrapper;
        const Bytes movie = wrapper.wrap(piece.data(), int32_t(piece.size()), row.movieVersion, 5000);
        EXPECT_EQ(movie, expectedThreeFrameStream(row.written));
        EXPECT_EQ(wrapper.framesWritten(), 3);
        EXPECT_DOUBLE_EQ(wrapper.totalDurationMs(), 108);
        EXPECT_DOUBLE_EQ(wrapper.frameIntervalMs(), 36);
        EXPECT_DOUBLE_EQ(wrapper.lastFrameDurationMs(), 36);
        EXPECT_DOUBLE_EQ(wrapper.startTimeMs(), 5000);
        // The third frame ends exactly with the piece, which confirms it without a following
        // header, so nothing is held back.
        EXPECT_EQ(wrapper.bufferedBytes(), 0);
    }
}

TEST(SoundMovie, LaterPiecesAddFramesWithoutAHeader)
{
    const Bytes frames = mp3Frames32k(5);
    Mp3StreamWrapper wrapper;
    // The second frame waits for the header that follows it.
    const int32_t first = 576 * 2 + 2;
    const Bytes a = wrapper.wrap(frames.data(), first, 8, 0);
    EXPECT_EQ(wrapper.framesWritten(), 1);
    EXPECT_EQ(wrapper.bufferedBytes(), 578);
    const Bytes b = wrapper.wrap(frames.data() + first, int32_t(frames.size()) - first, 8, 40);
    EXPECT_EQ(wrapper.framesWritten(), 5);
    // The start time comes from the first call; the 40 passed with the second does not replace it.
    EXPECT_DOUBLE_EQ(wrapper.startTimeMs(), 0);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(u16At(b, 0), 1u << 6) << "the second piece starts with a ShowFrame";
    // Four frames of 588 bytes each: ShowFrame, long tag header, two sample counts and the data.
    // The exact size also shows that neither the movie header nor the silent block is repeated.
    EXPECT_EQ(b.size(), 4 * (2 + 6 + 4 + 576u));
    // The second frame's block carries the remainder of the first.
    EXPECT_EQ(u16At(b, 2 + 6), 1588u);
}

// The sample counts and frame bytes of every real block, after the silent one.
struct StreamBlocks {
    std::vector<uint32_t> samples;
    Bytes data;
    int showFrames = 0;
    // Lives across calls, so only the first sound block of the whole stream is taken as the silent
    // one, not the first of each piece.
    bool silentSeen = false;
};
void collectBlocks(const Bytes& movie, size_t from, StreamBlocks& out)
{
    for (const Tag& tag : tagsOf(movie, from)) {
        const Bytes& body = tag.body;
        if (tag.code == 1)
            ++out.showFrames;
        if (tag.code != 19)
            continue;
        if (!out.silentSeen) {
            out.silentSeen = true;
            EXPECT_TRUE(std::all_of(body.begin() + 4, body.end(), [](uint8_t c) { return c == 0; })) << "the silent block";
            continue;
        }
        EXPECT_EQ(u16At(body, 0), u16At(body, 2));
        out.samples.push_back(u16At(body, 0));
        out.data.insert(out.data.end(), body.begin() + 4, body.end());
    }
}

TEST(SoundMovie, FramesLongerThan1050BytesAreSkipped)
{
    // MPEG-2.5 layer II, 160 kbit/s at 8 kHz: 2880-byte frames.
    Bytes big(2880, 0);
    big[0] = 0xFF;
    big[1] = 0xE5;
    big[2] = 0xE8;
    media::Mp3FrameInfo info;
    ASSERT_TRUE(media::Mp3FrameHeader::parse(big.data(), info));
    ASSERT_EQ(info.frameBytes(), 2880);
    // The two usable frames end the first piece. They must not be lost with the big ones: the
    // first call returns nothing, and the second returns all four, together with the movie header.
    const Bytes first = big + big + mp3Frames32k(2);
    const Bytes second = mp3Frames32k(2);
    Mp3StreamWrapper wrapper;
    EXPECT_TRUE(wrapper.wrap(first.data(), int32_t(first.size()), 8, 0).empty());
    EXPECT_EQ(wrapper.framesWritten(), 0);
    const Bytes out = wrapper.wrap(second.data(), int32_t(second.size()), 8, 0);
    EXPECT_EQ(wrapper.framesWritten(), 4);
    StreamBlocks blocks;
    collectBlocks(out, kFirstTag, blocks);
    EXPECT_EQ(blocks.data, mp3Frames32k(2) + mp3Frames32k(2));
}

TEST(SoundMovie, StreamedEncodesKeepEveryFrameAndTheSampleRemainder)
{
    for (const Encode& e : kEncodes) {
        SCOPED_TRACE(e.rate);
        const test::EncodedMp3 mp3 = encodeTone(e.rate, e.kbps, 1.0);
        ASSERT_FALSE(mp3.bytes.empty());
        media::Mp3FrameInfo frame;
        ASSERT_TRUE(media::Mp3FrameHeader::parse(mp3.bytes.data(), frame));
        // One second of tone is about 16000 bytes at 128 kbit/s, so 100000 passes the file in one
        // call, while 1 splits every header over four calls.
        for (int32_t pieceSize : {1, 100, 4999, 7000, 100000}) {
            SCOPED_TRACE(pieceSize);
            Mp3StreamWrapper wrapper;
            StreamBlocks blocks;
            for (size_t at = 0; at < mp3.bytes.size(); at += size_t(pieceSize)) {
                const int32_t n = int32_t(std::min(mp3.bytes.size() - at, size_t(pieceSize)));
                const Bytes out = wrapper.wrap(mp3.bytes.data() + at, n, 8, 0);
                // Only the first non-empty output starts with the movie header, and no ShowFrame
                // has been counted before it.
                collectBlocks(out, blocks.showFrames == 0 && !out.empty() ? kFirstTag : 0, blocks);
            }
            EXPECT_EQ(blocks.data, mp3.bytes) << "every frame, once, in order";
            EXPECT_EQ(int(blocks.samples.size()), blocks.showFrames);
            EXPECT_EQ(wrapper.framesWritten(), blocks.showFrames);
            uint64_t sum = 0;
            for (uint32_t s : blocks.samples)
                sum += s;
            // Dividing once at the end gives the total that the carried remainder must reach. Four
            // blocks at 32 kHz are 6350.4 samples, and 1587 + 1588 + 1587 + 1588 = 6350.
            const uint64_t scaled = uint64_t(blocks.samples.size()) * uint64_t(frame.samplesPerFrame) * 44100;
            EXPECT_EQ(sum, scaled / uint64_t(e.rate));
            EXPECT_NEAR(wrapper.totalDurationMs() / 1000, mp3.lengthSeconds, double(frame.samplesPerFrame) / e.rate);
            if (e.rate == 32000) {
                ASSERT_GE(blocks.samples.size(), 4u);
                EXPECT_EQ(std::vector<uint32_t>(blocks.samples.begin(), blocks.samples.begin() + 4), (std::vector<uint32_t> {1587, 1588, 1587, 1588}));
            }
        }
    }
}

} // namespace
} // namespace coreplayer
