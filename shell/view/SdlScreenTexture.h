#pragma once
// The screen store's picture in a window: a streaming texture of the
// renderer that the window owns. The texture never destroys the renderer,
// so a texture made after a resize or a mode change still has a live one.
// Uploads take a row range of the store (32-bit ARGB, first row at the
// top); present draws the texture over the renderer's logical size (which
// scales and centres the stage in the window) on opaque black.

#include <cstdint>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace shell {

class SdlScreenTexture {
public:
    SdlScreenTexture(SDL_Renderer* renderer, int32_t width, int32_t height);
    ~SdlScreenTexture();
    SdlScreenTexture(const SdlScreenTexture&) = delete;
    SdlScreenTexture& operator=(const SdlScreenTexture&) = delete;

    bool ok() const { return m_texture != nullptr; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const std::string& error() const { return m_error; }

    // Rows y0 to y1 (clipped to the texture); false when SDL refused.
    bool upload(const uint8_t* firstRow, int32_t rowBytes, int32_t y0, int32_t y1);
    bool present();
    int64_t rowsUploaded() const { return m_rowsUploaded; }

private:
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int32_t m_width, m_height;
    int64_t m_rowsUploaded = 0;
    std::string m_error;
};

} // namespace shell
