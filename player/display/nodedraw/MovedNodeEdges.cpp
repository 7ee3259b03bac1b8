/*
 * Decides whether the edges of an earlier draw can serve again at a new position, and moves them
 * there. A key records what the edges were built from, two keys are compared to find the
 * translation, and the edges themselves are then tested against that translation before they are
 * shifted. The box must be noted after a build and before the test, because an empty box passes
 * without a range check.
 */
#include "player/display/nodedraw/MovedNodeEdges.h"

#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace coreplayer {

namespace {

// Rows and columns kept clear of the maximal rectangle's borders, beyond
// which the edge builder cuts curves by other rules.
constexpr int32_t kBorderMargin = 1024;

// The translation is left out, since differsOnlyByMove measures it separately.
bool sameTerms(const render::MATRIX& a, const render::MATRIX& b)
{
    return a.type == b.type && std::memcmp(&a.fx, &b.fx, sizeof a.fx) == 0;
}

bool sameColorTransform(const render::ColorTransform& a, const render::ColorTransform& b)
{
    return a.kind == b.kind && std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

// An empty list passes. One source of another kind rules out the whole list, because moveEdges
// shifts points only and leaves the colour sources as they were built.
bool solidOrMask(const render::RColor* colors)
{
    for (const render::RColor* c = colors; c; c = c->next) {
        if (c->kind != render::ColorKind::Solid && c->kind != render::ColorKind::ClipMask)
            return false;
    }
    return true;
}

// The offsets are 64-bit, so the sums cannot wrap for a box near the int32_t limits. Both limits
// are inclusive.
bool inside(const EdgeBox& box, int64_t low, int64_t high, int64_t dx, int64_t dy)
{
    return box.xmin + dx >= low && box.xmax + dx <= high && box.ymin + dy >= low && box.ymax + dy <= high;
}

} // namespace

std::optional<EdgeBuildKey> edgeBuildKey(const NodeDrawRequest& r)
{
    const SObject& node = *r.node;
    const int32_t type = node.characterType();
    const SCharacter* c = node.character();
    if ((type != kCharShape && type != kCharMorphShape) || !c || r.scale9 || !r.state)
        return std::nullopt;
    EdgeBuildKey key;
    key.character = c;
    key.data = c->data;
    key.dataLength = c->dataLength;
    key.characterType = type;
    // Zero for plain shapes, so a ratio held by such a node cannot make two keys differ.
    key.ratio = type == kCharMorphShape ? node.aux().ratio : 0;
    key.mask = node.aux().clipDepth != 0;
    key.hitTestOnly = r.hitTestOnly;
    key.textLinePass = r.textLinePass;
    key.context = r.context;
    key.host = r.host;
    if (r.display) {
        key.antialias = r.display->antialias;
        key.allStrokesAsCentreLines = r.display->allStrokesAsCentreLines;
        key.plainStrokesAsCentreLines = r.display->plainStrokesAsCentreLines;
    }
    key.matrix = r.state->matrix;
    key.colorTransform = r.state->colorTransform;
    return key;
}

bool differsOnlyByMove(const EdgeBuildKey& built, const EdgeBuildKey& now, int32_t& dx, int32_t& dy)
{
    if (built.character != now.character || built.data != now.data || built.dataLength != now.dataLength
        || built.characterType != now.characterType || built.ratio != now.ratio || built.mask != now.mask
        || built.hitTestOnly != now.hitTestOnly || built.textLinePass != now.textLinePass || built.context != now.context
        || built.host != now.host || built.antialias != now.antialias
        || built.allStrokesAsCentreLines != now.allStrokesAsCentreLines
        || built.plainStrokesAsCentreLines != now.plainStrokesAsCentreLines || !sameTerms(built.matrix, now.matrix)
        || !sameColorTransform(built.colorTransform, now.colorTransform))
        return false;
    // Subtracted in 64 bits: a tx going from -2000000000 to 2000000000 gives 4000000000, which
    // does not fit and answers false with dx and dy untouched.
    const int64_t x = int64_t(now.matrix.tx) - built.matrix.tx, y = int64_t(now.matrix.ty) - built.matrix.ty;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        return false;
    dx = int32_t(x);
    dy = int32_t(y);
    return true;
}

void noteEdgeBox(NodeEdges& edges)
{
    EdgeBox box;
    for (const render::REdge* e = edges.edges; e; e = e->next) {
        // Control points count too: a quadratic curve stays within the hull of its three points,
        // so the box is never too small, though it may be larger than the curve.
        for (const render::SPOINT* p : { &e->anchor1, &e->control, &e->anchor2 }) {
            // The first point replaces the default box; uniting with its 1 and 0 corners would
            // stretch the result towards the origin.
            if (box.isEmpty()) {
                box = { p->x, p->y, p->x, p->y };
                continue;
            }
            box.xmin = std::min(box.xmin, p->x);
            box.xmax = std::max(box.xmax, p->x);
            box.ymin = std::min(box.ymin, p->y);
            box.ymax = std::max(box.ymax, p->y);
        }
    }
    edges.box = box;
}

bool movable(const NodeEdges& edges, int32_t dx, int32_t dy, int32_t antialias, bool shortEdges)
{
    if (edges.positionRules & render::EdgeBuilder::kPlacedByPosition)
        return false;
    if (edges.positionRules & render::EdgeBuilder::kSnappedToSubsamples) {
        // At 4 sub-samples a move of (8, -4) passes, while (6, 0) leaves a remainder of 2 and
        // forces a rebuild. The lower limit of 1 avoids a division by zero.
        const int32_t cell = std::max(antialias, 1);
        if (dx % cell != 0 || dy % cell != 0)
            return false;
    }
    if (!solidOrMask(edges.colors))
        return false;
    if (edges.box.isEmpty())
        return true;
    const int64_t low = shortEdges ? render::EdgeBuilder::kShortEdgeMin : render::SRECT::kMaximalMin + kBorderMargin;
    const int64_t high = shortEdges ? render::EdgeBuilder::kShortEdgeMax : render::SRECT::kMaximalMax - kBorderMargin;
    // The position before the move is tested as well, since edges built outside the range were
    // already shaped by the other rules.
    return inside(edges.box, low, high, 0, 0) && inside(edges.box, low, high, dx, dy);
}

// Expects movable to have accepted the same offsets, as nothing here checks the sums. The points
// change in place, and the box follows them so that a later test starts from the current position.
void moveEdges(NodeEdges& edges, int32_t dx, int32_t dy)
{
    for (render::REdge* e = edges.edges; e; e = e->next) {
        for (render::SPOINT* p : { &e->anchor1, &e->control, &e->anchor2 }) {
            p->x += dx;
            p->y += dy;
        }
    }
    if (!edges.box.isEmpty())
        edges.box = { edges.box.xmin + dx, edges.box.ymin + dy, edges.box.xmax + dx, edges.box.ymax + dy };
}

} // namespace coreplayer
