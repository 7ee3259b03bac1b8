// labprobe [--csv DIR] [--debugger] [--gc greedy] EXPRESSION: a headless
// player with the lab block. It sets the interface language from the
// device (Loc.init); with --csv it completes the catalogue's loads with
// DIR's cdb.csv and rdb.csv. Then it evaluates
// one expression with tvxprobe's grammar, lab names first, e.g.
//   labprobe --csv lab/content 'com.zent.data.db.Database.GetChem("WATER").DName'
// and prints the result's string form, or the escaping error as
// "<ErrorClass> #<id>" (with its message under --debugger).
//
// labprobe --scene FILE --csv DIR [--frames N] [--png DIR] [--workers N]
// [--movie FILE] [--gc greedy] plays a scripted vessel (SceneRun.h) on the lab's scene
// movie, one line of readings a frame.
//
// labprobe --shelf --csv DIR [--input FILE] [--page N] [--names] [--vessel]
// [--frames N] [--png DIR] [--workers N] [--movie FILE] builds the reagent
// shelf from the catalogue, opens it and replays pointer input into it
// (ShelfRun.h), one line for each event of its page strip; with --vessel
// over the vessel, a line for each change of what has been taken.
//
// labprobe --contact-sheet DIR --csv DIR [--movie FILE] writes the lab's
// contact sheet in each interface language into DIR (SheetRun.h).
//
// labprobe --instruments --csv DIR [--scene FILE] [--input FILE] [--settings]
// [--match] [--frames N] [--png DIR] [--workers N] [--movie FILE] lays the
// instruments out on a scripted vessel and replays pointer input into them
// (InstrumentRun.h), one line of their state a frame.
//
// Exit status: 0 a result, 1 a script error (of the expression or of the
// start-up), 2 an expression that does not parse or a data file that
// cannot be read, or a usage error, 3 the heap limit was reached.

#include "gc/config/GCConfig.h"
#include "gc/heap/HeapAbort.h"
#include "tools/labprobe/InstrumentRun.h"
#include "tools/labprobe/LabProber.h"
#include "tools/labprobe/SceneRun.h"
#include "tools/labprobe/SheetRun.h"
#include "tools/labprobe/ShelfRun.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "base/commandline/ToolOptions.h"
#include "tools/tvxrun/TvxRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "csv", "DIR", "complete the catalogue's loads with DIR's cdb.csv and rdb.csv (needed with --scene)" },
    { "debugger", "", "follow an error with its message" },
    { "gc", "MODE", "greedy: collection work on every allocation (EXPRESSION and --scene)" },
    { "scene", "FILE", "play the scripted vessel of FILE, one line of readings a frame (in place of EXPRESSION)" },
    { "frames", "N", "--scene: frames to play, 0 to 1000000 (default: the scene's own)" },
    { "png", "DIR", "--scene: write each frame as DIR/frame-NNNN.png" },
    { "workers", "N", "--scene: render workers, 0 to 15 (default: 0)" },
    { "movie", "FILE", "--scene: the scene movie (default: the lab's own)" },
    { "shelf", "", "open the reagent shelf and replay --input into it (in place of EXPRESSION)" },
    { "instruments", "", "lay the instruments out on the vessel of --scene (optional) and replay --input into them" },
    { "settings", "", "--instruments: open the settings page before the first frame" },
    { "match", "", "--instruments: light the match before the first frame" },
    { "input", "FILE", "--shelf, --instruments: replay timed pointer events, one a line (player/session/replay/InputScript.h)" },
    { "page", "N", "--shelf: the page the shelf opens on, 0 to 1000 (default: 0)" },
    { "names", "", "--shelf: the items show the chemicals' names, not their formulas" },
    { "vessel", "", "--shelf: the shelf over the vessel, whose pieces, carried reagents and gases are traced" },
    { "contact-sheet", "DIR", "write every clip of the movie, labelled, in each interface language to DIR/sheet-LANG.png (in place of EXPRESSION)" },
};

constexpr std::string_view kExamples[] = {
    "labprobe --csv lab/content 'com.zent.data.db.Database.GetChem(\"WATER\").DName'",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "labprobe",
    .arguments = "EXPRESSION | --scene FILE --csv DIR | --shelf --csv DIR | --instruments --csv DIR | --contact-sheet DIR --csv DIR",
    .about = "A headless player with the lab block: evaluates one expression with tvxprobe's grammar, lab names first\n"
             "(with --csv, the catalogue's loads complete), or plays a scripted vessel with --scene.",
    .examples = kExamples,
    .options = kOptions,
    .maxArguments = 1,
};

int usageError(const char* why) { return qorex::tools::usageError(kSpec.name, why); }

int report(const qorex::tvxrun::Outcome& outcome, const char* stage)
{
    if (outcome.kind == qorex::tvxrun::Outcome::Kind::BadProgram)
        std::fprintf(stderr, "labprobe: %s\n", outcome.text.c_str());
    else if (outcome.kind == qorex::tvxrun::Outcome::Kind::Raised && *stage)
        std::fprintf(stderr, "labprobe: %s: %s\n", stage, outcome.text.c_str());
    else
        std::printf("%s\n", outcome.text.c_str());
    return outcome.exitCode();
}

} // namespace

