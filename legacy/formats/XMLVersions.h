#pragma once
// The content-version rules of the XML tokenizers, each a named test of
// the document's version.

#include <cstdint>

namespace legacy::xmlversions {

// Numeric references and "nbsp" are characters (UTF-8 in the 8-bit form;
// the code-page flag applies), not raw bytes.
inline bool decodesCharacters(int32_t v) { return v >= 6; }
// White space that runs to the end of the input ends it.
inline bool trailingWhiteEndsInput(int32_t v) { return v >= 6; }
// A quoted attribute value may span lines.
inline bool attributeValuesSpanLines(int32_t v) { return v >= 7; }

} // namespace legacy::xmlversions
