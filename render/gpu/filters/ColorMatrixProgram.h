#pragma once
// The colour matrix filter on the GPU: one pass over un-premultiplied
// colour, premultiplied again at its end.

#include "render/gpu/filters/GpuFilterProgram.h"

namespace render {
class ColorMatrixEffect;
}

namespace render::gpu {

class ColorMatrixProgram final : public GpuFilterProgram {
public:
    static constexpr uint32_t kKey = 0x101;

    ColorMatrixProgram(GpuDisplayRenderer* renderer, const ColorMatrixEffect& filter);

    int32_t passCount(const FilterRect& rect, const FilterRect& bounds) override;
    void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) override;
    void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) override;
    void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                         const FilterPass& pass, GlslProgram& program) override;

    // The matrix as GLSL takes it (column j is row j of the filter's
    // matrix without its offset) and the four offsets in colour units / 256.
    static void uniformValues(const ColorMatrixEffect& filter, float matrix[16], float bias[4]);

private:
    const ColorMatrixEffect& m_filter;
};

} // namespace render::gpu
