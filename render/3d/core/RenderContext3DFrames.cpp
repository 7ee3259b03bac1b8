// The 3D context's back buffer, its clear, draw and present steps, and the
// checks a back end's draw uses.

#include "render/3d/core/Context3DEnvironment.h"
#include "render/3d/core/Context3DTelemetry.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

// An override of 0 means none is set; the device limit, held to the common cap, then applies.
uint32_t RenderContext3D::maxBackBufferWidth() const
{
    return m_maxBackBufferWidthOverride ? m_maxBackBufferWidthOverride : std::min(maxBackBufferSize(), kMaxBackBufferCap);
}

uint32_t RenderContext3D::maxBackBufferHeight() const
{
    return m_maxBackBufferHeightOverride ? m_maxBackBufferHeightOverride : std::min(maxBackBufferSize(), kMaxBackBufferCap);
}

namespace {

uint32_t clampedMaximum(uint32_t value, uint32_t deviceLimit)
{
    const uint32_t cap = std::min(deviceLimit, RenderContext3D::kMaxBackBufferCap);
    // The lower bound is tested first, so it wins even where the device limit is smaller.
    if (value < RenderContext3D::kMinBackBufferSize)
        return RenderContext3D::kMinBackBufferSize;
    return std::min(value, cap);
}

} // namespace

void RenderContext3D::setMaxBackBufferWidth(uint32_t value)
{
    m_maxBackBufferWidthOverride = clampedMaximum(value, maxBackBufferSize());
}

void RenderContext3D::setMaxBackBufferHeight(uint32_t value)
{
    m_maxBackBufferHeightOverride = clampedMaximum(value, maxBackBufferSize());
}

// Sets the back buffer's size and options. Repeating the current settings answers true at once and
// keeps the clear mask; the maxima are tested again there because they may have been lowered
// since.
bool RenderContext3D::configureBackBuffer(uint32_t width, uint32_t height, uint32_t antiAlias, bool enableDepthAndStencil,
                                          const FloatTriple& scale)
{
    TargetDescription& back = m_embedded.backBuffer;
    if (width <= maxBackBufferWidth() && height <= maxBackBufferHeight() && width == uint32_t(back.width)
        && height == uint32_t(back.height) && antiAlias == back.antiAlias
        && uint8_t(enableDepthAndStencil ? 1 : 0) == back.enableDepthAndStencil)
        return true;
    // The old description is given up before the new values are checked, so a refused request does
    // not leave the former back buffer in place.
    back = {};
    if (width < kMinBackBufferSize || height < kMinBackBufferSize || width > maxBackBufferWidth() || antiAlias > 8
        || height > maxBackBufferHeight())
        return false;
    // Without this behaviour, clears made before the change still count for the new back buffer.
    if (behaviour(kResetClearOnConfigure))
        m_backBufferClearMask = 0;
    back = { int32_t(width), int32_t(height), uint8_t(enableDepthAndStencil ? 1 : 0), uint8_t(antiAlias), scale.v[0],
             scale.v[1] };
    // While a texture is in slot 0 it remains the current target, so the new description is not
    // copied over it.
    if (!m_embedded.targets[0].texture)
        m_embedded.currentTarget = back;
    return true;
}

bool RenderContext3D::clear(float red, float green, float blue, float alpha, uint8_t stencil, float depth, uint8_t mask,
                            bool errorChecking)
{
    // The record is withdrawn while the back end draws, so a clear made from within a draw answers
    // false.
    if (!m_state)
        return false;
    Context3DState& s = *m_state;
    s.operation = Context3DState::kClear;
    s.clearRed = red;
    s.clearGreen = green;
    s.clearBlue = blue;
    s.clearAlpha = alpha;
    s.clearDepth = depth;
    s.clearStencil = stencil;
    s.clearMask = mask;
    s.indexBuffer.reset();
    // The marks are set before the back end runs. They are what lets a later draw pass the
    // first-draw rule in checkClears.
    for (RenderTargetSlot& target : s.targets)
        if (target.texture)
            target.texture->markCleared();
    return execute(errorChecking);
}

bool RenderContext3D::drawTriangles(IndexBufferCore3D* indexBuffer, int32_t numTriangles, int32_t firstIndex,
                                    bool errorChecking, int32_t numInstances, bool instanced)
{
    if (!m_state)
        return false;
    Context3DState& s = *m_state;
    s.instanced = instanced ? 1 : 0;
    s.numInstances = numInstances;
    s.operation = Context3DState::kDraw;
    // The old reference is dropped as well, so the record does not keep a buffer from an earlier
    // draw.
    if (!indexBuffer) {
        s.indexBuffer.reset();
        return false;
    }
    s.indexBuffer.set(indexBuffer);
    // -1 asks for the whole buffer: 100 indices give 33 triangles and the last index is left over.
    // The count ignores firstIndex, so with 36 indices and firstIndex 3 the check sees 3 + 36 = 39
    // and refuses the draw.
    if (numTriangles == -1)
        numTriangles = indexBuffer->indexCount() / 3;
    s.firstIndex = firstIndex;
    s.numTriangles = numTriangles;
    return execute(errorChecking);
}

