/*
 * Ties the builtin type codes to type objects in both directions: a coded type carries its code,
 * and the core's table holds that type at the index equal to the code. assignBuiltinTypes sets
 * both sides, taking the class types from the builtin pool and making null and void itself.
 * builtinTraits then finds a type through the table, and gives null for a code that has not been
 * entered yet.
 */
#include "vm/core/traits/BuiltinTypes.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

Traits* builtinTraits(const OxmCore* core, BuiltinType type)
{
    // Matches on the code the type itself carries and passes over entries still empty, so it can
    // be asked while the table is only partly filled.
    for (int32_t i = 0; i < kBuiltinTypeCount; ++i) {
        Traits* t = core->builtinType(i);
        if (t && t->builtinType() == type)
            return t;
    }
    return nullptr;
}

// An id without a case gives None, which assignBuiltinTypes takes as the sign to leave that class
// uncoded.
BuiltinType builtinTypeOfClass(int32_t classId)
{
    switch (BuiltinClassId(classId)) {
    case BuiltinClassId::Object: return BuiltinType::Object;
    case BuiltinClassId::Class: return BuiltinType::Class;
    case BuiltinClassId::Function: return BuiltinType::Function;
    case BuiltinClassId::Namespace: return BuiltinType::Namespace;
    case BuiltinClassId::Boolean: return BuiltinType::Boolean;
    case BuiltinClassId::Number: return BuiltinType::Number;
    case BuiltinClassId::Int: return BuiltinType::Int;
    case BuiltinClassId::Uint: return BuiltinType::UInt;
    case BuiltinClassId::String: return BuiltinType::String;
    case BuiltinClassId::Array: return BuiltinType::Array;
    case BuiltinClassId::Vector: return BuiltinType::Vector;
    case BuiltinClassId::VectorObject: return BuiltinType::VectorObject;
    case BuiltinClassId::VectorInt: return BuiltinType::VectorInt;
    case BuiltinClassId::VectorUint: return BuiltinType::VectorUInt;
    case BuiltinClassId::VectorDouble: return BuiltinType::VectorDouble;
    case BuiltinClassId::MethodClosure: return BuiltinType::MethodClosure;
    case BuiltinClassId::Math: return BuiltinType::Math;
    case BuiltinClassId::Error: return BuiltinType::Error;
    case BuiltinClassId::Date: return BuiltinType::Date;
    case BuiltinClassId::RegExp: return BuiltinType::RegExp;
    case BuiltinClassId::XML: return BuiltinType::XML;
    case BuiltinClassId::XMLList: return BuiltinType::XMLList;
    case BuiltinClassId::QName: return BuiltinType::QName;
    default: return BuiltinType::None;
    }
}

namespace {

// A type no class defines: final, without base.
Traits* makeValueType(OxmCore* core, PoolObject* pool, const char* name, BuiltinType code)
{
    Traits* t = Traits::create(pool, nullptr, 0, 0, nullptr, TraitsKind::Instance);
    Namespace* ns = core->namespaces().getPublicNamespace(0);
    String* text = core->strings().internConstantString(name);
    t->setNames(ns, text);
    // Found by name like the pool's classes ("void" as a return type).
    pool->addNamedTraits(text, ns, t);
    t->setFinal();
    // Both calls are needed: the core's entry makes the type reachable, and the type's own code is
    // what builtinTraits compares.
    t->setBuiltinType(code);
    core->setBuiltinType(int32_t(code), t);
    return t;
}

} // namespace

void assignBuiltinTypes(OxmCore* core, PoolObject* builtinPool)
{
    uint32_t count = builtinPool->classCount();
    // The class id doubles as the index into the pool. The loop stops at the smaller of the two
    // counts, so a pool with fewer classes is not read past its end and surplus classes get no
    // code.
    for (uint32_t id = 0; id < count && id < uint32_t(kBuiltinClassCount); ++id) {
        BuiltinType code = builtinTypeOfClass(int32_t(id));
        if (code == BuiltinType::None)
            continue;
        // getClassTraits gives the type of the class object; the code belongs on the type of its
        // instances.
        Traits* t = builtinPool->getClassTraits(id)->instanceTraits();
        t->setBuiltinType(code);
        core->setBuiltinType(int32_t(code), t);
    }
    // No class id maps to Null or Void, so the loop above cannot have entered these two.
    makeValueType(core, builtinPool, "null", BuiltinType::Null);
    makeValueType(core, builtinPool, "void", BuiltinType::Void);
}

} // namespace qorex
