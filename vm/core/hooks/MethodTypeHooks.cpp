#include "vm/core/hooks/MethodTypeHooks.h"

#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <cstdint>

namespace qorex {

namespace {

bool isIntegralNumberIn(Atom value, double low, double high)
{
    if (isIntegerAtom(value))
        return numberAtomValue(value) >= low && numberAtomValue(value) <= high;
    if (!isDoubleAtom(value))
        return false;
    double d = numberAtomValue(value);
    return d >= low && d <= high && d == std::trunc(d) && !(d == 0 && std::signbit(d));
}

} // namespace

uint32_t MethodTypeHooks::methodFlags(const MethodInfo* method) const
{
    return method->flags();
}

String* MethodTypeHooks::methodName(const MethodInfo* method) const
{
    return method->getMethodName();
}

String* MethodTypeHooks::debugSourceName(const MethodInfo*) const
{
    return nullptr;
}

String* MethodTypeHooks::typeName(const Traits* type) const
{
    return type->printedName();
}

bool MethodTypeHooks::isType(Atom value, const Traits* type) const
{
    if (isObjectAtom(value))
        return type->builtinType() == BuiltinType::Object || objectIsType(value, type);
    return isPrimitiveOfType(value, type);
}

bool isPrimitiveOfType(Atom value, const Traits* type)
{
    switch (type->builtinType()) {
    case BuiltinType::Any:
    case BuiltinType::Object: return value != kUndefinedAtom;
    case BuiltinType::Void: return value == kUndefinedAtom;
    case BuiltinType::Null: return isNullAtom(value);
    case BuiltinType::Boolean: return isBooleanAtom(value);
    case BuiltinType::Number: return isNumberAtom(value);
    case BuiltinType::Int: return isIntegralNumberIn(value, INT32_MIN, INT32_MAX);
    case BuiltinType::UInt: return isIntegralNumberIn(value, 0, UINT32_MAX);
    case BuiltinType::String: return isStringAtom(value);
    case BuiltinType::Namespace: return isNamespaceAtom(value);
    default: return false;   // only objects are of other types
    }
}

} // namespace qorex
