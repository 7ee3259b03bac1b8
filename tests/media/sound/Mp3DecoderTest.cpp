// The decoder's contract with its callers: input in pieces and the cut-frame
// buffer, PCM handed out over several calls, the 16-bit conversion, moved
// input, and damaged streams.

#include "media/sound/Mp3Decoder.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/Mp3WholeDecode.h"
#include "tests/media/sound/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace media {
namespace {

using test::Bytes;

// 44.1 kHz joint stereo at 128 kbit/s: every frame 417 or 418 bytes.
const Bytes& stereoFile()
{
    static const Bytes file = test::lameEncode(44100, 2, "--cbr -b 128");
    return file;
}

// The start of every frame, by walking the headers.
std::vector<size_t> frameStarts(const Bytes& file)
{
    std::vector<size_t> starts;
    Mp3FrameInfo info;
    for (size_t at = 0; at + 4 <= file.size() && Mp3FrameHeader::parse(file.data() + at, info); at += size_t(info.frameBytes()))
        starts.push_back(at);
    return starts;
}

TEST(Mp3Decoder, PiecesOfAnySizeGiveThePcmOfTheWholeInput)
{
    const Bytes vbr = test::lameEncode(22050, 1, "-V 4");
    const Bytes layer2 = test::twolameEncode(48000, 2, "-b 160");
    for (const Bytes* file : {&stereoFile(), &vbr, &layer2}) {
        ASSERT_FALSE(file->empty());
        const Mp3WholeDecode whole = decodeWholeMp3(file->data(), file->size());
        ASSERT_GT(whole.frames, 10);
        for (size_t piece : {100, 1, 417, 4096}) {
            SCOPED_TRACE(piece);
            const Mp3WholeDecode pieces = decodeWholeMp3(file->data(), file->size(), piece);
            EXPECT_EQ(pieces.frames, whole.frames);
            EXPECT_TRUE(pieces.pcm == whole.pcm);
        }
    }
}

TEST(Mp3Decoder, AFrameIsHandedOutOverAsManyCallsAsItNeeds)
{
    const Bytes& file = stereoFile();
    const Mp3WholeDecode whole = decodeWholeMp3(file.data(), file.size());
    Mp3Decoder decoder;
    ASSERT_EQ(decoder.feed(int32_t(file.size()), file.data()), int32_t(file.size()));

    // Room for 100 stereo frames: a 1152-frame frame takes 11 calls of 400
    // bytes and one of the last 52 frames, before the next frame starts.
    std::vector<int16_t> got;
    int16_t out[200];
    std::vector<int32_t> sizes;
    int32_t rate = 0;
    int32_t channels = 0;
    for (int call = 0; call < 24; ++call) {
        int32_t produced = -1;
        ASSERT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::Decoded);
        sizes.push_back(produced);
        got.insert(got.end(), out, out + produced / 2);
    }
    std::vector<int32_t> expected(11, 400);
    expected.push_back(52 * 4);
    expected.insert(expected.end(), 11, 400);
    expected.push_back(52 * 4);
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    ASSERT_GE(whole.pcm.size(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.pcm.begin()));

    // No room: nothing is handed out and nothing is lost.
    int32_t produced = -1;
    EXPECT_EQ(decoder.decode(out, 3, produced, rate, channels), Mp3DecodeStatus::Decoded);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::Decoded);
    EXPECT_EQ(produced, 400);
    EXPECT_TRUE(std::equal(out, out + 200, whole.pcm.begin() + long(got.size())));
}

TEST(Mp3Decoder, ConvertsFixedPointTo16BitsRoundedAndClipped)
{
    constexpr int32_t kOne = 1 << 28;
    struct Row {
        int32_t fixed;
        int16_t pcm;
    } rows[] = {
        {kOne, 32767}, {-kOne, -32768}, {kOne - 1, 32767}, {INT32_MAX - 4096, 32767}, {INT32_MIN, -32768},
        {0, 0}, {4095, 0}, {4096, 1}, {-4096, 0}, {-4097, -1}, {kOne / 2, 16384}, {-kOne / 2, -16384},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Mp3Decoder::toPcm16(row.fixed), row.pcm) << row.fixed;
}

