#pragma once
// A test fixture over MiniRuntime: the Toplevel of a small builtin block,
// with the console kept for the test.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/MiniRuntime.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/collector/GCCollectionHold.h"
#include "gc/roots/GCRoot.h"

#include <memory>
#include <optional>

namespace qorex::test {

class MiniToplevelTest : public ParserTest {
protected:
    void SetUp() override
    {
        MiniRuntime::Extensions extensions;
        extensions.addClasses = [this](TypeBlockBuilder& b) { addTestClasses(b); };
        extensions.instanceTraits = [this](BuiltinClassId id, TypeBlockBuilder& b) { return builtinInstanceTraits(id, b); };
        extensions.nativeClasses = [this](std::vector<NativeClassEntry>& classes) { addNativeClasses(classes); };
        extensions.classObject = [this](int32_t id, DispatchTable* cvtable, ClassClosure* objectClass) {
            return makeNativeClass(id, cvtable, objectClass);
        };
        {
            // As BuiltinCoreTest: no greedy collections while the Toplevel is built.
            std::optional<KKgc::GCCollectionHold> hold;
            if (gc()->isGreedy() && !m_collectWhileStarting)
                hold.emplace(gc());
            m_runtime = std::make_unique<MiniRuntime>(core(), m_domain->domain(), m_withTypeCodes, std::move(extensions));
        }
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
    // Native class entries of the test's classes (addNative gives one).
    virtual void addNativeClasses(std::vector<NativeClassEntry>&) { }
    static void addNative(std::vector<NativeClassEntry>& classes, BuiltinClassId id, size_t classSize, size_t instanceSize)
    {
        classes.push_back(nativeClassEntry(id, classSize, instanceSize));
    }
    // A class object on its resolved class table; null makes the default one.
    virtual ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure* objectClass) { return nullptr; }

    MethodInfo* newMethod(BoxedInvoker invoker)
    {
        MethodInfo* m = MethodInfo::create(gc(), -1, m_pool, nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(invoker), nullptr);
        return m;
    }
    OxmObject* newObject() { return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }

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

    // Set before SetUp: the core's builtin types assigned (MiniRuntime).
    bool m_withTypeCodes = false;
    // Set before SetUp: a greedy collector collects while the Toplevel is built too.
    bool m_collectWhileStarting = false;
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
