// Fill set-up: the effective blend mode, the shape-fill key, the view,
// model, colour-transform, nine-slice and stroke uniforms, solid colours,
// bitmap texture matrices with their YUV constants, gradients with their
// ramps, and the fixed-function blend table.

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/raster/bitmap/TriangleTextureMap.h"
#include "render/raster/stroke/PixelGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace render::gpu {

using eagl::gl;

namespace {

// A 2-D affine matrix in floats: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

Affine affineOf(const MATRIX& m)
{
    constexpr float kFixed = 1.0f / 65536.0f;
    if (m.isFloat())
        return {m.fl.a, m.fl.b, m.fl.c, m.fl.d, float(m.tx), float(m.ty)};
    return {float(m.fx.a) * kFixed, float(m.fx.b) * kFixed, float(m.fx.c) * kFixed, float(m.fx.d) * kFixed, float(m.tx),
        float(m.ty)};
}

// Both wrap modes of the texture bound on the active unit.
void setTextureWrap(GLint wrap)
{
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

Affine affineOf(const FillMatrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// 'outer' applied after 'inner'.
Affine compose(const Affine& outer, const Affine& inner)
{
    return {outer.a * inner.a + outer.c * inner.b, outer.b * inner.a + outer.d * inner.b,
        outer.a * inner.c + outer.c * inner.d, outer.b * inner.c + outer.d * inner.d,
        outer.a * inner.tx + outer.c * inner.ty + outer.tx, outer.b * inner.tx + outer.d * inner.ty + outer.ty};
}

// Column-major 4 x 4 form: a, b, 0, 0 / c, d, 0, 0 / 0, 0, 1, 0 / tx, ty, 0, 1.
Matrix4 expand(const Affine& m) { return {m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.tx, m.ty, 0, 1}; }

// The inverse; a singular matrix gives the identity.
Affine invert(const Affine& m)
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (det == 0 || !std::isfinite(det))
        return {};
    const float a = float(m.d / det);
    const float b = float(-m.b / det);
    const float c = float(-m.c / det);
    const float d = float(m.a / det);
    return {a, b, c, d, -(a * m.tx + c * m.ty), -(b * m.tx + d * m.ty)};
}

// Scales the outputs u and v of a texture matrix (its first two rows).
void scaleOutputs(Matrix4& m, float u, float v)
{
    for (int column = 0; column < 4; ++column) {
        m[size_t(column * 4)] *= u;
        m[size_t(column * 4 + 1)] *= v;
    }
}

bool hasTransform(const ColorTransform& ct) { return !coreplayer::isIdentityTransform(ct); }

// How a fill's texture coordinates move with one pixel of the target (the
// linear part; 'samples' world units a pixel), from 'toTexture', the
// matrix the vertex stage maps its points through: the object's points
// (the model's inverse undoes the model), or world points, through the
// nine-slice mapping when there is one.
Affine pixelStep(const Affine& toTexture, const MATRIX& model, bool world, const std::array<float, 16>* mapping,
    float samples)
{
    Affine step {toTexture.a, toTexture.b, toTexture.c, toTexture.d, 0, 0};
    if (!world)
        step = compose(step, invert(affineOf(model)));
    else if (mapping)
        step = compose(step, Affine {(*mapping)[0], (*mapping)[1], (*mapping)[4], (*mapping)[5], 0, 0});
    return {step.a * samples, step.b * samples, step.c * samples, step.d * samples, 0, 0};
}

struct BlendRow {
    GLenum sourceRgb, destinationRgb, sourceAlpha, destinationAlpha, equation;
    int32_t id;
};

BlendRow blendRow(int32_t mode)
{
    switch (mode) {
    case 3:
    case 6:
    case 13:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 2};
    case 4:
    case 5:
    case 8:
        return {GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_ADD, 3};
    case 7:
        return {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 5};
    case 9:
        return {GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 4};
    case 10:
        return {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 6};
    case 11:
        return {GL_ZERO, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_FUNC_ADD, 8};
    case 12:
        return {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 7};
    case 1:
    case 2:
    case 14:
        return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1};
    default:
        return {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO, GL_FUNC_ADD, 0};
    }
}

} // namespace

