#pragma once
// The convolution filter on the GPU, in two passes: the first copies the
// image un-premultiplied into a scratch texture (with a border of the
// filter's colour when edges are not clamped), the second sums the
// weighted taps around each pixel and premultiplies again. Matrices of
// 36 or more elements have no taps: the image comes back unchanged.
//
// The output has the software filter's bounds: the image grown by half
// the matrix on each side, the bounds moved back by as much.

#include "render/gpu/filters/GpuFilterProgram.h"

namespace render {
class ConvolutionEffect;
}

namespace render::gpu {

class ConvolutionProgram final : public GpuFilterProgram {
public:
    static constexpr uint32_t kCopyKey = 0x102;
    static constexpr uint32_t kBorderKey = 0x10102;
    static constexpr int32_t kMaxTaps = 35;

    ConvolutionProgram(GpuDisplayRenderer* renderer, const ConvolutionEffect& filter);

    int32_t passCount(const FilterRect& rect, const FilterRect& bounds) override;
    void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) override;
    void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) override;
    void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                         const FilterPass& pass, GlslProgram& program) override;

    // The key of the pass of taps: counts of 36 and more share one text.
    static uint32_t tapPassKey(const ConvolutionEffect& filter);
    // Each tap's offset in texels (x, then y up) and weight.
    static void tapValues(const ConvolutionEffect& filter, float texelX, float texelY, float* offsets, float* weights);

    float halfX() const { return m_halfX; }
    float halfY() const { return m_halfY; }

private:
    bool taps() const;

    const ConvolutionEffect& m_filter;
    float m_halfX = 0;
    float m_halfY = 0;
};

} // namespace render::gpu
