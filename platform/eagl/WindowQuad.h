#pragma once
// The window present of a driver without framebuffer blits: the picture is
// copied out of its framebuffer into a texture and drawn as one textured
// quad over the placement's rectangle of the window's framebuffer 0
// (nearest texels for whole multiples, blended for a fraction). A window
// composer's picture is drawn the same way from its pixels. Every
// piece of GL state the draw changes is put back afterwards, except the
// framebuffer binding, which is left at 0 as a blit leaves it. Made and
// used with its context current.

#include "platform/eagl/WindowComposer.h"
#include "platform/eagl/WindowPlacement.h"

#include <cstdint>
#include <functional>
#include <string>

namespace eagl {

class WindowQuad {
public:
    WindowQuad() = default;
    ~WindowQuad();
    WindowQuad(const WindowQuad&) = delete;
    WindowQuad& operator=(const WindowQuad&) = delete;

    // Draws the framebuffer's lower-left width x height into framebuffer 0
    // (windowHeight rows high) at 'placed'; false, with error() set, when
    // the program cannot be made.
    bool draw(uint32_t framebuffer, int32_t width, int32_t height, const WindowPlacement& placed, int32_t windowHeight);
    // The same for a picture's pixels.
    bool drawPicture(const WindowPicture& picture, const WindowPlacement& placed, int32_t windowHeight);
    const std::string& error() const { return m_error; }

private:
    bool makeProgram();
    // The draw, with 'fill' putting the picture into the bound texture.
    bool drawWith(const WindowPlacement& placed, int32_t windowHeight, const std::function<void()>& fill);

    uint32_t m_program = 0;
    uint32_t m_buffer = 0;
    uint32_t m_texture = 0;
    int32_t m_sampler = -1;
    bool m_failed = false;
    bool m_versionRead = false;
    bool m_instancing = false;
    std::string m_error;
};

} // namespace eagl
