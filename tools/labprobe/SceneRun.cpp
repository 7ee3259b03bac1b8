/*
 * Plays the lab in a full player session under a hand-driven clock and prints what each frame
 * shows. A SceneSession is built either from a movie file with catalogue texts or from a bundle
 * copied into a sandbox; construction errors are kept as text and must be checked first. After
 * that, run enters script code, replay and runTimers feed input and timers, and tick advances one
 * frame. runScene joins these: it sets the scene up, then for each frame sends taps, applies the
 * steps, ticks and prints the readings. An empty string means success wherever an error text is
 * returned.
 */
#include "tools/labprobe/SceneRun.h"
#include "player/core/clock/FramePacing.h"

#include "scriptblocks/lab/classes/CSVLoader.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/model/loader/CatalogueFeed.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "lab/shell/code/SessionCode.h"
#include "lab/shell/scene/SceneDriver.h"
#include "lab/shell/scene/SceneScript.h"
#include "player/core/platform/CTPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/session/PlayerSession.h"
#include "services/extensions/ExtensionTable.h"
#include "player/session/RunWorld.h"
#include "player/session/replay/InputReplay.h"
#include "player/session/replay/InputScript.h"
#include "player/core/intervals/IntervalMgr.h"
#include "tools/labprobe/LabProber.h"
#include "base/commandline/ToolOptions.h"
#include "base/Clock.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "tools/tvxrun/TvxRunner.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace lab::probe {

namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::PlayerSession;

// The movie-file constructor uses this seed for its scene; the bundle constructor falls back to it
// when its randomSeed is 0.
constexpr uint32_t kRandomSeed = 20261230;

// The shortest text that reads back as the same number.
std::string shortest(double value)
{
    // Negative zero also compares equal to 0, so it prints as "0" where to_chars would give "-0".
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // Without a precision argument to_chars picks the shortest round-trip form, so 0.1 gives "0.1"
    // and not a long tail of digits. It writes no terminator, hence the string built from the two
    // ends.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "?";
}

// 'body' as the lab's code; the escaping error's text, empty when none.
template<typename Body>
std::string asLab(PlayerSession& session, Body&& body)
{
    // The exception frame needs a core, and the core comes from the toplevel, so a movie without
    // one is answered before anything else.
    const MovieCode code = movieCode(session);
    if (!code.toplevel)
        return "the scene movie runs no code";
    qorex::OxmCore* core = code.toplevel->core();
    qorex::ExceptionFrame frame(core);
    try {
        LabCode lab(code.toplevel, code.domain);
        body(lab.env());
        return {};
    } catch (const qorex::ScriptException&) {
        // The frame has to enter its catch state before the pending exception is turned into text.
        frame.beginCatch();
        return qorex::tvxrun::errorText(core, core->errors().pendingException(), true);
    }
}

} // namespace

// Takes ownership for the rest of the process. The vector holds pointers, so the returned
// reference stays valid when later sessions make it grow.
SceneSession& keepToTheEnd(std::unique_ptr<SceneSession> session)
{
    // Reached from static storage and never destroyed.
    static std::vector<SceneSession*>* const kept = new std::vector<SceneSession*>;
    kept->push_back(session.release());
    return *kept->back();
}

// Members are built in this order and destroyed in reverse, so the block exists before the world
// does and outlasts it.
struct SceneSession::Parts {
    qorex::ScopedCompiledBlock block {&ids::descriptor};
    std::unique_ptr<coreplayer::RunWorld> world;
    // A bare pointer: the session's destructor deletes the player, and tick clears the pointer
    // when the player has shut itself down.
    coreplayer::CTPlayer* player = nullptr;
    std::unique_ptr<PlayerSession> session;
    // Made by the first replayed line and then kept, so one replay object serves the whole run.
    std::unique_ptr<coreplayer::InputReplay> input;
};

