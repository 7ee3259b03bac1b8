#include "tools/qvxrun/MovieRun.h"

#include "base/Clock.h"
#include "player/core/CTGlobals.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/platform/LinuxPlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/draw/SoftwareListDrawing.h"
#include "player/display/list/DisplayList.h"
#include "player/display/objects/DisplayNodeAnswers.h"
#include "player/display/objects/DisplayObject.h"
#include "player/display/objects/QueuedActions.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/stage/StageObject.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/display/vmcode/MovieCodeSeams.h"
#include "player/events/broadcast/InstalledBroadcasts.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/PlayerCodeContext.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "tools/qvxrun/FramePresenters.h"
#include "tools/qvxrun/InputScript.h"
#include "tools/qvxrun/MovieStage.h"
#include "tools/qvxrun/StageWindow.h"
#include "tools/qvxrun/RunWorld.h"
#include "tools/qvxrun/SceneExport.h"
#include "tools/rasterscene/SceneWriter.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace coreplayer {

namespace {

// What one frame may spend on the player's asynchronous messages.
constexpr int32_t kMessageBudgetMs = 1000;

bool parseCount(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || value < low || value > high)
        return false;
    out = value;
    return true;
}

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

// "<ErrorClass>: Error #<id>: ..." of a thrown value.
std::string describeError(PlayerOxmCore& core, qorex::Exception* e)
{
    if (!e)
        return "an uncaught error";
    qorex::ExceptionFrame frame(&core);
    try {
        qorex::StringUtf8Copy text(core.atomToString(e->atom()));
        return std::string(text.data(), size_t(text.length()));
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return "an uncaught error";
    }
}

// The VM seams of the run, which also print what the timeline hands over
// and construct the document class of a root waiting for it.
class RunSeams final : public MovieCodeSeams {
public:
    RunSeams(KKgc::GC* gc, PlayerOxmCore& core, FILE* out, bool trace) : MovieCodeSeams(gc, core), m_out(out), m_trace(trace) { }

    void handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run) override
    {
        if (m_trace)
            fprintf(m_out, "timeline: block frame=%d bytes=%d%s\n", movie.currentFrame() + 1, block.length, run ? "" : " lazy");
        MovieCodeSeams::handleBytecodeBlock(movie, block, run);
    }
    bool bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character) override
    {
        const bool bound = MovieCodeSeams::bindSymbolClass(movie, className, character);
        if (m_trace)
            fprintf(m_out, "timeline: symbol %s %s%s\n", className,
                character ? ("id=" + std::to_string(character->id)).c_str() : "document", bound ? "" : " failed");
        return bound;
    }
    // A movie root (the run's movie or a Loader's content) waits for its document object.
    bool queueRootConstruction(SObject* node) override
    {
        auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
        if (!timeline || !timeline->movie())
            return false;
        m_waiting.push_back({timeline->movie(), node});
        return true;
    }
    void movieUnloaded(ScriptPlayer& movie) override
    {
        std::erase_if(m_waiting, [&](const WaitingRoot& w) { return w.movie == &movie; });
        if (m_constructing == &movie)
            m_constructing = nullptr;
        MovieCodeSeams::movieUnloaded(movie);
    }

    // Constructs the document class of each root that waits for it, in
    // queue order; the names of the classes constructed.
    std::vector<std::string> constructWaiting(PlayerOxmCore& core)
    {
        std::vector<std::string> names;
        while (!m_waiting.empty()) {
            const WaitingRoot waiting = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            m_constructing = waiting.movie;
            std::string name = construct(*waiting.movie, waiting.root, core);
            const bool made = !name.empty();
            if (made)
                names.push_back(std::move(name));
            // The Loader hears "init" once its content's document object
            // exists, unless the constructor unloaded the content.
            LoaderCallbacks* loader = m_constructing ? m_constructing->loader() : nullptr;
            const bool kept = m_constructing != nullptr;
            m_constructing = nullptr;
            if (loader)
                loader->onFirstFrame(*waiting.movie);
            // Other roots' LoaderInfos hear "init" at the end of the phase.
            else if (auto* phase = dynamic_cast<QueuedActions*>(core.queuedActionsPhase()); phase && kept && made)
                phase->rootConstructed(waiting.root);
        }
        return names;
    }

