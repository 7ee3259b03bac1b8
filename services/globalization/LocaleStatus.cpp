#include "services/globalization/LocaleStatus.h"

namespace services::globalization {

const char* localeStatusName(LocaleStatus code)
{
    switch (code) {
    case status::kNoError: return "noError";
    case status::kUsingFallbackWarning: return "usingFallbackWarning";
    case status::kUsingDefaultWarning: return "usingDefaultWarning";
    case status::kUnexpectedToken: return "unexpectedToken";
    case status::kPatternSyntaxError: return "patternSyntaxError";
    case status::kParseError: return "parseError";
    case status::kInvalidAttrValue: return "invalidAttrValue";
    case status::kIllegalArgument: return "illegalArgumentError";
    case status::kNumberOverflow: return "numberOverflowError";
    case status::kInvalidCharFound: return "invalidCharFound";
    case status::kTruncatedCharFound: return "truncatedCharFound";
    case status::kIndexOutOfBounds: return "indexOutOfBoundsError";
    case status::kPlatformAPIFailed: return "platformAPIFailed";
    case status::kUnsupported: return "unsupportedError";
    case status::kBufferOverflow: return "bufferOverflowError";
    case status::kMemoryAllocation: return "memoryAllocationError";
    default: return "errorCodeUnknown";
    }
}

} // namespace services::globalization
