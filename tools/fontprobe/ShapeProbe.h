#pragma once
// fontprobe's layout modes on an opened face:
//   --shape TEXT [--features +liga,-kern] [--script latn] [--lang dflt] [--direction ltr|rtl]
// prints the glyphs of TEXT after the face's GSUB and GPOS features as one
// line "[gid=cluster@xoffset,yoffset+xadvance,yadvance|...]" (offsets only
// when not both 0, the y advance only when not 0; clusters are code point
// indices; right-to-left runs print in visual order), the form another
// shaper's --no-glyph-names output takes, so the two diff line by line.
// With --features, --script or --lang, only the features named with '+' (or
// bare) are applied, under that script and language system. Without them
// the text goes through the shaping driver: itemized into script runs, each
// shaped by its script's shaper (reordering, joining forms, its feature
// stages) with kerning and ligature flags 3, at the face's units per em;
// glyphs then print in buffer order, --direction giving the paragraph level.
//   --family-names prints the face's family names, one a line, in the
// order the face delivers them.

#include "base/commandline/ToolOptions.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}
namespace textlayout {
class GlyphBuffer;
}

namespace fontprobe {

struct ShapeRequest {
    std::u32string text;
    std::vector<uint32_t> features;
    uint32_t script = 0;
    uint32_t language = 0;
    bool rightToLeft = false;
    bool explicitFeatures = false;  // --features, --script or --lang given
};

// False with the status set (2, reported) for a bad option value.
bool parseShapeRequest(const qorex::tools::ToolOptions& options, ShapeRequest& request, int& status);
// Both return the engine's error word (0 on success).
uint32_t runShape(fontengine::FontFace* face, const ShapeRequest& request);
uint32_t printFamilyNames(fontengine::FontFace* face);
// Each glyph's cluster: the text offset of the last position at or before
// it that came from the text (substitutions make positions without one).
std::vector<uint32_t> glyphClusters(const textlayout::GlyphBuffer& buffer);

} // namespace fontprobe
