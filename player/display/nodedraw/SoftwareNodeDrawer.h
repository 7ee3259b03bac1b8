#pragma once
// The player's drawer of nodes for the software rasteriser: a node's
// character becomes its edges and colour sources, built once and kept until
// freeCache. Shapes and morph shapes are read from their records (with the
// node's scale-nine mapping, or the one a child shape inherits from its
// parent); clip layers draw with one clip-kind source at the head of their
// colour list. Each kind draws through its record (NodeKinds.h): drawing
// lists and device-font edit text through the content seam when one is set,
// edit text and text lines through the records their text layers install;
// a kind without a draw draws nothing.
//
// Version rules: from movie version 8 a matrix that collapses an axis
// (a = b = 0 or c = d = 0) draws nothing. Invalid shape data marks the
// player's content aborted and leaves the node without partial caches.

#include "player/display/nodedraw/CachedNodeDrawing.h"
#include "player/display/nodedraw/MovedNodeEdges.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/renderpass/RenderRaster.h"
#include "render/raster/primitives/RasterPool.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace render { class RasterContext; class RasterHost; struct EdgeDisplayState; }

namespace coreplayer {

class NodeKindRegistry;
class Scale9Mapping;

// What a node's draw leaves: its edges (in the pool), its colour sources
// (linked by RColor::next, owned) and whether it was built for hit testing.
struct NodeEdges {
    NodeEdges() : pool(kPoolBlockBytes) { }
    ~NodeEdges();
    NodeEdges(const NodeEdges&) = delete;
    NodeEdges& operator=(const NodeEdges&) = delete;

    static constexpr size_t kPoolBlockBytes = 2048;
    render::RasterPool pool;
    render::REdge* edges = nullptr;
    render::RColor* colors = nullptr;
    render::RasterContext* context = nullptr;
    bool hitTestOnly = false;
    // The layer numbers given to solid sources made by the drawer.
    int32_t layerCounter = 1;
    // What the edges were built from when a move may keep them
    // (MovedNodeEdges.h), and the builders' position rules.
    std::optional<EdgeBuildKey> buildKey;
    uint8_t positionRules = 0;
    // The box of the edges' points (empty when there are none).
    EdgeBox box;
    // Kept for the node's next draw after a rebuild (not its cache until
    // that draw takes it).
    bool kept = false;
};

// One draw of one node.
struct NodeDrawRequest {
    SObject* node = nullptr;
    const TransformState* state = nullptr;
    const Scale9Mapping* scale9 = nullptr;
    render::RasterContext* context = nullptr;     // null when the raster does not paint
    const render::RasterHost* host = nullptr;
    const render::EdgeDisplayState* display = nullptr;
    bool hitTestOnly = false;
    bool textLinePass = false;
};

// The content other components draw: drawing lists (node types 0 with a
// list, 6, 97, 98) and device-font edit text (type 9).
class NodeContentSeam {
public:
    virtual ~NodeContentSeam() = default;
    // True when the node has a drawing list; it is then drawn by drawList.
    virtual bool hasDrawingList(const SObject& node) = 0;
    virtual void drawList(const NodeDrawRequest& request, NodeEdges& out) = 0;
    virtual void drawDeviceText(const NodeDrawRequest& request, NodeEdges& out) = 0;
};

class SoftwareNodeDrawer final : public NodeDrawer {
public:
    SoftwareNodeDrawer();
    ~SoftwareNodeDrawer() override;

    NodeShape draw(SObject* node, const TransformState& state, RenderRaster& raster, bool hitTestOnly) override;
    void freeCache(SObject* node) override;
    // Keeps the node's edges aside for its next draw, which takes them
    // again, moved, when only its translation changed (MovedNodeEdges.h).
    void freeCacheForRebuild(SObject* node) override;
    // Shapes and morph shapes of a movie's definitions (with the nine-slice
    // mapping scale9For finds), drawing lists and static texts' outline
    // glyphs, outside masks (a text with a selection stays with the edges).
    bool drawnByRaster(SObject* node, const TransformState& state, RenderRaster& raster) override;
    bool drawCached(SObject* node, const TransformState& parent, const TransformState& state, RenderPass& pass,
                    render::RColor* clip) override
    {
        return m_cached.drawCached(node, parent, state, pass, clip);
    }
    bool masksWithPixels(const SObject* node) const override { return m_cached.masksWithPixels(node); }
    CachedNodeDrawing& cachedDrawing() { return m_cached; }

    // The same with everything given: the scale-nine mapping to use (the
    // render walk's draw finds it from the node and its parent).
    NodeShape draw(const NodeDrawRequest& request);
    // The mapping for 'node' under 'state' (its device matrix), into
    // 'storage'; null when no grid applies.
    static const Scale9Mapping* scale9For(SObject& node, const TransformState& state, Scale9Mapping& storage,
        Scale9Mapping& parentStorage);

    void setContentSeam(NodeContentSeam* seam)
    {
        m_seam = seam;
        m_cached.setContentSeam(seam);
    }
    // What the node's last draw left; null when it has nothing.
    const NodeEdges* cacheOf(const SObject* node) const;
    size_t cachedNodes() const;
    // Draws that took kept edges again, moved or not.
    uint64_t movedDraws() const { return m_movedDraws; }

private:
    // Whether the kept edges serve 'r'; if so they are moved into place and
    // the node's cache again.
    bool takeKeptEdges(const NodeDrawRequest& r, NodeEdges& kept);

    // Every node's last build; a kept one (NodeEdges::kept) serves only
    // the node's next draw, through takeKeptEdges.
    std::unordered_map<const SObject*, std::unique_ptr<NodeEdges>> m_caches;
    uint64_t m_movedDraws = 0;
    NodeContentSeam* m_seam = nullptr;
    const NodeKindRegistry* m_kinds;
    // The glyphs of the static text drawnByRaster hands the raster.
    std::vector<DefinitionGlyph> m_glyphs;
    CachedNodeDrawing m_cached;
};

} // namespace coreplayer
