// The lab's harness repeats itself: Math.random gives the same numbers in
// every run (the Delayer's tests hold its manual clock to the millisecond).

#include "tests/lab/LabHarness.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

#include <vector>

namespace lab::test {
namespace {

constinit qorex::script::Literal kRandom {"random"};

std::vector<double> draws()
{
    std::vector<double> out;
    LabHarness().run([&](qorex::script::Env env, const LabHarness::Clock&) {
        qorex::Atom math = env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math)->atom();
        for (int i = 0; i < 4; ++i)
            out.push_back(script::toNumber(env, script::callProperty(env, math, kRandom)));
    });
    return out;
}

TEST(LabHarness, RandomNumbersRepeatFromRunToRun)
{
    const std::vector<double> first = draws();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(draws(), first);
    for (double d : first) {
        EXPECT_GE(d, 0);
        EXPECT_LT(d, 1);
    }
    EXPECT_NE(first[0], first[1]);
}

} // namespace
} // namespace lab::test
