#pragma once
// The text of the bytes a legacy data load collected, as UTF-8: after a
// byte-order mark FE FF or FF FE the UTF-16 units of that order (an odd last
// byte dropped), after EF BB BF the bytes that follow, else the bytes as
// they are. The text ends at its first NUL (a zero unit for UTF-16). There
// is no system code page here, so text without a mark is always read as
// UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

// None for no bytes at all.
std::optional<std::string> loadedText(std::string_view bytes);

} // namespace coreplayer
