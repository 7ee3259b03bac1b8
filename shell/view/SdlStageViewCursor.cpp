// The pointer's shape over the stage window: SDL's system cursors for the
// View's kinds and colour cursors made from registered cursor images.

#include "shell/view/SdlStageView.h"
#include "player/events/view/View.h"

#include <SDL.h>

namespace coreplayer {

void SdlStageView::show(SDL_Cursor* cursor, int32_t kind)
{
    if (!cursor)
        return;   // SDL could not make it: the pointer keeps its shape
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
    m_cursor = cursor;
    m_cursorShown = kind;
}

void SdlStageView::setCursor(int32_t kind)
{
    if (!m_window)
        return;
    if (kind == View::kCursorHidden) {
        SDL_ShowCursor(SDL_DISABLE);
        m_cursorShown = kind;
        return;
    }
    SDL_SystemCursor shape = kind == View::kCursorIBeam                                   ? SDL_SYSTEM_CURSOR_IBEAM
                             : kind == View::kCursorButton || kind == View::kCursorHand ? SDL_SYSTEM_CURSOR_HAND
                                                                                         : SDL_SYSTEM_CURSOR_ARROW;
    show(SDL_CreateSystemCursor(shape), kind);
}

void SdlStageView::setCustomCursor(const CursorImage& image)
{
    if (!m_window || image.width < 1 || image.height < 1 || image.pixels.size() != size_t(image.width) * size_t(image.height))
        return;
    // SDL copies the pixels into the cursor, so the surface may wrap ours.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    show(SDL_CreateColorCursor(surface, image.hotX, image.hotY), View::kCursorCustom);
    SDL_FreeSurface(surface);
}

} // namespace coreplayer
