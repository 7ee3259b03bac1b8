#pragma once
// A Toplevel over a small builtin block with every builtin class in
// class-id order (the error classes extend Error, the rest Object), plus
// the null and void types, parsed into a given domain. Class objects are
// made on request by resolving their dispatch tables; the error
// constructors' bodies are a C++ invoker that stores message and id as the
// library's constructor does. With type codes, the core's builtin types are
// assigned as the core assigns them when it loads its library. Extensions
// may add classes, give builtin classes instance traits and make builtin
// class objects themselves. Usable from tests, fuzz targets and benchmarks
// alike (no test framework inside).

#include "gc/roots/GCRoot.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ObjectClass.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "tests/vm/support/TypeBlockBuilder.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/hooks/EnvironmentHooks.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <functional>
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

// The native entry of a builtin class whose class objects and instances are C++ objects of the given sizes.
inline NativeClassEntry nativeClassEntry(BuiltinClassId id, size_t classSize, size_t instanceSize)
{
    NativeClassEntry e;
    e.classIndex = int32_t(id);
    e.classSize = e.classSlotOffset = uint16_t(classSize);
    e.instanceSize = e.instanceSlotOffset = uint16_t(instanceSize);
    return e;
}

class MiniRuntime final : public BuiltinClassSource {
public:
    struct Extensions {
        // Further classes after the builtin ones (from class index
        // kBuiltinClassCount, or after null and void).
        std::function<void(TypeBlockBuilder&)> addClasses;
        // The instance traits of a builtin class.
        std::function<std::vector<tvx::Trait>(BuiltinClassId, TypeBlockBuilder&)> instanceTraits;
        // Native class entries of the test's classes (sizes of class objects and instances).
        std::function<void(std::vector<NativeClassEntry>&)> nativeClasses;
        // The class object of a class on its resolved class table (the
        // Object class given); null makes the default one.
        std::function<ClassClosure*(int32_t id, DispatchTable* cvtable, ClassClosure* objectClass)> classObject;
    };

