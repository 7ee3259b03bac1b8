/*
 * Passes the keep-awake choice to SDL's screen saver switch, and records it even when no video
 * subsystem runs.
 */
#include "platform/device/IdleTimer.h"

#include <SDL.h>

namespace platform {

void IdleTimer::apply(bool keepAwake)
{
    m_sleepDisabled = keepAwake;
    m_reachedDisplay = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!m_reachedDisplay)
        return;
    SDL_EnableScreenSaver();
    if (keepAwake)
        SDL_DisableScreenSaver();
}

} // namespace platform
