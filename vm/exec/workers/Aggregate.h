#pragma once
// The workers of one program: the registry of isolates and their threads,
// the state machine's transitions, termination, and the WaiterList through
// which stop-the-world tasks park every other worker.
//
// Locks: the table lock (isolates, threads, attached cores) before the
// aggregate monitor (states, active count); an isolate's wait lock before
// the lock of the monitor it waits on. Both are taken with stoppable locks.
//
// An isolate is counted active from newIsolate until it reaches
// Terminated, Failed or Exception, once.

#include "base/vmpi/VMPIThreads.h"
#include "gc/barriers/FixedHeapRef.h"
#include "gc/config/GCConfig.h"
#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/IsolateState.h"
#include "vm/exec/workers/RecursiveMonitor.h"
#include "vm/exec/workers/WaiterList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qorex {

class Isolate;
class MessageObjectCodec;
class OxmCore;
class VMThread;
class WorkerLauncher;

// Told of every state an isolate enters, on the thread that changes it and
// under the aggregate's monitor: it may record or post the change, never
// block or call back into the aggregate. The player posts its worker-state
// events from here.
class IsolateStateObserver {
public:
    virtual ~IsolateStateObserver() = default;
    virtual void isolateStateChanged(Isolate& isolate, IsolateState state) = 0;
};

class Aggregate final : public FixedHeapRCObject {
public:
    static Aggregate* create();

    WaiterList& waiterList() { return m_waiters; }

    // The object model's codec for message items (null: primitives only).
    void setObjectCodec(MessageObjectCodec* codec) { m_codec = codec; }
    MessageObjectCodec* objectCodec() const { return m_codec; }
    // What runs the code of workers that script code creates (null: script
    // code cannot create workers).
    void setWorkerLauncher(WorkerLauncher* launcher) { m_launcher = launcher; }
    WorkerLauncher* workerLauncher() const { return m_launcher; }
    // Set before any isolate is made; null: nobody is told.
    void setStateObserver(IsolateStateObserver* observer) { m_stateObserver = observer; }
    IsolateStateObserver* stateObserver() const { return m_stateObserver; }
    // The configuration of every worker's collector.
    void setWorkerCollectorConfig(const KKgc::GCConfig& config) { m_collectorConfig = config; }
    const KKgc::GCConfig& workerCollectorConfig() const { return m_collectorConfig; }

    // A new isolate below 'parentId' (0: the primordial one), in state New.
    // Null while shutting down.
    KKgc::FixedHeapRef<Isolate> newIsolate(int32_t parentId);
    // Starts the isolate's thread: CanStart, or Failed (false) when the
    // thread cannot be started or the isolate is not New.
    bool spawnIsolate(Isolate& isolate);
    KKgc::FixedHeapRef<Isolate> findIsolate(int32_t id);
    // Ids of the isolates in the registry, in no particular order.
    std::vector<int32_t> listWorkers();

    // The transition and its effects (interrupts, the active count).
    void setIsolateState(Isolate& isolate, IsolateState state);
    // Sets the isolate's interrupted flag so no wait of it can miss it.
    void interruptIsolate(Isolate& isolate);

    // The worker's core is made: Starting becomes Running.
    void attachCore(Isolate& isolate, OxmCore* core);
    void detachIsolateCore(Isolate& isolate);
    // The worker's thread has done its work: Terminated unless Failed or Exception.
    void endIsolate(Isolate& isolate);

    // Asks the worker to end: Finishing, out of the registry, its core
    // interrupted (InterruptReason::Termination) and its waits woken. True when it
    // was running. When 'callingCore' is the worker's own core, raises the
    // termination error in it instead.
    bool terminateIsolate(int32_t id, OxmCore* callingCore);
    // Refuses new isolates; ends the never-started children of 'parentId'
    // and asks the running ones to end; wakes every isolate's waits.
    void shutdown(int32_t parentId);
    // shutdown for every parent in the registry and the primordial worker,
    // so that the workers of workers end too, started or not (a worker
    // nobody started stays active until then).
    void shutdownAll();
    // Waits (stoppable) until no isolate is active, then joins the worker
    // threads and empties the registry.
    void waitAllTerminated();

    // Error 1513, flagged so that no script handler catches it.
    [[noreturn]] void throwTerminated(OxmCore* core);

    // Runs 'task' while every other registered thread is parked.
    void stopOthersAndRun(SafepointTask& task) { m_waiters.stopOthersAndRun(task); }
    // The same, under the table lock, so no isolate comes or goes meanwhile.
    void runSafepointTask(SafepointTask& task);

    int32_t primordialId() const { return m_primordialId.load(std::memory_order_acquire); }
    int32_t activeCount();
    size_t isolateCount();
    // Threads not yet joined, in the registry or retired by termination.
    size_t threadCount();
    // Ids for channels, sign-extended from a 32-bit counter.
    int64_t nextChannelId() { return int64_t(int32_t(m_channelCounter.fetch_add(1, std::memory_order_relaxed) + 1)); }

private:
    friend class Isolate;

    Aggregate();
    ~Aggregate() override;

    // Under the table lock: the next id after the last one, skipping ids in
    // use, continuing at 1 after the largest int32.
    int32_t nextIsolateId();
    // Under the monitor: Starting, or Terminated when interrupted meanwhile.
    bool beginRun(Isolate& isolate);
    void setStateLocked(Isolate& isolate, IsolateState state);
    // Under the table lock: drops the isolate's registry entries.
    void retire(int32_t id);
    void deleteFinishedThreads();

    WaiterList m_waiters;
    RecursiveMonitor m_monitor;
    vmpi_mutex_t m_tableLock;
    std::unordered_map<int32_t, KKgc::FixedHeapRef<Isolate>> m_isolates;   // table lock
    std::unordered_map<int32_t, std::unique_ptr<VMThread>> m_threads;      // table lock
    std::vector<std::unique_ptr<VMThread>> m_retiredThreads;               // table lock
    int32_t m_lastIsolateId = 0;                                           // table lock
    std::atomic<int32_t> m_primordialId { 0 };
    int32_t m_activeCount = 0;                                             // monitor
    std::atomic<bool> m_shuttingDown { false };
    std::atomic<uint32_t> m_channelCounter { 0 };
    MessageObjectCodec* m_codec = nullptr;
    WorkerLauncher* m_launcher = nullptr;
    IsolateStateObserver* m_stateObserver = nullptr;
    KKgc::GCConfig m_collectorConfig;
};

} // namespace qorex