// Each failure ends construction early with its text in m_error. A failure before the session is
// made leaves it null; one after that leaves it in place, so only the error text tells whether the
// scene is usable.
SceneSession::SceneSession(const std::string& moviePath, const std::string& csvFolder, int renderWorkers,
                           std::function<void(std::string_view)> trace, uint32_t collectorMode)
    : m_parts(std::make_unique<Parts>())
{
    m_parts->world = std::make_unique<coreplayer::RunWorld>("");
    // Both data files are required here. An empty folder name is not skipped as in LabProber; it
    // would look for "/cdb.csv".
    const DataTexts data = readDataFolder(csvFolder);
    std::string movieText;
    if (!data.error.empty()) {
        m_error = data.error;
        return;
    }
    std::string reason;
    if (std::optional<std::string> bytes = qorex::tools::readFileBytes(moviePath, reason))
        movieText = std::move(*bytes);
    else {
        m_error = moviePath + ": cannot read: " + reason;
        return;
    }
    const std::vector<uint8_t> movieBytes(movieText.begin(), movieText.end());
    // The worker count and collector mode are handed to the world before start creates the player.
    m_parts->world->setRenderWorkers(renderWorkers);
    m_parts->world->setCollectorMode(collectorMode);
    m_parts->player = m_parts->world->start(0, m_error);
    if (!m_parts->player)
        return;
    // No bundle is loaded here: the lab's vibration extension, compiled in,
    // is registered as the bundle's package would register it.
    services::ExtensionTable::of(&m_parts->player->globals())
        ->add("com.mirel.Vibration", "", false, "", "ExtInitializer", "ExtFinalizer");
    coreplayer::SessionOptions sessionOptions;
    if (trace)
        sessionOptions.trace = std::move(trace);
    // The session is created inside the player's entry guard, and the destructor drops it under
    // the same guard.
    coreplayer::PlayerEntryGuard::enter(*m_parts->player,
                                        [&] { m_parts->session = std::make_unique<PlayerSession>(*m_parts->player, sessionOptions); });
    PlayerSession& session = *m_parts->session;
    session.enter([&] {
        // The order matters: the movie is loaded, the session is asked for its screen size, the
        // view is opened at that size, and only then does play start.
        session.loadBytes(movieBytes, 0, {});
        int32_t width = 0, height = 0;
        session.screenSize(coreplayer::StageSetup {}, width, height);
        session.openView(std::make_unique<coreplayer::RecordingViewClient>(width, height));
        session.start(coreplayer::StageSetup {});
    });
    if (const std::string why = session.playFailure(movieBytes.size()); !why.empty()) {
        m_error = moviePath + ": " + why;
        return;
    }
    // One entry does it all, so an error in any step skips the rest and becomes the construction
    // error. The seed is set before the language set-up and the loads.
    m_error = run([&](qorex::script::Env env) {
        // A fixed seed: the effects' random draws repeat from run to run.
        static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = kRandomSeed;
        qorex::script::callStatic(env, script::blockClass(env, ids::classes::Loc::names::self), ids::classes::Loc::static_init);
        completeLoad(env, DataFile::Chemicals, data.chemicals);
        completeLoad(env, DataFile::Reactions, data.reactions);
    });
}

