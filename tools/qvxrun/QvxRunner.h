#pragma once
// The headless runner: the process globals and one Linux player on a
// manual clock, ticked at each scheduled frame time for a number of frames.
// Output never depends on the real clock, so two runs print the same bytes.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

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
    bool window = false;                  // shows the frames in an SDL2 window
    int width = 550;                      // the stage size in pixels
    int height = 400;
    uint32_t background = 0xffffffff;     // the stage background, opaque ARGB
    std::string inputPath;                // timed input events (InputLines.h); empty: none
};

// Parses the command line; false with a message in 'error' on bad input.
bool parseQvxRunOptions(int argc, char** argv, QvxRunOptions& options, std::string& error);

// Loads the root movie, writing a line to 'log' for each report of its
// stream ("load: open", "load: progress L/T", "load: complete", "load:
// failed"); a load that fails ends the run with status 1. Then runs the
// player; each frame prints "t=<ms> timer=<getTimer> frame=<n> dirty=<n>".
// After each frame the display list renders into a software display context
// whose present writes the PPM file and updates the window. With an input
// file, the events due by a frame's time go to the stage's view before the
// frame, each printing "input: t=<ms> <word> code=<key code> focus=<name of
// the tab focus or ->".
int runQvx(const QvxRunOptions& options, FILE* out, FILE* log = stderr);

} // namespace coreplayer
