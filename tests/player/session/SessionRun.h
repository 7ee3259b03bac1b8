#pragma once
// A player with one session over a movie's bytes, loaded and started at
// clock 0 and ticked the way the platform ticks it: the first tick at the
// start shows the first frame, each later one runs at the player's next
// frame time. The scripts' trace lines are kept ("vm: " taken off).

#include "player/session/PlayerSession.h"
#include "player/core/clock/FramePacing.h"
#include "player/session/RunWorld.h"

#include "base/Clock.h"
#include "player/core/platform/CTPlayer.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/entry/PlayerEntryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

class SessionRun {
public:
    // 'mustStart' false: a movie the player may refuse to start (its
    // content aborted on loading). 'prepare' (may be empty) runs with the
    // session just made, inside its player's entry, before the load.
    // 'debugger': the session's debugger (none: no debugger);
    // 'debuggingHost': the process globals are a debugging host's. With
    // 'legacyTrace' the legacy frame lines ("legacy: ...") are kept in
    // legacyLines. 'url' (empty: the session's default) is the address the
    // movie is loaded from.
    explicit SessionRun(const std::vector<uint8_t>& movie, bool mustStart = true,
                        const std::function<void(PlayerSession&)>& prepare = {},
                        std::optional<services::debugger::DebuggerSetup> debugger = std::nullopt,
                        bool debuggingHost = false, bool legacyTrace = false, const std::string& url = {})
        : m_world("")
    {
        std::string error;
        m_world.setDebuggingHost(debuggingHost);
        m_player = m_world.start(0, error);
        if (!m_player) {
            ADD_FAILURE() << error;
            return;
        }
        SessionOptions options;
        options.debugger = std::move(debugger);
        options.traceLegacy = legacyTrace;
        if (!url.empty())
            options.url = url;
        options.trace = [this](std::string_view line) {
            if (line.rfind("vm: ", 0) == 0)
                lines.emplace_back(line.substr(4));
            else if (line.rfind("legacy: ", 0) == 0)
                legacyLines.emplace_back(line);
        };
        PlayerEntryGuard::enter(*m_player, [&] {
            m_session = std::make_unique<PlayerSession>(*m_player, options);
            if (prepare)
                prepare(*m_session);
        });
        m_session->enter([&] { m_session->loadBytes(movie, 0, {}); });
        if (mustStart) {
            EXPECT_TRUE(m_session->movie().started());
        }
        m_session->enter([&] { m_session->start(StageSetup {}); });
    }
    ~SessionRun()
    {
        if (!m_player)
            return;
        PlayerEntryGuard::enter(*m_player, [&] { m_session.reset(); });
        delete m_player;
        m_world.terminate();
    }
    SessionRun(const SessionRun&) = delete;
    SessionRun& operator=(const SessionRun&) = delete;

    // One tick (the clock never goes back: a frame that took longer than
    // its interval delays the next).
    void tick()
    {
        base::ManualClock& clock = m_world.clock();
        if (m_ticks++ > 0)
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(m_player->framePacing().nextFrameTime() * 1e6))));
        ASSERT_TRUE(m_player->tick());
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_NO_FATAL_FAILURE(tick());
    }

    // The trace lines as the headless runner prints them: "vm: <line>\n" each.
    std::string vmLines() const
    {
        std::string out;
        for (const std::string& line : lines)
            out += "vm: " + line + "\n";
        return out;
    }

    // Moves the player's clock on (from inside a tick: the frame takes that long).
    void advanceClock(int64_t ms) { m_world.clock().advanceMillis(ms); }

    CTPlayer& player() { return *m_player; }
    PlayerSession& session() { return *m_session; }
    std::vector<std::string> lines;
    std::vector<std::string> legacyLines;

private:
    RunWorld m_world;
    CTPlayer* m_player = nullptr;
    std::unique_ptr<PlayerSession> m_session;
    int m_ticks = 0;
};

} // namespace coreplayer::test
