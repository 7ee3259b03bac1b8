#pragma once
// Building a node's edges: the drawing of shapes, morphs, text and bitmaps
// is not the render walk's. The player's drawer (displayTree().drawer)
// turns a node under a state into edges and colour sources that it keeps
// until freeCache; a clip layer's head colour source is of the clip kind.
// Without a drawer nodes draw nothing.

#include <cstdint>

namespace render { class RColor; struct REdge; }

namespace coreplayer {

class RenderPass;
class RenderRaster;
class SObject;
struct TransformState;

struct NodeShape {
    render::REdge* edges = nullptr;
    render::RColor* colors = nullptr;   // the head of the chain linked by RColor::next
};

class NodeDrawer {
public:
    virtual ~NodeDrawer() = default;
    // The node's edges under 'state' for 'raster'; 'hitTestOnly' asks for
    // edges without colours. May abort the player's content.
    virtual NodeShape draw(SObject* node, const TransformState& state, RenderRaster& raster, bool hitTestOnly) = 0;
    // Drops what draw built for the node.
    virtual void freeCache(SObject* node) = 0;
    // The same when the node is about to be drawn again after a change of
    // its own state (the render walk's rebuild): a drawer may keep what it
    // built to serve that draw.
    virtual void freeCacheForRebuild(SObject* node) { freeCache(node); }
    // Lets 'raster' draw the node's definition itself (the node neither
    // clipped nor blended); true when it did, and no edges are needed.
    virtual bool drawnByRaster(SObject* node, const TransformState& state, RenderRaster& raster)
    {
        (void)node, (void)state, (void)raster;
        return false;
    }
    // Draws a 2-D node from its own cached surface (under 'state', its
    // device state; 'parent' its parent's); false when the walk must draw
    // it directly.
    virtual bool drawCached(SObject* node, const TransformState& parent, const TransformState& state, RenderPass& pass,
                            render::RColor* clip)
    {
        (void)node, (void)parent, (void)state, (void)pass, (void)clip;
        return false;
    }
    // The node's script mask is applied to its cached pixels (a bitmap
    // mask) when drawCached draws it, not turned into a clip by the walk.
    virtual bool masksWithPixels(const SObject* node) const
    {
        (void)node;
        return false;
    }
};

} // namespace coreplayer
