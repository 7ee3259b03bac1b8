#pragma once
// fontprobe's modes over the installed fonts (no font argument):
//   --fallback U+XXXX [--locale L]  the families the fallback registry's
//       defaults try for the character, in order, one a line:
//       "FAMILY -> FONT maps|lacks" (FONT the installed font's PostScript
//       name) or "FAMILY -> not installed".
//   --compose TEXT --width PX [--justify MODE] [--tabs KIND:PX,...] and the
//       --layout settings: one line per composed line, "line start=S
//       content=C end=E natural=N justified=J [emergency]" (glyph indices,
//       widths in pixels); --level 0|1|-1 sets the paragraph level. With
//       --commands each line is followed by its baseline-shifted glyph
//       command list replayed, one call a line, indented: "glyph FONT gid=G
//       size=S x=X y=Y rotation=R", "box code=C x=X y=Y rotation=R", "group
//       x=X y=Y rotation=R extents=A,B", "end group", "boundary 0|1", "atom
//       left=L center=C right=R text=S-E words=W,W level=L".
//   --layout TEXT --font NAME [--bold] [--italic] [--size PX] [--locale L]
//       [--kerning on|off] [--ligatures 0-15] [--digit-case 0-2]
//       [--case-mode 0-4] [--resolution DPI] [--rotation 0-3] [--baselines]
//       TEXT itemized, given break classes and shaped by GlyphBuffer::shape
//       with the default fallback lists; one line per glyph:
//       "FONT gid=G cluster=C x=X y=Y advance=A leading=L trailing=T
//       [fallback]", FONT the
//       installed font's PostScript name, C the UTF-16 offset of the
//       glyph's cluster, offsets, advance and extents in pixels; with
//       --baselines a last line "baselines B0 .. B5": the first face's
//       baseline table at the size, roman at 0.

#include "base/commandline/ToolOptions.h"

namespace fontprobe {

bool hasSystemFontOptions(const qorex::tools::ToolOptions& options);
// The exit status: 0, 1 for an engine failure, 2 for bad arguments.
int runSystemFontProbe(const qorex::tools::ToolOptions& options);

} // namespace fontprobe
