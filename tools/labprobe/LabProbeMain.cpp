// labprobe [--csv DIR] [--debugger] [--gc=greedy] EXPRESSION: a headless
// player with the lab block. It sets the interface language from the
// device (Loc.init) and starts the catalogue's loads (Database.init); with
// --csv it completes them with DIR's cdb.csv and rdb.csv. Then it evaluates
// one expression with tvxprobe's grammar, lab names first, e.g.
//   labprobe --csv lab/content 'com.zent.data.db.Database.GetChem("WATER").DName'
// and prints the result's string form, or the escaping error as
// "<ErrorClass> #<id>" (with its message under --debugger).
//
// labprobe --scene FILE --csv DIR [--frames N] [--png DIR] [--workers N]
// [--movie FILE] plays a scripted vessel (SceneRun.h) on the lab's scene
// movie, one line of readings a frame.
//
// Exit status: 0 a result, 1 a script error (of the expression or of the
// start-up), 2 an expression that does not parse or a data file that
// cannot be read, 3 the heap limit was reached, 64 usage.

#include "gc/enter/HeapAbort.h"
#include "tools/labprobe/LabProber.h"
#include "tools/labprobe/SceneRun.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/TvxRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: labprobe [--csv DIR] [--debugger] [--gc=greedy] EXPRESSION\n"
                               "       labprobe --scene FILE --csv DIR [--frames N] [--png DIR] [--workers N] [--movie FILE]\n";

bool count(const char* text, int high, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || errno || value < 0 || value > high)
        return false;
    out = int(value);
    return true;
}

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

int main(int argc, char** argv)
{
    lab::probe::LabProbeOptions options;
    qorex::tvxrun::VmOptions vm;
    bool withMessage = false;
    const char* expression = nullptr;
    bool bad = false;
    lab::probe::SceneRunOptions scene;
    scene.moviePath = LABPROBE_SCENE_MOVIE;
    for (int i = 1; i < argc && !bad; ++i) {
        std::string_view a = argv[i];
        if (a == "--csv" && i + 1 < argc)
            options.csvFolder = argv[++i];
        else if (a == "--scene" && i + 1 < argc)
            scene.scenePath = argv[++i];
        else if (a == "--png" && i + 1 < argc)
            scene.pngDir = argv[++i];
        else if (a == "--movie" && i + 1 < argc)
            scene.moviePath = argv[++i];
        else if (a == "--frames" && i + 1 < argc)
            bad = !count(argv[++i], 1000000, scene.frames);
        else if (a == "--workers" && i + 1 < argc)
            bad = !count(argv[++i], 15, scene.renderWorkers);
        else if (a == "--debugger")
            withMessage = options.debugging = true;
        else if (a.starts_with("--gc") && qorex::tvxrun::parseVmOption(argc, argv, i, vm, bad))
            options.gcMode = vm.gcMode;
        else if (!expression && !a.starts_with("--"))
            expression = argv[i];
        else
            bad = true;
    }
    const bool scenes = !scene.scenePath.empty();
    const bool sceneOnly = !scene.pngDir.empty() || scene.frames >= 0 || scene.renderWorkers != 0;
    if (bad || (scenes ? expression || options.csvFolder.empty() || options.debugging : !expression || sceneOnly)) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    if (scenes) {
        scene.csvFolder = options.csvFolder;
        return lab::probe::runScene(scene, stdout);
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    auto* prober = new lab::probe::LabProber(options);
    int status = 0;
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
