#pragma once
// The GPU blur as the blur and shadow programs run it: the image is halved
// until each axis' radius is at most 4 texels, blurred along rows and then
// columns with at most 9 taps (folded into bilinear pairs), and scaled back
// up with the blur's margin. These are the plan's numbers and the tap
// program; BlurPasses sets up the passes both programs share.

#include "render/gpu/filters/FilterPass.h"

#include <array>
#include <cstdint>

namespace render {
class GlslProgram;
class ShaderBackEnd;
} // namespace render

namespace render::gpu {

// A 16-texel transparent frame around the halved image keeps the taps
// and the final scale-up from reading other pixels.
inline constexpr int32_t kBlurFrame = 16;
inline constexpr int32_t kMaxBlurTaps = 9;

struct BlurRadii {
    float x = 0;
    float y = 0;
};

// The radii in target pixels: 0 at quality 0, and a radius of 1 or less
// is 0 (no taps).
BlurRadii blurRadius(int32_t quality, float factor, double blurX, double blurY, float scaleX, float scaleY);

struct HalvingPlan {
    int32_t count = 0;
    // Full size over the halved size.
    float scale = 1;
};

// Halves 'size' while the radius is above 4, stopping before a side below
// one texel.
HalvingPlan halvingPlan(float radius, float size);

// 0, 3, 5, 7 or 9 taps for a radius of 'radius' texels.
int32_t tapCount(float radius);

// The folded taps: weight[0] at the centre, weight[k + 1] at +-offset[k]
// (in texels along the blur's axis).
struct TapValues {
    int32_t count = 0;
    std::array<float, kMaxBlurTaps / 2 + 1> weight {};
    std::array<float, kMaxBlurTaps / 2> offset {};
};

// The width of the Gaussian that stands for 'quality' box blurs of the
// radius' blur: of the same variance, quality x size^2 / 12.
float blurSigma(int32_t quality, float radius);

// Box weights (quality 1) or Gaussian ones of 'sigma' (target pixels),
// normalised, then folded into bilinear pairs. 'count' above 9 is cut to
// 9; below 3 gives no taps.
TapValues tapValues(int32_t count, float radius, float scale, bool box, float sigma);

// The tap program's declarations and lines (nothing below 3 taps).
void emitTaps(int32_t count, ShaderBackEnd& builder);
// The tap uniforms along x ('horizontal') or y.
void setTaps(int32_t count, float radius, float scale, float texel, bool horizontal, int32_t quality, GlslProgram& program);

// The plan of one blur and the passes the blur and shadow programs share:
// halvings with the frame after the last, and the two tap passes.
class BlurPasses {
public:
    // From the blur's parameters, the scale factors and the input size.
    void plan(int32_t quality, double blurX, double blurY, float scaleX, float scaleY, float width, float height);

    // The number of halving passes (the larger axis' count).
    int32_t down() const { return m_planX.count > m_planY.count ? m_planX.count : m_planY.count; }
    const BlurRadii& radii() const { return m_radii; }
    float scaleDX() const { return m_planX.scale; }
    float scaleDY() const { return m_planY.scale; }
    int32_t tapsX() const { return m_tapsX; }
    int32_t tapsY() const { return m_tapsY; }
    int32_t quality() const { return m_quality; }

    // One halving of 'rect' (counting the plan down); the frame follows the
    // halving that ends both axes.
    void setupHalving(const FilterRect& rect, FilterPass& pass);
    // The quad moved by the frame, the output grown by twice it and the
    // frame cleared.
    static void addFrame(FilterPass& pass);
    void setTapUniforms(bool horizontal, float texel, GlslProgram& program) const;

private:
    int32_t m_quality = 0;
    BlurRadii m_radii;
    HalvingPlan m_planX;
    HalvingPlan m_planY;
    int32_t m_downX = 0;
    int32_t m_downY = 0;
    int32_t m_tapsX = 0;
    int32_t m_tapsY = 0;
};

} // namespace render::gpu
