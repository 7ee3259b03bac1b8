#include "base/vmpi/VMPILog.h"
#include "gc/GCLayout.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/LibMem.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace KKgc {
namespace {

using test::ScopedHeap;

FixedMalloc* compatSlice()
{
    return FixedMalloc::slice(1);
}

bool isPageAligned(const void* p)
{
    return (uintptr_t(p) & (kPageSize - 1)) == 0;
}

// The item size of the slice-1 class that owns 'p'; 0 when no class does.
uint32_t classItemSize(const void* p)
{
    const FixedAlloc* owner = FixedAlloc::blockOf(p)->owner;
    for (uint32_t i = 0; i < kFixedClassCount; ++i)
        if (owner == &compatSlice()->sizeClass(i))
            return kFixedItemSizes[i];
    return 0;
}

void fillPattern(void* p, size_t n)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
}

bool holdsPattern(const void* p, size_t n)
{
    auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != uint8_t(i * 7 + 1))
            return false;
    return true;
}

TEST(FixedMallocCompat, BlockSizesFollowTheClassesOfSliceOne)
{
    ScopedHeap heap;
    struct Case {
        size_t size;
        uint32_t itemSize;   // 0: a page-aligned large block
    };
    const Case cases[] = { { 0, 4 }, { 3, 4 }, { 4, 4 }, { 5, 8 }, { 8, 8 }, { 9, 16 }, { 24, 24 },
        { kFixedLargestItem, kFixedLargestItem }, { kFixedLargestItem + 1, 0 }, { 2033, 0 }, { 70000, 0 } };
    for (const Case& c : cases) {
        void* p = FixedMalloc::compatMalloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        if (c.itemSize) {
            EXPECT_FALSE(isPageAligned(p)) << c.size;
            EXPECT_EQ(classItemSize(p), c.itemSize) << c.size;
        } else {
            EXPECT_TRUE(isPageAligned(p)) << c.size;
            EXPECT_EQ(compatSlice()->blockCapacity(p), (c.size + kPageSize - 1) / kPageSize * kPageSize) << c.size;
        }
        memset(p, 0xA5, c.size);   // the whole request is usable
        FixedMalloc::compatFree(p);
    }
    EXPECT_EQ(compatSlice()->bytesInUse(), 0u);
}

TEST(FixedMallocCompat, CallocZeroFillsTheProduct)
{
    ScopedHeap heap;
    // Dirty pages first, so reused pages are not zero by chance.
    void* dirty = FixedMalloc::compatMalloc(3 * kPageSize);
    memset(dirty, 0xFF, 3 * kPageSize);
    FixedMalloc::compatFree(dirty);

    struct Case {
        size_t count, size;
        uint32_t itemSize;
    };
    const Case cases[] = { { 3, 0, 4 }, { 0, 9, 4 }, { 3, 5, 16 }, { 1000, 3, 0 }, { 3, kPageSize, 0 } };
    for (const Case& c : cases) {
        size_t bytes = c.count * c.size;
        auto* p = static_cast<unsigned char*>(FixedMalloc::compatCalloc(c.count, c.size));
        if (c.itemSize)
            EXPECT_EQ(classItemSize(p), c.itemSize) << c.count << "x" << c.size;
        else
            EXPECT_TRUE(isPageAligned(p)) << c.count << "x" << c.size;
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(p[i], 0) << c.count << "x" << c.size << " at " << i;
        FixedMalloc::compatFree(p);
    }
}

void callocDies(size_t count, size_t size)
{
    // The log goes to standard output; the death test reads standard error.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    FixedMalloc::compatCalloc(count, size);
}

using FixedMallocCompatDeathTest = ::testing::Test;

