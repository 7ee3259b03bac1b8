/*
 * Exercises the byte queues kept in memory and in a file, and the pool that keeps large memory
 * blocks for reuse. The tests write seeded pseudo-random bytes or hand over blocks of known size,
 * then compare what comes back, and the byte counters, with values worked out beside the call. The
 * counter behind chunkBytesInUse and the contents of LargeBlockPool are static and outlive a test,
 * so the tests compare the counter with an earlier reading and drain the pool before they rely on
 * its total. A destroyed stream hands its large chunks to the pool, from which later streams can
 * draw.
 */
#include "net/bytestreams/ByteChunkStream.h"
#include "net/bytestreams/FileBackedByteStream.h"
#include "net/bytestreams/LargeBlockPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

using qnet::ByteChunkStream;
using qnet::FileBackedByteStream;

namespace {

// The same seed gives the same bytes on every run, because the standard fixes the output of
// mt19937. Data that a test must be able to tell apart gets different seeds.
std::vector<uint8_t> pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    std::mt19937 random(seed);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

} // namespace

TEST(ByteChunkStream, OneByteTakesOneWholeChunk)
{
    int64_t before = ByteChunkStream::chunkBytesInUse();
    {
        ByteChunkStream stream;
        uint8_t one = 7;
        ASSERT_TRUE(stream.write(&one, 1));
        // Capacity and the in-use counter both count payload only, so the header is taken off the
        // allocation unit: a single byte written still costs a whole unit, and the stream reports
        // unit minus header as its room.
        const uint32_t dataSize = ByteChunkStream::kChunkAllocationUnit - uint32_t(ByteChunkStream::kChunkHeaderBytes);
        EXPECT_EQ(stream.chunkCount(), 1u);
        EXPECT_EQ(stream.capacity(), dataSize);
        EXPECT_EQ(ByteChunkStream::chunkBytesInUse() - before, int64_t(dataSize));
        EXPECT_EQ(stream.available(), 1u);
    }
    EXPECT_EQ(ByteChunkStream::chunkBytesInUse(), before) << "destruction frees the chunk";
}

TEST(ByteChunkStream, BytesComeOutInOrderAcrossChunks)
{
    ByteChunkStream stream;
    std::vector<uint8_t> in = pattern(300000, 1), out;
    std::mt19937 random(2);
    size_t written = 0;
    while (out.size() < in.size()) {
        // written never equals the full size at this point: the turn that writes the last byte
        // also empties the stream below and so ends the loop. Both w and r are therefore at least
        // 1.
        uint32_t w = std::min<uint32_t>(1 + random() % 70000, uint32_t(in.size() - written));
        ASSERT_TRUE(stream.write(in.data() + written, w));
        written += w;
        uint32_t r = std::min<uint32_t>(1 + random() % 50000, stream.available());
        std::vector<uint8_t> peeked(r), piece(r);
        EXPECT_EQ(stream.read(peeked.data(), r, true), r);
        EXPECT_EQ(stream.read(piece.data(), r, false), r);
        EXPECT_EQ(peeked, piece) << "a peek reads what the read then takes";
        out.insert(out.end(), piece.begin(), piece.end());
        if (written == in.size() && stream.available()) {
            piece.resize(stream.available());
            stream.read(piece.data(), uint32_t(piece.size()), false);
            out.insert(out.end(), piece.begin(), piece.end());
        }
    }
    EXPECT_EQ(out, in);
    EXPECT_TRUE(stream.isEmpty());
}

TEST(ByteChunkStream, SteadyStreamingRecyclesChunks)
{
    ByteChunkStream stream;
    std::vector<uint8_t> block = pattern(4096, 3), back(4096);
    auto cycle = [&] {
        ASSERT_TRUE(stream.write(block.data(), 4096));
        ASSERT_EQ(stream.read(back.data(), 4096, false), 4096u);
        ASSERT_EQ(back, block);
    };
    // The warm-up lets the stream settle on its chunks before the counter is read. The 10000
    // cycles after it move about 41 MB through a stream that holds at most 4096 bytes at a time,
    // so a chunk that isn't reused would show in one of the two figures.
    for (int i = 0; i < 100; ++i)
        cycle();
    int64_t counter = ByteChunkStream::chunkBytesInUse();
    uint32_t chunks = stream.chunkCount();
    for (int i = 0; i < 10000; ++i)
        cycle();
    EXPECT_EQ(ByteChunkStream::chunkBytesInUse(), counter);
    EXPECT_EQ(stream.chunkCount(), chunks);
}

