#include "tools/qvxrun/StageWindow.h"

#include "platform/stageview/SdlEventPump.h"
#include "platform/stageview/SdlStageView.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <SDL.h>

namespace coreplayer {

struct StageWindow::Sdl {
    SdlStageView* stageView = nullptr;   // owned by the View
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<SdlEventPump> pump;
};

std::unique_ptr<StageWindow> StageWindow::open(LinuxPlayer& player, DisplayList& list, PlayerOxmCore& core, int32_t width,
                                               int32_t height, std::string& error)
{
    auto client = std::make_unique<SdlStageView>("qvxrun", width, height, false);
    if (!client->ok()) {
        error = "no window: " + client->error();
        return nullptr;
    }
    std::unique_ptr<StageWindow> w(new StageWindow());
    w->m_sdl = std::make_unique<Sdl>();
    Sdl& s = *w->m_sdl;
    s.stageView = client.get();
    s.renderer = SDL_CreateRenderer(client->window(), -1, SDL_RENDERER_SOFTWARE);
    if (s.renderer)
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!s.texture) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    w->m_stage = std::make_unique<MovieStage>(player, list, core, std::move(client));
    s.pump = std::make_unique<SdlEventPump>(*s.stageView, w->m_stage->view());
    return w;
}

StageWindow::~StageWindow()
{
    if (m_sdl) {
        m_sdl->pump.reset();
        if (m_sdl->texture)
            SDL_DestroyTexture(m_sdl->texture);
        if (m_sdl->renderer)
            SDL_DestroyRenderer(m_sdl->renderer);
    }
    // The View's client, the window, goes with the stage.
    m_stage.reset();
}

bool StageWindow::pump()
{
    m_stage->prepareHitTests();
    m_sdl->pump->pump();
    return !m_sdl->pump->quitRequested();
}

void StageWindow::show(const LockablePixelStore& store, const uint8_t* pixels)
{
    if (!pixels || bitDepthOfPixelFormat(store.format()) != 32)
        return;
    SDL_UpdateTexture(m_sdl->texture, nullptr, pixels, store.getRowBytes());
    SDL_RenderClear(m_sdl->renderer);
    SDL_RenderCopy(m_sdl->renderer, m_sdl->texture, nullptr, nullptr);
    SDL_RenderPresent(m_sdl->renderer);
}

} // namespace coreplayer
