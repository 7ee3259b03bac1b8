#pragma once
// The frame the shell presents, in the window and in the --png snapshots:
// the stage's raster moved up by the stage view's pan offset (rows it
// uncovers at the bottom are black), with the overlay editors painted over
// it. The raster itself is left as it was: the player redraws only what
// changed, so nothing of the editors may stay in it.

#include "render/bitmaps/core/LockablePixelStore.h"

#include <cstdint>
#include <memory>

namespace textinput {
class OverlayTextHost;
}

namespace shell {

class PresentedFrame {
public:
    PresentedFrame() = default;
    ~PresentedFrame() { release(); }
    PresentedFrame(const PresentedFrame&) = delete;
    PresentedFrame& operator=(const PresentedFrame&) = delete;

    // Composes the frame from the screen's locked 'pixels' and the editors
    // of 'host' (may be null); a screen of other than 32-bit pixels, or one
    // neither panned nor painted over, is presented as it is. Answers the store to present (locked until the
    // next compose).
    const render::LockablePixelStore& compose(const render::LockablePixelStore& screen, const uint8_t* pixels,
                                                  textinput::OverlayTextHost* host);
    // Whether a frame composed for 'host' (may be null) differs from the
    // screen: the stage is panned or editors are to be painted.
    static bool paintsOver(const textinput::OverlayTextHost* host);
    // Frees the store (before the player's globals, whose lock it uses, go).
    void release();
    // The store the last compose answered when it was its own; null when
    // the screen was presented as it is.
    render::LockablePixelStore* composed() const { return m_composed ? m_store.get() : nullptr; }

private:
    std::unique_ptr<render::CpuPixelStore> m_store;
    bool m_composed = false;
};

} // namespace shell
