#pragma once
// A movie run's stage in an SDL2 window: the window is the View's client
// (SdlStageView), its events reach the View through the shell loop's pump
// (SdlEventPump), and each presented frame is shown in it: by the window's
// own renderer, or, with direct GL, by the direct-mode GL screen that
// presents into the window itself.

#include "player/session/replay/MovieStage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace render { class LockablePixelStore; }

namespace coreplayer {

class PlayerSession;

class StageWindow {
public:
    // Null, with a message in 'error', when SDL2 cannot open the window.
    // Made and destroyed inside an entry of the session's player.
    static std::unique_ptr<StageWindow> open(PlayerSession& session, int32_t width, int32_t height, std::string& error,
                                             bool directGl = false);
    ~StageWindow();
    StageWindow(const StageWindow&) = delete;
    StageWindow& operator=(const StageWindow&) = delete;

    // Hands the queued window events to the View; false once the window was closed.
    bool pump();
    void show(const render::LockablePixelStore& store, const uint8_t* pixels);

private:
    StageWindow() = default;
    struct Sdl;
    std::unique_ptr<MovieStage> m_stage;
    std::unique_ptr<Sdl> m_sdl;
};

} // namespace coreplayer
