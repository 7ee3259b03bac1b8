#pragma once
// A Toplevel over a small builtin block with every builtin class in
// class-id order (the error classes extend Error, the rest Object), plus
// the null and void types, parsed into a given domain. Class objects are
// made on request by resolving their dispatch tables; the error
// constructors' bodies are a C++ invoker that stores message and id as the
// library's constructor does. With type codes, the core's builtin types are
// assigned as the core assigns them when it loads its library. Usable from
// tests, fuzz targets and benchmarks alike (no test framework inside).

#include "gc/roots/GCRoot.h"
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
#include "vm/core/envhooks/EnvironmentHooks.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/functions/MethodClosure.h"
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
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <map>
#include <memory>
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

// What a test adds to the small builtin block: further classes (from class
// index kBuiltinClassCount, or after null and void), native class entries,
// and the class objects of its native classes (null: the default making).
class MiniRuntimeExtension {
public:
    virtual ~MiniRuntimeExtension() = default;
    virtual void addClasses(TypeBlockBuilder&) { }
    virtual void addNativeClasses(std::vector<NativeClassEntry>&) { }
    virtual ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure* objectClass) { return nullptr; }
};

class MiniRuntime final : public BuiltinClassSource {
public:
    MiniRuntime(OxmCore* core, Domain* domain, bool withTypeCodes = false, MiniRuntimeExtension* extension = nullptr)
        : m_core(core), m_domain(domain), m_extension(extension)
    {
        TypeBlockBuilder b;
        uint32_t object = b.pool().internPackageQName("", "Object");
        uint32_t error = b.pool().internPackageQName("", "Error");
        for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
            uint32_t base = id == 0 ? 0 : isErrorClassId(id) && id != int32_t(BuiltinClassId::Error) ? error : object;
            b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), base, 0});
        }
        if (withTypeCodes) {
            b.addClass({b.pool().internPackageQName("", "null"), 0, kInstanceSealed | kInstanceFinal});
            b.addClass({b.pool().internPackageQName("", "void"), 0, kInstanceSealed | kInstanceFinal});
        }
        if (extension)
            extension->addClasses(b);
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
        native(int32_t(BuiltinClassId::Array), sizeof(ArrayObject));
        native(int32_t(BuiltinClassId::Function), sizeof(FunctionObject));
        native(int32_t(BuiltinClassId::MethodClosure), sizeof(MethodClosure));
        if (extension)
            extension->addNativeClasses(classes);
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
        ClassClosure* cls = m_extension ? m_extension->makeNativeClass(id, cvtable, objectClass) : nullptr;
        if (cls) {
        } else if (isErrorClassId(id)) {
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

    OxmCore* m_core;
    Domain* m_domain;
    MiniRuntimeExtension* m_extension;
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
