#pragma once
// The software renderer and streaming texture that show 32-bit frames in an
// SDL2 window; the window itself belongs to the caller.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace render { class LockablePixelStore; }

namespace coreplayer {


class WindowCanvas {
public:
    // Null, with a message in 'error', when SDL2 cannot make the renderer or texture.
    static std::unique_ptr<WindowCanvas> create(SDL_Window* window, int32_t width, int32_t height, std::string& error);
    ~WindowCanvas();
    WindowCanvas(const WindowCanvas&) = delete;
    WindowCanvas& operator=(const WindowCanvas&) = delete;

    // Shows the store's pixels; other than 32-bit stores are passed over.
    void show(const render::LockablePixelStore& store, const uint8_t* pixels);

private:
    WindowCanvas() = default;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
};

} // namespace coreplayer
