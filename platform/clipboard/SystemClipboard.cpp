/*
 * Wraps SDL's clipboard calls behind a video subsystem started on demand: reads and writes pass
 * through available(), which tries the start once and keeps its outcome, so a failed start is not
 * retried.
 */
#include "platform/clipboard/SystemClipboard.h"

#include <SDL.h>

namespace platform {

SystemClipboard::~SystemClipboard()
{
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SystemClipboard::available()
{
    if (!m_tried) {
        m_tried = true;
        m_started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return m_started;
}

bool SystemClipboard::hasText()
{
    return available() && SDL_HasClipboardText() == SDL_TRUE;
}

std::optional<std::string> SystemClipboard::text()
{
    if (!hasText())
        return std::nullopt;
    char* made = SDL_GetClipboardText();
    if (!made)
        return std::nullopt;
    std::string out(made);
    // SDL allocated this text, so it goes back through SDL_free once copied.
    SDL_free(made);
    return out;
}

bool SystemClipboard::setText(const std::string& utf8)
{
    return available() && SDL_SetClipboardText(utf8.c_str()) == 0;
}

} // namespace platform
