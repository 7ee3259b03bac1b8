#pragma once
// The pass machinery every GPU filter kind shares. A kind says how many
// passes it needs and fills each pass's descriptor; this class generates
// (and caches in the renderer) the GLSL program of each pass, draws the
// pass as one quad into a scratch layer or, on the last pass of the last
// filter, into the renderer's current target, and moves the destination
// bounds by the filter's offsets.
//
// Scratch layers: the first is the primary filter texture; the second
// holds the latest output and the third is the next target, the two
// exchanged after each pass into them.

#include "render/gpu/filters/FilterPass.h"
#include "render/gpu/renderer/GpuFilterStep.h"

#include <cstdint>

namespace render {
class GlslProgram;
class ShaderBackEnd;
} // namespace render

namespace render::gpu {

class GpuLinkedProgram;
class RenderTargetState;

class GpuFilterProgram : public GpuFilterStep {
public:
    explicit GpuFilterProgram(GpuDisplayRenderer* renderer);

    bool applyFilter(TextureSource& source, bool isFirstFilter, bool isLastFilter, FilterRect& rect,
                     FilterRect& bounds, const FilterDrawParams* draw, float scaleX, float scaleY) override;

    // The kind's part. passCount prepares the call's values from the
    // scale factors (set before it) and the input rectangle.
    virtual int32_t passCount(const FilterRect& rect, const FilterRect& bounds) = 0;
    // 'rect' is the pass's input rectangle; 'rectCopy' a copy the kind
    // may change.
    virtual void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) = 0;
    // The kind's declarations and lines after the first colour read.
    virtual void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) = 0;
    // texelN: 1 / width and 1 / height of texture N (0 without texture 0).
    virtual void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                                 const FilterPass& pass, GlslProgram& program) = 0;
    virtual void endPass(int32_t /*index*/) { }

    // The linked program of a pass, from the renderer's cache or linked
    // and cached now; null (nothing cached) when it does not link.
    GpuLinkedProgram* getPassProgram(int32_t index, bool isFinal, const FilterPass& pass,
                                     const FilterDrawParams* draw);
    // Draws one pass with 'program' from 'source' (and 'texture0' in
    // two-texture passes) into 'target', which is current.
    bool renderPass(GpuLinkedProgram& program, TextureSource* texture0, TextureSource& source,
                    RenderTargetState& target, int32_t index, bool isFinal, const FilterPass& pass,
                    const FilterDrawParams* draw);
    // Binds to 'unit' with the pass's sampling, clamped at the edges.
    void bindFilterTexture(TextureSource& texture, int32_t unit, const FilterPass& pass);
    // Clears the strips of 'outer' outside 'inner' (target pixels, GL
    // rows): left and right at full height, then bottom and top between.
    static void clearFrame(const SRECT& inner, const SRECT& outer);
    // The program text of a pass: the shared stages around the kind's lines.
    void writePassText(int32_t index, bool isFinal, const FilterPass& pass, const FilterDrawParams* draw,
                       ShaderBackEnd& builder);

    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    void setScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    // Whether target rows run down (the renderer's flip); kept for planning
    // passes without a renderer.
    bool flipY() const { return m_flipY; }
    void setFlipY(bool on) { m_flipY = on; }
    // The descriptor of the last pass drawn.
    const FilterPass& lastPass() const { return m_lastPass; }

    // The cache key's colour-transform word: 0 none, 1 full, 2 alpha only.
    static uint32_t colorTransformWord(bool isFinal, const FilterDrawParams* draw);

protected:
    float m_scaleX = 1;
    float m_scaleY = 1;
    bool m_flipY = true;
    FilterPass m_lastPass;
};

} // namespace render::gpu