TEST(ByteChunkStream, SkipAndReset)
{
    ByteChunkStream stream;
    std::vector<uint8_t> bytes = pattern(100000, 4), back(10);
    ASSERT_TRUE(stream.write(bytes.data(), 100000));
    // One byte more than is queued: this skip is all or nothing, unlike the one of
    // FileBackedByteStream, which stops at the end.
    EXPECT_FALSE(stream.skip(100001));
    EXPECT_EQ(stream.available(), 100000u) << "a failed skip changes nothing";
    EXPECT_TRUE(stream.skip(70000));
    EXPECT_EQ(stream.read(back.data(), 10, false), 10u);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes.begin() + 70000, bytes.begin() + 70010));
    // By now 70010 bytes are gone and 29990 remain. The ASSERT makes sure the stream counts as
    // large, with a capacity above kMinimumGrowth, since that is the case in which an exact skip
    // is expected to release the chunks.
    int64_t before = ByteChunkStream::chunkBytesInUse();
    ASSERT_GT(stream.capacity(), ByteChunkStream::kMinimumGrowth);
    EXPECT_TRUE(stream.skip(stream.available()));
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_EQ(stream.chunkCount(), 0u) << "an exact skip of a large stream frees its chunks";
    EXPECT_LT(ByteChunkStream::chunkBytesInUse(), before);
    EXPECT_EQ(stream.read(back.data(), 10, false), 0u);
}

TEST(ByteChunkStream, GrowthFollowsTheLimitAndNeverPassesThirtyTwoBits)
{
    const uint32_t unit = ByteChunkStream::kChunkAllocationUnit;
    const uint32_t header = uint32_t(ByteChunkStream::kChunkHeaderBytes);
    ByteChunkStream limited, unlimited;
    // The expected length steers growth and is no cap on the contents: this stream goes on to
    // accept 131100 bytes.
    limited.setExpectedLength(70000, 0);
    std::vector<uint8_t> big = pattern(200000, 5);
    for (ByteChunkStream* s : { &limited, &unlimited }) {
        ASSERT_TRUE(s->write(big.data(), 65000));
        ASSERT_TRUE(s->write(big.data(), 65000));
        EXPECT_EQ(s->capacity(), 2 * (unit - header)) << "two chunks of one unit";
        ASSERT_TRUE(s->write(big.data(), 1100));
    }
    // Without a limit the capacity doubles (one chunk of two units); the
    // limit keeps the new chunk to what the write needs (one unit).
    EXPECT_EQ(unlimited.capacity(), 2 * (unit - header) + (2 * unit - header));
    EXPECT_EQ(limited.capacity(), 2 * (unit - header) + (unit - header));
    ByteChunkStream stream;
    // With these 10 bytes queued, the next write would bring the total to UINT32_MAX + 5, which
    // wraps to 4 in 32 bits. A test on the wrapped sum would let it through, so the refusal has to
    // come from a check that can't wrap.
    ASSERT_TRUE(stream.write(big.data(), 10));
    // Refused before anything is allocated or copied, so the source is not read past 10 bytes.
    EXPECT_FALSE(stream.write(big.data(), UINT32_MAX - 5));
    EXPECT_EQ(stream.available(), 10u);
    EXPECT_TRUE(stream.write(big.data(), 10));
    EXPECT_EQ(stream.available(), 20u);
}

TEST(FileBackedByteStream, QueuesInAnUnlinkedFile)
{
    FileBackedByteStream stream(::testing::TempDir());
    ASSERT_TRUE(stream.isOpen());
    std::vector<uint8_t> bytes = pattern(100000, 6), back(100000);
    ASSERT_TRUE(stream.write(bytes.data(), 60000));
    ASSERT_TRUE(stream.write(bytes.data() + 60000, 40000));
    EXPECT_EQ(stream.totalWritten(), 100000);
    EXPECT_EQ(stream.read(back.data(), 10, true), 10u);
    EXPECT_EQ(stream.getReadPosition(), 0) << "a peek does not move";
    EXPECT_TRUE(stream.skip(30000));
    EXPECT_EQ(stream.read(back.data(), 70000, false), 70000u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 70000),
        std::vector<uint8_t>(bytes.begin() + 30000, bytes.end()));
    EXPECT_TRUE(stream.skip(5));
    EXPECT_EQ(stream.getReadPosition(), 100000) << "a skip stops at the write position";
    // A position past the end is clamped to the bytes written, here from 200000 to 100000. Moving
    // back is allowed, as the data stays in the file after a read: from position 4, 100000 - 4 =
    // 99996 bytes are available again.
    stream.setReadPosition(200000);
    EXPECT_EQ(stream.getReadPosition(), 100000);
    stream.setReadPosition(4);
    EXPECT_EQ(stream.available(), 99996u);
    stream.setExpectedLength(0, 1);
    EXPECT_EQ(stream.expectedLength(), int64_t(1) << 32);
    stream.reset();
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_EQ(stream.totalWritten(), 0);
}

