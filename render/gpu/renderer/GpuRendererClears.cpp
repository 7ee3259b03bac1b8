// The renderer's clip stack and its deferred, merged clears.

#include "render/gpu/renderer/GpuDisplayRenderer.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/tess/TessArrays.h"

namespace render::gpu {

using eagl::gl;

// Each push adds one entry to clipKinds, but only a scissor push also adds one to clips, so
// popClipRect can tell which stack to unwind. A new scissor rectangle is flipped for the target
// and cut to the current top clip, so nested clips can only shrink. Returns false, with nothing
// pushed, when there is no target.
bool GpuDisplayRenderer::pushClip(const SRECT& rect, bool alwaysScissor)
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return false;
    if (prefersStencilClip() && !alwaysScissor) {
        tessPush(target->clipKinds, ClipKind::Stencil);
        pushStencilClip(rect, nullptr);
        return true;
    }
    SRECT clip = rect;
    flipRect(clip, *target);
    SRECT::intersect(clip, clip, target->topClip());
    tessPush(target->clipKinds, ClipKind::Scissor);
    tessPush(target->clips, clip);
    m_context.setScissor(&target->clips.back());
    return true;
}

void GpuDisplayRenderer::popClipRect()
{
    RenderTargetState* target = currentTarget();
    if (!target || target->clipKinds.empty())
        return;
    const ClipKind kind = target->clipKinds.back();
    target->clipKinds.pop_back();
    // Pending clears must go out while the popped clip's scissor is still set, because flushClears
    // applies a recorded rectangle only when a scissor is on.
    flushClears();
    if (kind == ClipKind::Stencil) {
        popStencilClip();
        return;
    }
    target->clips.pop_back();
    m_context.setScissor(target->clips.empty() ? nullptr : &target->clips.back());
}

namespace {

// Runs 'request' with 'rect' (when given) pushed as a scissor clip, and
// pops it again without flushing, so that the request stays deferred.
template<typename Request>
void withClearRect(GpuDisplayRenderer& renderer, RenderTargetState& target, const SRECT* rect, Request request)
{
    // Forcing a scissor clip keeps the two pops below right: a stencil push would leave no entry
    // in clips to remove. While pushed, topClip() yields the rectangle already cut to the outer
    // clips, which is what the requests record.
    const bool pushed = rect && renderer.pushClip(*rect, true);
    if (!renderer.displayContext().scissorEmpty())
        request();
    if (pushed) {
        target.clipKinds.pop_back();
        target.clips.pop_back();
        renderer.displayContext().setScissor(target.clips.empty() ? nullptr : &target.clips.back());
    }
}

} // namespace

void GpuDisplayRenderer::scheduleClear(const SRECT* rect, uint32_t color)
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    // An earlier colour clear still pending has its own colour and rectangle, so it is carried out
    // before those fields are overwritten.
    flushClears();
    target->dirtyBuffers |= kClearColor;
    withClearRect(*this, *target, rect, [&] {
        target->enabledBuffers |= kClearColor;
        target->requestedClears |= kClearColor;
        target->clearColor = color;
        target->colorClearRect = target->topClip();
    });
}

void GpuDisplayRenderer::scheduleDepthClear(const SRECT* rect, int32_t kind)
{
    RenderTargetState* target = currentTarget();
    // A depth buffer not marked dirty since its last clear needs no new one. A second request
    // before the flush replaces the kind and rectangle of the first.
    if (!target || !(target->dirtyBuffers & kClearDepth))
        return;
    withClearRect(*this, *target, rect, [&] {
        target->requestedClears |= kClearDepth;
        target->depthClearKind = kind;
        target->depthClearRect = target->topClip();
    });
}

void GpuDisplayRenderer::scheduleStencilClear(const SRECT* rect, uint32_t mask)
{
    RenderTargetState* target = currentTarget();
    // Unlike the depth clear, the first pending request wins: a later one leaves its mask and
    // rectangle alone.
    if (!target || !(target->dirtyBuffers & kClearStencil) || (target->requestedClears & kClearStencil))
        return;
    withClearRect(*this, *target, rect, [&] {
        target->requestedClears |= kClearStencil;
        target->stencilClearMask = mask;
        target->stencilClearRect = target->topClip();
    });
}

void GpuDisplayRenderer::flushClears()
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return;
    // A buffer is cleared only when it is dirty, enabled and requested at once; a request lacking
    // one of these stays recorded.
    uint32_t pending = target->dirtyBuffers & target->enabledBuffers & target->requestedClears;
    if (!pending)
        return;
    const bool scissorOn = m_context.scissorOn();
    const SRECT saved = m_context.scissorRect();
    auto clearWithin = [&](const SRECT& rect, uint32_t bits) {
        if (scissorOn)
            m_context.setScissor(&rect);
        clearBuffers(*target, bits);
        pending &= ~bits;
    };
    // Clears with equal rectangles share one glClear. With colour and stencil over A and depth
    // over B, the first call clears colour and stencil in A, and the second clears depth in B.
    if (pending & kClearColor) {
        uint32_t bits = kClearColor;
        if ((pending & kClearDepth) && target->depthClearRect == target->colorClearRect)
            bits |= kClearDepth;
        if ((pending & kClearStencil) && target->stencilClearRect == target->colorClearRect)
            bits |= kClearStencil;
        clearWithin(target->colorClearRect, bits);
    }
    if (pending & kClearDepth) {
        uint32_t bits = kClearDepth;
        if ((pending & kClearStencil) && target->stencilClearRect == target->depthClearRect)
            bits |= kClearStencil;
        clearWithin(target->depthClearRect, bits);
    }
    if (pending & kClearStencil)
        clearWithin(target->stencilClearRect, kClearStencil);
    m_context.setScissor(scissorOn ? &saved : nullptr);
}

void GpuDisplayRenderer::clearBuffers(RenderTargetState& target, uint32_t bits)
{
    const eagl::GlFunctions& g = gl();
    // The kClear bits go to glClear unchanged, so their values must match GL's own buffer bits.
    GLbitfield glBits = bits;
    if (bits & kClearColor) {
        g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const uint32_t c = target.clearColor;
        g.glClearColor(float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f,
            float(c >> 24) / 255.0f);
        if (m_coverageBuffer)
            glBits |= GL_COVERAGE_BUFFER_BIT_NV;
    }
    if (bits & kClearDepth) {
        // Depth is reckoned from -1 to 1 and mapped to GL's 0 to 1 for the clear. With a depthStep
        // of 0.25 and a nonzero kind, d is 0.75, the buffer is cleared to 0.875 and currentDepth
        // becomes 0.5, one step in front of the cleared value.
        const float d = target.depthClearKind ? 1.0f - target.depthStep : 1.0f;
        g.glEnable(GL_DEPTH_TEST);
        g.glDepthFunc(GL_ALWAYS);
        g.glDepthMask(GL_TRUE);
        g.glClearDepthf((d + 1.0f) * 0.5f);
        target.currentDepth = d - target.depthStep;
    }
    if (bits & kClearStencil) {
        // glClear obeys the stencil write mask, so only the planes in stencilClearMask become
        // zero.
        g.glStencilMask(target.stencilClearMask);
        g.glClearStencil(0);
    }
    g.glClear(glBits);
    // The write masks opened for the clear would otherwise stay in force for the next draw.
    applyMaskState(target);
    target.dirtyBuffers &= ~bits;
    target.requestedClears &= ~bits;
}

} // namespace render::gpu
