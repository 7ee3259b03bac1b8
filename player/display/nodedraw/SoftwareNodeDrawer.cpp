/*
 * Turns display nodes into raster edges and colour sources, and keeps each node's result in
 * m_caches. A draw tries the node's cache first, then kept edges that only need moving, and
 * otherwise runs the draw function registered for the character type, which fills a fresh
 * NodeEdges. drawnByRaster is a separate route that passes records, drawing lists or glyphs to the
 * RenderRaster and caches no edges. The draw functions are registered once in a shared registry,
 * so each drawer passes in its own content seam. The NodeShape returned points into the cache
 * entry and dies with it.
 */
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodevideo/TimelineVideoFrames.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/BitmapNodeEdges.h"
#include "player/display/nodedraw/Scale9Mapping.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SolidColors.h"
#include "player/display/nodedraw/StaticTextEdges.h"
#include "player/display/nodedraw/StaticTextGlyphs.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/shapes/MorphShapeReader.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"

#include <algorithm>

namespace coreplayer {

namespace {

constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineShape4 = 83;
constexpr uint16_t kDefineMorphShape = 46;
constexpr uint16_t kDefineMorphShape2 = 84;
constexpr uint8_t kWindingRuleFlag = 0x04;

// The comparison with zero is exact, so a very thin but non-zero scale still draws. With a = b = 0
// and d = 1, every x lands on the same spot and the shape has no width left.
bool collapsesAxis(const render::MATRIX& m)
{
    const double a = render::MATRIX::getA(m), b = render::MATRIX::getB(m), c = render::MATRIX::getC(m), d = render::MATRIX::getD(m);
    return (a == 0 && b == 0) || (c == 0 && d == 0);
}

bool hasRecords(const SCharacter* c) { return c && c->data && c->dataLength > 0; }

// The parent's device matrix, from the node's and its own matrix.
bool parentMatrixOf(const SObject& node, const render::MATRIX& device, render::MATRIX& out)
{
    render::MATRIX inverse;
    // A node scaled flat has no inverse, so its parent's matrix cannot be worked out this way;
    // 'out' is then left as it was.
    if (!render::MATRIX::invert(node.matrix(), inverse, node.usesFloatMatrices()))
        return false;
    render::MATRIX d = device;
    // The device matrix is the node's own followed by the parent's, so the inverse in front
    // cancels the node's part. With pure translations, a node at 100 and a device matrix at 300
    // give a parent at 200.
    render::MATRIX::concat(inverse, d, out);
    return true;
}

// Sets what shapes and morph shapes have in common. The callers add the settings that depend on
// the tag, and the colour list, before they build.
void configure(ShapeParser& p, const NodeDrawRequest& r, const SObject& node)
{
    p.colorTransform = r.state->colorTransform;
    p.rasterContext = r.context;
    p.displayAntialias = r.display ? r.display->antialias : 0;
    p.finishColors = !r.hitTestOnly;
    p.scale9 = r.scale9;
    const SObject* parent = node.parent();
    p.forceSmoothing = parent && (parent->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps);
}

ShapeEdgeRequest edgeRequest(const NodeDrawRequest& r, NodeEdges& out)
{
    ShapeEdgeRequest request;
    request.pool = &out.pool;
    request.host = r.host;
    request.display = r.display;
    request.hitTestOnly = r.hitTestOnly;
    request.mask = r.node->aux().clipDepth != 0;
    request.positionRules = &out.positionRules;
    return request;
}

// Gives null when the character has no owner or the owner is not a ScriptPlayer.
ScriptPlayer* movieOf(const SCharacter& c) { return dynamic_cast<ScriptPlayer*>(c.owner); }

// A static text's glyphs for the raster, each in the colour its run has
// by then (none before a record gives one: such glyphs show nothing).
class GlyphListSteps final : public StaticTextSteps {
public:
    explicit GlyphListSteps(std::vector<DefinitionGlyph>& out) : m_out(out) { }