private:
    struct WaitingRoot {
        ScriptPlayer* movie;
        SObject* root;
    };

    std::string construct(ScriptPlayer& movie, SObject* root, PlayerOxmCore& core)
    {
        qorex::ClassClosure* cls = documentClass(movie);
        if (!cls)
            return {};
        // The root is parked for the document object's constructor to take.
        core.setPendingNode(root);
        qorex::ExceptionFrame frame(&core);
        try {
            qorex::Atom argv[1] = { cls->atom() };
            cls->construct(0, argv);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            core.setPendingNode(nullptr);
            core.handleUncaughtException(core.errors().pendingException(), scriptMovie(movie).toplevel(), &scriptMovie(movie));
            return {};
        }
        core.setPendingNode(nullptr);
        if (DisplayObject* object = DisplayObject::ofNode(root)) {
            object->setFlag(DisplayObject::kUnderConstruction, false);
            QueuedActions::announceConstructed(root);
        }
        qorex::String* name = cls->ivtable()->traits()->name();
        if (!name)
            return "?";
        qorex::StringUtf8Copy copy(name);
        return std::string(copy.data(), size_t(copy.length()));
    }

    FILE* m_out;
    bool m_trace;
    std::vector<WaitingRoot> m_waiting;
    ScriptPlayer* m_constructing = nullptr;
};

