// The ring of a script-computed sound: how blocks size it, what the mixer
// drains from it, its position and end, and that frames pushed into a
// nearly full or wrapped ring all come out once, in order.

#include "media/sound/decoders/SampleDataDecoder.h"

#include "media/sound/SoundDef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace media {
namespace {

// Frames numbered from 'first': left = the number, right = its negation.
std::vector<int16_t> numbered(int32_t first, int32_t frames)
{
    std::vector<int16_t> s(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        s[2 * size_t(i)] = int16_t((first + i) % 30000 + 1);
        s[2 * size_t(i) + 1] = int16_t(-((first + i) % 30000 + 1));
    }
    return s;
}

// Drains up to 'frames' frames in pieces of 'piece'; appends the left samples.
void drain(SampleDataDecoder& d, int32_t frames, int32_t piece, std::vector<int16_t>& left)
{
    std::vector<int16_t> out(size_t(piece) * 2);
    // An empty ring gives silence: drain only what was pushed.
    while (frames > 0 && (d.buffered() > 0 || d.waiting() > 0)) {
        const int32_t got = d.decode(out.data(), std::min(piece, frames), 0);
        if (got <= 0)
            break;
        for (int32_t i = 0; i < got; ++i)
            left.push_back(out[2 * size_t(i)]);
        frames -= got;
    }
}

TEST(SampleDataDecoder, BlocksSizeTheRing)
{
    struct Case {
        std::vector<int32_t> blocks;
        int32_t mixerBuffering;
        int32_t capacity;
    };
    const Case cases[] = {
        {{2048}, 0, 4096},
        // The mixer's buffering on top.
        {{2048}, 8820, 4096 + 8820},
        {{8192}, 2048, 44100},
        // 8192-frame blocks: about a second, lrint(6144^1.1727) + 16384.
        {{8192}, 0, 44099},
        // 8193 would pass a second: held to the ring.
        {{8193}, 0, 44100},
        // Only grows: a smaller block later keeps lrint(2048^1.1727) + 8192.
        {{4096, 2048}, 0, 15834},
        {{100}, 0, 200},
    };
    for (const Case& c : cases) {
        SampleDataDecoder d;
        SoundDef def;
        d.start(&def, 1, 0);
        EXPECT_EQ(d.capacity(), SampleDataDecoder::kUnsized);
        std::vector<int16_t> sink(44100 * 2);
        for (int32_t frames : c.blocks) {
            d.pushBlock(numbered(0, frames).data(), frames, c.mixerBuffering);
            d.decode(sink.data(), frames, 0);
        }
        EXPECT_EQ(d.capacity(), c.capacity) << c.blocks.size() << " blocks, first " << c.blocks[0];
    }
}

TEST(SampleDataDecoder, PositionCountsGeneratedFramesFromTheStart)
{
    SampleDataDecoder d;
    SoundDef def;
    d.start(&def, 1, 0);
    EXPECT_EQ(d.position(), 0);
    d.pushBlock(numbered(0, 4096).data(), 4096, 0);
    // The second event of a sound whose first delivered 4096 frames.
    EXPECT_EQ(d.position(), 4096);
    std::vector<int16_t> out(1000 * 2);
    EXPECT_EQ(d.decode(out.data(), 1000, 0), 1000);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(d.position(), 4096);
    // Skipping consumes nothing but counts.
    EXPECT_EQ(d.decode(nullptr, 10, 0), 10);
    EXPECT_EQ(d.buffered(), 3096);
    // A restart counts again from what is buffered.
    d.start(&def, 1, 0);
    EXPECT_EQ(d.position(), 0);
}

TEST(SampleDataDecoder, EmptyGivesSilenceUntilEndedThenDrainsAndStops)
{
    SampleDataDecoder d;
    SoundDef def;
    d.start(&def, 1, 0);
    std::vector<int16_t> out(64 * 2, 7);
    EXPECT_EQ(d.decode(out.data(), 64, 0), 64);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[127], 0);
    d.pushBlock(numbered(0, 2047).data(), 2047, 0);
    d.setEnded();
    EXPECT_EQ(d.decode(out.data(), 64, 0), 64);
    EXPECT_EQ(out[2 * 63], 64);
    std::vector<int16_t> rest(4096 * 2);
    EXPECT_EQ(d.decode(rest.data(), 4096, 0), 2047 - 64);
    EXPECT_EQ(d.decode(rest.data(), 4096, 0), 0);
    // A restart (the next loop) asks again.
    d.start(&def, 1, 0);
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.decode(rest.data(), 16, 0), 16);
}

// After small blocks the ring is small; a large block into a wrapped ring
// neither overruns the frames not yet played nor lets the ring grow over
// them: every frame comes out once, in order.
TEST(SampleDataDecoder, LargeBlocksIntoAWrappedRingKeepEveryFrameInOrder)
{
    for (int32_t piece : {512, 1000, 4096}) {
        SampleDataDecoder d;
        SoundDef def;
        d.start(&def, 1, 0);
        std::vector<int16_t> played;
        int32_t next = 0;
        auto push = [&](int32_t frames) {
            d.pushBlock(numbered(next, frames).data(), frames, 0);
            next += frames;
        };
        push(2048);
        drain(d, 2048, piece, played);
        push(2048);
        // The frames now wrap past the end of the 4096-frame ring.
        push(8192);
        EXPECT_GT(d.waiting(), 0) << piece;
        EXPECT_LE(d.buffered(), d.capacity() - 1);
        for (int round = 0; round < 8; ++round) {
            drain(d, 3000, piece, played);
            push(round % 2 ? 2048 : 8192);
        }
        drain(d, 1 << 20, piece, played);
        ASSERT_EQ(int32_t(played.size()), next) << piece;
        for (int32_t i = 0; i < next; ++i)
            ASSERT_EQ(played[size_t(i)], int16_t(i % 30000 + 1)) << "frame " << i << " piece " << piece;
    }
}

} // namespace
} // namespace media
