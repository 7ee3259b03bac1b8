#pragma once
// labprobe's shelf mode: the reagent shelf built from the catalogue on the
// lab's scene movie and opened at the first frame, with pointer input
// replayed into the stage's View. Every frame the document's share runs
// (Library.update); each event of the page strip prints one line,
// "frame=N SCROLLSTART" or "frame=N SCROLLEND page=P", the strip's own
// trace lines come in between, and the last line is "end page=P x=X
// moving=B open=B". With a folder, each frame is written there as frame-NNNN.png.
// Over the vessel (the document's layers: pieces below the shelf, carried
// reagents and a tapped piece above it; its liquid, gas and physics world
// stepped while the lab runs), each frame in which what has been taken
// changes prints "frame=N pieces=M2,M3 liquid=CODE:MASS,… carried=K
// gas=CODE:MASS,…": the registry's keys in number order, the liquid's
// components, the clips in the carried layer, and the gases but the air.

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
    bool vessel = false;       // the shelf over the vessel, takings traced
    std::string pngDir;
    int renderWorkers = 0;
};

// 0 when every frame ran; 1 for a file that cannot be read or a script
// error; 2 for an input file with a bad line.
int runShelf(const ShelfRunOptions& options, FILE* out);

} // namespace lab::probe
