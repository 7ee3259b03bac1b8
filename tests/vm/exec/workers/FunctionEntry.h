#pragma once
// A worker entry that runs a C++ body, for the worker tests and benchmarks.

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/WorkerBlockingScope.h"

#include <functional>
#include <utility>

namespace qorex::test {

// Makes the worker's core on its collector, attaches it and takes part in
// stop-the-world operations while the body runs.
class FunctionEntry final : public WorkerEntry {
public:
    using Body = std::function<void(Isolate&, OxmCore&)>;
    explicit FunctionEntry(Body body) : m_body(std::move(body)) { }

    void run(Isolate& isolate, KKgc::GC* gc) override
    {
        OxmCore core(gc);
        IsolateCoreAttachment attached(isolate, &core);
        WorkerBlockingScope blocking(&core, &isolate.aggregate());
        m_body(isolate, core);
    }

private:
    Body m_body;
};

} // namespace qorex::test
