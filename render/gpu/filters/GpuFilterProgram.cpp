/*
 * Runs a filter as a sequence of full-quad passes. applyFilter asks the derived class how many
 * passes there are and what each one reads and draws, takes a program from the renderer's cache or
 * links one, and has renderPass draw the quad. Intermediate passes go into scratch layers whose
 * content feeds the next pass; the final pass of the last filter goes to the renderer's current
 * target, with the caller's blend and colour transform. setupPass fills the FilterPass before the
 * program is looked up, since key and flags select the text.
 */
#include "render/gpu/filters/GpuFilterProgram.h"

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/gpu/renderer/GpuProgramText.h"
#include "render/raster/primitives/ColorTransform.h"

#include <algorithm>
#include <array>
#include <vector>

namespace render::gpu {

using eagl::gl;

namespace {

constexpr int kVertex = 0;
constexpr int kFragment = 1;

// The feature word that keeps filter passes apart from the renderer's
// own programs in the shared cache.
constexpr uint32_t kFilterPassFeature = 0x46504153u;

// Scale (w, h) and translation (x, y) as a column-major 4 x 4 matrix.
std::array<float, 16> placement(const FilterRect& r, float unitX, float unitY)
{
    // Maps the unit quad onto the rectangle. For x 10 to 30 and unitX 1/100 the scale is 0.2 and
    // the translation 0.1, so corner 1 lands at 0.3.
    return {r.width() * unitX, 0, 0, 0, 0, r.height() * unitY, 0, 0, 0, 0, 1, 0, r.x0 * unitX, r.y0 * unitY, 0, 1};
}

bool transformApplies(bool isFinal, const FilterDrawParams* draw)
{
    return isFinal && draw && draw->transform && !coreplayer::isIdentityTransform(*draw->transform);
}

void glScissorOf(const SRECT& r)
{
    gl().glScissor(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
}

} // namespace

GpuFilterProgram::GpuFilterProgram(GpuDisplayRenderer* renderer)
    : GpuFilterStep(renderer)
{
}

// 0 for no transform, 1 for a full one, 2 for alpha only. A nonzero word also means that draw and
// draw->transform are not null, which renderPass relies on when it dereferences them.
uint32_t GpuFilterProgram::colorTransformWord(bool isFinal, const FilterDrawParams* draw)
{
    if (!transformApplies(isFinal, draw))
        return 0;
    return ColorTransform::isAlphaOnly(*draw->transform) ? 2 : 1;
}

// rect is overwritten after an intermediate pass, so after a failure it may describe an earlier
// pass's output. When the final pass is drawn to the current target, bounds stay as they were.
bool GpuFilterProgram::applyFilter(TextureSource& source, bool, bool isLastFilter, FilterRect& rect,
    FilterRect& bounds, const FilterDrawParams* draw, float scaleX, float scaleY)
{
    GpuDisplayRenderer* r = renderer();
    if (!r)
        return false;
    // Stored before the hooks run, which read them as members.
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_flipY = r->flipY();
    const int32_t n = passCount(rect, bounds);
    FilterPass pass;
    TextureSource* input = &source;
    for (int32_t i = 0; i < n; ++i) {
        // Only these three are reset; key, rectangles and offsets carry over from the pass before,
        // so setupPass has to set them.
        pass.flags = 0;
        pass.filtered = 0;
        pass.clearColor = {};
        FilterRect copy = rect;
        setupPass(i, rect, copy, pass);
        const bool intoPrimary = pass.flags & FilterPassFlags::kIntoPrimary;
        TextureSource* texture0 = (pass.flags & FilterPassFlags::kTwoTextures) ? r->scratchLayer(0) : nullptr;
        m_lastPass = pass;
        if (isLastFilter && i == n - 1) {
            GpuLinkedProgram* program = getPassProgram(i, true, pass, draw);
            RenderTargetState* target = r->currentTarget();
            // A pass whose program does not link draws nothing.
            if (!program || !target)
                return false;
            FilterPass placed = pass;
            // The quad is described from the filter's own origin. With bounds.x0 50, offsetX -10
            // and a quad from 0 to 220, the target gets 40 to 260.
            const float dx = bounds.x0 + pass.offsetX, dy = bounds.y0 + pass.offsetY;
            placed.dstRect = {pass.dstRect.x0 + dx, pass.dstRect.y0 + dy, pass.dstRect.x1 + dx, pass.dstRect.y1 + dy};
            // The clear rectangles go with the quad.
            const SRECT shift = roundNearest({dx, dy, dx, dy});
            for (SRECT* clear : {&placed.innerRect, &placed.outerRect})
                *clear = {clear->xmin + shift.xmin, clear->xmax + shift.xmin, clear->ymin + shift.ymin,
                    clear->ymax + shift.ymin};
            m_lastPass = placed;
            const bool drawn = renderPass(*program, texture0, *input, *target, i, true, placed, draw);
            r->forgetCurrentProgram();
            return drawn;
        }
        GpuLinkedProgram* program = getPassProgram(i, false, pass, draw);
        // Layer 2 is drawn into while layer 1 may be the input; after the swap below the new
        // picture is read as layer 1. A pass into primary layer 0 does no swap.
        GpuLayer* target = r->scratchLayer(intoPrimary ? 0 : 2);
        if (!program || !target)
            return false;
        // An empty output still gets a 1 x 1 target. The layer only grows, so it can be larger
        // than the output, and outRect tells the next pass which part to read.
        const int32_t needW = std::max(pass.outRect.xmax, 1), needH = std::max(pass.outRect.ymax, 1);
        if (target->width() < needW || target->height() < needH)
            target->chain().setSize(std::max(target->width(), needW), std::max(target->height(), needH));
        target->reset(true);
        if (!r->pushTarget(*target))
            return false;
        const bool drawn = renderPass(*program, texture0, *input, *target, i, false, pass, draw);
        // Popped before drawn is looked at, so a failed draw leaves the target stack balanced.
        r->popTarget();
        target->end();
        r->forgetCurrentProgram();
        if (!drawn)
            return false;
        if (!intoPrimary)
            r->swapScratchLayers();
        rect = toFilterRect(pass.outRect);
        input = r->scratchLayer(intoPrimary ? 0 : 1);
    }
    // Not the last filter: the bounds move to the output of the last pass.
    const float offsetX = n > 0 ? pass.offsetX : 0, offsetY = n > 0 ? pass.offsetY : 0;
    // Only the last pass's offset and size move the bounds: 50 to 250 with offset -10 and width
    // 220 becomes 40 to 260. With no passes they shrink to an empty rectangle at their origin.
    const float w = n > 0 ? pass.dstRect.width() : 0, h = n > 0 ? pass.dstRect.height() : 0;
    bounds.x0 += offsetX;
    bounds.y0 += offsetY;
    bounds.x1 = bounds.x0 + w;
    bounds.y1 = bounds.y0 + h;
    return true;
}

// Each part hands its result on in cur_color: the base fetch, the derived class's body, the colour
// transform, the blend and the write to gl_FragColor. The transform thus acts on filtered colours.
// A derived class builds on the names declared here: v_texCoord with one texture, v_texCoord0 and
// v_texCoord1 with two.
void GpuFilterProgram::writePassText(int32_t index, bool isFinal, const FilterPass& pass,
    const FilterDrawParams* draw, ShaderBackEnd& builder)
{
    const bool two = pass.flags & FilterPassFlags::kTwoTextures;
    builder.bindAttribute(GpuAttributes::kPosition, "a_position");
    // Positions and texture coordinates in full precision, in both stages:
    // medium precision's steps (a pixel from 1,024 on, 1/2,048 of a
    // texture near its far side) put rows of pictures past 2,048 rows a
    // row off, and the taps and bounds the fragment stage works out from
    // them are coordinates too.
    builder.appendSource(kVertex, "precision highp float;\nattribute vec2 a_position;\nuniform vec4 u_viewTransform;\n"
                                  "uniform mat4 u_modelMatrix;\n");
    builder.appendHeader(kVertex, "vec4 object_pos = vec4(a_position,0.0,1.0);\n");
    if (two) {
        builder.appendSource(kVertex, "varying vec2 v_texCoord0;\nvarying vec2 v_texCoord1;\n"
                                      "uniform mat4 u_textureMatrix0;\nuniform mat4 u_textureMatrix1;\n");
        builder.appendHeader(kVertex, "v_texCoord0 = (u_textureMatrix0 * vec4(a_position,0.0,1.0) ).xy;\n"
                                      "v_texCoord1 = (u_textureMatrix1 * vec4(a_position,0.0,1.0) ).xy;\n");
    } else {
        builder.appendSource(kVertex, "varying vec2 v_texCoord;\nuniform mat4 u_textureMatrix1;\n");
        builder.appendHeader(kVertex, "v_texCoord = (u_textureMatrix1 * vec4(a_position,0.0,1.0) ).xy;\n");
    }
    builder.appendHeader(kVertex, "vec4 world_pos = u_modelMatrix * object_pos;\n"
                                  "gl_Position = vec4(vec3(u_viewTransform.xy * world_pos.xy + u_viewTransform.zw,"
                                  "world_pos.z),1.0);\n");
    builder.appendSource(kFragment, "precision highp float;\n");
    if (two) {
        builder.bindUniform(0, "u_texture0");
        builder.bindUniform(1, "u_texture1");
        builder.appendSource(kFragment, "varying vec2 v_texCoord0;\nvarying vec2 v_texCoord1;\n"
                                        "uniform sampler2D u_texture0;\nuniform sampler2D u_texture1;\n");
        builder.appendHeader(kFragment, "vec4 cur_color = texture2D(u_texture0, v_texCoord0 );\n");
    } else {
        builder.bindUniform(0, "u_texture");
        builder.appendSource(kFragment, "varying vec2 v_texCoord;\nuniform sampler2D u_texture;\n");
        builder.appendHeader(kFragment, "vec4 cur_color = texture2D(u_texture, v_texCoord );\n");
    }
    emitPassShader(index, pass, builder);
    const uint32_t transform = colorTransformWord(isFinal, draw);
    if (transform)
        emitColorTransformSnippet(builder, true, transform == 2, true);
    const GpuDisplayRenderer* r = renderer();
    emitBlend(builder, 0, r ? r->programTextOptions().fetch : FramebufferFetch::None);
    builder.appendHeader(kFragment, "gl_FragColor = cur_color;\n");
}

GpuLinkedProgram* GpuFilterProgram::getPassProgram(int32_t index, bool isFinal, const FilterPass& pass,
    const FilterDrawParams* draw)
{
    GpuDisplayRenderer* r = renderer();
    if (!r)
        return nullptr;
    // The transform word and the flags are in the key because both change the text. pass.filtered
    // is left out, as it only sets how the texture is sampled.
    const std::vector<uint32_t> features {colorTransformWord(isFinal, draw), 0, pass.flags, kFilterPassFeature};
    const GpuProgramKey key {pass.key, 0, r->programOwner(), &features};
    if (GpuProgram* cached = r->programCache().find(key))
        return static_cast<GpuLinkedProgram*>(cached);
    TshlGlslTranslator builder(nullptr);
    writePassText(index, isFinal, pass, draw, builder);
    std::unique_ptr<GlslProgram> linked = builder.link();
    // Linking makes the program current behind the renderer's record.
    r->forgetCurrentProgram();
    // A failed link is not stored, so the next call with this key links again.
    if (!linked || !linked->linked())
        return nullptr;
    auto program = std::make_unique<GpuLinkedProgram>(std::move(linked));
    // Taken before the move empties program; afterwards the cache owns the object and callers only
    // borrow it.
    GpuLinkedProgram* held = program.get();
    if (!r->programCache().insert(std::move(program), key, 1))
        return nullptr;
    return held;
}

void GpuFilterProgram::bindFilterTexture(TextureSource& texture, int32_t unit, const FilterPass& pass)
{
    texture.bindTexture(renderer(), unit, 0, pass.filtered == 1 ? kTextureFilterLinear : 0);
    const eagl::GlFunctions& g = gl();
    // Set after the bind, since glTexParameteri changes the texture bound at that moment. Clamping
    // makes lookups past the texture read its edge texels.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Clears the frame as four strips that do not overlap. For outer 0 to 100 and inner 10 to 90 on
// both axes, the side strips cover x 0 to 10 and 90 to 100 at full height, the other two only x 10
// to 90. The caller must have the scissor test on, or a clear would hit the whole target, and it
// must restore the box.
void GpuFilterProgram::clearFrame(const SRECT& inner, const SRECT& outer)
{
    const eagl::GlFunctions& g = gl();
    auto clearStrip = [&](const SRECT& strip) {
        // glScissor rejects a negative size and keeps the old box, which the clear would then use.
        if (strip.xmax <= strip.xmin || strip.ymax <= strip.ymin)
            return;
        glScissorOf(strip);
        g.glClear(GL_COLOR_BUFFER_BIT);
    };
    if (outer.ymax > outer.ymin) {
        clearStrip({outer.xmin, std::max(outer.xmin, inner.xmin), outer.ymin, outer.ymax});
        clearStrip({std::min(outer.xmax, inner.xmax), outer.xmax, outer.ymin, outer.ymax});
    }
    if (inner.xmax > inner.xmin) {
        clearStrip({inner.xmin, inner.xmax, outer.ymin, std::max(outer.ymin, inner.ymin)});
        clearStrip({inner.xmin, inner.xmax, std::min(outer.ymax, inner.ymax), outer.ymax});
    }
}

bool GpuFilterProgram::renderPass(GpuLinkedProgram& program, TextureSource* texture0, TextureSource& source,
    RenderTargetState& target, int32_t index, bool isFinal, const FilterPass& pass, const FilterDrawParams* draw)
{
    GpuDisplayRenderer* r = renderer();
    if (!r)
        return false;
    r->useProgram(program);
    GlslProgram& glsl = program.glsl();
    const int32_t blend = isFinal ? (draw ? draw->blend : 1) : 0;
    const float tw = float(std::max(target.width(), 1)), th = float(std::max(target.height(), 1));
    glsl.setMatrix4Array("u_modelMatrix", placement(pass.dstRect, 1, 1).data(), 1);
    // Turns target pixels into clip space: x 0 gives -1 and x tw gives 1.
    const float view[4] = {2.0f / tw, 2.0f / th, -1.0f, -1.0f};
    glsl.setFloat4Array("u_viewTransform", view, 1);
    const float w1 = float(std::max(source.textureWidth(), 1)), h1 = float(std::max(source.textureHeight(), 1));
    glsl.setMatrix4Array("u_textureMatrix1", placement(pass.srcRect, 1 / w1, 1 / h1).data(), 1);
    float t0x = 0, t0y = 0;
    if (texture0) {
        const float w0 = float(std::max(texture0->textureWidth(), 1)), h0 = float(std::max(texture0->textureHeight(), 1));
        glsl.setMatrix4Array("u_textureMatrix0", placement(pass.tex0Rect, 1 / w0, 1 / h0).data(), 1);
        t0x = 1 / w0;
        t0y = 1 / h0;
    }
    r->setBlendFunc(blend);
    if (colorTransformWord(isFinal, draw))
        r->applyColorTransform(*draw->transform);
    setPassUniforms(index, t0x, t0y, 1 / w1, 1 / h1, pass, glsl);

    if (pass.flags & FilterPassFlags::kClear) {
        r->flushClears();
        const eagl::GlFunctions& g = gl();
        g.glClearColor(pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]);
        if (pass.flags & FilterPassFlags::kClearFrame) {
            // The target's own scissor comes back for the draw.
            GLint box[4] = {};
            g.glGetIntegerv(GL_SCISSOR_BOX, box);
            const bool wasOn = g.glIsEnabled(GL_SCISSOR_TEST);
            g.glEnable(GL_SCISSOR_TEST);
            // With a blend, what lies under the quad enters the result, so the whole outer
            // rectangle is cleared. With blend 0 the quad replaces the inside, and only the frame
            // around it needs the clear.
            if (blend != 0) {
                glScissorOf(pass.outerRect);
                g.glClear(GL_COLOR_BUFFER_BIT);
            } else {
                clearFrame(pass.innerRect, pass.outerRect);
            }
            g.glScissor(box[0], box[1], box[2], box[3]);
            if (!wasOn)
                g.glDisable(GL_SCISSOR_TEST);
        } else {
            g.glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // Units match the sampler bindings in writePassText: with two textures the source moves from
    // unit 0 to unit 1, while u_textureMatrix1 stays its matrix.
    if (texture0) {
        bindFilterTexture(*texture0, 0, pass);
        bindFilterTexture(source, 1, pass);
    } else {
        bindFilterTexture(source, 0, pass);
    }
    const bool drawn = r->drawStripQuad();
    // Unbound even when the draw failed: a layer read here can be the target of a later pass, and
    // GL leaves it undefined to read a texture while drawing into it.
    if (texture0)
        source.unbindTexture(r, 1);
    (texture0 ? *texture0 : source).unbindTexture(r, 0);
    endPass(index);
    return drawn;
}

} // namespace render::gpu
