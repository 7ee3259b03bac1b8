#include "net/bytestreams/ByteChunkStream.h"
#include "net/bytestreams/FileBackedByteStream.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using qnet::ByteChunkStream;
using qnet::FileBackedByteStream;

namespace {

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
    EXPECT_FALSE(stream.skip(100001));
    EXPECT_EQ(stream.available(), 100000u) << "a failed skip changes nothing";
    EXPECT_TRUE(stream.skip(70000));
    EXPECT_EQ(stream.read(back.data(), 10, false), 10u);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes.begin() + 70000, bytes.begin() + 70010));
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
