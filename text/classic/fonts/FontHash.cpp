/*
 * Hashes just the bytes between a font's offset table and its code table, so codes and metrics do
 * not affect the result.
 */
#include "text/classic/fonts/FontHash.h"

#include "player/display/runner/MovieCharacter.h"
#include "text/classic/fonts/EmbeddedFont.h"

namespace coreplayer::text {

uint32_t fontHash(const EmbeddedFont& font, bool& corrupt)
{
    corrupt = false;
    const bool wide = font.definition().fontFlags & FontDefinition::kWideOffsets;
    // The extra entry counts too: 100 glyphs with 2-byte offsets start at 202.
    const int64_t start = (int64_t(font.glyphCount()) + 1) * (wide ? 4 : 2);
    const int64_t end = font.codeTableOffset();
    if (end < start || end > font.dataLength()) {
        corrupt = true;
        return 0;
    }
    return superFastHash(font.data() + start, size_t(end - start));
}

} // namespace coreplayer::text