// Runs the movie from a copy of its bundle and leaves the catalogue's loading to the movie or to
// completeCatalogue. The source CSV folder is remembered for that later call.
SceneSession::SceneSession(const BundleRun& bundle, std::function<void(std::string_view)> trace)
    : m_parts(std::make_unique<Parts>()), m_csvFolder(bundle.bundleFolder + "/CSV")
{
    m_parts->world = std::make_unique<coreplayer::RunWorld>(bundle.sandbox);
    if (!m_parts->world->sandboxReady()) {
        m_error = "no sandbox " + bundle.sandbox;
        return;
    }
    std::error_code copyError;
    // Overwriting lets the copy go over files that are already in the target directory.
    std::filesystem::copy(bundle.bundleFolder, m_parts->world->bundleDirectory(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, copyError);
    // With dataLate the CSV folder is taken out of the copy only; the source keeps it. A bundle
    // that has no such folder is no error, since remove_all then just removes nothing.
    if (!copyError && bundle.dataLate)
        std::filesystem::remove_all(m_parts->world->bundleDirectory() + "/CSV", copyError);
    if (copyError) {
        m_error = "cannot copy " + bundle.bundleFolder + ": " + copyError.message();
        return;
    }
    m_parts->world->setRenderWorkers(0);
    m_parts->world->setCollectorMode(bundle.collectorMode);
    m_parts->player = m_parts->world->start(0, m_error);
    if (!m_parts->player)
        return;
    coreplayer::SessionOptions sessionOptions;
    sessionOptions.url = "app:/" + bundle.rootMovie;
    if (trace)
        sessionOptions.trace = std::move(trace);
    coreplayer::PlayerEntryGuard::enter(*m_parts->player, [&] {
        m_parts->session = std::make_unique<PlayerSession>(*m_parts->player, sessionOptions);
        m_error = m_parts->session->loadThroughPlayer();
    });
    if (!m_error.empty())
        return;
    PlayerSession& session = *m_parts->session;
    // 0 means that the caller chose no seed.
    const uint32_t seed = bundle.randomSeed ? bundle.randomSeed : kRandomSeed;
    session.enter([&] {
        // Seeded before start, so the draws the movie makes while starting repeat as well.
        session.runAsMovieCode([&](coreplayer::PlayerOxmCore&, coreplayer::PlayerToplevel& top) {
            static_cast<qorex::MathClass*>(top.getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = seed;
        });
        int32_t width = 0, height = 0;
        session.screenSize(coreplayer::StageSetup {}, width, height);
        session.openView(std::make_unique<coreplayer::RecordingViewClient>(width, height));
        session.start(coreplayer::StageSetup {});
    });
    m_error = session.scriptError();
}

// Puts the data files into the running bundle, then calls the loader; the files must be there
// before the call. An empty result says only that nothing failed, and awaitCatalogue finds out
// whether the catalogue is installed.
std::string SceneSession::completeCatalogue()
{
    std::error_code copyError;
    const std::string target = m_parts->world->bundleDirectory() + "/CSV";
    std::filesystem::create_directories(target, copyError);
    if (!copyError)
        std::filesystem::copy(m_csvFolder, target, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError)
        return "cannot copy " + m_csvFolder + ": " + copyError.message();
    return run([&](qorex::script::Env env) {
        qorex::script::callStatic(env, script::blockClass(env, ids::classes::CSVLoader::names::self), ids::classes::CSVLoader::static_Load);
    });
}

// Reads the installed flag before each tick, so an installed catalogue returns true without using
// a frame. The caller's frame number advances with each tick and can be carried on from there.
// With a limit of 3 there are at most three reads and three ticks. False covers a script error, a
// player shutdown and a spent limit alike.
bool SceneSession::awaitCatalogue(int& frame, int limit)
{
    for (int i = 0; i < limit; ++i) {
        bool installed = false;
        if (!run([&](qorex::script::Env env) {
                installed = ids::DatabaseStaticSlots::get_Installed(script::blockClass(env, ids::classes::Database::names::self));
            }).empty())
            return false;
        if (installed)
            return true;
        if (!tick(frame++))
            return false;
    }
    return false;
}

// The session goes before its player, and the player before the world is terminated. After a
// shutdown seen by tick the player is null, and only the world is left to end.
SceneSession::~SceneSession()
{
    if (m_parts->player) {
        if (m_parts->session)
            coreplayer::PlayerEntryGuard::enter(*m_parts->player, [&] { m_parts->session.reset(); });
        delete m_parts->player;
    }
    m_parts->world->terminate();
}

// Enters the player, runs the body as lab code and then the actions it queued. The body's own
// error is reported first, then the session's script error, and a refused entry only when neither
// gave a text.
std::string SceneSession::run(const std::function<void(qorex::script::Env)>& body)
{
    PlayerSession* session = m_parts->session.get();
    if (!session)
        return m_error.empty() ? "no session" : m_error;
    std::string failure;
    const bool ran = session->enter([&] {
        failure = asLab(*session, body);
        // A failed body leaves its queued actions unrun by this call.
        if (failure.empty())
            session->runQueuedActions();
    });
    if (failure.empty())
        failure = session->scriptError();
    if (failure.empty() && !ran)
        failure = "the player refused the entry";
    return failure;
}

// Needs a live session, so it must not be called once tick has returned false.
qorex::OxmObject* SceneSession::stage() const
{
    return static_cast<qorex::OxmObject*>(coreplayer::StageObject::ofList(m_parts->session->displayList()));
}

// Frame 0 plays at the clock's present time. Later frames first move the clock to the next frame
// time, given in milliseconds: 40.0 becomes 40000000 nanoseconds. The max keeps the clock from
// running backwards when input or timers have already taken it further.
bool SceneSession::tick(int frame)
{
    coreplayer::CTPlayer& player = *m_parts->player;
    base::ManualClock& clock = m_parts->world->clock();
    if (frame > 0)
        clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(player.framePacing().nextFrameTime() * 1e6))));
    if (!player.tick()) {
        // The player shut itself down and took what the session held.
        (void)m_parts->session.release();
        // Tells the destructor that there is neither a player nor a session left to take down.
        m_parts->player = nullptr;
        return false;
    }
    return true;
}

