#pragma once
// Ids of the errors raised while a block is parsed and its pool is used.
// All are VerifyErrors except kAmbiguousBinding (a ReferenceError).

#include <cstdint>

namespace qorex::verify_error {

constexpr int32_t kAmbiguousBinding = 1008;
constexpr int32_t kClassNotFound = 1014;
constexpr int32_t kMethodIndexOutOfRange = 1027;
constexpr int32_t kCpoolIndexOutOfRange = 1032;
constexpr int32_t kCpoolEntryWrongType = 1033;
constexpr int32_t kNotTvx = 1042;
constexpr int32_t kUnsupportedTraitKind = 1045;
constexpr int32_t kMethodBeforeDefinition = 1046;
constexpr int32_t kIllegalOverride = 1053;
constexpr int32_t kSlotInInterface = 1057;
constexpr int32_t kClassBeforeDefinition = 1059;
constexpr int32_t kClassIndexOutOfRange = 1060;
constexpr int32_t kAlreadyBound = 1071;
constexpr int32_t kNativeNotAllowed = 1079;
constexpr int32_t kIllegalNamespace = 1080;
constexpr int32_t kIllegalDefaultValue = 1102;
constexpr int32_t kExtendsFinal = 1103;
constexpr int32_t kCorruptBlock = 1107;
constexpr int32_t kCannotExtend = 1110;
constexpr int32_t kCannotImplement = 1111;
constexpr int32_t kDuplicateBody = 1121;
constexpr int32_t kInterfaceBody = 1122;

} // namespace qorex::verify_error
