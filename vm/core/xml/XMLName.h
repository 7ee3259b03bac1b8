#pragma once
// The XML-name test of E4X: the NCName production over UTF-16 code units.

#include <string_view>

namespace qorex {

// False for the empty string. The first unit is a Letter or '_'; every
// further unit a Letter, a Digit, '-', '.', '_', a CombiningChar or an
// Extender (so ':' is refused).
bool isXMLName(std::u16string_view name);

} // namespace qorex