    // Each call starts a new run, even if the colour repeats, and the first run is number 1.
    // Glyphs that follow carry this number until the next call.
    bool colour(uint32_t argb) override
    {
        m_argb = argb;
        m_coloured = true;
        ++m_run;
        return true;
    }

    bool glyph(const StaticTextGlyph& g) override
    {
        if (!m_coloured)
            return true;
        DefinitionGlyph& d = m_out.emplace_back();
        d.font = g.font;
        d.movie = movieOf(*g.font);
        d.index = g.index;
        d.start = g.start;
        d.end = g.end;
        d.matrix = g.device;
        d.argb = m_argb;
        d.run = m_run;
        return true;
    }

private:
    std::vector<DefinitionGlyph>& m_out;
    uint32_t m_argb = 0;
    bool m_coloured = false;
    int32_t m_run = 0;
};

void abortContent(const SObject& node)
{
    if (CorePlayer* player = node.player())
        player->setContentAborted();
}

// A shape's or a morph shape's records, read and built into edges.
void drawShape(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    if (!hasRecords(c))
        return;
    ShapeParser p(movieOf(*c), c->data, 0, c->dataLength, r.state->matrix);
    configure(p, r, node);
    p.colorsHaveAlpha = c->tagCode == kDefineShape3 || c->tagCode == kDefineShape4;
    p.extendedLines = c->tagCode == kDefineShape4;
    auto* movieCharacter = dynamic_cast<MovieCharacter*>(c);
    p.fillRuleFlag = movieCharacter && versions::shapesChooseWindingRule(node.movieVersion()) && (movieCharacter->shapeFlags & kWindingRuleFlag);
    p.colorList = &out.colors;
    // The edges made before a failure are handed back too, so they are dropped here; their memory
    // belongs to out.pool and goes with it. The colour sources are not in the pool and have to be
    // freed one by one.
    if (!buildShapeEdges(p, edgeRequest(r, out), out.edges)) {
        abortContent(node);
        out.edges = nullptr;
        freeColorList(out.colors);
    }
}

void drawMorph(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    if (!hasRecords(c))
        return;
    MorphShapeReader reader(movieOf(*c), c->data, c->dataLength, r.state->matrix, node.aux().ratio);
    // The parser belongs to the reader, so it is configured in place, before buildMorphEdges
    // starts reading.
    ShapeParser& p = reader.styles();
    configure(p, r, node);
    p.extendedLines = c->tagCode == kDefineMorphShape2;
    p.colorList = &out.colors;
    if (!buildMorphEdges(reader, edgeRequest(r, out), out.edges)) {
        abortContent(node);
        out.edges = nullptr;
        freeColorList(out.colors);
    }
}

// ---- The draws of the built-in kinds ----

bool drawShapeNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam* seam)
{
    // A drawing list replaces the character's records; the two are not drawn together.
    if (seam && seam->hasDrawingList(*r.node))
        seam->drawList(r, out);
    else
        drawShape(r, out);
    return true;
}

bool drawMorphNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam*)
{
    drawMorph(r, out);
    return true;
}

// The only draw here that can return false, which makes SoftwareNodeDrawer::draw abort the
// content. Shapes and morph shapes report bad records by aborting the content themselves and still
// return true.
bool drawStaticTextNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam*) { return buildStaticTextEdges(r, out); }

// Sprites, movies and the stage root draw their drawing list, if any.
bool drawListNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam* seam)
{
    if (seam && seam->hasDrawingList(*r.node))
        seam->drawList(r, out);
    return true;
}

bool drawBitmapNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam*)
{
    buildBitmapNodeEdges(r, out);
    return true;
}

bool drawVideoNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam*)
{
    // The frame has to be shown before the edges are built from the node.
    showTimelineVideoFrame(*r.node);
    buildVideoNodeEdges(r, out);
    return true;
}

