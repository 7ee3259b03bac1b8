#include "render/gpu/display/DrawingEdgePaths.h"

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/paths/GpuPathSink.h"

#include <map>

namespace render::gpu {

namespace {

using namespace coreplayer::drawing;

// The source's fill, its gradient or bitmap mapped into the edges'
// sub-samples.
std::unique_ptr<GpuFill> fillOf(const coreplayer::DrawingList& list, const Command& c, const MATRIX& matrix)
{
    if (c.kind() == kLineStyle)
        return std::move(coreplayer::gpuStrokeFromLineStyle(list, c, nullptr)->fill);
    std::unique_ptr<GpuFill> fill = coreplayer::gpuFillFromCommand(list, c);
    if (fill->kind != GpuFill::Kind::Solid) {
        MATRIX toSubSamples = matrix;
        MATRIX::concat(fill->matrix, toSubSamples, fill->matrix);
    }
    return fill;
}

} // namespace

bool drawsFromEdges(const coreplayer::DrawingList& list)
{
    bool strokes = false;
    uint32_t offset = 0;
    Command c;
    while (list.read(offset, c)) {
        switch (c.kind()) {
        case kLineStyle:
            strokes |= !c.byte(Offset::kNoLine);
            break;
        case kShaderFill:
        case kPath:
        case kTriangles:
            return false;
        default:
            break;
        }
    }
    return strokes;
}

bool sendEdgeOutline(const REdge* edges, const void* color, GpuPathSink& sink)
{
    // Per row, per column: the edges ending there less those starting there.
    std::map<int32_t, std::map<int32_t, int32_t>> ends;
    for (const REdge* e = edges; e; e = e->next) {
        if (e->color1 != color)
            continue;
        const SPOINT& from = e->direction < 0 ? e->anchor2 : e->anchor1;
        const SPOINT& to = e->direction < 0 ? e->anchor1 : e->anchor2;
        sink.moveTo(from.x, from.y);
        if (e->isLine)
            sink.lineTo(to.x, to.y);
        else
            sink.curveTo(e->control.x, e->control.y, to.x, to.y);
        ++ends[to.y][to.x];
        --ends[from.y][from.x];
    }
    // The level pieces left out close each row: walking it from the left,
    // the run between two columns carries what the columns before it left
    // unpaired, rightwards when positive.
    for (const auto& [y, row] : ends) {
        int32_t carried = 0;
        int32_t x0 = 0;
        for (const auto& [x, count] : row) {
            if (carried > 0)
                for (int32_t i = 0; i < carried; ++i) {
                    sink.moveTo(x0, y);
                    sink.lineTo(x, y);
                }
            else
                for (int32_t i = 0; i < -carried; ++i) {
                    sink.moveTo(x, y);
                    sink.lineTo(x0, y);
                }
            carried += count;
            x0 = x;
        }
        if (carried != 0)
            return false;
    }
    return true;
}

std::unique_ptr<coreplayer::GpuPaths> edgePaths(const coreplayer::DrawingList& list, const MATRIX& matrix, int32_t antialias,
    const RasterHost* host, GpuPathSink& sink)
{
    std::vector<coreplayer::DrawingSource> sources;
    coreplayer::DrawingBuild build;
    build.matrix = matrix;
    build.host = host;
    build.display.antialias = antialias;
    build.floatPlayer = !host || host->isVersion8Content();
    build.sources = &sources;
    coreplayer::DrawingShape shape;
    coreplayer::buildDrawingEdges(list, build, shape);
    for (const REdge* e = shape.edges; e; e = e->next)
        if (e->centreLineWidth != 0)
            return nullptr;
    auto out = std::make_unique<coreplayer::GpuPaths>();
    // Sources are noted as they are made, so in their paint order.
    for (const coreplayer::DrawingSource& source : sources) {
        const REdge* first = shape.edges;
        while (first && first->color1 != source.color)
            first = first->next;
        if (!first)
            continue;
        sink.begin(1, 0);
        sink.setFill0(1, first->rule != REdge::kRuleNonZero);
        const bool closed = sendEdgeOutline(shape.edges, source.color, sink);
        std::unique_ptr<GpuRendererPath> path = sink.end();
        if (!closed)
            return nullptr;
        if (!path || path->isEmpty())
            continue;
        path->setFill(1, fillOf(list, source.command, matrix));
        out->paths.push_back(std::move(path));
    }
    return out;
}

} // namespace render::gpu
