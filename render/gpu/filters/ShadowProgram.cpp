/*
 * Plans and feeds the passes that turn an object's alpha into a shadow, glow or bevel. passCount
 * runs first and sets the shape, offset, margins and blur plan the other methods read. Pass 0
 * copies the object, pass 1 extracts its alpha, the following ones halve it, two tap passes blur
 * it and the last composites the blur with the copy. setupPass, emitPassShader and setPassUniforms
 * pick their branch from the index, counted from the front or back of m_passes, so they must agree
 * on that layout.
 */
#include "render/gpu/filters/ShadowProgram.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GradientRampTexture.h"

#include <algorithm>
#include <cmath>

namespace render::gpu {
namespace {

constexpr int kFragment = 1;
// The composite already reads two textures, so the ramp takes the third unit.
constexpr int32_t kRampUnit = 2;
// The tap passes keep this much of the frame around the blurred image.
constexpr float kTapInset = 8;

// floor(v) limited to what a texture offset can be; NaN gives 0.
int32_t flooredOffset(double v)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // Flooring goes towards minus infinity: 5.66 gives 5, but -5.66 gives -6.
    return int32_t(std::clamp(std::floor(v), -double(kMaxFilterTextureSize), double(kMaxFilterTextureSize)));
}

FilterRect inset(const FilterRect& r, float by) { return {r.x0 + by, r.y0 + by, r.x1 - by, r.y1 - by}; }

// Takes alpha from the top byte, then red, green and blue. 0x80FF0000 gives about {0.502, 0, 0,
// 0.502}. Premultiplied, the colour can be scaled by the blurred alpha in one multiplication.
std::array<float, 4> premultipliedColor(uint32_t c)
{
    const float a = float(c >> 24) / 255;
    return {float((c >> 16) & 0xff) / 255 * a, float((c >> 8) & 0xff) / 255 * a, float(c & 0xff) / 255 * a, a};
}

bool isGradient(FilterId kind) { return kind == FilterId::GradientGlow || kind == FilterId::GradientBevel; }

} // namespace

ShadowProgram::ShadowProgram(GpuDisplayRenderer* renderer, ShadowEffectBase& filter)
    : GpuFilterProgram(renderer)
    , m_filter(filter)
{
}

ShadowProgram::Shape ShadowProgram::shapeOf(const ShadowEffectBase& filter)
{
    const ShadowParams& p = filter.params();
    Shape s;
    s.kind = filter.filterId();
    s.compositeSource = p.drawObject != 0;
    s.knockout = p.knockout != 0;
    s.inner = p.inner != 0;
    s.twoSided = s.kind == FilterId::Bevel || s.kind == FilterId::GradientBevel;
    s.onTop = p.fullType != 0;
    return s;
}

// Flags occupy bits 8 to 12 of the word, above the kind, which must stay below 256 to keep clear
// of them. The shift leaves the low 16 bits free for the pass number. Inner with knockout adds
// 1024 + 512, so bits 26 and 25 of the key are set.
uint32_t ShadowProgram::keyBase(const Shape& s)
{
    const uint32_t word = uint32_t(s.kind) + (s.compositeSource ? 256u : 0) + (s.knockout ? 512u : 0)
        + (s.inner ? 1024u : 0) + (s.twoSided ? 2048u : 0) + (s.onTop ? 4096u : 0);
    return word << 16;
}

