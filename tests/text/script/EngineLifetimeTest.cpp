// The text engine's context as the platform globals hold it: its blocks
// come from the page heap's FixedMalloc and all go back when the globals
// end it; a heap torn down and another built in its place (as every test
// fixture does) gives lines made the same way again from a context of its
// own; a use after a teardown the context did not see stops the process;
// without globals one C-heap context outlives every heap. Also the
// allocator record itself.

#include "tests/text/script/LineRun.h"

#include "gc/GCLayout.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapSerial.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/script/host/EngineRecord.h"
#include "text/script/host/TextEngineContext.h"
#include "text/script/host/TextEngineLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace coreplayer::test {
namespace {

using namespace coreplayer::textengine;

bool inFixedMalloc(KKgc::FixedMalloc* fixed, const void* p)
{
    void* start = nullptr;
    size_t size = 0;
    return fixed->findAllocation(p, &start, &size);
}

TEST(TextEngineContext, ItsBlocksComeFromTheHeapAndAllGoBackWithTheGlobals)
{
    PlayerFixture fixture;
    KKgc::GCHeap* heap = KKgc::GCHeap::instance();
    KKgc::FixedMalloc* fixed = heap->fixedMalloc(0);
    const size_t bytesBefore = fixed->bytesInUse();
    const uint32_t holdsBefore = heap->holdCount();
    EXPECT_EQ(TextEngineContext::ifMade(), nullptr);
    {
        TextEngineLockHolder hold;
        TextEngineContext& context = TextEngineContext::get();
        EXPECT_EQ(TextEngineContext::ifMade(), &context);
        EXPECT_EQ(fixture.globals->textEngineIfMade(), &context);
        EXPECT_EQ(context.heapSerial(), KKgc::currentHeapSerial());
        EXPECT_EQ(heap->holdCount(), holdsBefore + 1) << "the context holds its heap";
        uint32_t error = 0;
        const std::u16string name = u"DejaVuSans";
        fontengine::FontFace* face = context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false);
        ASSERT_NE(face, nullptr) << error;
        EXPECT_NE(face->advanceWidth(&error, face->glyphForChar(&error, 'A')), 0);
        fontengine::FontFace* fallback = context.fallbackFace(&error);
        ASSERT_NE(fallback, nullptr) << error;
        ASSERT_NE(context.fallbackRegistry(&error), nullptr) << error;
        // Faces, the fallback face and the registry live in the heap.
        EXPECT_TRUE(inFixedMalloc(fixed, face));
        EXPECT_TRUE(inFixedMalloc(fixed, fallback));
        EXPECT_TRUE(inFixedMalloc(fixed, context.fallbackRegistry(&error)));
        EXPECT_GT(fixed->bytesInUse(), bytesBefore);
    }
    fixture.globals->destroyTextEngine();
    EXPECT_EQ(fixture.globals->textEngineIfMade(), nullptr);
    EXPECT_EQ(fixed->bytesInUse(), bytesBefore) << "every block of the engine went back";
    EXPECT_EQ(heap->holdCount(), holdsBefore);
    // The next use makes a context again, which the globals' last
    // shutdown ends, giving the heap's hold back.
    {
        TextEngineLockHolder hold;
        uint32_t error = 0;
        EXPECT_NE(TextEngineContext::get().fallbackFace(&error), nullptr);
    }
    EXPECT_NE(fixture.globals->textEngineIfMade(), nullptr);
    fixture.globals->shutdown();
    EXPECT_EQ(fixture.globals->textEngineIfMade(), nullptr);
    EXPECT_EQ(heap->holdCount(), 0u);
}

// Lines made on one heap and its globals, all torn down, then on the heap
// built in its place: the second context is new (the globals' last
// shutdown ended the first, with the first heap still there) and the lines
// come out the same, with the first round's faces nowhere in use.
TEST(TextEngineContext, AHeapTornDownAndRebuiltMakesTheSameLinesFromAContextOfItsOwn)
{
    uint64_t serials[2] = {};
    double widths[2] = {};
    std::string dumps[2];
    const KKgc::GCHeap* heaps[2] = {};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LineRun run;
        heaps[round] = KKgc::GCHeap::instance();
        run.bound.enter([&] {
            Atom b = run.block(run.textElement("Hello, world", run.format("DejaVuSans", 12)));
            Atom first = run.line(b, kNullObjectAtom, 100);
            ASSERT_NE(first, kNullObjectAtom);
            widths[round] = run.num(first, "textWidth");
            dumps[round] = run.show(run.result(first, "dump"));
        });
        ASSERT_NE(TextEngineContext::ifMade(), nullptr);
        serials[round] = TextEngineContext::ifMade()->heapSerial();
        EXPECT_EQ(serials[round], KKgc::currentHeapSerial());
    }
    EXPECT_EQ(KKgc::currentHeapSerial(), 0u) << "no heap after the fixtures";
    EXPECT_EQ(heaps[0], heaps[1]) << "heaps are built in one place";
    EXPECT_NE(serials[0], serials[1]);
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(dumps[0], dumps[1]);
}

