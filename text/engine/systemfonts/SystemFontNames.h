#pragma once
// The authored table of platform font names: every PostScript name the
// engine's alias and fallback tables use, with the installed Debian font
// that stands in for it (by that font's own PostScript name) and the Debian
// package that installs it. Names not in the table are looked up as they
// are, so the Debian fonts' own names ("DejaVuSans", "LiberationSans-Bold")
// open too.

#include <cstddef>

namespace platformfonts {

struct SystemFontName {
    const char* name;        // the name the engine asks for
    const char* postScript;  // the installed font's PostScript name
    const char* package;
};

// Sorted by name (byte order).
const SystemFontName* systemFontNames(size_t* count);
// The installed font's PostScript name for 'name': its row's, else 'name'.
const char* installedFontName(const char* name);

} // namespace platformfonts
