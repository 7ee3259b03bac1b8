// The native stack limit: deep recursion raises the stack-overflow error
// instead of running off the stack.

#include "base/vmpi/VMPIThreads.h"
#include "tests/vm/core/frames/FramesTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstring>

namespace qorex::test {
namespace {

class StackOverflowTest : public FramesTest {
protected:
    void SetUp() override
    {
        FramesTest::SetUp();
        uintptr_t low = VMPI_threadStackLimit();
        ASSERT_NE(low, 0u);
        core()->interrupts().setStackLimit(low + kMargin);
    }
    static constexpr uintptr_t kMargin = 256 * 1024;
};

// Each level keeps a frame's worth of stack in use; the depth bound lies far
// beyond any thread stack.
__attribute__((noinline)) int32_t recurse(OxmCore* core, int32_t depth)
{
    if (depth > (1 << 24))
        return 0;
    volatile char frame[512];
    std::memset(const_cast<char*>(frame), depth & 0xFF, sizeof(frame));
    core->stackOverflowCheck();
    return recurse(core, depth + 1) + frame[depth % sizeof(frame)];
}

TEST_P(StackOverflowTest, DeepRecursionRaisesStackOverflowError)
{
    expectScriptError(core(), [&] {
        ExceptionFrame frame(core());
        recurse(core(), 0);
    }, BuiltinClassId::Error, 1023);
    // The stack is usable again, and the check passes at this depth.
    EXPECT_FALSE(core()->isStackOverflowing());
    core()->stackOverflowCheck();
}

TEST_P(StackOverflowTest, PendingInterruptIsServedBeforeTheOverflow)
{
    core()->interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    expectScriptError(core(), [&] { recurse(core(), 0); }, BuiltinClassId::Error, 1023);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 1" });
}

TEST_P(StackOverflowTest, OverflowThroughAToplevelServesTheInterruptFirst)
{
    core()->interrupts().handleStackOverflow(nullptr);   // nothing to raise the error through
    EXPECT_TRUE(core()->events.empty());

    // The base core never looks into the Toplevel; any address stands for one.
    int toplevelStandIn = 0;
    TestEnv env { newMethod("deep") };
    env.toplevel = reinterpret_cast<Toplevel*>(&toplevelStandIn);
    core()->interrupts().requestInterrupt(InterruptReason::Termination);
    expectScriptError(core(), [&] { core()->interrupts().handleStackOverflowFromEnv(asEnv(&env)); }, BuiltinClassId::Error, 1023);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 2" });
}

QX_CORE_TEST_MODES(StackOverflowTest);

} // namespace
} // namespace qorex::test
