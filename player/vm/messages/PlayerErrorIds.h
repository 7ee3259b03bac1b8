#pragma once
// The ids of the errors the player raises, by name: those of the player's
// message table here, those of the VM's table from the VM.

#include "vm/core/errors/ErrorIds.h"

#include <cstdint>

namespace coreplayer {

constexpr int32_t kNoSecurityContext = 2000;
constexpr int32_t kTooFewArguments = 2001;
constexpr int32_t kIncorrectType = 2005;
constexpr int32_t kFieldHasStyleSheet = 2009;
constexpr int32_t kAuthoringOnly = 2013;
constexpr int32_t kFeatureNotAvailable = 2014;
constexpr int32_t kInvalidBitmapData = 2015;
constexpr int32_t kExitUnavailable = 2018;
constexpr int32_t kNotADisplayObject = 2022;
constexpr int32_t kRootNotSprite = 2023;
constexpr int32_t kChildIsSelf = 2024;
constexpr int32_t kNotAChild = 2025;
constexpr int32_t kNavigationFailed = 2026;
constexpr int32_t kNegativeParameter = 2027;
constexpr int32_t kLocalFileToInternet = 2028;
constexpr int32_t kNothingOpen = 2029;
constexpr int32_t kStreamError = 2032;
constexpr int32_t kInvalidDigest = 2034;
constexpr int32_t kURLNotFound = 2035;
constexpr int32_t kLoadNeverCompleted = 2036;
constexpr int32_t kDigestUnsupported = 2042;
constexpr int32_t kUnhandledErrorId = 2044;
constexpr int32_t kSandboxViolation = 2047;
constexpr int32_t kCannotLoadData = 2048;
constexpr int32_t kCannotUpload = 2049;
constexpr int32_t kScriptingURLRefused = 2051;
constexpr int32_t kTimerDelayOutOfRange = 2066;
constexpr int32_t kNotImplementedByLoader = 2069;
constexpr int32_t kStageAccessRefused = 2070;
constexpr int32_t kStageRefuses = 2071;
constexpr int32_t kFilterRefused = 2077;
constexpr int32_t kTimelineObjectRenamed = 2078;
constexpr int32_t kNotBitmapCharacter = 2079;
constexpr int32_t kDispatchRecursionOverflow = 2094;
constexpr int32_t kAsyncCallbackError = 2095;
constexpr int32_t kRefusedHeader = 2096;
constexpr int32_t kNotAMovie = 2098;
constexpr int32_t kNotLoadedEnough = 2099;
constexpr int32_t kEmptyBytes = 2100;
constexpr int32_t kNotURLVariables = 2101;
constexpr int32_t kSceneNotFound = 2108;
constexpr int32_t kLabelNotFound = 2109;
constexpr int32_t kLegacyContentBlocked = 2111;
constexpr int32_t kBytesSecurityDomain = 2114;
constexpr int32_t kBytesPolicyFile = 2115;
constexpr int32_t kNotImplementedByLoaderInfo = 2118;
constexpr int32_t kCannotAccessContent = 2121;
constexpr int32_t kPolicyFileNotChecked = 2122;
constexpr int32_t kNoPolicyFile = 2123;
constexpr int32_t kUnknownContentType = 2124;
constexpr int32_t kDefinitionNotFound = 2131;
constexpr int32_t kInvalidData = 2136;
constexpr int32_t kWindowRefused = 2137;
constexpr int32_t kSecurityDomainOutsideRemote = 2142;
constexpr int32_t kAccRoleNotOverridden = 2143;
constexpr int32_t kAccStateNotOverridden = 2144;
constexpr int32_t kHeadersTooLong = 2145;
constexpr int32_t kNetworkingRefused = 2146;
constexpr int32_t kForbiddenProtocol = 2147;
constexpr int32_t kLocalResourceRefused = 2148;
constexpr int32_t kChildOfOwnSubtree = 2150;
constexpr int32_t kSettingsDialogVisible = 2151;
constexpr int32_t kFullScreenNotAllowed = 2152;
constexpr int32_t kPortRefused = 2156;
constexpr int32_t kLinkTargetProtocol = 2157;
constexpr int32_t kTextLayoutFailed = 2161;
constexpr int32_t kBrowserScriptingRefused = 2169;
constexpr int32_t kCannotSendHeaders = 2170;
constexpr int32_t kNoByteCode = 2171;
constexpr int32_t kAlreadyStarted = 2172;
constexpr int32_t kUserActionOnly = 2176;
constexpr int32_t kLegacyContentMoved = 2180;
constexpr int32_t kTextLineNotImplemented = 2181;
constexpr int32_t kElementFormatLocked = 2184;
constexpr int32_t kFontDescriptionLocked = 2185;
constexpr int32_t kSingularMatrix3D = 2188;
constexpr int32_t kMatrix3DOfOtherObject = 2189;
constexpr int32_t kAttachmentRefused = 2190;
constexpr int32_t kSandboxAccessRefused = 2193;
constexpr int32_t kRequestedParentIsLoader = 2194;
constexpr int32_t kRequestedParentAddFailed = 2195;
constexpr int32_t kParametersNotStrings = 2196;
constexpr int32_t kCodeImportRefusedBefore8 = 3015;
constexpr int32_t kWindowClosed = 3200;
constexpr int32_t kApplicationFeatureError = 3205;
constexpr int32_t kCannotSetProperty = 3206;
constexpr int32_t kProcessNotRunning = 3212;
constexpr int32_t kProcessAlreadyRunning = 3213;
constexpr int32_t kNotAnExecutable = 3214;
constexpr int32_t kNotAWorkingDirectory = 3215;
constexpr int32_t kProcessInputWriteFailed = 3218;
constexpr int32_t kProcessCouldNotStart = 3219;
constexpr int32_t kCodeImportRefused = 3226;
constexpr int32_t kBufferTooBig = 3670;
constexpr int32_t kCouldNotCreate = 3685;
constexpr int32_t kNeedsCreateListener = 3688;
constexpr int32_t kOperationFailed = 3699;
constexpr int32_t kContextUnavailable = 3702;
constexpr int32_t kMouseLockUnavailable = 3708;
constexpr int32_t kFrameLabelOnly = 3722;
constexpr int32_t kNotInThisContext = 3731;
constexpr int32_t kOneDomainOnly = 3747;
constexpr int32_t kReloadUnsupported = 3764;
constexpr int32_t kOnlySimpleHeaders = 3769;
constexpr int32_t kChildIsStage = 3783;

using qorex::kOutOfMemory;
using qorex::kNotImplemented;
using qorex::kNotAFunction;
using qorex::kNullReference;
using qorex::kUndefinedTerm;
using qorex::kClassNotFound;
using qorex::kStackOverflow;
using qorex::kCoercionFailed;
using qorex::kNoEntryPoint;
using qorex::kUndefinedVariable;
using qorex::kScriptTimeoutError;
using qorex::kScriptTerminatedError;
using qorex::kEndOfFile;
using qorex::kNullNamedArgument;
using qorex::kInvalidArgument;
using qorex::kInvalidParameter;
using qorex::kIndexOutOfBounds;
using qorex::kNullParameter;
using qorex::kNotAcceptedValue;
using qorex::kIllegalOperation;
using qorex::kSharedByteArray;

} // namespace coreplayer