void installNodeDraws(NodeKindRegistry& kinds)
{
    kinds.installOrStop(kCharShape, { .draw = drawShapeNode });
    kinds.installOrStop(kCharMorphShape, { .draw = drawMorphNode });
    kinds.installOrStop(kCharStaticText, { .draw = drawStaticTextNode });
    for (int32_t list : { kCharSprite, kCharScriptSprite, kCharStageRoot })
        kinds.installOrStop(list, { .draw = drawListNode });
    kinds.installOrStop(kCharBitmapNode, { .draw = drawBitmapNode });
    kinds.installOrStop(kCharVideo, { .draw = drawVideoNode });
}

} // namespace

// Runs before the members are destroyed, so the pool is still there while the sources are
// released.
NodeEdges::~NodeEdges() { freeColorList(colors); }

SoftwareNodeDrawer::SoftwareNodeDrawer()
    : m_kinds(&nodeKinds())
{
    // The drawer's slots of the built-in kinds, once for the process.
    static const bool installed = (installNodeDraws(nodeKinds()), true);
    (void)installed;
}

SoftwareNodeDrawer::~SoftwareNodeDrawer() = default;

// A kept build is hidden here: it may no longer match the node until takeKeptEdges accepts it.
const NodeEdges* SoftwareNodeDrawer::cacheOf(const SObject* node) const
{
    auto it = m_caches.find(node);
    return it == m_caches.end() || it->second->kept ? nullptr : it->second.get();
}

size_t SoftwareNodeDrawer::cachedNodes() const
{
    return size_t(std::count_if(m_caches.begin(), m_caches.end(), [](const auto& entry) { return !entry.second->kept; }));
}

// Drops the entry whether it is current or kept, so the next draw builds from nothing.
void SoftwareNodeDrawer::freeCache(SObject* node)
{
    m_caches.erase(node);
    m_cached.forget(node);
}

void SoftwareNodeDrawer::freeCacheForRebuild(SObject* node)
{
    auto it = m_caches.find(node);
    if (it != m_caches.end()) {
        // Without a build key there is nothing to compare the next draw with, so such a build is
        // erased at once.
        if (it->second->buildKey)
            it->second->kept = true;
        else
            m_caches.erase(it);
    }
    m_cached.forget(node);
}

// Expects a build that has a key, which freeCacheForRebuild guarantees by keeping no others. All
// the checks come before the edges are touched, so after a false return they are unchanged and the
// caller can discard them.
bool SoftwareNodeDrawer::takeKeptEdges(const NodeDrawRequest& r, NodeEdges& kept)
{
    if (m_seam && m_seam->hasDrawingList(*r.node))
        return false;
    const std::optional<EdgeBuildKey> now = edgeBuildKey(r);
    int32_t dx = 0, dy = 0;
    if (!now || !differsOnlyByMove(*kept.buildKey, *now, dx, dy))
        return false;
    const bool shortEdges = r.host && r.host->contentVersion() <= render::EdgeBuilder::kLastShortEdgeVersion;
    if (!movable(kept, dx, dy, now->antialias, shortEdges))
        return false;
    moveEdges(kept, dx, dy);
    // The next move is measured from this key, so it has to follow the edges. If a node goes from
    // 100 to 140 and then to 150, the second move must be 10, not 50.
    kept.buildKey = now;
    kept.kept = false;
    return true;
}

// The caller owns both storages and must keep them alive while it uses the mapping returned.
const Scale9Mapping* SoftwareNodeDrawer::scale9For(SObject& node, const TransformState& state, Scale9Mapping& storage,
    Scale9Mapping& parentStorage)
{
    render::MATRIX outer;
    const Scale9Mapping* inherited = nullptr;
    SObject* parent = node.parent();
    const bool mayInherit = node.characterType() == kCharShape || node.characterType() == kCharMorphShape;
    // Without a grid on the node, or on the parent of a shape or morph shape, there is no need to
    // invert any matrix.
    if (node.aux().scale9Grid.isEmpty() && !(mayInherit && parent && !parent->aux().scale9Grid.isEmpty()))
        return nullptr;
    if (!parentMatrixOf(node, state.matrix, outer))
        return nullptr;
    if (mayInherit && parent && !parent->aux().scale9Grid.isEmpty()) {
        render::MATRIX grandparent;
        // Goes up one more level, because the parent's grid is prepared under the matrix of its
        // own parent. If that cannot be found, 'inherited' stays null and the node is prepared
        // without it.
        if (parentMatrixOf(*parent, outer, grandparent))
            inherited = prepareScale9(*parent, grandparent, parentStorage, nullptr);
    }
    return prepareScale9(node, outer, storage, inherited);
}

