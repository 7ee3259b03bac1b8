// qrishell BUNDLE [options] [-- launch arguments]: runs an application
// bundle (CTAppController.h); with --print-descriptor it prints the
// bundle's application descriptor instead, one accessor a line. A bundle
// that cannot start, and a bad or missing Info.plist, give one line
// "qrishell: PATH: reason" on standard error and exit status 1.

#include "base/vmpi/VMPILog.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "media/capture/devices/CameraSources.h"
#include "media/capture/picker/CameraRollStandIn.h"
#include "media/capture/picker/PickerStandIn.h"
#include "scriptblocks/greeter/GreeterBlockIds.h"
#include "scriptblocks/hello/HelloBlockIds.h"
#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/vibration/VibrationBlockIds.h"
#include "player/vm/uitext/RuntimeBundle.h"
#include "shell/app/CTAppController.h"
#include "shell/app/DescriptorText.h"
#include "base/commandline/FrameList.h"
#include "base/commandline/ToolOptions.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using qorex::tools::OptionSpec;
using qorex::tools::ToolOptions;
using qorex::tools::ToolSpec;

// Each row holds an option's name, the placeholder of its value and its help text; the placeholder
// is empty for the plain switches, which runTool reads with has(). The defaults named in the help
// are only words here: the code below or the shell's option structure sets them, so both places
// must change together. A new row has no effect until runTool reads it.
constexpr OptionSpec kOptions[] = {
    { "headless", "", "run without a window (else an SDL2 window paced at the movie's rate)" },
    { "trace", "", "in a window, the content's trace lines go to standard error too (they always go to Documents/Logs/trace.txt in the sandbox, and headless to standard output)" },
    { "paced", "", "headless frames at the movie's rate on the real clock, as a window's are" },
    { "frames", "N", "frames to run (default 3 headless; a window runs until it is closed)" },
    { "png", "DIR", "write frames there as frame-NNNN.png" },
    { "snapshots", "N,N,...", "write only these frames with --png (default: every frame); L: the launch image" },
    { "input", "FILE", "replay the timed lines of FILE (app, mouse, touch, key, window, finger, text-input and camera-roll lines)" },
    { "seed", "S", "the seed of Math.random (0 to 4294967295)" },
    { "sandbox", "DIR", "the sandbox folder (default: a temporary one)" },
    { "debugger", "HOST[:PORT]", "on the real clock (a window or --paced): the content's EnableDebugger tag connects to the debugger there (default port 7935; default: off)" },
    { "debug-listen", "PORT", "on the real clock: the content's EnableDebugger tag waits up to a minute for the debugger on 127.0.0.1:PORT (0: 7936)" },
    { "print-descriptor", "", "print the bundle's application descriptor, one accessor a line" },
    { "device", "KIND", "the stand-in device: phone or pad (default phone)" },
    { "open-url", "URL", "launch as opened with URL: the first invoke event carries it" },
    { "notification", "KEY=VALUE[,KEY=VALUE...]", "launch from a remote notification with this payload: the first invoke event carries it" },
    { "geo", "LAT,LON[,ALT]", "the stand-in device's position (default: none, no location update)" },
    { "geo-auth", "ANSWER", "the user's answer to the location permission request: always, wheninuse, denied or undetermined (default: no answer)" },
    { "runtime-resources", "DIR", "the runtime's resource bundle (default: QRI.bundle beside the program)" },
    { "audio", "sdl|null|FILE.wav", "where sound goes: the SDL2 device, nowhere, or a WAV file on the run's clock (default: null headless, sdl in a window)" },
    { "pick", "camera|FILE|video:FILE|cancel|error", "what the media picker gives: the camera's frame (default), a picture file, a video file, a cancel or a failure" },
    { "camera-roll", "DIR", "the photo album's folder (default: Documents/CameraRoll in the sandbox)" },
    { "render", "auto|cpu|direct|gpu", "the render mode, in place of the descriptor's renderMode (direct draws through GL headless only)" },
    { "camera", "bars|v4l2:DEVICE|none", "the camera devices: the two synthetic bar cameras (default), a V4L2 device, or none" },
};

constexpr std::string_view kExamples[] = {
    "qrishell build/release/examples/bundles/hello/hello.bundle --headless -- a b",
    "qrishell --print-descriptor build/release/examples/bundles/hello/hello.bundle",
};

// Exactly one argument is required, which is what lets runTool take arguments()[0] without a check
// of its own.
constexpr ToolSpec kSpec {
    .name = "qrishell",
    .arguments = "BUNDLE [-- LAUNCH ARGUMENTS]",
    .about = "Runs an application bundle (Info.plist, META-INF/QRI/application.xml, the root movie).",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 1,
};

// "KEY=VALUE,KEY=VALUE": the pairs in order; none when a piece has no "="
// or an empty key.
std::vector<std::pair<std::string, std::string>> notificationPayload(const std::string& text)
{
    // The text is cut at each comma and each piece at its first "=", so "a=1,b=x=y" gives (a, 1)
    // and (b, x=y), and a value cannot contain a comma. The loop also runs with start equal to the
    // size, so that an empty text or a trailing comma yields an empty piece and is refused. After
    // the last piece, start is one past the size and the loop ends.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string piece = text.substr(start, end - start);
        const size_t equals = piece.find('=');
        if (equals == std::string::npos || equals == 0)
            return {};
        pairs.emplace_back(piece.substr(0, equals), piece.substr(equals + 1));
        start = end + 1;
    }
    return pairs;
}

