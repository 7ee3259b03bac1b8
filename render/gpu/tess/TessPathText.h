#pragma once
// A filled path as text, one command a line: "M x y" starts a subpath, "L x y"
// a line, "Q cx cy x y" a quadratic curve, "Z" closes the subpath; numbers
// are integers (path units); "#" starts a comment. The path fills one style
// (index 1) on one side of its edges; the fill rule picks what counts as
// inside. Subpaths are closed implicitly when the next one starts or the
// text ends.

#include "render/gpu/tess/TessellatedShape.h"

#include <memory>
#include <string>
#include <string_view>

namespace render {

struct TessPathResult {
    std::unique_ptr<TessellatedShape> shape;   // swept, not yet flattened
    std::string error;                         // "line N: reason" when the text is refused
    int32_t segments = 0;
};

TessPathResult readTessPath(std::string_view text, bool evenOdd);

} // namespace render
