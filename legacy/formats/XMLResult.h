#pragma once
// What the XML tokenizers answer for each token; the values are the status
// codes the legacy XML objects report.

#include <cstdint>

namespace legacy {

enum class XMLResult : int32_t {
    Token = 0,
    End = -1,
    UnterminatedCdata = -2,
    UnterminatedDeclaration = -3,
    UnterminatedDoctype = -4,
    UnterminatedComment = -5,
    // End of input inside a tag, an empty name, bad attribute syntax.
    BadElement = -6,
    OutOfMemory = -7,
    // Not closed by its quote, or holding "<" (before version 7 also a
    // line feed or carriage return).
    BadAttributeValue = -8,
};

} // namespace legacy
