// A Sprite whose constructor never ran its base constructor has no display
// node; every native of it answers null, false or 0 (methods without a
// result: undefined), before and after each property was set, and nothing
// it is given throws or crashes.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace coreplayer {
namespace {

TEST(NodelessRun, EveryNativeOfASpriteWithoutANodeAnswersNullFalseOrZero)
{
    const test::ClipBlockRun run = test::runClipBlockMovie("NodelessRoot", "");
    EXPECT_EQ(run.status, 0);
    const std::set<std::string> plain {"null", "false", "0", "undefined"};
    int gets = 0, regets = 0, sets = 0, calls = 0;
    std::istringstream in(run.lines);
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("vm: ", 0), 0u);
        const std::string entry = line.substr(4);
        const size_t colon = entry.find(':');
        ASSERT_NE(colon, std::string::npos);
        const std::string what = entry.substr(0, entry.find(' ')), value = entry.substr(colon + 1);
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
    EXPECT_EQ(calls, 26);
}

} // namespace
} // namespace coreplayer
