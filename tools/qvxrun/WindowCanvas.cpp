/*
 * Shows 32-bit frames in an SDL window by copying each into a streaming texture and drawing that
 * with a software renderer. create hands out an object only when both exist, so show uses them
 * without a check.
 */
#include "tools/qvxrun/WindowCanvas.h"

#include "render/bitmaps/core/LockablePixelStore.h"

#include <SDL.h>

namespace coreplayer {

std::unique_ptr<WindowCanvas> WindowCanvas::create(SDL_Window* window, int32_t width, int32_t height, std::string& error)
{
    std::unique_ptr<WindowCanvas> c(new WindowCanvas());
    if (window)
        c->m_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (c->m_renderer)
        c->m_texture = SDL_CreateTexture(c->m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // A null window or a failed renderer leaves the texture null too, so this one test covers
    // every way to fail.
    if (!c->m_texture) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    return c;
}

WindowCanvas::~WindowCanvas()
{
    // The texture goes first, since SDL frees a renderer's textures along with it.
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}

void WindowCanvas::show(const render::LockablePixelStore& store, const uint8_t* pixels)
{
    if (!pixels || render::bitDepthOfPixelFormat(store.format()) != 32)
        return;
    SDL_UpdateTexture(m_texture, nullptr, pixels, store.getRowBytes());
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

} // namespace coreplayer