int mixerChannels(coreplayer::CTPlayer* player);   // SceneSound.cpp
std::vector<SceneSession::PlayingSound> mixerSounds(coreplayer::CTPlayer* player);

int SceneSession::soundChannels() const { return mixerChannels(m_parts->player); }

std::vector<SceneSession::PlayingSound> SceneSession::playingSounds() const { return mixerSounds(m_parts->player); }

double SceneSession::nowMs() const { return double(m_parts->world->clock().nowNanos()) / 1e6; }

// Advances the clock to the given time and runs timers without playing a frame. A time already
// past leaves the clock alone but still runs both passes.
std::string SceneSession::runTimers(double ms)
{
    PlayerSession* session = m_parts->session.get();
    if (!session)
        return m_error.empty() ? "no session" : m_error;
    base::ManualClock& clock = m_parts->world->clock();
    clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(ms * 1e6))));
    (void)session->enter([&] {
        // Timers faster than the frame rate run between frames, the others with a frame.
        m_parts->player->intervals()->betweenFramesPass();
        m_parts->player->intervals()->framePass();
        session->runQueuedActions();
    });
    return session->scriptError();
}

// Plays one input line at its own time, so 12 ms sets the clock to 12000000 nanoseconds unless it
// is already later. Actions queued by the input run before the entry ends.
std::string SceneSession::replay(const coreplayer::InputLine& line)
{
    PlayerSession* session = m_parts->session.get();
    if (!session || !session->view())
        return m_error.empty() ? "no session" : m_error;
    base::ManualClock& clock = m_parts->world->clock();
    clock.setNanos(std::max(clock.nowNanos(), uint64_t(line.timeMs) * 1000000));
    (void)session->enter([&] {
        // Built this late because it needs the opened view.
        if (!m_parts->input)
            m_parts->input = std::make_unique<coreplayer::InputReplay>(*session, *session->view());
        // The display list is calculated first, so the input meets the result of that pass.
        session->displayList().calcRender();
        m_parts->input->replay(line);
        session->runQueuedActions();
    });
    return session->scriptError();
}

// The callback's surface is const, so the presenter gets the session's own screen surface, which
// it may lock. Needs a session that has been created.
void SceneSession::setPresenter(std::function<void(render::LockablePixelStore&)> presenter)
{
    PlayerSession& session = *m_parts->session;
    session.setPresenter([&session, presenter](const render::LockablePixelStore&, const uint8_t*) {
        presenter(*session.screen()->getScreenSurface());
    });
}

// Keeps references to the frame number and the failure text, so both must outlive any frame
// presented later. The number is read at the moment of presenting, which is how each picture gets
// its name.
void SceneSession::writeFrames(const std::string& dir, const int& current, std::string& failure)
{
    if (dir.empty())
        return;
    std::error_code ignored;
    // A folder that cannot be made shows up as a failed write instead.
    std::filesystem::create_directories(dir, ignored);
    setPresenter([dir, &current, &failure](render::LockablePixelStore& screen) {
        if (!failure.empty())
            return;
        char name[32];
        // Frame 7 becomes frame-0007.png, and a frame presented twice overwrites its own picture.
        std::snprintf(name, sizeof name, "frame-%04d.png", current);
        std::string writeError;
        if (!render::writeStorePngFile(screen, (std::filesystem::path(dir) / name).string(), writeError))
            failure = writeError;
    });
}

