#pragma once
// labprobe's instrument mode: a scripted vessel (SceneRun.h's scene file,
// optional) with the instruments laid out on its stage as the document
// lays them out, pointer input replayed into the stage's View, and the
// document's frame share run every frame. Each frame prints one line:
//   frame=N volume=<liquid mL> temp=<liquid °C> gas=<°C of each gas, comma-separated, or ->
//   burner=<x>:<isOpen> cooler=<x>:<isOpen>:<visible> lid=<isLock>:<visible>
//   filter=<isLock>:<visible> separator=<isLock>:<visible> blender=<isOpen>:<blending>
//   match=<isOpen> setting=<visible> video=<visible>:<demonstration shown, or ->
//   running=<Running>
// then the lines the scripts traced. With a folder, each frame is written
// there as frame-NNNN.png.

#include <cstdio>
#include <string>

namespace lab::probe {

struct InstrumentRunOptions {
    std::string csvFolder;     // cdb.csv and rdb.csv
    std::string moviePath;     // the scene movie
    std::string scenePath;     // a scene script; empty for none
    std::string inputPath;     // replayed input; empty for none
    bool settings = false;     // the settings page opened before the first frame
    bool match = false;        // the match lit before the first frame
    int frames = 30;
    std::string pngDir;
    int renderWorkers = 0;
};

// 0 when every frame ran; 1 for a file that cannot be read or a script
// error; 2 for a scene or an input file with a bad line.
int runInstruments(const InstrumentRunOptions& options, FILE* out);

} // namespace lab::probe
