#pragma once
// The headless runner's movie mode: a movie file pushed into the movie
// loader in pieces, its main timeline run for a number of frames, with the
// VM core taking the movie's compiled blocks. It prints the load's header,
// statuses and frames loaded, one line per frame and the document classes
// constructed. The player's broadcast hooks reach the core's listeners, and
// each frame step broadcasts enter frame. Nothing depends on the real clock.
// The start, each frame and each input line (or pump of the window) is a
// script entry of its own: the core's watchdog limits it from its
// beginning on the manual clock.

#include "services/debugger/player/DebuggerSetup.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

class CorePlayer;

struct MovieRunOptions {
    std::string path;                      // the movie file
    size_t piece = 0;                      // bytes per pushed piece; 0: the whole file at once
    int frames = 3;
    bool traceLoad = false;                // a line per piece and at the stages of the load
    bool traceTimeline = false;            // the hand-off and the frame's display children
    bool traceText = false;                // each text field's htmlText when it changes
    bool traceLegacy = false;              // per frame, the legacy blocks queued and dropped unrun
    std::string url = "app:/main.qvx";     // the URL the movie is loaded from
    std::string hostVariables;             // --vars: URL-encoded variables the host passes in
    std::vector<std::pair<std::string, std::string>> headers;   // the response's headers
    std::string sandbox;
    std::string telemetryConfig;           // --telemetry-cfg: the telemetry configuration file (empty: off)
    // --debugger HOST[:PORT] / --debug-listen PORT: the player's debugger (none: off).
    std::optional<services::debugger::DebuggerSetup> debugger;
    std::string ppmDir;                    // each frame rendered and written there as frame-NNNN.ppm
    std::string pngDir;                    // the same as frame-NNNN.png
    std::string sceneDir;                  // the vector part of each such frame as a scene, frame-NNNN.json (SceneExport.h)
    std::string inputPath;                 // an input file replayed while the frames run (InputScript.h)
    std::vector<int> snapshots;            // the frames written (none given: every frame)
    bool window = false;                   // played in an SDL2 window in real time
    bool realTime = false;                 // headless frames paced on the real clock at the movie's rate, as a window's are
    std::string renderMode;                // --render auto|cpu|direct|gpu: the descriptor's mode, with a headless view
    std::string depthAndStencil;           // --depth-and-stencil true|false: the descriptor's value (empty: none stated)
    bool cpuShapes = false;                // --cpu-shapes: in render mode gpu the rasteriser paints shape and morph definitions (default: the GPU renderer draws them)
    bool cpuDrawings = false;              // --cpu-drawings: in render mode gpu the rasteriser paints drawing lists (default: the GPU renderer draws them)
    int glesMajor = 0;                     // --gles 2|3: the GL ES major version the Stage3D plane reports (0: the driver's)
    std::string audio;                     // --audio sdl|null|FILE.wav (AudioOption.h)
    std::string language;                  // --lang: the preferred language of device-font fallbacks
    bool framesGiven = false;              // --frames given (a window plays until it is closed otherwise)
    bool summary = false;                  // one summary line in place of the frame lines
    int renderWorkers = -1;                // 0 off, else that many render workers (-1: the machine's)
    std::vector<std::string> fileDialogPaths;   // --file-dialog: what every file dialog chooses (none: cancelled)
    // Called with the player before the movie loads (a caller's stream provider, say).
    std::function<void(CorePlayer&)> prepare;
    // Called with the player after each frame (its number, 0 first), inside the player's session.
    std::function<void(CorePlayer&, int)> afterFrame;
};


// Lines: "load: header ...", "load: piece ...", "load: complete ..." (with
// --trace load), "timeline: ..." (with --trace timeline), "frame=<n>
// current=<frame> loaded=<frames>", "construct: <class>" and at the end
// "status=<s> frames-loaded=<n> started=<0|1> constructed=<n>". 1 when the
// file cannot be read.
//
// Frame f runs at f × the frame interval on the manual clock (or later, when
// the clock has passed that); each frame after the first ends with the
// per-frame pass of the player's interval timers, and every frame then
// sends "render" where a Stage.invalidate() asks for it. There are no idle ticks
// between frames, so no between-frames pass: a timer fires at most once a
// frame.
//
// With an input file, each input line runs at its time, after the frames
// due by then: the clock moves to the line's time, "input: <line>" is
// printed and the event goes to a View of the stage's size over the
// headless recording client, with the display list drawn in software for
// its hit tests. Lines due after the last frame run at the end. A bad input file ends the run before the
// movie loads, naming the line, with status 2.
//
// Frame files are frame-NNNN.ppm by the frame's number (0 first), for the
// frames of --snapshots only when given. With --window the frames are shown
// in an SDL2 window of the stage's size and paced on the real clock at the
// movie's rate (the manual clock still reads f × the interval at frame f);
// the window's pointer and key events reach the stage. With --summary the
// frame lines give way to one line at the end: "summary: frames=<n>
// ms-per-frame=<wall-clock ms of the frame steps and their paint, file
// writing left out> cuts=<the player's cuts of the movie> budget-ms=<the
// frame interval>" (and "fps=<frames per wall-clock second>" in a window).
// Whatever the mode, each kind of cut the player made of the movie (a
// placement left out, the stage clamped, an image left out: ContentCuts.h)
// gives one warning line on standard error at the end.
//
// The movie's thread is the primordial worker: a worker the movie makes
// from a movie's bytes and starts plays that movie on a thread and player
// of its own (SessionWorkers.h); its trace lines are printed as they come,
// as "worker <id>: vm: <line>" (and "worker <id>: construct: <class>").
// Every worker is asked to end, and waited for, when the run ends.
//
// With --summary or --window, a movie that does not load (a bad header, a
// failed decompression, bytes missing) ends with one line "qvxrun: <movie>:
// Error #<id>: <what>" and status 1, as does one whose document class throws
// ("qvxrun: <movie>: <ErrorClass>: Error #<id>") or whose content the player
// aborts. A missing file is Error #2035.
int runMovie(const MovieRunOptions& options, FILE* out);

} // namespace coreplayer
