#pragma once
// The older engines' escaping of text bytes: every byte but the ASCII
// letters and digits as '%' and two upper-case hexadecimal digits, and its
// reverse, which also reads '+' as a space (a '%' without two hexadecimal
// digits after it stays as it is).

#include <string>
#include <string_view>

namespace base {

std::string percentEscapeBytes(std::string_view bytes);
std::string percentUnescapeBytes(std::string_view text);

} // namespace base
