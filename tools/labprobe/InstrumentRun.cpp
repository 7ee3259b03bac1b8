/*
 * Plays a lab scene with its instruments frame by frame and prints their state. The scene and
 * input files are parsed first, then a session is made and the stage set up inside it. Each frame
 * runs the scene driver and the instruments' share, ticks the player, prints one line read from
 * the static slots of the lab's main class, and replays the pointer events due before the next
 * frame. Script code runs through session.run, whose returned text is empty on success and
 * otherwise ends the run.
 */
#include "tools/labprobe/InstrumentRun.h"

#include "scriptblocks/lab/classes/Heater.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/Setting.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/scene/InstrumentScene.h"
#include "lab/shell/scene/SceneDriver.h"
#include "lab/shell/scene/SceneScript.h"
#include "player/session/replay/InputScript.h"
#include "tools/labprobe/SceneRun.h"
#include "tools/qvxrun/FramePresenters.h"
#include "base/commandline/ToolOptions.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lab::probe {

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;
using Main = ids::mainStaticSlots;

std::string text(Env env, Atom value) { return script::utf8(qorex::script::toString(env, value)); }
std::string field(Env env, Atom object, const char* name) { return text(env, script::getNamed(env, object, name)); }

std::string gasTemperatures(Env env, Atom gas)
{
    Atom list = script::getNamed(env, gas, "chemList");
    // A chemList that is no object counts as empty, so a vessel without gas prints "-" and the
    // field never goes blank.
    const uint32_t n = qorex::isObjectAtom(list) ? script::arrayLength(env, list) : 0;
    std::string out;
    for (uint32_t i = 0; i < n; ++i)
        out += (i ? "," : "") + field(env, script::getIndexed(env, list, i), "temp");
    return out.empty() ? "-" : out;
}

// The demonstration clip the panel shows, "-" for none.
std::string demonstration(Env env, Atom panel)
{
    // The order of the names decides: the first visible clip is reported, even if a later one is
    // visible too.
    for (const char* name : {"Burner", "Match", "Lid", "Zivuru", "Blender", "Separator", "Condensor", "Filter", "Meter"})
        if (qorex::script::toBoolean(env, script::getNamed(env, script::getNamed(env, panel, name), "visible")))
            return name;
    return "-";
}

// Everything is fetched anew from the main class at each call, so the line shows the state at that
// moment and nothing is kept between frames.
std::string line(Env env, int frame)
{
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    Atom liquid = Main::get_MainLiquid(main), burner = Main::get_MainBurner(main), cooler = Main::get_MainCooler(main);
    auto closer = [&](Atom o) { return field(env, o, "isLock") + ":" + field(env, o, "visible"); };
    // The temperature is computed by getAvgTemp from the liquid, unlike the volume beside it,
    // which is read as a property.
    return "frame=" + std::to_string(frame) + " volume=" + field(env, liquid, "realVolume") + " temp="
           + text(env, qorex::script::toAtom(env, ids::LiquidBodies::getAvgTemp(env, qorex::atomPointer<OxmObject>(liquid))))
           + " gas=" + gasTemperatures(env, Main::get_MainGas(main)) + " burner=" + field(env, burner, "x") + ":" + field(env, burner, "isOpen")
           + " cooler=" + field(env, cooler, "x") + ":" + field(env, cooler, "isOpen") + ":" + field(env, cooler, "visible")
           + " lid=" + closer(Main::get_MainCap(main)) + " filter=" + closer(Main::get_MainFilter(main))
           + " separator=" + closer(Main::get_MainSeparator(main)) + " blender=" + field(env, Main::get_MainBlender(main), "isOpen") + ":"
           + field(env, Main::get_MainBlender(main), "blending") + " match=" + field(env, Main::get_MainHeater(main), "isOpen")
           + " setting=" + field(env, Main::get_MainSetting(main), "visible") + " video=" + field(env, Main::get_MainVideo(main), "visible") + ":"
           + demonstration(env, Main::get_MainVideo(main))
           + " running=" + (Main::get_Running(main) ? "true" : "false");
}

} // namespace

