#pragma once
// fontprobe's Unicode modes, which open no font:
//   --breaks TEXT   the line-break positions of TEXT ("lines 6 11!": a break
//                   before UTF-16 offset 6, allowed; "!" marks a mandatory
//                   break) and its word boundaries ("words 0 5 6 11"), by the
//                   font engine's iterators over the classes of its tables;
//   --uprops U+XXXX every property of one code point, one "name value" line
//                   each.

#include "base/commandline/ToolOptions.h"

namespace fontprobe {

// U+XXXX (or bare hexadecimal) up to U+10FFFF.
bool parseCodePoint(const std::string& text, int32_t& out);
bool hasUnicodeOptions(const qorex::tools::ToolOptions& options);
// The exit status: 0, or 2 for bad arguments (reported).
int runUnicodeProbe(const qorex::tools::ToolOptions& options);

} // namespace fontprobe
