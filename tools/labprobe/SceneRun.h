#pragma once
// labprobe's scene mode: the lab's scene movie played headless on the
// manual clock, with the catalogue installed and a scripted vessel
// (lab/shell/scene) built on its stage. Each frame prints one line of the
// liquid's readings; with a folder, each frame is written there as
// frame-NNNN.png.

#include <cstdio>
#include <string>

namespace lab::probe {

struct SceneRunOptions {
    std::string scenePath;     // the scene script
    std::string csvFolder;     // cdb.csv and rdb.csv
    std::string moviePath;     // the scene movie
    int frames = -1;           // -1: one after the script's last step
    std::string pngDir;
    int renderWorkers = 0;     // 0 off, else that many render workers
};

// Lines "frame=<n> volume=<mL> temp=<°C> color=0xRRGGBB alpha=<a>
// angle=<rad> depth=<px>", numbers in the runtime's shortest form. 0 when
// every frame ran, 1 for a file that cannot be read, a script error or a
// step naming an unknown chemical, 2 for a scene that does not parse.
int runScene(const SceneRunOptions& options, FILE* out);

} // namespace lab::probe
