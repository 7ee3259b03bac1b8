#pragma once
// fontprobe's text modes: --bidi TEXT [--level 0|1|-1] prints the paragraph
// level and each character's resolved level; --clusters TEXT prints the UTF-16
// offsets of the atom and word boundaries and each character's script. The
// layout engine does the work (GlyphBuffer::itemize); no font is opened.
// --breaks TEXT --justifier space|eastasian [--locale L] prints each
// glyph's justification class and each position's break kind (1
// prohibited, 2 allowed, 3 mandatory) after GlyphBuffer::assignBreakClasses
// with that justifier.

#include "base/commandline/ToolOptions.h"

namespace fontprobe {

bool hasTextOptions(const qorex::tools::ToolOptions& options);
// The exit status: 0, or 2 for bad arguments (reported).
int runTextProbe(const qorex::tools::ToolOptions& options);
// --justifier given (with --breaks).
bool hasJustifierOptions(const qorex::tools::ToolOptions& options);
int runJustifierProbe(const qorex::tools::ToolOptions& options);

} // namespace fontprobe
