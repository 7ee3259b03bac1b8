#pragma once
// The character classes of XML names (XML 1.0, Appendix B) over UTF-16 code
// units. Surrogates belong to no class.

namespace qorex::XMLCharClasses {

// BaseChar or Ideographic.
bool isLetter(char16_t unit);
bool isCombiningChar(char16_t unit);
bool isDigit(char16_t unit);
bool isExtender(char16_t unit);

} // namespace qorex::XMLCharClasses