// A false return leaves the node to the edges, so every case that the raster route does not cover
// has to return before drawDefinition.
bool SoftwareNodeDrawer::drawnByRaster(SObject* node, const TransformState& state, RenderRaster& raster)
{
    SCharacter* c = node->character();
    const bool shape = node->characterType() == kCharShape;
    const bool text = node->characterType() == kCharStaticText;
    // The kinds whose draw is their drawing list when they have one.
    const bool listKind = shape || node->characterType() == kCharSprite || node->characterType() == kCharScriptSprite
        || node->characterType() == kCharStageRoot;
    DrawingList* drawing = listKind && m_seam && m_seam->hasDrawingList(*node) ? node->drawingList() : nullptr;
    // Without a drawing list, only shapes, morph shapes and static texts with records qualify, and
    // none with the runtime tag code.
    if (!drawing
        && (!hasRecords(c) || (!shape && !text && node->characterType() != kCharMorphShape)
            || c->tagCode == SCharacter::kRuntimeTagCode))
        return false;
    if (node->aux().clipDepth || (node->flags() & SObject::kIsMask))
        return false;
    const SObject* parent = node->parent();
    if (parent && (parent->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps))
        return false;
    if (versions::collapsedAxisDrawsNothing(node->movieVersion()) && collapsesAxis(state.matrix))
        return false;
    DefinitionDraw d;
    d.state = &state;
    d.bounds = node->drawnBounds;
    d.host = node->player() ? &node->player()->rasterHost() : nullptr;
    if (drawing) {
        // A list in a nine-slice grid is the rasteriser's: its edges are
        // built through the grid's mapping, which the GPU lists do not take.
        Scale9Mapping own, parentMapping;
        // Only whether a mapping exists matters here; the mapping itself is not used.
        if (scale9For(*node, state, own, parentMapping))
            return false;
        d.drawing = drawing;
        return raster.drawDefinition(d);
    }
    if (text) {
        // A selection's highlight lies under its glyphs: the edges draw both.
        const GlyphSelection* selection = node->glyphSelection();
        if (selection && selection->selected > 0)
            return false;
        // Invalid records are the edges' to report.
        m_glyphs.clear();
        GlyphListSteps steps(m_glyphs);
        // Bad records and texts without a coloured glyph both go to the edges.
        if (!walkStaticText(*c, state.matrix, steps) || m_glyphs.empty())
            return false;
        // Points at a member that the next static text clears, so the list is good for this call
        // only.
        d.glyphs = &m_glyphs;
        d.character = c;
        return raster.drawDefinition(d);
    }
    // Shapes and morphs in a grid draw through the mapping the edges would
    // be built with; the raster refuses what it cannot map so.
    Scale9Mapping own, parentMapping;
    // The mapping lives in the two locals above, so the raster must not hold on to it after
    // drawDefinition returns.
    d.scale9 = scale9For(*node, state, own, parentMapping);
    d.character = c;
    d.movie = movieOf(*c);
    d.morph = !shape;
    d.ratio = node->aux().ratio;
    d.colorsHaveAlpha = !shape || c->tagCode == kDefineShape3 || c->tagCode == kDefineShape4;
    d.extendedLines = c->tagCode == kDefineShape4 || c->tagCode == kDefineMorphShape2;
    auto* movieCharacter = dynamic_cast<MovieCharacter*>(c);
    // A morph shape never takes the winding rule, whatever its flags say.
    d.nonZeroRule = shape && movieCharacter && versions::shapesChooseWindingRule(node->movieVersion())
        && (movieCharacter->shapeFlags & kWindingRuleFlag);
    return raster.drawDefinition(d);
}

