#pragma once
// The cache entries of shape content: a shape definition's tessellated
// shapes (one per style block) and a morph definition's recorders. Each
// entry owns its children and draws them in order, recording a use.

#include "render/gpu/renderer/GpuResourceCache.h"
#include "render/gpu/shapes/MorphShapeRecorder.h"
#include "render/gpu/tess/TessellatedShape.h"

#include <memory>
#include <vector>

namespace coreplayer {
struct TransformState;
}

namespace render::gpu {

class GpuDisplayRenderer;
struct GpuNineSlice;

class CachedShapeEntry final : public GpuCacheEntry {
public:
    ~CachedShapeEntry() override;
    void addShape(std::unique_ptr<TessellatedShape> shape);
    const std::vector<std::unique_ptr<TessellatedShape>>& shapes() const { return m_shapes; }
    // Every shape under 'state'; false when one could not be drawn. In a
    // grid, false before any is drawn when the grid turns a triangle of
    // one over (keepsNineSliceTriangles).
    bool draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, const GpuNineSlice* nineSlice);
    // Whether every shape maps through 'grid' as the rasteriser maps its
    // edges (nineSliceMapsAsEdges).
    bool mapsAsEdges(const GpuNineSlice& grid) const;

private:
    std::vector<std::unique_ptr<TessellatedShape>> m_shapes;
};

class CachedMorphEntry final : public GpuCacheEntry {
public:
    ~CachedMorphEntry() override;
    void addRecorder(std::unique_ptr<MorphShapeRecorder> recorder);
    const std::vector<std::unique_ptr<MorphShapeRecorder>>& recorders() const { return m_recorders; }
    bool draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, const GpuNineSlice* nineSlice,
        float ratio);
    // The same for the shapes at 'ratio'; false when one cannot be made.
    // 'draw' checks the triangles as a shape entry's does.
    bool mapsAsEdges(const GpuNineSlice& grid, float ratio);

private:
    std::vector<std::unique_ptr<MorphShapeRecorder>> m_recorders;
};

} // namespace render::gpu
