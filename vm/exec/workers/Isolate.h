#pragma once
// One worker: its id and parent, its state (changed only through its
// Aggregate, under the aggregate's monitor), the VM core attached while it
// runs, its wait state (what terminating it interrupts) and its shared
// properties. Shared between threads: counted, held through FixedHeapRef.
//
// A background worker's thread runs run(): the entry given with setEntry
// runs on the worker thread inside a heap entry frame with a collector of
// its own; it makes the worker's core on that collector and attaches it.

#include "base/vmpi/VMPIThreads.h"
#include "gc/barriers/FixedHeapRef.h"
#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/IsolateState.h"
#include "vm/exec/workers/IsolateWaitState.h"
#include "vm/exec/workers/MessageItem.h"
#include "vm/exec/workers/VMThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KKgc { class GC; }

namespace qorex {

class Aggregate;
class Isolate;
class OxmCore;

// The body of a worker, run on its thread (the player's loading and event
// loop fill it). It makes the core on 'gc', attaches it through the
// aggregate, does the worker's work and returns; exceptions that leave it
// put the worker in state Exception.
class WorkerEntry {
public:
    virtual ~WorkerEntry() = default;
    virtual void run(Isolate& isolate, KKgc::GC* gc) = 0;
};

// The embedding's loader of programs: the body of a worker that runs the
// given code bytes. Called on the creating worker's thread.
class WorkerLauncher {
public:
    virtual ~WorkerLauncher() = default;
    virtual std::unique_ptr<WorkerEntry> entryFor(std::vector<uint8_t> code) = 0;
};

class Isolate final : public FixedHeapRCObject, public Runnable {
public:
    int32_t id() const { return m_id; }
    int32_t parentId() const { return m_parentId; }
    Aggregate& aggregate() const { return *m_aggregate; }
    bool isPrimordial() const;
    // The worker whose core is attached on the calling thread, or null.
    static Isolate* current();

    IsolateState state() const { return IsolateState(m_state.load(std::memory_order_acquire)); }
    bool hasFailed() const { return m_failed.load(std::memory_order_acquire); }
    // Termination was requested; waits and polls end.
    bool isInterrupted() const { return m_waitState.isInterrupted(); }
    IsolateWaitState& waitState() { return m_waitState; }
    // The attached core (null before attachCore and after detach); read it
    // only on the worker's own thread or under the aggregate's table lock.
    OxmCore* core() const { return m_core; }

    // The code the worker runs (before it is started).
    void setEntry(std::unique_ptr<WorkerEntry> entry) { m_entry = std::move(entry); }
    // Whether the worker's content gets the application's sandbox (else it
    // is local with network), set by its maker before it is started. The
    // primordial worker's follows its embedding's root content.
    void setApplicationPrivileges(bool privileged) { m_applicationPrivileges = privileged; }
    bool hasApplicationPrivileges() const { return m_applicationPrivileges; }

    // Shared properties: one item per UTF-8 key. An undefined item removes the key.
    void setSharedProperty(const std::string& key, MessageItem item);
    std::optional<MessageItem> getSharedProperty(const std::string& key);

    // Clears the shared properties and wakes the wait the worker is in.
    void interrupt();

    // The worker thread's body.
    void run() override;

private:
    friend class Aggregate;

    Isolate(int32_t id, int32_t parentId, Aggregate* aggregate);
    ~Isolate() override;

    void runEntry();

    const int32_t m_id;
    const int32_t m_parentId;
    KKgc::FixedHeapRef<Aggregate> m_aggregate;
    std::atomic<int32_t> m_state { int32_t(IsolateState::New) };   // written under the aggregate's monitor
    std::atomic<bool> m_failed { false };
    IsolateWaitState m_waitState;
    OxmCore* m_core = nullptr;   // written under the aggregate's table lock
    std::unique_ptr<WorkerEntry> m_entry;
    bool m_applicationPrivileges = false;
    vmpi_mutex_t m_propertiesLock;
    std::unordered_map<std::string, MessageItem> m_sharedProperties;
};

// Attaches a worker's core for a scope, so that terminating the worker
// reaches the core only while it exists; the worker is the calling
// thread's current one meanwhile.
class IsolateCoreAttachment {
public:
    IsolateCoreAttachment(Isolate& isolate, OxmCore* core);
    ~IsolateCoreAttachment();
    IsolateCoreAttachment(const IsolateCoreAttachment&) = delete;
    IsolateCoreAttachment& operator=(const IsolateCoreAttachment&) = delete;

private:
    Isolate& m_isolate;
    Isolate* m_previous;
};

} // namespace qorex