NodeShape SoftwareNodeDrawer::draw(SObject* node, const TransformState& state, RenderRaster& raster, bool hitTestOnly)
{
    // The display state and both mappings are locals that the request only points to, so nothing
    // stored in the cache may refer to them.
    render::EdgeDisplayState display;
    display.antialias = raster.antialias();
    Scale9Mapping own, parent;
    NodeDrawRequest r;
    r.node = node;
    r.state = &state;
    r.context = raster.colourContext();
    r.host = node->player() ? &node->player()->rasterHost() : nullptr;
    r.display = &display;
    r.hitTestOnly = hitTestOnly;
    r.scale9 = scale9For(*node, state, own, parent);
    return draw(r);
}

NodeShape SoftwareNodeDrawer::draw(const NodeDrawRequest& r)
{
    SObject& node = *r.node;
    auto it = m_caches.find(&node);
    NodeEdges* kept = nullptr;
    if (it != m_caches.end() && it->second->kept) {
        // A kept build is not returned directly; it first has to pass takeKeptEdges below.
        kept = it->second.get();
    } else if (it != m_caches.end()) {
        NodeEdges& cache = *it->second;
        // Sources made before the node had a raster context, and edges made
        // for hit testing when a full draw is asked, are made again.
        const bool stale = (cache.colors && !cache.colors->context && r.context) || (cache.edges && cache.hitTestOnly && !r.hitTestOnly);
        if (stale) {
            // This ends the use of 'it': 'kept' is still null, so the code below does not touch
            // the iterator again.
            m_caches.erase(it);
            node.clearFlags(SObject::kHitEdgesOnly);
        } else if (cache.edges || cache.colors) {
            // Edges from a full draw also serve a hit test. The reverse does not hold, which is
            // why such edges count as stale above.
            return NodeShape { cache.edges, cache.colors };
        }
    }
    // Reached only when no current cache could answer, so a hit test served from full edges does
    // not set the flag.
    if (r.hitTestOnly)
        node.setFlags(SObject::kHitEdgesOnly);
    else
        node.clearFlags(SObject::kHitEdgesOnly);
    // Returns before the kept build is looked at, so that build stays in m_caches, still marked as
    // kept, for a later draw.
    if (versions::collapsedAxisDrawsNothing(node.movieVersion()) && collapsesAxis(r.state->matrix))
        return NodeShape();
    if (kept) {
        if (takeKeptEdges(r, *kept)) {
            ++m_movedDraws;
            return NodeShape { kept->edges, kept->colors };
        }
        // Frees the kept edges and their pool, so 'kept' must not be used from here on.
        m_caches.erase(it);
    }
    auto cache = std::make_unique<NodeEdges>();
    cache->context = r.context;
    cache->hitTestOnly = r.hitTestOnly;
    // Builds from a drawing list get no key, so they are never kept for a move.
    if (!(m_seam && m_seam->hasDrawingList(node)))
        cache->buildKey = edgeBuildKey(r);
    const NodeKindEntry& kind = m_kinds->of(node.characterType());
    if (kind.draw && !kind.draw(r, *cache, m_seam)) {
        abortContent(node);
        return NodeShape();
    }
    // Catches the shape draws that returned true after aborting the content. The new cache is
    // still local, so whatever was built goes away with it.
    if (node.player() && node.player()->contentAborted())
        return NodeShape();
    if (cache->buildKey)
        noteEdgeBox(*cache);
    // The pointers are copied out before the cache is moved into the map. They stay good because
    // only the unique_ptr changes hands, not the NodeEdges it owns.
    NodeShape shape { cache->edges, cache->colors };
    // An empty result is not stored, so a node that draws nothing goes through its kind's draw
    // again each time.
    if (shape.edges || shape.colors)
        m_caches[&node] = std::move(cache);
    return shape;
}

} // namespace coreplayer
