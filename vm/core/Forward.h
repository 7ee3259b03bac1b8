#pragma once
// Declarations of the core's types, for headers that only name them.

#include "gc/Forward.h"

#include <cstdint>

namespace qorex {

class AtomHashtable;
class ExceptionHandlerTable;
class MethodInfo;
class MethodSignature;
class Multiname;
class Namespace;
class NamespaceSet;
class OxmCore;
class PoolObject;
class ScopeTypeChain;
class String;
class Traits;
class TraitsBindings;
class TraitsMetadata;
class ValuePrinter;
struct NativeMethodEntry;
enum class PoolChecks : uint8_t;

} // namespace qorex
