// labsession BUNDLE --input FILE [options]: the lab's scripted session. The
// bundle starts headless on the manual clock with a fixed seed and render
// workers off, replays FILE (qrishell's --input lines) until the session
// quits, then starts a second time over the same sandbox, which restores
// what the first start saved. Prints one summary line (SessionRun.h).

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/vibration/VibrationBlockIds.h"
#include "base/vmpi/VMPILog.h"
#include "tools/labsession/SessionRun.h"
#include "base/commandline/FrameList.h"
#include "base/commandline/ToolOptions.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using qorex::tools::OptionSpec;
using qorex::tools::ToolOptions;
using qorex::tools::ToolSpec;

// The defaults named in these texts are help only. The numbers that count, such as 6000, 90 and 5,
// are set in runTool, so a new default has to be changed in both places.
constexpr OptionSpec kOptions[] = {
    { "input", "FILE", "the session: qrishell's timed input lines, ending with \"app quit\"" },
    { "frames", "N", "the most frames of the session (default 6000)" },
    { "restart-frames", "N", "frames of the second start (default 90; 0: no second start)" },
    { "png", "DIR", "write the session's frames there as frame-NNNN.png" },
    { "snapshots", "N,N,...", "write only these frames with --png (default: every frame)" },
    { "seed", "S", "the seed of Math.random (default 5)" },
    { "workers", "N", "render workers (default 0: off)" },
    { "sandbox", "DIR", "the sandbox both starts share (default: a temporary one, removed at the end)" },
    { "log", "FILE", "the content's trace lines of both starts (default: none kept)" },
    { "readings", "FILE", "one line of the lab's readings as each frame of both starts ends" },
    { "times", "FILE", "one line \"<frame> <ms>\" of wall-clock time for each frame of the first start" },
};

// Exactly one argument is demanded here, which is what lets runTool read arguments()[0] without a
// check.
constexpr ToolSpec kSpec {
    .name = "labsession",
    .arguments = "BUNDLE",
    .about = "Plays the lab's scripted session on the lab bundle, starts it again, and prints one summary line.",
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 1,
};

// Closes an output on whichever path runTool returns by. A null File stands for an output that was
// not asked for.
struct FileCloser {
    void operator()(FILE* file) const { if (file) std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

} // namespace

static int runTool(int argc, char** argv)
{
    // Both registrations are locals of runTool, so they last over the first and the second start
    // alike.
    qorex::ScopedCompiledBlock vibration(&qorex::scriptblocks::vibration::descriptor);
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    // Log text goes to stderr, which leaves stdout to the summary line.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    int status = 0;
    const std::optional<ToolOptions> options = ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::optional<std::string> input = options->value("input");
    if (!input)
        return qorex::tools::usageError(kSpec.name, "--input FILE is needed: the session to play");
    // The limits keep the narrowing casts below exact: 4294967295 is the largest uint32_t, and the
    // other three fit an int. Only the second start may have 0 frames, which leaves it out.
    int64_t frames = 6000, restartFrames = 90, seed = 5, workers = 0;
    if (!options->integer("frames", 1, 1000000, frames, status) || !options->integer("restart-frames", 0, 1000000, restartFrames, status)
        || !options->integer("seed", 0, 4294967295LL, seed, status) || !options->integer("workers", 0, 64, workers, status))
        return status;

    shell::ShellOptions run;
    run.tool = kSpec.name;
    run.bundle = options->arguments()[0];
    run.headless = true;
    run.framesGiven = true;
    run.frames = int(frames);
    run.inputPath = *input;
    run.seed = uint32_t(seed);
    run.renderWorkers = int32_t(workers);
    // The snapshot numbers are checked against run.frames, so the frame count has to be set before
    // this.
    if (!qorex::tools::readFrameFileOptions(*options, run.pngDir, run.snapshots, status)
        || !qorex::tools::snapshotsWithinRun(*options, run.snapshots, run.frames, status))
        return status;

    // An output file the options name (none named: null), or the status of
    // the one that cannot be written.
    auto openOutput = [&](const std::optional<std::string>& path, File& file) {
        // Opening with "w" empties the file at once, so earlier contents are lost even if the
        // session then fails. The result is true both for an opened file and for an option not
        // given, and only the second leaves 'file' null.
        file.reset(path ? std::fopen(path->c_str(), "w") : nullptr);
        if (path && !file)
            status = qorex::tools::fail(kSpec.name, *path + ": cannot write: " + std::strerror(errno));
        return !path || file;
    };
    // Falling back to /dev/null means the log is never null, while readings and times may be and
    // are tested before use.
    File log, readings, times;
    if (!openOutput(options->value("log").value_or("/dev/null"), log) || !openOutput(options->value("readings"), readings)
        || !openOutput(options->value("times"), times))
        return status;
    // A reading is in the file as soon as its frame ends, also when the run is killed.
    if (readings)
        std::setvbuf(readings.get(), nullptr, _IOLBF, 0);

    // Stays empty when the user names a sandbox, and that is what later keeps the user's folder
    // from being deleted.
    std::string temporary;
    run.sandbox = options->value("sandbox").value_or("");
    if (run.sandbox.empty()) {
        temporary = (std::filesystem::temp_directory_path() / "labsession-XXXXXX").string();
        // mkdtemp writes the real name over the X's in the string itself, so run.sandbox may copy
        // it only afterwards.
        if (!mkdtemp(temporary.data()))
            return qorex::tools::fail(kSpec.name, "cannot make a temporary sandbox");
        run.sandbox = temporary;
    }
    const lab::session::StartFigures session = lab::session::runStart(run, log.get(), stderr, readings.get());
    for (size_t frame = 0; times && frame < session.frameMs.size(); ++frame)
        std::fprintf(times.get(), "%zu %.3f\n", frame, session.frameMs[frame]);
    lab::session::StartFigures restart;
    // A failed first start skips the second, and its own status is returned further down.
    if (session.status == 0 && restartFrames > 0) {
        // The copy keeps the bundle, seed, workers and sandbox, so the second start finds what the
        // first stored. The input is cleared so that it is not played twice, and the picture
        // folder so that the new frame-0000.png does not replace the first start's.
        shell::ShellOptions again = run;
        again.inputPath.clear();
        again.pngDir.clear();
        again.snapshots.clear();
        again.frames = int(restartFrames);
        if (readings)
            std::fprintf(readings.get(), "start again\n");
        restart = lab::session::runStart(again, log.get(), stderr, readings.get());
    }
    // Done before the statuses are looked at, so the temporary sandbox goes after a failed session
    // too. An error in removing it does not change the result.
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    if (session.status != 0)
        return session.status;
    if (restart.status != 0)
        return restart.status;
    // Reached only when both statuses are 0. The first start's error is reported ahead of the
    // second's, and either one takes the place of the summary line.
    for (const std::string& error : { session.readingError, restart.readingError }) {
        if (!error.empty())
            return qorex::tools::fail(kSpec.name, "the lab could not be read: " + error);
    }
    std::printf("%s\n", lab::session::summaryLine(session, restart).c_str());
    return 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