bool RenderContext3D::execute(bool errorChecking)
{
    // Setters called while the back end draws find no record; the record
    // comes back however draw ends, a script exception passing on after it.
    struct Restore {
        RenderContext3D& context;
        ~Restore()
        {
            context.m_state = &context.m_embedded;
            context.m_drawingState = nullptr;
        }
    } restore { *this };
    // The guard above already exists when the record moves here, so no way out of this method
    // leaves m_state null.
    m_drawingState = m_state;
    m_state = nullptr;
    // Stored in a member because draw takes no arguments.
    m_executeErrorChecking = errorChecking;
    return draw();
}

// A refused call is not counted, so the count stays at the limit until present sets it back to 0.
bool RenderContext3D::countDrawCall()
{
    if (m_drawCalls >= m_maxDrawCalls)
        return false;
    ++m_drawCalls;
    return true;
}

void RenderContext3D::present(bool errorChecking, Context3DEnvironment* environment, bool& firstValidFrame)
{
    firstValidFrame = false;
    if (!environment)
        return;
    // Emptying the slots makes the back buffer the target again for the next frame.
    for (int32_t slot = 0; slot < Context3DState::kTargets; ++slot)
        unbindTarget(slot);
    reapDeferredReleases(false);
    if (m_backBufferClearMask & 1) {
        // True only when this frame is cleared and the one before was not. Starting from an unset
        // flag, frames cleared, cleared, not cleared, cleared give true, false, false, true.
        firstValidFrame = !m_presentedClearedFrame;
        m_presentedClearedFrame = true;
    } else {
        m_presentedClearedFrame = false;
        if (errorChecking)
            environment->raise(Context3DErrorClass::Error, Context3DErrors::kBuffersNotCleared);
    }
    if (m_telemetry && m_telemetry->connected())
        m_telemetry->writeInt(".rend.vesprine.present", m_presentCount);
    ++m_presentCount;
    afterPresent();
    m_drawCalls = 0;
    // Both masks start over, so each frame has to clear again before checkClears accepts its
    // draws, where that check relies on the masks.
    m_backBufferClearMask = 0;
    m_renderTextureClearMask = 0;
}

void RenderContext3D::noteClear(const Context3DState& state)
{
    // Bits are added, never replaced, so several partial clears together can meet the requirement.
    if (state.targets[0].texture)
        m_renderTextureClearMask |= state.clearMask;
    else
        m_backBufferClearMask |= state.clearMask;
}

bool RenderContext3D::noVisibleEffect(const Context3DState& state)
{
    if (state.operation == Context3DState::kClear)
        return state.clearMask == 0;
    // A draw that writes none of the five low mask bits still counts as visible if it uses the
    // stencil.
    return state.culling == 3 || state.numTriangles == 0 || ((state.writeMask & 31) == 0 && stencilUsage(state) == 0);
}

// Answers 0 for no stencil use, 1 when a single set of actions is enough, 2 when only the front
// set matters and 3 when both are needed.
int32_t RenderContext3D::stencilUsage(const Context3DState& state)
{
    if (!state.currentTarget.enableDepthAndStencil)
        return 0;
    const StencilActions& back = state.backStencil;
    const StencilActions& front = state.frontStencil;
    // Both sides are equal here, so the front set stands for either and culling does not matter.
    if (back.compare == front.compare && back.depthFailAction == front.depthFailAction
        && back.depthPassStencilFailAction == front.depthPassStencilFailAction && back.bothPassAction == front.bothPassAction)
        return front.anySet() ? 1 : 0;
    // The sides differ from here on. Culling 1 leaves only the back actions to consider and
    // culling 2 only the front ones.
    switch (state.culling) {
    case 1:
        return back.anySet() ? 1 : 0;
    case 2:
        return front.anySet() ? 2 : 0;
    default:
        return 3;
    }
}

bool RenderContext3D::needsBaseLevelOnly(const SamplerToken& token)
{
    // A bias can select another level even without a mip filter, and dimension 1, the cube case in
    // checkSamplers, is held to the full requirement.
    return token.mipFilter() == 0 && token.lodBias == 0 && token.dimension() != 1;
}

// Swaps rows in place from the outside in. The stride is in bytes while the row width is in 4-byte
// words, and the stride must be at least the row's bytes so that rows do not overlap. Padding
// between rows is left alone.
void RenderContext3D::flipRowsVertically(uint32_t* pixels, int32_t wordsPerRow, int32_t rowCount, int32_t rowStride)
{
    if (!pixels || wordsPerRow <= 0 || rowCount < 2)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    const size_t rowBytes = size_t(wordsPerRow) * 4;
    std::vector<uint8_t> scratch(rowBytes);
    // With 5 rows, 0 and 4 are swapped, then 1 and 3; the middle row 2 stays where it is.
    for (int32_t top = 0, bottom = rowCount - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = bytes + size_t(top) * size_t(rowStride);
        uint8_t* b = bytes + size_t(bottom) * size_t(rowStride);
        std::memcpy(scratch.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, scratch.data(), rowBytes);
    }
}

} // namespace render
