// Mutex and Condition bound in the real builtin block. A second thread
// plays another worker: it works on the same native mutex and condition
// the script objects wrap.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/concurrent/SyncClasses.h"
#include "vm/exec/workers/ConditionData.h"
#include "vm/exec/workers/MutexData.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace qorex::test {
namespace {

// Script calls on Mutex and Condition objects are checked against the native MutexData and
// ConditionData behind them. Each test constructs its objects through the builtin classes and
// drives them with call(). Where contention is needed, a std::thread locks the native mutex
// directly while the test's own thread stays on the script side. That thread is joined before its
// test ends, because it works on references to data the script objects hold.
class SyncBindingTest : public BuiltinCoreTest {
protected:
    Atom newMutex() { return construct(BuiltinClassId::Mutex, {}); }
    // The cast result is dereferenced at once, so the atom must hold a Mutex object. The reference
    // leads into that object's data and is of use only while the object lives.
    MutexData& mutexData(Atom mutex) { return dynamic_cast<MutexObject*>(atomPointer<OxmObject>(mutex))->data(); }
};

TEST_P(SyncBindingTest, LocksAreRecursiveAndUnlockNeedsALock)
{
    Atom mutex = newMutex();
    call(mutex, "lock");
    EXPECT_EQ(call(mutex, "tryLock"), kTrueAtom);   // the owner's own tryLock succeeds
    call(mutex, "lock");
    // The two lock calls and the successful tryLock each add one level, so three unlocks are
    // needed before the thread stops being the owner.
    EXPECT_EQ(mutexData(mutex).recursionCount(), 3u);
    for (int i = 0; i < 3; ++i)
        call(mutex, "unlock");
    EXPECT_FALSE(mutexData(mutex).isOwnedByCurrentThread());
    expectScriptError(core(), [&] { call(mutex, "unlock"); }, BuiltinClassId::IllegalOperationError, 1514);
}

TEST_P(SyncBindingTest, TryLockFailsWhileAnotherThreadHoldsTheMutex)
{
    Atom mutex = newMutex();
    MutexData& data = mutexData(mutex);
    // Hand-over counter between the threads: 1 says the other thread holds the mutex, 2 tells it
    // that the failing tryLock has been checked and it may unlock.
    std::atomic<int> stage {0};
    std::thread other([&] {
        ASSERT_TRUE(data.lock(nullptr));
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        ASSERT_TRUE(data.unlock());
        stage = 3;
    });
    while (stage != 1)
        std::this_thread::yield();
    EXPECT_EQ(call(mutex, "tryLock"), kFalseAtom);
    // Must come before the blocking lock below. The other thread keeps the mutex until it sees 2,
    // so with the order swapped both threads would wait for each other.
    stage = 2;
    call(mutex, "lock");   // waits for the other thread's unlock
    EXPECT_TRUE(data.isOwnedByCurrentThread());
    call(mutex, "unlock");
    other.join();
}

TEST_P(SyncBindingTest, WaitTimesOutOrIsNotifiedAndKeepsTheRecursion)
{
    Atom mutex = newMutex();
    Atom condition = construct(BuiltinClassId::Condition, {mutex});
    EXPECT_EQ(get(condition, "mutex"), mutex);
    auto* native = dynamic_cast<ConditionObject*>(atomPointer<OxmObject>(condition));
    ASSERT_NE(native, nullptr);
    MutexData& data = mutexData(mutex);

    call(mutex, "lock");
    call(mutex, "lock");
    EXPECT_EQ(call(condition, "wait", {num(0.2)}), kTrueAtom);   // nobody notifies: timed out
    EXPECT_TRUE(data.isOwnedByCurrentThread());
    // Waiting gives up both levels at once and takes both back, so a caller that locked twice
    // still owes two unlocks.
    EXPECT_EQ(data.recursionCount(), 2u);

    // The other thread can lock only once this one waits (and so released
    // the mutex); its notify then ends the wait before the time limit.
    ConditionData& conditionData = native->data();
    std::thread notifier([&] {
        ASSERT_TRUE(data.lock(nullptr));
        EXPECT_TRUE(conditionData.notify());
        ASSERT_TRUE(data.unlock());
    });
    // False means notified, true means timed out. The long limit is just an upper bound: a lost
    // notification would show up as true instead of hanging the test.
    EXPECT_EQ(call(condition, "wait", {num(60000)}), kFalseAtom);
    notifier.join();
    EXPECT_TRUE(data.isOwnedByCurrentThread());
    EXPECT_EQ(data.recursionCount(), 2u);
    call(mutex, "unlock");
    call(mutex, "unlock");
}

TEST_P(SyncBindingTest, MisuseRaisesTheNamedErrors)
{
    Atom mutex = newMutex();
    Atom condition = construct(BuiltinClassId::Condition, {mutex});
    struct Case {
        const char* what;
        std::function<void()> run;
        BuiltinClassId errorClass;
        int32_t id;
    };
    // These run while nobody holds the mutex. Each method reports the missing lock under its own
    // error id.
    const Case cases[] = {
        {"wait unowned", [&] { call(condition, "wait", {num(1)}); }, BuiltinClassId::IllegalOperationError, 1518},
        {"notify unowned", [&] { call(condition, "notify"); }, BuiltinClassId::IllegalOperationError, 1516},
        {"notifyAll unowned", [&] { call(condition, "notifyAll"); }, BuiltinClassId::IllegalOperationError, 1517},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScriptError(core(), c.run, c.errorClass, c.id);
    }
    expectScriptError(core(), [&] { construct(BuiltinClassId::Condition, {kNullObjectAtom}); },
                      BuiltinClassId::ArgumentError, 2007, {"mutex"});
    // With the mutex held, missing ownership cannot be the cause of the errors below; what is
    // refused is the time value.
    call(mutex, "lock");
    // -0.5 would become 0 if it were cut to an integer first, so it shows that a negative fraction
    // counts as negative. NaN is neither below nor above zero and needs its own case.
    for (double bad : {-2.0, -0.5, std::nan("")}) {
        SCOPED_TRACE(bad);
        expectScriptError(core(), [&] { call(condition, "wait", {num(bad)}); }, BuiltinClassId::ArgumentError, 1515);
    }
    EXPECT_TRUE(mutexData(mutex).isOwnedByCurrentThread());   // the refused waits kept the mutex
    call(mutex, "unlock");
}

TEST_P(SyncBindingTest, WithoutWorkerSupportNeitherClassConstructs)
{
    // Made while support is still on: the Condition case at the end needs a real mutex as its
    // argument, and newMutex() itself raises 1520 once support is off.
    Atom mutex = newMutex();
    for (BuiltinClassId id : {BuiltinClassId::Mutex, BuiltinClassId::Condition})
        EXPECT_EQ(get(builtinClass(id)->atom(), "isSupported"), kTrueAtom);
    toplevel()->setWorkersSupported(false);
    for (BuiltinClassId id : {BuiltinClassId::Mutex, BuiltinClassId::Condition})
        EXPECT_EQ(get(builtinClass(id)->atom(), "isSupported"), kFalseAtom);
    expectScriptError(core(), [&] { newMutex(); }, BuiltinClassId::Error, 1520);
    expectScriptError(core(), [&] { construct(BuiltinClassId::Condition, {mutex}); }, BuiltinClassId::Error, 1519);
}

QX_CORE_TEST_MODES(SyncBindingTest);

} // namespace
} // namespace qorex::test
