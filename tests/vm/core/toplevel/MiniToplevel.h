#pragma once
// A test fixture over MiniRuntime: the Toplevel of a small builtin block,
// with the console kept for the test.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/MiniRuntime.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/roots/GCRoot.h"

#include <memory>

namespace qorex::test {

class MiniToplevelTest : public ParserTest, public MiniRuntimeExtension {
protected:
    void SetUp() override
    {
        m_runtime = std::make_unique<MiniRuntime>(core(), m_domain->domain(), m_withTypeCodes, this);
        m_pool = m_runtime->pool();
        m_env = m_runtime->env();
        m_toplevel = m_runtime->toplevel();
        core()->setConsoleStream(&m_console);
        m_root = std::make_unique<KKgc::GCRoot>(gc(), m_rooted, sizeof(m_rooted));
        m_rooted[0] = m_env;
        m_rooted[1] = m_toplevel;
    }
    void TearDown() override
    {
        m_runtime.reset();
        core()->setConsoleStream(nullptr);
        m_root.reset();
        ParserTest::TearDown();
    }

    // Classes of a test, defined after the builtin ones (from class index kBuiltinClassCount).
    virtual void addTestClasses(TypeBlockBuilder&) { }
    void addClasses(TypeBlockBuilder& b) override { addTestClasses(b); }

    MethodInfo* newMethod(BoxedInvoker invoker)
    {
        MethodInfo* m = MethodInfo::create(gc(), -1, m_pool, nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(invoker), nullptr);
        return m;
    }
    // A function running 'invoker' whose scope's global object is 'global'.
    FunctionObject* newFunction(BoxedInvoker invoker, Atom global = kUndefinedAtom)
    {
        DispatchTable* vtable = m_toplevel->getBuiltinClass(BuiltinClassId::Function)->ivtable();
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc(), vtable, m_env, ScopeTypeChain::create(gc(), nullptr, nullptr, one, 1),
                                               nullptr, nullptr);
        scope->setScope(0, global);
        return FunctionObject::create(m_toplevel, FunctionEnv::create(gc(), newMethod(invoker), scope));
    }
    OxmObject* newObject() { return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }

    const std::string& console() const { return m_console.text(); }
    Traits* instanceTraitsOf(BuiltinClassId id) { return m_runtime->instanceTraitsOf(id); }

    // Set before SetUp: the core's builtin types assigned (MiniRuntime).
    bool m_withTypeCodes = false;
    std::unique_ptr<MiniRuntime> m_runtime;
    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    ConsoleText m_console;
    // Collected objects kept across collections; 2.. are the test's.
    const void* m_rooted[12] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
};

} // namespace qorex::test
