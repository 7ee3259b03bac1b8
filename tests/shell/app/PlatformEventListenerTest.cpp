// The shell's listener of platform events on a real player: its pause,
// resume and throttle decisions and the log lines it writes.

#include "shell/app/PlatformEventListener.h"

#include "player/core/globals/LogCategories.h"
#include "player/core/platform/CTPlayer.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/session/RunWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace shell {
namespace {

using coreplayer::CTPlayer;

// Keeps one started player with the listener attached for the length of one case. The destructor's
// body detaches and deletes the player first; the members then die in reverse order, the world
// before the folder name and the listener.
class ListenerRun {
public:
    // The process id keeps test processes running side by side apart. Within one process every run
    // gets the same path, so a run has to remove its folder before the next begins.
    ListenerRun() : m_root(testing::TempDir() + "listener-" + std::to_string(::getpid())), m_world(m_root)
    {
        std::string error;
        player = m_world.start(0, error);
        if (!player)
            ADD_FAILURE() << error;
        // The expected log lines name the content by the last part of this address, as [main.qvx].
        player->rootMovie().url = "app:/dir/main.qvx";
        player->addEventListener(&listener);
        // One bit per category: only the category whose file log() reads is on. The mask is not
        // the player's own, so the destructor clears it.
        coreplayer::setLogCategoryMask(1u << coreplayer::kLogPlayerLifeEvents);
    }
    ~ListenerRun()
    {
        coreplayer::setLogCategoryMask(0);
        player->removeEventListener(&listener);
        delete player;
        m_world.terminate();
        std::filesystem::remove_all(m_root);
    }
    void send(const std::vector<int>& kinds)
    {
        // Each event enters the player separately, so the second of { 5, 6 } meets the state the
        // first left.
        for (int kind : kinds)
            coreplayer::PlayerEntryGuard::enter(*player, [&] { player->handlePlatformEvent(kind, nullptr); });
    }
    // The log's lines, the core's own pause and resume lines left out.
    std::string log() const
    {
        std::ifstream file(m_root + "/Documents/Logs/playerlifeevents.txt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), kept;
        for (size_t at = 0; at < text.size();) {
            // A line keeps its newline, so the kept text still has its "\r\n" endings. In "ab\ncd"
            // the first pass takes "ab\n" and moves to 3; the second finds no newline, takes "cd"
            // and ends the loop.
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            if (line.rfind("Player paused", 0) != 0 && line.rfind("Player resumed", 0) != 0)
                kept += line;
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return kept;
    }

    CTPlayer* player = nullptr;
    PlatformEventListener listener;

private:
    std::string m_root;
    coreplayer::RunWorld m_world;
};

TEST(PlatformEventListener, PauseResumeAndThrottle)
{
    const struct {
        const char* name;
        // Sent in order. In { 5, 10, 6 } the background pause and the forced one are held apart: 6
        // lifts the first, and only 11 lifts the second.
        std::vector<int> kinds;
        bool sounding;
        bool paused;
        bool throttled;
        const char* log;
    } cases[] = {
        { "background pauses", { 5 }, false, true, false, "Player in background [main.qvx]\r\n" },
        { "foreground resumes", { 5, 6 }, false, false, false,
          "Player in background [main.qvx]\r\nPlayer in foreground [main.qvx]\r\n" },
        { "background, forced pause, foreground: still paused", { 5, 10, 6 }, false, true, false,
          "Player in background [main.qvx]\r\nPlayer forced to pause [main.qvx]\r\nPlayer in foreground [main.qvx]\r\n" },
        { "...until the forced resume", { 5, 10, 6, 11 }, false, false, false,
          "Player in background [main.qvx]\r\nPlayer forced to pause [main.qvx]\r\nPlayer in foreground [main.qvx]\r\n"
          "Player forced to resume [main.qvx]\r\n" },
        { "off screen twice: one line, throttled", { 7, 7 }, false, false, true, "Player offscreen [main.qvx]\r\n" },
        { "back on screen", { 7, 8 }, false, false, false, "Player offscreen [main.qvx]\r\nPlayer back onscreen [main.qvx]\r\n" },
        { "on screen already: nothing", { 8, 6, 11 }, false, false, false, "" },
        { "off screen while a sound plays: neither", { 7 }, true, false, false, "Player offscreen [main.qvx]\r\n" },
        { "a pause event", { 12, 12 }, false, true, false, "Player kEventPlayerPause event [main.qvx]\r\n" },
    };
    for (const auto& c : cases) {
        ListenerRun run;
        // The sound has to be noted before the events go out, since event 7 throttles only a
        // silent player, though it is logged either way.
        if (c.sounding)
            run.player->noteSoundActivity(true);
        run.send(c.kinds);
        EXPECT_EQ(run.player->paused(), c.paused) << c.name;
        EXPECT_EQ(run.player->throttled(), c.throttled) << c.name;
        EXPECT_EQ(run.log(), c.log) << c.name;
        if (c.sounding)
            run.player->noteSoundActivity(false);
    }
}

} // namespace
} // namespace shell