// Returns 0 when the scene ran through, 2 when its text does not parse, and 1 for the other
// failures. Readings go to 'out', errors to stderr.
int runScene(const SceneRunOptions& options, FILE* out)
{
    const std::optional<std::string> sceneText = qorex::tools::readInputFile("labprobe", options.scenePath);
    if (!sceneText)
        return 1;
    const std::string& text = *sceneText;
    scene::SceneScript script;
    std::string error;
    if (!scene::parseScene(text, script, error)) {
        std::fprintf(stderr, "labprobe: %s: %s\n", options.scenePath.c_str(), error.c_str());
        return 2;
    }
    // The session outlives this function, whichever return is taken.
    SceneSession& session = keepToTheEnd(
        std::make_unique<SceneSession>(options.moviePath, options.csvFolder, options.renderWorkers, std::function<void(std::string_view)> {}, options.collectorMode));
    if (!session.error().empty()) {
        std::fprintf(stderr, "labprobe: %s\n", session.error().c_str());
        return 1;
    }
    scene::SceneDriver driver(script);
    std::string failure = session.run([&](qorex::script::Env env) { driver.setUp(env, script::notNull(env, session.stage())); });
    int current = 0;
    session.writeFrames(options.pngDir, current, failure);
    // A negative count takes the script's own; a count of 3 plays frames 0, 1 and 2.
    const int frames = options.frames >= 0 ? options.frames : script.lastFrame();
    for (int f = 0; f < frames && failure.empty(); ++f) {
        // Set before the tick, because the picture writer reads it while the frame is presented.
        current = f;
        // This frame's taps go through the view as a finger would make them.
        for (const scene::SceneStep& s : script.steps) {
            if (s.frame != f || s.kind != scene::SceneStep::Kind::Tap || !failure.empty())
                continue;
            // Each tap becomes three mouse lines, codes 1, 3 and 4 in that order, at the same
            // point rounded to whole numbers: 10.6 goes in as 11.
            for (int code : {1, 3, 4}) {
                coreplayer::InputLine line;
                // Rounded up so that the line is not dated before the clock: at 33.4 ms the first
                // line carries 34 and moves the clock there, and the other two keep 34.
                line.timeMs = int64_t(std::ceil(session.nowMs()));
                line.word = "mouse";
                line.args = {std::to_string(code), std::to_string(int(std::lround(s.x))), std::to_string(int(std::lround(s.y)))};
                failure = session.replay(line);
            }
        }
        if (!failure.empty())
            break;
        // The driver reports a step's trouble as text rather than as a script error, so it is
        // looked at only when the entry itself went well.
        std::string stepError;
        failure = session.run([&](qorex::script::Env env) { (void)driver.beforeFrame(env, f, stepError); });
        if (failure.empty())
            failure = stepError;
        if (!failure.empty())
            break;
        // Returns at once, since the session is gone and no readings can be taken.
        if (!session.tick(f)) {
            std::fprintf(stderr, "labprobe: the player shut down\n");
            return 1;
        }
        scene::SceneReadings r;
        std::vector<std::string> sent, reactions, watched;
        // Read after the tick, so a line shows the state its frame ended with. The values are
        // copied out in one entry and printed outside it.
        failure = session.run([&](qorex::script::Env env) {
            r = driver.readings(env);
            sent = driver.takeSent(env);
            reactions = driver.takeReactions(env);
            watched = driver.watched(env);
        });
        if (!failure.empty())
            break;
        // The colour is padded to six hex digits, so 255 prints as 0x0000FF.
        std::fprintf(out, "frame=%d volume=%s temp=%s color=0x%06X alpha=%s angle=%s depth=%s\n", f, shortest(r.volume).c_str(),
                     shortest(r.temperature).c_str(), r.colour, shortest(r.alpha).c_str(), shortest(r.angle).c_str(), shortest(r.depth).c_str());
        // Printed for a scene that declares pieces even while there are none, and for other scenes
        // once some appear.
        if (script.hasPieces() || r.pieces > 0)
            std::fprintf(out, "frame=%d pieces=%d mass=%s under=%d ptemp=%s lmass=%s\n", f, r.pieces, shortest(r.pieceMass).c_str(), r.underWater,
                         shortest(r.pieceTemp).c_str(), shortest(r.liquidMass).c_str());
        if (!r.label.empty())
            std::fprintf(out, "frame=%d label=%s\n", f, r.label.c_str());
        if (!r.meterNames.empty() || !r.meterReadings.empty())
            std::fprintf(out, "frame=%d meter=%s readings=%s\n", f, r.meterNames.c_str(), r.meterReadings.c_str());
        for (const std::string& message : sent)
            std::fprintf(out, "frame=%d sent=%s\n", f, message.c_str());
        for (const std::string& key : reactions)
            std::fprintf(out, "frame=%d reaction=%s\n", f, key.c_str());
        for (const std::string& line : watched)
            std::fprintf(out, "frame=%d %s\n", f, line.c_str());
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "labprobe: %s: %s\n", options.scenePath.c_str(), failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace lab::probe
