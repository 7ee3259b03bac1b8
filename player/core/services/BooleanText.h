#pragma once
// Booleans in platform command texts.

#include <string_view>

namespace coreplayer {

// A decimal number other than 0, or "true" or "yes" (any case).
bool parseBooleanText(std::string_view text);

} // namespace coreplayer
