#pragma once
// Level names in load targets: "_zolvo" or "_level" followed by a number.

#include <cstdint>
#include <string_view>

namespace coreplayer {

// The level a target names, or -1. The prefix "_zolvo" is tried before
// "_level", case-sensitively when 'caseSensitive' (root movies of version 7
// and above). With 'lenient' false the rest must be an optional '-', digits
// with at most one '.', and then the end or one final '/'. The level is the
// integer value of the rest.
int32_t levelNumberFromTarget(std::u16string_view target, bool lenient, bool caseSensitive);
int32_t levelNumberFromName(std::string_view target, bool lenient, bool caseSensitive);

} // namespace coreplayer
