// Applied Vector types.

#include "vm/core/pool/PoolObject.h"

#include "vm/core/traits/AppliedTypes.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

// Gives the one Traits for a Vector of 'parameter', or null when 'base' is not the builtin Vector
// or that type is not there yet.
Traits* PoolObject::resolveParameterizedType(Traits* base, Traits* parameter, PoolChecks checks)
{
    Traits* vector = builtinTraits(m_core, BuiltinType::Vector);
    if (!base || base != vector)
        return nullptr;
    // A null parameter stands for the any type.
    if (!parameter)
        return builtinTraits(m_core, BuiltinType::VectorObject);
    switch (parameter->builtinType()) {
    case BuiltinType::Int: return builtinTraits(m_core, BuiltinType::VectorInt);
    case BuiltinType::UInt: return builtinTraits(m_core, BuiltinType::VectorUInt);
    case BuiltinType::Number: return builtinTraits(m_core, BuiltinType::VectorDouble);
    default: break;
    }
    Traits* objectVector = builtinTraits(m_core, BuiltinType::VectorObject);
    if (!objectVector)
        return nullptr;
    String* name = appliedVectorTypeName(m_core, parameter);
    // The applied type is kept in the parameter's own pool, so every request for that element type
    // finds the same Traits, whichever pool asks.
    PoolObject* pool = parameter->pool();
    if (Traits* known = pool->getNamedTraits(name, vector->ns()))
        return known;
    Traits* applied = Traits::createAppliedVector(objectVector, vector->ns(), name, parameter);
    // Signatures are resolved before the type is registered, so that a later lookup by name gets a
    // finished one.
    applied->resolveSignatures(checks);
    pool->addNamedTraits(name, vector->ns(), applied);
    return applied;
}

} // namespace qorex