int32_t GpuDisplayRenderer::effectiveBlendMode(const coreplayer::BlendStack* stack, int32_t mode)
{
    const int32_t n = stack ? stack->size() : 0;
    if (n == 0)
        return mode;
    if (n == 1)
        return stack->at(0).mode;
    if (mode > 1)
        return mode;
    // Levels count from 1; level k is entry k - 1.
    const uint32_t group = stack->at(n - 1).group;
    int32_t below = 0;
    for (int32_t level = n - 1; level >= 1; --level)
        if (stack->at(level - 1).group != group) {
            below = level;
            break;
        }
    for (int32_t level = below + (group != 0 ? 2 : 1); level <= n && mode <= 1; ++level)
        mode = std::max<int32_t>(mode, stack->at(level - 1).mode);
    return mode;
}

bool GpuDisplayRenderer::needsBlendLayer(const coreplayer::BlendStack* stack, int32_t mode, bool force)
{
    if (force)
        return true;
    const int32_t effective = effectiveBlendMode(stack, mode);
    return effective > 2 && effective != 11 && effective != 12;
}

void GpuDisplayRenderer::setBlendFunc(int32_t mode)
{
    const eagl::GlFunctions& g = gl();
    if (mode == 0 || framebufferFetch() || mode > 14) {
        if (m_blendingEnabled) {
            g.glDisable(GL_BLEND);
            m_blendingEnabled = false;
        }
        if (mode == 0 || framebufferFetch())
            return;
    } else if (!m_blendingEnabled) {
        g.glEnable(GL_BLEND);
        m_blendingEnabled = true;
    }
    const BlendRow row = blendRow(mode);
    if (row.id == m_blendStateId)
        return;
    g.glBlendEquationSeparate(row.equation, GL_FUNC_ADD);
    g.glBlendFuncSeparate(row.sourceRgb, row.destinationRgb, row.sourceAlpha, row.destinationAlpha);
    m_blendStateId = row.id;
}

void GpuDisplayRenderer::setViewTransform(int32_t samples)
{
    const RenderTargetState* target = currentTarget();
    if (!target || !m_currentProgram)
        return;
    const float s = float(std::max(samples, 1));
    const SRECT& r = target->bounds;
    const float w = float(std::max(r.xmax - r.xmin, 1));
    const float h = float(std::max(r.ymax - r.ymin, 1));
    const float y0 = float(m_flipY ? r.ymin - target->height() : r.ymin);
    const float sy = 2.0f / (h * s);
    static_cast<GpuLinkedProgram*>(m_currentProgram)
        ->glsl()
        .setFloat4Array("u_viewTransform",
            std::array<float, 4> {2.0f / (w * s), m_flipY ? -sy : sy, -2.0f * float(r.xmin) / w - 1.0f,
                -2.0f * y0 / h - 1.0f}
                .data(),
            1);
}

void GpuDisplayRenderer::setModelTransform(const MATRIX& matrix, bool skipModel)
{
    if (!m_currentProgram)
        return;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    if (!skipModel) {
        const Affine m = affineOf(matrix);
        const float model[4] = {m.a, m.b, m.c, m.d};
        const float offset[4] = {m.tx, m.ty, 0, 1};
        program.setFloat4Array("u_modelTransform", model, 1);
        program.setFloat4Array("u_modelOffset", offset, 1);
    }
    if (const RenderTargetState* target = currentTarget())
        program.setFloat("u_screenDepth", target->currentDepth);
}