void printLoad(FILE* out, const char* what, const ScriptPlayer& movie)
{
    fprintf(out, "load: %s status=%d available=%d frames-loaded=%d started=%d\n", what, movie.status(), movie.bytesAvailable(),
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

bool snapshotWanted(const MovieRunOptions& options, int frame)
{
    return options.snapshots.empty() || std::find(options.snapshots.begin(), options.snapshots.end(), frame) != options.snapshots.end();
}

// Why a loaded movie cannot play, as the loader reports it; empty when it can.
std::string loadFailure(const ScriptPlayer& movie, size_t fileBytes)
{
    if (movie.status() == ScriptPlayer::kStatusOutOfMemory)
        return "Error #" + std::to_string(kLoadNeverCompleted) + ": the announced length is too large";
    if (!movie.headerParsed() || movie.status() == ScriptPlayer::kStatusInvalidHeader)
        return "Error #" + std::to_string(kUnknownContentType) + ": not a movie";
    if (movie.status() == ScriptPlayer::kStatusDecompressionFailed)
        return "Error #" + std::to_string(kLoadNeverCompleted) + ": the body does not decompress";
    if (movie.status() != ScriptPlayer::kStatusOk)
        return "Error #" + std::to_string(kLoadNeverCompleted) + ": load status " + std::to_string(movie.status());
    if (movie.framesLoaded() < int32_t(movie.header().frameCount) || movie.bytesAvailable() < movie.totalLength())
        return "Error #" + std::to_string(kLoadNeverCompleted) + ": " + std::to_string(movie.framesLoaded()) + " of " +
               std::to_string(movie.header().frameCount) + " frames in " + std::to_string(fileBytes) + " bytes";
    if (!movie.started())
        return "Error #" + std::to_string(kLoadNeverCompleted) + ": the movie did not start";
    return {};
}

// The Stage of the run's list, made as code of the movie (its owner), for
// a movie that runs VM code.
void makeStage(RunSeams& seams, ScriptPlayer& movie, PlayerOxmCore& core, DisplayList& list)
{
    if (!movie.runsVmCode() || !list.root())
        return;
    PlayerToplevel* top = core.toplevelFor(seams.scriptMovie(movie));
    if (!top)
        return;
    qorex::MethodFrame code;
    code.enter(&core, top->domainEnvironment()->asCodeContext());
    {
        // Closed before the code frame leaves: closing restores the method
        // frame saved at its opening, which would relink 'code'.
        qorex::ExceptionFrame frame(&core);
        try {
            StageObject::create(core, *top, list);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            core.handleUncaughtException(core.errors().pendingException(), top, &seams.scriptMovie(movie));
        }
    }
    code.exit(&core);
}

// Forgets the run's tree state once everything of the run is gone.
struct TreeReset {
    DisplayTreeState& tree;
    ~TreeReset() { tree = DisplayTreeState(); }
};

void run(const MovieRunOptions& options, const std::vector<uint8_t>& file, const std::vector<InputLine>& input,
    base::ManualClock& clock, LinuxPlayer& player, FILE* out, std::string& failure)
{
    KKgc::GC* gc = player.gc();
    DisplayList list(&player, gc);
    TimelineRegistry registry;
    DisplayTreeState& tree = player.displayTree();
    tree.rootList = &list;
    tree.timelines = &registry;
    list.setTimelineRegistry(&registry);
    // Script-made display objects belong to the core's player: replayed
    // input reaches them, and their bitmaps decode for it.
    // The first uncaught script error of the run.
    std::string scriptError;
    PlayerOxmCore core(gc, &player, false);
    // The core stays current for the whole run; each step of the run (the
    // start, a frame, an input line) is a script entry of its own, with
    // its own deadline on the manual clock.
    PlayerOxmCoreEnterScope coreScope(&core, PlayerOxmCoreEnterScope::WatchdogEntry::No);
    core.setUncaughtObserver([&](qorex::Exception* e) {
        if (scriptError.empty())
            scriptError = describeError(core, e);
    });
    core.setHeadlessTraceSink([out](std::string_view line) { fprintf(out, "vm: %.*s\n", int(line.size()), line.data()); });
    // Uncaught errors go to the "uncaughtError" listeners before the report.
    UncaughtErrorEventDispatcher uncaughtErrors(core);
    RunSeams seams(gc, core, out, options.traceTimeline);
    // Timeline-placed nodes get their display objects.
    NodeEventHooks hooks(player);
    DisplayNodeAnswers answers(core);
    hooks.setObjectAnswers(&answers);
    seams.installLookups();
    std::vector<std::string> constructed;
    TreeReset reset { tree };
    {
        InstalledBroadcasts broadcasts(player, core, list);
        QueuedActions queued(core, player);
        TimelineHost host(&player, &seams);
        ScriptPlayer movie(host);
        movie.attachDisplayList(&list, false);
        movie.setUrl(options.url);
        movie.setResponseHeaders(options.headers);
        movie.setBytesTotal(int32_t(file.size()));
        movie.onOpen();
        const size_t piece = options.piece ? options.piece : file.size();
        bool headerShown = false;
        for (size_t at = 0, n = 1; at < file.size(); at += piece, ++n) {
            movie.pushData(file.data() + at, int32_t(std::min(piece, file.size() - at)));
            if (options.traceLoad && movie.headerParsed() && !headerShown) {
                headerShown = true;
                int32_t width = 0, height = 0;
                movie.getFrameSize(width, height);
                fprintf(out, "load: header version=%d length=%d body=%s rate=%g frames=%d size=%dx%d attributes=0x%x\n",
                    movie.version(), movie.totalLength(), bodyName(file[0]), movie.header().framesPerSecond(),
                    movie.header().frameCount, width, height, movie.fileAttributes());
            }
            if (options.traceLoad)
                printLoad(out, ("piece " + std::to_string(n)).c_str(), movie);
        }
        movie.streamComplete(true, movie.version());
        if (options.traceLoad)
            printLoad(out, "complete", movie);
        // The document object, then the tick's queued actions.
        auto construct = [&] {
            for (std::string& name : seams.constructWaiting(core)) {
                if (!options.summary)
                    fprintf(out, "construct: %s\n", name.c_str());
                constructed.push_back(std::move(name));
            }
            core.executeQueuedActions();
        };
        // A movie played for a person ends at a failed load.
        if (options.summary || options.window) {
            failure = loadFailure(movie, file.size());
            if (!failure.empty())
                return;
        }
        // The stage drawn in software at the movie's size: for frame dumps,
        // the window, the summary's timing, and replayed input, whose hit
        // tests build shape edges.
        std::unique_ptr<SoftwareDisplayContext> context;
        std::unique_ptr<SoftwareListDrawing> drawing;
        std::unique_ptr<StageWindow> window;
        int32_t width = 0, height = 0;
        movie.getFrameSize(width, height);
        const bool dumps = (!options.ppmDir.empty() || !options.pngDir.empty() || !options.sceneDir.empty()) && width > 0 && height > 0;
        width = std::max(width, 1);
        height = std::max(height, 1);
        int current = 0;
        std::chrono::steady_clock::duration writing {};
        if (dumps || !input.empty() || options.window || options.summary) {
            context = std::make_unique<SoftwareDisplayContext>(nullptr, player.globals().pixelStoreLock(), width, height);
            for (const std::string& dir : { options.ppmDir, options.pngDir, options.sceneDir }) {
                std::error_code ignored;
                if (!dir.empty())
                    std::filesystem::create_directories(dir, ignored);
            }
            context->setPresenter([&](const LockablePixelStore& screen, const uint8_t* pixels) {
                if (window)
                    window->show(screen, pixels);
                if (!dumps || !snapshotWanted(options, current))
                    return;
                const auto began = std::chrono::steady_clock::now();
                char name[32];
                std::string error;
                if (!options.ppmDir.empty()) {
                    std::snprintf(name, sizeof name, "frame-%04d.ppm", current);
                    if (!writePpm((std::filesystem::path(options.ppmDir) / name).string(), screen, pixels, error))
                        fprintf(stderr, "qvxrun: %s\n", error.c_str());
                }
                if (!options.pngDir.empty()) {
                    std::snprintf(name, sizeof name, "frame-%04d.png", current);
                    if (!writePng((std::filesystem::path(options.pngDir) / name).string(), *context->getScreenSurface(), error))
                        fprintf(stderr, "qvxrun: %s\n", error.c_str());
                }
                if (!options.sceneDir.empty()) {
                    rasterscene::Scene scene;
                    if (!exportVectorScene(list.root(), width, height, list.backgroundColour(), scene, error)) {
                        if (failure.empty())
                            failure = error;
                    } else {
                        std::snprintf(name, sizeof name, "frame-%04d.json", current);
                        std::ofstream((std::filesystem::path(options.sceneDir) / name).string()) << rasterscene::writeScene(scene);
                    }
                }
                writing += std::chrono::steady_clock::now() - began;
            });
            drawing = std::make_unique<SoftwareListDrawing>(list, player, &player.globals());
            list.setRenderTarget(context.get());
        }
        std::unique_ptr<MovieStage> stage;
        RecordingViewClient* recording = nullptr;
        size_t callsSeen = 0;
        if (options.window) {
            std::string error;
            window = StageWindow::open(player, list, core, width, height, error);
            if (!window) {
                failure = error;
                list.setRenderTarget(nullptr);
                return;
            }
        } else if (!input.empty()) {
            auto client = std::make_unique<RecordingViewClient>(width, height);
            recording = client.get();
            stage = std::make_unique<MovieStage>(player, list, core, std::move(client));
        }
        const double rate = movie.header().framesPerSecond();
        const double interval = rate > 0 ? 1000.0 / rate : 1.0;
        size_t next = 0;
        // The lines due before 'limitMs' (all with a negative limit).
        auto replayUntil = [&](double limitMs) {
            for (; stage && next < input.size() && (limitMs < 0 || double(input[next].timeMs) < limitMs); ++next) {
                clock.setNanos(uint64_t(input[next].timeMs) * 1000000);
                qorex::ScriptEntryScope entry(core.watchdog());
                printInput(out, input[next]);
                stage->replay(input[next]);
                printCursorRequests(out, *recording, callsSeen);
            }
        };
        // The start showed frame 0; each further frame broadcasts enter
        // frame and advances every timeline once, the last listed first.
        {
            qorex::ScriptEntryScope entry(core.watchdog());
            makeStage(seams, movie, core, list);
            construct();
        }
        const bool playing = options.summary || options.window;
        const auto began = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration busy {};
        const bool endless = options.window && !options.framesGiven;
        int f = 0;
        // A movie played for a person ends at its first uncaught script
        // error (its document class's constructor, a listener, a frame
        // script, replayed input) or when the player aborts its content.
        auto ended = [&] {
            if (!playing)
                return false;
            if (!scriptError.empty())
                failure = scriptError;
            else if (player.contentAborted())
                failure = "the player aborted the movie's content";
            return !failure.empty();
        };
        for (; endless || f < options.frames; ++f) {
            if (ended())
                break;
            current = f;
            // Frame f runs at f × the interval (later when script work took longer).
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llround(f * interval * 1e6))));
            if (window) {
                std::this_thread::sleep_until(began + std::chrono::microseconds(std::llround(f * interval * 1000)));
                // The window's input: a script entry of its own.
                qorex::ScriptEntryScope entry(core.watchdog());
                if (!window->pump())
                    break;
            }
            const auto frameBegan = std::chrono::steady_clock::now();
            {
                // The frame's script work and its paint: one script entry.
                qorex::ScriptEntryScope entry(core.watchdog());
                // The stream reports posted since the last frame (loads from the bundle) come first.
                if (f > 0)
                    player.serviceAsyncMessages(kMessageBudgetMs);
                if (f > 0 && movie.started() && !player.contentAborted()) {
                    broadcasts.enterFrame();
                    TimelineListIterator timelines(registry.timelines);
                    while (ListedTimeline* listed = timelines.next()) {
                        if (auto* timeline = dynamic_cast<ScriptThread*>(listed))
                            timeline->advanceFrame();
                    }
                }
                construct();
                // The interval timers due by the frame's time, after its script work.
                if (f > 0 && movie.started() && !player.contentAborted() && player.intervals())
                    player.intervals()->framePass();
                // "render" to the listeners a Stage.invalidate() since the last frame reaches.
                if (!player.contentAborted())
                    broadcastRender(&core, list);
                // The frame whose scripts failed is not shown.
                if (ended())
                    break;
                if (!options.summary)
                    fprintf(out, "frame=%d current=%d loaded=%d\n", f, movie.currentFrame(), movie.framesLoaded());
                if (context) {
                    list.render();
                    context->present();
                }
            }
            busy += std::chrono::steady_clock::now() - frameBegan;
            if (options.traceTimeline)
                fprintf(out, "timeline: children=%d\n", countChildren(movie.displayNode()));
            replayUntil(f + 1 < options.frames ? (f + 1) * interval : -1);
        }
        const auto wall = std::chrono::steady_clock::now() - began;
        replayUntil(-1);
        (void)ended();
        stage.reset();
        window.reset();
        if (!failure.empty()) {
            list.setRenderTarget(nullptr);
            return;
        }
        if (options.summary) {
            const double ms = std::chrono::duration<double, std::milli>(busy - writing).count();
            fprintf(out, "summary: frames=%d ms-per-frame=%.1f budget-ms=%.1f", f, f ? ms / f : 0.0, interval);
            if (options.window) {
                const double seconds = std::chrono::duration<double>(wall).count();
                fprintf(out, " fps=%.1f", seconds > 0 ? f / seconds : 0.0);
            }
            fputc('\n', out);
        } else {
        fprintf(out, "status=%d frames-loaded=%d started=%d aborted=%d constructed=%zu\n", movie.status(), movie.framesLoaded(),
            movie.started() ? 1 : 0, player.contentAborted() ? 1 : 0, constructed.size());
        }
        if (context)
            list.setRenderTarget(nullptr);
    }
}

}

