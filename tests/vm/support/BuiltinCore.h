#pragma once
// A test fixture over the real builtin block: the generated block with its
// generated tables loaded into the test's core (natives not bound yet are
// allowed), the first Toplevel, environment hooks and an execution manager.

#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "vm/core/envhooks/EnvironmentHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <memory>

namespace qorex::test {

inline BuiltinBlockTables builtinBlockTables()
{
    namespace builtin = scriptblocks::builtin;
    return {&builtin::descriptor, builtin::nativeMethods, builtin::nativeClasses, builtin::kMethodCount,
            builtin::kClassCount};
}

class BuiltinCoreTest : public ParserTest {
protected:
    void SetUp() override
    {
        core()->configuration().allowUnboundNatives = true;
        m_hooks.setCore(core());
        core()->setHooks(&m_hooks);
        m_manager = ExecutionManager::install(core());
        m_runtime = std::make_unique<BuiltinRuntime>(core(), m_domain->domain(), builtinBlockTables());
        m_hooks.setDefaultToplevel(toplevel());
    }
    void TearDown() override
    {
        m_runtime.reset();
        m_manager.reset();
        core()->setHooks(nullptr);
        ParserTest::TearDown();
    }

    Toplevel* toplevel() const { return m_runtime->toplevel(); }
    ClassClosure* builtinClass(BuiltinClassId id) const { return toplevel()->getBuiltinClass(id); }

    EnvironmentHooks m_hooks;
    std::unique_ptr<ExecutionManager> m_manager;
    std::unique_ptr<BuiltinRuntime> m_runtime;
};

} // namespace qorex::test
