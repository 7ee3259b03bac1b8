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
#include <limits>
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

using Chain = std::vector<SPOINT>;

// The edge as the rasteriser's walk reads it: on each sub-row, a vertical
// piece at the whole sub-sample it takes there (its x at the sub-row's top,
// from its own steps), joined level to the next; from its first end to its
// last, in its own direction, repeated points left out.
Chain walkedEdge(const REdge& e, bool floatStepping)
{
    const int32_t top = e.anchor1.y;
    std::vector<int32_t> xs;
    if (!(e.isLine && e.anchor1.x == e.anchor2.x))
        walkedColumns(e, floatStepping, xs);
    // Sub-rows at one x make one piece.
    Chain chain {e.anchor1};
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
    Chain out {chain[0]};
    for (size_t k = 1; k < chain.size(); ++k)
        if (chain[k].x != out.back().x || chain[k].y != out.back().y)
            out.push_back(chain[k]);
    return out;
}

std::vector<Chain> walkedEdges(const REdge* edges, const void* color, bool floatStepping)
{
    std::vector<Chain> chains;
    for (const REdge* e = edges; e; e = e->next)
        if (e->color1 == color)
            chains.push_back(walkedEdge(*e, floatStepping));
    return chains;
}

void addPoint(Chain& part, SPOINT p)
{
    if (part.empty() || part.back().x != p.x || part.back().y != p.y)
        part.push_back(p);
}

// The part of a chain (its pieces upright or level, its rows in one
// direction) between rows 'top' and 'bottom', cut where an upright piece
// crosses them.
Chain partBetween(const Chain& chain, int32_t top, int32_t bottom)
{
    Chain part;
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        const SPOINT p = chain[k], q = chain[k + 1];
        if (std::max(p.y, q.y) < top || std::min(p.y, q.y) > bottom)
            continue;
        if (p.y == q.y) {
            addPoint(part, p);
            addPoint(part, q);
            continue;
        }
        // Upright pieces keep their x; a slant (an upright edge's ends) is
        // cut on its line.
        auto on = [&](int32_t y) {
            const int64_t x = p.x + (int64_t(q.x) - p.x) * (int64_t(y) - p.y) / (int64_t(q.y) - p.y);
            return SPOINT {int32_t(x), y};
        };
        addPoint(part, on(std::clamp(p.y, top, bottom)));
        addPoint(part, on(std::clamp(q.y, top, bottom)));
    }
    return part;
}

// The chains' parts between rows 'top' and 'bottom' and, on each row, the
// level pieces closing the outline put back from the ends left unpaired
// (cut parts end on the two rows, where the outline's crossings pair up).
bool sendChainsBetween(const std::vector<Chain>& chains, int32_t top, int32_t bottom, GpuPathSink& sink)
{
    // Per row, per column: the parts ending there less those starting there.
    std::map<int32_t, std::map<int32_t, int32_t>> ends;
    for (const Chain& chain : chains) {
        const Chain part = partBetween(chain, top, bottom);
        if (part.size() < 2)
            continue;
        sink.moveTo(part[0].x, part[0].y);
        for (size_t k = 1; k < part.size(); ++k)
            sink.lineTo(part[k].x, part[k].y);
        ++ends[part.back().y][part.back().x];
        --ends[part.front().y][part.front().x];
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

// The rows at which the chains' outline is cut into bands of at most about
// 'pieces' pieces each (counted on the row where a piece starts), on whole
// pixels of 'antialias' sub-samples; none when it fits in one.
std::vector<int32_t> bandCuts(const std::vector<Chain>& chains, size_t pieces, int32_t antialias)
{
    std::map<int32_t, size_t> perRow;
    size_t total = 0;
    for (const Chain& chain : chains)
        for (size_t k = 0; k + 1 < chain.size(); ++k) {
            ++perRow[std::min(chain[k].y, chain[k + 1].y)];
            ++total;
        }
    std::vector<int32_t> cuts;
    if (total <= pieces)
        return cuts;
    const int32_t pixel = std::max(antialias, 1);
    size_t band = 0;
    for (const auto& [y, count] : perRow) {
        if (band + count > pieces && band > 0) {
            // The band ends at the pixel row this row lies in.
            const int32_t cut = y >= 0 ? y / pixel * pixel : -((-y + pixel - 1) / pixel) * pixel;
            if (cuts.empty() || cut > cuts.back()) {
                cuts.push_back(cut);
                band = 0;
            }
        }
        band += count;
    }
    return cuts;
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
    return sendChainsBetween(walkedEdges(edges, color, floatStepping), std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max(), sink);
}

bool sourcePaths(const REdge* edges, const void* color, bool floatStepping, int32_t antialias, GpuPathSink& sink,
    const std::function<std::unique_ptr<GpuFill>()>& fill, std::vector<std::unique_ptr<GpuRendererPath>>& out,
    size_t piecesAPath)
{
    const REdge* first = edges;
    while (first && first->color1 != color)
        first = first->next;
    if (!first)
        return true;
    // An outline of more pieces than one path's 16-bit indices reach goes
    // in bands of whole pixel rows, one path each: every band holds the
    // pieces on its rows, so the bands fill what the outline fills.
    const std::vector<Chain> chains = walkedEdges(edges, color, floatStepping);
    std::vector<int32_t> rows = bandCuts(chains, piecesAPath, antialias);
    rows.insert(rows.begin(), std::numeric_limits<int32_t>::min());
    rows.push_back(std::numeric_limits<int32_t>::max());
    for (size_t band = 0; band + 1 < rows.size(); ++band) {
        sink.begin(1, 0);
        sink.setFill0(1, first->rule != REdge::kRuleNonZero);
        const bool closed = sendChainsBetween(chains, rows[band], rows[band + 1], sink);
        std::unique_ptr<GpuRendererPath> path = sink.end();
        if (!closed)
            return false;
        if (!path || path->isEmpty())
            continue;
        path->setFill(1, fill());
        out.push_back(std::move(path));
    }
    return true;
}

std::unique_ptr<coreplayer::GpuPaths> edgePaths(const coreplayer::DrawingList& list, const MATRIX& matrix, int32_t antialias,
    const RasterHost* host, GpuPathSink& sink, size_t piecesAPath)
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
    for (const coreplayer::DrawingSource& source : sources)
        if (!sourcePaths(shape.edges, source.color, floatStepping, antialias, sink,
                [&] { return fillOf(list, source.command, matrix); }, out->paths, piecesAPath))
            return nullptr;
    return out;
}

} // namespace render::gpu
