#include "player/display/nodedraw/DrawingListContent.h"

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/Scale9Mapping.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/context/RasterHost.h"

namespace coreplayer {

bool DrawingListContent::hasDrawingList(const SObject& node)
{
    return node.drawingList() != nullptr;
}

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
    build.floatPlayer = !r.host || r.host->isVersion8Content();
    build.hitTestOnly = r.hitTestOnly;
    build.scale9 = r.scale9;
    buildDrawingEdges(*list, build, DrawingOutput { out.pool, out.edges, out.colors, out.layerCounter });
}

} // namespace coreplayer
