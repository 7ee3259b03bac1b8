#include "tools/qvxrun/QvxRunner.h"

#include "base/Clock.h"
#include "player/core/platform/LinuxPlayer.h"
#include "platform/files/CTFileManager.h"
#include "player/core/CTGlobals.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/draw/SoftwareListDrawing.h"
#include "player/display/list/DisplayList.h"
#include "player/display/node/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/events/view/View.h"
#include "tools/qvxrun/FramePresenters.h"
#include "tools/qvxrun/KeyInputLines.h"
#include "tools/qvxrun/RunWorld.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <stdlib.h>

namespace coreplayer {

namespace {

bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    if (!*text || *end || errno || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool parseSize(const char* text, int& width, int& height)
{
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

bool parseColour(const char* text, uint32_t& out)
{
    char* end = nullptr;
    if (std::strlen(text) != 6)
        return false;
    unsigned long v = std::strtoul(text, &end, 16);
    if (*end)
        return false;
    out = 0xff000000u | uint32_t(v);
    return true;
}

}

bool parseQvxRunOptions(int argc, char** argv, QvxRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--window") {
            options.window = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        bool numeric = parseNumber(value, number);
        if (name == "--url") {
            options.url = value;
        } else if (name == "--ppm" && *value) {
            options.ppmDir = value;
        } else if (name == "--png" && *value) {
            options.pngDir = value;
        } else if (name == "--size" && parseSize(value, options.width, options.height)) {
        } else if (name == "--background" && parseColour(value, options.background)) {
        } else if (name == "--sandbox") {
            options.sandbox = value;
        } else if (name == "--input" && *value) {
            options.inputPath = value;
        } else if (name == "--rate" && numeric && number >= 0 && number <= 65535) {
            options.rate = number;
        } else if (name == "--frames" && numeric && number >= 0 && number <= 10000000 && number == std::floor(number)) {
            options.frames = int(number);
        } else if (name == "--version" && numeric && number >= 1 && number <= 255 && number == std::floor(number)) {
            options.version = int(number);
        } else if (name == "--start-ms" && numeric && number >= 0 && number <= 1e15 && number == std::floor(number)) {
            options.startMs = uint64_t(number);
        } else {
            error = "bad option: " + name + " " + value;
            return false;
        }
    }
    return true;
}

namespace {

// Services of the message queue a bundle load may take before the run gives
// up on it (the bundle posts all of a file's reports at once, so one pass
// delivers them). The frames wait for the clock, which starts after the load.
constexpr int kLoadPasses = 16;

// The root movie's stream, writing a line to the log for each report.
class LoggedRootStream final : public ScriptPlayerStream {
public:
    LoggedRootStream(ScriptPlayer& movie, FILE* log) : ScriptPlayerStream(movie), m_log(log) { }

    void parseHeader() override
    {
        fprintf(m_log, "load: open\n");
        ScriptPlayerStream::parseHeader();
    }
    void progress(int64_t loaded, int64_t total, bool final) override
    {
        fprintf(m_log, "load: progress %" PRId64 "/%" PRId64 "\n", loaded, total);
        ScriptPlayerStream::progress(loaded, total, final);
    }
    void complete(int contentVersion) override
    {
        fprintf(m_log, "load: complete\n");
        ScriptPlayerStream::complete(contentVersion);
    }
    void failed(int contentVersion) override
    {
        fprintf(m_log, "load: failed\n");
        ScriptPlayerStream::failed(contentVersion);
    }

private:
    FILE* m_log;
};

// What the player's display tree holds while the run lasts: the root
// display list, the timelines, and the root movie its stream feeds.
struct RunStage {
    RunStage(LinuxPlayer& player, FILE* log)
        : list(&player, player.gc())
        , host(&player)
        , movie(host)
        , stream(movie, log)
        , streams(stream)
        , hooks(player)
    {
        DisplayTreeState& tree = player.displayTree();
        tree.rootList = &list;
        tree.timelines = &registry;
        list.setTimelineRegistry(&registry);
        movie.attachDisplayList(&list, false);
        player.setStreamMovieFactory(&streams);
    }

