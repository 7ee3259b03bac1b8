// Interrupt requests, deferral by code that cannot be interrupted, and the
// safepoint handshake followed by an interrupt requested meanwhile.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "tests/support/BoundedWait.h"

#include "vm/core/coreservices/CoreInterrupts.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorex::test {
namespace {

class InterruptTest : public FramesTest { };

TEST_P(InterruptTest, InterruptReachingBuiltinCodeIsDeferredToTheNextInterruptibleCheck)
{
    core()->interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 0), 0);
    EXPECT_TRUE(core()->events.empty());
    EXPECT_EQ(core()->interrupts().interruptReason(), InterruptReason::None);
    EXPECT_EQ(core()->interrupts().deferredInterruptReason(), InterruptReason::ScriptTimeout);
    EXPECT_TRUE(core()->isInterruptPending());

    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 1), int32_t(InterruptReason::ScriptTimeout));
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 1" });
    EXPECT_FALSE(core()->isInterruptPending());
    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 1), 0);
    EXPECT_EQ(core()->events.size(), 1u);
}

TEST_P(InterruptTest, BuiltinMethodFlagMakesTheEnvironmentCheckNotInterruptible)
{
    TestEnv builtin { newMethod("builtinMethod", 0x800) };
    TestEnv script { newMethod("scriptMethod") };
    core()->interrupts().requestInterrupt(InterruptReason::Termination);
    EXPECT_EQ(core()->interrupts().handleInterruptFromEnv(asEnv(&builtin)), 0);
    EXPECT_TRUE(core()->events.empty());
    EXPECT_EQ(core()->interrupts().handleInterruptFromEnv(asEnv(&script)), int32_t(InterruptReason::Termination));
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 2" });
}

TEST_P(InterruptTest, StackLimitChangesOnlyTheRealLimitWhileAnInterruptIsPending)
{
    core()->interrupts().setStackLimit(0x1000);
    EXPECT_EQ(core()->stackLimit(), 0x1000u);
    core()->interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    core()->interrupts().setStackLimit(0x2000);
    EXPECT_EQ(core()->interrupts().realStackLimit(), 0x2000u);
    EXPECT_EQ(core()->stackLimit(), 0x1000u);
    core()->interrupts().clearInterrupt();
    core()->interrupts().setStackLimit(0x3000);
    EXPECT_EQ(core()->stackLimit(), 0x3000u);
}

// The calling thread's part in safepoints, as the VM-thread machinery
// keeps it: a requester holds it while the core's thread parks.
struct HeldRecord {
    static bool handshake(void* context)
    {
        auto* record = static_cast<HeldRecord*>(context);
        std::unique_lock<std::mutex> lock(record->mutex);
        if (!record->requested)
            return true;
        record->parked = true;
        record->changed.notify_all();
        qx::test::waitUntil(record->changed, lock, [&] { return !record->requested; }, "the requester to withdraw its request");
        record->events->push_back("parked");
        return true;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;
    bool parked = false;
    std::vector<std::string>* events = nullptr;
};

TEST_P(InterruptTest, InterruptRequestedDuringSafepointIsDeliveredAfterIt)
{
    HeldRecord record;
    record.events = &core()->events;
    record.requested = true;
    core()->interrupts().setSafepointHandshake(&HeldRecord::handshake, &record);
    // The stopper asks by swapping the idle word.
    InterruptReason idle = InterruptReason::None;
    ASSERT_TRUE(core()->interrupts().interruptWord().compare_exchange_strong(idle, InterruptReason::Safepoint));

    std::thread requester([&] {
        std::unique_lock<std::mutex> lock(record.mutex);
        qx::test::waitUntil(record.changed, lock, [&] { return record.parked; }, "the safepoint to park");
        // The watchdog fires while the safepoint is pending.
        core()->interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
        record.requested = false;
        record.changed.notify_all();
    });
    int32_t answer = core()->interrupts().handleInterrupt(nullptr, 1);
    requester.join();

    EXPECT_EQ(answer, int32_t(InterruptReason::ScriptTimeout));
    EXPECT_EQ(core()->events, (std::vector<std::string> { "parked", "interrupt 1" }));
    EXPECT_FALSE(core()->isInterruptPending());
}

TEST_P(InterruptTest, SafepointInBuiltinCodeKeepsTheDeferredReasonForLater)
{
    HeldRecord record;
    record.events = &core()->events;
    core()->interrupts().setSafepointHandshake(&HeldRecord::handshake, &record);
    core()->interrupts().requestInterrupt(InterruptReason::Safepoint);
    core()->interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    EXPECT_EQ(core()->interrupts().interruptReason(), InterruptReason::Safepoint);
    EXPECT_EQ(core()->interrupts().deferredInterruptReason(), InterruptReason::ScriptTimeout);

    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 0), 1);
    EXPECT_TRUE(core()->events.empty());   // not requested any more: no park
    EXPECT_EQ(core()->interrupts().deferredInterruptReason(), InterruptReason::ScriptTimeout);
    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 1), int32_t(InterruptReason::ScriptTimeout));
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 1" });
}

TEST_P(InterruptTest, SafepointWithoutThreadRecordIsAnOrdinaryReason)
{
    core()->interrupts().requestInterrupt(InterruptReason::Safepoint);
    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 0), 0);
    EXPECT_EQ(core()->interrupts().deferredInterruptReason(), InterruptReason::Safepoint);
    EXPECT_EQ(core()->interrupts().handleInterrupt(nullptr, 1), int32_t(InterruptReason::Safepoint));
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 3" });
}

QX_CORE_TEST_MODES(InterruptTest);

} // namespace
} // namespace qorex::test
