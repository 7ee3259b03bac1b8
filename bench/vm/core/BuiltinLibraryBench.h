#pragma once
// A benchmark core with the real builtin library loaded: the XML
// environment hooks, an execution manager installed before the library
// (so that its methods get their entries) and the library's runtime with
// its first Toplevel. Natives the library does not bind yet raise Error
// 1001 when called. Torn down in reverse order.

#include "bench/vm/core/BenchCore.h"
#include "gc/roots/GCRoot.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/core/domain/Domain.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <memory>

namespace qorex::bench {

class BuiltinLibraryBench {
public:
    BuiltinLibraryBench()
    {
        OxmCore* c = core();
        c->configuration().allowUnboundNatives = true;
        m_hooks.setCore(c);
        c->setHooks(&m_hooks);
        m_manager = ExecutionManager::install(c);
        Domain* library = Domain::create(c, nullptr);
        m_library = library;
        m_runtime = std::make_unique<BuiltinRuntime>(c, library, builtinLibraryTables());
        m_hooks.setDefaultToplevel(toplevel());
    }
    ~BuiltinLibraryBench()
    {
        m_runtime.reset();
        m_manager.reset();
        core()->setHooks(nullptr);
    }
    BuiltinLibraryBench(const BuiltinLibraryBench&) = delete;
    BuiltinLibraryBench& operator=(const BuiltinLibraryBench&) = delete;

    OxmCore* core() const { return m_bench.core(); }
    KKgc::GC* gc() const { return m_bench.gc(); }
    Toplevel* toplevel() const { return m_runtime->toplevel(); }
    Domain* libraryDomain() const { return static_cast<Domain*>(const_cast<void*>(m_library)); }

private:
    BenchCore m_bench;
    XMLEnvironmentHooks m_hooks;
    const void* m_library = nullptr;
    KKgc::GCRoot m_root {m_bench.gc(), &m_library, sizeof(m_library)};
    std::unique_ptr<ExecutionManager> m_manager;
    std::unique_ptr<BuiltinRuntime> m_runtime;
};

} // namespace qorex::bench
