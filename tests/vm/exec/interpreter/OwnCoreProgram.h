/*
 * Builds a whole engine around a core of the template's type, so that a test can load assembly
 * text and call its script methods by name. The constructor finishes the runtime on top of the
 * members, load assembles the text, loads it into the domain environment kept in m_rooted[0] and
 * stores the script's global object, and method and call look names up on that object. A load must
 * therefore have succeeded before either of them is used.
 */
#pragma once
// A program run on a core of the test's own class (an embedding that
// raises on interrupts, a debugged core): a collector, the core, the
// execution manager with the verifier and interpreter, the mini runtime and
// a block loaded from assembly text whose entry script has run.

#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/MiniRuntime.h"
#include "tools/tvx/Assembler.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace qorex::test {

template<class Core> class OwnCoreProgram {
public:
    OwnCoreProgram()
    {
        m_manager->setBytecodeSupport(&m_bytecode);
        m_runtime = std::make_unique<MiniRuntime>(&m_core, m_domain.domain(), true);
        m_runtime->toplevel()->getBuiltinClass(BuiltinClassId::Object);
        m_rooted[0] = DomainEnv::create(&m_core, m_domain.domain(), nullptr);
    }
    // Drops the runtime, then the manager, while m_root, the loader and the core still stand.
    // Plain reverse member order would take m_root and the loader away first.
    ~OwnCoreProgram()
    {
        m_runtime.reset();
        m_manager.reset();
    }

    Core& core() { return m_core; }
    ::testing::AssertionResult load(std::string_view assembly)
    {
        tvx::AssemblyResult assembled = tvx::assemble(assembly);
        if (!assembled.ok())
            return ::testing::AssertionFailure() << assembled.error;
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        auto* domainEnv = static_cast<DomainEnv*>(const_cast<void*>(m_rooted[0]));
        ScriptEnv* env = m_loader.handleActionBlock(bytes, m_runtime->toplevel(), domainEnv, nullptr, kMaxApiVersion);
        m_global = env->initGlobal();
        m_rooted[1] = m_global;
        return ::testing::AssertionSuccess();
    }
    MethodEnv* method(const char* name)
    {
        Namespace* ns = nullptr;
        // The result is used as a dispatch index without a check, so the name must be that of a
        // method of the loaded script.
        Binding b = m_global->traits()->getTraitsBindings()->findBindingByName(m_core.strings().internConstantString(name), &ns);
        return m_global->vtable()->methodEnv(bindingIndex(b));
    }
    Atom call(const char* name)
    {
        // Word 0 is the receiver, which the argument count of 0 leaves out.
        Atom argv[1] = {m_global->atom()};
        return method(name)->invoke(0, argv);
    }

private:
    KKgc::test::TestCollector m_collector;
    Core m_core { m_collector.get() };
    RootedDomain m_domain { &m_core };
    std::unique_ptr<ExecutionManager> m_manager = ExecutionManager::install(&m_core);
    InterpreterSupport m_bytecode;
    std::unique_ptr<MiniRuntime> m_runtime;
    const void* m_rooted[2] = {};
    // Covers both words of m_rooted, the domain environment and the global object; m_global itself
    // lies outside the range.
    KKgc::GCRoot m_root { m_collector.get(), m_rooted, sizeof(m_rooted) };
    DomainManager m_domains { &m_core };
    BlockLoader m_loader { &m_core, m_domains };
    OxmObject* m_global = nullptr;
};

} // namespace qorex::test
