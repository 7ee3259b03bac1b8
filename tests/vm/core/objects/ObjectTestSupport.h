#pragma once
// Script objects of types from a TVX-writer block: Object, the dynamic
// class Dyn, the sealed class Shape (a slot of every storage kind, a
// constant, a method and a getter), its subclass Sub and the sealed Fn of
// the native function objects, with class objects on dispatch tables and
// native creation procedures. There are no method environments: nothing
// here runs a script method.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex::test {

// A native function object: calling it answers a fixed value and counts the call.
class NativeFunction final : public OxmObject {
public:
    NativeFunction(DispatchTable* vtable, Atom result) : OxmObject(vtable, nullptr), m_result(result) { }
    Atom call(int32_t, Atom* argv) override
    {
        ++calls;
        receiver = argv[0];
        return m_result;
    }
    int calls = 0;
    Atom receiver = 0;

private:
    Atom m_result;   // immediates and objects the test keeps alive
};

class ObjectTest : public TypeTest {
protected:
    // Classes of the fixture block, by index.
    enum : uint32_t { kDyn, kShape, kSub, kFn };

    void SetUp() override
    {
        TypeTest::SetUp();
        TypeBlockBuilder b;
        auto& p = b.pool();
        auto n = [&](const char* name) { return p.internPackageQName("", name); };
        using TB = TypeBlockBuilder;
        b.addClass({n("Dyn"), n("Object"), 0});
        b.addClass({n("Shape"), n("Object"), kInstanceSealed, {},
                    {TB::trait(n("i"), TraitKind::Slot, n("int")), TB::trait(n("u"), TraitKind::Slot, n("uint")),
                     TB::trait(n("num"), TraitKind::Slot, n("Number")), TB::trait(n("flag"), TraitKind::Slot, n("Boolean")),
                     TB::trait(n("text"), TraitKind::Slot, n("String")), TB::trait(n("any"), TraitKind::Slot, 0),
                     TB::trait(n("obj"), TraitKind::Slot, n("Object")), TB::trait(n("dyn"), TraitKind::Slot, n("Dyn")),
                     TB::trait(n("c"), TraitKind::Const, n("int")), TB::trait(n("run"), TraitKind::Method, b.method()),
                     TB::trait(n("g"), TraitKind::Getter, b.method())}});
        b.addClass({n("Sub"), n("Shape")});
        b.addClass({n("Fn"), n("Object"), kInstanceSealed});
        m_pool = parse(b.finish());
        for (uint32_t i = 0; i <= kFn; ++i)
            instance(m_pool, i)->resolveSignatures(PoolChecks::Raise);
        m_roots = static_cast<Roots*>(gc()->allocRootMemory(sizeof(Roots)));
        m_roots->objectClass = makeClass(objectTraits());
        m_roots->objectClass->setPrototype(OxmObject::create(gc(), m_roots->objectClass->ivtable(), nullptr));
    }
    void TearDown() override
    {
        gc()->freeRootMemory(m_roots);
        TypeTest::TearDown();
    }
    ClassClosure* objectClass() const { return m_roots ? m_roots->objectClass : nullptr; }

    Traits* objectTraits() { return core()->builtinType(0); }
    Traits* type(uint32_t classIndex) { return instance(m_pool, classIndex); }

    // A class object of the instance type, its instances made by 'create'
    // and delegating to a new plain Object.
    ClassClosure* makeClass(Traits* instanceType, CreateInstanceProc create = &ClassClosure::defaultCreateInstance)
    {
        instanceType->resolveSignatures(PoolChecks::Raise);
        DispatchTable* ivtable = DispatchTable::create(gc(), instanceType, nullptr, nullptr);
        ivtable->setCreateInstance(create);
        Traits* classType = classTraitsOf(instanceType);
        DispatchTable* cvtable = DispatchTable::create(gc(), classType, nullptr, nullptr);
        cvtable->setIvtable(ivtable);
        return newClassObjectOf<ClassClosure>(objectClass(), cvtable);
    }
    Traits* classTraitsOf(Traits* instanceType)
    {
        PoolObject* pool = instanceType->pool();
        for (uint32_t i = 0; i < pool->classCount(); ++i) {
            if (pool->getClassTraits(i)->instanceTraits() == instanceType)
                return pool->getClassTraits(i);
        }
        return nullptr;
    }
    OxmObject* newInstance(ClassClosure* cls)
    {
        Atom argv[1] = {kNullObjectAtom};
        return atomPointer<OxmObject>(cls->construct(0, argv));
    }
    NativeFunction* function(Atom result)
    {
        // Of a sealed type: Object's dynamic table would lie inside the C++ object.
        DispatchTable* vtable = DispatchTable::create(gc(), type(kFn), nullptr, nullptr);
        return new (OxmObject::allocate(gc(), vtable, sizeof(NativeFunction))) NativeFunction(vtable, result);
    }

    Atom str(const char* text) { return Atom(core()->strings().internStringLatin1(text)) | AtomTag::kString; }
    Atom integer(int32_t v) { return makeIntegerAtom(v); }
    Multiname publicName(const char* name) { return Multiname(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1(name)); }
    uint32_t slotIndex(Traits* t, const char* name)
    {
        Binding b = t->getTraitsBindings()->findBinding(core()->strings().internStringLatin1(name), core()->namespaces().getPublicNamespace(0));
        EXPECT_TRUE(isSlotBinding(b)) << name;
        return bindingIndex(b);
    }

    // Held by the domain's tables through its types.
    PoolObject* m_pool = nullptr;
    // The fixture lives in plain memory: what it keeps goes into root memory.
    struct Roots {
        ClassClosure* objectClass;
    };
    Roots* m_roots = nullptr;
};

} // namespace qorex::test
