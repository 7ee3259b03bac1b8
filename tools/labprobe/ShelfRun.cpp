/*
 * Builds the reagent shelf in one entry of a player session, then repeats a fixed cycle: tick a
 * frame, run the shelf's update in a second entry, print what changed, and replay the input due
 * before the next frame. The library and an event log are made in the first entry and shared by
 * the later ones. The log is filled by listeners on the page strip and emptied once a frame. One
 * failure string links the entries: once a check finds it filled, the loop ends and the run
 * returns 1.
 */
#include "tools/labprobe/ShelfRun.h"

#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "lab/shell/scene/SceneDriver.h"
#include "player/session/replay/InputScript.h"
#include "tools/labprobe/SceneRun.h"
#include "tools/qvxrun/FramePresenters.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "base/commandline/ToolOptions.h"

#include <cmath>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

namespace lab::probe {

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

// The log's own push method (in the builtin namespace), bound to the log:
// a listener that keeps every event it is given.
Atom pushInto(Env env, Atom log)
{
    // Reading the method as a property, instead of calling it, gives a function value that
    // remembers the log as its receiver. The dispatcher can then call it with the event as its
    // argument, and the event is appended with no listener class of our own.
    qorex::OxmCore* core = env.core();
    qorex::Namespace* builtin = core->namespaces().internNamespace(core->namespaces().newNamespaceForURI(
        core->strings().internConstantString("http://qorex.dev/2026/TV3"), qorex::NamespaceKind::Public));
    qorex::Multiname push(builtin, core->strings().internConstantString("push"));
    qorex::Toplevel* toplevel = env.toplevel();
    return toplevel->getProperty(log, push, qorex::ExecHelpers::vtableOf(toplevel, log));
}

// These names serve the lookups made by name, beside the slot accessors used elsewhere. With
// constinit they are initialized at compile time, so no start-up order between files matters.
constinit qorex::script::Literal kAddChild {"addChild"};
constinit qorex::script::Literal kAddEventListener {"addEventListener"};
constinit qorex::script::Literal kType {"type"};
constinit qorex::script::Literal kX {"x"};
constinit qorex::script::Literal kLength {"length"};
constinit qorex::script::Literal kChemList {"chemList"};
constinit qorex::script::Literal kChem {"chem"};
constinit qorex::script::Literal kCName {"CName"};
constinit qorex::script::Literal kMass {"mass"};
constinit qorex::script::Literal kNumChildren {"numChildren"};

// Goes through the script runtime's own number conversion, so 2.0 prints as "2" and 0.25 as
// "0.25", just as script code would show them.
std::string shortest(Env env, double value) { return script::utf8(qorex::script::toString(env, qorex::script::toAtom(env, value))); }

// What has been taken from the shelf, as the vessel mode prints it.
std::string taken(Env env)
{
    // Builds one string that runShelf compares with the last one, so whatever is put in here
    // decides when a trace line appears. The lists are printed in their own order, which means
    // that a mere reordering counts as a change too.
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    std::string keys;
    Atom registry = qorex::atomOrNull(ids::mainStaticSlots::get_MassLib(main));
    // The bound is inclusive, so the piece numbered MassId is tried as well. Numbers whose entry
    // is not an object are passed over: with MassId 3 and objects under 2 and 3 only, four keys
    // are looked up and two are printed.
    for (uint32_t n = 0; n <= ids::mainStaticSlots::get_MassId(main); ++n) {
        const std::string key = lab::pieces::pieceKey(n);
        if (qorex::isObjectAtom(script::getIndexed(env, registry, script::textAtom(env, key))))
            keys += (keys.empty() ? "" : ",") + key;
    }
    Atom carried = qorex::atomOrNull(ids::mainStaticSlots::get_ReagentPlace(main));
    std::string gases;
    Atom list = qorex::script::getProperty(env, ids::mainStaticSlots::get_MainGas(main), kChemList);
    for (uint32_t i = 0; i < script::arrayLength(env, list); ++i) {
        Atom gas = script::getIndexed(env, list, i);
        const std::string code = script::utf8(qorex::script::toString(env, qorex::script::getProperty(env, qorex::script::getProperty(env, gas, kChem), kCName)));
        // The air's gases are left out before their mass is read, so a change in O2 or N2 alone
        // prints no line.
        if (code == "O2" || code == "N2")
            continue;
        gases += (gases.empty() ? "" : ",") + code + ":" + shortest(env, qorex::script::toNumber(env, qorex::script::getProperty(env, gas, kMass)));
    }
    std::string liquids;
    Atom components = qorex::script::getProperty(env, ids::mainStaticSlots::get_MainLiquid(main), kChemList);
    for (uint32_t i = 0; i < script::arrayLength(env, components); ++i) {
        Atom c = script::getIndexed(env, components, i);
        const std::string code = script::utf8(qorex::script::toString(env, qorex::script::getProperty(env, qorex::script::getProperty(env, c, kChem), kCName)));
        liquids += (liquids.empty() ? "" : ",") + code + ":" + shortest(env, qorex::script::toNumber(env, qorex::script::getProperty(env, c, kMass)));
    }
    return "pieces=" + keys + " liquid=" + liquids + " carried=" + shortest(env, qorex::script::toNumber(env, qorex::script::getProperty(env, carried, kNumChildren)))
           + " gas=" + gases;
}

} // namespace