TEST(FixedMallocCompatDeathTest, CallocProductBeyondThirtyTwoBitsIsTooLarge)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedHeap heap;
    const char* message = "Implementation limit exceeded: attempting to allocate too-large object";
    EXPECT_DEATH(callocDies(0x10000, 0x10000), message);
    EXPECT_DEATH(callocDies(0x20000, 0x8000), message);
    // Wraps to 0 in 64 bits.
    EXPECT_DEATH(callocDies(size_t(1) << 32, size_t(1) << 32), message);
    EXPECT_DEATH(callocDies(SIZE_MAX, 2), message);
    // Fits 32 bits but not the page count of a large block.
    EXPECT_DEATH(callocDies(0xFFFFFFFFu, 1), message);
}

// A size that fits the block's capacity and is more than a quarter of it
// stays in place; anything else moves. Either way the common prefix stays.
TEST(FixedMallocCompat, ReallocGrowsInPlaceWhenItFitsAndKeepsTheCommonPrefix)
{
    ScopedHeap heap;
    struct Case {
        size_t from, to;
        bool moves;
    };
    const Case cases[] = {
        { 24, 8, false },      // the 24-byte item keeps it
        { 20, 24, false },     // grows within its class
        { 24, 24, false },
        { 24, 100, true },
        { 24, 0, true },       // 1 byte: below a quarter of the item
        { 100, 5000, true },
        { 5000, 6000, false }, // within the two pages
        { 5000, 100, true },
        { 5000, 9000, true },
    };
    for (const Case& c : cases) {
        void* old = FixedMalloc::compatMalloc(c.from);
        fillPattern(old, c.from);
        void* keep = FixedMalloc::compatMalloc(c.from);   // stops the freed block coming straight back
        void* fresh = FixedMalloc::compatRealloc(old, c.to);
        EXPECT_EQ(fresh != old, c.moves) << c.from << "->" << c.to;
        EXPECT_GE(compatSlice()->blockCapacity(fresh), c.to ? c.to : 1);
        EXPECT_TRUE(holdsPattern(fresh, std::min(c.from, c.to))) << c.from << "->" << c.to;
        FixedMalloc::compatFree(fresh);
        FixedMalloc::compatFree(keep);
    }
    EXPECT_EQ(compatSlice()->bytesInUse(), 0u);
}

TEST(FixedMallocCompat, ReallocCopiesTheOldItemSizeNotMore)
{
    ScopedHeap heap;
    // A 20-byte request lives in the 24-byte class: growing it copies 24 bytes.
    auto* old = static_cast<unsigned char*>(FixedMalloc::compatMalloc(20));
    fillPattern(old, 24);
    auto* fresh = static_cast<unsigned char*>(FixedMalloc::compatRealloc(old, 200));
    EXPECT_TRUE(holdsPattern(fresh, 24));
    FixedMalloc::compatFree(fresh);
}

TEST(FixedMallocCompat, NullBlocks)
{
    ScopedHeap heap;
    FixedMalloc::compatFree(nullptr);
    libMemFree(nullptr);
    void* p = FixedMalloc::compatRealloc(nullptr, 5);
    EXPECT_EQ(classItemSize(p), 8u);
    FixedMalloc::compatFree(p);
    EXPECT_EQ(compatSlice()->bytesInUse(), 0u);
}

TEST(FixedMallocCompat, LibMemEntryPointsUseSliceOne)
{
    ScopedHeap heap;
    size_t before = FixedMalloc::slice(3)->bytesInUse();
    auto* p = static_cast<unsigned char*>(libMemMalloc(40));
    EXPECT_EQ(compatSlice()->bytesInUse(), 40u);
    fillPattern(p, 40);
    p = static_cast<unsigned char*>(libMemRealloc(p, 3000));
    EXPECT_TRUE(isPageAligned(p));
    EXPECT_TRUE(holdsPattern(p, 40));
    auto* z = static_cast<unsigned char*>(libMemCalloc(6, 2));
    EXPECT_EQ(classItemSize(z), 16u);
    EXPECT_EQ(z[11], 0);
    libMemFree(z);
    libMemFree(p);
    EXPECT_EQ(compatSlice()->bytesInUse(), 0u);
    EXPECT_EQ(FixedMalloc::slice(3)->bytesInUse(), before);
}

} // namespace
} // namespace KKgc
