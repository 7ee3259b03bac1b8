/*
 * Works out how strongly to blur on each axis, how often to halve the image first, and the
 * weights, GLSL lines and uniforms of the tap passes. BlurPasses::plan() comes first, since the
 * halving and uniform methods read the radii, plans and tap counts it stores. setupHalving() uses
 * up the counters plan() set, so the halvings are set up in order, once for each plan. emitTaps()
 * and setTaps() must get the same tap count, because the shader's array lengths are written from
 * it.
 */
#include "render/gpu/filters/BlurPlan.h"

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/bitmaps/filters/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace render::gpu {
namespace {

constexpr int kVertex = 0;
constexpr int kFragment = 1;
// Radii at most this many texels need no halving.
constexpr float kTapRadius = 4;

// The scale applies to blur - 1, so a blur of 1 stays 1 at any scale. With factor 1, blur 5 and
// scale 2 the size is 2 x 4 + 1 = 9 and the radius 4.5.
float axisRadius(float factor, double blur, float scale)
{
    // A blur of one pixel or less leaves the image as it is, as the
    // software blur does.
    const double size = double(scale) * (blur - 1) + 1;
    // Negated so that NaN, which fails every comparison, also returns 0.
    if (!(size > 1))
        return 0;
    const double r = double(factor) * size * 0.5;
    // NaN parameters blur nothing; huge ones stay finite.
    if (!(r > 1))
        return 0;
    return float(std::min(r, 1e9));
}

} // namespace

BlurRadii blurRadius(int32_t quality, float factor, double blurX, double blurY, float scaleX, float scaleY)
{
    if (quality <= 0)
        return {};
    return {axisRadius(factor, blurX, scaleX), axisRadius(factor, blurY, scaleY)};
}

HalvingPlan halvingPlan(float radius, float size)
{
    HalvingPlan plan;
    // The sides round up exactly as setupHalving() rounds them, and the scale ends as the first
    // size over the last. Radius 10 on size 101 goes to 51, then 26: count 2, scale 101 / 26 =
    // 3.88.
    while (radius > kTapRadius && size * 0.5f >= 1) {
        const float half = std::ceil(size * 0.5f);
        plan.scale *= size / half;
        ++plan.count;
        radius *= 0.5f;
        size = half;
    }
    return plan;
}

int32_t tapCount(float radius)
{
    if (!(radius > 0))
        return 0;
    if (radius <= 2)
        return 3;
    if (radius <= 4)
        return 5;
    // Radii above 4 still arrive here, when the side was too short for more halvings or its
    // rounding kept the scale below a power of two: radius 8 on size 101 is halved once, and 8 /
    // 1.98 = 4.04 takes 7 taps.
    if (radius <= 6)
        return 7;
    return 9;
}

float blurSigma(int32_t quality, float radius)
{
    const float factor = blurQualityFactor(quality);
    if (!(factor > 0))
        return 0;
    // The radius is factor x size / 2.
    const float size = 2 * radius / factor;
    // Variances of successive box blurs add up. With factor 1, radius 6 and quality 3 the size is
    // 12 and sigma 12 x sqrt(3 / 12) = 6.
    return size * std::sqrt(float(quality) / 12);
}

// Only one side is computed, w[i] being the weight i texels from the centre, as the other mirrors
// it. Box example: radius 4 at scale 2 gives 3 taps and g = 1.5, so w = 1, 1, 0.5 and the norm is
// 1 / 4. The centre gets 0.25 and the pair 0.375 at offset 1 + 0.125 / 0.375 = 1.33.
TapValues tapValues(int32_t count, float radius, float scale, bool box, float sigma)
{
    TapValues values;
    if (count < 3)
        return values;
    // The cut also keeps index 2k + 2 below within w.
    count = std::min(count, kMaxBlurTaps);
    values.count = count;
    std::array<float, kMaxBlurTaps> w {};
    w[0] = 1;
    const float g = std::max(0.0f, radius / scale - 0.5f);
    float sum = 0;
    for (int32_t i = 1; i < count; ++i) {
        // The box's last texel is covered in part and gets the fraction left of g. The Gaussian
        // multiplies i by the scale because sigma is in target pixels, not halved texels.
        if (box)
            w[size_t(i)] = float(i) <= g ? 1 : (float(i - 1) < g ? g - float(i - 1) : 0);
        else if (sigma > 0)
            w[size_t(i)] = std::exp(-(scale * float(i)) * (scale * float(i)) / (2 * sigma * sigma));
        sum += w[size_t(i)];
    }
    const float norm = 1 / (1 + 2 * sum);
    values.weight[0] = w[0] * norm;
    for (int32_t k = 0; k < count / 2; ++k) {
        const float a = w[size_t(2 * k + 1)] * norm, b = w[size_t(2 * k + 2)] * norm;
        values.weight[size_t(k + 1)] = a + b;
        // One bilinear read between two texels returns both in the ratio b to a. A pair without
        // weight gets offset 0 instead of 0 / 0.
        values.offset[size_t(k)] = a + b > 0 ? float(2 * k + 1) + b / (a + b) : 0;
    }
    return values;
}

void emitTaps(int32_t count, ShaderBackEnd& builder)
{
    if (count < 3)
        return;
    // The same cut as in tapValues(), so the declared arrays match what setTaps() uploads: 5 taps
    // make weight[3], offset[2] and 4 varyings.
    count = std::min(count, kMaxBlurTaps);
    const int32_t pairs = count / 2;
    builder.appendSource(kFragment, "uniform float weight[" + std::to_string(pairs + 1) + "];\n");
    builder.appendSource(kVertex, "uniform vec2 offset[" + std::to_string(pairs) + "];\n");
    for (int32_t i = 0; i < count - 1; ++i) {
        const std::string varying = "varying vec2 v_tapCoord" + std::to_string(i) + ";\n";
        builder.appendSource(kVertex, varying);
        builder.appendSource(kFragment, varying);
    }
    // Scales cur_color in place, so it must already hold the centre texel when these lines run.
    builder.appendHeader(kFragment, "cur_color *= weight[0];\n");
    for (int32_t k = 0; k < pairs; ++k) {
        const std::string a = std::to_string(2 * k), b = std::to_string(2 * k + 1), kk = std::to_string(k);
        builder.appendHeader(kFragment, "  cur_color += (texture2D(u_texture, v_tapCoord" + a
                + ")+\n\t\t\t\t   texture2D(u_texture, v_tapCoord" + b + "))*weight[" + std::to_string(k + 1) + "];\n");
        builder.appendHeader(kVertex, "  v_tapCoord" + a + " = v_texCoord + offset[" + kk + "];\n  v_tapCoord" + b
                + " = v_texCoord - offset[" + kk + "];\n");
    }
}

void setTaps(int32_t count, float radius, float scale, float texel, bool horizontal, int32_t quality,
    GlslProgram& program)
{
    const TapValues values = tapValues(count, radius, scale, quality == 1, blurSigma(quality, radius));
    if (values.count < 3)
        return;
    const int32_t pairs = values.count / 2;
    std::array<float, kMaxBlurTaps - 1> offsets {};
    // Offsets lie as x, y pairs; the axis that is not blurred stays 0. The texel size turns texels
    // into texture coordinates.
    for (int32_t k = 0; k < pairs; ++k)
        offsets[size_t(2 * k + (horizontal ? 0 : 1))] = values.offset[size_t(k)] * texel;
    program.setFloatArray("weight", values.weight.data(), pairs + 1);
    program.setFloat2Array("offset", offsets.data(), pairs);
}

void BlurPasses::plan(int32_t quality, double blurX, double blurY, float scaleX, float scaleY, float width,
    float height)
{
    m_quality = quality;
    m_radii = blurRadius(quality, blurQualityFactor(quality), blurX, blurY, scaleX, scaleY);
    m_planX = halvingPlan(m_radii.x, width);
    m_planY = halvingPlan(m_radii.y, height);
    // Working copies for setupHalving() to count down; the plans keep their counts for down().
    m_downX = m_planX.count;
    m_downY = m_planY.count;
    // Dividing by the scale gives the radius in halved texels, which is what the taps step over.
    m_tapsX = tapCount(m_radii.x / m_planX.scale);
    m_tapsY = tapCount(m_radii.y / m_planY.scale);
}

void BlurPasses::setupHalving(const FilterRect& rect, FilterPass& pass)
{
    pass.filtered = 1;
    pass.srcRect = rect;
    float w = rect.width(), h = rect.height();
    // An axis that is done keeps its size while the other goes on: 100 x 60 with counts 2 and 1
    // becomes 50 x 30, then 25 x 30.
    if (m_downX > 0) {
        w = std::ceil(w * 0.5f);
        --m_downX;
    }
    if (m_downY > 0) {
        h = std::ceil(h * 0.5f);
        --m_downY;
    }
    pass.dstRect = {0, 0, w, h};
    setOutput(pass);
    if (m_downX == 0 && m_downY == 0)
        addFrame(pass);
}

void BlurPasses::addFrame(FilterPass& pass)
{
    const float f = float(kBlurFrame);
    pass.dstRect = {pass.dstRect.x0 + f, pass.dstRect.y0 + f, pass.dstRect.x1 + f, pass.dstRect.y1 + f};
    // Needs the output that setOutput() left. A quad at 0 to 50 moves to 16 to 66 and the output
    // grows by 32, leaving 16 texels on both sides.
    pass.outRect = limitedToTexture(
        {pass.outRect.xmin, pass.outRect.xmax + 2 * kBlurFrame, pass.outRect.ymin, pass.outRect.ymax + 2 * kBlurFrame});
    pass.flags |= FilterPassFlags::kClear | FilterPassFlags::kClearFrame;
    setClearFrame(pass);
}

void BlurPasses::setTapUniforms(bool horizontal, float texel, GlslProgram& program) const
{
    if (horizontal)
        setTaps(m_tapsX, m_radii.x, m_planX.scale, texel, true, m_quality, program);
    else
        setTaps(m_tapsY, m_radii.y, m_planY.scale, texel, false, m_quality, program);
}

} // namespace render::gpu
