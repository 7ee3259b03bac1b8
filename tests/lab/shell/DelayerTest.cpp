// Delayer on a player whose interval manager runs on the manual clock: the
// lab block decoded as the movie's code, the calls' functions the push of
// an Array, so each call leaves its timer event in that Array.

#include "tests/lab/LabHarness.h"
#include "tests/support/StackScrub.h"

#include "scriptblocks/lab/classes/Delayer.h"

#include "lab/model/support/LabScript.h"
#include "gc/collector/GC.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;

// Runs 'body' with the Delayer class on the lab's harness.
void withDelayer(const std::function<void(qorex::script::Env, qorex::ClassClosure*, const std::function<void(double)>&)>& body)
{
    LabHarness().run([&](qorex::script::Env env, const LabHarness::Clock& runTo) {
        body(env, script::blockClass(env, ids::classes::Delayer::names::self), runTo);
    });
}

// A new log and the function that pushes its argument into it: the log's
// own push method (in the builtin namespace), bound to the log.
std::pair<qorex::Atom, qorex::Atom> newLog(qorex::script::Env env)
{
    qorex::Atom log = script::newArray(env);
    qorex::OxmCore* core = env.core();
    qorex::Namespace* builtin = core->namespaces().internNamespace(core->namespaces().newNamespaceForURI(
        core->strings().internConstantString("http://qorex.dev/2026/TV3"), qorex::NamespaceKind::Public));
    qorex::Multiname push(builtin, core->strings().internConstantString("push"));
    qorex::Toplevel* toplevel = env.toplevel();
    return {log, toplevel->getProperty(log, push, qorex::ExecHelpers::vtableOf(toplevel, log))};
}

void schedule(qorex::script::Env env, qorex::ClassClosure* delayer, const char* tag, int32_t delay, qorex::Atom action, bool ms = true)
{
    script::callStatic(env, delayer, ids::classes::Delayer::static_delayedFunctionCall,
                       {script::textAtom(env, tag), script::toAtom(env, delay), action, script::toAtom(env, ms)});
}

bool delaying(qorex::script::Env env, qorex::ClassClosure* delayer, const char* tag)
{
    return script::toBoolean(env, script::callStatic(env, delayer, ids::classes::Delayer::static_isDelaying, {script::textAtom(env, tag)}));
}

void stop(qorex::script::Env env, qorex::ClassClosure* delayer, const char* tag)
{
    script::callStatic(env, delayer, ids::classes::Delayer::static_delayedStop, {script::textAtom(env, tag)});
}

TEST(Delayer, FramesAreTwentyFourths)
{
    withDelayer([](qorex::script::Env env, qorex::ClassClosure* delayer, const std::function<void(double)>& runTo) {
        auto [log, push] = newLog(env);
        EXPECT_FALSE(delaying(env, delayer, "h1"));
        schedule(env, delayer, "h1", 48, push, false);
        EXPECT_TRUE(delaying(env, delayer, "h1"));
        runTo(1990);
        EXPECT_EQ(script::arrayLength(env, log), 0u);
        EXPECT_TRUE(delaying(env, delayer, "h1"));
        runTo(2000);
        EXPECT_EQ(script::arrayLength(env, log), 1u);
        EXPECT_FALSE(delaying(env, delayer, "h1"));
        runTo(5000);
        EXPECT_EQ(script::arrayLength(env, log), 1u) << "once only";
    });
}

TEST(Delayer, OneTagTwiceRunsBothAndStopsTheSecond)
{
    withDelayer([](qorex::script::Env env, qorex::ClassClosure* delayer, const std::function<void(double)>& runTo) {
        auto [first, pushFirst] = newLog(env);
        auto [second, pushSecond] = newLog(env);
        schedule(env, delayer, "swaptext", 100, pushFirst);
        schedule(env, delayer, "swaptext", 200, pushSecond);
        runTo(500);
        EXPECT_EQ(script::arrayLength(env, first), 1u);
        EXPECT_EQ(script::arrayLength(env, second), 1u);

        auto [third, pushThird] = newLog(env);
        auto [fourth, pushFourth] = newLog(env);
        schedule(env, delayer, "pickup", 100, pushThird);
        schedule(env, delayer, "pickup", 200, pushFourth);
        stop(env, delayer, "pickup");
        EXPECT_FALSE(delaying(env, delayer, "pickup"));
        runTo(1000);
        EXPECT_EQ(script::arrayLength(env, third), 1u) << "the first is not cancelled";
        EXPECT_EQ(script::arrayLength(env, fourth), 0u);
        // Stopping a tag that ran, or one never used, does nothing.
        stop(env, delayer, "pickup");
        stop(env, delayer, "never");
    });
}

// The tag names only the second call, and the script keeps no Timer: the
// first call's Timer must still outlive a collection until it has run.
TEST(Delayer, AReplacedCallSurvivesACollectionAndRuns)
{
    withDelayer([](qorex::script::Env env, qorex::ClassClosure* delayer, const std::function<void(double)>& runTo) {
        auto [first, pushFirst] = newLog(env);
        auto [second, pushSecond] = newLog(env);
        schedule(env, delayer, "swaptext", 100, pushFirst);
        schedule(env, delayer, "swaptext", 200, pushSecond);
        test_support::clearStackBelow();
        env.core()->gc()->collect();
        env.core()->gc()->collect();
        runTo(500);
        EXPECT_EQ(script::arrayLength(env, first), 1u);
        EXPECT_EQ(script::arrayLength(env, second), 1u);
        EXPECT_FALSE(delaying(env, delayer, "swaptext"));

        // Calls that have run are not kept: a later one under the same tag
        // still runs once and is stopped by its tag.
        schedule(env, delayer, "swaptext", 100, pushFirst);
        stop(env, delayer, "swaptext");
        test_support::clearStackBelow();
        env.core()->gc()->collect();
        runTo(1000);
        EXPECT_EQ(script::arrayLength(env, first), 1u);
    });
}

} // namespace
} // namespace lab::test
