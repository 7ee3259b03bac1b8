// A Sprite whose constructor never ran its base constructor has no display
// node; every native of it answers null, false or 0 (methods without a
// result: undefined), before and after each property was set, and nothing
// it is given throws or crashes. The 2D coordinate conversions map through
// the identity instead.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

TEST(NodelessRun, EveryNativeOfASpriteWithoutANodeAnswersNullFalseOrZero)
{
    const test::SessionReplay run = test::replaySession("NodelessRoot", "");
    EXPECT_EQ(run.status, 0);
    const std::set<std::string> plain {"null", "false", "0", "undefined"};
    // A point (1, 2), a point (1.26, -2.5) (twips: 1.25) and null, each way.
    const std::map<std::string, std::vector<std::string>> conversions {
        {"globalToLocal", {"(x=1, y=2)", "(x=1.25, y=-2.5)", "null"}},
        {"localToGlobal", {"(x=1, y=2)", "(x=1.25, y=-2.5)", "null"}},
    };
    std::map<std::string, std::vector<std::string>> converted;
    int gets = 0, regets = 0, sets = 0, calls = 0, fresh = 0;
    std::istringstream in(run.lines);
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("vm: ", 0), 0u);
        const std::string entry = line.substr(4);
        const size_t colon = entry.find(':');
        ASSERT_NE(colon, std::string::npos);
        const std::string what = entry.substr(0, entry.find(' ')), value = entry.substr(colon + 1);
        if (what == "fresh") {
            ++fresh;
            EXPECT_EQ(value, " true");
            continue;
        }
        const std::string name = entry.substr(entry.find(' ') + 1, colon - entry.find(' ') - 1);
        if (what == "call" && conversions.count(name)) {
            ++calls;
            converted[name].push_back(value.substr(1));
            continue;
        }
        if (what == "set") {
            ++sets;
            EXPECT_EQ(value, "");
            continue;
        }
        ASSERT_TRUE(what == "get" || what == "reget" || what == "call");
        ++(what == "get" ? gets : what == "reget" ? regets : calls);
        ASSERT_FALSE(value.empty());
        EXPECT_EQ(plain.count(value.substr(1)), 1u);
        // Getters answer a value, never undefined.
        if (what != "call") {
            EXPECT_NE(value, " undefined");
        }
    }
    EXPECT_EQ(gets, 48);
    EXPECT_EQ(regets, 48);
    EXPECT_EQ(sets, 37);
    EXPECT_EQ(calls, 30);
    EXPECT_EQ(fresh, 2);
    EXPECT_EQ(converted, conversions);
}

} // namespace
} // namespace coreplayer
