#pragma once
// The core's type of a builtin type code, once the builtin library has
// been loaded and the code assigned; null before.

#include "vm/core/traits/BuiltinType.h"

namespace qorex {

class OxmCore;
class Traits;

Traits* builtinTraits(const OxmCore* core, BuiltinType type);

} // namespace qorex
