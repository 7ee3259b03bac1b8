#include "shell/view/ShellWindow.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/view/SdlScreenTexture.h"

#include <SDL.h>

namespace shell {

std::unique_ptr<ShellWindow> ShellWindow::open(const std::string& title, int32_t width, int32_t height, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<ShellWindow> window(new ShellWindow());
    window->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    if (window->m_window)
        window->m_renderer = SDL_CreateRenderer(window->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (window->m_renderer && SDL_RenderSetLogicalSize(window->m_renderer, width, height) == 0)
        window->m_texture = std::make_unique<SdlScreenTexture>(window->m_renderer, width, height);
    if (!window->m_texture || !window->m_texture->ok()) {
        error = std::string("no window: ") + (window->m_texture ? window->m_texture->error() : std::string(SDL_GetError()));
        return nullptr;
    }
    return window;
}

ShellWindow::~ShellWindow()
{
    m_texture.reset();
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void ShellWindow::show(const coreplayer::LockablePixelStore& store, const uint8_t* pixels)
{
    if (m_texture->upload(pixels, store.getRowBytes(), 0, store.height()))
        (void)m_texture->present();
}

std::vector<coreplayer::AppEvent> ShellWindow::pump()
{
    std::vector<coreplayer::AppEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            events.push_back(coreplayer::AppEvent::Quit);
            continue;
        }
        if (event.type != SDL_WINDOWEVENT)
            continue;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            events.push_back(coreplayer::AppEvent::Resign);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            events.push_back(coreplayer::AppEvent::Active);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            events.push_back(coreplayer::AppEvent::Background);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            events.push_back(coreplayer::AppEvent::Foreground);
            break;
        default:
            break;
        }
    }
    return events;
}

} // namespace shell
