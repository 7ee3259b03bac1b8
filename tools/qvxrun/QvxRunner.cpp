#include "tools/qvxrun/QvxRunner.h"

#include "base/Clock.h"
#include "player/core/platform/LinuxPlayer.h"
#include "platform/files/CTFileManager.h"
#include "player/core/CTGlobals.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "tools/qvxrun/FramePresenters.h"
#include "tools/qvxrun/RootMovieLoad.h"
#include "tools/qvxrun/RunSandbox.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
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
        } else if (name == "--size" && parseSize(value, options.width, options.height)) {
        } else if (name == "--background" && parseColour(value, options.background)) {
        } else if (name == "--sandbox") {
            options.sandbox = value;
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

// Ticks a bundle load may take before the run gives up on it (the bundle
// posts all of a file's reports at once, so one tick delivers them).
constexpr int kLoadTicks = 16;

}

int runQvx(const QvxRunOptions& options, FILE* out, FILE* log)
{
    RunSandbox sandbox(options.sandbox);
    if (!sandbox.ready()) {
        fprintf(stderr, "qvxrun: no sandbox directory\n");
        return 1;
    }
    base::ManualClock clock(0);
    GlobalsOptions globalsOptions;
    globalsOptions.sandboxRoot = sandbox.root();
    globalsOptions.ownsHeap = true;
    globalsOptions.clock = &clock;
    CTGlobals globals(globalsOptions);
    globals.startup();
    clock.setNanos(options.startMs * 1000000);
    auto* player = static_cast<LinuxPlayer*>(globals.createPlayer(nullptr, nullptr));
    if (!player) {
        globals.terminate();
        fprintf(stderr, "qvxrun: no player\n");
        return 1;
    }
    // The root movie arrives through the player's stream from the bundle;
    // its reports are delivered in the ticks' asynchronous pass.
    RootMovieLoad load(log);
    player->setStreamMovieFactory(&load);
    LoaderContext loader { &player->securityContexts().applicationContext(), 2 };
    bool alive = true;
    if (player->loadMovie(options.url, true, loader, false, nullptr)) {
        for (int ticks = 0; alive && load.state() == RootMovieLoad::State::Loading && ticks < kLoadTicks; ++ticks)
            alive = player->tick();
    }
    if (!alive || load.state() != RootMovieLoad::State::Complete) {
        fprintf(stderr, "qvxrun: cannot load %s%s%s\n", options.url.c_str(), load.failure().empty() ? "" : ": ",
            load.failure().c_str());
        if (alive)
            delete player;
        globals.terminate();
        return 1;
    }
    RootMovie& movie = player->rootMovie();
    movie.frameRate = options.rate ? *options.rate : load.header().framesPerSecond();
    movie.url = player->rootResolution().url();
    movie.version = options.version ? *options.version : load.version();
    // The view's part: a software display context at the stage size, the
    // display list rendering into it after each frame, and its presenter.
    SoftwareDisplayContext context(nullptr, globals.pixelStoreLock(), options.width, options.height);
    std::unique_ptr<WindowPresenter> window;
    if (options.window) {
        std::string error;
        window = WindowPresenter::open(options.width, options.height, error);
        if (!window) {
            fprintf(stderr, "qvxrun: %s\n", error.c_str());
            delete player;
            globals.terminate();
            return 1;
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
        if (window)
            window->show(screen, pixels);
    });
    if (!options.ppmDir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(options.ppmDir, ignored);
    }
    std::unique_ptr<DisplayList> list;
    std::unique_ptr<NodeEventHooks> hooks;
    player->frameObserver = [&](LinuxPlayer& p) {
        ++printed;
        fprintf(out, "t=%.6f timer=%d frame=%d dirty=%d\n", double(clock.nowNanos()) / 1e6, p.getTimer(),
            p.framesRun(), p.dirtyRectCount());
        // Made inside the first tick, where the player's collector is entered.
        if (!list) {
            list = std::make_unique<DisplayList>(&p, p.gc());
            list->setBackgroundColour(options.background);
            list->setRenderTarget(&context);
            // The tree's events reach the display objects of its nodes.
            hooks = std::make_unique<NodeEventHooks>(p);
        }
        list->render();
        context.present();
        if (window && !window->pump())
            presentFailed = true;
    };
    player->setMovieStarted(true);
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
        if (!player->tick()) {
            player = nullptr;   // shut down
            break;
        }
    }
    // A player that shut itself down took its collector with it: the
    // list's node memory is gone, so the list and the hooks' lists are
    // left, not torn down.
    if (player) {
        hooks.reset();
        list.reset();
    } else {
        (void)hooks.release();
        (void)list.release();
    }
    delete player;
    globals.terminate();
    return presentFailed ? 1 : status;
}

} // namespace coreplayer
