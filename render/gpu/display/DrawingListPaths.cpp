#include "render/gpu/display/DrawingListPaths.h"

#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DrawingEdgePaths.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuResourceCache.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/tess/TessTriangleMesh.h"
#include "render/raster/paths/GraphicsPathBuffer.h"

#include <memory>
#include <vector>

namespace render::gpu {

namespace {

// The list's slot for the gpu mode's renderer.
constexpr int32_t kSlot = 0;

// The paths of one list in one renderer's resource cache. The list owns
// them; an eviction makes the list forget them before the cache deletes
// them, and a list that drops them takes them out of the cache.
class CachedListPaths final : public coreplayer::GpuPaths, public GpuCacheEntry {
public:
    // Made again at each draw (a bitmap fill).
    bool remade = false;
    // The renderer draws them.
    bool drawable = false;
    // Made from the list's edges under 'matrix', in its sub-samples.
    bool fromEdges = false;
    MATRIX matrix;

    void measure()
    {
        for (const auto& path : paths)
            if (const auto* shape = dynamic_cast<const TessellatedShape*>(path.get()))
                addSize(shape->memorySize());
        for (const auto& triangles : textured)
            if (const auto* mesh = dynamic_cast<const TessTriangleMesh*>(triangles.mesh.get()))
                addSize(mesh->memorySize());
    }

    static void evicted(void* list, GpuCacheEntry* entry)
    {
        static_cast<coreplayer::DrawingList*>(list)->forgetGpuPaths(static_cast<CachedListPaths*>(entry));
    }
};

struct ListFills {
    bool bitmap = false;
    bool shader = false;
    bool strokes = false;
};

ListFills fillsOf(const coreplayer::DrawingList& list)
{
    using namespace coreplayer::drawing;
    ListFills fills;
    uint32_t offset = 0;
    Command c;
    while (list.read(offset, c)) {
        fills.bitmap |= c.kind() == kBitmapFill;
        fills.shader |= c.kind() == kShaderFill;
        fills.strokes |= c.kind() == kLineStyle && !c.byte(Offset::kNoLine);
    }
    return fills;
}

// The renderer's meshes of the list's bitmap-filled triangles; false when
// one could not be made in the renderer's form. Triangles of a fill without
// a bitmap paint nothing and get no mesh.
bool buildMeshes(const coreplayer::DrawingList& list, std::vector<coreplayer::GpuTexturedTriangles>& textured,
    render::GpuMeshBuilder& builder)
{
    const render::GraphicsPathBuffer* buffer = list.pathBuffer();
    for (auto& triangles : textured) {
        if (!buffer || !triangles.fill->bitmap)
            continue;
        triangles.mesh = buffer->buildTriangleMesh(builder, triangles.entry, triangles.fill.get(), false);
        if (triangles.mesh && !dynamic_cast<const TessTriangleMesh*>(triangles.mesh.get()))
            return false;
    }
    return true;
}

bool sameMatrix(const MATRIX& a, const MATRIX& b)
{
    return a.type == b.type && a.tx == b.tx && a.ty == b.ty && a.fx.a == b.fx.a && a.fx.b == b.fx.b && a.fx.c == b.fx.c
        && a.fx.d == b.fx.d;
}

} // namespace

coreplayer::GpuPaths* drawingListPaths(coreplayer::DrawingList& list, GpuDisplayRenderer& renderer, const MATRIX& matrix,
    int32_t antialias, const RasterHost* host)
{
    GpuResourceCache& cache = renderer.resourceCache();
    auto* kept = dynamic_cast<CachedListPaths*>(list.gpuPaths(kSlot));
    if (kept && kept->cache() == &cache && !kept->remade && (!kept->fromEdges || sameMatrix(kept->matrix, matrix)))
        return kept->drawable ? kept : nullptr;
    auto made = std::make_unique<CachedListPaths>();
    const ListFills fills = fillsOf(list);
    made->remade = fills.bitmap;
    if (drawsFromEdges(list)) {
        made->fromEdges = true;
        made->matrix = matrix;
        if (std::unique_ptr<coreplayer::GpuPaths> built = edgePaths(list, matrix, antialias, host, renderer.pathSink())) {
            made->paths = std::move(built->paths);
            made->drawable = true;
        }
    } else if (!fills.shader) {
        coreplayer::PathBufferSender sender;
        std::unique_ptr<coreplayer::GpuPaths> built = coreplayer::buildGpuPaths(list, renderer.pathSink(), &sender);
        made->paths = std::move(built->paths);
        made->textured = std::move(built->textured);
        // A list with triangles takes the renderer's own strokes, which
        // leave the rasteriser's by more than the edges do: one with
        // bitmap-filled triangles that strokes stays with the edges, as it
        // did before its triangles were drawn as meshes.
        made->drawable = !(fills.strokes && !made->textured.empty())
            && buildMeshes(list, made->textured, renderer.meshBuilder());
        for (const auto& path : made->paths)
            made->drawable = made->drawable && dynamic_cast<const TessellatedShape*>(path.get());
    }
    made->measure();
    CachedListPaths* stored = made.get();
    // The kept paths (another renderer's, or a bitmap fill's last draw)
    // go, and with them their place in their cache.
    list.setGpuPaths(kSlot, std::move(made));
    stored->setEvictionCallback(&CachedListPaths::evicted, &list);
    cache.add(*stored);
    return stored->drawable ? stored : nullptr;
}

bool drawGpuPaths(coreplayer::GpuPaths& paths, GpuDisplayRenderer& renderer, const coreplayer::TransformState& state)
{
    auto* entry = dynamic_cast<CachedListPaths*>(&paths);
    // Paths made from the edges are in sub-samples already.
    coreplayer::TransformState device = state;
    if (entry && entry->fromEdges)
        MATRIX::setIdentity(device.matrix, true);
    // Each mesh after the paths made before it, in the commands' order.
    bool drawn = true;
    auto mesh = paths.textured.begin();
    for (size_t i = 0; i <= paths.paths.size(); ++i) {
        for (; mesh != paths.textured.end() && mesh->pathsBefore <= i; ++mesh)
            if (mesh->mesh)
                drawn = drawTriangleMesh(renderer, static_cast<TessTriangleMesh&>(*mesh->mesh), device) && drawn;
        if (i < paths.paths.size())
            drawn = drawTessellatedShape(renderer, static_cast<TessellatedShape&>(*paths.paths[i]), device) && drawn;
    }
    if (entry && entry->cache())
        entry->cache()->touch(*entry);
    return drawn;
}

} // namespace render::gpu
