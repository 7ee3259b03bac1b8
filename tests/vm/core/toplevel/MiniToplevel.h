#pragma once
// A test fixture over the mini builtin library of MiniBuiltins.h: its
// Toplevel, block and environment, the core's hooks set to environment
// hooks with that Toplevel as the default, and root memory for the test's
// own objects.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/MiniBuiltins.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/envhooks/EnvironmentHooks.h"

#include <memory>

namespace qorex::test {

class MiniToplevelTest : public ParserTest {
protected:
    void SetUp() override
    {
        m_builtins = std::make_unique<MiniBuiltins>(core(), m_domain->domain());
        m_pool = m_builtins->pool();
        m_env = m_builtins->env();
        m_toplevel = m_builtins->toplevel();
        core()->setConsoleStream(&m_console);
        m_hooks.setCore(core());
        core()->setHooks(&m_hooks);
        m_hooks.setDefaultToplevel(m_toplevel);
        m_root = std::make_unique<KKgc::GCRoot>(gc(), m_rooted, sizeof(m_rooted));
        m_rooted[0] = m_env;
        m_rooted[1] = m_toplevel;
    }
    void TearDown() override
    {
        core()->setHooks(nullptr);
        core()->setConsoleStream(nullptr);
        m_root.reset();
        m_builtins.reset();
        ParserTest::TearDown();
    }

    // How often the class of 'name' was asked for.
    int madeCount(const char* name) const
    {
        auto it = m_builtins->made().find(name);
        return it == m_builtins->made().end() ? 0 : it->second;
    }
    const std::string& console() const { return m_console.text(); }
    Traits* instanceTraitsOf(BuiltinClassId id) { return m_pool->getClassTraits(uint32_t(id))->instanceTraits(); }

    std::unique_ptr<MiniBuiltins> m_builtins;
    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    EnvironmentHooks m_hooks;
    ConsoleText m_console;
    // Collected objects kept across collections; 2.. are the test's.
    const void* m_rooted[8] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
};

} // namespace qorex::test
