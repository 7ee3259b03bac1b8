#pragma once
// A Toplevel over a small builtin block with every builtin class in
// class-id order (the error classes extend Error, the rest Object), for
// tests and benchmarks. Class objects are made on request by a class
// source that resolves their dispatch tables; the error constructors'
// bodies are a C++ invoker that stores message and id as the library's
// constructor does. A user may give builtin classes instance traits, add
// classes after them and make builtin class objects itself.

#include "gc/roots/GCRoot.h"
#include "tests/vm/support/TypeBlockBuilder.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classes/ObjectClass.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/envhooks/EnvironmentHooks.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

class MiniBuiltins : public BuiltinClassSource {
public:
    virtual ~MiniBuiltins() = default;

    // Parses the block into 'domain', makes the Toplevel and installs the
    // hooks on 'core'; release() undoes it.
    void build(OxmCore* core, Domain* domain)
    {
        m_miniCore = core;
        TypeBlockBuilder b;
        uint32_t object = b.pool().internPackageQName("", "Object");
        uint32_t error = b.pool().internPackageQName("", "Error");
        for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
            uint32_t base = id == 0 ? 0 : isErrorClassId(id) && id != int32_t(BuiltinClassId::Error) ? error : object;
            b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), base, 0, {},
                        builtinInstanceTraits(BuiltinClassId(id), b)});
        }
        addClasses(b);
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
        native(int32_t(BuiltinClassId::MethodClosure), sizeof(MethodClosure));
        native(int32_t(BuiltinClassId::Array), sizeof(ArrayObject));
        classes.push_back({});   // the end of the table
        NativeInitializer natives(core, nullptr, nullptr, 0, uint32_t(kBuiltinClassCount));
        natives.fillInClasses(classes.data());
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        m_pool = BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &natives, 0);
        m_hooks.setCore(core);
        core->setHooks(&m_hooks);
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_toplevel = Toplevel::create(m_env, this);
        m_hooks.setDefaultToplevel(m_toplevel);
        m_root = std::make_unique<KKgc::GCRoot>(core->gc(), m_rooted, sizeof(m_rooted));
        m_rooted[0] = m_env;
        m_rooted[1] = m_toplevel;
    }
    void release()
    {
        m_miniCore->setHooks(nullptr);
        m_root.reset();
    }

    ClassClosure* findClass(const Multiname& name) override
    {
        String* text = name.name();
        ++m_made[textOf(text)];
        for (uint32_t i = 0; i < m_pool->classCount(); ++i) {
            Traits* ctraits = m_pool->getClassTraits(i);
            if (String::equals(ctraits->instanceTraits()->name(), text))
                return makeClass(int32_t(i), ctraits);
        }
        return nullptr;
    }

    // Instance traits of a builtin class (none by default).
    virtual std::vector<tvx::Trait> builtinInstanceTraits(BuiltinClassId, TypeBlockBuilder&) { return {}; }
    // Further classes of the block, after the builtin ones.
    virtual void addClasses(TypeBlockBuilder&) { }
    // The class object on resolved tables; null makes the default one.
    virtual ClassClosure* makeBuiltinClassObject(int32_t, DispatchTable*) { return nullptr; }

    ClassClosure* makeClass(int32_t id, Traits* ctraits)
    {
        Traits* itraits = ctraits->instanceTraits();
        ClassClosure* objectClass = id == 0 ? nullptr : m_toplevel->objectClass();
        DispatchTable* baseTable = objectClass ? objectClass->ivtable() : nullptr;
        if (isErrorClassId(id) && id != int32_t(BuiltinClassId::Error))
            baseTable = m_toplevel->getBuiltinClass(BuiltinClassId::Error)->ivtable();
        DispatchTable* cvtable = makeClassTables(ctraits, baseTable);
        if (ClassClosure* cls = makeBuiltinClassObject(id, cvtable))
            return cls;
        if (isErrorClassId(id)) {
            itraits->initializer()->setInvokers(reinterpret_cast<MethodEntryWord>(&errorConstructorBody), nullptr);
            return ErrorClass::create(cvtable, objectClass ? objectClass->prototype() : nullptr);
        }
        if (id == 0)
            return ObjectClass::create(cvtable);
        return ClassClosure::defaultClassFactory(cvtable, objectClass, objectClass);
    }

    // The resolved class table (and its instance table, on 'baseTable') of a class type.
    DispatchTable* makeClassTables(Traits* ctraits, DispatchTable* baseTable)
    {
        KKgc::GC* gc = m_miniCore->gc();
        DispatchTable* cvtable = DispatchTable::create(gc, ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc, ctraits->instanceTraits(), baseTable, m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc, cvtable, m_env, ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));
        return cvtable;
    }

    // Every method of the block without a body runs as an empty one (returns undefined).
    void installEmptyBodies()
    {
        for (uint32_t id = 0; id < m_pool->methodCount(); ++id) {
            MethodInfo* m = m_pool->getMethodInfo(id);
            if (m && !m->boxedInvoker())
                m->setInvokers(reinterpret_cast<MethodEntryWord>(&emptyBody), nullptr);
        }
    }
    static Atom emptyBody(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }
    void setBody(uint32_t methodId, BoxedInvoker body)
    {
        m_pool->getMethodInfo(methodId)->setInvokers(reinterpret_cast<MethodEntryWord>(body), nullptr);
    }

    // A function of the Function class whose body is 'body', scoped in the block.
    FunctionObject* newFunction(BoxedInvoker body)
    {
        KKgc::GC* gc = m_miniCore->gc();
        MethodInfo* method = MethodInfo::create(gc, -1, m_pool, nullptr, 0, nullptr, nullptr);
        method->setInvokers(reinterpret_cast<MethodEntryWord>(body), nullptr);
        DispatchTable* vtable = m_toplevel->getBuiltinClass(BuiltinClassId::Function)->ivtable();
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc, vtable, m_env, ScopeTypeChain::create(gc, nullptr, nullptr, one, 1),
                                               nullptr, nullptr);
        return FunctionObject::create(m_toplevel, FunctionEnv::create(gc, method, scope));
    }

    // Gives builtin classes' instance types their codes, as the core does
    // when it loads its library, and enters them in the core's type slots.
    void registerBuiltinTypes(std::initializer_list<std::pair<BuiltinClassId, BuiltinType>> types)
    {
        int32_t slot = 0;
        for (auto [id, code] : types) {
            instanceTraitsOf(id)->setBuiltinType(code);
            m_miniCore->setBuiltinType(slot++, instanceTraitsOf(id));
        }
    }

    Traits* instanceTraitsOf(BuiltinClassId id) { return m_pool->getClassTraits(uint32_t(id))->instanceTraits(); }

    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    EnvironmentHooks m_hooks;
    // Collected objects kept across collections; 2.. are the user's.
    const void* m_rooted[8] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::map<std::string, int> m_made;

private:
    static std::string textOf(String* s)
    {
        std::string out;
        for (int32_t i = 0; s && i < s->length(); ++i)
            out += char(s->codeUnitAt(i));
        return out;
    }

    OxmCore* m_miniCore = nullptr;
};

} // namespace qorex::test
