#pragma once
// The blur filter on the GPU: a copy, halvings until the radius is at most
// 4 texels, a horizontal and a vertical tap pass, and a scale-up that grows
// the image by the blur's margin on each side. Quality 0 is one copy.

#include "render/gpu/filters/BlurPlan.h"
#include "render/gpu/filters/GpuFilterProgram.h"

namespace render {
class BlurEffect;
}

namespace render::gpu {

class BlurProgram final : public GpuFilterProgram {
public:
    static constexpr uint32_t kCopyKey = 260;
    static constexpr uint32_t kFirstCopyKey = 261;
    static constexpr uint32_t kHalvingKey = 262;
    static constexpr uint32_t kTapKey = 263;
    static constexpr uint32_t kFinalKey = 264;

    BlurProgram(GpuDisplayRenderer* renderer, BlurEffect& filter);

    int32_t passCount(const FilterRect& rect, const FilterRect& bounds) override;
    void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) override;
    void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) override;
    void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                         const FilterPass& pass, GlslProgram& program) override;

    const BlurPasses& plan() const { return m_plan; }
    // The growth on each side: the software blur's margins, so that both
    // give the same bounds.
    int32_t marginX() const { return m_marginX; }
    int32_t marginY() const { return m_marginY; }

private:
    BlurEffect& m_filter;
    BlurPasses m_plan;
    int32_t m_passes = 0;
    float m_boundsWidth = 0;
    float m_boundsHeight = 0;
    int32_t m_marginX = 0;
    int32_t m_marginY = 0;
};

} // namespace render::gpu