int32_t ShadowProgram::passCount(const FilterRect& rect, const FilterRect&)
{
    const ShadowParams& p = m_filter.params();
    m_shape = shapeOf(m_filter);
    if (isGradient(m_shape.kind)) {
        // A gradient without colours draws one transparent entry.
        auto& gradient = static_cast<GradientEffect&>(m_filter);
        GradientRecord& record = gradient.record();
        // This changes the filter's own record, so setPassUniforms later finds one stop to build
        // its fill from.
        if (record.count == 0) {
            record.count = 1;
            record.ratios[0] = 255;
            record.colors[0] = 0;
            gradient.buildRamp();
        }
    }
    // A distance of 4 at angle 0 and scale 2 gives an offset of 8 across and 0 down.
    m_dx = flooredOffset(double(m_scaleX) * p.distance * std::cos(p.angle));
    m_dy = flooredOffset(double(m_scaleY) * p.distance * std::sin(p.angle));
    // Negated after flooring, so a flipped target moves by the same number of rows as an unflipped
    // one.
    if (m_flipY)
        m_dy = -m_dy;
    m_inputWidth = int32_t(std::lround(rect.width()));
    m_inputHeight = int32_t(std::lround(rect.height()));
    m_passes = 0;
    // An empty input needs no passes; m_passes is already 0, and the plan and margins keep their
    // previous values.
    if (m_inputWidth <= 0 || m_inputHeight <= 0)
        return 0;
    m_plan.plan(p.quality, p.blurX, p.blurY, m_scaleX, m_scaleY, rect.width(), rect.height());
    // The growth is the software filter's, so that both draw the same
    // bounds; rows run up in flipped targets.
    const SRECT object {0, m_inputWidth, 0, m_inputHeight};
    SRECT grown;
    m_filter.computeBounds(object, object, grown, 1, FilterScale {m_scaleX, m_scaleY});
    const int32_t top = object.ymin - grown.ymin, bottom = grown.ymax - object.ymax;
    // An object spanning 0 to 100 that grows to -6 to 110 gets margins of 6 and 10. In a flipped
    // target the bottom growth goes to the y0 side: 3 above and 7 below become 7 at y0 and 3 at
    // y1. Bounds that shrink count as 0.
    m_margins = {std::max(0, object.xmin - grown.xmin), std::max(0, m_flipY ? bottom : top),
        std::max(0, grown.xmax - object.xmax), std::max(0, m_flipY ? top : bottom)};
    for (int32_t& m : m_margins)
        m = std::min(m, kMaxFilterTextureSize);
    // The five fixed passes are the copy, the alpha, two taps and the composite. With two halvings
    // there are seven: 0 copy, 1 alpha, 2 and 3 halvings, 4 and 5 taps, 6 composite.
    m_passes = m_plan.down() + 5;
    return m_passes;
}

// Cleared texels stand for empty space around the object. Its alpha is 0, which inverted shapes
// store as 1, so they clear to white; black there would blur a false edge into the result.
void ShadowProgram::setClearColor(FilterPass& pass) const
{
    const float c = inverts(m_shape) ? 1.0f : 0.0f;
    pass.clearColor = {c, c, c, c};
}

void ShadowProgram::widenOuter(FilterPass& pass, float scaleX, float scaleY) const
{
    auto by = [](int32_t margin, float scale) {
        // Margins are full-size pixels, and dividing by the scale turns them into texels of the
        // reduced image. Rounding up keeps partial texels covered: a margin of 5 at scale 4 widens
        // by 2.
        const float v = std::ceil(float(margin) / scale);
        return v > 0 ? int32_t(std::min(v, float(kMaxFilterTextureSize))) : 0;
    };
    pass.outerRect.xmin -= by(m_margins[0], scaleX);
    pass.outerRect.ymin -= by(m_margins[1], scaleY);
    pass.outerRect.xmax += by(m_margins[2], scaleX);
    pass.outerRect.ymax += by(m_margins[3], scaleY);
    // Nothing lies beyond the texture to clear.
    pass.outerRect = limitedToTexture(pass.outerRect);
}

