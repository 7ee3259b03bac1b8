#pragma once
// Drop shadow, glow, bevel, gradient glow and gradient bevel on the GPU:
// the object is copied with a one-pixel transparent frame into the primary
// filter texture, its alpha (inverted for inner effects other than the
// gradient glow) blurred as the blur program does, and the two composited
// in one two-texture pass whose text depends on the kind and its flags.

#include "render/gpu/filters/BlurPlan.h"
#include "render/gpu/filters/GpuFilterProgram.h"

namespace render {
class ShadowEffectBase;
}

namespace render::gpu {

class GradientRampTexture;

class ShadowProgram : public GpuFilterProgram {
public:
    static constexpr uint32_t kCopyKey = 267;
    static constexpr uint32_t kAlphaKey = 268;
    static constexpr uint32_t kHalvingKey = 269;
    static constexpr uint32_t kTapKey = 270;
    static constexpr uint32_t kCompositeKey = 271;

    // What the composite's text depends on.
    struct Shape {
        FilterId kind = FilterId::DropShadow;
        bool compositeSource = true;
        bool knockout = false;
        bool inner = false;
        bool twoSided = false;
        bool onTop = false;
    };

    ShadowProgram(GpuDisplayRenderer* renderer, ShadowEffectBase& filter);

    int32_t passCount(const FilterRect& rect, const FilterRect& bounds) override;
    void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) override;
    void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) override;
    void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                         const FilterPass& pass, GlslProgram& program) override;
    void endPass(int32_t index) override;

    static Shape shapeOf(const ShadowEffectBase& filter);
    // The composite's key base: the shape over bits 16 to 28.
    static uint32_t keyBase(const Shape& shape);
    // The two tap passes' text depends on the tap count alone: their keys
    // carry it over the pass number and no shape bits.
    static uint32_t tapKey(int32_t taps) { return (uint32_t(taps) << 16) + kTapKey; }
    // The kind's lines of the alpha extraction and the composite.
    static void emitAlpha(const Shape& shape, ShaderBackEnd& builder);
    static void emitComposite(const Shape& shape, ShaderBackEnd& builder);
    static bool inverts(const Shape& shape) { return shape.inner && shape.kind != FilterId::GradientGlow; }

    const BlurPasses& plan() const { return m_plan; }
    int32_t dx() const { return m_dx; }
    int32_t dy() const { return m_dy; }
    // The growth beyond the object on the x0, y0, x1 and y1 sides (texels,
    // rows up when the target is flipped).
    const std::array<int32_t, 4>& margins() const { return m_margins; }

private:
    void setClearColor(FilterPass& pass) const;
    // The outer clear rectangle widened by the margins over 'scaleX' and 'scaleY'.
    void widenOuter(FilterPass& pass, float scaleX, float scaleY) const;

    ShadowEffectBase& m_filter;
    Shape m_shape;
    BlurPasses m_plan;
    int32_t m_passes = 0;
    FilterRect m_copyRect;
    int32_t m_inputWidth = 0;
    int32_t m_inputHeight = 0;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    FilterRect m_compositeInput;
    std::array<int32_t, 4> m_margins {};
    GradientRampTexture* m_ramp = nullptr;
};

// The four kinds share every operation.
class DropShadowProgram final : public ShadowProgram {
    using ShadowProgram::ShadowProgram;
};
class GlowProgram final : public ShadowProgram {
    using ShadowProgram::ShadowProgram;
};
class BevelProgram final : public ShadowProgram {
    using ShadowProgram::ShadowProgram;
};
class GradientShadowProgram final : public ShadowProgram {
    using ShadowProgram::ShadowProgram;
};

} // namespace render::gpu
