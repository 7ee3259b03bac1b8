#pragma once
// Error ids and the printable texts that script objects' errors name.

#include <cstdint>

namespace qorex {

class Multiname;
class OxmCore;
class OxmObject;
class String;
class Traits;

namespace object_error {
constexpr int32_t kNotAFunction = 1006;
constexpr int32_t kNotAConstructor = 1007;
constexpr int32_t kAmbiguousBinding = 1008;
constexpr int32_t kDescendantsNotSupported = 1016;
constexpr int32_t kCoercionFailed = 1034;
constexpr int32_t kCannotAssignToMethod = 1037;
constexpr int32_t kPrototypeNotVanilla = 1049;
constexpr int32_t kCannotConvertToPrimitive = 1050;
constexpr int32_t kCannotCreateProperty = 1056;
constexpr int32_t kPropertyNotFound = 1069;
constexpr int32_t kReadOnlyProperty = 1074;
constexpr int32_t kWriteOnlyProperty = 1077;
constexpr int32_t kPropertyNotFoundInSet = 1081;
constexpr int32_t kCorruptData = 1107;
constexpr int32_t kClassCoercionArgumentCount = 1112;
constexpr int32_t kNotParameterized = 1127;
constexpr int32_t kCantInstantiate = 2012;
} // namespace object_error

// The multiname as error texts print it.
String* multinameText(OxmCore* core, const Multiname& name);
// The printable name of a type ("*" for none) and of an object's type.
String* typeText(OxmCore* core, const Traits* type);
String* typeNameOf(const OxmObject* object);
// The value as the value printer writes it.
String* valueText(OxmCore* core, uintptr_t atom);

} // namespace qorex
