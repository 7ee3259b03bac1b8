#pragma once
// The built-in fallback font: a complete CFF-outline OpenType font with one
// glyph, the missing-glyph box, and real values in every metric table
// (units per em 1000, ascender 678, descender -322, line gap 200, advance
// 500, vertical advance and origin 700). Every character maps to glyph 0.
// The bytes are made by tools/fallbackfont/make_fallback_font.py.

#include <cstdint>

namespace fontengine {

extern const uint8_t kFallbackFont[];
extern const uint32_t kFallbackFontLength;

} // namespace fontengine