namespace {

using qnet::LargeBlockPool;

constexpr size_t kMB = size_t(1) << 20;

// Blocks have to come from malloc, since the test releases the ones it takes out with std::free.
// Passing one to give hands over its ownership.
LargeBlockPool::Block newBlock(size_t size) { return {std::malloc(size), size}; }

} // namespace

TEST(LargeBlockPool, TakesTheLargestUpToTheWantedSizeElseTheSmallestAbove)
{
    struct Case {
        std::vector<size_t> kept;  // in MB
        // The search covers two ranges: the largest block from atLeast to wanted, then, if that
        // range holds none, the smallest above wanted up to atMost. For 2/3/12 over blocks of 1, 8
        // and 6 the first range is empty, and 6 wins over 8 although 8 was given earlier.
        size_t atLeast, wanted, atMost;
        size_t taken;              // 0: none
    };
    const Case cases[] = {
        {{2, 3, 5, 9}, 1, 4, 16, 3},   // the largest up to the wanted size
        {{2, 3, 5, 9}, 1, 5, 16, 5},   // the wanted size itself
        {{2, 3, 5, 9}, 4, 4, 16, 5},   // none up to it that takes the least: the smallest above
        {{2, 3, 9}, 4, 4, 8, 0},       // the only one above passes the most
        {{2, 3}, 4, 4, 16, 0},
        {{1, 8, 6}, 2, 3, 12, 6},
        {{}, 1, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.kept) + " take " + std::to_string(c.atLeast) + "/"
                     + std::to_string(c.wanted) + "/" + std::to_string(c.atMost));
        LargeBlockPool::drain();
        for (size_t mb : c.kept)
            LargeBlockPool::give(newBlock(mb * kMB));
        size_t keptBytes = 0;
        for (size_t mb : c.kept)
            keptBytes += mb * kMB;
        ASSERT_EQ(LargeBlockPool::pooledBytes(), keptBytes);
        const LargeBlockPool::Block block = LargeBlockPool::take(c.atLeast * kMB, c.wanted * kMB, c.atMost * kMB);
        // With nothing suitable the block comes back empty, with size 0 and a null pointer, and
        // the pool keeps its total. In the first row 19 MB become 16.
        EXPECT_EQ(block.size, c.taken * kMB);
        EXPECT_EQ(block.bytes != nullptr, c.taken != 0);
        EXPECT_EQ(LargeBlockPool::pooledBytes(), keptBytes - c.taken * kMB) << "a taken block leaves the pool";
        if (block.bytes) {
            // Once out, the same block is never handed out again.
            const LargeBlockPool::Block again = LargeBlockPool::take(block.size, block.size, block.size);
            EXPECT_NE(again.bytes, block.bytes);
            // No row keeps two blocks of one size, so again is expected to be empty, and give is
            // called with a null block. The first block now belongs to the test, which frees it
            // itself.
            LargeBlockPool::give(again);
            std::free(block.bytes);
        }
    }
    LargeBlockPool::drain();
    EXPECT_EQ(LargeBlockPool::pooledBytes(), 0u);
}

TEST(LargeBlockPool, KeepsOnlyLargeBlocksAndNoMoreThanItsLimit)
{
    LargeBlockPool::drain();
    LargeBlockPool::give(newBlock(LargeBlockPool::kMinimumBytes - 1));
    EXPECT_EQ(LargeBlockPool::pooledBytes(), 0u) << "a small block is freed";
    // Blocks are not touched here: their pages are never mapped.
    const size_t size = LargeBlockPool::kLimitBytes / 3;
    for (int i = 0; i < 4; ++i)
        LargeBlockPool::give(newBlock(size));
    EXPECT_EQ(LargeBlockPool::pooledBytes(), 3 * size) << "the fourth would pass the limit";
    LargeBlockPool::drain();
    EXPECT_EQ(LargeBlockPool::pooledBytes(), 0u);
}

