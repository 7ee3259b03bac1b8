#pragma once
// Letter case of single UTF-16 units: the simple (one unit to one unit)
// mappings of Latin, IPA, Greek, Cyrillic, Armenian, Georgian capitals,
// letterlike symbols, Roman numerals, circled letters and fullwidth forms.
// No locale, no length-changing mappings; surrogates map to themselves.

#include <cstdint>

namespace KKgc {

uint16_t toUpperCaseUnit(uint16_t unit);
uint16_t toLowerCaseUnit(uint16_t unit);

} // namespace KKgc
