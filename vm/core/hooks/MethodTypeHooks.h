#pragma once
// The part of the core's hooks that method descriptors and types answer:
// method flags and printable names, and type tests and names for values
// that are not objects. What needs method environments, code contexts or
// script objects stays for the object model, which derives from this and
// answers objectIsType for object atoms.

#include "vm/core/oxmcore/CoreHooks.h"

namespace qorex {

class MethodTypeHooks : public CoreHooks {
public:
    uint32_t methodFlags(const MethodInfo* method) const override;
    String* methodName(const MethodInfo* method) const override;
    // No method carries a debug record yet.
    String* debugSourceName(const MethodInfo* method) const override;
    // Primitive values against any type; object atoms through objectIsType.
    bool isType(Atom value, const Traits* type) const override;
    String* typeName(const Traits* type) const override;

protected:
    // Whether the object of 'object' (an object atom) is of 'type'.
    virtual bool objectIsType(Atom object, const Traits* type) const = 0;
};

// The type test of a value that is not an object (null and undefined included).
bool isPrimitiveOfType(Atom value, const Traits* type);

} // namespace qorex
