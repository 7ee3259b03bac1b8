// A list of identities, newest first: removing any of them keeps the order
// of the rest.

#include "base/HiddenPointerList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HiddenPointerList, NewestFirstAndRemovalKeepsTheOrder)
{
    int a = 0, b = 0, c = 0;
    const struct {
        const char* what;
        const void* removed;
        std::vector<const void*> left;   // newest first
    } cases[] = {
        { "the first made (the last listed)", &a, { &c, &b } },
        { "one in the middle", &b, { &c, &a } },
        { "the newest (the head)", &c, { &b, &a } },
    };
    for (const auto& k : cases) {
        base::HiddenPointerList list;
        // Each pointer goes in at the front, so the list reads c, b, a and c has index 0.
        for (const void* p : { &a, &b, &c })
            list.addFirst(p);
        ASSERT_EQ(list.indexOf(&c), 0) << k.what;
        EXPECT_TRUE(list.remove(k.removed)) << k.what;
        // The second removal finds nothing, which also shows that the pointer was listed just
        // once.
        EXPECT_FALSE(list.remove(k.removed)) << k.what;
        EXPECT_EQ(list.indexOf(k.removed), -1) << k.what;
        ASSERT_EQ(list.size(), k.left.size()) << k.what;
        // Checking indexes rather than mere presence proves the order: with b gone, a moves up
        // from 2 to 1 while c stays at 0.
        for (size_t i = 0; i < k.left.size(); ++i)
            EXPECT_EQ(list.indexOf(k.left[i]), int64_t(i)) << k.what;
    }
    base::HiddenPointerList empty;
    EXPECT_FALSE(empty.remove(&a));
    EXPECT_EQ(empty.size(), 0u);
}

} // namespace
