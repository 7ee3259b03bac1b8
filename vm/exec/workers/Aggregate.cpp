/*
 * Keeps the registry of isolates and takes each one from creation through its thread's run to an
 * end state. newIsolate registers and counts it, spawnIsolate starts the thread, beginRun and
 * attachCore move it on as the worker comes up, and endIsolate closes it; terminateIsolate and
 * shutdown can step in between. Transitions go through setStateLocked under the monitor, which is
 * taken after the table lock when both are needed. After shutdownAll, waitAllTerminated waits for
 * the active count to reach 0 and joins the threads.
 */
#include "vm/exec/workers/Aggregate.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/VMThread.h"

#include <limits>
#include <set>

namespace qorex {

namespace {

// Compares the enumerators' numeric values, so the ranges tested in this code depend on the order
// in which IsolateState declares its states.
bool isBetween(IsolateState state, IsolateState low, IsolateState high)
{
    return int32_t(state) >= int32_t(low) && int32_t(state) <= int32_t(high);
}

} // namespace

Aggregate* Aggregate::create()
{
    return new Aggregate();
}

Aggregate::Aggregate()
{
    // Recursive, because methods that hold this lock call others that take it: shutdownAll holds
    // it around each shutdown.
    VMPI_recursiveMutexInit(&m_tableLock);
}

Aggregate::~Aggregate()
{
    VMPI_recursiveMutexDestroy(&m_tableLock);
}

int32_t Aggregate::nextIsolateId()
{
    for (;;) {
        // Wraps before the increment could overflow, and to 1 because 0 is the parent id that
        // marks the primordial isolate.
        m_lastIsolateId = m_lastIsolateId == std::numeric_limits<int32_t>::max() ? 1 : m_lastIsolateId + 1;
        if (!m_isolates.count(m_lastIsolateId))
            return m_lastIsolateId;
    }
}

KKgc::FixedHeapRef<Isolate> Aggregate::newIsolate(int32_t parentId)
{
    if (m_shuttingDown.load(std::memory_order_acquire))
        return {};
    StoppableLock table(&m_tableLock);
    KKgc::FixedHeapRef<Isolate> isolate(new Isolate(nextIsolateId(), parentId, this));
    m_isolates.emplace(isolate->id(), isolate);
    if (parentId == 0)
        m_primordialId.store(isolate->id(), std::memory_order_release);
    StoppableLock monitor(m_monitor);
    // Counted before a thread exists, so an isolate that is never spawned keeps waitAllTerminated
    // waiting until something ends it.
    ++m_activeCount;
    return isolate;
}

bool Aggregate::spawnIsolate(Isolate& isolate)
{
    StoppableLock table(&m_tableLock);
    deleteFinishedThreads();
    StoppableLock monitor(m_monitor);
    if (isolate.state() != IsolateState::New)
        return false;
    auto thread = std::make_unique<VMThread>(&isolate);
    // The thread's reference, dropped when Isolate::run returns. The thread
    // waits for this monitor before it changes the state.
    isolate.incRef();
    if (!thread->start()) {
        // Failed is an end state, so this also takes the isolate out of the active count. The
        // decRef below gives back the reference that no thread will drop.
        setStateLocked(isolate, IsolateState::Failed);
        isolate.decRef();
        return false;
    }
    setStateLocked(isolate, IsolateState::CanStart);
    m_threads[isolate.id()] = std::move(thread);
    return true;
}

KKgc::FixedHeapRef<Isolate> Aggregate::findIsolate(int32_t id)
{
    StoppableLock table(&m_tableLock);
    auto it = m_isolates.find(id);
    return it == m_isolates.end() ? KKgc::FixedHeapRef<Isolate>() : it->second;
}

std::vector<int32_t> Aggregate::listWorkers()
{
    StoppableLock table(&m_tableLock);
    std::vector<int32_t> ids;
    ids.reserve(m_isolates.size());
    for (auto& entry : m_isolates)
        ids.push_back(entry.first);
    return ids;
}

void Aggregate::setIsolateState(Isolate& isolate, IsolateState state)
{
    StoppableLock monitor(m_monitor);
    setStateLocked(isolate, state);
}

// The caller holds m_monitor. Interrupts come before the new state is stored, and the observer is
// told last, when state and count already agree.
void Aggregate::setStateLocked(Isolate& isolate, IsolateState state)
{
    IsolateState old = isolate.state();
    switch (state) {
    case IsolateState::Finishing:
        if (old != IsolateState::Finishing)
            interruptIsolate(isolate);
        break;
    case IsolateState::Terminated:
    case IsolateState::Exception:
        interruptIsolate(isolate);
        break;
    case IsolateState::Failed:
        isolate.m_failed.store(true, std::memory_order_release);
        break;
    default:
        break;
    }
    isolate.m_state.store(int32_t(state), std::memory_order_release);
    // Counted down once, whichever end state comes first.
    if (!isEndState(old) && isEndState(state)) {
        --m_activeCount;
        m_monitor.notifyAll();
    }
    if (m_stateObserver)
        m_stateObserver->isolateStateChanged(isolate, state);
}

void Aggregate::interruptIsolate(Isolate& isolate)
{
    isolate.m_waitState.setInterrupted();
}

bool Aggregate::beginRun(Isolate& isolate)
{
    StoppableLock monitor(m_monitor);
    // A termination may arrive between CanStart and this point. Storing Starting would overwrite
    // its Finishing, so the run is refused and the isolate goes straight to Terminated.
    if (isolate.m_waitState.interruptedFlag()) {
        setStateLocked(isolate, IsolateState::Terminated);
        return false;
    }
    setStateLocked(isolate, IsolateState::Starting);
    return true;
}

void Aggregate::attachCore(Isolate& isolate, OxmCore* core)
{
    // terminateIsolate reads m_core under the same lock: it either finds the core and interrupts
    // it, or has already set the flag that is checked below.
    StoppableLock table(&m_tableLock);
    isolate.m_core = core;
    isolate.m_waitState.setInterruptWord(&core->interrupts().interruptWord());
    // A termination asked for before the core existed reaches it now.
    if (isolate.m_waitState.interruptedFlag())
        core->interrupts().requestInterrupt(InterruptReason::Termination);
    StoppableLock monitor(m_monitor);
    // Only Starting moves on; a Finishing set in the meantime must not turn back into Running.
    if (isolate.state() == IsolateState::Starting)
        setStateLocked(isolate, IsolateState::Running);
}

void Aggregate::detachIsolateCore(Isolate& isolate)
{
    StoppableLock table(&m_tableLock);
    // Cleared under the table lock, which terminateIsolate and shutdown hold while they use the
    // pointer, so they cannot reach the core through it once this returns.
    isolate.m_core = nullptr;
    isolate.m_waitState.setInterruptWord(nullptr);
}

void Aggregate::endIsolate(Isolate& isolate)
{
    detachIsolateCore(isolate);
    StoppableLock monitor(m_monitor);
    IsolateState state = isolate.state();
    if (state != IsolateState::Failed && state != IsolateState::Exception)
        setStateLocked(isolate, IsolateState::Terminated);
}

void Aggregate::retire(int32_t id)
{
    m_isolates.erase(id);
    auto thread = m_threads.find(id);
    if (thread == m_threads.end())
        return;
    // The thread may still be running, so its object is kept until deleteFinishedThreads or
    // waitAllTerminated disposes of it.
    m_retiredThreads.push_back(std::move(thread->second));
    m_threads.erase(thread);
}

bool Aggregate::terminateIsolate(int32_t id, OxmCore* callingCore)
{
    KKgc::FixedHeapRef<Isolate> isolate;
    {
        StoppableLock table(&m_tableLock);
        auto it = m_isolates.find(id);
        if (it == m_isolates.end())
            return false;
        // This reference keeps the isolate alive after retire() erases the registry's own.
        isolate = it->second;
        // Running or about to: finishing, and interrupted.
        if (isBetween(isolate->state(), IsolateState::CanStart, IsolateState::Running)
            && !isolate->m_waitState.interruptedFlag())
            setIsolateState(*isolate, IsolateState::Finishing);
        // Read again, since the step above may have changed it: a CanStart isolate not yet
        // interrupted is now Finishing, gets retired and yields true. A New one stays registered
        // and yields false; one that already ended is retired and yields false too.
        IsolateState state = isolate->state();
        // Out of the registry once started.
        if (int32_t(state) > int32_t(IsolateState::CanStart))
            retire(id);
        if (!isBetween(state, IsolateState::Starting, IsolateState::Finishing))
            return false;
        // Its core stops at its next poll; its waits end.
        if (!callingCore || isolate->m_core != callingCore) {
            if (OxmCore* core = isolate->m_core)
                core->interrupts().requestInterrupt(InterruptReason::Termination);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            isolate->interrupt();
            return true;
        }
    }
    // Reached when a worker ends itself. The table lock has been released by now, as
    // throwTerminated does not return.
    throwTerminated(callingCore);
}

void Aggregate::shutdown(int32_t parentId)
{
    m_shuttingDown.store(true, std::memory_order_release);
    StoppableLock table(&m_tableLock);
    for (auto& entry : m_isolates) {
        Isolate& isolate = *entry.second;
        if (isolate.parentId() == parentId && isolate.id() != parentId) {
            IsolateState state = isolate.state();
            // Worker code has not begun, so Terminated can be set directly. If a thread was
            // already started, beginRun finds the interrupted flag and refuses the run.
            if (int32_t(state) <= int32_t(IsolateState::CanStart)) {
                setIsolateState(isolate, IsolateState::Terminated);
            } else if (isBetween(state, IsolateState::Starting, IsolateState::Finishing)) {
                if (OxmCore* core = isolate.m_core)
                    core->interrupts().requestInterrupt(InterruptReason::Termination);
                if (!isolate.m_waitState.interruptedFlag())
                    setIsolateState(isolate, IsolateState::Finishing);
            }
        }
        isolate.interrupt();
    }
}

void Aggregate::shutdownAll()
{
    StoppableLock table(&m_tableLock);
    // A set, since siblings share a parent. The primordial isolate's own parent id, 0, gets in as
    // well, so shutdown(0) covers that isolate.
    std::set<int32_t> parents { primordialId() };
    for (auto& entry : m_isolates)
        parents.insert(entry.second->parentId());
    for (int32_t parent : parents)
        shutdown(parent);
}

void Aggregate::waitAllTerminated()
{
    {
        StoppableLock monitor(m_monitor);
        while (m_activeCount > 0)
            Safepoint::condWait(m_monitor);
    }
    std::vector<std::unique_ptr<VMThread>> threads;
    std::unordered_map<int32_t, KKgc::FixedHeapRef<Isolate>> isolates;
    {
        StoppableLock table(&m_tableLock);
        threads = std::move(m_retiredThreads);
        m_retiredThreads.clear();
        for (auto& entry : m_threads)
            threads.push_back(std::move(entry.second));
        m_threads.clear();
        // The registry's references move to a local map and are dropped at the end of the
        // function, after the joins and outside the table lock.
        isolates.swap(m_isolates);
    }
    // Joined and deleted outside the locks: a finishing worker may still need them.
    for (auto& thread : threads)
        thread->join();
    threads.clear();
}

void Aggregate::deleteFinishedThreads()
{
    // Looks at retired threads only; one whose isolate ended by itself stays in m_threads until
    // terminateIsolate retires it or waitAllTerminated takes it.
    std::erase_if(m_retiredThreads, [](const std::unique_ptr<VMThread>& thread) {
        return thread->state() != VMThread::State::Started;
    });
}

void Aggregate::runSafepointTask(SafepointTask& task)
{
    StoppableLock table(&m_tableLock);
    m_waiters.stopOthersAndRun(task);
}

int32_t Aggregate::activeCount()
{
    StoppableLock monitor(m_monitor);
    return m_activeCount;
}

size_t Aggregate::isolateCount()
{
    StoppableLock table(&m_tableLock);
    return m_isolates.size();
}

size_t Aggregate::threadCount()
{
    StoppableLock table(&m_tableLock);
    return m_threads.size() + m_retiredThreads.size();
}

void Aggregate::throwTerminated(OxmCore* core)
{
    KKgc::GC* gc = core->gc();
    String* message = core->errors().formatErrorMessageV(kWorkerTerminatedError);
    Exception* e = Exception::create(gc, message->toAtom(), core->newStackTrace());
    e->recordError(gc, BuiltinClassId::Error, kWorkerTerminatedError, nullptr, nullptr, nullptr);
    // Added to the flags already there, and before the throw, since throwException does not
    // return.
    e->setFlags(e->flags() | Exception::kNeverCaught);
    core->errors().throwException(e);
}

} // namespace qorex
