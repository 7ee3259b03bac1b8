#include "tools/qvxrun/FramePresenters.h"

#include "base/WholeFile.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tools/qvxrun/WindowCanvas.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace coreplayer {

bool writePpm(const std::string& path, const render::LockablePixelStore& store, const uint8_t* pixels, std::string& error)
{
    if (!pixels || render::bitDepthOfPixelFormat(store.format()) != 32) {
        error = "the screen store has no 32-bit pixels";
        return false;
    }
    const int32_t w = store.width();
    const int32_t h = store.height();
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const size_t header = ppm.size();
    ppm.resize(header + size_t(w) * size_t(h) * 3);
    char* out = ppm.data() + header;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(store.getRowBytes());
        for (int32_t x = 0; x < w; ++x) {
            // Bytes in memory: blue, green, red, alpha.
            *out++ = char(row[4 * x + 2]);
            *out++ = char(row[4 * x + 1]);
            *out++ = char(row[4 * x + 0]);
        }
    }
    std::string reason;
    if (base::writeWholeFile(path, ppm, reason))
        return true;
    error = "cannot write " + path + ": " + reason;
    return false;
}

struct WindowPresenter::Sdl {
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowCanvas> canvas;
};

std::unique_ptr<WindowPresenter> WindowPresenter::open(int32_t width, int32_t height, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<WindowPresenter> p(new WindowPresenter());
    p->m_sdl = std::make_unique<Sdl>();
    Sdl& s = *p->m_sdl;
    s.window = SDL_CreateWindow("qvxrun", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    s.canvas = WindowCanvas::create(s.window, width, height, error);
    if (!s.canvas)
        return nullptr;
    return p;
}

WindowPresenter::~WindowPresenter()
{
    if (!m_sdl)
        return;
    m_sdl->canvas.reset();
    if (m_sdl->window)
        SDL_DestroyWindow(m_sdl->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowPresenter::show(const render::LockablePixelStore& store, const uint8_t* pixels) { m_sdl->canvas->show(store, pixels); }

bool WindowPresenter::pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
    }
    return true;
}

} // namespace coreplayer
