#pragma once
// labprobe's shelf mode: the reagent shelf built from the catalogue on the
// lab's scene movie and opened at the first frame, with pointer input
// replayed into the stage's View. Every frame the document's share runs
// (Library.update); each event of the page strip prints one line,
// "frame=N SCROLLSTART" or "frame=N SCROLLEND page=P", the strip's own
// trace lines come in between, and the last line is "end page=P x=X
// moving=B open=B". With a folder, each frame is written there as frame-NNNN.png.

#include <cstdio>
#include <string>

namespace lab::probe {

struct ShelfRunOptions {
    std::string csvFolder;     // cdb.csv and rdb.csv
    std::string moviePath;     // the scene movie
    std::string inputPath;     // replayed input (player/session/replay/InputScript.h); empty for none
    int frames = 30;
    int page = 0;              // the page the strip rests on before the opening
    bool names = false;        // the names swapped in before the opening
    std::string pngDir;
    int renderWorkers = 0;
};

// 0 when every frame ran; 1 for a file that cannot be read or a script
// error; 2 for an input file with a bad line.
int runShelf(const ShelfRunOptions& options, FILE* out);

} // namespace lab::probe