void ShadowProgram::setupPass(int32_t index, const FilterRect& rect, FilterRect&, FilterPass& pass)
{
    const uint32_t base = keyBase(m_shape);
    const int32_t n = m_passes;
    const float w = float(m_inputWidth), h = float(m_inputHeight);
    pass.offsetX = pass.offsetY = 0;
    if (index == 0) {
        pass.key = base + kCopyKey;
        pass.flags |= FilterPassFlags::kClear | FilterPassFlags::kClearFrame | FilterPassFlags::kIntoPrimary;
        pass.srcRect = rect;
        // The image sits one texel in from the origin, leaving a transparent border. A 100 by 50
        // input fills 1 to 101 and 1 to 51 of a 102 by 52 output.
        pass.dstRect = {1, 1, w + 1, h + 1};
        // Kept for the composite, which reads this copy again as texture 0.
        m_copyRect = pass.dstRect;
        pass.outRect = limitedToTexture({0, m_inputWidth + 2, 0, m_inputHeight + 2});
        setClearFrame(pass);
        widenOuter(pass, 1, 1);
        return;
    }
    if (index == 1) {
        pass.key = base + kAlphaKey;
        // Cutting one texel from each side drops the copy's border and puts the image back at the
        // origin.
        pass.srcRect = inset(rect, 1);
        pass.dstRect = {0, 0, rect.width() - 2, rect.height() - 2};
        setOutput(pass);
        // Without halvings the first tap pass reads this output directly, so the blur frame has to
        // be added here.
        if (m_plan.down() == 0) {
            BlurPasses::addFrame(pass);
            widenOuter(pass, m_plan.scaleDX(), m_plan.scaleDY());
            setClearColor(pass);
        }
        return;
    }
    // Halvings are passes 2 to down() + 1; with none, pass 2 is already the first tap pass.
    if (index <= m_plan.down() + 1) {
        pass.key = base + kHalvingKey;
        m_plan.setupHalving(rect, pass);
        setClearColor(pass);
        return;
    }
    if (index == n - 3 || index == n - 2) {
        // Both draw inside the frame's inner half and clear its outer half,
        // which the next pass's taps and the composite's reads reach.
        pass.key = tapKey(index == n - 3 ? m_plan.tapsX() : m_plan.tapsY());
        pass.filtered = 1;
        setClearColor(pass);
        pass.srcRect = inset(rect, kTapInset);
        pass.dstRect = pass.srcRect;
        pass.outRect = limitedToTexture(roundNearest(rect));
        pass.flags |= FilterPassFlags::kClear | FilterPassFlags::kClearFrame;
        pass.innerRect = roundInward(pass.dstRect);
        pass.outerRect = pass.outRect;
        return;
    }
    pass.key = base + kCompositeKey;
    pass.flags |= FilterPassFlags::kTwoTextures;
    pass.filtered = 1;
    // The two inputs differ in resolution: the copy is widened by the margins themselves, the
    // blurred image by the margins over its scale. A margin of 6 at scale 2 starts 6 texels
    // earlier in the copy but 3 earlier in the blur, so both rectangles cover the same area.
    const float x0 = float(m_margins[0]), y0 = float(m_margins[1]), x1 = float(m_margins[2]), y1 = float(m_margins[3]);
    const float sx = m_plan.scaleDX(), sy = m_plan.scaleDY(), f = float(kBlurFrame);
    pass.tex0Rect = {m_copyRect.x0 - x0, m_copyRect.y0 - y0, m_copyRect.x1 + x1, m_copyRect.y1 + y1};
    pass.dstRect = {0, 0, m_copyRect.width() + x0 + x1, m_copyRect.height() + y0 + y1};
    pass.srcRect = {rect.x0 + f - x0 / sx, rect.y0 + f - y0 / sy, rect.x1 - f + x1 / sx, rect.y1 - f + y1 / sy};
    // The same inset the tap passes draw into; setPassUniforms turns it into the limits for the
    // shadow reads.
    m_compositeInput = inset(rect, kTapInset);
    setOutput(pass);
    // The output begins at the origin although it covers the left and lower margins, so the
    // destination moves back by them.
    pass.offsetX = -x0;
    pass.offsetY = -y0;
}

// Writes the alpha to all four channels, which lets the composite use the red channel alone.
void ShadowProgram::emitAlpha(const Shape& shape, ShaderBackEnd& builder)
{
    builder.appendHeader(kFragment,
        inverts(shape) ? "cur_color.rgba = vec4(1.0-cur_color.a);\n" : "cur_color = vec4(cur_color.a);\n");
}

