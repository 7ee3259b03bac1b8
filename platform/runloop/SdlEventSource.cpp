/*
 * Empties SDL's queue on each dispatch, dropping events when no handler is set, and treats a
 * negative poll interval as 0.
 */
#include "platform/runloop/SdlEventSource.h"

#include <SDL.h>

namespace platform {

SdlEventSource::SdlEventSource(Handler handler, int pollMillis)
    : m_handler(std::move(handler))
    , m_pollMillis(pollMillis < 0 ? 0 : pollMillis)
{
}

void SdlEventSource::dispatch()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (m_handler)
            m_handler(event);
}

} // namespace platform
