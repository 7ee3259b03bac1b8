#pragma once
// The headless runner: the process globals and one platform player on a
// manual clock, ticked at each scheduled frame time for a number of frames.
// Output never depends on the real clock, so two runs print the same bytes.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

struct QvxRunOptions {
    std::optional<double> rate;           // overrides the movie's frame rate
    int frames = 10;
    std::string url = "app:/main.qvx";    // the root movie's URL, read from the sandbox's bundle
    std::optional<int> version;           // overrides the movie's version
    uint64_t startMs = 0;                 // the clock reading at the first tick
    std::string sandbox;                  // the sandbox directory (empty: a temporary one)
    std::string ppmDir;                   // writes frame-NNNN.ppm there after each frame
    std::string pngDir;                   // writes frame-NNNN.png there after each frame
    std::vector<int> snapshots;           // the frames written (none given: every frame)
    bool window = false;                  // shows the frames in an SDL2 window
    std::string audio;                    // --audio sdl|null|FILE.wav (AudioOption.h)
    int width = 0;                        // the stage size in pixels (0: the movie's)
    int height = 0;
    std::optional<uint32_t> background;   // the stage background, opaque ARGB (none: the movie's)
    std::string inputPath;                // timed input events (InputLines.h); empty: none
    std::vector<std::string> fileDialogPaths;   // --file-dialog: what every file dialog chooses (none: cancelled)
};


// Loads the root movie into a player session, writing a line to 'log' for
// each report of its stream ("load: open", "load: progress L/T", "load:
// complete", "load: failed"); a load that fails ends the run with status 1.
// Then ticks the player (frame 0 at the start, frame f at its next frame
// time); after each tick it prints "t=<ms> timer=<getTimer> frame=<frames
// the player ran> dirty=<rectangles its last display update drew>
// current=<the root timeline's frame>". The player paints into the
// session's software display context, whose present writes the PPM and PNG
// files (frame-NNNN by the tick's number) and updates the window. With an
// input file, the events due by a tick's time go to the stage's view before
// the tick, each printing "input: t=<ms> <word> code=<key code> focus=<name
// of the tab focus or ->".
int runQvx(const QvxRunOptions& options, FILE* out, FILE* log = stderr);

} // namespace coreplayer