// Builds the text in three steps: an offset read of the blurred alpha, its colouring, and one line
// that merges it with cur_color, the object. The branches depend only on the shape, which is also
// what keyBase encodes; a new condition here needs a key bit, or cached programs would be shared
// wrongly.
void ShadowProgram::emitComposite(const Shape& s, ShaderBackEnd& builder)
{
    builder.appendSource(kFragment, "uniform float strength;\nuniform vec2 dropShadowOffset;\n"
                                    "uniform vec2 minDropShadowBounds;\nuniform vec2 maxDropShadowBounds;\n");
    builder.appendHeader(kFragment, "vec2 clampedPos =  v_texCoord1+dropShadowOffset;\n"
                                    "clampedPos = clamp(clampedPos,minDropShadowBounds,maxDropShadowBounds);\n");
    // Reading at plus and minus the offset and subtracting gives a signed value: one sign on the
    // lit edge, the other on the opposite edge, and 0 where both reads agree.
    if (s.twoSided) {
        builder.appendHeader(kFragment, "vec4 dropShadow = texture2D(u_texture1, clampedPos );\n"
                                        "clampedPos =  v_texCoord1-dropShadowOffset;\n"
                                        "clampedPos = clamp(clampedPos,minDropShadowBounds,maxDropShadowBounds);\n"
                                        "dropShadow -= texture2D(u_texture1, clampedPos );\n"
                                        "dropShadow *= vec4(strength);\n");
        if (s.kind == FilterId::GradientBevel) {
            builder.bindUniform(kRampUnit, "u_ramp");
            builder.appendSource(kFragment, "uniform sampler2D u_ramp;\n");
            // Maps -1 to 1 onto the ramp's 0 to 1, with no difference at the middle. A difference
            // of 0.5 reads at 0.75 for inner shapes and 0.25 for the others.
            builder.appendHeader(kFragment, s.inner ? "vec2 UV = vec2(( dropShadow.x)*0.5 + 0.5,0.5);\n"
                                                    : "vec2 UV = vec2((-dropShadow.x)*0.5 + 0.5,0.5);\n");
            builder.appendHeader(kFragment, "UV.x = clamp(UV.x,0.0,1.0);\ndropShadow = texture2D(u_ramp,UV);\n");
        } else {
            if (!s.inner)
                builder.appendHeader(kFragment, "dropShadow = -dropShadow;\n");
            builder.appendSource(kFragment, "uniform vec4 constColor0;\nuniform vec4 constColor1;\n");
            builder.appendHeader(kFragment, "if( dropShadow.r > 0.0 )\n\tdropShadow = constColor0*min(1.0,dropShadow.r);\n"
                                            "else\n\tdropShadow = constColor1*min(1.0,-dropShadow.r);\n");
        }
    } else {
        builder.appendHeader(kFragment,
            "vec4 dropShadow = vec4(min(1.0,texture2D(u_texture1, clampedPos ).r * strength));\n");
        if (s.kind == FilterId::GradientGlow) {
            builder.bindUniform(kRampUnit, "u_ramp");
            builder.appendSource(kFragment, "uniform sampler2D u_ramp;\n");
            builder.appendHeader(kFragment, "dropShadow = texture2D(u_ramp,vec2(dropShadow.x,0.5));\n");
        } else {
            builder.appendSource(kFragment, "uniform vec4 constColor0;\n");
            builder.appendHeader(kFragment, "dropShadow *= constColor0;\n");
        }
    }
    const bool gradientOrBevel = s.kind == FilterId::Bevel || isGradient(s.kind);
    // Outer effects are weighted by one minus the object's alpha, inner ones by the alpha itself.
    // The inner line that keeps the source divides the alpha out, blends and multiplies it back,
    // so coverage is unchanged: red 0.25 at alpha 0.5 becomes 0.5, a black shadow of alpha 0.4
    // makes it 0.3, and 0.15 is stored. The zero-alpha test discards the result of dividing by 0.
    const char* line = nullptr;
    if (s.knockout && !s.inner)
        line = gradientOrBevel && s.onTop ? "cur_color = dropShadow;\n" : "cur_color = dropShadow * vec4(1.0-cur_color.a);\n";
    else if (s.knockout)
        line = "cur_color = dropShadow * vec4(cur_color.a);\n";
    else if (s.inner)
        line = s.compositeSource ? "cur_color.rgb = cur_color.rgb * vec3(1.0/cur_color.a);\n"
                                   "if( cur_color.a == 0.0 ) cur_color.rgb = vec3(0.0);\n"
                                   "cur_color.rgb = cur_color.rgb*vec3(1.0-dropShadow.a) + dropShadow.rgb;\n"
                                   "cur_color.rgb *= vec3(cur_color.a);\n"
                                 : "cur_color = dropShadow * vec4(cur_color.a);\n";
    else if (gradientOrBevel)
        line = s.onTop ? "cur_color = cur_color*vec4(1.0-dropShadow.a) + dropShadow;\n"
                       : "cur_color = cur_color + dropShadow*vec4(1.0-cur_color.a);\n";
    else
        line = s.compositeSource ? "cur_color = cur_color +dropShadow*vec4(1.0-cur_color.a);\n"
                                 : "cur_color = dropShadow;\n";
    builder.appendHeader(kFragment, line);
}

