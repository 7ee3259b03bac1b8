#include "tools/qvxrun/StageWindow.h"

#include "player/core/platform/CTPlayer.h"
#include "player/session/PlayerSession.h"
#include "shell/view/SdlEventPump.h"
#include "shell/view/SdlStageView.h"
#include "tools/qvxrun/WindowCanvas.h"

namespace coreplayer {

struct StageWindow::Sdl {
    SdlStageView* stageView = nullptr;   // owned by the View
    std::unique_ptr<WindowCanvas> canvas;
    std::unique_ptr<SdlEventPump> pump;
};

std::unique_ptr<StageWindow> StageWindow::open(PlayerSession& session, int32_t width, int32_t height, std::string& error,
                                              bool directGl)
{
    auto client = std::make_unique<SdlStageView>("qvxrun", width, height, false);
    if (!client->ok()) {
        error = client->error();
        return nullptr;
    }
    client->setDirectGl(directGl);
    std::unique_ptr<StageWindow> w(new StageWindow());
    w->m_sdl = std::make_unique<Sdl>();
    Sdl& s = *w->m_sdl;
    s.stageView = client.get();
    // The GL screen presents into the window; a renderer of SDL's would draw over it.
    if (!directGl) {
        s.canvas = WindowCanvas::create(client->window(), width, height, error);
        if (!s.canvas)
            return nullptr;
    }
    w->m_stage = std::make_unique<MovieStage>(session, std::move(client));
    s.pump = std::make_unique<SdlEventPump>(*s.stageView, w->m_stage->view());
    // The window's focus reaches the player as the replayed "window" lines do.
    CorePlayer& player = session.player();
    s.pump->onWindowChange = [&player](WindowChange change) { applyWindowChange(player, change); };
    return w;
}

StageWindow::~StageWindow()
{
    if (m_sdl) {
        m_sdl->pump.reset();
        m_sdl->canvas.reset();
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

void StageWindow::show(const render::LockablePixelStore& store, const uint8_t* pixels)
{
    if (m_sdl->canvas)
        m_sdl->canvas->show(store, pixels);
}

} // namespace coreplayer
