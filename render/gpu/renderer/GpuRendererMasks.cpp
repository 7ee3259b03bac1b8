// Stencil clip levels, stencil fills and depth ordering, and the one
// function that turns them into GL state.
//
// A target's open levels own the stencil bits 0x40 down to 0x01 (level n
// the bit 1 << (7 - n)); every other bit is a fill bit. The renderer's
// stencil clips (of beginClipMask and pushStencilClip) are counted by
// their depth, and each remembers whether it wrote a level, so that its
// pop closes only what it opened.

#include "render/gpu/renderer/GpuDisplayRenderer.h"

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/raster/primitives/Matrix.h"

#include <algorithm>

namespace render::gpu {

using eagl::gl;

void GpuDisplayRenderer::openMaskLevel(RenderTargetState& target)
{
    ++target.maskLevel;
    target.enabledBuffers |= kClearStencil;
    target.maskBit = levelBit(target.maskLevel);
}

void GpuDisplayRenderer::closeMaskLevel(RenderTargetState& target)
{
    target.maskTestBits &= ~target.maskBit;
    target.dirtyBuffers |= kClearStencil;
    if (target.maskLevel > 0)
        --target.maskLevel;
    if (target.maskLevel == 0) {
        target.maskBit = 0;
        if (m_maskMode == kMaskNone)
            target.enabledBuffers &= ~kClearStencil;
    } else {
        target.maskBit = levelBit(target.maskLevel);
    }
}

void GpuDisplayRenderer::startStencilLevel(RenderTargetState& target)
{
    m_stencilClipWrote.back() = true;
    openMaskLevel(target);
    target.maskWriteBits = target.maskBit;
    // The new bit and the fill bits are cleared; enclosing levels stay.
    scheduleStencilClear(nullptr, kStencilAllBits & ~target.maskTestBits);
}

void GpuDisplayRenderer::beginClipMask(const SRECT& rect)
{
    if (m_drawingClipMask)
        return;
    if (!prefersStencilClip())
        pushClip(rect, true);
    m_stencilClipWrote.push_back(false);
    m_drawingClipMask = true;
    RenderTargetState* target = currentTarget();
    if (!target || m_context.scissorEmpty())
        return;
    startStencilLevel(*target);
    applyMaskState(*target);
}

void GpuDisplayRenderer::endClipMask()
{
    m_drawingClipMask = false;
    m_maskColorWrites = false;
    RenderTargetState* target = currentTarget();
    if (!target || m_stencilClipWrote.empty() || !m_stencilClipWrote.back())
        return;
    target->maskWriteBits = 0;
    target->maskTestBits |= target->maskBit;
    applyMaskState(*target);
}

void GpuDisplayRenderer::pushStencilClip(const SRECT& rect, const MATRIX* matrix)
{
    flushClears();
    if (m_drawingClipMask)
        return;
    const bool stencilAlways = prefersStencilClip();
    if (!stencilAlways) {
        SRECT bounds = rect;
        if (matrix) {
            MATRIX::transformRect(*matrix, rect, bounds);
            SRECT::divideBySubsamples(bounds, m_antialiasSamples);
        }
        pushClip(bounds, true);
    }
    m_stencilClipWrote.push_back(false);
    // An axis-aligned clip is exactly its scissor.
    if (!stencilAlways && (!matrix || !MATRIX::isRotatedOrSkewed(*matrix)))
        return;
    RenderTargetState* target = currentTarget();
    if (!target || m_context.scissorEmpty())
        return;
    startStencilLevel(*target);
    m_drawingClipMask = true;
    applyMaskState(*target);

    coreplayer::TransformState state = coreplayer::TransformState::identity(false);
    if (matrix)
        state.matrix = *matrix;
    else
        MATRIX::setScaleFixed(std::max(m_antialiasSamples, 1) * MATRIX::kOne, std::max(m_antialiasSamples, 1) * MATRIX::kOne,
            state.matrix);
    if (prepareFill(state, nullptr, 0, *m_maskFill, nullptr, 0, nullptr))
        drawQuad(float(rect.xmin), float(rect.ymin), float(rect.xmax), float(rect.ymax));

    m_drawingClipMask = false;
    target->maskWriteBits = 0;
    target->maskTestBits |= target->maskBit;
    applyMaskState(*target);
}

void GpuDisplayRenderer::popStencilClip()
{
    if (m_stencilClipWrote.empty())
        return;
    RenderTargetState* target = currentTarget();
    if (m_stencilClipWrote.back() && target) {
        closeMaskLevel(*target);
        applyMaskState(*target);
    }
    m_stencilClipWrote.pop_back();
    if (!prefersStencilClip())
        popClipRect();
}

void GpuDisplayRenderer::beginStencilFill(bool evenOdd)
{
    flushClears();
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    m_maskMode = kMaskClearFill;
    m_evenOdd = evenOdd;
    target->fillWriteBits = kStencilAllBits & ~(target->maskWriteBits | target->maskTestBits);
    target->enabledBuffers |= kClearStencil;
    if (m_drawingClipMask)
        target->maskWriteBits = 0;
    applyMaskState(*target);
}

void GpuDisplayRenderer::writeStencilFill()
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    m_maskMode = kMaskWriteFill;
    applyMaskState(*target);
}

