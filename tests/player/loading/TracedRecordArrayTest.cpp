// Collected record arrays: traced in slices of 500 records, the name-table
// bucket's tracing rules, finalization with an owner, the too-large limit.

#include "player/loading/support/TracedRecordArray.h"
#include "tests/gc/rc/RCTestSupport.h"

#include "base/vmpi/VMPILog.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/HeapAbort.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

using namespace KKgc;
using namespace KKgc::test;

bool isMarked(const void* object) { return (*markByteOf(object) & MarkBits::kColourMask) != 0; }

TEST(TracedRecordArray, TracesInSlicesOf500)
{
    TestCollector gc;
    NameTableBuckets* buckets = NameTableBuckets::create(gc.get(), nullptr, 1200);
    ASSERT_EQ(buckets->count(), 1200u);
    std::vector<Node*> nodes;
    for (uint32_t i = 0; i < 1200; ++i) {
        nodes.push_back(newNode(gc.get(), i));
        (*buckets)[i].name = nodes.back();
    }
    gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    const bool moreAfter[] = { true, true, false };
    for (size_t cursor = 0; cursor < 3; ++cursor) {
        EXPECT_EQ(buckets->gcTrace(gc.get(), cursor), moreAfter[cursor]) << cursor;
        // Exactly the slice's records are traced.
        EXPECT_TRUE(isMarked(nodes[cursor * 500])) << cursor;
        EXPECT_TRUE(isMarked(nodes[std::min<size_t>(cursor * 500 + 499, 1199)])) << cursor;
        if (cursor < 2) {
            EXPECT_FALSE(isMarked(nodes[(cursor + 1) * 500])) << cursor;
        }
    }
    EXPECT_FALSE(buckets->gcTrace(gc.get(), 3));
    gc->collect();
    delete buckets;
}

// The name word keeps its object unless it is the deleted mark 1; the value
// word keeps the object it points into, anywhere inside it.
TEST(TracedRecordArray, BucketsKeepTheirNamesAndValuesAlive)
{
    FinalizationLog log;
    TestCollector gc;
    auto** root = static_cast<NameTableBuckets**>(gc->allocRootMemory(sizeof(NameTableBuckets*)));
    runHidden([&] {
        NameTableBuckets* buckets = NameTableBuckets::create(gc.get(), nullptr, 3);
        *root = buckets;
        (*buckets)[0].name = newNode(gc.get(), 1);
        (*buckets)[1].name = reinterpret_cast<const void*>(NameTableBucket::kDeleted);
        (*buckets)[1].value = reinterpret_cast<uintptr_t>(&newNode(gc.get(), 2)->child[2]);
        newNode(gc.get(), 3);   // held by nothing
        return uintptr_t(0);
    });
    gc->collect();
    EXPECT_FALSE(log.finalized(1));
    EXPECT_FALSE(log.finalized(2));
    EXPECT_TRUE(log.finalized(3));
    delete *root;
    gc->freeRootMemory(root);
}

// A record that counts the live ones of its kind.
struct CountedRecord {
    CountedRecord() { ++live; }
    ~CountedRecord() { --live; }
    void gcTrace(GC*) const { }
    void release() { ++released; }
    static inline int live = 0;
    static inline int released = 0;
};

TEST(TracedRecordArray, OwnedArraysAreFinalizedWithEveryRecord)
{
    TestCollector gc;
    int owner = 0;
    CountedRecord::live = CountedRecord::released = 0;
    int hooked = 0;
    static int* s_hooked;
    s_hooked = &hooked;
    runHidden([&] {
        auto* owned = TracedRecordArray<CountedRecord>::create(gc.get(), &owner, 700);
        EXPECT_EQ(owned->owner(), &owner);
        owned->setFinalizer([](TracedRecordArray<CountedRecord>& array) { *s_hooked = int(array.count()); });
        return uintptr_t(0);
    });
    EXPECT_EQ(CountedRecord::live, 700);
    gc->collect();
    EXPECT_EQ(hooked, 700);
    EXPECT_EQ(CountedRecord::released, 700);
    EXPECT_EQ(CountedRecord::live, 0);
    // Without an owner the array is freed only explicitly.
    auto* unowned = TracedRecordArray<CountedRecord>::create(gc.get(), nullptr, 2);
    delete unowned;
    EXPECT_EQ(CountedRecord::released, 702);
    EXPECT_EQ(CountedRecord::live, 0);
}

std::string s_log;

// Records of the two sizes the limits are stated for.
template<int Words> struct PlainRecord {
    void gcTrace(GC*) const { }
    void release() { }
    uint32_t words[Words];
};

TEST(TracedRecordArray, MoreRecordsThanFitIn32BitsAbortAsTooLarge)
{
    static_assert(TracedRecordArray<PlainRecord<3>>::kMaxCount == 357913942);
    static_assert(TracedRecordArray<PlainRecord<2>>::kMaxCount == 0x20000000);
    VMPI_setLogCallback([](const char* text) { s_log += text; });
    bool aborted = false;
    {
        TestCollector gc;
        try {
            NameTableBuckets::create(gc.get(), nullptr, NameTableBuckets::kMaxCount + 1);
        } catch (const HeapAbort&) {
            aborted = true;
        }
    }
    VMPI_setLogCallback(nullptr);
    EXPECT_TRUE(aborted);
    EXPECT_NE(s_log.find("too-large object"), std::string::npos) << s_log;
}

} // namespace
} // namespace coreplayer
