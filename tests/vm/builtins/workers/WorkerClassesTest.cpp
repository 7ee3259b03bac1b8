// Worker, WorkerDomain and MessageChannel bound in the real builtin block,
// called through the VM's paths. The test thread is the primordial worker
// of an aggregate with the script codec; workers it starts run a C++ body
// that waits until they are terminated.

#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/concurrent/SyncClasses.h"
#include "vm/builtins/workers/MessageChannelClasses.h"
#include "vm/builtins/workers/ScriptMessageCodec.h"
#include "vm/builtins/workers/WorkerClasses.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"

#include <chrono>
#include <string>
#include <functional>
#include <optional>
#include <thread>

namespace qorex::test {
namespace {

using KKgc::FixedHeapRef;

// A worker that makes its core and stays running until terminated.
class WaitingEntry final : public WorkerEntry {
public:
    // Runs on the started worker's side. The core is built on that worker's own GC and exists only
    // while this body runs, so the worker cannot end before the test terminates it or TearDown
    // shuts the aggregate down.
    void run(Isolate& isolate, KKgc::GC* gc) override
    {
        OxmCore core(gc);
        // Declared after the core so that it is destroyed first: the isolate is detached before
        // the core it refers to goes away.
        IsolateCoreAttachment attached(isolate, &core);
        EXPECT_TRUE(qorex::test::eventually([&] { return isolate.isInterrupted(); })) << "the worker was never terminated";
    }
};

// Gives each started worker a fresh WaitingEntry and keeps the code it was started with. Only the
// most recent start can be inspected, since every call overwrites lastCode.
class WaitingLauncher final : public WorkerLauncher {
public:
    std::unique_ptr<WorkerEntry> entryFor(std::vector<uint8_t> code) override
    {
        lastCode = std::move(code);
        return std::make_unique<WaitingEntry>();
    }
    std::vector<uint8_t> lastCode;
};

class WorkerClassesTest : public BuiltinCoreTest {
protected:
    // The base fixture must run first because core() is attached below. Codec and launcher are
    // installed before any isolate exists, so that every worker created later finds both in place.
    void SetUp() override
    {
        BuiltinCoreTest::SetUp();
        m_aggregate->setObjectCodec(&ScriptMessageCodec::instance());
        m_aggregate->setWorkerLauncher(&m_launcher);
        m_primordial = m_aggregate->newIsolate(0);
        // SetUp itself goes no further than Starting, although the tests expect the current worker
        // to report "running"; the attachment on the next line is the only step left that follows
        // it.
        m_aggregate->setIsolateState(*m_primordial, IsolateState::Starting);
        m_attached.emplace(*m_primordial, core());
    }
    // Undoes SetUp in an order that matters. shutdownAll comes first so that workers still waiting
    // in WaitingEntry are interrupted; the primordial isolate, which has no entry of its own to
    // return from, is then detached and ended by hand. The wait comes before the base TearDown, so
    // no worker is still running when the fixture's core is taken down.
    void TearDown() override
    {
        m_aggregate->shutdownAll();
        m_attached.reset();
        m_aggregate->endIsolate(*m_primordial);
        m_aggregate->waitAllTerminated();
        BuiltinCoreTest::TearDown();
    }

    Atom workerClass() { return toplevel()->workerClass()->atom(); }
    Atom current() { return get(workerClass(), "current"); }
    Atom domain() { return get(toplevel()->workerDomainClass()->atom(), "current"); }
    // Builds a ByteArray holding just the text's bytes, with no length in front: "ab" gives length
    // 2, and "code" reaches the launcher as four bytes.
    Atom bytes(const char* text)
    {
        Atom b = construct(BuiltinClassId::ByteArray, {});
        call(b, "writeUTFBytes", {core()->strings().internConstantString(text)->toAtom()});
        return b;
    }
    Atom newWorker(const char* code = "code") { return call(domain(), "createWorker", {bytes(code)}); }
    // The atom has to be a Worker object. The result of the cast is used at once, so this helper
    // is not for values that may be something else.
    Isolate* isolateOf(Atom worker) { return dynamic_cast<WorkerObject*>(atomPointer<OxmObject>(worker))->isolate(); }
    Atom text(const char* s) { return core()->strings().internConstantString(s)->toAtom(); }
    std::string state(Atom worker) { return utf8Of(atomPointer<String>(get(worker, "state"))); }
    // The started worker changes state on its own thread, so its state has to be polled. Running
    // cannot be missed between two polls, because WaitingEntry stays there until it is terminated.
    bool eventuallyRunning(Atom worker)
    {
        Isolate* isolate = isolateOf(worker);
        return eventually([&] { return isolate->state() == IsolateState::Running; });
    }

