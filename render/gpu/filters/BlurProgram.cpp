/*
 * Runs the blur as a copy, the planned halvings, a tap pass along x, one along y and a final
 * scale-up, each told apart by its index. passCount() must run before the other methods, since it
 * makes the plan, the margins and the pass count they test against. Quality 0 or less takes one
 * plain copy and adds no shader lines or uniforms.
 */
#include "render/gpu/filters/BlurProgram.h"

#include "render/bitmaps/filters/BlurEffect.h"

namespace render::gpu {

BlurProgram::BlurProgram(GpuDisplayRenderer* renderer, BlurEffect& filter)
    : GpuFilterProgram(renderer)
    , m_filter(filter)
{
}

int32_t BlurProgram::passCount(const FilterRect& rect, const FilterRect& bounds)
{
    const BlurParams& p = m_filter.params();
    m_boundsWidth = bounds.width();
    m_boundsHeight = bounds.height();
    m_plan.plan(p.quality, p.blurX, p.blurY, m_scaleX, m_scaleY, rect.width(), rect.height());
    const SRECT unit {0, 1, 0, 1};
    SRECT grown;
    // Growing a 1 x 1 rectangle at the origin leaves the margin as its negated minimum: an xmin of
    // -5 means a margin of 5.
    m_filter.computeBounds(unit, unit, grown, 1, FilterScale {m_scaleX, m_scaleY});
    m_marginX = -grown.xmin;
    m_marginY = -grown.ymin;
    // Two halvings make 6 passes: copy 0, halvings 1 and 2, taps 3 and 4, scale-up 5.
    m_passes = p.quality <= 0 ? 1 : m_plan.down() + 4;
    return m_passes;
}

void BlurProgram::setupPass(int32_t index, const FilterRect& rect, FilterRect&, FilterPass& pass)
{
    const int32_t n = m_passes;
    const float w = rect.width(), h = rect.height();
    pass.offsetX = pass.offsetY = 0;
    if (m_filter.params().quality <= 0) {
        pass.key = kCopyKey;
        pass.srcRect = rect;
        pass.dstRect = {0, 0, w, h};
        setOutput(pass);
        return;
    }
    if (index == 0) {
        pass.key = kFirstCopyKey;
        pass.srcRect = rect;
        pass.dstRect = {0, 0, w, h};
        setOutput(pass);
        // Without halvings this copy is the last pass before the taps, so it has to add the frame
        // itself.
        if (m_plan.down() == 0)
            BlurPasses::addFrame(pass);
        return;
    }
    if (index <= m_plan.down()) {
        pass.key = kHalvingKey;
        m_plan.setupHalving(rect, pass);
        return;
    }
    if (index == n - 3 || index == n - 2) {
        const int32_t taps = index == n - 3 ? m_plan.tapsX() : m_plan.tapsY();
        // The tap count is part of the key because the shader text depends on it. Both directions
        // may share a key, as they differ only in uniforms.
        pass.key = (uint32_t(taps) << 16) + kTapKey;
        pass.filtered = 1;
        pass.srcRect = rect;
        pass.dstRect = rect;
        setOutput(pass);
        pass.flags |= FilterPassFlags::kClear | FilterPassFlags::kClearFrame;
        pass.innerRect = pass.outerRect = pass.outRect;
        return;
    }
    // The scale-up: the image inside the frame, widened by the margin in
    // halved texels, onto the bounds widened by the margin.
    pass.key = kFinalKey;
    pass.filtered = 1;
    const float gx = float(m_marginX), gy = float(m_marginY);
    const float f = float(kBlurFrame);
    // Empty bounds count as 1 to avoid dividing by zero. With bounds 100 wide, margin 10 and 25
    // texels inside the frame, vx is 2.5 texels, and the source is drawn 120 wide.
    const float bw = m_boundsWidth > 0 ? m_boundsWidth : 1, bh = m_boundsHeight > 0 ? m_boundsHeight : 1;
    const float vx = gx / bw * ((rect.x1 - f) - (rect.x0 + f));
    const float vy = gy / bh * ((rect.y1 - f) - (rect.y0 + f));
    pass.srcRect = {rect.x0 + f - vx, rect.y0 + f - vy, rect.x1 - f + vx, rect.y1 - f + vy};
    pass.dstRect = {0, 0, m_boundsWidth + 2 * gx, m_boundsHeight + 2 * gy};
    setOutput(pass);
    // Moves the result back so that the added margin lies outside the bounds.
    pass.offsetX = -gx;
    pass.offsetY = -gy;
}

void BlurProgram::emitPassShader(int32_t index, const FilterPass&, ShaderBackEnd& builder)
{
    if (m_filter.params().quality <= 0)
        return;
    if (index == m_passes - 3)
        emitTaps(m_plan.tapsX(), builder);
    else if (index == m_passes - 2)
        emitTaps(m_plan.tapsY(), builder);
}

void BlurProgram::setPassUniforms(int32_t index, float, float, float texel1X, float texel1Y, const FilterPass&,
    GlslProgram& program)
{
    if (m_filter.params().quality <= 0)
        return;
    if (index == m_passes - 3)
        m_plan.setTapUniforms(true, texel1X, program);
    else if (index == m_passes - 2)
        m_plan.setTapUniforms(false, texel1Y, program);
}

} // namespace render::gpu