// A heap destroyed while the globals still hold a context (the heap's
// destroy ignores holds) and another built: the context's blocks are gone
// with the first heap, so its next use stops instead of reading them.
TEST(TextEngineContextDeathTest, AUseAfterItsHeapWasTornDownStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            PlayerFixture fixture;
            uint32_t error = 0;
            if (!TextEngineContext::get().fallbackFace(&error))
                _exit(10);
            KKgc::GCHeap::destroy();
            KKgc::GCHeap::init(KKgc::test::smallHeapConfig());
            TextEngineContext::get();
            _exit(11);
        },
        "the page heap under the text engine was torn down");
}

// Without platform globals (the headless player probe) the engine is one
// context over the C heap: heaps built and torn down around it leave its
// faces as they were.
TEST(TextEngineContext, WithoutGlobalsItIsOneCHeapContextThatNoHeapEnds)
{
    ASSERT_EQ(CTGlobals::current(), nullptr);
    const TextEngineContext* first = nullptr;
    const fontengine::FontFace* firstFace = nullptr;
    uint16_t glyph = 0;
    int32_t advance = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        KKgc::test::ScopedHeap heap;
        TextEngineLockHolder hold;
        TextEngineContext& context = TextEngineContext::get();
        EXPECT_EQ(TextEngineContext::ifMade(), &context);
        EXPECT_EQ(context.heapSerial(), 0u);
        uint32_t error = 0;
        const std::u16string name = u"DejaVuSans";
        fontengine::FontFace* face = context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false);
        ASSERT_NE(face, nullptr) << error;
        EXPECT_FALSE(inFixedMalloc(heap->fixedMalloc(0), face));
        const uint16_t g = face->glyphForChar(&error, 'A');
        const int32_t a = face->advanceWidth(&error, g);
        if (round == 0) {
            first = &context, firstFace = face, glyph = g, advance = a;
            continue;
        }
        EXPECT_EQ(&context, first);
        EXPECT_EQ(face, firstFace);
        EXPECT_EQ(g, glyph);
        EXPECT_EQ(a, advance);
        EXPECT_NE(glyph, 0);
    }
}

TEST(EngineRecord, BlocksComeFromTheSliceAndReallocationKeepsTheirBytes)
{
    KKgc::test::ScopedHeap heap;
    KKgc::FixedMalloc* fixed = heap->fixedMalloc(0);
    fontengine::FontEngineContext record = fixedMallocEngineRecord(fixed);
    const size_t before = fixed->bytesInUse();
    // Reallocation of a null block is an allocation.
    auto* block = static_cast<uint8_t*>(record.reallocate(&record, nullptr, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(inFixedMalloc(fixed, block));
    for (int i = 0; i < 16; ++i)
        block[i] = uint8_t(i + 1);
    struct Case {
        size_t bytes;
        size_t kept;   // of the 16 written
        bool pages;    // a whole-page block
    } cases[] = {{4000, 16, true}, {24, 16, false}, {8, 8, false}, {1, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* grown = static_cast<uint8_t*>(record.reallocate(&record, block, 16));
        ASSERT_NE(grown, nullptr);
        auto* moved = static_cast<uint8_t*>(record.reallocate(&record, grown, c.bytes));
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(inFixedMalloc(fixed, moved));
        EXPECT_EQ((uintptr_t(moved) & (KKgc::kPageSize - 1)) == 0, c.pages);
        for (size_t i = 0; i < c.kept; ++i)
            ASSERT_EQ(moved[i], uint8_t(i + 1)) << i;
        // Back to 16 bytes with the pattern for the next case.
        block = static_cast<uint8_t*>(record.reallocate(&record, moved, 16));
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 16; ++i)
            block[i] = uint8_t(i + 1);
    }
    record.free(&record, block);
    record.free(&record, nullptr);
    EXPECT_EQ(fixed->bytesInUse(), before);
    // What the heap cannot give is null, never the too-large abort.
    EXPECT_EQ(record.allocate(&record, KKgc::kLargeAllocationLimitBytes), nullptr);
    EXPECT_EQ(record.allocate(&record, SIZE_MAX), nullptr);
    EXPECT_EQ(record.reallocate(&record, nullptr, SIZE_MAX), nullptr);
    // The numbered options.
    for (int32_t option : {0, 1, 2, 3})
        EXPECT_EQ(fontengine::queryOption(&record, option, 0), 1) << option;
    for (int32_t option : {4, -1})
        EXPECT_EQ(fontengine::queryOption(&record, option, 0), 0) << option;
}

} // namespace
} // namespace coreplayer::test