int runShelf(const ShelfRunOptions& options, FILE* out)
{
    // The input is parsed before a session is made, so a bad line ends the run with 2 without
    // starting the player.
    std::vector<coreplayer::InputLine> input;
    std::string error;
    if (!options.inputPath.empty() && !qorex::tools::parseInputFile(options.inputPath, coreplayer::inputScriptReader(input), error)) {
        std::fprintf(stderr, "labprobe: %s\n", error.c_str());
        return 2;
    }
    SceneSession& session = keepToTheEnd(std::make_unique<SceneSession>(options.moviePath, options.csvFolder, options.renderWorkers,
                                              [out](std::string_view line) { std::fprintf(out, "%.*s\n", int(line.size()), line.data()); }));
    if (!session.error().empty()) {
        std::fprintf(stderr, "labprobe: %s\n", session.error().c_str());
        return 1;
    }
    // Both are set in the first entry and used in every later one. The library stays reachable for
    // the collector through main's slot and the stage, the log through the listeners bound to it.
    OxmObject* library = nullptr;
    OxmObject* events = nullptr;
    // The vessel under the shelf: a scene of one piece step gives it its
    // physics world and piece layers; the step itself lies past the run.
    scene::SceneScript vesselScript;
    vesselScript.steps.push_back(scene::SceneStep {});
    vesselScript.steps.back().kind = scene::SceneStep::Kind::Piece;
    // The frame loop runs while f is below options.frames, itself an int, so f can never reach
    // this value.
    vesselScript.steps.back().frame = std::numeric_limits<int>::max();
    scene::SceneDriver vessel(vesselScript);
    std::string lastTaken;
    std::string failure = session.run([&](Env env) {
        // A fixed seed: the pictures' rotations and lump shapes repeat over runs.
        static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = 20261230;
        OxmObject* stage = script::notNull(env, session.stage());
        ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), stage);
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_Running(main, true);
        if (options.vessel)
            vessel.setUp(env, stage);
        // The shelf joins the stage after the vessel's set-up, because addChild puts a new child
        // in front of those already there. Moving this above the set-up would put the vessel's
        // layers over the shelf.
        Atom made = qorex::script::construct(env, script::blockClass(env, ids::classes::Library::names::self)->atom());
        library = qorex::atomPointer<OxmObject>(made);
        ids::mainStaticSlots::set_ReagentLibrary(main, made);
        qorex::script::callProperty(env, stage->atom(), kAddChild, {made});
        if (options.vessel) {
            // Above the shelf: the carried reagents, then a tapped piece.
            for (auto set : {&ids::mainStaticSlots::set_ReagentPlace, &ids::mainStaticSlots::set_TempMassPlace}) {
                // Each sprite goes both into main's slot and onto the stage. The list order makes
                // TempMassPlace the front one, and the ReagentPlace sprite is the one whose
                // children 'taken' counts, so 'taken' may only be called when this branch has run.
                Atom sprite = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
                set(main, qorex::atomPointer<OxmObject>(sprite));
                qorex::script::callProperty(env, stage->atom(), kAddChild, {sprite});
            }
        }
        qorex::script::callMethod(env, library, ids::classes::Library::init);
        OxmObject* strip = ids::LibrarySlots::get_reagentPlace(library);
        Atom log = qorex::script::newArray(env);
        // The listeners are in place before the page is set and the shelf opened, so an event sent
        // by either is already in the log and prints with frame 0.
        events = qorex::atomPointer<OxmObject>(log);
        for (const char* type : {"SCROLLSTART", "SCROLLEND"})
            qorex::script::callProperty(env, strip->atom(), kAddEventListener, {script::textAtom(env, type), pushInto(env, log)});
        if (options.page > 0)
            qorex::script::callMethod(env, strip, ids::classes::ScrollerContainer::setPage,
                                      {qorex::script::toAtom(env, uint32_t(ids::LibrarySlots::get_pageNumber(library))),
                                       qorex::script::toAtom(env, uint32_t(options.page))});
        if (options.names)
            qorex::script::callMethod(env, library, ids::classes::Library::swapName);
        qorex::script::callMethod(env, library, ids::classes::Library::Open, {qorex::kTrueAtom});
    });
    int current = 0;
    session.writeFrames(options.pngDir, current, failure);
    size_t next = 0;
    // The input window of one frame, about 33.33 ms at 30 frames a second.
    const double frameMs = 1000.0 / 30;
    for (int f = 0; f < options.frames && failure.empty(); ++f) {
        // Set before the tick, since the picture written during the tick takes its number from it.
        current = f;
        std::fflush(out);
        if (!session.tick(f)) {
            std::fprintf(stderr, "labprobe: the player shut down\n");
            return 1;
        }
        failure = session.run([&](Env env) {
            // The document's frame share: the vessel while the lab runs, the shelf every frame.
            if (options.vessel) {
                std::string ignored;
                (void)vessel.beforeFrame(env, f, ignored);
            }
            // Comes after the vessel's share of the same frame, so the takings read below include
            // what both have done.
            qorex::script::callMethod(env, library, ids::classes::Library::update);
            if (options.vessel) {
                // lastTaken starts empty while this string has at least its labels, so the first
                // frame always prints a line, even when nothing has been taken.
                const std::string now = taken(env);
                if (now != lastTaken)
                    std::fprintf(out, "frame=%d %s\n", f, now.c_str());
                lastTaken = now;
            }
            // Events sent while input is replayed after frame 4 are still in the log here at frame
            // 5, and print with that number.
            Atom log = events->atom();
            const uint32_t n = script::arrayLength(env, log);
            OxmObject* strip = ids::LibrarySlots::get_reagentPlace(library);
            for (uint32_t i = 0; i < n; ++i) {
                const std::string type = script::utf8(qorex::script::toString(env, qorex::script::getProperty(env, script::getIndexed(env, log, i), kType)));
                // The page is read from the strip now, not from the event, so two SCROLLEND events
                // in one frame would print the same page.
                if (type == "SCROLLEND")
                    std::fprintf(out, "frame=%d %s page=%u\n", f, type.c_str(), ids::ScrollerContainerSlots::get_page(strip));
                else
                    std::fprintf(out, "frame=%d %s\n", f, type.c_str());
            }
            // The array is emptied in place. A new one would never fill, because the listeners are
            // bound to this one.
            qorex::script::setProperty(env, log, kLength, qorex::script::toAtom(env, int32_t(0)));
        });
        std::fflush(out);
        // Taken before the replay, which itself moves the clock on. With the clock at 100 ms the
        // limit is 133.33: a line at 133 is replayed now, one at 134 waits for the next frame.
        // 'next' only goes forward and stops at the first line not yet due, so the lines are taken
        // in file order, each at most once.
        const double until = session.nowMs() + frameMs;
        for (; failure.empty() && next < input.size() && double(input[next].timeMs) < until; ++next)
            failure = session.replay(input[next]);
    }
    if (failure.empty()) {
        // Reads the state left by the last frame and the input replayed after it, with no further
        // tick. With zero frames it shows the shelf as the set-up left it.
        failure = session.run([&](Env env) {
            OxmObject* strip = ids::LibrarySlots::get_reagentPlace(library);
            std::fprintf(out, "end page=%u x=%s moving=%s open=%s\n", ids::ScrollerContainerSlots::get_page(strip),
                         shortest(env, qorex::script::toNumber(env, qorex::script::getProperty(env, strip->atom(), kX))).c_str(),
                         ids::ScrollerContainerSlots::get_moving(strip) ? "true" : "false",
                         ids::LibrarySlots::get_isOpen(library) ? "true" : "false");
        });
    }
    // Errors from the set-up, a frame, the input or the end line all arrive here, and the first
    // one found is the one printed.
    if (!failure.empty()) {
        std::fprintf(stderr, "labprobe: shelf: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace lab::probe
