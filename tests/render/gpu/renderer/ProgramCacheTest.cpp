// The linked-program cache: key hash and match, growth at half load,
// clearing.

#include "render/gpu/renderer/GpuProgramCache.h"

#include <gtest/gtest.h>

namespace render {
namespace {

struct CountedProgram final : GpuProgram {
    explicit CountedProgram(int* destroyed)
        : destroyed(destroyed)
    {
    }
    ~CountedProgram() override { ++*destroyed; }
    int* destroyed;
};

std::unique_ptr<GpuProgram> program(int* destroyed) { return std::make_unique<CountedProgram>(destroyed); }

TEST(GpuProgramCache, EmptyLookupDoesNotHash)
{
    GpuProgramCache cache;
    // With no entries stored, find returns null before it computes a hash, so the counter stays at
    // 0. The insertion and the later successful lookup each add one.
    EXPECT_EQ(cache.find({ 1u << 24, 0, 7, nullptr }), nullptr);
    EXPECT_EQ(cache.hashCount(), 0u);
    int destroyed = 0;
    cache.insert(program(&destroyed), { 1u << 24, 0, 7, nullptr });
    EXPECT_EQ(cache.hashCount(), 1u);
    EXPECT_NE(cache.find({ 1u << 24, 0, 7, nullptr }), nullptr);
    EXPECT_EQ(cache.hashCount(), 2u);
}

TEST(GpuProgramCache, FeatureWordsMatchOneSided)
{
    int destroyed = 0;
    GpuProgramCache cache;
    // The first feature word adds (w >> 0) ^ (w << 0) = 0 to the hash, so a
    // one-word probe lands in the chain of the same key without features.
    const std::vector<uint32_t> oneWord { 42 };
    const std::vector<uint32_t> features { 3, 1, 4 };
    const std::vector<uint32_t> other { 3, 1, 5 };
    const std::vector<uint32_t> shorter { 3, 1 };
    cache.insert(program(&destroyed), { 2u << 24, 0x10001, 9, nullptr });
    cache.insert(program(&destroyed), { 3u << 16, 0x20, 9, &features });
    GpuProgram* plain = cache.find({ 2u << 24, 0x10001, 9, nullptr });
    ASSERT_NE(plain, nullptr);
    struct Row {
        const char* name;
        GpuProgramKey probe;
        bool found;
    } rows[] = {
        // Stored without features: any probe with the three leading words.
        { "probe with features, stored without", { 2u << 24, 0x10001, 9, &oneWord }, true },
        { "other owner", { 2u << 24, 0x10001, 8, &oneWord }, false },
        { "other variant", { 2u << 24, 0x10002, 9, nullptr }, false },
        // Stored with features: the same words only.
        { "same features", { 3u << 16, 0x20, 9, &features }, true },
        { "no features", { 3u << 16, 0x20, 9, nullptr }, false },
        { "another word", { 3u << 16, 0x20, 9, &other }, false },
        { "fewer words", { 3u << 16, 0x20, 9, &shorter }, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(cache.find(row.probe) != nullptr, row.found) << row.name;
    // The table above only tells found from not found; comparing the pointer shows that the probe
    // with a feature word gets the very program stored without features.
    EXPECT_EQ(cache.find({ 2u << 24, 0x10001, 9, &oneWord }), plain);
    // The cache keeps its own copy of the words.
    std::vector<uint32_t> changing { 8, 8 };
    cache.insert(program(&destroyed), { 5, 5, 5, &changing });
    // Only the caller's vector changes here. The stored words stay 8, 8, so a probe with 8, 9
    // misses until the value is put back.
    changing[1] = 9;
    EXPECT_EQ(cache.find({ 5, 5, 5, &changing }), nullptr);
    changing[1] = 8;
    EXPECT_NE(cache.find({ 5, 5, 5, &changing }), nullptr);
}

TEST(GpuProgramCache, HashFoldsTheFeatureWords)
{
    const std::vector<uint32_t> words { 0x80000001u, 0x10u };
    // h = kind ^ variant ^ owner ^ (w0 >> 0 ^ w0 << 0) ^ (w1 >> 1 ^ w1 << 1), then folded.
    uint32_t h = 0x1000000u ^ 0x5u ^ 0x30u;
    h ^= 0;
    // The second word adds 0x8 ^ 0x20 = 0x28, which turns 0x1000035 into 0x100001d.
    h ^= (0x10u >> 1) ^ (0x10u << 1);
    // Folding brings the high bytes down into the low ones: 0x100001d becomes 0x101011c.
    h = h ^ (h >> 16) ^ (h >> 24) ^ (h >> 8);
    EXPECT_EQ(GpuProgramCache::hash({ 0x1000000u, 0x5u, 0x30u, &words }), h);
}

TEST(GpuProgramCache, GrowsAtHalfLoadAndFindsEveryEntryAfter)
{
    // Declared before the cache, so it is destroyed after it and is still there for programs that
    // go down with the cache.
    int destroyed = 0;
    GpuProgramCache cache;
    EXPECT_EQ(cache.bucketCount(), 16u);
    for (uint32_t i = 0; i < 7; ++i)
        cache.insert(program(&destroyed), { i, i * 3, 1, nullptr });
    EXPECT_EQ(cache.bucketCount(), 16u) << "7 entries keep 16 buckets";
    cache.insert(program(&destroyed), { 7, 21, 1, nullptr });
    EXPECT_EQ(cache.bucketCount(), 16u) << "the 8th goes in before any growth";
    cache.insert(program(&destroyed), { 8, 24, 1, nullptr });
    EXPECT_EQ(cache.bucketCount(), 32u) << "with 8 present the next insertion doubles first";
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_NE(cache.find({ i, i * 3, 1, nullptr }), nullptr) << i;
    EXPECT_EQ(cache.size(), 9u);
    // Growth must carry the same programs over to the new buckets; destroying one on the way would
    // raise this count.
    EXPECT_EQ(destroyed, 0);
}

TEST(GpuProgramCache, ClearDestroysEveryProgramAndFreeDropsTheBuckets)
{
    int destroyed = 0;
    GpuProgramCache cache;
    // The kind repeats every four entries, but the variant is i itself, so all 40 keys differ.
    for (uint32_t i = 0; i < 40; ++i)
        cache.insert(program(&destroyed), { i & 3, i, 2, nullptr });
    // Doubling happens before the 9th, 17th and 33rd insertions: 16 to 32, 64, then 128.
    EXPECT_EQ(cache.bucketCount(), 128u);
    cache.clear();
    EXPECT_EQ(destroyed, 40);
    EXPECT_EQ(cache.size(), 0u);
    // Clearing also gives up the grown table and returns to the starting 16 buckets, whereas free
    // leaves none.
    EXPECT_EQ(cache.bucketCount(), 16u);
    EXPECT_EQ(cache.find({ 0, 0, 2, nullptr }), nullptr);

    cache.insert(program(&destroyed), { 1, 1, 1, nullptr });
    cache.free();
    // The 40 programs from clear plus the one inserted since.
    EXPECT_EQ(destroyed, 41);
    EXPECT_EQ(cache.bucketCount(), 0u);
    // Inserting into a freed cache starts again with 32 buckets.
    cache.insert(program(&destroyed), { 1, 1, 1, nullptr });
    EXPECT_EQ(cache.bucketCount(), 32u);
    EXPECT_NE(cache.find({ 1, 1, 1, nullptr }), nullptr);
}

} // namespace
} // namespace render
