#pragma once
// The text engine's character map of a DefineFont4 font: which glyph a
// character code selects. The static text walk reads it backwards
// (FontDefinition::glyphToCode) to recover a text's characters.

#include <cstdint>

namespace coreplayer {

class FontCodeLookup {
public:
    virtual ~FontCodeLookup() = default;
    virtual uint32_t glyphCount() const = 0;
    // False on a lookup error; glyph 0 when the code has no glyph.
    virtual bool glyphForCode(uint32_t code, uint32_t& glyph) = 0;
};

} // namespace coreplayer
