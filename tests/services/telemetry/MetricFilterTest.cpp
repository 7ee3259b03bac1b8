// The metric-name filter: rules by dotted prefix, collapsing, the cache.

#include "services/telemetry/commands/MetricFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace services::telemetry::test {
namespace {

// Rules of a case are applied in the order listed, and the order counts: "a" off, then "a.b" on
// leaves "a.b" enabled, while a further "a" off removes the rule below again.
struct Rule {
    const char* name;
    bool enabled;
};

struct Case {
    const char* title;
    std::vector<Rule> rules;
    std::vector<std::pair<const char*, bool>> answers;
    // Counts the root too: a fresh filter has 1 node, and "a.b" off makes 3, the root, "a" and
    // "b".
    uint32_t nodes;
};

TEST(MetricFilter, RulesDecideByTheDeepestSegmentOfTheName)
{
    // Matching goes by whole segments: with "a.b" off, "a.b.c" and even "a.b." are off, but "a.bc"
    // stays on.
    const Case cases[] = {
        {"fresh", {}, {{"a", true}, {"a.b", true}, {"", true}, {"*", true}}, 1},
        {"a.b off", {{"a.b", false}},
            {{"a.b", false}, {"a.b.c", false}, {"a.b.*", false}, {"a.b.", false}, {"a", true}, {"a.c", true},
                {"a.bc", true}, {"A.b", true}},
            3},
        {"a off, a.b on", {{"a", false}, {"a.b", true}},
            {{"a.x", false}, {"a", false}, {"a.b", true}, {"a.b.y", true}, {"b", true}}, 3},
        {"a.b off then on collapses to the root", {{"a.b", false}, {"a.b", true}}, {{"a.b", true}}, 1},
        {"* off drops every rule", {{"a.b", true}, {"x.y", false}, {"*", false}},
            {{"a.b", false}, {"x.y", false}, {"q", false}}, 1},
        {"* on again", {{"*", false}, {"*", true}}, {{"a", true}}, 1},
        {"a pattern ends at a star after a dot", {{"a.*.b", false}}, {{"a", false}, {"a.c", false}}, 2},
        {"a off then a again drops the rule below", {{"a", false}, {"a.b", true}, {"a", false}},
            {{"a.b", false}, {"a.b.y", false}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case needs a filter of its own, since rules left from the one before would change
        // both the answers and the node count.
        MetricFilter filter;
        for (const Rule& rule : c.rules)
            filter.setEnabled(rule.name, rule.enabled);
        for (const auto& [name, enabled] : c.answers)
            EXPECT_EQ(filter.isEnabled(name), enabled) << name;
        EXPECT_EQ(filter.nodeCount(), c.nodes);
    }
}

TEST(MetricFilter, OnlyChangesRaiseTheGeneration)
{
    MetricFilter filter;
    EXPECT_EQ(filter.generation(), 0u);
    EXPECT_TRUE(filter.setEnabled("a.b", false));
    EXPECT_EQ(filter.generation(), 1u);
    EXPECT_FALSE(filter.setEnabled("a.b", false));
    // "a.b.*" ends at the same node as "a.b", so it repeats the rule and must not raise the
    // generation.
    EXPECT_FALSE(filter.setEnabled("a.b.*", false));
    EXPECT_EQ(filter.generation(), 1u);
    EXPECT_TRUE(filter.setEnabled("a.b", true));
    EXPECT_EQ(filter.generation(), 2u);
    // Rules below a name that keeps its flag still go: a change.
    filter.setEnabled("a", false);
    filter.setEnabled("a.b", true);
    const uint32_t before = filter.generation();
    EXPECT_TRUE(filter.setEnabled("a", false));
    EXPECT_EQ(filter.generation(), before + 1);
}

TEST(MetricFilter, CachedAnswersFollowTheGenerationAndIgnoreCase)
{
    static const char* const label = "render.Frame";
    MetricFilter filter;
    EXPECT_TRUE(filter.isEnabledCached(label));
    filter.setEnabled("render", false);
    // The answer true is already cached for this label, so the rule change has to outdate that
    // entry.
    EXPECT_FALSE(filter.isEnabledCached(label));
    filter.setEnabled("render", true);
    EXPECT_TRUE(filter.isEnabledCached(label));
    // The cache is keyed without regard to case; the tree is not.
    static const char* const upper = "RENDER.FRAME";
    EXPECT_TRUE(filter.isEnabledCached(upper));
    filter.setEnabled("a.b", false);
    filter.setEnabled("a", false);
    filter.setEnabled("a.b", true);
    static const char* const below = "a.b.y";
    EXPECT_TRUE(filter.isEnabledCached(below));
    // "a" keeps its flag here and only "a.b" goes, yet the cached true for "a.b.y" must fall; that
    // works because dropping rules also raises the generation.
    filter.setEnabled("a", false);
    EXPECT_FALSE(filter.isEnabledCached(below));
}

TEST(MetricFilter, MemoryCountsNodesAndCacheEntries)
{
    MetricFilter filter;
    static const char* const label = "x";
    filter.isEnabledCached(label);
    filter.setEnabled("ab.c", false);
    // Root "*" 17, "ab" 18, "c" 17; one cache entry.
    EXPECT_EQ(filter.memoryUsed(), 17 + 18 + 17 + 8 + 48);
}

} // namespace
} // namespace services::telemetry::test
