#pragma once
// labprobe's contact-sheet mode: the lab's scene movie with the catalogue
// installed, and its contact sheet (lab/shell/scene/ContactSheet.h) in
// each interface language written to a folder: sheet-LANG.png, and
// sheet-LANG.txt with one line a clip, "CLASS x y width height labelX
// labelY labelWidth labelHeight" in the sheet's pixels, followed by
// " error=ERROR" for a class whose construction failed.

#include <cstdio>
#include <string>

namespace lab::probe {

struct SheetRunOptions {
    std::string csvFolder;     // cdb.csv and rdb.csv
    std::string moviePath;     // the scene movie
    std::string outDir;
};

// 0 when every sheet was written and every clip made; 1 for a file that
// cannot be read or written, a script error, or a clip whose class could
// not be made (its sheets are still written, its error on stderr).
int runContactSheets(const SheetRunOptions& options, FILE* out);

} // namespace lab::probe
