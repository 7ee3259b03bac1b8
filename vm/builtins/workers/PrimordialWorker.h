#pragma once
// The calling thread as the primordial worker of a new aggregate with the
// script message codec and an embedding's launcher: its core is attached
// to the worker (Worker.current there) and takes part in the aggregate's
// stop-the-world operations until finish, which asks every worker to end,
// the workers of workers too, and waits for their threads.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/WorkerBlockingScope.h"

#include <memory>
#include <optional>

namespace qorex {

class OxmCore;

class PrimordialWorker {
public:
    // 'launcher' and 'observer' (not owned, may be null) must outlive finish.
    PrimordialWorker(OxmCore* core, WorkerLauncher* launcher, IsolateStateObserver* observer = nullptr);
    ~PrimordialWorker() { finish(true); }
    PrimordialWorker(const PrimordialWorker&) = delete;
    PrimordialWorker& operator=(const PrimordialWorker&) = delete;

    // Once. 'coreAlive' false: the core is gone already and is not touched.
    void finish(bool coreAlive);

    Aggregate& aggregate() const { return *m_aggregate; }
    Isolate& isolate() const { return *m_isolate; }

private:
    OxmCore* m_core;
    KKgc::FixedHeapRef<Aggregate> m_aggregate;
    KKgc::FixedHeapRef<Isolate> m_isolate;
    std::optional<IsolateCoreAttachment> m_attached;
    std::unique_ptr<WorkerBlockingScope> m_blocking;
};

} // namespace qorex