    // The value after a trip through a shared property of this worker.
    Atom roundTrip(Atom value)
    {
        Atom self = current();
        // Every trip uses the same key, so each value replaces the one before. Comparing the
        // result with the value sent shows whether the codec copied it or passed it by reference.
        call(self, "setSharedProperty", {text("k"), value});
        return call(self, "getSharedProperty", {text("k")});
    }

    // Declared before the aggregate, which is given its address, so it is destroyed after the
    // aggregate.
    WaitingLauncher m_launcher;
    FixedHeapRef<Aggregate> m_aggregate { Aggregate::create() };
    FixedHeapRef<Isolate> m_primordial;
    // Optional because the attachment needs a core that exists only after the base SetUp, and must
    // end in the middle of TearDown rather than in the destructor.
    std::optional<IsolateCoreAttachment> m_attached;
};

TEST_P(WorkerClassesTest, TheToplevelAnswersTheWorkerClassesAndOneObjectPerIsolate)
{
    EXPECT_EQ(toplevel()->workerClass(), builtinClass(BuiltinClassId::Worker));
    EXPECT_EQ(toplevel()->workerDomainClass(), builtinClass(BuiltinClassId::WorkerDomain));
    EXPECT_EQ(get(workerClass(), "isSupported"), kTrueAtom);
    // Atoms are compared, so this checks identity: two reads must give the same object, not two
    // equal ones.
    EXPECT_EQ(current(), current());
    EXPECT_EQ(domain(), domain());
    EXPECT_EQ(get(current(), "isPrimordial"), kTrueAtom);
    EXPECT_EQ(state(current()), "running");
    // Worker objects are made by the library only.
    expectScriptError(core(), [&] { construct(BuiltinClassId::Worker, {}); }, BuiltinClassId::ArgumentError, 2012);

    Atom worker = newWorker();
    EXPECT_EQ(state(worker), "new");
    EXPECT_EQ(get(worker, "isPrimordial"), kFalseAtom);
    // The worker that calls createWorker becomes the parent, which later decides who may start the
    // child.
    EXPECT_EQ(isolateOf(worker)->parentId(), m_primordial->id());
    Atom list = call(domain(), "listWorkers");
    // The list holds the primordial worker at index 0 and the new one at index 1, although the new
    // one has not been started.
    EXPECT_EQ(get(list, "length"), core()->intToAtom(2));
    EXPECT_EQ(call(list, "indexOf", {worker}), core()->intToAtom(1));

    call(worker, "start");
    // Read straight after start, without waiting for Running, so it relies on the launcher having
    // been asked for its entry before start returns.
    EXPECT_EQ(m_launcher.lastCode, std::vector<uint8_t>({'c', 'o', 'd', 'e'}));
    ASSERT_TRUE(eventuallyRunning(worker));
    EXPECT_EQ(call(worker, "terminate"), kTrueAtom);
    EXPECT_EQ(call(worker, "terminate"), kFalseAtom);   // out of the registry already
}

TEST_P(WorkerClassesTest, MisusesRaiseTheirErrors)
{
    // A second isolate under the primordial one. It is never started and serves only as the parent
    // of a child that this worker does not own.
    FixedHeapRef<Isolate> sibling = m_aggregate->newIsolate(m_primordial->id());
    struct Case {
        const char* what;
        std::function<void()> call;
        BuiltinClassId errorClass;
        int32_t id;
    };
    // The lambdas run later, in the loop below, and capture by reference, so sibling has to
    // outlive that loop. Their preparing calls run inside the error check too: in "start a started
    // worker" the first start must succeed for the second to be the one reported.
    const Case cases[] = {
        {"terminate the primordial worker", [&] { call(current(), "terminate"); }, BuiltinClassId::IllegalOperationError, 3732},
        {"start a started worker", [&] {
             Atom w = newWorker();
             call(w, "start");
             call(w, "start");
         }, BuiltinClassId::IllegalOperationError, 1511},
        {"start the primordial worker", [&] { call(current(), "start"); }, BuiltinClassId::IllegalOperationError, 1511},
        {"start a worker whose start failed", [&] {
             Atom w = newWorker();
             // The state is forced here because WaitingLauncher always supplies an entry, so no
             // start in this fixture fails by itself.
             m_aggregate->setIsolateState(*isolateOf(w), IsolateState::Failed);
             call(w, "start");
         }, BuiltinClassId::IllegalOperationError, 1512},
        {"start another worker's child", [&] {
             // The child's parent is sibling, not the current worker, so starting it from here is
             // refused with 1521 even though it is still new.
             FixedHeapRef<Isolate> child = m_aggregate->newIsolate(sibling->id());
             auto* workers = static_cast<WorkerClass*>(toplevel()->workerClass());
             call(workers->workerFor(child.get())->atom(), "start");
         }, BuiltinClassId::IllegalOperationError, 1521},
        {"createWorker(null)", [&] { call(domain(), "createWorker", {kNullObjectAtom}); }, BuiltinClassId::ArgumentError, 2007},
        {"createMessageChannel(null)", [&] { call(current(), "createMessageChannel", {kNullObjectAtom}); },
         BuiltinClassId::ArgumentError, 2007},
        {"send on a channel to this worker", [&] {
             // The object createMessageChannel is called on is the sender and its argument the
             // receiver. This channel runs from the new worker to this one, so this worker may not
             // send on it.
             Atom channel = call(newWorker(), "createMessageChannel", {current()});
             call(channel, "send", {kTrueAtom});
         }, BuiltinClassId::ArgumentError, 3736},
        {"receive on a channel from this worker", [&] {
             // The opposite direction: this worker is the sender, so receiving is what gets
             // refused.
             Atom channel = call(current(), "createMessageChannel", {newWorker()});
             call(channel, "receive");
         }, BuiltinClassId::ArgumentError, 3737},
        {"send on a closed channel", [&] {
             Atom channel = call(current(), "createMessageChannel", {newWorker()});
             // Nothing is queued at this point, so no message is left to be drained between the
             // close and the send.
             call(channel, "close");
             call(channel, "send", {kTrueAtom});
         }, BuiltinClassId::IOError, 3738},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScriptError(core(), c.call, c.errorClass, c.id);
    }
    // The table checks only class and id. These two calls are repeated to check the argument name
    // inserted in the message as well.
    expectScriptError(core(), [&] { call(domain(), "createWorker", {kNullObjectAtom}); }, BuiltinClassId::ArgumentError,
                      2007, {"qvx"});
    expectScriptError(core(), [&] { call(current(), "createMessageChannel", {kNullObjectAtom}); },
                      BuiltinClassId::ArgumentError, 2007, {"receiver"});
}

TEST_P(WorkerClassesTest, ValuesAreCopiedAndSharedKindsPassedByReference)
{
    // Primitives and copies.
    EXPECT_EQ(roundTrip(kUndefinedAtom), kUndefinedAtom);
    EXPECT_EQ(roundTrip(core()->intToAtom(7)), core()->intToAtom(7));
    // Compared as a number, because a double that has made the trip need not come back as the
    // identical atom.
    EXPECT_EQ(core()->atomToNumber(roundTrip(core()->doubleToAtom(1.5))), 1.5);
    EXPECT_EQ(roundTrip(kTrueAtom), kTrueAtom);
    EXPECT_EQ(roundTrip(kNullObjectAtom), kNullObjectAtom);
    EXPECT_EQ(utf8Of(atomPointer<String>(roundTrip(text("text")))), "text");

    Atom inner = construct(BuiltinClassId::Array, {});
    call(inner, "push", {core()->intToAtom(2)});
    Atom outer = construct(BuiltinClassId::Array, {core()->intToAtom(1), inner});
    Atom copy = roundTrip(outer);
    ASSERT_NE(copy, outer);
    // Changes the original after sending. The original inner array is now [2, 3], while the copy
    // must still be [2], which shows that nested arrays are copied as well and at the time of
    // sending.
    call(inner, "push", {core()->intToAtom(3)});
    Atom copiedInner = get(copy, "1");
    ASSERT_TRUE(isObjectAtom(copiedInner));
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(get(copiedInner, "length"), core()->intToAtom(1));   // the push after sending is not seen
    EXPECT_EQ(get(copiedInner, "0"), core()->intToAtom(2));
    EXPECT_EQ(get(copy, "0"), core()->intToAtom(1));

    // Shared by reference: this Toplevel's own objects come back.
    Atom mutex = construct(BuiltinClassId::Mutex, {});
    Atom condition = construct(BuiltinClassId::Condition, {mutex});
    Atom worker = newWorker();
    Atom channel = call(current(), "createMessageChannel", {worker});
    // Identity is required here, unlike for arrays: an equal but separate object would fail.
    for (Atom shared : {mutex, condition, worker, channel, current()})
        EXPECT_EQ(roundTrip(shared), shared);

    // Byte arrays: a new object, on the same bytes when shareable.
    struct Case {
        bool shareable;
        bool sameBytes;
    };
    // With shareable set, both objects use one store, so writing 'z' through the received array
    // changes the original's first byte from 'a' to 'z'. Without it the original keeps its 'a'.
    for (Case c : {Case {true, true}, Case {false, false}}) {
        SCOPED_TRACE(c.shareable);
        Atom original = bytes("ab");
        set(original, "shareable", c.shareable ? kTrueAtom : kFalseAtom);
        Atom received = roundTrip(original);
        ASSERT_NE(received, original);
        EXPECT_EQ(get(received, "length"), core()->intToAtom(2));
        EXPECT_EQ(get(received, "position"), core()->intToAtom(0));
        EXPECT_EQ(get(received, "shareable"), c.shareable ? kTrueAtom : kFalseAtom);
        auto* object = dynamic_cast<ByteArrayObject*>(atomPointer<OxmObject>(received));
        ASSERT_NE(object, nullptr);
        object->array()->setIndex(0, 'z');
        EXPECT_EQ(get(original, "0"), core()->intToAtom(c.sameBytes ? 'z' : 'a'));
    }
}

TEST_P(WorkerClassesTest, ChannelsCarryValuesAndReportTheirStates)
{
    // Used only as a message. A worker is passed by reference, so the receive below can compare it
    // by identity.
    Atom worker = newWorker();
    // A channel to this worker from itself: both ends here.
    Atom loop = call(current(), "createMessageChannel", {current()});
    EXPECT_EQ(utf8Of(atomPointer<String>(get(loop, "state"))), "open");
    EXPECT_EQ(get(loop, "messageAvailable"), kFalseAtom);
    EXPECT_EQ(call(loop, "receive"), kUndefinedAtom);   // nothing waits: undefined
    call(loop, "send", {worker});
    call(loop, "send", {text("second")});
    EXPECT_EQ(get(loop, "messageAvailable"), kTrueAtom);
    // Closed with two messages waiting, so the channel goes to "closing". The first receive leaves
    // one message and the state stays; the second empties the queue and the state becomes
    // "closed".
    call(loop, "close");
    EXPECT_EQ(utf8Of(atomPointer<String>(get(loop, "state"))), "closing");
    EXPECT_EQ(call(loop, "receive", {kTrueAtom}), worker);
    EXPECT_EQ(utf8Of(atomPointer<String>(get(loop, "state"))), "closing");
    EXPECT_EQ(utf8Of(atomPointer<String>(call(loop, "receive", {kTrueAtom}))), "second");
    EXPECT_EQ(utf8Of(atomPointer<String>(get(loop, "state"))), "closed");
    // Asking to wait does not help on a closed, empty channel: it raises the error at once instead
    // of blocking.
    expectScriptError(core(), [&] { call(loop, "receive", {kTrueAtom}); }, BuiltinClassId::IOError, 3738);
    // The state texts are MessageChannelState's constants.
    Atom states = builtinClass(BuiltinClassId::MessageChannelState)->atom();
    EXPECT_EQ(get(states, "CLOSED"), get(loop, "state"));
}

// A TEST_P body runs only for the parameters its suite is instantiated with, and this line is the
// only one here that names the suite for that purpose.
QX_CORE_TEST_MODES(WorkerClassesTest);

} // namespace
} // namespace qorex::test
