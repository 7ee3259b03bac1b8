#pragma once
// The ids of the errors the VM raises, by name. Their texts are in the VM's
// message table; an id it has no text for reads "Error #<id>" alone.

#include <cstdint>

namespace qorex {

constexpr int32_t kOutOfMemory = 1000;
constexpr int32_t kNotImplemented = 1001;
constexpr int32_t kIncompatibleReceiver = 1004;
constexpr int32_t kArrayIndexNotIntegerError = 1005;
constexpr int32_t kNotAFunction = 1006;
constexpr int32_t kNotAConstructor = 1007;
constexpr int32_t kNullReference = 1009;
constexpr int32_t kUndefinedTerm = 1010;
constexpr int32_t kIllegalOpcode = 1011;
constexpr int32_t kClassNotFound = 1014;
constexpr int32_t kStackOverflow = 1023;
constexpr int32_t kCoercionFailed = 1034;
constexpr int32_t kNotAClassOrFunction = 1040;
constexpr int32_t kNotAClass = 1041;
constexpr int32_t kNoEntryPoint = 1047;
constexpr int32_t kInvalidURI = 1052;
constexpr int32_t kArgumentCountMismatch = 1063;
constexpr int32_t kMethodNotConstructor = 1064;
constexpr int32_t kUndefinedVariable = 1065;
constexpr int32_t kFunctionBodyNotSupported = 1066;
constexpr int32_t kMethodNotFound = 1070;
constexpr int32_t kReadOnlyProperty = 1074;
constexpr int32_t kIllegalNamespace = 1080;
constexpr int32_t kNoDefaultNamespace = 1082;
constexpr int32_t kUnboundPrefixError = 1083;
constexpr int32_t kNotQName = 1084;
constexpr int32_t kUnterminatedElementError = 1085;
constexpr int32_t kOneItemMethodError = 1086;
constexpr int32_t kIndexedAssignmentError = 1087;
constexpr int32_t kMarkupAfterRoot = 1088;
constexpr int32_t kIllegalPrefixForNoNamespace = 1098;
constexpr int32_t kFlagsWithRegExpError = 1100;
constexpr int32_t kDuplicateAttributeError = 1104;
constexpr int32_t kCorruptData = 1107;
constexpr int32_t kWrongBaseClass = 1108;
constexpr int32_t kNotAConstructorNamed = 1115;
constexpr int32_t kApplyNotAnArray = 1116;
constexpr int32_t kInvalidXMLNameError = 1117;
constexpr int32_t kCyclicalLoopError = 1118;
constexpr int32_t kDeleteNotSupported = 1119;
constexpr int32_t kCannotDelete = 1120;
constexpr int32_t kFilterNotSupported = 1123;
constexpr int32_t kFixedVectorError = 1126;
constexpr int32_t kTypeArgumentCount = 1128;
constexpr int32_t kCyclicError = 1129;
constexpr int32_t kBadReplacer = 1131;
constexpr int32_t kSyntaxError = 1132;
constexpr int32_t kScriptTimeoutError = 1502;
constexpr int32_t kScriptTerminatedError = 1503;
constexpr int32_t kEndOfFile = 1504;
constexpr int32_t kInvalidRange = 1506;
constexpr int32_t kNullNamedArgument = 1507;
constexpr int32_t kInvalidArgument = 1508;
constexpr int32_t kAlreadyStartedError = 1511;
constexpr int32_t kStartFailedError = 1512;
constexpr int32_t kWorkerTerminatedError = 1513;
constexpr int32_t kConditionInitError = 1519;
constexpr int32_t kMutexInitError = 1520;
constexpr int32_t kNotParentError = 1521;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kIllegalOperation = 2037;
constexpr int32_t kEmptyString = 2085;
constexpr int32_t kInvalidArrayLengthError = 2108;
constexpr int32_t kPrimordialTerminateError = 3732;
constexpr int32_t kSharedByteArray = 3735;
constexpr int32_t kNotSender = 3736;
constexpr int32_t kNotReceiver = 3737;
constexpr int32_t kChannelClosedError = 3738;

} // namespace qorex