void GpuDisplayRenderer::applyColorTransform(const ColorTransform& ct)
{
    if (!m_currentProgram)
        return;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    if (ColorTransform::isAlphaOnly(ct)) {
        program.setFloat("u_alpha_scale", float(ct.terms.aMul) * 0.00390625f);
        return;
    }
    const bool present = hasTransform(ct);
    const float scale[4] = {present ? ct.terms.rMul / 256.0f : 1.0f, present ? ct.terms.gMul / 256.0f : 1.0f,
        present ? ct.terms.bMul / 256.0f : 1.0f, present ? ct.terms.aMul / 256.0f : 1.0f};
    const float bias[4] = {present ? ct.terms.rAdd / 256.0f : 0.0f, present ? ct.terms.gAdd / 256.0f : 0.0f,
        present ? ct.terms.bAdd / 256.0f : 0.0f, present ? ct.terms.aAdd / 256.0f : 0.0f};
    program.setFloat4Array("u_ct_scale", scale, 1);
    program.setFloat4Array("u_ct_bias", bias, 1);
}

void GpuDisplayRenderer::applyNineSlice(const GpuNineSlice& grid, const std::array<float, 16>* mapping)
{
    if (!m_currentProgram)
        return;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    program.setFloat4Array("s9_inner", grid.inner.data(), 1);
    std::array<float, 16 * GpuNineSlice::kSlices> slices {};
    for (int32_t i = 0; i < GpuNineSlice::kSlices; ++i) {
        const Matrix4 m = expand(affineOf(grid.matrices[size_t(i)]));
        std::copy(m.begin(), m.end(), slices.begin() + i * 16);
    }
    program.setMatrix4Array("s9_slice", slices.data(), GpuNineSlice::kSlices);
    program.setMatrix4Array("s9_toRoot", expand(affineOf(grid.matrices[9])).data(), 1);
    program.setMatrix4Array("s9_composite", expand(affineOf(grid.matrices[10])).data(), 1);
    if (mapping)
        program.setMatrix4Array("s9_mapping", mapping->data(), 1);
}

void GpuDisplayRenderer::setSolidColor(uint32_t argb)
{
    if (!m_currentProgram)
        return;
    constexpr float k = 0.003921569f;
    const float a = float(argb >> 24) * k;
    const float color[4] = {float((argb >> 16) & 0xff) * k * a, float((argb >> 8) & 0xff) * k * a,
        float(argb & 0xff) * k * a, a};
    static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl().setFloat4Array("u_solidColor", color, 1);
}

// How the rasteriser samples a plain bitmap fill, for the shader to follow
// (see writeRasterBitmapSample): its offset from each pixel's top left
// corner (in 16.16 texels: towards the pixel's centre, less half a texel
// when smoothed, as the rasteriser's fill build sets its biases), and how
// the texture coordinates move with a target pixel. A fill that shrinks
// its bitmap by two or more the rasteriser reads from half-size copies:
// the renderer's smaller levels stand in for those.
void GpuDisplayRenderer::setRasterBitmapSampling(const BitmapFill& fill, TextureSource& source, const Matrix4& matrix,
    const MATRIX& model, bool world, const std::array<float, 16>* mapping)
{
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    const float w = float(std::max(source.textureWidth(), 1));
    const float h = float(std::max(source.textureHeight(), 1));
    const float samples = float(std::max(m_antialiasSamples, 1));
    const Affine step = pixelStep({matrix[0], matrix[1], matrix[4], matrix[5], 0, 0}, model, world, mapping, samples);
    const float pixelToTexture[4] = {step.a, step.b, step.c, step.d};
    // The rasteriser's walk steps in whole 16.16 texels: u along x (a) and
    // y (c), v along x (b) and y (d).
    const double a = std::nearbyint(double(pixelToTexture[0]) * w * 65536.0);
    const double c = std::nearbyint(double(pixelToTexture[2]) * w * 65536.0);
    const double b = std::nearbyint(double(pixelToTexture[1]) * h * 65536.0);
    const double d = std::nearbyint(double(pixelToTexture[3]) * h * 65536.0);
    const double shrink = std::floor(std::min({std::hypot(a, c), std::hypot(b, d), std::hypot(a, b), std::hypot(c, d)}));
    const bool sampled = shrink < 0x20000;
    program.setFloat("u_rasterSampling", sampled ? 1.0f : 0.0f);
    if (!sampled)
        return;
    double biasX = std::min({a, c, 0.0});
    double biasY = std::min({b, d, 0.0});
    if (fill.smooth) {
        biasX -= std::nearbyint((65536.0 - std::hypot(a, c)) * 0.5);
        biasY -= std::nearbyint((65536.0 - std::hypot(b, d)) * 0.5);
    } else {
        biasX += std::nearbyint(std::hypot(a, c) * 0.5);
        biasY += std::nearbyint(std::hypot(b, d) * 0.5);
    }
    program.setFloat("u_pixelScale", 1.0f / samples);
    program.setFloat("u_smooth", fill.smooth ? 1.0f : 0.0f);
    program.setFloat4Array("u_pixelToTexture", pixelToTexture, 1);
    // A sixteenth of a weight step more (16 units of 16.16), so that a float
    // point a rounding below one of the rasteriser's positions (a float of
    // 2,000 texels keeps an eighth of that) takes the same texel and weights.
    program.setFloat2("u_sampleOffset", float((biasX + 16) / 65536.0), float((biasY + 16) / 65536.0));
    program.setFloat2("u_textureSize", w, h);
    program.setFloat2("u_textureUsed", float(std::max(source.width(), 1)), float(std::max(source.height(), 1)));
}

