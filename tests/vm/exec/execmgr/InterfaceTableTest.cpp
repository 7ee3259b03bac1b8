#include "vm/exec/execmgr/InterfaceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qorex {
namespace {

TEST(ImtStub, ShellSortOrdersPairsByIdKeepingEveryPair)
{
    // Lengths around the gaps 4, 9, 20 and 46.
    for (uint32_t n : {0u, 1u, 5u, 10u, 21u, 47u, 200u}) {
        std::vector<ImtStub::Pair> pairs;
        for (uint32_t i = 0; i < n; ++i)
            pairs.push_back({uintptr_t((i * 7919) % 1013), i});
        ImtStub::sortPairs(pairs.data(), n);
        std::vector<bool> seen(n);
        for (uint32_t i = 0; i < n; ++i) {
            if (i) {
                ASSERT_LE(pairs[i - 1].id, pairs[i].id) << n;
            }
            EXPECT_EQ(pairs[i].id, (pairs[i].dispatchId * 7919) % 1013) << n;
            seen[pairs[i].dispatchId] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), int(n));
    }
}

} // namespace
} // namespace qorex
