/*
 * Turns the command line into a QvxRunCommand, filling its movie options when a movie argument is
 * given and its stage options otherwise. The arguments are parsed against one table, options that
 * belong to the other form are refused, and then a single reader fills the chosen struct, leaving
 * what both forms share to common helpers. Reading stops at the first bad value: the helpers
 * return false and leave the exit status in the caller's status variable. Camera, picker and
 * microphone choices are not stored in the command but selected through static calls while
 * reading, so they take effect even if a later option is refused.
 */
#include "tools/qvxrun/QvxRunCommand.h"

#include "tools/qvxrun/AudioOption.h"
#include "tools/qvxrun/FramePresenters.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "media/capture/devices/CameraSources.h"
#include "media/capture/picker/PickerStandIn.h"
#include "player/core/player/FileDialogAnswers.h"
#include "player/session/PlayerSession.h"
#include "base/text/strings/PercentEscapes.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <cstring>
#include <span>

namespace coreplayer {

namespace {

namespace tools = qorex::tools;

// Each entry gives the name, the placeholder of the value (empty for a flag) and the help text.
// The names are the keys the readers below look up, and ranges quoted in the help are repeated by
// hand there: the 0 to 15 of workers is also in readMovie, so the two have to change together.
constexpr tools::OptionSpec kOptions[] = {
    { "frames", "N", "frames to run (default: 3 with a MOVIE, 10 without; with --snapshots, up to the last one;"
                     " a window without it plays until it is closed)" },
    { "snapshots", "N,N,...", "write only these frames with --ppm, --png or --scene (default: every frame)" },
    { "png", "DIR", "write each frame as DIR/frame-NNNN.png" },
    { "ppm", "DIR", "write each frame as DIR/frame-NNNN.ppm" },
    { "window", "", "play in an SDL2 window at the movie's rate (needs a display)" },
    { "render", "auto|cpu|direct|gpu", "MOVIE: the descriptor's render mode; the stage gets a view, so Stage3D requests are answered;"
                                      " headless, direct (and gpu, played as direct) draws through a GL screen on surfaceless EGL" },
    { "cpu-shapes", "", "MOVIE, with --render gpu: the rasteriser paints the movie's shapes and morph shapes into the frame layer (default: the GPU renderer draws them)" },
    { "cpu-drawings", "", "MOVIE, with --render gpu: the rasteriser paints the nodes' Graphics drawings into the frame layer (default: the GPU renderer draws them)" },
    { "depth-and-stencil", "true|false", "MOVIE, with --render direct: the descriptor's depthAndStencil (default: none stated)" },
    { "gles", "2|3", "MOVIE, with --render direct: the GL ES major version Stage3D contexts see (2: the ES 2 tables and GLSL ES 1.00; default: the driver's)" },
    { "summary", "", "MOVIE: one summary line (frames, ms per frame) in place of the frame lines" },
    { "input", "FILE", "replay timed pointer and key events, one a line (player/session/replay/InputScript.h)" },
    { "audio", "sdl|null|FILE.wav", "where sound goes (default: null headless, sdl in a window); FILE.wav gets the mix, an output beside it (an unbuffered stream's player) FILE-2.wav, another format FILE-RATE-CHANNELS-BITS.wav" },
    { "camera", "bars|v4l2:DEVICE|none", "the camera devices: the two synthetic bar cameras (default), a V4L2 device, or none" },
    { "pick", "camera|FILE|video:FILE|cancel|error", "what the media picker gives: the camera's frame (default), a picture file, a video file, a cancel or a failure" },
    { "mic", "sdl|FILE.wav|none", "the microphone: SDL2 capture, a WAV file's samples paced by the run's clock, or none (default: it never opens)" },
    { "url", "URL", "the URL the movie is loaded from (default: app:/main.qvx)" },
    { "vars", "TEXT", "MOVIE: URL-encoded variables the host passes to the movie (a=1&b=2; LoaderInfo.parameters)" },
    { "param", "NAME=VALUE", "MOVIE: one parameter of the root movie (LoaderInfo.parameters), after --vars; repeatable" },
    { "file-dialog", "PATH[,PATH]", "the player's file dialogs choose these files, inside the sandbox (default: every dialog is cancelled)" },
    { "sandbox", "DIR", "the sandbox folder, made when missing (default: a temporary one)" },
    { "telemetry-cfg", "FILE", "MOVIE: report telemetry to the tool FILE names (telemetry.cfg lines; default: off)" },
    { "debugger", "HOST[:PORT]", "MOVIE: an EnableDebugger tag connects to the debugger there (default port 7935; default: off)" },
    { "debug-listen", "PORT", "MOVIE: an EnableDebugger tag waits a minute of the run's clock for the debugger on"
                              " 127.0.0.1:PORT (0: 7936; default: off)" },
    { "workers", "N", "MOVIE: render workers, 0 to 15 (default: the machine's)" },
    { "lang", "TAG", "MOVIE: the language whose faces fill in what a device font lacks (default: LANGUAGE, LANG)" },
    { "piece", "N", "MOVIE: push the file into the loader N bytes at a time (default: the whole file)" },
    { "trace", "load,timeline,text,legacy", "MOVIE: trace the load's stages, the timeline's hand-off, text fields' htmlText and the legacy blocks queued and dropped per frame" },
    { "header", "'Name: value'", "MOVIE: a header of the response the movie comes in; repeatable" },
    { "scene", "DIR", "MOVIE: write the vector part of each frame as DIR/frame-NNNN.json" },
    { "rate", "FPS", "no MOVIE: the frame rate, 0 to 65535 (default: the movie's)" },
    { "version", "V", "no MOVIE: the movie's version, 1 to 255 (default: the movie's)" },
    { "start-ms", "MS", "no MOVIE: the clock at the first frame (default: 0)" },
    { "size", "WxH", "no MOVIE: the stage size in pixels, up to 8192 (default: the movie's)" },
    { "background", "RRGGBB", "no MOVIE: the stage colour (default: the movie's)" },
};

constexpr std::string_view kExamples[] = {
    "qvxrun build/release/examples/demo/demo.qvx --frames 120 --png demo --snapshots 1,30,90 --summary",
    "qvxrun build/release/examples/movies/net-status.qvx --param server=rtmp://127.0.0.1:1935/app --frames 120",
};

// At most one argument is accepted, and whether it is there decides the form of the run, so
// readMovie can take the first argument as the movie's path.
constexpr tools::ToolSpec kSpec {
    .name = "qvxrun",
    .arguments = "[MOVIE]",
    .about = "Plays a movie headless on the manual clock, one line a frame, or in a window. Without MOVIE the root\n"
             "movie is read from the sandbox's bundle through the player's stream.",
    .examples = kExamples,
    .options = kOptions,
    .maxArguments = 1,
};

// Names refused when no movie is given. Only this list and the next one decide that; the MOVIE
// prefix in the help text has no effect on parsing.
constexpr const char* kMovieOnly[] = { "render", "cpu-shapes", "cpu-drawings", "depth-and-stencil", "gles", "summary", "workers", "lang", "piece", "trace", "header", "scene",
                                       "param" };
constexpr const char* kStageOnly[] = { "rate", "version", "start-ms", "size", "background" };

// Looks for options of the form that was not chosen and reports the first one in list order, not
// in command-line order. For example, a movie together with --size ends with "--size is for a run
// without MOVIE". When it returns true, status is left as it was.
bool onlyIn(const tools::ToolOptions& options, bool movieForm, int& status)
{
    const std::span<const char* const> others = movieForm ? std::span<const char* const>(kStageOnly) : std::span<const char* const>(kMovieOnly);
    for (const char* name : others) {
        if (options.has(name)) {
            status = tools::usageError(kSpec.name, std::string("--") + name + (movieForm ? " is for a run without MOVIE" : " needs a MOVIE"));
            return false;
        }
    }
    return true;
}

// A value checked by one of the runner's own readers.
bool checked(const tools::ToolOptions& options, const char* name, bool ok, const std::string& value, const char* allowed, int& status)
{
    // The caller's parser has already run as an argument of this call, so its outputs are in place
    // before the result is judged here.
    if (ok)
        return true;
    status = options.badValue(name, value, allowed);
    return false;
}

// Reads the options both forms take. Callers pass the same field as defaultFrames and as frames,
// which works because the default is taken by value before the field is written. On failure some
// outputs may already be filled, so the caller has to drop the whole result.
bool readShared(const tools::ToolOptions& options, int defaultFrames, int& frames, bool& framesGiven, std::vector<int>& snapshots,
                std::string& audio, int& status)
{
    std::string error;
    // Snapshots are read before the frame count because the last of them can lengthen the run. An
    // empty list is refused before the parser sees it.
    if (std::optional<std::string> list = options.value("snapshots")) {
        if (!checked(options, "snapshots", !list->empty() && parseSnapshotList(*list, snapshots, error), *list,
                     "a list of frame numbers from 0 to 1000000", status))
            return false;
    }
    if (std::optional<std::string> value = options.value("audio")) {
        if (!checked(options, "audio", parseAudioOption(value->c_str(), audio, error), *value, "sdl, null or a FILE.wav", status))
            return false;
    }
    if (std::optional<std::string> value = options.value("camera")) {
        using Result = platform::CameraSources::OptionResult;
        // Three outcomes: a bad value is reported with the accepted values, a refused one is a
        // plain failure with the selector's own error text, and anything else means the choice was
        // taken.
        Result result = platform::CameraSources::selectOption(*value, error);
        if (result == Result::BadValue) {
            status = options.badValue("camera", *value, platform::CameraSources::kOptionValues);
            return false;
        }
        if (result == Result::Refused) {
            status = tools::fail(kSpec.name, error);
            return false;
        }
    }
    if (std::optional<std::string> value = options.value("pick")) {
        using Result = platform::PickerStandIn::OptionResult;
        Result result = platform::PickerStandIn::selectOption(*value, error);
        if (result == Result::BadValue) {
            status = options.badValue("pick", *value, platform::PickerStandIn::kOptionValues);
            return false;
        }
        if (result == Result::Refused) {
            status = tools::fail(kSpec.name, error);
            return false;
        }
    }
    if (std::optional<std::string> value = options.value("mic")) {
        platform::MicrophoneSourceChoice choice;
        if (!checked(options, "mic", platform::MicrophoneSources::parse(*value, choice), *value, "sdl, none or a FILE.wav", status))
            return false;
        // Parsing covers only the form of the value; this second step can still reject the choice
        // with its own error. Selection comes last, so a choice that fails either step is never
        // selected.
        if (!platform::MicrophoneSources::check(choice, error)) {
            status = tools::fail(kSpec.name, error);
            return false;
        }
        platform::MicrophoneSources::select(choice);
    }
    // Seeded with the default, which stays when --frames is absent.
    int64_t n = defaultFrames;
    if (!options.integer("frames", 0, 10000000, n, status))
        return false;
    // Kept apart from the count, because a stated 3 and the default 3 differ: only without the
    // option may snapshots stretch the run. Frames are numbered from 0, so with a default of 3 and
    // snapshots 1,30,90 the run becomes 91 frames, enough to reach frame 90.
    framesGiven = options.has("frames");
    // Without --frames a run lasts up to its last snapshot.
    if (!framesGiven && !snapshots.empty())
        n = std::max<int64_t>(n, *std::max_element(snapshots.begin(), snapshots.end()) + 1);
    frames = int(n);
    // Has to come last, since it compares the snapshots with the final count. A stretched run
    // already covers its last snapshot, so this matters when --frames was given.
    return tools::snapshotsWithinRun(options, snapshots, frames, status);
}

// Without the option the paths stay empty, and an empty list means every dialog is cancelled.
bool readFileDialog(const tools::ToolOptions& options, std::vector<std::string>& paths, int& status)
{
    std::optional<std::string> list = options.value("file-dialog");
    return !list || checked(options, "file-dialog", FixedFileDialogAnswers::parse(*list, paths), *list,
                            "paths separated by commas, none empty", status);
}

// Needs the movie argument to be present. Options that are not given leave the struct's defaults
// or an empty string, which later code reads as not stated.
bool readMovie(const tools::ToolOptions& options, MovieRunOptions& movie, int& status)
{
    movie.path = options.arguments()[0];
    if (!readShared(options, movie.frames, movie.frames, movie.framesGiven, movie.snapshots, movie.audio, status)
        || !readFileDialog(options, movie.fileDialogPaths, status))
        return false;
    // Zero is below the accepted minimum of 1, so it can only mean that --piece is absent, and it
    // is also the value for pushing the whole file at once.
    int64_t n = 0;
    if (!options.integer("piece", 1, int64_t(1) << 30, n, status))
        return false;
    movie.piece = size_t(n);
    // Reseeded from the field, whose default of -1 lies outside 0 to 15. An absent --workers
    // therefore keeps the machine's own number, while a given 0 turns the workers off.
    n = movie.renderWorkers;
    if (!options.integer("workers", 0, 15, n, status))
        return false;
    movie.renderWorkers = int(n);
    movie.window = options.has("window");
    movie.renderMode = options.value("render").value_or("");
    if (!movie.renderMode.empty() && movie.renderMode != "auto" && movie.renderMode != "cpu" && movie.renderMode != "direct"
        && movie.renderMode != "gpu") {
        status = tools::usageError(kSpec.name, "--render takes auto, cpu, direct or gpu, not " + movie.renderMode);
        return false;
    }
    movie.cpuShapes = options.has("cpu-shapes");
    movie.cpuDrawings = options.has("cpu-drawings");
    // Compared as text, so a spelling such as 02 is refused. Without the option glesMajor stays 0,
    // the driver's version.
    if (const std::optional<std::string> gles = options.value("gles")) {
        if (*gles != "2" && *gles != "3") {
            status = tools::usageError(kSpec.name, "--gles takes 2 or 3, not " + *gles);
            return false;
        }
        movie.glesMajor = *gles == "2" ? 2 : 3;
    }
    movie.depthAndStencil = options.value("depth-and-stencil").value_or("");
    if (!movie.depthAndStencil.empty() && movie.depthAndStencil != "true" && movie.depthAndStencil != "false") {
        status = tools::usageError(kSpec.name, "--depth-and-stencil takes true or false, not " + movie.depthAndStencil);
        return false;
    }
    movie.summary = options.has("summary");
    movie.url = options.value("url").value_or(movie.url);
    movie.hostVariables = options.value("vars").value_or("");
    // Each parameter joins the variables escaped, so any text survives.
    for (const std::string& param : options.values("param")) {
        // The first equals sign splits the parameter: a=b=c gives the name a and the value b=c. An
        // empty value is accepted, an empty name is not.
        const size_t equals = param.find('=');
        if (!checked(options, "param", equals != std::string::npos && equals > 0, param, "NAME=VALUE", status))
            return false;
        // Parameters are appended after whatever --vars gave, so --vars a=1 with --param b=2
        // yields a=1&b=2. The separator is left out when nothing comes before it. The --vars text
        // itself is taken as already encoded and is not escaped again.
        if (!movie.hostVariables.empty())
            movie.hostVariables += '&';
        movie.hostVariables += base::percentEscapeBytes(param.substr(0, equals)) + '=' + base::percentEscapeBytes(param.substr(equals + 1));
    }
    movie.sandbox = options.value("sandbox").value_or("");
    movie.telemetryConfig = options.value("telemetry-cfg").value_or("");
    // An empty string returned here means success; otherwise it is the message for the usage
    // error. The setup itself arrives through movie.debugger, which stays unset when the debugger
    // is off.
    if (const std::string refused = services::debugger::readDebuggerOptions(options.value("debugger"),
                                                                            options.value("debug-listen"), movie.debugger);
        !refused.empty()) {
        status = tools::usageError(kSpec.name, refused);
        return false;
    }
    movie.language = options.value("lang").value_or("");
    movie.ppmDir = options.value("ppm").value_or("");
    movie.pngDir = options.value("png").value_or("");
    movie.sceneDir = options.value("scene").value_or("");
    movie.inputPath = options.value("input").value_or("");
    for (const std::string& header : options.values("header")) {
        // Only the first colon separates, so a value may contain colons of its own. A header that
        // starts with a colon has no name and is refused.
        const size_t colon = header.find(':');
        if (!checked(options, "header", colon != std::string::npos && colon > 0, header, "'Name: value'", status))
            return false;
        // Skips the spaces after the colon. Finding nothing else means the value is empty or only
        // spaces, and the header is kept with an empty value.
        const size_t text = header.find_first_not_of(' ', colon + 1);
        movie.headers.emplace_back(header.substr(0, colon), text == std::string::npos ? std::string() : header.substr(text));
    }
    if (std::optional<std::string> list = options.value("trace")) {
        // The bound includes the list's size so that an empty last item is still looked at: for
        // "load," the second round starts at 5, the size, finds an empty item and refuses the
        // list. An empty list is refused the same way.
        for (size_t at = 0; at <= list->size();) {
            const size_t comma = list->find(',', at);
            const std::string item = list->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (item == "load")
                movie.traceLoad = true;
            else if (item == "timeline")
                movie.traceTimeline = true;
            else if (item == "text")
                movie.traceText = true;
            else if (item == "legacy")
                movie.traceLegacy = true;
            else if (!checked(options, "trace", false, *list, "a list of load, timeline, text and legacy", status))
                return false;
            // Without another comma the position moves past the size, which ends the loop. In
            // "load,text" it goes from 0 to 5 and then to 10, beyond the size of 9.
            at = comma == std::string::npos ? list->size() + 1 : comma + 1;
        }
    }
    return true;
}

// Writes width and height only on success, so a refused size leaves the stage's own values alone.
bool parseSize(const std::string& text, int& width, int& height)
{
    int w = 0, h = 0;
    char tail = 0;
    // The extra %c catches trailing text: 640x480 converts two items and passes, while 640x480p
    // converts three and is refused. The upper limit is the session's largest screen side.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > PlayerSession::kMaxScreenSide || h > PlayerSession::kMaxScreenSide)
        return false;
    width = w;
    height = h;
    return true;
}

// Takes exactly six hexadecimal digits and leaves out untouched on anything else.
bool parseColour(const std::string& text, uint32_t& out)
{
    char* end = nullptr;
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // The digits are checked first because strtoul alone would also take leading spaces, a sign or
    // a 0x prefix. The top byte makes the colour opaque: 336699 becomes 0xff336699.
    out = 0xff000000u | uint32_t(std::strtoul(text.c_str(), &end, 16));
    return true;
}

// The counterpart of readMovie for a run without a movie argument. Rate, version, size and
// background are assigned only when given, so otherwise the struct's defaults stand.
bool readStage(const tools::ToolOptions& options, QvxRunOptions& stage, int& status)
{
    bool framesGiven = false;
    if (!readShared(options, stage.frames, stage.frames, framesGiven, stage.snapshots, stage.audio, status)
        || !readFileDialog(options, stage.fileDialogPaths, status))
        return false;
    stage.window = options.has("window");
    stage.url = options.value("url").value_or(stage.url);
    stage.sandbox = options.value("sandbox").value_or("");
    stage.ppmDir = options.value("ppm").value_or("");
    stage.pngDir = options.value("png").value_or("");
    stage.inputPath = options.value("input").value_or("");
    // Zero is an accepted rate, so absence needs a value outside the range: -1 survives only when
    // --rate is not given.
    double rate = -1;
    if (!options.number("rate", 0, 65535, rate, status))
        return false;
    if (rate >= 0)
        stage.rate = rate;
    int64_t n = 0;
    if (!options.integer("version", 1, 255, n, status))
        return false;
    // Versions start at 1, so zero here means the option was absent.
    if (n)
        stage.version = int(n);
    // The variable still holds the version and has to be cleared. Otherwise --version 9 without
    // --start-ms would start the clock at 9 ms.
    n = 0;
    if (!options.integer("start-ms", 0, int64_t(1e15), n, status))
        return false;
    stage.startMs = uint64_t(n);
    if (std::optional<std::string> size = options.value("size")) {
        if (!checked(options, "size", parseSize(*size, stage.width, stage.height), *size, "WxH, each from 1 to 8192", status))
            return false;
    }
    if (std::optional<std::string> colour = options.value("background")) {
        uint32_t argb = 0;
        if (!checked(options, "background", parseColour(*colour, argb), *colour, "six hexadecimal digits RRGGBB", status))
            return false;
        stage.background = argb;
    }
    return true;
}

} // namespace

// An empty result means the caller should not run anything and should end with the value left in
// status.
std::optional<QvxRunCommand> readQvxRunCommand(int argc, char** argv, int& status)
{
    const std::optional<tools::ToolOptions> options = tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return std::nullopt;
    QvxRunCommand command;
    // Has to be set before the two steps below, which both depend on it.
    command.movieForm = !options->arguments().empty();
    if (!onlyIn(*options, command.movieForm, status))
        return std::nullopt;
    // Only one of the two readers runs, so the other form's struct keeps its defaults and should
    // not be read.
    if (command.movieForm ? !readMovie(*options, command.movie, status) : !readStage(*options, command.stage, status))
        return std::nullopt;
    return command;
}

} // namespace coreplayer
