#pragma once
// A Toplevel over a small builtin block with every builtin class in
// class-id order (the error classes extend Error, the rest Object), for
// tests, benchmarks and fuzzers. Class objects are made on request by a
// class source that resolves their dispatch tables; the error
// constructors' bodies are a C++ invoker that stores message and id as the
// library's constructor does. The environment and the Toplevel are kept in
// root memory for as long as the object lives.

#include "tests/vm/support/TypeBlockBuilder.h"
#include "gc/roots/GCRoot.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <map>
#include <string>
#include <vector>

namespace qorex::test {

inline bool isErrorClassId(int32_t id) { return id >= int32_t(BuiltinClassId::Error) && id <= int32_t(BuiltinClassId::EOFError); }

inline Atom errorConstructorBody(MethodEnv*, int32_t argc, Atom* argv)
{
    auto* error = atomPointer<OxmObject>(argv[0]);
    setPublicProperty(error, "message", argc >= 1 ? argv[1] : kUndefinedAtom);
    setPublicProperty(error, "errorID", argc >= 2 ? argv[2] : makeIntegerAtom(0));
    return kUndefinedAtom;
}

class MiniBuiltins final : public BuiltinClassSource {
public:
    // Parses the block into 'domain'; the core's hooks are the caller's.
    MiniBuiltins(OxmCore* core, DefinitionDomain* domain) : m_core(core), m_root(core->gc(), m_rooted, sizeof(m_rooted))
    {
        TypeBlockBuilder b;
        uint32_t object = b.pool().internPackageQName("", "Object");
        uint32_t error = b.pool().internPackageQName("", "Error");
        for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
            uint32_t base = id == 0 ? 0 : isErrorClassId(id) && id != int32_t(BuiltinClassId::Error) ? error : object;
            b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), base, 0});
        }
        // Instances of the error classes, functions and closures are native objects.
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
        native(int32_t(BuiltinClassId::MethodClosure), sizeof(MethodClosure));
        classes.push_back({});   // the end of the table
        NativeInitializer natives(core, nullptr, nullptr, 0, uint32_t(kBuiltinClassCount));
        natives.fillInClasses(classes.data());
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        m_pool = BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &natives, 0);
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_toplevel = Toplevel::create(m_env, this);
        m_rooted[0] = m_env;
        m_rooted[1] = m_toplevel;
        m_rooted[2] = m_pool;
    }
    MiniBuiltins(const MiniBuiltins&) = delete;
    MiniBuiltins& operator=(const MiniBuiltins&) = delete;

    PoolObject* pool() const { return m_pool; }
    BytecodeEnv* env() const { return m_env; }
    Toplevel* toplevel() const { return m_toplevel; }
    // How often each class was asked for, by name.
    const std::map<std::string, int>& made() const { return m_made; }

    ClassClosure* findClass(const Multiname& name) override
    {
        std::string text = textOf(name.name());
        ++m_made[text];
        for (uint32_t i = 0; i < m_pool->classCount(); ++i) {
            Traits* ctraits = m_pool->getClassTraits(i);
            if (textOf(ctraits->instanceTraits()->name()) == text)
                return makeClass(int32_t(i), ctraits);
        }
        return nullptr;
    }

    ClassClosure* makeClass(int32_t id, Traits* ctraits)
    {
        KKgc::GC* gc = m_core->gc();
        Traits* itraits = ctraits->instanceTraits();
        ClassClosure* objectClass = id == 0 ? nullptr : m_toplevel->objectClass();
        DispatchTable* baseTable = objectClass ? objectClass->ivtable() : nullptr;
        if (isErrorClassId(id) && id != int32_t(BuiltinClassId::Error))
            baseTable = m_toplevel->getBuiltinClass(BuiltinClassId::Error)->ivtable();
        DispatchTable* cvtable = DispatchTable::create(gc, ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc, itraits, baseTable, m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc, cvtable, m_env, ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));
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

private:
    static std::string textOf(String* s)
    {
        StringUtf8Copy copy(s);
        return std::string(copy.data(), size_t(copy.length()));
    }

    OxmCore* m_core;
    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    const void* m_rooted[3] = {};
    KKgc::GCRoot m_root;
    std::map<std::string, int> m_made;
};

} // namespace qorex::test
