/*
 * Plays a movie for a fixed number of ticks and reports on each one. The options that can be
 * refused early are checked first; then a world supplies the player and the clock, and a session
 * loads and starts the root movie. From there FrameLoop drives everything through two callbacks:
 * 'before' sets the tick number and delivers due input, 'after' prints the state line. The
 * presenter runs in between and reads the tick number that 'before' left in 'current'. Once the
 * player exists, every exit goes through 'finish', which takes the session, player and world down
 * in that order.
 */
#include "tools/qvxrun/QvxRunner.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/clock/FramePacing.h"

#include "base/Clock.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/player/FileDialogAnswers.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "net/policy/PolicyFileManager.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/session/PlayerSession.h"
#include "player/session/RunWorld.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "tools/qvxrun/AudioOption.h"
#include "player/session/FrameLoop.h"
#include "tools/qvxrun/FramePresenters.h"
#include "player/session/replay/KeyInputLines.h"
#include "base/commandline/ToolOptions.h"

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

// Returns 1 when setup or loading fails, when a frame file could not be written, or when the
// window asked to stop; otherwise 0. A failed write does not cut the run short: the remaining
// ticks still run and only the status changes.
int runQvx(const QvxRunOptions& options, FILE* out, FILE* log)
{
    if (std::string error; !selectAudioOutput(options.audio, options.window, error)) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 1;
    }
    // The whole input file is read and checked before the world starts, so these early returns
    // have nothing to tear down.
    std::vector<InputLine> input;
    if (!options.inputPath.empty()) {
        std::string error;
        if (!qorex::tools::parseInputFile(options.inputPath, inputScriptReader(input), error)) {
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
    std::string error;
    CTPlayer* player = world.start(int64_t(options.startMs), error);
    if (!player) {
        fprintf(stderr, "qvxrun: %s\n", error.c_str());
        return 1;
    }
    if (!options.fileDialogPaths.empty())
        player->setFileDialogAnswers(std::make_shared<FixedFileDialogAnswers>(options.fileDialogPaths));
    base::ManualClock& clock = world.clock();
    // The movie loads through the player's URL stream provider: http and
    // https over the player's loader thread, the rest from the bundle.
    // Cross-domain requests are decided by policy files fetched through the
    // player's stream loader; the player keeps the manager.
    player->security().adoptPolicyFileDecider(std::make_unique<PolicyFileManager>(*player, player->requests().streamLoader()));
    SessionOptions sessionOptions;
    sessionOptions.url = options.url;
    // Standard output carries the frame lines only.
    sessionOptions.loadReport = [log](std::string_view line) { fprintf(log, "%.*s\n", int(line.size()), line.data()); };
    sessionOptions.trace = sessionOptions.loadReport;
    // Declared ahead of 'finish', which captures the session by reference and may run while it is
    // still null, as when the player refuses the entry.
    std::unique_ptr<PlayerSession> session;
    std::unique_ptr<WindowPresenter> window;
    View* view = nullptr;
    // A player that shut itself down took its collector with it: the
    // session's node memory is gone, so the session is left, not torn down.
    auto finish = [&](int status) {
        if (player) {
            // The session is destroyed inside a player entry and before the player, because it was
            // built on that player.
            PlayerEntryGuard::enter(*player, [&] { session.reset(); });
            delete player;
        } else {
            (void)session.release();
        }
        world.terminate();
        return status;
    };
    // This text survives only if the guard does not run the body. Otherwise the load's own answer
    // replaces it, and an empty string means success.
    std::string failure = "the player refused the entry";
    PlayerEntryGuard::enter(*player, [&] {
        session = std::make_unique<PlayerSession>(*player, sessionOptions);
        failure = session->loadThroughPlayer();
    });
    if (!failure.empty()) {
        fprintf(stderr, "qvxrun: cannot load %s: %s\n", options.url.c_str(), failure.c_str());
        return finish(1);
    }
    ScriptPlayer& root = session->movie();
    fprintf(log, "movie: status=%d version=%d rate=%g frames=%d frames-loaded=%d started=%d\n", int(root.status()),
        root.version(), root.header().framesPerSecond(), root.header().frameCount, root.framesLoaded(), root.started() ? 1 : 0);
    // The overrides have to be in 'setup' before screenSize is asked, since the resulting size is
    // used for both the view and the window.
    StageSetup setup;
    setup.width = options.width;
    setup.height = options.height;
    setup.background = options.background;
    setup.rate = options.rate;
    setup.version = options.version;
    // The stage's view takes the input events; it is there before the document object is made.
    int32_t width = 0, height = 0;
    session->screenSize(setup, width, height);
    // Without input no view is opened; 'view' stays null and deliverInput then does nothing.
    if (!input.empty())
        session->enter([&] { view = &session->openView(std::make_unique<RecordingViewClient>(width, height)); });
    session->enter([&] { session->start(setup); });
    if (options.window) {
        window = WindowPresenter::open(width, height, error);
        if (!window) {
            fprintf(stderr, "qvxrun: %s\n", error.c_str());
            return finish(1);
        }
    }
    for (const std::string& dir : { options.ppmDir, options.pngDir }) {
        // An error here is dropped; a frame that cannot be written is reported by the presenter
        // instead.
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::create_directories(dir, ignored);
    }
    bool presentFailed = false;
    // The number of the tick being run, shared by loop.before, which sets it, and the presenter,
    // which picks and names files by it.
    int current = 0;
    session->setPresenter([&](const render::LockablePixelStore& store, const uint8_t* pixels) {
        if (window)
            window->show(store, pixels);
        // The snapshot list limits the files only; the window has already been given this frame.
        if (!snapshotWanted(options.snapshots, current))
            return;
        // Four digits is a minimum width: tick 7 gives frame-0007.ppm, tick 12345 gives
        // frame-12345.ppm. Even the longest int fits in the 32 bytes.
        char name[32];
        std::string error;
        if (!options.ppmDir.empty()) {
            std::snprintf(name, sizeof name, "frame-%04d.ppm", current);
            if (!writePpm((std::filesystem::path(options.ppmDir) / name).string(), store, pixels, error)) {
                fprintf(stderr, "qvxrun: %s\n", error.c_str());
                presentFailed = true;
            }
        }
        if (!options.pngDir.empty()) {
            std::snprintf(name, sizeof name, "frame-%04d.png", current);
            // The PNG is encoded from the session's own presented frame, not from 'pixels', so it
            // can be missing even when the PPM was written.
            render::LockablePixelStore* shown = session->screen()->presentedFrame();
            if (!shown)
                error = "the presented frame could not be read";
            if (!shown || !render::writeStorePngFile(*shown, (std::filesystem::path(options.pngDir) / name).string(), error)) {
                fprintf(stderr, "qvxrun: %s\n", error.c_str());
                presentFailed = true;
            }
        }
    });
    DisplayList& list = session->displayList();
    size_t nextInput = 0;
    // Delivers the lines due by nowMs, in file order. With lines at 0, 40 and 90 ms, a call for 50
    // delivers two and leaves the third for a later tick. nextInput only moves forward, so no line
    // is delivered twice, and a line waits behind an earlier one that is not yet due.
    auto deliverInput = [&](int64_t nowMs) {
        while (view && nextInput < input.size() && input[nextInput].timeMs <= nowMs) {
            const InputLine& line = input[nextInput++];
            const KeyInputEvent e = keyInput(line);
            session->enter([&] {
                TimelineRegistry* registry = list.root() ? list.root()->timelineRegistry() : nullptr;
                ActionList* actions = registry ? &registry->queues[TimelineRegistry::kActionQueue] : nullptr;
                // The queue's length before the keys go in; entries from this index on are the
                // ones this input line added. With 2 queued before and 4 after, entries 2 and 3
                // are printed.
                const size_t queued = actions ? actions->size() : 0;
                for (const ZolvoKey& key : e.typed) {
                    view->keyDown(key);
                    view->keyPress(key);
                    view->keyUp(key);
                }
                // Typed text has already sent down, press and up for each key. A key-down line
                // sends no up, so the key stays held until a key-up line releases it.
                if (!e.typed.empty()) {
                } else if (e.down) {
                    view->keyDown(e.key);
                    view->keyPress(e.key);
                } else
                    view->keyUp(e.key);
                SObject* focus = list.tabFocus();
                fprintf(out, "input: t=%" PRId64 " %s code=%d focus=%s\n", line.timeMs, !e.typed.empty() ? "type" : e.down ? "key-down" : "key-up",
                    e.key.keyCode(), focus && !focus->name().empty() ? focus->name().c_str() : "-");
                // The action blocks the key queued, as hex bytes.
                for (size_t i = queued; actions && i < actions->size(); ++i) {
                    const ActionEntry& entry = actions->at(i);
                    fprintf(out, "input: actions");
                    // An entry without data still gets its line, just with no bytes after it.
                    for (int32_t b = 0; entry.actionData && b < entry.length; ++b)
                        fprintf(out, " %02x", entry.actionData[entry.offset + b]);
                    fprintf(out, "\n");
                }
            });
        }
    };
    FrameLoop loop;
    loop.before = [&](int f) {
        current = f;
        // Tick 0 runs at the clock's current reading, so 1500000000 ns makes input up to 1500 ms
        // due. Later ticks run at the time the player has scheduled, which is asked for here
        // before the tick.
        deliverInput(f == 0 ? int64_t(clock.nowNanos() / 1000000) : int64_t(player->framePacing().nextFrameTime()));
        return true;
    };
    loop.after = [&](int) {
        fprintf(out, "t=%.6f timer=%d frame=%d dirty=%d current=%d\n", double(clock.nowNanos()) / 1e6, player->getTimer(),
            player->framePacing().framesRun(), player->framePacing().dirtyRectCount(), root.currentFrame());
        // Returning false ends the loop. A window that stops pumping also sets presentFailed, so
        // such a run returns 1.
        return !window || window->pump() || (presentFailed = true, false);
    };
    int ran = 0;
    // After a shutdown the player is already gone. Clearing the pointer makes 'finish' release the
    // session instead of entering or deleting a dead player, and skips closing the view.
    if (loop.run(*player, clock, options.frames, ran) == FrameLoop::End::ShutDown)
        player = nullptr;
    if (player && view)
        session->enter([&] { session->closeView(); });
    const int status = finish(0);
    return presentFailed ? 1 : status;
}

} // namespace coreplayer