// A large queue's chunks serve the queues made after it, whatever sizes
// they grow by: two queues growing at once never share a block, and each
// reads back its own bytes in order across chunks of the pooled sizes.
TEST(ByteChunkStream, PooledBlocksServeLaterQueuesWithoutSharingOrMixingBytes)
{
    struct Case {
        size_t firstBytes;     // the queue whose chunks are pooled
        size_t laterBytes;     // each of the two later queues
        uint32_t largestWrite; // every write's size without reads
        bool reads;            // writes of random sizes with reads between
        bool takes;            // the later queues take kept blocks
    };
    const Case cases[] = {
        {12 * kMB, 5 * kMB, 70000, true, true},
        {5 * kMB, 12 * kMB, 1100000, false, true},
        {3 * kMB + 12345, 3 * kMB + 12345, 1 << 20, true, true},
        {30 * kMB, 2 * kMB, 1 << 20, false, true},
        // The kept blocks are smaller than the first write needs: none is taken.
        {2 * kMB, 9 * kMB, 9 << 20, false, false},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstBytes) + " then " + std::to_string(c.laterBytes));
        LargeBlockPool::drain();
        const int64_t inUse = ByteChunkStream::chunkBytesInUse();
        {
            ByteChunkStream first;
            // Written as a download arrives, a block at a time.
            std::vector<uint8_t> bytes = pattern(c.firstBytes, 20);
            for (size_t at = 0; at < bytes.size(); at += kMB)
                ASSERT_TRUE(first.write(bytes.data() + at, uint32_t(std::min(kMB, bytes.size() - at))));
        }
        const size_t pooled = LargeBlockPool::pooledBytes();
        // Holds even for the row that queues just 2 MB, because capacity grows ahead of the
        // contents. Without kept blocks the reuse checks below would have nothing to work on.
        ASSERT_GT(pooled, 2 * kMB) << "the first queue's large chunks are kept";
        EXPECT_EQ(ByteChunkStream::chunkBytesInUse(), inUse) << "kept blocks are not in use";

        ByteChunkStream a, b;
        const std::vector<uint8_t> inA = pattern(c.laterBytes, 21), inB = pattern(c.laterBytes, 22);
        std::vector<uint8_t> outA, outB;
        size_t writtenA = 0, writtenB = 0;
        // The two queues written in turn.
        auto step = [&](ByteChunkStream& s, const std::vector<uint8_t>& in, size_t& written, std::vector<uint8_t>& out) {
            const uint32_t w
                = std::min<uint32_t>(c.reads ? 1 + random() % c.largestWrite : c.largestWrite, uint32_t(in.size() - written));
            ASSERT_TRUE(s.write(in.data() + written, w));
            written += w;
            if (c.reads && random() % 4 == 0) {
                std::vector<uint8_t> piece(std::min<uint32_t>(1 + random() % 100000, s.available()));
                ASSERT_EQ(s.read(piece.data(), uint32_t(piece.size()), false), piece.size());
                out.insert(out.end(), piece.begin(), piece.end());
            }
        };
        while (writtenA < inA.size() || writtenB < inB.size()) {
            if (writtenA < inA.size())
                step(a, inA, writtenA, outA);
            if (writtenB < inB.size())
                step(b, inB, writtenB, outB);
            // A failed ASSERT in step leaves just the lambda, with written unchanged if it was the
            // write that failed, so without this check the loop could go on for ever.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Measured while a and b still hold their chunks; once they are destroyed, their large
        // chunks go back and the total no longer tells whether they took any.
        EXPECT_EQ(LargeBlockPool::pooledBytes() < pooled, c.takes) << "whether the later queues took kept blocks";
        for (auto [s, out] : {std::pair {&a, &outA}, std::pair {&b, &outB}}) {
            std::vector<uint8_t> rest(s->available());
            ASSERT_EQ(s->read(rest.data(), uint32_t(rest.size()), false), rest.size());
            out->insert(out->end(), rest.begin(), rest.end());
        }
        EXPECT_TRUE(outA == inA) << "queue A read back altered";
        EXPECT_TRUE(outB == inB) << "queue B read back altered";
    }
    // The last pair of queues ended with the loop body, so this also releases the chunks they gave
    // back and leaves the pool empty for later tests.
    LargeBlockPool::drain();
}
