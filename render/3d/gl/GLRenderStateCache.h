#pragma once
// The render state of the 3D context's draws and clears in GL: blending,
// culling, the depth and stencil tests, the colour mask, the scissor and
// the viewport, each sent only when it differs from what was sent last.
// A reset (after anyone else used the GL context) sets every cache to a
// value no real state has, so the next use resends it.

#include "render/3d/core/Context3DState.h"

#include <cstdint>

namespace render {

// Where a draw or clear goes, as far as its render state cares.
struct GLDrawTarget {
    int32_t width = 0;
    int32_t height = 0;
    bool hasDepthAndStencil = false;
    // Stored upside down relative to the back buffer: the host draws off
    // screen, or a texture is the target. Swaps the culled face and the
    // stencil faces and moves the scissor's origin.
    bool flipped = false;
    // The host's own on-screen framebuffer, where the 3D area starts at
    // the host's origin.
    bool hostFramebuffer = false;
    int32_t originX = 0;
    int32_t originY = 0;
};

class GLRenderStateCache {
public:
    GLRenderStateCache() { reset(); }

    void reset();
    // The viewport of the target; a dirty scope resends it for the host's
    // framebuffer even when the size is unchanged.
    void bindViewport(const GLDrawTarget& target, bool dirty);
    // Blending, culling, depth, stencil, colour mask and scissor of a draw.
    void applyDrawState(const Context3DState& state, const GLDrawTarget& target);
    // The GL part of a clear: the buffers its mask names that the target
    // has, within the 3D area only.
    void clear(const Context3DState& state, const GLDrawTarget& target);

    // A new framebuffer or storage: its viewport and scissor are unknown.
    void invalidateViewportAndScissor();
    // What a target's first clear left set: full stencil and colour
    // writes, depth writes on.
    void noteWritesEnabled();
    // Someone else set every colour channel writable.
    void noteColourMaskAllOn() { m_colorMask = 15; }
    uint32_t currentProgram() const { return m_program; }
    void setCurrentProgram(uint32_t program) { m_program = program; }
    // The framebuffer bound last (0 when unknown or the default one).
    uint32_t currentFramebuffer() const { return m_framebuffer; }
    void setCurrentFramebuffer(uint32_t framebuffer) { m_framebuffer = framebuffer; }
    // The texture bound on a unit (0..31) last; 0 when unknown.
    uint32_t textureUnit(int32_t unit) const { return m_textureUnits[unit]; }
    void setTextureUnit(int32_t unit, uint32_t texture) { m_textureUnits[unit] = texture; }

private:
    void applyStencil(const Context3DState& state, bool flipped);
    void applyScissor(const Context3DState& state, const GLDrawTarget& target);

    bool m_flipped = false;
    int32_t m_blendSource = 0;
    int32_t m_blendDestination = 0;
    int32_t m_culling = 0;
    int32_t m_depthCompare = 0;
    bool m_targetDepth = false;
    bool m_depthWrite = false;
    int32_t m_stencilMode = 0;
    int32_t m_stencilWriteMask = 0;
    int32_t m_stencilReadMask = 0;
    int32_t m_stencilReference = 0;
    StencilActions m_backStencil;
    StencilActions m_frontStencil;
    uint32_t m_colorMask = 0;
    int32_t m_scissor[4] = {};
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    uint32_t m_program = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_textureUnits[32] = {};
};

} // namespace render
