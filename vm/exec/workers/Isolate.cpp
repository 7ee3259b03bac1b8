/*
 * Runs a worker's body on its own thread and keeps the properties other threads may read or set.
 * run asks the aggregate for permission, runEntry builds the heap frame and collector around the
 * entry, and the aggregate is told when the worker ends. The properties have a lock of their own,
 * while state and core are changed through the aggregate.
 */
#include "vm/exec/workers/Isolate.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Safepoint.h"

#include <utility>

namespace qorex {

namespace {
// Set and restored by IsolateCoreAttachment; null on a thread without an attachment.
thread_local Isolate* t_currentIsolate = nullptr;
} // namespace

Isolate* Isolate::current() { return t_currentIsolate; }

Isolate::Isolate(int32_t id, int32_t parentId, Aggregate* aggregate)
    : m_id(id)
    , m_parentId(parentId)
    , m_aggregate(aggregate)
{
    VMPI_recursiveMutexInit(&m_propertiesLock);
}

Isolate::~Isolate()
{
    VMPI_recursiveMutexDestroy(&m_propertiesLock);
}

bool Isolate::isPrimordial() const
{
    return m_id == m_aggregate->primordialId();
}

void Isolate::setSharedProperty(const std::string& key, MessageItem item)
{
    StoppableLock hold(&m_propertiesLock);
    if (item.isUndefined())
        m_sharedProperties.erase(key);
    else
        m_sharedProperties[key] = std::move(item);
}

// Returns a copy, so the caller keeps a usable item after another thread replaces or removes the
// key.
std::optional<MessageItem> Isolate::getSharedProperty(const std::string& key)
{
    StoppableLock hold(&m_propertiesLock);
    auto it = m_sharedProperties.find(key);
    if (it == m_sharedProperties.end())
        return std::nullopt;
    return it->second;
}

void Isolate::interrupt()
{
    // Outside the inner block on purpose: the swapped-out items are destroyed on return, after the
    // lock is released and the waits are woken.
    std::unordered_map<std::string, MessageItem> dropped;
    {
        StoppableLock hold(&m_propertiesLock);
        dropped.swap(m_sharedProperties);
    }
    m_waitState.wakeWaits();
}

void Isolate::run()
{
    // Drops the reference spawnIsolate counted for this thread, last.
    struct ThreadReference {
        Isolate* isolate;
        ~ThreadReference() { isolate->decRef(); }
    } threadReference { this };
    // Destroyed before threadReference, whose decRef may delete this worker; nothing may use a
    // member after that.
    KKgc::FixedHeapRef<Aggregate> aggregate(m_aggregate.get());
    // When the aggregate refuses the start, neither the entry nor endIsolate runs, but the
    // thread's reference is still dropped.
    if (!aggregate->beginRun(*this))
        return;
    runEntry();
    aggregate->endIsolate(*this);
}

void Isolate::runEntry()
{
    if (!m_entry)
        return;
    // The thread's top: whatever leaves the worker's body ends the worker;
    // the heap abort ends the process, as it does on the main thread.
    try {
        KKgc::HeapEnterFrame frame;
        auto gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), m_aggregate->workerCollectorConfig());
        // False means that a heap abort cut the body short, which is not an exception and so does
        // not reach the catch below.
        bool completed = frame.run([&] {
            KKgc::GCAutoEnter enter(gc.get());
            m_entry->run(*this, gc.get());
        });
        if (!completed)
            KKgc::endProcessAfterHeapAbort("worker");
        // Detached while the collector still exists, because the worker's core was made on it.
        m_aggregate->detachIsolateCore(*this);
        gc.reset();
    } catch (...) {
        m_aggregate->detachIsolateCore(*this);
        // The exception stops here, so run goes on to endIsolate with the state already set.
        m_aggregate->setIsolateState(*this, IsolateState::Exception);
    }
}

IsolateCoreAttachment::IsolateCoreAttachment(Isolate& isolate, OxmCore* core)
    : m_isolate(isolate)
    , m_previous(std::exchange(t_currentIsolate, &isolate))
{
    isolate.aggregate().attachCore(isolate, core);
}

IsolateCoreAttachment::~IsolateCoreAttachment()
{
    // The core is detached first, so this worker is still the thread's current one during the
    // call.
    m_isolate.aggregate().detachIsolateCore(m_isolate);
    t_currentIsolate = m_previous;
}

} // namespace qorex