TEST(Mp3Decoder, StatusesWithoutInputOrWithACutFrame)
{
    const Bytes& file = stereoFile();
    const std::vector<size_t> starts = frameStarts(file);
    ASSERT_GT(starts.size(), 3u);
    Mp3Decoder decoder;
    int16_t out[2304];
    int32_t produced = -1;
    int32_t rate = 0;
    int32_t channels = 0;
    EXPECT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::NeedsInput);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(decoder.feed(0, file.data()), 0);
    EXPECT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::NeedsInput);

    // Two frames and half of the third: the third is kept, not reported.
    const size_t cut = starts[2] + 200;
    ASSERT_EQ(decoder.feed(int32_t(cut), file.data()), int32_t(cut));
    int frames = 0;
    Mp3DecodeStatus status;
    while ((status = decoder.decode(out, sizeof out, produced, rate, channels)) == Mp3DecodeStatus::Decoded)
        frames += produced > 0;
    EXPECT_EQ(status, Mp3DecodeStatus::NeedsInput);
    EXPECT_EQ(frames, 2);
    // The kept bytes are the decoder's own: the caller's input is free.
    EXPECT_FALSE(decoder.usesBuffer(file.data(), int32_t(cut)));
    const Bytes rest(file.begin() + long(cut), file.begin() + long(starts[3]) + 8);
    ASSERT_EQ(decoder.feed(int32_t(rest.size()), rest.data()), int32_t(rest.size()));
    ASSERT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::Decoded);
    EXPECT_EQ(produced, 1152 * 4);

    // reset() forgets everything.
    decoder.reset();
    EXPECT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::NeedsInput);
}

TEST(Mp3Decoder, InputMovedByTheCallerIsFollowed)
{
    const Bytes& file = stereoFile();
    const Mp3WholeDecode whole = decodeWholeMp3(file.data(), file.size());
    Bytes first = file;
    Bytes second(file.size());
    Mp3Decoder decoder;
    decoder.feed(int32_t(first.size()), first.data());
    std::vector<int16_t> got;
    int16_t out[2304];
    int32_t produced = 0;
    int32_t rate = 0;
    int32_t channels = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(decoder.decode(out, sizeof out, produced, rate, channels), Mp3DecodeStatus::Decoded);
        got.insert(got.end(), out, out + produced / 2);
    }
    EXPECT_TRUE(decoder.usesBuffer(first.data(), int32_t(first.size())));
    EXPECT_FALSE(decoder.usesBuffer(first.data(), int32_t(first.size()) - 1));

    second = first;
    decoder.rebase(first.data(), int32_t(first.size()), second.data());
    std::fill(first.begin(), first.end(), 0);
    EXPECT_FALSE(decoder.usesBuffer(first.data(), int32_t(first.size())));
    EXPECT_TRUE(decoder.usesBuffer(second.data(), int32_t(second.size())));
    while (decoder.decode(out, sizeof out, produced, rate, channels) == Mp3DecodeStatus::Decoded)
        got.insert(got.end(), out, out + produced / 2);
    decoder.feedEndOfStream();
    while (decoder.decode(out, sizeof out, produced, rate, channels) == Mp3DecodeStatus::Decoded)
        got.insert(got.end(), out, out + produced / 2);
    EXPECT_TRUE(got == whole.pcm);
}

TEST(Mp3Decoder, TheLastFrameNeedsTheEndOfStreamGuard)
{
    const Bytes& file = stereoFile();
    const size_t frames = frameStarts(file).size();
    Mp3Decoder decoder;
    decoder.feed(int32_t(file.size()), file.data());
    int16_t out[2304];
    int32_t produced = 0;
    int32_t rate = 0;
    int32_t channels = 0;
    size_t decoded = 0;
    while (decoder.decode(out, sizeof out, produced, rate, channels) == Mp3DecodeStatus::Decoded)
        decoded += produced > 0;
    EXPECT_EQ(decoded, frames - 1);
    decoder.feedEndOfStream();
    while (decoder.decode(out, sizeof out, produced, rate, channels) == Mp3DecodeStatus::Decoded)
        decoded += produced > 0;
    EXPECT_EQ(decoded, frames);
}