void GpuDisplayRenderer::testStencilFill()
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    m_maskMode = kMaskTestFill;
    target->fillTestBits = target->fillWriteBits;
    target->fillWriteBits = 0;
    if (m_drawingClipMask)
        target->maskWriteBits = target->maskBit;
    applyMaskState(*target);
}

void GpuDisplayRenderer::endStencilFill()
{
    RenderTargetState* target = currentTarget();
    m_maskMode = kMaskNone;
    if (!target)
        return;
    target->fillTestBits = 0;
    target->dirtyBuffers |= kClearStencil;
    if (target->maskLevel == 0)
        target->enabledBuffers &= ~kClearStencil;
    applyMaskState(*target);
}

void GpuDisplayRenderer::beginDepthOrdered()
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    // A target's depth clear waits for its first ordered object and puts
    // the current depth at that object's. It is made here, in place of the
    // step: made at the object's first draw, it restarted the order under
    // an object that already had its depth, and the next object took that
    // same depth and was never drawn where the two overlapped.
    target->enabledBuffers |= kClearDepth;
    if (target->currentDepth - target->depthStep <= -1.0f) {
        // Out of depths: the whole buffer is cleared again, so that no
        // later object meets a depth an earlier one left.
        target->dirtyBuffers |= kClearDepth;
        target->requestedClears |= kClearDepth;
        target->depthClearRect = target->bounds;
    }
    const bool cleared = (target->dirtyBuffers & target->requestedClears & kClearDepth) != 0;
    flushClears();
    if (!cleared)
        target->currentDepth -= target->depthStep;
    m_depthOrdered = true;
    applyMaskState(*target);
    // A fill prepared before the order began draws at the object's depth.
    if (m_currentProgram)
        static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl().setFloat("u_screenDepth", target->currentDepth);
}

void GpuDisplayRenderer::endDepthOrdered()
{
    m_depthOrdered = false;
    applyMaskState();
}

void GpuDisplayRenderer::applyMaskState(RenderTargetState& target)
{
    const eagl::GlFunctions& g = gl();
    const int32_t mode = m_maskMode;
    if (mode == kMaskClearFill || mode == kMaskWriteFill || m_drawingClipMask) {
        // Colour is written only where asked for (the frame's background
        // rectangles), and then only by the phases that paint: a clip
        // level's content never shows, even when it is a stencil fill.
        const bool paints = mode == kMaskNone || mode == kMaskTestFill;
        const GLboolean color = paints && m_maskColorWrites ? GL_TRUE : GL_FALSE;
        g.glColorMask(color, color, color, color);
        g.glDepthMask(GL_FALSE);
        g.glDisable(GL_DEPTH_TEST);
    } else {
        g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (target.depthTested || m_depthOrdered) {
            g.glDepthMask(GL_TRUE);
            g.glEnable(GL_DEPTH_TEST);
            g.glDepthFunc(m_depthOrdered ? GL_NOTEQUAL : GL_ALWAYS);
        } else {
            g.glDepthMask(GL_FALSE);
            g.glDisable(GL_DEPTH_TEST);
        }
    }

    const uint32_t write = target.fillWriteBits | target.maskWriteBits;
    const uint32_t test = target.fillTestBits | target.maskTestBits;
    if (write == 0 && test == 0) {
        g.glDisable(GL_STENCIL_TEST);
        return;
    }
    g.glEnable(GL_STENCIL_TEST);
    g.glStencilFunc(target.fillTestBits ? GL_LESS : GL_EQUAL, GLint(target.maskWriteBits | target.maskTestBits), test);
    g.glStencilMask(write);
    if (mode == kMaskClearFill) {
        g.glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    } else if (mode == kMaskWriteFill && m_evenOdd) {
        g.glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    } else if (mode == kMaskWriteFill) {
        g.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        g.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    } else {
        g.glStencilOp(GL_KEEP, GL_KEEP, m_drawingClipMask ? GL_REPLACE : GL_KEEP);
    }
}

} // namespace render::gpu
