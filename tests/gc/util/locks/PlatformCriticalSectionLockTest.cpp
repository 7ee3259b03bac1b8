/*
 * Checks that a thread can take the section again while it holds it, and that holding it around
 * each insertion lets several threads fill one hash table.
 */
#include "gc/util/locks/PlatformCriticalSectionLock.h"

#include "base/hashtable/HashTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using KKgc::PlatformCriticalSection;
using KKgc::PlatformCriticalSectionLock;

TEST(PlatformCriticalSectionLock, NestsOnOneThread)
{
    PlatformCriticalSection section;
    {
        PlatformCriticalSectionLock outer(section);
        {
            PlatformCriticalSectionLock inner(section);
            EXPECT_EQ(section.lockDepth(), 2u);
        }
        EXPECT_EQ(section.lockDepth(), 1u);
    }
    EXPECT_EQ(section.lockDepth(), 0u);
}

TEST(PlatformCriticalSectionLock, GuardsASharedTable)
{
    PlatformCriticalSection section;
    base::HashTable table(15);
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeysPerThread; ++i) {
                PlatformCriticalSectionLock hold(section);
                // Key ranges don't overlap: thread 0 inserts 1 to 500 and thread 3 inserts 1501 to
                // 2000, so each insertion must report 1.
                ASSERT_EQ(table.insert(static_cast<base::HashTable::Word>(t * kKeysPerThread + i + 1), t), 1);
            }
        });
    }
    // The joins must come first, since the count and lookups below read the table without the
    // lock.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(table.count(), kThreads * kKeysPerThread);
    for (int k = 1; k <= kThreads * kKeysPerThread; ++k)
        ASSERT_TRUE(table.lookup(static_cast<base::HashTable::Word>(k), nullptr)) << k;
}
