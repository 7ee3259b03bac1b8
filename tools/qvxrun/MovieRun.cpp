#include "tools/qvxrun/MovieRun.h"

#include "render/gpu/display/GpuModeDisplayContext.h"
#include "shell/view/Stage3DContexts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/clock/FramePacing.h"

#include "base/WholeFile.h"
#include "base/commandline/ToolOptions.h"

#include "player/core/platform/CTPlayer.h"
#include "player/core/globals/CTGlobals.h"
#include "player/events/view/View.h"
#include "net/policy/PolicyFileManager.h"
#include "player/core/player/FileDialogAnswers.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/events/view/RecordingViewClient.h"
#include "tools/qvxrun/GlStageClient.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "net/policy/PolicyFileManager.h"
#include "player/session/PlayerSession.h"
#include "player/session/SessionWorkers.h"
#include "player/session/RunWorld.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "tools/qvxrun/AudioOption.h"
#include "player/session/FrameLoop.h"
#include "tools/qvxrun/FramePresenters.h"
#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/SensorInputLines.h"
#include "player/session/replay/TextInputLines.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/MovieStage.h"
#include "tools/qvxrun/SceneExport.h"
#include "tools/qvxrun/StageWindow.h"
#include "tools/rasterscene/SceneWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>

namespace coreplayer {

namespace {

// The run clock's step per pass of the debugger's listen wait.
constexpr uint64_t kListenStepMillis = 500;

const char* bodyName(uint8_t signature)
{
    switch (signature) {
    case 'C':
        return "zlib";
    case 'Z':
        return "lzma";
    default:
        return "plain";
    }
}

void printLoad(FILE* out, const char* what, const ScriptPlayer& movie)
{
    fprintf(out, "load: %s status=%d available=%d frames-loaded=%d started=%d\n", what, int(movie.status()), movie.bytesAvailable(),
        movie.framesLoaded(), movie.started() ? 1 : 0);
}

void printInput(FILE* out, const InputLine& line)
{
    fprintf(out, "input: %lld %s", static_cast<long long>(line.timeMs), line.word.c_str());
    for (const std::string& arg : line.args)
        fprintf(out, " %s", arg.c_str());
    fputc('\n', out);
}

// "cursor: <kind>" for each cursor the View asked of its client since 'seen'.
void printCursorRequests(FILE* out, const RecordingViewClient& client, size_t& seen)
{
    static const std::string kRequest = "setCursor ";
    for (; seen < client.calls.size(); ++seen) {
        const std::string& call = client.calls[seen];
        if (call.rfind(kRequest, 0) == 0)
            fprintf(out, "cursor: %s\n", call.c_str() + kRequest.size());
    }
}

int countChildren(SObject* node)
{
    int n = 0;
    for (SObject* c = node ? node->firstChild() : nullptr; c; c = c->nextSibling())
        ++n;
    return n;
}

// The session of one run: the movie loaded and started, its frames
// ticked by the player on the manual clock, written, shown and replayed into.
class MovieRunner {
public:
    MovieRunner(const MovieRunOptions& options, const std::vector<uint8_t>& file, const std::vector<InputLine>& input,
                RunWorld& world, CTPlayer& player, FILE* out)
        : m_options(options), m_file(file), m_input(input), m_world(world), m_player(&player), m_out(out)
    {
    }

    // The run's status; 'failure' set when a played movie failed.
    int run(std::string& failure);
    // The player shut itself down (and is gone).
    bool shutDown() const { return !m_player; }

private:
    bool playing() const { return m_options.summary || m_options.window; }
    // A movie played for a person ends at its first uncaught script error
    // (its document class's constructor, a listener, a frame script,
    // replayed input) or when the player aborts its content.
    bool ended(std::string& failure) const
    {
        if (!playing() || !m_player)
            return false;
        if (!m_session->scriptError().empty())
            failure = m_session->scriptError();
        else if (m_player->contentAborted())
            failure = "the player aborted the movie's content";
        return !failure.empty();
    }
    bool load(std::string& failure);
    // Stage3D contexts on the direct-mode GL screen: their back buffers in
    // its framebuffer (a window) or off screen (headless).
    void installContexts3D(bool onScreen);
    void present(const render::LockablePixelStore& screen, const uint8_t* pixels, std::string& failure);
    // The input lines due before 'limitMs' (all with a negative limit).
    void replayUntil(double limitMs);
    void teardown();

