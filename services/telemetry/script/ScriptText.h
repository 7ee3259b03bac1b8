#pragma once
// A script string's text as UTF-8 (empty for null), for the connection's
// names and messages.

#include "vm/core/strings/StringCopies.h"

#include <string>

namespace services::telemetry {

inline std::string utf8Text(qorex::String* s)
{
    if (!s)
        return {};
    qorex::StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

} // namespace services::telemetry
