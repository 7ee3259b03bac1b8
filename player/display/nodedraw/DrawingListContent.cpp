/*
 * Turns a node's drawing list into edges and colour sources: the draw request is copied into a
 * build description, and buildDrawingEdges writes its results into the node's own edge store. A
 * node without a list, or a request without a state, leaves that store as it was.
 */
#include "player/display/nodedraw/DrawingListContent.h"

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/Scale9Mapping.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/context/RasterHost.h"

#include <optional>

namespace coreplayer {

bool DrawingListContent::hasDrawingList(const SObject& node)
{
    return node.drawingList() != nullptr;
}

namespace {

// The node's mapping as the list's edges take it.
class GridMap final : public DrawingGridMap {
public:
    explicit GridMap(const Scale9Mapping& mapping) : m_mapping(mapping) { }
    void mapPoint(const render::SPOINT& twips, render::SPOINT& out) const override { m_mapping.mapPoint(twips, out); }
    int32_t mapLength(int32_t twips) const override { return m_mapping.scaleLength(twips); }

private:
    const Scale9Mapping& m_mapping;
};

} // namespace

void DrawingListContent::drawList(const NodeDrawRequest& r, NodeEdges& out)
{
    const DrawingList* list = r.node ? r.node->drawingList() : nullptr;
    if (!list || !r.state)
        return;
    DrawingBuild build;
    build.matrix = r.state->matrix;
    build.colorTransform = r.state->colorTransform;
    build.context = r.context;
    build.host = r.host;
    if (r.display)
        build.display = *r.display;
    // A request without a host is built as for version 8 content.
    build.floatPlayer = !r.host || r.host->isVersion8Content();
    build.hitTestOnly = r.hitTestOnly;
    // The optional keeps the adapter alive until the function returns, as build.scale9 holds only
    // its address.
    std::optional<GridMap> grid;
    if (r.scale9)
        build.scale9 = &grid.emplace(*r.scale9);
    buildDrawingEdges(*list, build, DrawingOutput { out.pool, out.edges, out.colors, out.layerCounter });
}

} // namespace coreplayer
