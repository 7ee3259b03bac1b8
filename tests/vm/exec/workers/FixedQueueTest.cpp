// The message queue's ring keeps first-in first-out order while it wraps
// around and while it grows with its contents wrapped.

#include "vm/exec/workers/FixedQueue.h"

#include <gtest/gtest.h>

namespace qorex::test {
namespace {

TEST(FixedQueue, KeepsOrderAcrossWrapAroundAndGrowth)
{
    FixedQueue<int> queue;
    int nextIn = 0, nextOut = 0;
    // Wrap the first ring: its head moves past the middle.
    for (int i = 0; i < 10; ++i)
        queue.push(nextIn++);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(queue.pop(), nextOut++);
    // Fill past several growths with the contents wrapped, draining a little.
    for (int round = 0; round < 200; ++round) {
        queue.push(nextIn++);
        queue.push(nextIn++);
        EXPECT_EQ(queue.pop(), nextOut++);
    }
    EXPECT_EQ(queue.size(), size_t(nextIn - nextOut));
    while (!queue.isEmpty())
        EXPECT_EQ(queue.pop(), nextOut++);
    EXPECT_EQ(nextOut, nextIn);
}

} // namespace
} // namespace qorex::test