    MiniRuntime(OxmCore* core, Domain* domain, bool withTypeCodes = false,
                const std::function<void(TypeBlockBuilder&)>& addClasses = {})
        : MiniRuntime(core, domain, withTypeCodes, Extensions{addClasses, {}, {}, {}})
    {
    }
    MiniRuntime(OxmCore* core, Domain* domain, bool withTypeCodes, Extensions extensions)
        : m_core(core), m_domain(domain), m_extensions(std::move(extensions))
    {
        TypeBlockBuilder b;
        uint32_t object = b.pool().internPackageQName("", "Object");
        uint32_t error = b.pool().internPackageQName("", "Error");
        for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
            uint32_t base = id == 0 ? 0 : isErrorClassId(id) && id != int32_t(BuiltinClassId::Error) ? error : object;
            std::vector<tvx::Trait> traits;
            if (m_extensions.instanceTraits)
                traits = m_extensions.instanceTraits(BuiltinClassId(id), b);
            b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), base, 0, {}, traits});
        }
        if (withTypeCodes) {
            b.addClass({b.pool().internPackageQName("", "null"), 0, kInstanceSealed | kInstanceFinal});
            b.addClass({b.pool().internPackageQName("", "void"), 0, kInstanceSealed | kInstanceFinal});
        }
        if (m_extensions.addClasses)
            m_extensions.addClasses(b);
        // Instances of the error classes, functions, closures and arrays are
        // native objects: their types lay slots and tables out after them.
        std::vector<NativeClassEntry> classes;
        auto native = [&](BuiltinClassId id, size_t instanceSize) {
            classes.push_back(nativeClassEntry(id, sizeof(ClassClosure), instanceSize));
        };
        for (int32_t id = int32_t(BuiltinClassId::Error); isErrorClassId(id); ++id)
            native(BuiltinClassId(id), sizeof(ErrorObject));
        native(BuiltinClassId::Function, sizeof(FunctionObject));
        native(BuiltinClassId::MethodClosure, sizeof(WeakMethodClosure));   // weak closures share the type
        native(BuiltinClassId::Array, sizeof(ArrayObject));
        if (m_extensions.nativeClasses)
            m_extensions.nativeClasses(classes);
        classes.push_back({});   // the end of the table
        NativeInitializer natives(core, nullptr, nullptr, 0, uint32_t(b.block().classes.size()));
        natives.fillInClasses(classes.data());
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        m_pool = BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &natives, 0);
        if (withTypeCodes)
            assignTypeCodes();
        m_hooks.setCore(core);
        core->setHooks(&m_hooks);
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_toplevel = Toplevel::create(m_env, this);
        m_hooks.setDefaultToplevel(m_toplevel);
        m_root = std::make_unique<KKgc::GCRoot>(core->gc(), m_rooted, sizeof(m_rooted));
        m_rooted[0] = m_env;
        m_rooted[1] = m_toplevel;
        m_rooted[2] = m_pool;
    }
    ~MiniRuntime() override { m_core->setHooks(nullptr); }
    MiniRuntime(const MiniRuntime&) = delete;
    MiniRuntime& operator=(const MiniRuntime&) = delete;

    PoolObject* pool() const { return m_pool; }
    BytecodeEnv* env() const { return m_env; }
    Toplevel* toplevel() const { return m_toplevel; }
    EnvironmentHooks& hooks() { return m_hooks; }
    // How often each class was asked for, by name.
    const std::map<std::string, int>& made() const { return m_made; }
    Traits* instanceTraitsOf(BuiltinClassId id) const { return m_pool->getClassTraits(uint32_t(id))->instanceTraits(); }

    // A block of the test, parsed into the same domain (plain checks) at
    // the API version set here (0 unless changed).
    void setApiVersion(int32_t version) { m_apiVersion = version; }
    PoolObject* parse(const std::vector<uint8_t>& bytes)
    {
        NativeInitializer plain(m_core, nullptr, nullptr, 0, 0);
        return BytecodeParser::parse(m_core, bytes.data(), bytes.size(), nullptr, m_domain, &plain, m_apiVersion);
    }

    // Every method of the block without a body runs as an empty one (returns undefined).
    void installEmptyBodies()
    {
        for (uint32_t id = 0; id < m_pool->methodCount(); ++id) {
            MethodInfo* m = m_pool->getMethodInfo(id);
            if (m && !m->boxedInvoker())
                setBody(id, &emptyBody);
        }
    }
    static Atom emptyBody(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }
    void setBody(uint32_t methodId, BoxedInvoker body)
    {
        m_pool->getMethodInfo(methodId)->setInvokers(reinterpret_cast<MethodEntryWord>(body), nullptr);
    }

    // Gives builtin classes' instance types their codes and enters them in
    // the core's free type slots.
    void registerBuiltinTypes(std::initializer_list<std::pair<BuiltinClassId, BuiltinType>> types)
    {
        int32_t slot = 0;
        for (auto [id, code] : types) {
            while (m_core->builtinType(slot))
                ++slot;
            instanceTraitsOf(id)->setBuiltinType(code);
            m_core->setBuiltinType(slot, instanceTraitsOf(id));
        }
    }

    // A function running 'invoker' whose scope's global object is 'global'.
    FunctionObject* newFunction(BoxedInvoker invoker, Atom global = kUndefinedAtom)
    {
        KKgc::GC* gc = m_core->gc();
        MethodInfo* m = MethodInfo::create(gc, -1, m_pool, nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(invoker), nullptr);
        DispatchTable* vtable = m_toplevel->getBuiltinClass(BuiltinClassId::Function)->ivtable();
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc, vtable, m_env, ScopeTypeChain::create(gc, nullptr, nullptr, one, 1),
                                               nullptr, nullptr);
        scope->setScope(0, global);
        return FunctionObject::create(m_toplevel, FunctionEnv::create(gc, m, scope));
    }

    // The class object of the class type at 'id' (a builtin id or a class index of the block).
    ClassClosure* makeClass(int32_t id, Traits* ctraits)
    {
        Traits* itraits = ctraits->instanceTraits();
        ClassClosure* objectClass = id == 0 ? nullptr : m_toplevel->objectClass();
        DispatchTable* baseTable = objectClass ? objectClass->ivtable() : nullptr;
        if (isErrorClassId(id) && id != int32_t(BuiltinClassId::Error))
            baseTable = m_toplevel->getBuiltinClass(BuiltinClassId::Error)->ivtable();
        DispatchTable* cvtable = makeClassTables(ctraits, baseTable);
        if (m_extensions.classObject) {
            if (ClassClosure* cls = m_extensions.classObject(id, cvtable, objectClass))
                return cls;
        }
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
        KKgc::GC* gc = m_core->gc();
        DispatchTable* cvtable = DispatchTable::create(gc, ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc, ctraits->instanceTraits(), baseTable, m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc, cvtable, m_env, ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));
        return cvtable;
    }

    ClassClosure* findClass(const Multiname& name) override
    {
        std::string text = utf8(name.name());
        ++m_made[text];
        for (uint32_t i = 0; i < m_pool->classCount(); ++i) {
            Traits* ctraits = m_pool->getClassTraits(i);
            if (utf8(ctraits->instanceTraits()->name()) == text)
                return makeClass(int32_t(i), ctraits);
        }
        return nullptr;
    }

