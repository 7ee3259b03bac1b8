#pragma once
// One render walk over a display list's tree for one set of dirty
// rectangles: the raster it draws into, the drawer of node edges, the
// pre-pass switch, and what the walk makes that the raster holds until it
// has painted (clip colour sources, lent clip edges, the shape drawn for
// each node). Made by the render pass and ended after its paint.

#include "player/display/renderpass/NodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"

#include "render/raster/primitives/Matrix.h"

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

namespace coreplayer {

class DisplayList;
class DisplayRegions;
class RenderRaster;
class SObject;

class RenderPass {
public:
    RenderPass(RenderRaster& raster, DisplayList* list, NodeDrawer* drawer, bool prePass = false)
        : raster(raster), list(list), drawer(drawer), prePass(prePass)
    {
    }
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    RenderRaster& raster;
    DisplayList* list;
    NodeDrawer* drawer;
    // Nodes are visited for their cached and 3D surfaces only.
    bool prePass;
    // Hears each drawn node's region; null: nobody listens.
    DisplayRegions* regions = nullptr;
    // A pass that paints a cached surface: stage sub-samples to the
    // surface's, for what is placed by its own parent chain (masks).
    std::optional<render::MATRIX> stageToSurface;

    // A new colour source of the clip kind, held until the pass ends.
    render::RColor* newClipSource();
    // The node's shape for this pass: drawn once, then the same.
    NodeShape shapeOf(SObject* node, const TransformState& state);
    // The shape drawn for the node in this pass; empty when none.
    NodeShape drawnShape(const SObject* node) const;
    // The clip colour source that stands for a mask's or clip layer's
    // subtree in this pass; null when none was made.
    render::RColor* clipSourceOf(const SObject* node) const;
    void setClipSource(const SObject* node, render::RColor* source) { m_clipSources[node] = source; }
    // A copy of 'edge' held until the pass ends.
    render::REdge* lendEdge(const render::REdge& edge);
    // A new blend group's number (from 1).
    uint32_t newBlendGroup() { return ++m_blendGroups; }

private:
    struct ColourDeleter {
        void operator()(render::RColor* colour) const;
    };
    std::deque<std::unique_ptr<render::RColor, ColourDeleter>> m_clipColours;
    std::deque<render::REdge> m_lentEdges;
    std::unordered_map<const SObject*, NodeShape> m_shapes;
    std::unordered_map<const SObject*, render::RColor*> m_clipSources;
    uint32_t m_blendGroups = 0;
};

} // namespace coreplayer
