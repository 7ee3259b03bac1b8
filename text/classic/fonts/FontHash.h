#pragma once
// The key both glyph caches share for a font: a hash of its glyph shapes,
// so that equal fonts of different movies share distance fields and
// images, and a changed font never meets another's.

#include "text/compact/SuperFastHash.h"

#include <cstdint>

namespace coreplayer::text {

class EmbeddedFont;

// The hash of the glyph shape bytes (from after the code table offset's
// entry to the code table). 0 with 'corrupt' set when the code table lies
// before those bytes; an offset past the data was refused by
// EmbeddedFont::open already.
uint32_t fontHash(const EmbeddedFont& font, bool& corrupt);

} // namespace coreplayer::text