// Only a real descriptor: a bundle without an Info.plist is refused, not
// shown with the values a missing descriptor stands for.
int printDescriptor(const std::string& path, bool pad)
{
    // folderProblem answers an empty string for a usable folder and otherwise the reason, which
    // goes into the message.
    if (std::string why = qorex::tools::folderProblem(path); !why.empty())
        return qorex::tools::fail(kSpec.name, path + ": not a bundle folder: " + why);
    const std::string plist = path + "/" + shell::kInfoPlistName;
    struct stat status;
    if (stat(plist.c_str(), &status) != 0)
        return qorex::tools::fail(kSpec.name, path + ": no descriptor " + shell::kInfoPlistName);
    // Derives the name handed to the descriptor from the folder: "/x/Foo.app/" loses its trailing
    // slash, then the path before it, then ".app", leaving "Foo". Other extensions stay, as in
    // "hello.bundle". Without the first step, the part after the last slash would be empty.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    // The size test leaves a folder called just ".app" with its name, instead of an empty one.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
        name.resize(name.size() - 4);
    shell::CTAppDescriptor descriptor;
    shell::PropertyListError error;
    if (!descriptor.load(path, name, shell::standInDevice(pad), error))
        return qorex::tools::fail(kSpec.name, plist + ": " + shell::describePropertyListError(error));
    // The line is passed as an argument and not as the format, so a "%" in a descriptor value
    // prints as it is.
    for (const std::string& line : shell::descriptorLines(descriptor))
        std::printf("%s\n", line.c_str());
    return 0;
}

} // namespace