private:
    static std::string utf8(String* s)
    {
        if (!s)
            return {};
        StringUtf8Copy copy(s);
        return std::string(copy.data(), size_t(copy.length()));
    }

    void assignTypeCodes()
    {
        struct Code {
            uint32_t classIndex;
            BuiltinType type;
        };
        uint32_t extra = uint32_t(kBuiltinClassCount);
        const Code codes[] = {
            {uint32_t(BuiltinClassId::Object), BuiltinType::Object},
            {uint32_t(BuiltinClassId::Class), BuiltinType::Class},
            {uint32_t(BuiltinClassId::Function), BuiltinType::Function},
            {uint32_t(BuiltinClassId::Namespace), BuiltinType::Namespace},
            {uint32_t(BuiltinClassId::Boolean), BuiltinType::Boolean},
            {uint32_t(BuiltinClassId::Number), BuiltinType::Number},
            {uint32_t(BuiltinClassId::Int), BuiltinType::Int},
            {uint32_t(BuiltinClassId::Uint), BuiltinType::UInt},
            {uint32_t(BuiltinClassId::String), BuiltinType::String},
            {uint32_t(BuiltinClassId::Array), BuiltinType::Array},
            {uint32_t(BuiltinClassId::Math), BuiltinType::Math},
            {uint32_t(BuiltinClassId::VectorInt), BuiltinType::VectorInt},
            {uint32_t(BuiltinClassId::VectorUint), BuiltinType::VectorUInt},
            {uint32_t(BuiltinClassId::VectorDouble), BuiltinType::VectorDouble},
            {extra, BuiltinType::Null},
            {extra + 1, BuiltinType::Void},
        };
        int32_t slot = 0;
        for (const Code& c : codes) {
            Traits* t = m_pool->getClassTraits(c.classIndex)->instanceTraits();
            t->setBuiltinType(c.type);
            m_core->setBuiltinType(slot++, t);
        }
    }

    OxmCore* m_core;
    Domain* m_domain;
    Extensions m_extensions;
    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    Toplevel* m_toplevel = nullptr;
    EnvironmentHooks m_hooks;
    const void* m_rooted[3] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::map<std::string, int> m_made;
    int32_t m_apiVersion = 0;
};

} // namespace qorex::test
