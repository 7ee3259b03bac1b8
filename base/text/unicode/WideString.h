#pragma once
// Small functions over zero-terminated UTF-16 strings. Comparisons return
// the difference of the first differing units taken as unsigned 16-bit
// values (0 when equal); they stop at the end of 'a'.

#include <cstddef>
#include <cstdint>

namespace base {

// Units before the zero terminator.
size_t wideStrLen(const uint16_t* units);
// Copies the units and the terminator; returns dst.
uint16_t* wideStrCpy(uint16_t* dst, const uint16_t* src);
int wideStrCmp(const uint16_t* a, const uint16_t* b);
// Over at most n units; 0 for n = 0.
int wideStrnCmp(const uint16_t* a, const uint16_t* b, size_t n);
// Over at most n units after mapping each through toLowerCaseUnit.
int wideStrnicmp(const uint16_t* a, const uint16_t* b, size_t n);
// Map every unit in place through toUpperCaseUnit or toLowerCaseUnit.
void wideToUpperInPlace(uint16_t* units);
void wideToLowerInPlace(uint16_t* units);

} // namespace base
