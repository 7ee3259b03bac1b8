#include "render/gpu/display/TextGlyphDraws.h"

#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DefinitionEntries.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/tess/TessellatedShape.h"

#include <array>
#include <cstdint>
#include <memory>

namespace render::gpu {

namespace {

// The glyphs of one colour placed so far, in sub-samples.
class GlyphBatch {
public:
    GlyphBatch(GpuDisplayRenderer& renderer, const coreplayer::TransformState& placed)
        : m_target(renderer, placed, nullptr)
    {
    }

    int32_t samples() const { return m_target.antialiasSamples(); }

    // Draws what is held when the colour changes or the glyph's points
    // would pass the 16-bit indices.
    void add(TessellatedShape& shape, const std::array<float, 6>& m, uint32_t argb)
    {
        if (!m_indices.empty() && (argb != m_fill.argb || m_points.size() / 2 + shape.pointCount() > TessellatedShape::kMaxPoints))
            flush();
        m_fill.argb = argb;
        const uint32_t base = uint32_t(m_points.size() / 2);
        const std::vector<float>& p = shape.points();
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            m_points.push_back(m[0] * p[i] + m[2] * p[i + 1] + m[4]);
            m_points.push_back(m[1] * p[i] + m[3] * p[i + 1] + m[5]);
        }
        for (const std::unique_ptr<FillGroup>& group : shape.fillGroups())
            for (uint16_t index : group->triangles())
                m_indices.push_back(uint16_t(base + index));
    }

    void flush()
    {
        if (!m_indices.empty() && m_target.prepareFill(ShapeDrawTarget::kFill, m_fill, nullptr, -1, m_data, nullptr)) {
            // A translucent colour takes each sample once where its
            // triangles (or its glyphs) overlap.
            const bool ordered = m_target.needsBlendLayer(m_target.colorTransformTranslucent() || m_target.isTranslucent(m_fill));
            if (ordered)
                m_target.beginDepthOrdered();
            m_target.drawIndexedTriangles(m_points.data(), nullptr, m_indices.data(), int32_t(m_indices.size()));
            if (ordered)
                m_target.endDepthOrdered();
        }
        m_points.clear();
        m_indices.clear();
    }

private:
    GpuShapeDraw m_target;
    GpuFill m_fill;
    std::unique_ptr<ShapeRendererData> m_data;
    std::vector<float> m_points;
    std::vector<uint16_t> m_indices;
};

std::array<float, 6> floatsOf(const MATRIX& m)
{
    return {float(MATRIX::getA(m)), float(MATRIX::getB(m)), float(MATRIX::getC(m)), float(MATRIX::getD(m)), float(m.tx),
        float(m.ty)};
}

} // namespace

bool readTextGlyphs(const std::vector<coreplayer::DefinitionGlyph>& glyphs, GpuDisplayRenderer& renderer)
{
    // A shape that cannot be flattened would fail its draw after others
    // were drawn, and the rasteriser would paint those again.
    for (const coreplayer::DefinitionGlyph& g : glyphs) {
        DefinitionEntry* entry = DefinitionEntry::ofGlyph(g, renderer);
        const TessellatedShape* shape = entry ? entry->useGlyphShape() : nullptr;
        if (!shape || !shape->usable())
            return false;
    }
    return true;
}

bool drawTextGlyphs(const std::vector<coreplayer::DefinitionGlyph>& glyphs, GpuDisplayRenderer& renderer,
    const coreplayer::TransformState& state)
{
    // The points are placed into the sub-samples here: the draw's matrix
    // is the identity.
    coreplayer::TransformState placed = coreplayer::TransformState::identity(true);
    placed.colorTransform = state.colorTransform;
    GlyphBatch batch(renderer, placed);
    bool drawn = true;
    for (const coreplayer::DefinitionGlyph& g : glyphs) {
        // Found again at each draw: reading a later glyph may have evicted
        // an earlier one's entry, which is then read once more.
        DefinitionEntry* entry = DefinitionEntry::ofGlyph(g, renderer);
        TessellatedShape* shape = entry ? entry->useGlyphShape() : nullptr;
        if (!shape) {
            drawn = false;
            break;
        }
        if (shape->isEmpty() || shape->fillGroups().empty())
            continue;
        const std::array<float, 6> m = floatsOf(g.matrix);
        bool flattened = false;
        if (!shape->ensureFlattened(TessellatedShape::toleranceFor(m, batch.samples(), 1), flattened)) {
            drawn = false;
            continue;
        }
        for (const std::unique_ptr<FillGroup>& group : shape->fillGroups())
            if (flattened || group->triangles().empty())
                group->triangulate();
        batch.add(*shape, m, g.argb);
    }
    batch.flush();
    return drawn;
}

} // namespace render::gpu
