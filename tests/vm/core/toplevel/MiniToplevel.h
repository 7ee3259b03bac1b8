#pragma once
// A test fixture over MiniRuntime: the Toplevel of a small builtin block,
// with the console kept for the test.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/MiniRuntime.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/roots/GCRoot.h"

#include <memory>

namespace qorex::test {

class MiniToplevelTest : public ParserTest {
protected:
    void SetUp() override
    {
        MiniRuntime::Extensions extensions;
        extensions.addClasses = [this](TypeBlockBuilder& b) { addTestClasses(b); };
        extensions.instanceTraits = [this](BuiltinClassId id, TypeBlockBuilder& b) { return builtinInstanceTraits(id, b); };
        extensions.classObject = [this](int32_t id, DispatchTable* cvtable) { return makeBuiltinClassObject(id, cvtable); };
        m_runtime = std::make_unique<MiniRuntime>(core(), m_domain->domain(), false, std::move(extensions));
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

    // Instance traits of a builtin class (none by default).
    virtual std::vector<tvx::Trait> builtinInstanceTraits(BuiltinClassId, TypeBlockBuilder&) { return {}; }
    // A builtin class object on its resolved class table; null makes the default one.
    virtual ClassClosure* makeBuiltinClassObject(int32_t, DispatchTable*) { return nullptr; }

    // A function running 'invoker' whose scope's global object is 'global'.
    FunctionObject* newFunction(BoxedInvoker invoker, Atom global = kUndefinedAtom)
    {
        return m_runtime->newFunction(invoker, global);
    }
    ClassClosure* makeClass(int32_t id, Traits* ctraits) { return m_runtime->makeClass(id, ctraits); }
    DispatchTable* makeClassTables(Traits* ctraits, DispatchTable* baseTable)
    {
        return m_runtime->makeClassTables(ctraits, baseTable);
    }
    void installEmptyBodies() { m_runtime->installEmptyBodies(); }
    void setBody(uint32_t methodId, BoxedInvoker body) { m_runtime->setBody(methodId, body); }
    void registerBuiltinTypes(std::initializer_list<std::pair<BuiltinClassId, BuiltinType>> types)
    {
        m_runtime->registerBuiltinTypes(types);
    }

    const std::string& console() const { return m_console.text(); }
    Traits* instanceTraitsOf(BuiltinClassId id) { return m_runtime->instanceTraitsOf(id); }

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