// Damage to a clean stream, and what decoding it gives.
TEST(Mp3Decoder, DamagedStreamsDecodeWithoutFaults)
{
    const Bytes& file = stereoFile();
    const std::vector<size_t> starts = frameStarts(file);
    const int32_t frames = int32_t(starts.size());
    ASSERT_GT(frames, 20);
    const Mp3WholeDecode clean = decodeWholeMp3(file.data(), file.size());
    ASSERT_EQ(clean.frames, frames);
    const size_t perFrame = 1152 * 2;
    auto insertAt = [&](size_t at, Bytes junk) {
        Bytes out = file;
        out.insert(out.begin() + long(at), junk.begin(), junk.end());
        return out;
    };

    struct Row {
        const char* what;
        Bytes bytes;
        int32_t frames;
        // Reported when the input is fed whole; fed in pieces, a stretch
        // without frames can span several pieces and be reported in each.
        int32_t lostSync;
        int32_t errors;
        // The PCM equals the clean decode's before frame 'sameUntil' and from
        // frame 'sameFrom' on, and differs in between: libmad keeps no bit
        // reservoir across damage, and the frame before damage that looks
        // like a header sizes its reservoir from it, so a frame or two around
        // the damage lose their data.
        int32_t sameUntil;
        int32_t sameFrom;
    };
    std::vector<Row> rows;
    rows.push_back({"the last frame cut short", Bytes(file.begin(), file.begin() + long(starts.back() + 100)), frames - 1, 0, 0,
                    frames - 1, frames - 1});
    {
        // The side information (right after the 4-byte header) of every
        // fifth frame from the fourth on inverted.
        Bytes damaged = file;
        for (size_t f = 3; f < starts.size(); f += 5) {
            for (size_t i = 4; i < 20; ++i)
                damaged[starts[f] + i] ^= 0xFF;
        }
        rows.push_back({"side information inverted", damaged, frames, 0, 0, 2, frames});
    }
    {
        // main_data_begin (the 9 bits after the header) of the first frame
        // points 511 bytes back, before the stream starts.
        Bytes damaged = file;
        damaged[4] = 0xFF;
        damaged[5] |= 0x80;
        rows.push_back({"main_data_begin past the reservoir", damaged, frames, 0, 0, 0, 2});
    }
    rows.push_back({"garbage between frames", insertAt(starts[8], Bytes(37, 0x55)), frames, 1, 0, 8, 11});
    rows.push_back({"garbage with a refused layer value", insertAt(starts[8], {0xFF, 0xF9, 0x90, 0x64, 0x12, 0x34, 0x56}), frames, 0, 0, 8, 11});
    rows.push_back({"garbage with a refused bit rate", insertAt(starts[8], {0xFF, 0xFB, 0xF0, 0x64, 0xFF, 0xFB, 0xFC}), frames, 0, 0, 7, 11});
    rows.push_back({"garbage with the reserved version", insertAt(starts[8], {0xFF, 0xEB, 0x90, 0x64, 0x00}), frames, 0, 0, 8, 11});
    rows.push_back({"junk before the first frame", insertAt(0, Bytes(300, 0x11)), frames, 1, 0, frames, frames});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (size_t piece : {0, 100}) {
            SCOPED_TRACE(piece);
            const Mp3WholeDecode got = decodeWholeMp3(row.bytes.data(), row.bytes.size(), piece);
            EXPECT_EQ(got.frames, row.frames);
            if (piece == 0) {
                EXPECT_EQ(got.lostSync, row.lostSync);
            } else {
                EXPECT_GE(got.lostSync, row.lostSync);
            }
            EXPECT_EQ(got.errors, row.errors);
            ASSERT_EQ(got.pcm.size(), size_t(row.frames) * perFrame);
            const auto at = [&](const std::vector<int16_t>& pcm, int32_t frame) { return pcm.begin() + long(size_t(frame) * perFrame); };
            EXPECT_TRUE(std::equal(got.pcm.begin(), at(got.pcm, row.sameUntil), clean.pcm.begin()));
            EXPECT_TRUE(std::equal(at(got.pcm, row.sameFrom), got.pcm.end(), at(clean.pcm, row.sameFrom)));
            if (row.sameFrom > row.sameUntil) {
                EXPECT_FALSE(std::equal(at(got.pcm, row.sameUntil), at(got.pcm, row.sameFrom), at(clean.pcm, row.sameUntil)));
            }
        }
    }
}

TEST(Mp3Decoder, InputWithoutFramesGivesNoSamples)
{
    const Bytes zeros(3000, 0);
    const Bytes syncs(3000, 0xFF);
    for (const Bytes* bytes : {&zeros, &syncs}) {
        const Mp3WholeDecode got = decodeWholeMp3(bytes->data(), bytes->size(), 64);
        EXPECT_EQ(got.frames, 0);
        EXPECT_TRUE(got.pcm.empty());
    }
}

} // namespace
} // namespace media
