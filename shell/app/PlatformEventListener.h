#pragma once
// The shell's listener of a player's platform events: it turns them into
// the player's visibility and background state, pauses, resumes and
// throttles the player, and writes one log line (category 2, ending with
// the root movie's file name in brackets) for each change:
//   5 background, 6 foreground, 7 off screen, 8 back on screen,
//   10 forced pause, 11 forced resume, 12 pause event, 13 resume event.
// An event that changes nothing writes nothing. The player runs only when
// neither the background nor the forced-pause bit holds it; off screen
// alone pauses it only when it is silent, and otherwise throttles it.
// Registered with one player (main thread, inside its entry guard).

#include "player/core/player/PlayerListeners.h"

#include <cstdint>

namespace shell {

class PlatformEventListener final : public coreplayer::PlayerEventListener {
public:
    static constexpr uint32_t kOffscreen = 1;
    static constexpr uint32_t kBackground = 2;
    static constexpr uint32_t kForcedPause = 4;

    void platformEvent(coreplayer::CorePlayer& player, int kind, const void* data) override;
    uint32_t state() const { return m_state; }

private:
    void applyPause(coreplayer::CorePlayer& player);
    void applyResume(coreplayer::CorePlayer& player);
    void log(coreplayer::CorePlayer& player, const char* format);

    uint32_t m_state = 0;
};

} // namespace shell