// Turns the command line into ShellOptions, makes the process-wide choices for sound, camera,
// picker, album and resources, and then runs the controller. Every refusal returns a status before
// the controller exists, so a bad option never starts the content. The function leaves by return
// alone, so its scoped objects are destroyed on each path.
static int runTool(int argc, char** argv)
{
    // A bundle's code is compiled into the program: the hello, vibration
    // and lab bundles', and the vibration bundle's greeter library.
    qorex::ScopedCompiledBlock hello(&qorex::scriptblocks::hello::descriptor);
    // These objects are declared before the controller, and locals are destroyed in reverse order,
    // so they outlive it and the content it runs.
    qorex::ScopedCompiledBlock vibration(&qorex::scriptblocks::vibration::descriptor);
    qorex::ScopedCompiledBlock greeter(&qorex::scriptblocks::greeter::descriptor);
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    // Standard output carries the content's trace lines of a headless run; the runtime's own log goes to standard error.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    // The options end at the first "--"; the launch arguments the content
    // sees are the whole command line.
    int optionCount = argc;
    // For "qrishell b.bundle --headless -- a b" optionCount becomes 3, so the parser sees neither
    // the "--" nor what follows it. Without a "--" it stays argc.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            optionCount = i;
            break;
        }
    }
    int status = 0;
    const std::optional<ToolOptions> options = ToolOptions::parse(kSpec, optionCount, argv, status);
    // Without options there is nothing to run, and the parser's status becomes the exit status.
    if (!options)
        return status;
    // The default is set before the call. The device is read ahead of the other options because
    // the descriptor printout needs it as well.
    std::string device = "phone";
    if (!options->choice("device", { "phone", "pad" }, device, status))
        return status;
    // Returns before the remaining options are read, so none of the choices below are made for a
    // printout.
    if (options->has("print-descriptor"))
        return printDescriptor(options->arguments()[0], device == "pad");

    shell::ShellOptions run;
    run.bundle = options->arguments()[0];
    run.pad = device == "pad";
    run.headless = options->has("headless");
    // Kept apart from the number, because run.frames holds a value whether or not the option was
    // given, and a window has a limit only if it was.
    run.framesGiven = options->has("frames");
    run.paced = options->has("paced");
    if (!options->choice("render", { "auto", "cpu", "direct", "gpu" }, run.renderMode, status))
        return status;
    run.traceToStderr = options->has("trace");
    // The option reader works on 64-bit integers, so the value passes through a local that starts
    // at the default. The upper limit of 1000000 makes the cast back to int lossless.
    int64_t frames = run.frames;
    if (!options->integer("frames", 1, 1000000, frames, status))
        return status;
    run.frames = int(frames);
    if (!qorex::tools::readFrameFileOptions(*options, run.pngDir, run.snapshots, status, true))
        return status;
    // A window without --frames runs until it is closed.
    if ((run.headless || run.framesGiven) && !qorex::tools::snapshotsWithinRun(*options, run.snapshots, run.frames, status))
        return status;
    // Here, and for the sandbox and the URL below, an option that was not given becomes an empty
    // string.
    run.inputPath = options->value("input").value_or("");
    int64_t seed = 0;
    // run.seed is assigned only if the option was given, so an explicit seed of 0 takes the
    // assignment while a missing one does not. The limits are those of uint32_t, so the cast keeps
    // the value.
    if (options->has("seed")) {
        if (!options->integer("seed", 0, 4294967295LL, seed, status))
            return status;
        run.seed = uint32_t(seed);
    }
    run.sandbox = options->value("sandbox").value_or("");
    // Both debugger options go into one call, which fills run.debugger; a non-empty answer is the
    // reason for refusing them.
    if (const std::string refused = services::debugger::readDebuggerOptions(options->value("debugger"),
                                                                            options->value("debug-listen"), run.debugger);
        !refused.empty())
        return qorex::tools::usageError(kSpec.name, refused);
    run.openUrl = options->value("open-url").value_or("");
    if (std::optional<std::string> payload = options->value("notification")) {
        run.notification = notificationPayload(*payload);
        // A well-formed payload has at least one pair, so an empty list can only mean that the
        // text was malformed or empty.
        if (run.notification.empty())
            return options->badValue("notification", *payload, "KEY=VALUE pairs separated by commas, each key not empty");
    }
    if (std::optional<std::string> geo = options->value("geo")) {
        // Parsed into a local first, so run.position is set only from a text that was accepted as
        // a whole.
        coreplayer::GeoPosition position;
        if (!coreplayer::parseGeoPosition(*geo, position))
            return options->badValue("geo", *geo, "LAT,LON[,ALT] with the latitude within ±90 and the longitude within ±180");
        run.position = position;
    }
    if (std::optional<std::string> answer = options->value("geo-auth")) {
        if (!coreplayer::parseLocationPermission(*answer, run.locationAnswer))
            return options->badValue("geo-auth", *answer, "one of always, wheninuse, denied, undetermined");
    }
    // The default depends on the mode, so run.headless must be known by now: a headless run is
    // silent and a window plays through SDL2. A given --audio then overwrites this choice.
    platform::AudioBackEndChoice audio { run.headless ? platform::AudioBackEndKind::Null : platform::AudioBackEndKind::Sdl, {} };
    if (std::optional<std::string> value = options->value("audio"); value && !platform::AudioBackEnd::parse(*value, audio))
        return options->badValue("audio", *value, "sdl, null or a FILE.wav");
    // Before the first sound opens a queue: the mixer opens its queue then.
    if (std::string reason; !platform::AudioBackEnd::selectOutput(audio, reason))
        return qorex::tools::fail(kSpec.name, audio.path + ": cannot write: " + reason);
    // Before the first camera scan.
    if (std::optional<std::string> value = options->value("camera")) {
        std::string error;
        using Result = platform::CameraSources::OptionResult;
        // The outcomes are kept apart: a value of the wrong form is reported together with the
        // accepted forms, while a refused one is reported with the reason in error.
        Result result = platform::CameraSources::selectOption(*value, error);
        if (result == Result::BadValue)
            return options->badValue("camera", *value, platform::CameraSources::kOptionValues);
        if (result == Result::Refused)
            return qorex::tools::fail(kSpec.name, error);
    }
    if (std::optional<std::string> value = options->value("pick")) {
        std::string error;
        using Result = platform::PickerStandIn::OptionResult;
        // Handled as for --camera: the wrong form and a refusal with its own reason give different
        // messages.
        Result result = platform::PickerStandIn::selectOption(*value, error);
        if (result == Result::BadValue)
            return options->badValue("pick", *value, platform::PickerStandIn::kOptionValues);
        if (result == Result::Refused)
            return qorex::tools::fail(kSpec.name, error);
    }
    if (std::optional<std::string> album = options->value("camera-roll")) {
        if (album->empty())
            return options->badValue("camera-roll", *album, "a folder");
        // A missing album is made when the first picture is saved.
        std::error_code ignored;
        // A folder problem alone is not enough to refuse: the path must also exist, as when it
        // names a plain file. The error_code overload keeps exists() from throwing; if it cannot
        // tell, it answers false and the path is accepted here.
        if (std::string why = qorex::tools::folderProblem(*album); !why.empty() && std::filesystem::exists(*album, ignored))
            return qorex::tools::fail(kSpec.name, *album + ": not an album folder: " + why);
        platform::CameraRollStandIn::setAlbumFolder(*album);
    }
    if (std::optional<std::string> resources = options->value("runtime-resources")) {
        // Unlike the album, this folder has to be usable already, since the program reads from it
        // and does not create it.
        if (std::string why = qorex::tools::folderProblem(*resources); !why.empty())
            return qorex::tools::fail(kSpec.name, *resources + ": not a resource folder: " + why);
        coreplayer::uitext::setRuntimeBundleFolder(*resources);
    }
    // Takes argc and not optionCount, so the program's name, the options and the "--" itself are
    // included.
    run.arguments.assign(argv, argv + argc);
    // Created last, once all the choices above are in place, and destroyed before run, which was
    // declared earlier. What run() answers is the tool's status.
    shell::CTAppController controller(run, stdout, stderr);
    return controller.run();
}

// runTool is passed as a function and not called here, so option parsing and the whole run, with
// the destruction of their objects, happen inside guardedMain.
int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