// The copy and halving passes add no lines, so they output the shared first colour read.
void ShadowProgram::emitPassShader(int32_t index, const FilterPass&, ShaderBackEnd& builder)
{
    const int32_t n = m_passes;
    if (index == 1)
        emitAlpha(m_shape, builder);
    else if (index == n - 3)
        emitTaps(m_plan.tapsX(), builder);
    else if (index == n - 2)
        emitTaps(m_plan.tapsY(), builder);
    else if (index == n - 1)
        emitComposite(m_shape, builder);
}

void ShadowProgram::setPassUniforms(int32_t index, float, float, float texel1X, float texel1Y, const FilterPass&,
    GlslProgram& program)
{
    const int32_t n = m_passes;
    if (index == n - 3) {
        m_plan.setTapUniforms(true, texel1X, program);
        return;
    }
    if (index == n - 2) {
        m_plan.setTapUniforms(false, texel1Y, program);
        return;
    }
    if (index != n - 1)
        return;
    const ShadowParams& p = m_filter.params();
    // The read position moves against the offset to make the shadow appear to move with it. An
    // offset of 8 at scale 4 becomes -2 texels, then a texture coordinate through texel1X.
    program.setFloat2("dropShadowOffset", texel1X * (-float(m_dx) / m_plan.scaleDX()),
        texel1Y * (-float(m_dy) / m_plan.scaleDY()));
    program.setFloat2("minDropShadowBounds", texel1X * m_compositeInput.x0, texel1Y * m_compositeInput.y0);
    program.setFloat2("maxDropShadowBounds", texel1X * m_compositeInput.x1, texel1Y * m_compositeInput.y1);
    // Strength is in 256ths: 512 doubles the blurred value, so 0.4 becomes 0.8.
    program.setFloat("strength", float(p.strength) / 256);
    if (isGradient(m_shape.kind)) {
        GpuDisplayRenderer* r = renderer();
        const GradientRecord& record = static_cast<const GradientEffect&>(m_filter).record();
        if (!r)
            return;
        GradientFill fill;
        fill.setStops(record.count, record.colors, record.ratios);
        m_ramp = &r->gradientRamps().find(fill, nullptr);
        m_ramp->bindTexture(r, kRampUnit, 0, kTextureFilterLinear);
        const eagl::GlFunctions& g = eagl::gl();
        // These calls act on the texture bound to the active unit, so they must follow the ramp's
        // bind.
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return;
    }
    const std::array<float, 4> first = premultipliedColor(p.color);
    program.setFloat4Array("constColor0", first.data(), 1);
    if (m_shape.twoSided) {
        const std::array<float, 4> second = premultipliedColor(p.secondColor);
        program.setFloat4Array("constColor1", second.data(), 1);
    }
}

// Only the composite of a gradient kind sets m_ramp. Clearing it keeps a later run from unbinding
// a ramp it never bound.
void ShadowProgram::endPass(int32_t index)
{
    if (index != m_passes - 1 || !m_ramp)
        return;
    if (GpuDisplayRenderer* r = renderer())
        m_ramp->unbindTexture(r, kRampUnit);
    m_ramp = nullptr;
}

} // namespace render::gpu
