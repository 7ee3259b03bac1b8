/*
 * Keeps a streaming texture of a fixed size, takes rows of pixels into it and draws it through a
 * renderer it does not own. A failed constructor leaves the texture null and the reason in
 * m_error, and upload and present then answer false.
 */
#include "shell/view/SdlScreenTexture.h"

#include <SDL.h>

#include <algorithm>

namespace shell {

SdlScreenTexture::SdlScreenTexture(SDL_Renderer* renderer, int32_t width, int32_t height)
    : m_renderer(renderer), m_width(width), m_height(height)
{
    if (!renderer || width <= 0 || height <= 0) {
        m_error = "no renderer or no size";
        return;
    }
    m_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture)
        m_error = SDL_GetError();
}

SdlScreenTexture::~SdlScreenTexture()
{
    // The renderer must still exist here, because SDL frees a renderer's textures along with it.
    if (m_texture)
        SDL_DestroyTexture(m_texture);
}

bool SdlScreenTexture::upload(const uint8_t* firstRow, int32_t rowBytes, int32_t y0, int32_t y1)
{
    if (!m_texture || !firstRow)
        return false;
    const int32_t top = std::max(y0, 0), bottom = std::min(y1, m_height);
    // Nothing left after clipping is a success, not a refusal.
    if (top >= bottom)
        return true;
    const SDL_Rect rows { 0, top, m_width, bottom - top };
    // firstRow is row y0, not row top: with y0 = -2, top is 0 and two rows of the source are
    // skipped.
    if (SDL_UpdateTexture(m_texture, &rows, firstRow + int64_t(rowBytes) * (top - y0), rowBytes) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    m_rowsUploaded += bottom - top;
    return true;
}

bool SdlScreenTexture::present()
{
    if (!m_texture)
        return false;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    SDL_RenderPresent(m_renderer);
    return true;
}

} // namespace shell
