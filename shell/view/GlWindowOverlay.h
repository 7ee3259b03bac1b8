#pragma once
// What a GL window shows over the stage (the shell's native text input):
// the window's composer. At each GL present, when 'wanted' says something
// is to be shown over the stage, the drawable (its framebuffer bound for
// reading) is read back into a store in store order and handed to
// 'compose', whose picture the window shows in the drawable's place; a
// compose that answers null, or nothing wanted, shows the drawable as it
// is, and then nothing is read. Player thread, inside the present.

#include "platform/eagl/WindowComposer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace base { class SpinLock; }

namespace render {
class CpuPixelStore;
class LockablePixelStore;
}

namespace shell {

class GlWindowOverlay {
public:
    using Wanted = std::function<bool()>;
    // The frame (locked) and its pixels; the picture shown (locked until
    // the next call), or null for the frame itself.
    using Compose = std::function<const render::LockablePixelStore*(const render::LockablePixelStore& frame, const uint8_t* pixels)>;

    GlWindowOverlay(base::SpinLock& globalsLock, Wanted wanted, Compose compose);
    ~GlWindowOverlay();
    GlWindowOverlay(const GlWindowOverlay&) = delete;
    GlWindowOverlay& operator=(const GlWindowOverlay&) = delete;

    // The composer's call for a drawable of width x height.
    eagl::WindowPicture compose(int32_t width, int32_t height);

private:
    // The bound framebuffer's width x height into m_frame; false when it
    // cannot be read.
    bool readFrame(int32_t width, int32_t height);

    base::SpinLock& m_globalsLock;
    Wanted m_wanted;
    Compose m_compose;
    std::unique_ptr<render::CpuPixelStore> m_frame;
    // GL's rows: those read, then the picture's.
    std::vector<uint8_t> m_rows;
};

} // namespace shell