    DisplayList list;
    TimelineRegistry registry;
    TimelineHost host;
    ScriptPlayer movie;
    LoggedRootStream stream;
    RootMovieStreams streams;
    // The tree's events reach the display objects of its nodes.
    NodeEventHooks hooks;
};

// Why the root movie cannot run; empty once it has loaded and started.
std::string loadFailure(const RunStage& stage, const LinuxPlayer& player)
{
    const ScriptPlayer& movie = stage.movie;
    switch (stage.stream.state()) {
    case ScriptPlayerStream::State::Idle:
    case ScriptPlayerStream::State::Loading:
        return "the load did not end";
    case ScriptPlayerStream::State::Failed:
        return "the stream failed";
    case ScriptPlayerStream::State::Complete:
        break;
    }
    // Unrecognised bytes reach the movie reader, which refuses them with a status.
    if (movie.contentKind() == ScriptPlayer::kContentUnknown)
        return "not a movie";
    if (movie.status() != ScriptPlayer::kStatusOk)
        return "load status " + std::to_string(movie.status());
    if (player.contentAborted())
        return "the content was aborted";
    if (movie.contentKind() != ScriptPlayer::kContentMovie || !movie.headerParsed())
        return "not a movie";
    if (!movie.started())
        return "the movie did not start";
    return {};
}

}

int runQvx(const QvxRunOptions& options, FILE* out, FILE* log)
{
    std::vector<InputLine> input;
    if (!options.inputPath.empty()) {
        std::string error;
        if (!readInputFile(options.inputPath, input, error)) {
            fprintf(stderr, "qvxrun: %s\n", error.c_str());
            return 1;
        }
        // Pointer events are replayed by the movie mode (qvxrun MOVIE --input).
        for (const InputLine& line : input) {
            if (!keyWords().has(line.word)) {
                fprintf(stderr, "qvxrun: %s: line %d: %s is replayed only by qvxrun MOVIE --input\n", options.inputPath.c_str(),
                    line.number, line.word.c_str());
                return 1;
            }
        }
    }
    RunWorld world(options.sandbox);
    auto* player = world.start(options.startMs);
    if (!player)
        return 1;
    base::ManualClock& clock = world.clock();
    // Made and taken down inside the player's collector.
    std::unique_ptr<RunStage> stage;
    PlayerEntryGuard::run(player->collector(), [&] { stage = std::make_unique<RunStage>(*player, log); });
    // The software drawing of the stage's list, installed once the movie loaded.
    std::unique_ptr<SoftwareListDrawing> drawing;
    // A player that shut itself down took its collector with it: the
    // stage's node memory is gone, so the stage is left, not torn down.
    auto finish = [&](int status) {
        if (player) {
            drawing.reset();
            player->setStreamMovieFactory(nullptr);
            PlayerEntryGuard::run(player->collector(), [&] { stage.reset(); });
            player->displayTree() = DisplayTreeState();
            delete player;
        } else {
            (void)drawing.release();
            (void)stage.release();
        }
        world.terminate();
        return status;
    };
    if (!stage) {
        fprintf(stderr, "qvxrun: no display list\n");
        return finish(1);
    }
    // The root movie arrives through the player's stream from the bundle
    // into the movie loader, which starts the movie.
    LoaderContext loader { &player->securityContexts().applicationContext(), 2 };
    std::string failure = "the stream did not start";
    if (player->loadMovie(options.url, true, loader, false, nullptr)) {
        for (int pass = 0; player && stage->stream.state() == ScriptPlayerStream::State::Loading && pass < kLoadPasses; ++pass) {
            bool alive = true;
            PlayerEntryGuard::run(player->collector(), [&] { alive = player->serviceAsyncMessages(player->asyncBudgetAfterTick()); });
            if (!alive)
                player = nullptr;
        }
        failure = player ? loadFailure(*stage, *player) : "the player shut down";
    }
    if (!failure.empty()) {
        fprintf(stderr, "qvxrun: cannot load %s: %s\n", options.url.c_str(), failure.c_str());
        return finish(1);
    }
    ScriptPlayer& root = stage->movie;
    fprintf(log, "movie: status=%d version=%d rate=%g frames=%d frames-loaded=%d started=%d\n", root.status(),
        root.version(), root.header().framesPerSecond(), root.header().frameCount, root.framesLoaded(), root.started() ? 1 : 0);
    // The loader set the root's rate, size and version from the header.
    RootMovie& movie = player->rootMovie();
    if (options.rate)
        movie.frameRate = *options.rate;
    movie.url = player->rootResolution().url();
    if (options.version)
        movie.version = *options.version;
    // The view's part: a software display context at the stage size, the
    // display list rendering into it after each frame, and its presenter.
    SoftwareDisplayContext context(nullptr, world.globals().pixelStoreLock(), options.width, options.height);
    std::unique_ptr<WindowPresenter> window;
    if (options.window) {
        std::string error;
        window = WindowPresenter::open(options.width, options.height, error);
        if (!window) {
            fprintf(stderr, "qvxrun: %s\n", error.c_str());
            return finish(1);
        }
    }
    bool presentFailed = false;
    int printed = 0;
    context.setPresenter([&](const LockablePixelStore& screen, const uint8_t* pixels) {
        if (!options.ppmDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.ppm", printed);
            std::string error;
            if (!writePpm((std::filesystem::path(options.ppmDir) / name).string(), screen, pixels, error)) {
                fprintf(stderr, "qvxrun: %s\n", error.c_str());
                presentFailed = true;
            }
        }
        if (!options.pngDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", printed);
            std::string error;
            if (!writePng((std::filesystem::path(options.pngDir) / name).string(), *context.getScreenSurface(), error)) {
                fprintf(stderr, "qvxrun: %s\n", error.c_str());
                presentFailed = true;
            }
        }
        if (window)
            window->show(screen, pixels);
    });
    for (const std::string& dir : { options.ppmDir, options.pngDir }) {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::create_directories(dir, ignored);
    }
    DisplayList& list = stage->list;
    list.setBackgroundColour(options.background);
    drawing = std::make_unique<SoftwareListDrawing>(list, *player, &world.globals());
    list.setRenderTarget(&context);
    player->frameObserver = [&](LinuxPlayer& p) {
        // The loader showed the first frame; each later one advances the timeline.
        if (printed > 0 && root.started() && !p.contentAborted())
            root.advanceFrame();
        ++printed;
        fprintf(out, "t=%.6f timer=%d frame=%d dirty=%d current=%d\n", double(clock.nowNanos()) / 1e6, p.getTimer(),
            p.framesRun(), p.dirtyRectCount(), root.currentFrame());
        list.render();
        context.present();
        if (window && !window->pump())
            presentFailed = true;
    };
    // The stage's view takes the input events.
    std::optional<View> view;
    if (!input.empty())
        PlayerEntryGuard::run(player->collector(), [&] { view.emplace(player, &list); });
    size_t nextInput = 0;
    auto deliverInput = [&](int64_t nowMs) {
        while (player && view && nextInput < input.size() && input[nextInput].timeMs <= nowMs) {
            const InputLine& line = input[nextInput++];
            const KeyInputEvent e = keyInput(line);
            PlayerEntryGuard::run(player->collector(), [&] {
                TimelineRegistry* registry = list.root() ? list.root()->timelineRegistry() : nullptr;
                ActionList* actions = registry ? &registry->queues[TimelineRegistry::kActionQueue] : nullptr;
                const size_t queued = actions ? actions->size() : 0;
                if (e.down) {
                    view->keyDown(e.key);
                    view->keyPress(e.key);
                } else
                    view->keyUp(e.key);
                SObject* focus = list.tabFocus();
                fprintf(out, "input: t=%" PRId64 " %s code=%d focus=%s\n", line.timeMs, e.down ? "key-down" : "key-up",
                    e.key.keyCode(), focus && !focus->name().empty() ? focus->name().c_str() : "-");
                // The action blocks the key queued, as hex bytes.
                for (size_t i = queued; actions && i < actions->size(); ++i) {
                    const ActionEntry& entry = actions->at(i);
                    fprintf(out, "input: actions");
                    for (int32_t b = 0; entry.actionData && b < entry.length; ++b)
                        fprintf(out, " %02x", entry.actionData[entry.offset + b]);
                    fprintf(out, "\n");
                }
            });
        }
    };
    player->startMovieClock();
    // A tick at each scheduled frame time; ticks that run no frame (none
    // should on this clock) are bounded.
    int status = 0;
    for (int ticks = 0; printed < options.frames; ++ticks) {
        if (ticks > 2 * options.frames + 2) {
            status = 1;
            break;
        }
        clock.setNanos(uint64_t(std::llrint(player->nextFrameTime() * 1e6)));
        deliverInput(int64_t(player->nextFrameTime()));
        if (!player->tick()) {
            player = nullptr;   // shut down
            break;
        }
    }
    if (player) {
        list.setRenderTarget(nullptr);
        PlayerEntryGuard::run(player->collector(), [&] { view.reset(); });
    }
    status = finish(status);
    return presentFailed ? 1 : status;
}

} // namespace coreplayer
