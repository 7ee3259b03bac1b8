/*
 * Convolves in two passes: the first writes un-premultiplied colour, with a coloured border unless
 * edges are clamped, and the second sums the weighted taps and premultiplies. passCount() must run
 * first, because it stores the half sizes from which setupPass() and setPassUniforms() derive
 * their rectangles and bounds. An empty matrix takes a single copy pass with no added shader
 * lines.
 */
#include "render/gpu/filters/ConvolutionProgram.h"

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace render::gpu {
namespace {

// The index of the matrix's centre element, rounded up for even sizes: 3 gives 1, 4 gives 2 and 5
// gives 2. The result is a whole number, so the borders made from it are whole texels.
float halfOf(int32_t size) { return size > 1 ? std::ceil(float(size - 1) / 2) : 0; }

} // namespace

ConvolutionProgram::ConvolutionProgram(GpuDisplayRenderer* renderer, const ConvolutionEffect& filter)
    : GpuFilterProgram(renderer)
    , m_filter(filter)
{
}

// The upper limit is also the size of the fixed arrays in setPassUniforms().
bool ConvolutionProgram::taps() const
{
    return m_filter.matrixCount() > 0 && m_filter.matrixCount() <= kMaxTaps;
}

uint32_t ConvolutionProgram::tapPassKey(const ConvolutionEffect& f)
{
    const uint32_t count = uint32_t(std::clamp(f.matrixCount(), 0, kMaxTaps + 1));
    // Holds whatever changes the shader text: three flags in bits 16 to 18 and the tap count from
    // bit 19. Weights and the bias value are uniforms and stay out. A clamped 3 x 3 matrix without
    // bias or preserved alpha gives 0x103 + 0x20000 + 0x480000 = 0x4a0103.
    return 0x103u + (f.bias != 0 ? 0x10000u : 0) + (f.clamp ? 0x20000u : 0) + (f.preserveAlpha ? 0x40000u : 0)
        + (count << 19);
}

int32_t ConvolutionProgram::passCount(const FilterRect&, const FilterRect&)
{
    if (m_filter.matrixCount() <= 0 || m_filter.matrixX() <= 0 || m_filter.matrixY() <= 0)
        return 1;
    m_halfX = halfOf(m_filter.matrixX());
    m_halfY = halfOf(m_filter.matrixY());
    return 2;
}

void ConvolutionProgram::setupPass(int32_t index, const FilterRect& rect, FilterRect&, FilterPass& pass)
{
    const float w = rect.width(), h = rect.height();
    pass.srcRect = rect;
    pass.offsetX = pass.offsetY = 0;
    if (m_filter.matrixCount() <= 0 || m_filter.matrixX() <= 0 || m_filter.matrixY() <= 0) {
        pass.key = kCopyKey;
        pass.dstRect = {0, 0, w, h};
        setOutput(pass);
        return;
    }
    const float hx = m_halfX, hy = m_halfY;
    if (index == 0) {
        pass.key = kBorderKey;
        pass.dstRect = {0, 0, w, h};
        setOutput(pass);
        if (!m_filter.clamp) {
            // The image inside a border of twice half the matrix: every tap
            // of the grown output reads the border's colour beyond the image.
            const SRECT image = pass.outRect;
            // For a 10 wide image and a 3 x 3 matrix the quad lies at 2 to 12 in an output 14
            // wide.
            pass.dstRect = {2 * hx, 2 * hy, w + 2 * hx, h + 2 * hy};
            pass.outRect = limitedToTexture(
                {image.xmin, image.xmax + 4 * int32_t(hx), image.ymin, image.ymax + 4 * int32_t(hy)});
            pass.flags |= FilterPassFlags::kClear | FilterPassFlags::kClearFrame;
            setClearFrame(pass);
            const uint32_t c = m_filter.color;
            // Unpacks alpha from the top byte, then red, green and blue. The colour is not
            // multiplied by its alpha, to match the un-premultiplied image beside it.
            pass.clearColor = {float((c >> 16) & 0xff) / 255, float((c >> 8) & 0xff) / 255, float(c & 0xff) / 255,
                float(c >> 24) / 255};
        }
        return;
    }
    pass.key = tapPassKey(m_filter);
    pass.filtered = 1;
    // The output is the image grown by half the matrix on each side; with
    // clamping the taps of the growth read the image's edges.
    if (m_filter.clamp)
        pass.srcRect = {rect.x0 - hx, rect.y0 - hy, rect.x1 + hx, rect.y1 + hy};
    else
        pass.srcRect = {rect.x0 + hx, rect.y0 + hy, rect.x1 - hx, rect.y1 - hy};
    // Both cases give the same size. For a 10 wide image and a 3 x 3 matrix, clamping reads -1 to
    // 11 and the bordered texture 1 to 13, each 12 wide.
    pass.dstRect = {0, 0, pass.srcRect.width(), pass.srcRect.height()};
    setOutput(pass);
    pass.offsetX = -hx;
    pass.offsetY = -hy;
}

void ConvolutionProgram::emitPassShader(int32_t index, const FilterPass&, ShaderBackEnd& builder)
{
    if (m_filter.matrixCount() <= 0 || m_filter.matrixX() <= 0 || m_filter.matrixY() <= 0)
        return;
    // Alpha 128 and red 64 give the reciprocal 510 and the level floor((32640 + 127) / 256) = 127.
    // Opaque pixels stay as they are and alpha 0 becomes black without a division.
    if (index == 0) {
        // The CPU filter's un-premultiplied levels (a reciprocal rounded
        // down, then rounded to a level): the taps multiply any level of
        // difference.
        builder.appendHeader(1, "float alpha255 = floor(cur_color.a * 255.0 + 0.5);\n"
                                "if (alpha255 > 0.0 && alpha255 < 255.0) {\n"
                                "  float reciprocal = floor(65280.0 / alpha255);\n"
                                "  vec3 levels = floor(cur_color.rgb * 255.0 + 0.5);\n"
                                "  cur_color.rgb = min(floor((levels * reciprocal + 127.0) / 256.0), 255.0) / 255.0;\n"
                                "} else if (alpha255 == 0.0) {\n"
                                "  cur_color.rgb = vec3(0.0);\n"
                                "}\n");
        return;
    }
    if (taps()) {
        const std::string n = std::to_string(m_filter.matrixCount());
        const bool clamped = m_filter.clamp;
        builder.appendSource(1, "uniform vec2 u_offsets[" + n + "];\nuniform float u_weights[" + n + "];\n");
        if (m_filter.bias != 0)
            builder.appendSource(1, "uniform float u_bias;\n");
        if (clamped)
            builder.appendSource(1, "uniform vec2 u_texMinBound;\nuniform vec2 u_texMaxBound;\n");
        // Alpha is saved before the sum overwrites cur_color. With clamping it is read again at a
        // limited position, since the grown quad reaches beyond the image.
        if (m_filter.preserveAlpha)
            builder.appendHeader(1, clamped ? "float alpha = texture2D(u_texture,clamp(v_texCoord,u_texMinBound,u_texMaxBound)).a;\n"
                                            : "float alpha = cur_color.a;\n");
        // The sum starts from zero because the centre element is one of the taps; keeping the
        // sampled colour would count it twice.
        builder.appendHeader(1, "cur_color = vec4(0.0);\nfor( int i = 0; i<" + n + "; ++i ){\n");
        builder.appendHeader(1, clamped ? "  vec2 texPos = clamp(v_texCoord + u_offsets[i],u_texMinBound,u_texMaxBound);\n"
                                        : "  vec2 texPos = v_texCoord + u_offsets[i];\n");
        builder.appendHeader(1, "  cur_color += vec4(u_weights[i]) * texture2D(u_texture,texPos);\n}\n");
        if (m_filter.bias != 0)
            builder.appendHeader(1, "cur_color += vec4(u_bias);\n");
        // Has to follow the bias, which is added to all four channels, so that the saved alpha
        // comes through unchanged.
        if (m_filter.preserveAlpha)
            builder.appendHeader(1, "cur_color.a = alpha;\n");
        // Each channel is limited before the alpha multiplies it.
        builder.appendHeader(1, "cur_color = clamp(cur_color, 0.0, 1.0);\n");
    } else if (m_filter.clamp) {
        // No taps: the growth repeats the image's edge texels.
        builder.appendSource(1, "uniform vec2 u_texMinBound;\nuniform vec2 u_texMaxBound;\n");
        builder.appendHeader(1, "cur_color = texture2D(u_texture,clamp(v_texCoord,u_texMinBound,u_texMaxBound));\n");
    }
    // Needed without taps too, since the first pass always hands over un-premultiplied colour.
    builder.appendHeader(1, "cur_color.rgb = cur_color.rgb * cur_color.aaa;\n");
}

void ConvolutionProgram::tapValues(const ConvolutionEffect& f, float texelX, float texelY, float* offsets, float* weights)
{
    const int32_t mx = f.matrixX(), my = f.matrixY();
    const float hx = halfOf(mx), hy = halfOf(my);
    // A divisor of 0 leaves the weights undivided.
    const float scale = f.divisor != 0 ? 1 / f.divisor : 1;
    for (int32_t r = 0; r < my; ++r)
        for (int32_t c = 0; c < mx; ++c) {
            const int32_t k = r * mx + c;
            // Ends early when the matrix has fewer elements than its sides call for, so the
            // caller's arrays need room for matrixCount() taps and no more.
            if (k >= f.matrixCount())
                return;
            offsets[2 * k] = texelX * (float(c) - hx);
            // Rows run downwards while the offset's y runs up, hence the sign. In a 3 x 3 matrix
            // element 0 reads one texel left and one up, element 5 one texel right.
            offsets[2 * k + 1] = -(texelY * (float(r) - hy));
            weights[k] = f.matrix()[k] * scale;
        }
}

void ConvolutionProgram::setPassUniforms(int32_t index, float, float, float texelX, float texelY,
    const FilterPass& pass, GlslProgram& program)
{
    // Only the pass of taps declares uniforms.
    if (index != 1)
        return;
    if (m_filter.clamp) {
        // The centres of the image's edge texels: clamped reads never go
        // beyond them.
        const FilterRect& s = pass.srcRect;
        // Takes back the growth that setupPass() gave the source: -1 to 11 with half size 1 gives
        // bounds of 0.5 and 9.5 texels.
        program.setFloat2("u_texMinBound", texelX * (s.x0 + m_halfX + 0.5f), texelY * (s.y0 + m_halfY + 0.5f));
        program.setFloat2("u_texMaxBound", texelX * (s.x1 - m_halfX - 0.5f), texelY * (s.y1 - m_halfY - 0.5f));
    }
    // Stays below the bounds, which the clamped shader uses even when there are no taps.
    if (!taps())
        return;
    const int32_t n = m_filter.matrixCount();
    std::array<float, 2 * kMaxTaps> offsets;
    std::array<float, kMaxTaps> weights;
    tapValues(m_filter, texelX, texelY, offsets.data(), weights.data());
    program.setFloat2Array("u_offsets", offsets.data(), n);
    program.setFloatArray("u_weights", weights.data(), n);
    // The factor is 1 / 255, so a bias of 51 adds 0.2. The test mirrors the one that declares
    // u_bias.
    if (m_filter.bias != 0)
        program.setFloat("u_bias", m_filter.bias * 0.003921569f);
}

} // namespace render::gpu