int runInstruments(const InstrumentRunOptions& options, FILE* out)
{
    // Stays an empty script when no scene path is given; the driver is built from it either way.
    scene::SceneScript script;
    std::string error;
    if (!options.scenePath.empty()) {
        const std::optional<std::string> sceneText = qorex::tools::readInputFile("labprobe", options.scenePath);
        if (!sceneText)
            return 1;
        if (!scene::parseScene(*sceneText, script, error)) {
            std::fprintf(stderr, "labprobe: %s: %s\n", options.scenePath.c_str(), error.c_str());
            return 2;
        }
    }
    std::vector<coreplayer::InputLine> input;
    if (!options.inputPath.empty() && !qorex::tools::parseInputFile(options.inputPath, coreplayer::inputScriptReader(input), error)) {
        std::fprintf(stderr, "labprobe: %s\n", error.c_str());
        return 2;
    }
    // Lines from the session go to the same stream as the state lines. A string_view need not end
    // in a zero byte, hence the explicit length.
    SceneSession& session = keepToTheEnd(std::make_unique<SceneSession>(options.moviePath, options.csvFolder, options.renderWorkers,
                                              [out](std::string_view l) { std::fprintf(out, "%.*s\n", int(l.size()), l.data()); }));
    // The constructor reports trouble through error(), so this check has to come before the first
    // run.
    if (!session.error().empty()) {
        std::fprintf(stderr, "labprobe: %s\n", session.error().c_str());
        return 1;
    }
    scene::SceneDriver driver(script);
    // The vessel is set up before the instruments are laid out, and the settings page and the
    // match are started last, on objects read from the main class after that layout.
    std::string failure = session.run([&](Env env) {
        OxmObject* stage = script::notNull(env, session.stage());
        driver.setUp(env, stage);
        scene::setUpInstruments(env, stage);
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        if (options.settings)
            qorex::script::callMethod(env, qorex::atomPointer<OxmObject>(Main::get_MainSetting(main)), ids::classes::Setting::Open, {qorex::kTrueAtom});
        if (options.match)
            qorex::script::callMethod(env, qorex::atomPointer<OxmObject>(Main::get_MainHeater(main)), ids::classes::Heater::Start);
    });
    int current = 0;
    session.writeFrames(options.pngDir, current, failure);
    size_t next = 0;
    // A failure in the set-up or in the last replay stops the loop here. With 0 frames only the
    // set-up runs and no state line is printed.
    for (int f = 0; f < options.frames && failure.empty(); ++f) {
        current = f;
        std::string stepError;
        // The instruments get their share only if the driver's step succeeded. Its error travels
        // in stepError, because a step that returns false does not make session.run fail.
        failure = session.run([&](Env env) {
            if (driver.beforeFrame(env, f, stepError))
                scene::instrumentFrame(env);
        });
        // A script error takes precedence over the driver's own message.
        if (failure.empty())
            failure = stepError;
        if (!failure.empty())
            break;
        std::fflush(out);
        // A false tick means the player has ended, which is reported apart from script errors but
        // with the same status 1.
        if (!session.tick(f)) {
            std::fprintf(stderr, "labprobe: the player shut down\n");
            return 1;
        }
        double frameMs = 0;
        // Read after the tick, the line shows what the frame left behind. The frame rate is asked
        // for every time, so a change made by a script counts at once; 25 frames a second give 40
        // ms.
        failure = session.run([&](Env env) {
            std::fprintf(out, "%s\n", line(env, f).c_str());
            frameMs = 1000 / qorex::script::toNumber(env, script::getNamed(env, session.stage()->atom(), "frameRate"));
        });
        std::fflush(out);
        // The input up to the next frame's time, in the gap between frames.
        const double until = session.nowMs() + frameMs;
        // The index carries on from frame to frame, so each event is replayed at most once and in
        // list order. With the clock at 100 ms and 40 ms a frame, an event at 139 goes now and one
        // at 140 waits for the next gap. Events later than the last gap are not replayed.
        for (; failure.empty() && next < input.size() && double(input[next].timeMs) < until; ++next)
            failure = session.replay(input[next]);
    }
    // Failures of the set-up, a frame and a replay all end here; lines already printed stay valid.
    if (!failure.empty()) {
        std::fprintf(stderr, "labprobe: instruments: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace lab::probe
