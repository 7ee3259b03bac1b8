#pragma once
// What the GPU renderer keeps of every target it draws into (the screen,
// texture surfaces, offscreen layers): bounds, the clip stack, the buffers
// whose contents are undefined, the clears waiting to be flushed, the
// depth-ordering values and the stencil mask bits. A drawable target
// derives from it and binds its framebuffer on activation.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <vector>

namespace render::gpu {

class GpuDisplayRenderer;

// GL clear bits.
inline constexpr uint32_t kClearColor = 0x4000;
inline constexpr uint32_t kClearDepth = 0x100;
inline constexpr uint32_t kClearStencil = 0x400;
inline constexpr uint32_t kClearAll = kClearColor | kClearDepth | kClearStencil;

enum class ClipKind : uint8_t { Scissor = 0,
    Stencil = 1 };

class RenderTargetState {
public:
    RenderTargetState() = default;
    virtual ~RenderTargetState() = default;
    RenderTargetState(const RenderTargetState&) = delete;
    RenderTargetState& operator=(const RenderTargetState&) = delete;

    // Empties both stacks, clears the depth-tested flag and sets the bounds
    // to the full size. Targets with their own framebuffer take the
    // single-sample wish.
    virtual bool reset(bool singleSample);
    // The target is popped; targets with a texture resolve into it.
    virtual bool end() { return true; }
    // Sets the scissor to the top clip (off without one) and the mask
    // state; targets with a framebuffer bind it first.
    virtual bool activate(GpuDisplayRenderer& renderer);
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual bool isWholeScreen() const { return false; }

    const SRECT& topClip() const { return clips.empty() ? bounds : clips.back(); }

    bool depthTested = false;
    SRECT bounds;
    std::vector<SRECT> clips;
    std::vector<ClipKind> clipKinds;
    uint32_t dirtyBuffers = 0;
    uint32_t clearColor = 0;
    int32_t depthClearKind = 0;
    uint32_t stencilClearMask = 0;
    uint32_t enabledBuffers = 0;
    uint32_t requestedClears = 0;
    SRECT colorClearRect;
    SRECT depthClearRect;
    SRECT stencilClearRect;
    float currentDepth = 0.999f;
    float depthStep = 0.001f;
    uint32_t maskLevel = 0;
    uint32_t maskBit = 0;
    uint32_t maskWriteBits = 0;
    uint32_t maskTestBits = 0;
    uint32_t fillWriteBits = 0;
    uint32_t fillTestBits = 0;
};

// What a frame start asks for its target.
class RenderTargetProvider {
public:
    virtual ~RenderTargetProvider() = default;
    // Null when there is nothing to draw into.
    virtual RenderTargetState* renderTarget() = 0;
};

} // namespace render::gpu
