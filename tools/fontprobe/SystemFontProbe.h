#pragma once
// fontprobe's modes over the installed fonts (no font argument):
//   --fallback U+XXXX [--locale L]  the families the fallback registry's
//       defaults try for the character, in order, one a line:
//       "FAMILY -> FONT maps|lacks" (FONT the installed font's PostScript
//       name) or "FAMILY -> not installed".

#include "tools/support/ToolOptions.h"

namespace fontprobe {

bool hasSystemFontOptions(const qorex::tools::ToolOptions& options);
// The exit status: 0, 1 for an engine failure, 2 for bad arguments.
int runSystemFontProbe(const qorex::tools::ToolOptions& options);

} // namespace fontprobe