// The limits of a triangle mesh's texture map positions for the shader's
// walk (writeRowBitmapSample), as the rasteriser's map of each triangle
// sets them for the bitmap's size.
void GpuDisplayRenderer::setMeshBitmapSampling(const BitmapFill& fill, TextureSource& source)
{
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    float su = 0, sv = 0;
    TextureMap3D limits;
    triangleTextureScale(source.width(), source.height(), !fill.repeat, su, sv, limits.W, limits.H);
    program.setFloat("u_smooth", fill.smooth ? 1.0f : 0.0f);
    program.setFloat("u_mapRepeat", perspectiveRepeats(limits) ? 1.0f : 0.0f);
    program.setFloat2("u_mapLimit", float(limits.W), float(limits.H));
    program.setFloat2("u_textureSize", float(std::max(source.textureWidth(), 1)), float(std::max(source.textureHeight(), 1)));
    program.setFloat("u_pixelScale", 1.0f / float(std::max(m_antialiasSamples, 1)));
}

bool GpuDisplayRenderer::setBitmapFill(BitmapFill& fill, const ColorTransform* transform, const MATRIX& model, bool world,
    const std::array<float, 16>* mapping)
{
    TextureSource* source = fill.source();
    if (!source || !m_currentProgram)
        return false;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    if (transform)
        applyColorTransform(*transform);
    // The texture's allocation, and the part of it the picture uses.
    const float w = float(std::max(source->textureWidth(), 1));
    const float h = float(std::max(source->textureHeight(), 1));
    const float usedU = float(source->width()) / w;
    const float usedV = float(source->height()) / h;
    const uint32_t f = source->textureFormatFlags(this);
    const bool partial = f & 0x40;
    int32_t mip = 0;
    Matrix4 matrix;
    if (fill.projective() || fill.perVertexUvt) {
        matrix = fill.textureMatrix();
        if (partial)
            scaleOutputs(matrix, usedU, usedV);
    } else {
        const Affine m = affineOf(model);
        if (f & 0x20) {
            const FillMatrix& q = fill.matrix();
            const float l = std::max(std::pow(q.a * m.a + q.c * m.b, 2.0f), std::pow(q.b * m.c + q.d * m.d, 2.0f))
                + std::max(std::pow(q.a * m.c + q.c * m.d, 2.0f), std::pow(q.b * m.a + q.d * m.b, 2.0f));
            mip = (1065353216 + (m_antialiasShift << 24) - std::bit_cast<int32_t>(l)) >> 24;
        }
        if (f & 0x18) {
            const bool full = f & 0x400;
            const float offset[3] = {full ? 0.0f : -0.0625f, -0.5f, -0.5f};
            float rv = 1.596027f, gu = -0.391762f, gv = -0.812967f, bu = 2.017230f;
            if (f & 0x80)
                rv = 1.792741f, gu = -0.213249f, gv = -0.532909f, bu = 2.112402f;
            else if (f & 0x100)
                rv = 1.794107f, gu = -0.257984f, gv = -0.542583f, bu = 2.078705f;
            else if (f & 0x200)
                rv = 1.593750f, gu = -0.377792f, gv = -0.810381f, bu = 2.026339f;
            const float y = full ? 1.0f : 1.164383f;
            // Columns are the R, G and B rows over (Y, U, V).
            const float yuvToRgb[9] = {y, 0, rv, y, gu, gv, y, bu, 0};
            program.setFloat3Array("u_yuvoffset", offset, 1);
            program.setMatrix3Array("u_yuvtorgb", yuvToRgb, 1);
        }
        if (!world && fill.textureMatrixCached()) {
            matrix = fill.textureMatrix();
        } else {
            Affine pixels = affineOf(fill.matrix());
            pixels.a *= w;
            pixels.b *= w;
            pixels.c *= h;
            pixels.d *= h;
            matrix = expand(invert(world ? compose(m, pixels) : pixels));
            if (partial)
                scaleOutputs(matrix, usedU, usedV);
            if (!world)
                fill.setCachedTextureMatrix(matrix);
        }
    }
    program.setMatrix4Array("u_textureMatrix", matrix.data(), 1);
    if (!fill.projective() && !fill.perVertexUvt && !(f & 0x18))
        setRasterBitmapSampling(fill, *source, matrix, model, world, mapping);
    if (fill.perVertexUvt && !(f & 0x18))
        setMeshBitmapSampling(fill, *source);
    // The last texel centre of the used part (plain lookups only: the
    // projective and repeating ones have no limit).
    if (!fill.repeat)
        program.setFloat2("u_textureLimit", partial ? (float(source->width()) - 0.5f) / w : 1.0f,
            partial ? (float(source->height()) - 0.5f) / h : 1.0f);
    if (!source->bindTexture(this, 0, mip, fill.smooth ? 2 : 3))
        return false;
    // The shader wraps a repeated picture's coordinates; the texture
    // repeats as well so that smoothed lookups at the seam blend the texels
    // of both sides, as neighbouring tiles do. A partly used allocation
    // would wrap into its unused part and a device with limited
    // non-power-of-two textures cannot repeat one: those clamp at the seam.
    // (YUV planes keep their own clamped wraps.)
    if (!(f & 0x18)) {
        const GlPlatformContext* platform = m_context.platformContext();
        const bool limited = platform && platform->caps().powerOfTwoTextures
            && !(isPowerOfTwo(source->textureWidth()) && isPowerOfTwo(source->textureHeight()));
        setTextureWrap(fill.repeat && !partial && !limited ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
    return true;
}

bool GpuDisplayRenderer::setGradientFill(const GradientFill& fill, const ColorTransform* transform, const MATRIX& model,
    bool world, const std::array<float, 16>* mapping)
{
    if (!m_currentProgram)
        return false;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    if (fill.type() == GpuGradientTypes::kFocal) {
        const float r = fill.focalRatio();
        program.setFloat("u_focal", r);
        program.setFloat("u_focalDenom", 1.0f - r * r);
    }
    Affine m = affineOf(fill.matrix());
    if (world)
        m = compose(affineOf(model), m);
    if (m.b == 0 || m.c == 0) {
        if (fill.type() == GpuGradientTypes::kLinear) {
            if (m.d == 0)
                m.d = 1;
        } else {
            if (m.a == 0)
                m.a = 1e-6f;
            if (m.d == 0)
                m.d = 1e-6f;
        }
    }
    const Affine toGradient = invert(m);
    program.setMatrix4Array("u_textureMatrix", expand(toGradient).data(), 1);
    // The rasteriser takes a pixel's gradient colour at the pixel's top left
    // corner: the shader moves there from each fragment along how gradient
    // space moves with a pixel of the target.
    const float samples = float(std::max(m_antialiasSamples, 1));
    const Affine step = pixelStep(toGradient, model, world, mapping, samples);
    const float pixelToGradient[4] = {step.a, step.b, step.c, step.d};
    program.setFloat4Array("u_pixelToGradient", pixelToGradient, 1);
    program.setFloat("u_pixelScale", 1.0f / samples);
    program.setFloat("u_spread", float(fill.spread()));
    GradientRampTexture& ramp = m_ramps.find(fill, transform);
    if (!ramp.bindTexture(this, 0, 0, 3))
        return false;
    // The shader spreads the entry itself and reads one texel's centre.
    setTextureWrap(GL_CLAMP_TO_EDGE);
    return true;
}

void GpuDisplayRenderer::setStrokeUniforms(const MATRIX& model, int32_t samples, int32_t strokeType,
    const GpuLineStyle& line)
{
    const Affine m = affineOf(model);
    const float s = float(std::max(samples, 1));
    float k;
    switch (line.scaleMode) {
    case 2:
        k = m.a + m.c;
        break;
    case 4:
        k = m.b + m.d;
        break;
    case 6:
        k = s * 0.05f;
        break;
    default:
        k = 0.5f * std::sqrt(2.0f * ((m.a + m.c) * (m.a + m.c) + (m.b + m.d) * (m.b + m.d)));
        break;
    }
    // The stroke's width in sub-samples.
    const float width = line.pixelHinting ? render::pixelgrid::hintedDeviceWidth(k * line.width, samples) : k * line.width;
    if (strokeType < GpuStrokeTypes::kExtruded) {
        // GL line widths are in framebuffer pixels.
        gl().glLineWidth(std::max(1.0f, width / s) * m_context.viewportScale());
        return;
    }
    if (!m_currentProgram)
        return;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    const float det = m.a * m.d - m.b * m.c;
    const float inverse = det != 0 ? 1.0f / det : 0.0f;
    const float normal[4] = {m.d * inverse, -m.b * inverse, -m.c * inverse, m.a * inverse};
    program.setFloat4Array("u_normalMatrix", normal, 1);
    program.setFloat("u_halfStrokeWidth", std::max(width * 0.5f, s * 0.5f));
    if (strokeType == GpuStrokeTypes::kMiter)
        program.setFloat("u_miterLimit", line.miterLimit);
}

bool GpuDisplayRenderer::buildBitmapProgram(TextureSource& source, const SRECT& sourceRect, const SRECT& destination,
                                            const ColorTransform* transform, int32_t blend, int32_t filter)
{
    return setUpCopy(GpuProgramKinds::kBitmapCopy, source, sourceRect, &destination, transform, blend, filter);
}

bool GpuDisplayRenderer::buildPositionedBitmapProgram(TextureSource& source, const SRECT& rect,
                                                      const ColorTransform* transform, int32_t blend)
{
    return setUpCopy(GpuProgramKinds::kPositionedBitmapCopy, source, rect, nullptr, transform, blend, 2);
}

bool GpuDisplayRenderer::prepareSurfaceCopy(TextureSource* surface, const SRECT& sourceRect, const SRECT& destination,
                                            const ColorTransform* transform)
{
    m_noOpDraw = m_context.scissorEmpty();
    if (m_noOpDraw)
        return true;
    return surface && buildBitmapProgram(*surface, sourceRect, destination, transform, 1);
}

// Both copies map the unit square onto 'sourceRect' in the texture's
// allocation (so a partly used allocation needs no further scale). A
// plain copy places the unit square on 'destination'; a positioned one
// scales it by the rectangle's size and takes each vertex's target
// offset from the vertex itself.
bool GpuDisplayRenderer::setUpCopy(uint32_t kind, TextureSource& source, const SRECT& sourceRect,
                                   const SRECT* destination, const ColorTransform* transform, int32_t blend,
                                   int32_t filter)
{
    using namespace GpuProgramFlags;
    m_noOpDraw = m_context.scissorEmpty();
    if (m_noOpDraw)
        return true;
    const RenderTargetState* target = currentTarget();
    if (!target)
        return false;
    const bool transformed = transform && hasTransform(*transform);
    const uint16_t flags = transformed ? (ColorTransform::isAlphaOnly(*transform) ? kAlphaOnlyTransform : kColorTransform) : 0;
    if (!selectProgram(kind, GpuProgramVariant {flags, uint8_t(blend)}.word()))
        return false;
    GlslProgram& program = static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl();
    const float tw = float(std::max(source.textureWidth(), 1));
    const float th = float(std::max(source.textureHeight(), 1));
    const float sx = float(sourceRect.xmin);
    const float sy = float(sourceRect.ymin);
    const float sw = float(sourceRect.xmax - sourceRect.xmin);
    const float sh = float(sourceRect.ymax - sourceRect.ymin);
    Affine texture {sw / tw, 0, 0, sh / th, sx / tw, sy / th};
    if (m_flipY) {
        texture.d = -texture.d;
        texture.ty = 1.0f - sy / th - (th - float(source.height())) / th;
    }
    program.setMatrix4Array("u_textureMatrix", expand(texture).data(), 1);
    const float w = float(std::max(target->width(), 1));
    const float h = float(std::max(target->height(), 1));
    const float view[4] = {2.0f / w, m_flipY ? -2.0f / h : 2.0f / h, -1.0f, m_flipY ? 1.0f : -1.0f};
    program.setFloat4Array("u_viewTransform", view, 1);
    const SRECT& placed = destination ? *destination : sourceRect;
    const float model[4] = {float(placed.xmax - placed.xmin), 0, 0, float(placed.ymax - placed.ymin)};
    program.setFloat4Array("u_modelTransform", model, 1);
    if (destination) {
        const float offset[4] = {float(destination->xmin), float(destination->ymin), 0, 1};
        program.setFloat4Array("u_modelOffset", offset, 1);
    }
    program.setFloat("u_screenDepth", target->currentDepth);
    setBlendFunc(blend);
    if (transformed)
        applyColorTransform(*transform);
    // Copies clamp, whatever wrap a repeated fill of the source left.
    if (!source.bindTexture(this, 0, 0, filter))
        return false;
    setTextureWrap(GL_CLAMP_TO_EDGE);
    return true;
}

void GpuDisplayRenderer::setVertexColorBlend(const coreplayer::BlendStack* stack, int32_t mode)
{
    m_vertexColorBlend = effectiveBlendMode(stack, mode);
}

bool GpuDisplayRenderer::buildVertexColorProgram(const MATRIX& matrix, TextureSource& source)
{
    m_noOpDraw = m_context.scissorEmpty();
    if (m_noOpDraw)
        return true;
    if (!selectProgram(GpuProgramKinds::kVertexColor, GpuProgramVariant {0, uint8_t(m_vertexColorBlend)}.word()))
        return false;
    setViewTransform(m_antialiasSamples);
    setModelTransform(matrix, false);
    static_cast<GpuLinkedProgram*>(m_currentProgram)->glsl().setMatrix4Array("u_textureMatrix", expand(Affine {}).data(), 1);
    if (!source.bindTexture(this, 0, 0, 2))
        return false;
    setTextureWrap(GL_CLAMP_TO_EDGE);
    setBlendFunc(m_vertexColorBlend);
    return true;
}

bool GpuDisplayRenderer::prepareFill(const coreplayer::TransformState& state, const GpuNineSlice* nineSlice,
    int32_t strokeType, GpuFill& requestedFill, const GpuLineStyle* line, int32_t requested,
    const std::array<float, 16>* mapping)
{
    using namespace GpuProgramFlags;
    m_noOpDraw = m_context.scissorEmpty();
    if (m_noOpDraw)
        return true;
    // Clip levels and the stencil phases that write no colour draw with
    // the renderer's own solid fill.
    if (m_drawingClipMask && strokeType >= GpuStrokeTypes::kHairline)
        return false;
    const bool maskFill = m_drawingClipMask || m_maskMode == kMaskClearFill || m_maskMode == kMaskWriteFill;
    GpuFill& fill = maskFill ? *m_maskFill : requestedFill;
    const ColorTransform& ct = state.colorTransform;
    const bool transformed = hasTransform(ct);
    const bool translucent = fill.translucent() || (transformed && (ct.terms.aMul < 256 || ct.terms.aAdd < 0));
    // Clip levels draw without blending; so do the fill phases, which
    // write no colour at all.
    int32_t blend = 0;
    if (!maskFill) {
        blend = effectiveBlendMode(&state.blend, requested);
        if (blend == 0)
            blend = translucent ? 1 : 0;
    }
    if (transformed && blend == 1 && ct.terms.aMul + ct.terms.aAdd < 1)
        return false;

    GpuProgramVariant variant {0, uint8_t(blend), strokeType};
    uint32_t solidColor = 0;
    switch (fill.kind()) {
    case GpuFillKind::Gradient:
        variant.gradientType = static_cast<GradientFill&>(fill).type();
        break;
    case GpuFillKind::Bitmap: {
        auto& bitmap = static_cast<BitmapFill&>(fill);
        if (!bitmap.source())
            return false;
        const uint32_t f = bitmap.source()->textureFormatFlags(this);
        variant.flags = uint16_t((bitmap.projective() ? kProjective : 0) | (bitmap.perVertexUvt ? kPerVertexUvt : 0)
            | (bitmap.repeat ? kRepeat : 0) | (f & 0x1 ? kRedBlueSwapped : 0) | (f & 0x8 ? kYuv : 0)
            | (f & 0x10 ? kYuvAlpha : 0) | (f & 0x400 ? kFullRangeYuv : 0));
        if (transformed)
            variant.flags |= ColorTransform::isAlphaOnly(ct) ? kAlphaOnlyTransform : kColorTransform;
        break;
    }
    case GpuFillKind::Solid:
        solidColor = static_cast<SolidColorFill&>(fill).color();
        if (m_drawingClipMask)
            break;
        if (transformed)
            solidColor = ColorTransform::applyToColor(ct, solidColor);
        if (blend == 1 && (solidColor >> 24) == 0)
            return false;
        break;
    }
    if (nineSlice)
        variant.flags |= kNineSlice;
    if (mapping)
        variant.flags |= kNineSliceMapping;

    if (!selectProgram(GpuProgramKinds::shapeFill(int32_t(fill.kind())), variant.word()))
        return false;
    setViewTransform(m_antialiasSamples);
    setModelTransform(state.matrix, nineSlice != nullptr);
    if (nineSlice)
        applyNineSlice(*nineSlice, mapping);
    if (strokeType >= GpuStrokeTypes::kHairline && line)
        setStrokeUniforms(state.matrix, m_antialiasSamples, strokeType, *line);
    const bool world = strokeType > 1 || nineSlice;
    switch (fill.kind()) {
    case GpuFillKind::Gradient:
        if (!setGradientFill(static_cast<GradientFill&>(fill), transformed ? &ct : nullptr, state.matrix, world, mapping))
            return false;
        break;
    case GpuFillKind::Bitmap:
        if (!setBitmapFill(static_cast<BitmapFill&>(fill), transformed ? &ct : nullptr, state.matrix, world, mapping))
            return false;
        break;
    case GpuFillKind::Solid:
        setSolidColor(solidColor);
        break;
    }
    setBlendFunc(blend);
    return true;
}

} // namespace render::gpu
