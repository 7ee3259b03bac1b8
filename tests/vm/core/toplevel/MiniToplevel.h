#pragma once
// A Toplevel over a small builtin block with every builtin class in
// class-id order (the error classes extend Error, the rest Object). Class
// objects are made on request by a class source that resolves their
// dispatch tables; the error constructors' bodies are a C++ invoker that
// stores message and id as the library's constructor does.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/envhooks/EnvironmentHooks.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <map>

namespace qorex::test {

inline bool isErrorClassId(int32_t id) { return id >= int32_t(BuiltinClassId::Error) && id <= int32_t(BuiltinClassId::EOFError); }

inline Atom errorConstructorBody(MethodEnv*, int32_t argc, Atom* argv)
{
    auto* error = atomPointer<OxmObject>(argv[0]);
    setPublicProperty(error, "message", argc >= 1 ? argv[1] : kUndefinedAtom);
    setPublicProperty(error, "errorID", argc >= 2 ? argv[2] : makeIntegerAtom(0));
    return kUndefinedAtom;
}

class MiniToplevelTest : public ParserTest, public BuiltinClassSource {
protected:
    void SetUp() override
    {
        TypeBlockBuilder b;
        uint32_t object = b.pool().internPackageQName("", "Object");
        uint32_t error = b.pool().internPackageQName("", "Error");
        for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
            uint32_t base = id == 0 ? 0 : isErrorClassId(id) && id != int32_t(BuiltinClassId::Error) ? error : object;
            b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), base, 0});
        }
        addTestClasses(b);
        // Instances of the error classes, functions, closures and arrays are native objects.
        std::vector<NativeClassEntry> classes;
        auto native = [&](int32_t id, size_t instanceSize) {
            NativeClassEntry e;
            e.classIndex = id;
            e.classSize = e.classSlotOffset = uint16_t(sizeof(ClassClosure));
            e.instanceSize = e.instanceSlotOffset = uint16_t(instanceSize);
            classes.push_back(e);
        };
        for (int32_t id = int32_t(BuiltinClassId::Error); isErrorClassId(id); ++id)
            native(id, sizeof(ErrorObject));
        native(int32_t(BuiltinClassId::Function), sizeof(FunctionObject));
        native(int32_t(BuiltinClassId::MethodClosure), sizeof(WeakMethodClosure));
        native(int32_t(BuiltinClassId::Array), sizeof(ArrayObject));
        classes.push_back({});   // the end of the table
        NativeInitializer natives(core(), nullptr, nullptr, 0, uint32_t(kBuiltinClassCount));
        natives.fillInClasses(classes.data());
        m_pool = parseBytes(tvx::writeBlock(b.finish()), &natives);
        core()->setConsoleStream(&m_console);
        m_hooks.setCore(core());
        core()->setHooks(&m_hooks);
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_toplevel = Toplevel::create(m_env, this);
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
        ParserTest::TearDown();
    }

    // Classes of a test, defined after the builtin ones (from class index kBuiltinClassCount).
    virtual void addTestClasses(TypeBlockBuilder&) { }

    ClassClosure* findClass(const Multiname& name) override
    {
        std::string text = utf8Of(name.name());
        ++m_made[text];
        for (uint32_t i = 0; i < m_pool->classCount(); ++i) {
            Traits* ctraits = m_pool->getClassTraits(i);
            if (utf8Of(ctraits->instanceTraits()->name()) == text)
                return makeClass(int32_t(i), ctraits);
        }
        return nullptr;
    }

    ClassClosure* makeClass(int32_t id, Traits* ctraits)
    {
        Traits* itraits = ctraits->instanceTraits();
        ClassClosure* objectClass = id == 0 ? nullptr : m_toplevel->objectClass();
        DispatchTable* baseTable = objectClass ? objectClass->ivtable() : nullptr;
        if (isErrorClassId(id) && id != int32_t(BuiltinClassId::Error))
            baseTable = m_toplevel->getBuiltinClass(BuiltinClassId::Error)->ivtable();
        DispatchTable* cvtable = DispatchTable::create(gc(), ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc(), itraits, baseTable, m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc(), cvtable, m_env, ScopeTypeChain::create(gc(), ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc(), scope, ivtable));
        ClassClosure* cls;
        if (isErrorClassId(id)) {
            itraits->initializer()->setInvokers(reinterpret_cast<MethodEntryWord>(&errorConstructorBody), nullptr);
            cls = ErrorClass::create(cvtable, objectClass ? objectClass->prototype() : nullptr);
        } else {
            cls = ClassClosure::defaultClassFactory(cvtable, objectClass, objectClass);
            if (id == 0) {
                cls->setPrototype(ClassClosure::newInstanceObject(cls));
                m_toplevel->setObjectClass(cls);
            }
        }
        return cls;
    }

    // A function running 'invoker' whose scope's global object is 'global'.
    FunctionObject* newFunction(BoxedInvoker invoker, Atom global = kUndefinedAtom)
    {
        MethodInfo* m = MethodInfo::create(gc(), -1, m_pool, nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(invoker), nullptr);
        DispatchTable* vtable = m_toplevel->getBuiltinClass(BuiltinClassId::Function)->ivtable();
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc(), vtable, m_env, ScopeTypeChain::create(gc(), nullptr, nullptr, one, 1),
                                               nullptr, nullptr);
        scope->setScope(0, global);
        return FunctionObject::create(m_toplevel, FunctionEnv::create(gc(), m, scope));
    }

    const std::string& console() const { return m_console.text(); }
    Traits* instanceTraitsOf(BuiltinClassId id) { return m_pool->getClassTraits(uint32_t(id))->instanceTraits(); }

    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    EnvironmentHooks m_hooks;
    ConsoleText m_console;
    // Collected objects kept across collections; 2.. are the test's.
    const void* m_rooted[12] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::map<std::string, int> m_made;
};

} // namespace qorex::test
