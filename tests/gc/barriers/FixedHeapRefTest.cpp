// Counted references to objects outside the collected heap.

#include "gc/barriers/FixedHeapRef.h"

#include <gtest/gtest.h>

#include <utility>

namespace KKgc {
namespace {

// Stands in for a counted object. Reaching zero only adds to the shared tally, because the objects
// live on the test's stack.
struct Shared {
    void incRef() { ++count; }
    void decRef()
    {
        if (--count == 0)
            ++*freed;
    }
    int count = 0;
    int* freed;
};

TEST(FixedHeapRef, CopiesMovesAndAssignmentsKeepTheCount)
{
    int freed = 0;
    Shared a { 0, &freed }, b { 0, &freed };
    {
        FixedHeapRef<Shared> first(&a);
        FixedHeapRef<Shared> copy(first);
        EXPECT_EQ(a.count, 2);
        // A move passes the count on without touching it and empties the source.
        FixedHeapRef<Shared> moved(std::move(copy));
        EXPECT_EQ(a.count, 2);
        EXPECT_EQ(copy.get(), nullptr);
        moved = &b;
        EXPECT_EQ(a.count, 1);
        EXPECT_EQ(b.count, 1);
        // With a count of 1, releasing before taking the new reference would reach zero and show
        // up in the tally.
        moved = moved;   // self-assignment keeps the object
        EXPECT_EQ(b.count, 1);
        // Drops the last reference to the first object, while the second only changes hands.
        first = std::move(moved);
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(first.get(), &b);
    }
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(freed, 2);
}

} // namespace
} // namespace KKgc
