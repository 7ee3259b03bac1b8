// Interrupt requests, deferral by code that cannot be interrupted, and the
// safepoint handshake followed by an interrupt requested meanwhile.

#include "tests/vm/core/frames/FramesTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorex::test {
namespace {

class InterruptTest : public FramesTest { };

TEST_P(InterruptTest, InterruptReachingBuiltinCodeIsDeferredToTheNextInterruptibleCheck)
{
    core()->requestInterrupt(kScriptTimeLimit);
    EXPECT_EQ(core()->handleInterrupt(nullptr, 0), 0);
    EXPECT_TRUE(core()->events.empty());
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);
    EXPECT_EQ(core()->deferredInterruptReason(), kScriptTimeLimit);
    EXPECT_TRUE(core()->isInterruptPending());

    EXPECT_EQ(core()->handleInterrupt(nullptr, 1), kScriptTimeLimit);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 1" });
    EXPECT_FALSE(core()->isInterruptPending());
    EXPECT_EQ(core()->handleInterrupt(nullptr, 1), 0);
    EXPECT_EQ(core()->events.size(), 1u);
}

TEST_P(InterruptTest, BuiltinMethodFlagMakesTheEnvironmentCheckNotInterruptible)
{
    TestEnv builtin { newMethod("builtinMethod", 0x800) };
    TestEnv script { newMethod("scriptMethod") };
    core()->requestInterrupt(kTerminateWorker);
    EXPECT_EQ(core()->handleInterruptFromEnv(asEnv(&builtin)), 0);
    EXPECT_TRUE(core()->events.empty());
    EXPECT_EQ(core()->handleInterruptFromEnv(asEnv(&script)), kTerminateWorker);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 2" });
}

TEST_P(InterruptTest, StackLimitChangesOnlyTheRealLimitWhileAnInterruptIsPending)
{
    core()->setStackLimit(0x1000);
    EXPECT_EQ(core()->stackLimit(), 0x1000u);
    core()->requestInterrupt(kScriptTimeLimit);
    core()->setStackLimit(0x2000);
    EXPECT_EQ(core()->realStackLimit(), 0x2000u);
    EXPECT_EQ(core()->stackLimit(), 0x1000u);
    core()->clearInterrupt();
    core()->setStackLimit(0x3000);
    EXPECT_EQ(core()->stackLimit(), 0x3000u);
}

// The calling thread's record: a requester holds it while the core's
// thread parks, as the VM-thread machinery does.
class HeldRecord final : public SafepointRecord {
public:
    bool isSafepointRequested() const override { return requested; }
    void parkAtSafepoint(void* savedRegisters) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        parked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !requested; });
        events->push_back(savedRegisters ? "parked" : "parked without registers");
    }
    static SafepointRecord* lookup(void* context) { return static_cast<HeldRecord*>(context); }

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
    core()->setSafepointRecordLookup(&HeldRecord::lookup, &record);
    core()->requestInterrupt(kSafepointRequest);

    std::thread requester([&] {
        std::unique_lock<std::mutex> lock(record.mutex);
        record.changed.wait(lock, [&] { return record.parked; });
        // The watchdog fires while the safepoint is pending.
        core()->requestInterrupt(kScriptTimeLimit);
        record.requested = false;
        record.changed.notify_all();
    });
    int32_t answer = core()->handleInterrupt(nullptr, 1);
    requester.join();

    EXPECT_EQ(answer, kScriptTimeLimit);
    EXPECT_EQ(core()->events, (std::vector<std::string> { "parked", "interrupt 1" }));
    EXPECT_FALSE(core()->isInterruptPending());
}

TEST_P(InterruptTest, SafepointInBuiltinCodeKeepsTheDeferredReasonForLater)
{
    HeldRecord record;
    record.events = &core()->events;
    core()->setSafepointRecordLookup(&HeldRecord::lookup, &record);
    core()->requestInterrupt(kSafepointRequest);
    core()->requestInterrupt(kScriptTimeLimit);
    EXPECT_EQ(core()->interruptReason(), kSafepointRequest);
    EXPECT_EQ(core()->deferredInterruptReason(), kScriptTimeLimit);

    EXPECT_EQ(core()->handleInterrupt(nullptr, 0), 1);
    EXPECT_TRUE(core()->events.empty());   // not requested any more: no park
    EXPECT_EQ(core()->deferredInterruptReason(), kScriptTimeLimit);
    EXPECT_EQ(core()->handleInterrupt(nullptr, 1), kScriptTimeLimit);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 1" });
}

TEST_P(InterruptTest, SafepointWithoutThreadRecordIsAnOrdinaryReason)
{
    core()->requestInterrupt(kSafepointRequest);
    EXPECT_EQ(core()->handleInterrupt(nullptr, 0), 0);
    EXPECT_EQ(core()->deferredInterruptReason(), kSafepointRequest);
    EXPECT_EQ(core()->handleInterrupt(nullptr, 1), kSafepointRequest);
    EXPECT_EQ(core()->events, std::vector<std::string> { "interrupt 3" });
}

QX_CORE_TEST_MODES(InterruptTest);

} // namespace
} // namespace qorex::test