bool parseMovieRunOptions(int argc, char** argv, MovieRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0) {
            if (!options.path.empty()) {
                error = "more than one movie: " + name;
                return false;
            }
            options.path = name;
            continue;
        }
        if (name == "--window" || name == "--summary") {
            (name == "--window" ? options.window : options.summary) = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        long long number = 0;
        if (name == "--piece" && parseCount(value, 1, 1 << 30, number)) {
            options.piece = size_t(number);
        } else if (name == "--frames" && parseCount(value, 0, 1000000, number)) {
            options.frames = int(number);
            options.framesGiven = true;
        } else if (name == "--workers" && parseCount(value, 0, 15, number)) {
            options.renderWorkers = int(number);
        } else if (name == "--snapshots" && *value) {
            std::string list = value;
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (!parseCount(item.c_str(), 0, 1000000, number)) {
                    error = "bad snapshot frame: " + item;
                    return false;
                }
                options.snapshots.push_back(int(number));
                at = comma == std::string::npos ? list.size() + 1 : comma + 1;
            }
        } else if (name == "--url" && *value) {
            options.url = value;
        } else if (name == "--sandbox") {
            options.sandbox = value;
        } else if (name == "--ppm" && *value) {
            options.ppmDir = value;
        } else if (name == "--png" && *value) {
            options.pngDir = value;
        } else if (name == "--scene" && *value) {
            options.sceneDir = value;
        } else if (name == "--input" && *value) {
            options.inputPath = value;
        } else if (name == "--header" && std::strchr(value, ':')) {
            const char* colon = std::strchr(value, ':');
            const char* text = colon + 1;
            while (*text == ' ')
                ++text;
            options.headers.emplace_back(std::string(value, colon), text);
        } else if (name == "--trace") {
            std::string list = value;
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (item == "load") {
                    options.traceLoad = true;
                } else if (item == "timeline") {
                    options.traceTimeline = true;
                } else {
                    error = "bad trace: " + item;
                    return false;
                }
                at = comma == std::string::npos ? list.size() + 1 : comma + 1;
            }
        } else {
            error = "bad option: " + name + " " + value;
            return false;
        }
    }
    if (options.path.empty()) {
        error = "no movie";
        return false;
    }
    return true;
}

int runMovie(const MovieRunOptions& options, FILE* out)
{
    std::ifstream in(options.path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "qvxrun: %s: Error #%d: cannot read the file\n", options.path.c_str(), kURLNotFound);
        return 1;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputLine> input;
    std::string error;
    if (!options.inputPath.empty() && !readInputFile(options.inputPath, input, error)) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 2;
    }
    RunWorld world(options.sandbox);
    world.setRenderWorkers(options.renderWorkers);
    auto* player = world.start();
    if (!player)
        return 1;
    if (options.prepare)
        options.prepare(*player);
    std::string failure;
    const EntryResult result = PlayerEntryGuard::enter(*player, [&] { run(options, file, input, world.clock(), *player, out, failure); });
    if (result != EntryResult::ShutDown)
        delete player;
    world.terminate();
    if (!failure.empty()) {
        fprintf(stderr, "qvxrun: %s: %s\n", options.path.c_str(), failure.c_str());
        return 1;
    }
    return result == EntryResult::Ran ? 0 : 1;
}

} // namespace coreplayer
