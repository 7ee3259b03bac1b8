#pragma once
// Where qvxrun shows the frames of its software display context: binary PPM
// or PNG files, one per frame, and an SDL2 window.

#include "base/commandline/FrameList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render { class LockablePixelStore; }

namespace coreplayer {


using qorex::tools::parseSnapshotList;
using qorex::tools::snapshotWanted;

// Writes a 32-bit store as a binary PPM (P6) file; false with a message.
bool writePpm(const std::string& path, const render::LockablePixelStore& store, const uint8_t* pixels, std::string& error);

// A window showing each presented frame. Null (with a message) when SDL2
// cannot open one; SDL_VIDEODRIVER=dummy or offscreen runs it headless.
class WindowPresenter {
public:
    static std::unique_ptr<WindowPresenter> open(int32_t width, int32_t height, std::string& error);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    void show(const render::LockablePixelStore& store, const uint8_t* pixels);
    // Handles pending window events; false once the window was closed.
    bool pump();

private:
    WindowPresenter() = default;
    struct Sdl;
    std::unique_ptr<Sdl> m_sdl;
};

} // namespace coreplayer
