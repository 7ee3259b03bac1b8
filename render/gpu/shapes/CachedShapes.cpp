/*
 * Draws the cached shapes of a definition, plain or morphing, and reports each use to the cache
 * that holds the entry. With a nine-slice grid, drawing takes two passes, a check of the children
 * and then the drawing, so a refusal by the check leaves nothing half drawn. Morph entries first
 * ask their recorders for the shape at the wanted ratio.
 */
#include "render/gpu/shapes/CachedShapes.h"

#include "render/gpu/renderer/GpuShapeDraw.h"

namespace render::gpu {

CachedShapeEntry::~CachedShapeEntry() = default;

void CachedShapeEntry::addShape(std::unique_ptr<TessellatedShape> shape)
{
    // The size is read before the move, which leaves the pointer empty.
    addSize(shape->memorySize());
    m_shapes.push_back(std::move(shape));
}

bool CachedShapeEntry::draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice)
{
    // In a grid every shape is checked before any is drawn: a refused
    // one leaves the whole definition to the rasteriser.
    if (nineSlice) {
        for (const std::unique_ptr<TessellatedShape>& shape : m_shapes)
            if (!keepsNineSliceTriangles(renderer, *shape, state, *nineSlice))
                return false;
    }
    bool drawn = true;
    // The draw call stands before '&& drawn' so that a failure does not keep the later shapes from
    // being drawn.
    for (const std::unique_ptr<TessellatedShape>& shape : m_shapes)
        drawn = drawTessellatedShape(renderer, *shape, state, nineSlice) && drawn;
    if (GpuResourceCache* c = cache())
        c->touch(*this);
    return drawn;
}

bool CachedShapeEntry::mapsAsEdges(const GpuNineSlice& grid) const
{
    // An entry without shapes answers true.
    for (const std::unique_ptr<TessellatedShape>& shape : m_shapes)
        if (!nineSliceMapsAsEdges(*shape, grid))
            return false;
    return true;
}

CachedMorphEntry::~CachedMorphEntry() = default;

bool CachedMorphEntry::mapsAsEdges(const GpuNineSlice& grid, float ratio)
{
    for (const std::unique_ptr<MorphShapeRecorder>& recorder : m_recorders) {
        const TessellatedShape* shape = recorder->shapeAt(ratio);
        if (!shape || !nineSliceMapsAsEdges(*shape, grid))
            return false;
    }
    return true;
}

void CachedMorphEntry::addRecorder(std::unique_ptr<MorphShapeRecorder> recorder)
{
    addSize(recorder->memorySize());
    m_recorders.push_back(std::move(recorder));
}

bool CachedMorphEntry::draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice, float ratio)
{
    if (nineSlice) {
        for (const std::unique_ptr<MorphShapeRecorder>& recorder : m_recorders) {
            TessellatedShape* shape = recorder->shapeAt(ratio);
            // A shape that cannot be made is passed over here; the loop below then returns false
            // for it.
            if (shape && !keepsNineSliceTriangles(renderer, *shape, state, *nineSlice))
                return false;
        }
    }
    bool drawn = true;
    for (const std::unique_ptr<MorphShapeRecorder>& recorder : m_recorders)
        drawn = recorder->draw(renderer, state, nineSlice, ratio) && drawn;
    if (GpuResourceCache* c = cache())
        c->touch(*this);
    return drawn;
}

} // namespace render::gpu