    const MovieRunOptions& m_options;
    const std::vector<uint8_t>& m_file;
    const std::vector<InputLine>& m_input;
    RunWorld& m_world;
    CTPlayer* m_player;
    FILE* m_out;
    std::unique_ptr<PlayerSession> m_session;
    std::unique_ptr<SessionWorkers> m_workers;
    std::unique_ptr<StageWindow> m_window;
    std::unique_ptr<MovieStage> m_stage;
    RecordingViewClient* m_recording = nullptr;
    // Stage3D contexts on the direct-mode GL screen.
    std::unique_ptr<shell::Stage3DContextProvider> m_contexts3D;
    size_t m_callsSeen = 0;
    size_t m_nextInput = 0;
    int m_current = 0;
    std::chrono::steady_clock::duration m_writing {};
};

void MovieRunner::installContexts3D(bool onScreen)
{
    m_contexts3D = std::make_unique<shell::Stage3DContextProvider>(shell::Stage3DContextOptions {
        .onScreen = onScreen, .glesMajor = m_options.glesMajor,
        .screen = [this](View&) { return m_session ? m_session->screen() : nullptr; } });
    m_player->setContext3DProvider(m_contexts3D.get());
}

bool MovieRunner::load(std::string& failure)
{
    SessionOptions session;
    session.url = m_options.url;
    session.hostVariables = m_options.hostVariables;
    session.headers = m_options.headers;
    session.traceTimeline = m_options.traceTimeline;
    session.traceText = m_options.traceText;
    session.traceLegacy = m_options.traceLegacy;
    if (!m_options.telemetryConfig.empty()) {
        session.telemetry.emplace();
        if (!session.telemetry->loadFile(m_options.telemetryConfig)) {
            failure = "cannot read the telemetry configuration " + m_options.telemetryConfig;
            return false;
        }
    }
    if (m_options.debugger) {
        session.debugger = *m_options.debugger;
        // The listen wait's minute passes on the run's clock, half a second
        // a pass (each pass waits up to 50 ms of real time for the debugger).
        session.debugger->listenIdle = [this] { m_world.clock().advanceMillis(kListenStepMillis); };
    }
    session.trace = [this](std::string_view line) { fprintf(m_out, "%.*s\n", int(line.size()), line.data()); };
    if (!m_options.summary)
        session.constructed = [this](const std::string& name) { fprintf(m_out, "construct: %s\n", name.c_str()); };
    bool loaded = false;
    PlayerEntryGuard::enter(*m_player, [&] {
        m_session = std::make_unique<PlayerSession>(*m_player, std::move(session));
        // Workers the movie starts print their lines as they come.
        m_workers = std::make_unique<SessionWorkers>(*m_session, m_options.url, [this](std::string_view line) {
            fprintf(m_out, "%.*s\n", int(line.size()), line.data());
        });
        loaded = true;
    });
    if (!loaded)
        return false;
    m_session->enter([&] {
        ScriptPlayer& movie = m_session->movie();
        bool headerShown = false;
        m_session->loadBytes(m_file, m_options.piece, [&](int n) {
            if (m_options.traceLoad && movie.headerParsed() && !headerShown) {
                headerShown = true;
                int32_t width = 0, height = 0;
                movie.getFrameSize(width, height);
                fprintf(m_out, "load: header version=%d length=%d body=%s rate=%g frames=%d size=%dx%d attributes=0x%x\n",
                    movie.version(), movie.totalLength(), bodyName(m_file[0]), movie.header().framesPerSecond(),
                    movie.header().frameCount, width, height, movie.fileAttributes());
            }
            if (m_options.traceLoad)
                printLoad(m_out, ("piece " + std::to_string(n)).c_str(), movie);
        });
        if (m_options.traceLoad)
            printLoad(m_out, "complete", movie);
    });
    // A movie played for a person ends at a failed load.
    if (playing()) {
        failure = m_session->playFailure(m_file.size());
        if (!failure.empty())
            return false;
    }
    // The stage's View (a window, or the headless client of replayed input)
    // is there before the document object is made.
    int32_t width = 0, height = 0;
    m_session->screenSize(StageSetup {}, width, height);
    bool opened = true;
    m_session->enter([&] {
        // As the application descriptor's renderMode would, before the View
        // reads it.
        if (!m_options.renderMode.empty())
            m_player->readRenderMode(m_options.renderMode.c_str(),
                                     m_options.depthAndStencil.empty() ? nullptr : m_options.depthAndStencil.c_str());
        if (m_options.window) {
            // Render modes "direct" and "gpu" in a window: the GL screen
            // on the window's display; Stage3D back buffers in its
            // framebuffer in "direct".
            const bool directGl = m_options.renderMode == "direct";
            const bool glScreen = directGl || m_options.renderMode == "gpu";
            if (directGl)
                installContexts3D(true);
            m_window = StageWindow::open(*m_session, width, height, failure, glScreen);
            opened = m_window != nullptr;
            m_session->setScreenFromView(glScreen);
        } else if (m_options.renderMode == "direct" || m_options.renderMode == "gpu") {
            // The view's client makes the screen: the GL context of the
            // mode, drawn into headless on surfaceless EGL. A direct-mode
            // screen gets Stage3D contexts, their back buffers off screen.
            // Replayed input reaches it as it reaches the recording client.
            installContexts3D(false);
            auto client = std::make_unique<GlStageClient>(width, height);
            m_recording = client.get();
            m_stage = std::make_unique<MovieStage>(*m_session, std::move(client));
            m_session->setScreenFromView(true);
        } else if (!m_input.empty()) {
            auto client = std::make_unique<RecordingViewClient>(width, height);
            m_recording = client.get();
            m_stage = std::make_unique<MovieStage>(*m_session, std::move(client));
        } else if (!m_options.renderMode.empty()) {
            // A headless view holds the stage's Stage3D, so its context
            // requests are answered on the player's tick.
            m_stage = std::make_unique<MovieStage>(*m_session, std::make_unique<RecordingViewClient>(width, height));
        }
    });
    if (!opened)
        return false;
    // On a GL screen a StageVideo's plane is one of the screen's own, drawn
    // under the frame, unless the configuration disables such planes.
    if (View* view = m_session->view(); view && (m_options.renderMode == "direct" || m_options.renderMode == "gpu"))
        view->setHardwareVideoPlanesDisabled(m_session->player().globals().settings().disableHWVideoPlanes);
    m_session->enter([&] { m_session->start(StageSetup {}); });
    return true;
}

void MovieRunner::present(const render::LockablePixelStore& screen, const uint8_t* pixels, std::string& failure)
{
    if (m_window)
        m_window->show(screen, pixels);
    const bool dumps = !m_options.ppmDir.empty() || !m_options.pngDir.empty() || !m_options.sceneDir.empty();
    // The frame whose scripts failed is not written.
    std::string failed;
    if (!dumps || !snapshotWanted(m_options.snapshots, m_current) || ended(failed))
        return;
    const auto began = std::chrono::steady_clock::now();
    char name[32];
    std::string error;
    // A frame that cannot be written fails the run (the first such reason is kept).
    if (!m_options.ppmDir.empty()) {
        std::snprintf(name, sizeof name, "frame-%04d.ppm", m_current);
        if (!writePpm((std::filesystem::path(m_options.ppmDir) / name).string(), screen, pixels, error) && failure.empty())
            failure = error;
    }
    if (!m_options.pngDir.empty()) {
        std::snprintf(name, sizeof name, "frame-%04d.png", m_current);
        render::LockablePixelStore* shown = m_session->screen()->presentedFrame();
        if (!shown)
            error = "the presented frame could not be read";
        if ((!shown || !render::writeStorePngFile(*shown, (std::filesystem::path(m_options.pngDir) / name).string(), error)) && failure.empty())
            failure = error;
    }
    if (!m_options.sceneDir.empty()) {
        DisplayList& list = m_session->displayList();
        rasterscene::Scene scene;
        if (!exportVectorScene(list.root(), screen.width(), screen.height(), list.backgroundColour(), scene, error)) {
            if (failure.empty())
                failure = error;
        } else {
            std::snprintf(name, sizeof name, "frame-%04d.json", m_current);
            const std::string path = (std::filesystem::path(m_options.sceneDir) / name).string();
            std::string reason;
            if (!base::writeWholeFile(path, rasterscene::writeScene(scene), reason) && failure.empty())
                failure = "cannot write " + path + ": " + reason;
        }
    }
    m_writing += std::chrono::steady_clock::now() - began;
}

void MovieRunner::replayUntil(double limitMs)
{
    for (; m_stage && m_nextInput < m_input.size() && (limitMs < 0 || double(m_input[m_nextInput].timeMs) < limitMs); ++m_nextInput) {
        const InputLine& line = m_input[m_nextInput];
        m_world.clock().setNanos(uint64_t(line.timeMs) * 1000000);
        m_session->enter([&] {
            printInput(m_out, line);
            m_stage->replay(line);
            printCursorRequests(m_out, *m_recording, m_callsSeen);
        });
    }
}

void MovieRunner::teardown()
{
    // The workers end first: their threads are waited for while the root
    // movie's core, the primordial worker's, still stands.
    if (m_workers)
        m_workers->finish(m_player != nullptr);
    if (!m_player) {
        // The player shut itself down and took its collector with it: what
        // the session held is gone, so it is left, not torn down.
        (void)m_stage.release();
        (void)m_window.release();
        (void)m_session.release();
        m_workers.reset();
        return;
    }
    PlayerEntryGuard::enter(*m_player, [&] {
        m_stage.reset();
        m_window.reset();
        m_workers.reset();
        m_session.reset();
    });
    m_player->setContext3DProvider(nullptr);
}

int MovieRunner::run(std::string& failure)
{
    struct Teardown {
        MovieRunner& runner;
        ~Teardown() { runner.teardown(); }
    } teardown { *this };
    if (!load(failure))
        return 1;
    for (const std::string& dir : { m_options.ppmDir, m_options.pngDir, m_options.sceneDir }) {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::create_directories(dir, ignored);
    }
    std::string writeFailure;
    m_session->setPresenter([&](const render::LockablePixelStore& screen, const uint8_t* pixels) { present(screen, pixels, writeFailure); });
    ScriptPlayer& movie = m_session->movie();
    const auto began = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration busy {};
    const double rate = movie.header().framesPerSecond();
    const double interval = rate > 0 ? 1000.0 / rate : 1.0;
    std::chrono::steady_clock::time_point tickBegan;
    FrameLoop loop;
    loop.before = [&](int f) {
        if (ended(failure))
            return false;
        m_current = f;
        if (m_window || m_options.realTime)
            // Frames paced on the real clock at the movie's rate.
            std::this_thread::sleep_until(began + std::chrono::microseconds(std::llround(f * interval * 1000)));
        if (m_window) {
            bool open = true;
            m_session->enter([&] { open = m_window->pump(); });
            if (!open)
                return false;
        } else if (m_player->rtmpConnections().size() > 0) {
            // A server answers in its own time: while a real-time
            // connection is open, a headless frame waits one interval of
            // the real clock before it runs.
            std::this_thread::sleep_for(std::chrono::microseconds(std::llround(interval * 1000)));
        }
        // The screen is the View's, made on its first frame.
        if (auto* gpu = dynamic_cast<render::GpuModeDisplayContext*>(m_session->screen()))
        {
            gpu->painter().setDrawsDefinitions(!m_options.cpuShapes);
            gpu->painter().setDrawsDrawingLists(!m_options.cpuDrawings);
        }
        tickBegan = std::chrono::steady_clock::now();
        return true;
    };
    loop.after = [&](int f) {
        busy += std::chrono::steady_clock::now() - tickBegan;
        if (ended(failure))
            return false;
        if (!m_options.summary)
            fprintf(m_out, "frame=%d current=%d loaded=%d\n", f, movie.currentFrame(), movie.framesLoaded());
        if (m_options.traceTimeline)
            fprintf(m_out, "timeline: children=%d\n", countChildren(movie.displayNode()));
        if (m_options.afterFrame)
            m_session->enter([&] { m_options.afterFrame(*m_player, f); });
        replayUntil(f + 1 < m_options.frames ? m_player->framePacing().nextFrameTime() : -1);
        return true;
    };
    const bool endless = m_options.window && !m_options.framesGiven;
    int frames = 0;
    const FrameLoop::End end = loop.run(*m_player, m_world.clock(), endless ? -1 : m_options.frames, frames);
    if (end == FrameLoop::End::ShutDown) {
        m_player = nullptr;
        return 1;
    }
    const auto wall = std::chrono::steady_clock::now() - began;
    replayUntil(-1);
    (void)ended(failure);
    // What the player cut down of the movie: one warning line per kind.
    const ContentCuts& cuts = *m_session->contentCuts();
    for (const std::string& line : cuts.warningLines())
        fprintf(stderr, "qvxrun: %s: warning: %s\n", m_options.path.c_str(), line.c_str());
    if (failure.empty())
        failure = writeFailure;
    if (!failure.empty())
        return 1;
    if (m_options.summary) {
        const double ms = std::chrono::duration<double, std::milli>(busy - m_writing).count();
        fprintf(m_out, "summary: frames=%d ms-per-frame=%.1f cuts=%u budget-ms=%.1f", frames, frames ? ms / frames : 0.0,
            cuts.total(), interval);
        if (m_options.window) {
            const double seconds = std::chrono::duration<double>(wall).count();
            fprintf(m_out, " fps=%.1f", seconds > 0 ? frames / seconds : 0.0);
        }
        // The screen a render mode got (software when GL could not be had).
        if (!m_options.renderMode.empty() && m_session->screen()) {
            static const char* const kKinds[] = { "software", "direct", "gpu" };
            const int kind = int(m_session->screen()->kind());
            fprintf(m_out, " screen=%s", kind >= 0 && kind < 3 ? kKinds[kind] : "?");
            // What the GPU renderer drew itself, beside the layer it shows.
            if (const auto* gpu = dynamic_cast<const render::GpuModeDisplayContext*>(m_session->screen()))
                fprintf(m_out, " gpu-shapes=%lld gpu-glyph-runs=%lld gpu-drawings=%lld gpu-filtered=%lld gpu-text-runs=%lld gpu-text-uploads=%llu"
                               " gpu-static-texts=%lld",
                    static_cast<long long>(gpu->gpuDrawnShapes()), static_cast<long long>(gpu->gpuDrawnGlyphRuns()),
                    static_cast<long long>(gpu->gpuDrawnDrawings()), static_cast<long long>(gpu->gpuFilteredNodes()),
                    static_cast<long long>(gpu->gpuDrawnTextRuns()), static_cast<unsigned long long>(gpu->gpuTextRunUploads()),
                    static_cast<long long>(gpu->gpuDrawnStaticTexts()));
        }
        fputc('\n', m_out);
    } else {
        fprintf(m_out, "status=%d frames-loaded=%d started=%d aborted=%d constructed=%zu\n", int(movie.status()), movie.framesLoaded(),
            movie.started() ? 1 : 0, m_player->contentAborted() ? 1 : 0, m_session->constructedClasses().size());
        // After the trace, a movie that did not load ends the run as a failure.
        failure = m_session->playFailure(m_file.size());
        if (!failure.empty())
            return 1;
    }
    return 0;
}

}

int runMovie(const MovieRunOptions& options, FILE* out)
{
    if (std::string error; !selectAudioOutput(options.audio, options.window, error)) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 1;
    }
    if (!options.language.empty() && !text::setPreferredLanguage(options.language)) {
        fprintf(stderr, "qvxrun: bad language: %s\n", options.language.c_str());
        return 2;
    }
    std::string reason;
    const std::optional<std::string> bytes = qorex::tools::readFileBytes(options.path, reason);
    if (!bytes) {
        fprintf(stderr, "qvxrun: %s: cannot read: %s (Error #%d)\n", options.path.c_str(), reason.c_str(), kURLNotFound);
        return 1;
    }
    const std::vector<uint8_t> file(bytes->begin(), bytes->end());
    std::vector<InputLine> input;
    std::string error;
    if (!options.inputPath.empty() && !qorex::tools::parseInputFile(options.inputPath, inputScriptReader(input), error)) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 2;
    }
    // The application's lifecycle lines, the sensors and the native text
    // input belong to the application shell.
    for (const InputLine& line : input) {
        if (appWords().has(line.word) || sensorWords().has(line.word) || textInputWords().has(line.word)) {
            fprintf(stderr, "qvxrun: %s: line %d: %s lines are replayed only by qrishell\n", options.inputPath.c_str(), line.number,
                    line.word.c_str());
            return 2;
        }
    }
    RunWorld world(options.sandbox);
    world.setRenderWorkers(options.renderWorkers);
    // A run with a debugger is a debugging host's: its legacy lists go to
    // the action thread while the debugger is there.
    world.setDebuggingHost(options.debugger.has_value());
    CTPlayer* player = world.start(0, error);
    if (!player) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 1;
    }
    if (!options.fileDialogPaths.empty())
        player->setFileDialogAnswers(std::make_shared<FixedFileDialogAnswers>(options.fileDialogPaths));
    // Cross-domain requests are decided by policy files fetched through the
    // player's stream loader; the player keeps the manager.
    player->security().adoptPolicyFileDecider(std::make_unique<PolicyFileManager>(*player, player->requests().streamLoader()));
    if (options.prepare)
        options.prepare(*player);
    std::string failure;
    bool shutDown = false;
    int status = 0;
    {
        MovieRunner runner(options, file, input, world, *player, out);
        status = runner.run(failure);
        shutDown = runner.shutDown();
    }
    if (!shutDown)
        delete player;
    world.terminate();
    if (!failure.empty()) {
        fprintf(stderr, "qvxrun: %s: %s\n", options.path.c_str(), failure.c_str());
        return 1;
    }
    return status;
}

} // namespace coreplayer
