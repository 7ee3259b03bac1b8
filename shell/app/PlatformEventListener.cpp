/*
 * Keeps one bit for each lasting reason to hold the player and acts on the player when such a bit
 * flips. An event goes through platformEvent, which returns at once if nothing would change, then
 * logs, updates m_state and calls the player, for background and forced pause through applyPause
 * or applyResume. The bit is changed before the helper runs, because both helpers decide from
 * m_state alone.
 */
#include "shell/app/PlatformEventListener.h"

#include "player/core/player/CorePlayer.h"

#include "player/core/globals/LogCategories.h"

#include <string>

namespace shell {

using coreplayer::CorePlayer;

void PlatformEventListener::log(CorePlayer& player, const char* format)
{
    // The local string keeps the characters behind c_str() alive during the log call; each format
    // passed in has exactly one %s for it.
    const std::string name = player.rootMovie().fileName();
    coreplayer::logCategoryMessage(coreplayer::kLogPlayerLifeEvents, format, name.c_str());
}

void PlatformEventListener::applyPause(CorePlayer& player)
{
    if (m_state & (kForcedPause | kBackground)) {
        if (!player.paused())
            player.pause();
        return;
    }
    if ((m_state & kOffscreen) && player.soundActivity() == 0)
        player.pause();
}

void PlatformEventListener::applyResume(CorePlayer& player)
{
    // Two holds may overlap: background then forced pause makes m_state 6, foreground leaves 4 and
    // returns here, and only the forced resume, leaving 0, reaches resume().
    if (m_state & (kForcedPause | kBackground))
        return;
    if (player.paused())
        player.resume();
}

void PlatformEventListener::platformEvent(CorePlayer& player, int kind, const void*)
{
    switch (kind) {
    case 5:
        if (m_state & kBackground)
            return;
        log(player, "Player in background [%s]\r\n");
        m_state |= kBackground;
        applyPause(player);
        return;
    case 6:
        if (!(m_state & kBackground))
            return;
        log(player, "Player in foreground [%s]\r\n");
        m_state &= ~kBackground;
        applyResume(player);
        return;
    case 7:
        if (m_state & kOffscreen)
            return;
        log(player, "Player offscreen [%s]\r\n");
        m_state |= kOffscreen;
        if (player.soundActivity() == 0)
            player.throttle();
        return;
    case 8:
        if (!(m_state & kOffscreen))
            return;
        log(player, "Player back onscreen [%s]\r\n");
        m_state &= ~kOffscreen;
        player.unthrottle();
        return;
    case 10:
        if (m_state & kForcedPause)
            return;
        log(player, "Player forced to pause [%s]\r\n");
        m_state |= kForcedPause;
        applyPause(player);
        return;
    case 11:
        if (!(m_state & kForcedPause))
            return;
        log(player, "Player forced to resume [%s]\r\n");
        m_state &= ~kForcedPause;
        applyResume(player);
        return;
    case 12:
        if (player.paused())
            return;
        log(player, "Player kEventPlayerPause event [%s]\r\n");
        // No bit records this pause, so a later foreground or forced resume event can end it too.
        player.pause();
        return;
    case 13:
        if (!player.paused())
            return;
        log(player, "Player kEventPlayerResume event [%s] non selective \r\n");
        applyResume(player);
        return;
    default:
        return;
    }
}

} // namespace shell
