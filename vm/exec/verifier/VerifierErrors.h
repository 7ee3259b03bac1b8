/*
 * Gathers the ids as compile-time int32_t constants in a namespace of their own, so a check can
 * name its failure instead of spelling out a number. The values rise down the list with gaps
 * between them: 1008 is followed by 1011, and 1015 by 1017. An id therefore cannot be worked out
 * from its neighbours or its position. No value occurs twice, which ties an id to one kind of
 * failure; a new entry has to take an unused number to keep that true.
 */
#pragma once
// The error ids the verifier raises. All are VerifyErrors except
// kAmbiguousName, a ReferenceError.

#include <cstdint>

namespace qorex::verifier_error {

constexpr int32_t kNoBody = 1001;
constexpr int32_t kAmbiguousName = 1008;
constexpr int32_t kIllegalOpcode = 1011;
constexpr int32_t kOutOfCode = 1012;
constexpr int32_t kFindWithoutScope = 1013;
constexpr int32_t kClassNotFound = 1014;
constexpr int32_t kIllegalDxns = 1015;
constexpr int32_t kScopeOverflow = 1017;
constexpr int32_t kScopeUnderflow = 1018;
constexpr int32_t kGetScopeOutOfBounds = 1019;
constexpr int32_t kFallsOffEnd = 1020;
constexpr int32_t kBadBranchTarget = 1021;
constexpr int32_t kStackOverflow = 1023;
constexpr int32_t kStackUnderflow = 1024;
constexpr int32_t kInvalidRegister = 1025;
constexpr int32_t kSlotOutOfRange = 1026;
constexpr int32_t kMethodOutOfRange = 1027;
constexpr int32_t kStackDepthUnbalanced = 1030;
constexpr int32_t kScopeDepthUnbalanced = 1031;
constexpr int32_t kPoolIndexOutOfRange = 1032;
constexpr int32_t kNoSuperType = 1035;
constexpr int32_t kNotInitialized = 1039;
constexpr int32_t kIllegalEarlyBinding = 1051;
constexpr int32_t kIllegalExceptionHandler = 1054;
constexpr int32_t kIllegalOperandType = 1058;
constexpr int32_t kClassOutOfRange = 1060;
constexpr int32_t kWrongArgumentCount = 1063;
constexpr int32_t kCannotMergeWith = 1068;
constexpr int32_t kDisallowedZeroIndex = 1072;
constexpr int32_t kIllegalMultiname = 1078;
constexpr int32_t kNoScope = 1101;
constexpr int32_t kCorrupt = 1107;
constexpr int32_t kNoReceiverType = 1109;
constexpr int32_t kIllegalNewObject = 1113;
constexpr int32_t kNoGlobalScope = 1114;
constexpr int32_t kSameRegisterTwice = 1124;

} // namespace qorex::verifier_error
