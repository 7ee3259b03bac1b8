#pragma once
// The process's installed font files. A PostScript name is resolved once
// through fontconfig (installedFontName first, then a font whose own
// PostScript name is exactly that) to a file and face index; every file is
// mapped read-only once and stays mapped until the process ends, so table
// bytes handed out from a mapping are valid for the life of the process.
// Thread-safe: one lock guards the name and file lists.

#include <cstdint>
#include <string>

namespace platformfonts {

struct SystemFontFile {
    const uint8_t* data = nullptr;  // the whole mapped file
    uint32_t length = 0;
    uint32_t faceIndex = 0;         // the member of a collection
};

// Null when no installed font has the name or its file cannot be mapped
// (an empty file, one of 4 GiB or more, a read error).
const SystemFontFile* findSystemFont(const char* name);

// The family and style of the installed font 'name' stands for (resolved
// as findSystemFont resolves it): its first family name, bold from a
// demibold weight up, italic when it slants.
struct SystemFontStyle {
    std::string family;
    bool bold = false;
    bool italic = false;
};
// Null when no installed font has the name.
const SystemFontStyle* findSystemFontStyle(const char* name);

// What the lookups have cost so far in this process: fontconfig queries made
// and files mapped. A name asked again costs neither.
struct SystemFontCounters {
    uint64_t queries = 0;
    uint64_t mappings = 0;
};
SystemFontCounters systemFontCounters();

} // namespace platformfonts
