#pragma once
// The family alias table: 23 families, each with the PostScript names of
// its regular, bold, italic and bold italic styles (empty where the family
// has no such style). The text engine, the classic text field's device
// fonts and the native text editor all resolve family names through it.

#include <cstddef>
#include <cstdint>

namespace platformfonts {

struct FontAlias {
    const char* family;
    const char* styles[4];  // regular, bold, italic, bold italic; "" for none
};

// Sorted by family (byte order).
const FontAlias* fontAliases(size_t* count);

// The PostScript name of the family's style, found by a case-sensitive
// binary search; 'family' itself when the family is not listed or its
// style cell is empty.
const char* mapFontAlias(const char* family, bool bold, bool italic);

constexpr uint32_t kAliasBufferUnits = 32;

// The name-record form: a name of at most 31 units, all below 128, is
// looked up as above; when the table changes it, the PostScript name is
// written to 'buffer' (kAliasBufferUnits units) and its length returned.
// Otherwise (longer, non-ASCII or unchanged names) returns 0 and the
// caller keeps the name.
uint32_t aliasFontName(const char16_t* units, uint32_t length, bool bold, bool italic, char16_t* buffer);

} // namespace platformfonts
