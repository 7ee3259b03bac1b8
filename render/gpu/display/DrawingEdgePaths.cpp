#include "render/gpu/display/DrawingEdgePaths.h"

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/paths/GpuPathSink.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/walk/EdgeReading.h"

#include <algorithm>
#include <map>
#include <vector>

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

// The edge as the rasteriser's walk reads it: on each sub-row, a vertical
// piece at the whole sub-sample it takes there (its x at the sub-row's top,
// from its own steps), joined level to the next; from its first end to its
// last, in its own direction.
void sendWalkedEdge(const REdge& e, bool floatStepping, GpuPathSink& sink)
{
    const int32_t top = e.anchor1.y;
    std::vector<int32_t> xs;
    if (!(e.isLine && e.anchor1.x == e.anchor2.x))
        walkedColumns(e, floatStepping, xs);
    // Sub-rows at one x make one piece.
    std::vector<SPOINT> chain {e.anchor1};
    for (size_t k = 0; k < xs.size(); ++k) {
        const int32_t y = top + int32_t(k);
        if (k > 0 && xs[k] == xs[k - 1]) {
            chain.back().y = y + 1;
            continue;
        }
        chain.push_back({xs[k], y});
        chain.push_back({xs[k], y + 1});
    }
    chain.push_back(e.anchor2);
    if (e.direction < 0)
        std::reverse(chain.begin(), chain.end());
    sink.moveTo(chain[0].x, chain[0].y);
    for (size_t k = 1; k < chain.size(); ++k)
        if (chain[k].x != chain[k - 1].x || chain[k].y != chain[k - 1].y)
            sink.lineTo(chain[k].x, chain[k].y);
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
        case kTriangles:
            return false;
        default:
            break;
        }
    }
    return strokes;
}

bool sendEdgeOutline(const REdge* edges, const void* color, GpuPathSink& sink, bool floatStepping)
{
    // Per row, per column: the edges ending there less those starting there.
    std::map<int32_t, std::map<int32_t, int32_t>> ends;
    for (const REdge* e = edges; e; e = e->next) {
        if (e->color1 != color)
            continue;
        const SPOINT& from = e->direction < 0 ? e->anchor2 : e->anchor1;
        const SPOINT& to = e->direction < 0 ? e->anchor1 : e->anchor2;
        sendWalkedEdge(*e, floatStepping, sink);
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
    // The walk steps in floats or fixed point by the content's version.
    const bool floatStepping = !host || versions::stepsPaintInFloats(host->contentVersion());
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
        const bool closed = sendEdgeOutline(shape.edges, source.color, sink, floatStepping);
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
