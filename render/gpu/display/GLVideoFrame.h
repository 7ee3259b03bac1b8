#pragma once
// One entry of a GL video plane's frame ring: the decoder fills it between
// lock and unlock on its own thread, under the frame's mutex, while the
// player thread draws the frame before it. Its textures are defined from
// the planes whenever they are built again.

#include "render/gpu/display/PlanedFrame.h"

namespace render {

class GLVideoFrame final : public PlanedFrame {
public:
    GLVideoFrame(GLDisplayContext& context, int32_t width, int32_t height);
    ~GLVideoFrame() override;

    // The sink: a new size drops the planes and builds them again.
    bool resize(int32_t width, int32_t height) override;
    void lock(int32_t value) override;
    void unlock() override;

    bool initialize() { return buildBuffers(); }
    bool locked() const { return m_locked; }
    int32_t lockedValue() const { return m_lockedValue; }

private:
    int32_t m_lockedValue = 0;
    bool m_locked = false;
};

} // namespace render
