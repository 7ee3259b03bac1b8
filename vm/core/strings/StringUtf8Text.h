#pragma once
// A string's text as UTF-8 in a std::string (encoded as StringUtf8Copy
// encodes it; null gives an empty text), for native code that keeps,
// compares or prints it.

#include "vm/core/strings/StringCopies.h"

#include <string>

namespace qorex {

inline std::string utf8Text(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

} // namespace qorex