static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> command = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!command)
        return status;
    lab::probe::LabProbeOptions options;
    lab::probe::SceneRunOptions scene;
    scene.moviePath = command->value("movie").value_or(LABPROBE_SCENE_MOVIE);
    scene.scenePath = command->value("scene").value_or("");
    scene.pngDir = command->value("png").value_or("");
    options.csvFolder = command->value("csv").value_or("");
    const bool withMessage = options.debugging = command->has("debugger");
    std::string mode;
    if (!command->choice("gc", { "greedy" }, mode, status))
        return status;
    if (mode == "greedy")
        options.gcMode = scene.collectorMode = KKgc::GCConfig::kModeGreedy;
    int64_t frames = scene.frames, workers = scene.renderWorkers;
    if (!command->integer("frames", 0, 1000000, frames, status) || !command->integer("workers", 0, 15, workers, status))
        return status;
    scene.frames = int(frames);
    scene.renderWorkers = int(workers);
    if ((command->has("instruments") || command->has("shelf")) && command->has("gc"))
        return usageError("--gc is for an EXPRESSION or --scene");
    if (command->has("contact-sheet")) {
        if (command->has("instruments") || command->has("shelf") || command->has("scene") || !command->arguments().empty())
            return usageError("--contact-sheet takes neither --instruments, --shelf, --scene nor EXPRESSION");
        if (options.csvFolder.empty())
            return usageError("--contact-sheet needs --csv DIR");
        if (command->has("png") || command->has("frames") || command->has("workers") || command->has("gc"))
            return usageError("--png, --frames, --workers and --gc are not for --contact-sheet");
        lab::probe::SheetRunOptions run;
        run.csvFolder = options.csvFolder;
        run.moviePath = scene.moviePath;
        run.outDir = *command->value("contact-sheet");
        return lab::probe::runContactSheets(run, stdout);
    }
    if (command->has("instruments")) {
        if (command->has("shelf") || !command->arguments().empty())
            return usageError("--instruments takes neither --shelf nor EXPRESSION");
        if (options.csvFolder.empty())
            return usageError("--instruments needs --csv DIR");
        if (command->has("page") || command->has("names"))
            return usageError("--page and --names need --shelf");
        lab::probe::InstrumentRunOptions run;
        run.csvFolder = options.csvFolder;
        run.moviePath = scene.moviePath;
        run.scenePath = scene.scenePath;
        run.inputPath = command->value("input").value_or("");
        run.pngDir = scene.pngDir;
        run.renderWorkers = scene.renderWorkers;
        run.settings = command->has("settings");
        run.match = command->has("match");
        if (command->has("frames"))
            run.frames = scene.frames;
        return lab::probe::runInstruments(run, stdout);
    }
    if (command->has("settings") || command->has("match"))
        return usageError("--settings and --match need --instruments");
    const bool shelf = command->has("shelf");
    if (shelf) {
        if (command->has("scene") || !command->arguments().empty())
            return usageError("--shelf takes neither --scene nor EXPRESSION");
        if (options.csvFolder.empty())
            return usageError("--shelf needs --csv DIR");
        lab::probe::ShelfRunOptions run;
        run.csvFolder = options.csvFolder;
        run.moviePath = scene.moviePath;
        run.inputPath = command->value("input").value_or("");
        run.pngDir = scene.pngDir;
        run.renderWorkers = scene.renderWorkers;
        run.names = command->has("names");
        run.vessel = command->has("vessel");
        int64_t page = 0;
        if (!command->integer("page", 0, 1000, page, status))
            return status;
        run.page = int(page);
        if (command->has("frames"))
            run.frames = scene.frames;
        return lab::probe::runShelf(run, stdout);
    }
    if (command->has("input") || command->has("page") || command->has("names") || command->has("vessel"))
        return usageError("--input, --page, --names and --vessel need --shelf");
    const bool scenes = command->has("scene");
    const bool sceneOnly = command->has("png") || command->has("frames") || command->has("workers") || command->has("movie");
    if (scenes) {
        if (!command->arguments().empty())
            return usageError("--scene takes no EXPRESSION");
        if (options.csvFolder.empty())
            return usageError("--scene needs --csv DIR");
        if (options.debugging)
            return usageError("--debugger is for an EXPRESSION");
    } else {
        if (command->arguments().empty())
            return usageError("give one EXPRESSION (quote it) or --scene FILE");
        if (sceneOnly)
            return usageError("--frames, --png, --workers and --movie need --scene");
    }
    const char* expression = scenes ? nullptr : command->arguments()[0].c_str();
    if (scenes) {
        scene.csvFolder = options.csvFolder;
        return lab::probe::runScene(scene, stdout);
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    auto* prober = new lab::probe::LabProber(options);
    try {
        if (prober->startup().kind != qorex::tvxrun::Outcome::Kind::Returned)
            status = report(prober->startup(), "start-up");
        else
            status = report(prober->evaluate(expression, withMessage), "");
    } catch (const KKgc::HeapAbort&) {
        KKgc::endProcessAfterHeapAbort("labprobe");
    }
    delete prober;
    return status;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
