// An overwritten guard twin or plain length ends the process at the next
// operation, silently, with the cookie 0 and with a random cookie.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/containers/DataList.h"
#include "gc/containers/GCList.h"

#include <gtest/gtest.h>

#include <random>

namespace KKgc::test {
namespace {

// The holders keep their plain length right after their pointer fields.
template<class List>
uint32_t* plainLengthOf(List& list, size_t pointerFields)
{
    // With 8-byte pointers, one pointer field puts the length at offset 8 and two put it at 16.
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(&list) + pointerFields * sizeof(void*));
}

enum class Target { Twin, PlainLength };

struct Case {
    Target target;
    bool randomCookie;
};

class ListGuardDeath : public ::testing::TestWithParam<Case> {
protected:
    static GCHeapConfig heapConfig(bool randomCookie)
    {
        GCHeapConfig config = collectorHeapConfig();
        if (randomCookie) {
            // Zero stands for the case without a cookie, so a random draw of 0 is repeated.
            std::random_device random;
            do
                config.listGuardCookie = random();
            while (config.listGuardCookie == 0);
        }
        return config;
    }
};

TEST_P(ListGuardDeath, TracedList)
{
    // The threadsafe style starts the test program again for the child, which runs this test from
    // the top up to the death statement. The corruption therefore happens in the child's own list,
    // under a cookie drawn anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case c = GetParam();
    TestCollector gc(GCConfig(), heapConfig(c.randomCookie));
    GCList<Node> list(gc.get(), 0);
    list.add(newNode(gc.get(), 1));
    list.add(newNode(gc.get(), 2));
    ASSERT_EQ(listCookie() != 0, c.randomCookie);
    uint32_t* length = plainLengthOf(list, 1);
    // Confirms that the computed address really is the length before anything is written through
    // it.
    ASSERT_EQ(*length, 2u);
    // Index 0 is within range for a length of 1 as well as 2, so an ordinary bounds check cannot
    // be what ends the process. The pattern "^$" demands that nothing was written to stderr.
    EXPECT_DEATH(
        {
            if (c.target == Target::Twin)
                list.data()->m_guard ^= 1;
            else
                *length = 1;
            list.get(0);
        },
        "^$");
    EXPECT_EQ(list.length(), 2u);   // untouched here
}

TEST_P(ListGuardDeath, DataList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case c = GetParam();
    TestCollector gc(GCConfig(), heapConfig(c.randomCookie));
    DataList<int32_t> list(gc.get(), 0);
    list.add(7);
    uint32_t* length = plainLengthOf(list, 2);
    ASSERT_EQ(*length, 1u);
    // The holder's first field points at the storage, whose first word is the twin.
    auto* twin = *reinterpret_cast<uint32_t**>(&list);
    EXPECT_DEATH(
        {
            if (c.target == Target::Twin)
                *twin = 0xffffffffu;
            else
                *length = 0;
            list.add(8);
        },
        "^$");
    EXPECT_EQ(list.length(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cookies, ListGuardDeath,
    ::testing::Values(Case { Target::Twin, false }, Case { Target::PlainLength, false }, Case { Target::Twin, true },
        Case { Target::PlainLength, true }));

TEST(GuardedUint32, StoresBothWordsAndStopsOnAMismatch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GuardedUint32 value(5);
    value.set(9);
    EXPECT_EQ(value.get(), 9u);
    // Flipping one bit of the second word guarantees a mismatch, however that word is encoded.
    EXPECT_DEATH(
        {
            reinterpret_cast<uint32_t*>(&value)[1] ^= 4;
            value.get();
        },
        "^$");
}

} // namespace
} // namespace KKgc::test
