#pragma once
// What a window shows in place of a context's drawable when the window
// system puts something over it (the shell's native text input over the
// stage). The hook is shared by the window and every context presenting
// into it, so one set after a context was made is what each present
// finds. Each present asks it, with the drawable's framebuffer bound for
// reading and the context current, for the picture to show instead; a
// picture without pixels, or no hook, shows the drawable itself.

#include <cstdint>
#include <functional>
#include <memory>

namespace eagl {

// GL's rows: RGBA, the bottom row first, tightly packed; the pixels stay
// the composer's until its next call.
struct WindowPicture {
    const uint8_t* rgba = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Given the drawable's width x height, the picture shown in its place.
using WindowCompose = std::function<WindowPicture(int32_t width, int32_t height)>;
using WindowComposer = std::shared_ptr<WindowCompose>;

} // namespace eagl
