// Script errors of the Mutex and Condition natives and of the concurrent
// memory operations.

#include "gc/barriers/FixedHeapRef.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/exec/workers/ConcurrentMemory.h"
#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/SyncNativeChecks.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qorex::test {
namespace {

using KKgc::FixedHeapRef;

// Drives the mutex, condition and compare-and-swap entry points directly from C++, checking either
// their result or the class and id of the script error they raise. The condition is created on the
// mutex, so whether a notify or wait is allowed depends on the current thread's hold of that
// mutex. The tests take and release the lock on one thread to choose which check a call meets.
class SyncNativeChecksTest : public CoreTest { };
QX_CORE_TEST_MODES(SyncNativeChecksTest);

TEST_P(SyncNativeChecksTest, UnlockAndNotifyWithoutOwningTheMutexRaise)
{
    FixedHeapRef<MutexData> mutex(MutexData::create());
    FixedHeapRef<ConditionData> condition(ConditionData::create(mutex.get()));
    // Two locks need two unlocks. The first unlock leaves one hold, so both notifies still pass;
    // the second gives the mutex up, and from then on each call must raise.
    ASSERT_TRUE(mutex->lock(nullptr));
    ASSERT_TRUE(mutex->lock(nullptr));
    unlockMutex(core(), *mutex);
    notifyCondition(core(), *condition);
    notifyAllCondition(core(), *condition);
    unlockMutex(core(), *mutex);
    expectScriptError(core(), [&] { unlockMutex(core(), *mutex); }, BuiltinClassId::IllegalOperationError, 1514);
    expectScriptError(core(), [&] { notifyCondition(core(), *condition); }, BuiltinClassId::IllegalOperationError, 1516);
    expectScriptError(core(), [&] { notifyAllCondition(core(), *condition); }, BuiltinClassId::IllegalOperationError,
                      1517);
    // The timeout of 1 is valid, so only the missing ownership can raise here.
    expectScriptError(core(), [&] { (void)waitOnCondition(core(), *condition, 1, nullptr); },
                      BuiltinClassId::IllegalOperationError, 1518);
}

TEST_P(SyncNativeChecksTest, TimeoutsBecomeWholeMilliseconds)
{
    struct Case {
        double timeout;
        int64_t millis;
    };
    // Fractions round up, so 0.2 becomes 1 and a short wait never turns into 0. -1 is the one
    // negative value accepted, and huge or infinite values are clamped to kMaxWaitMillis.
    const Case cases[] = {
        { -1, -1 }, { 0, 0 }, { -0.0, 0 }, { 0.2, 1 }, { 1, 1 }, { 1.5, 2 }, { 2500, 2500 },
        { 1e300, kMaxWaitMillis }, { std::numeric_limits<double>::infinity(), kMaxWaitMillis },
    };
    for (auto c : cases)
        EXPECT_EQ(conditionTimeoutMillis(core(), c.timeout), c.millis) << c.timeout;
}

TEST_P(SyncNativeChecksTest, NegativeAndNaNTimeoutsRaise)
{
    struct Case {
        double timeout;
        const char* text;
    };
    // -0.5 has to be refused before rounding, since rounding it up would give a valid 0.
    const Case cases[] = { { -2, "-2" }, { -0.5, "-0.5" }, { std::nan(""), "NaN" },
                           { -std::numeric_limits<double>::infinity(), "-Infinity" } };
    FixedHeapRef<MutexData> mutex(MutexData::create());
    FixedHeapRef<ConditionData> condition(ConditionData::create(mutex.get()));
    // With the mutex held, the timeout is the only thing left to refuse.
    ASSERT_TRUE(mutex->lock(nullptr));
    for (auto c : cases) {
        expectScriptError(core(), [&] { (void)waitOnCondition(core(), *condition, c.timeout, nullptr); },
                          BuiltinClassId::ArgumentError, 1515, { c.text });
    }
    // A refused wait must leave the mutex owned, and a timed-out one must take it back, or the
    // final unlock would fail.
    EXPECT_TRUE(mutex->isOwnedByCurrentThread());
    EXPECT_EQ(waitOnCondition(core(), *condition, 0.2, nullptr), ConditionData::WaitResult::TimedOut);
    EXPECT_TRUE(mutex->unlock());
}

TEST_P(SyncNativeChecksTest, CompareAndSwapChecksTheOffsetAgainstTheRange)
{
    alignas(8) uint8_t memory[8];
    const int32_t initial[2] = { 7, 9 };
    std::memcpy(memory, initial, sizeof initial);
    // In 8 bytes, 2 is misaligned, 8 is past the end and -4 before the start. 1 << 62 cut to 32
    // bits would pass as 0, and adding 4 to the maximum would overflow.
    for (int64_t offset : { int64_t(2), int64_t(8), int64_t(-4), int64_t(1) << 62, std::numeric_limits<int64_t>::max() }) {
        expectScriptError(core(), [&] { ConcurrentMemory::casi32(core(), memory, sizeof memory, offset, 0, 0); },
                          BuiltinClassId::RangeError, 1506);
    }
    // Three bytes cannot hold an int32 even at offset 0.
    expectScriptError(core(), [&] { ConcurrentMemory::casi32(core(), memory, 3, 0, 7, 1); }, BuiltinClassId::RangeError,
                      1506);

    // The last aligned offset works; the result tells whether the swap happened.
    EXPECT_EQ(ConcurrentMemory::casi32(core(), memory, sizeof memory, 4, 9, 11), 9);
    // The slot now holds 11, not the expected 9, so 11 comes back and 13 is not stored.
    EXPECT_EQ(ConcurrentMemory::casi32(core(), memory, sizeof memory, 4, 9, 13), 11);
    EXPECT_EQ(ConcurrentMemory::casi32(core(), memory, sizeof memory, 0, 7, -1), 7);
    int32_t after[2];
    ConcurrentMemory::mfence();
    std::memcpy(after, memory, sizeof after);
    EXPECT_EQ(after[0], -1);
    EXPECT_EQ(after[1], 11);
}

} // namespace
} // namespace qorex::test
