#pragma once
// Around script execution of a core that belongs to a worker aggregate: the
// calling thread takes part in the aggregate's stop-the-world operations
// with the core's interrupt word, and the core parks at a safepoint request
// it polls. A scope without an aggregate registers nothing.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/exec/workers/WaiterList.h"

#include <optional>

namespace qorex {

class Aggregate;
class OxmCore;

class WorkerBlockingScope {
public:
    WorkerBlockingScope(OxmCore* core, Aggregate* aggregate);
    ~WorkerBlockingScope() { release(); }
    WorkerBlockingScope(const WorkerBlockingScope&) = delete;
    WorkerBlockingScope& operator=(const WorkerBlockingScope&) = delete;

    // Unregisters early; the destructor then does nothing.
    void release();

private:
    OxmCore* m_core;
    KKgc::FixedHeapRef<Aggregate> m_aggregate;
    std::optional<SafepointRegistration> m_registration;
};

} // namespace qorex
