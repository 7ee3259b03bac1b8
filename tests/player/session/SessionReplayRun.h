#pragma once
// A cliptest movie (tests/tools/qvxrun/ClipBlockMovie.h) played by a
// player session with input lines replayed into the session's View over the
// headless recording client, the way a platform shell hands them over:
// the first tick at clock 0, each later one at the player's next frame
// time, and after each tick the lines due before the next one (all of them
// after the last), each at its own time inside the player's entry guard.
// Without lines the session opens no View.

#include "player/session/PlayerSession.h"
#include "player/core/clock/FramePacing.h"
#include "player/session/RunWorld.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/MovieStage.h"
#include "tests/tools/qvxrun/ClipBlockMovie.h"

#include "base/Clock.h"
#include "player/core/platform/CTPlayer.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/entry/PlayerEntryGuard.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

struct SessionReplay {
    int status = -1;   // 0: every frame ran; 1: the player shut down or the input was refused
    std::string lines;   // the "input:" and "vm:" lines
    std::string withCursor;   // the same with the "cursor:" lines among them
    std::string keyboard;   // the view's calls that show or hide the on-screen keyboard, one a line
};

// 'prepare' sets up the player before the movie loads.
inline SessionReplay replaySession(const std::vector<uint8_t>& movie, const std::string& input, int frames = 2,
                                   const std::function<void(CorePlayer&)>& prepare = {})
{
    SessionReplay run;
    std::vector<InputLine> lines;
    std::string error;
    if (!readInputScript(input, lines, error)) {
        ADD_FAILURE() << error;
        run.status = 2;
        return run;
    }
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    RunWorld world("");
    CTPlayer* player = world.start(0, error);
    if (!player) {
        ADD_FAILURE() << error;
        return run;
    }
    if (prepare)
        prepare(*player);
    auto log = [&](const std::string& line, bool cursor) {
        if (!cursor)
            run.lines += line + "\n";
        run.withCursor += line + "\n";
    };
    std::unique_ptr<PlayerSession> session;
    std::unique_ptr<MovieStage> stage;
    RecordingViewClient* recording = nullptr;
    size_t callsSeen = 0;
    SessionOptions options;
    options.trace = [&](std::string_view line) {
        if (line.rfind("vm: ", 0) == 0)
            log(std::string(line), false);
    };
    PlayerEntryGuard::enter(*player, [&] { session = std::make_unique<PlayerSession>(*player, options); });
    session->enter([&] { session->loadBytes(movie, 0, {}); });
    int32_t width = 0, height = 0;
    session->screenSize(StageSetup {}, width, height);
    // No lines, no View: the movie plays as it does without a stage.
    session->enter([&] {
        if (lines.empty())
            return;
        auto client = std::make_unique<RecordingViewClient>(width, height);
        recording = client.get();
        stage = std::make_unique<MovieStage>(*session, std::move(client));
    });
    session->enter([&] { session->start(StageSetup {}); });
    size_t next = 0;
    auto replayUntil = [&](double limitMs) {
        for (; next < lines.size() && (limitMs < 0 || double(lines[next].timeMs) < limitMs); ++next) {
            const InputLine& line = lines[next];
            world.clock().setNanos(uint64_t(line.timeMs) * 1000000);
            session->enter([&] {
                std::string text = "input: " + std::to_string(line.timeMs) + " " + line.word;
                for (const std::string& arg : line.args)
                    text += " " + arg;
                log(text, false);
                stage->replay(line);
                static const std::string kRequest = "setCursor ";
                for (; callsSeen < recording->calls.size(); ++callsSeen) {
                    const std::string& call = recording->calls[callsSeen];
                    if (call.rfind(kRequest, 0) == 0)
                        log("cursor: " + call.substr(kRequest.size()), true);
                }
            });
        }
    };
    run.status = 0;
    base::ManualClock& clock = world.clock();
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(player->framePacing().nextFrameTime() * 1e6))));
        if (!player->tick()) {
            ADD_FAILURE() << "the player shut down at frame " << f;
            run.status = 1;
            break;
        }
        replayUntil(f + 1 < frames ? player->framePacing().nextFrameTime() : -1);
    }
    if (run.status == 0) {
        replayUntil(-1);
        for (const std::string& call : recording ? recording->calls : std::vector<std::string> {})
            if (call.rfind("showSoftKeyboard", 0) == 0 || call.rfind("hideSoftKeyboard", 0) == 0)
                run.keyboard += call + "\n";
        PlayerEntryGuard::enter(*player, [&] {
            stage.reset();
            session.reset();
        });
        delete player;
    } else {
        (void)stage.release();
        (void)session.release();
    }
    world.terminate();
    return run;
}

// The run's "vm:" lines without that prefix, one a line; the "input:"
// lines, which restate the input, left out.
inline std::string movieLines(const SessionReplay& run)
{
    std::string out;
    size_t at = 0;
    while (at < run.lines.size()) {
        const size_t end = run.lines.find('\n', at);
        const std::string line = run.lines.substr(at, end - at);
        if (line.rfind("input: ", 0) != 0)
            out += line.substr(4) + "\n";
        at = end + 1;
    }
    return out;
}

inline SessionReplay replaySession(const char* documentClass, const std::string& input, int frames = 2)
{
    return replaySession(clipBlockMovie(documentClass), input, frames);
}

} // namespace coreplayer::test
