#pragma once
// The core's type of a builtin type code, once the builtin library has
// been loaded and the code assigned; null before.

#include "vm/core/traits/BuiltinType.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class PoolObject;
class Traits;

Traits* builtinTraits(const OxmCore* core, BuiltinType type);

// The code of the instance type of builtin class 'classId'; None for a
// class without one.
BuiltinType builtinTypeOfClass(int32_t classId);

// Gives the instance types of the builtin pool's classes their codes, makes
// the null and void types, and enters every coded type into the core's
// builtin types (one slot per code).
void assignBuiltinTypes(OxmCore* core, PoolObject* builtinPool);

} // namespace qorex
