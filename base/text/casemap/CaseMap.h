#pragma once
// Letter case of single UTF-16 code units: simple one-to-one mappings only,
// no locale, no mapping that changes the length, surrogates unchanged.
// Covers Latin-1, Latin Extended-A and -B, IPA, Greek and Coptic, Cyrillic,
// Armenian, Georgian capitals, Latin Extended Additional, Greek Extended,
// letterlike symbols, Roman numerals, circled letters and fullwidth forms.
//
// A unit at or below 0xFE maps to a unit at or below 0xFE, except that
// toUpperCaseUnit(0xFF) is 0x178: an 8-bit string holding 0xFF upper-cases
// to a 16-bit one.

namespace base {

char16_t toUpperCaseUnit(char16_t unit);
char16_t toLowerCaseUnit(char16_t unit);

} // namespace base
