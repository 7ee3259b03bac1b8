#pragma once
// A node whose content a component above the display list draws (a text
// engine line): the player's lookup (DisplayTreeState::renderNodes, set by
// that component) hands the drawer the node's render node, which turns the
// content under the draw's state into edges and colour sources in the
// drawer's cache for the node.

namespace coreplayer {

class SObject;
struct NodeDrawRequest;
struct NodeEdges;

class RenderNode {
public:
    virtual ~RenderNode() = default;
    // The node's edges and colour sources under the request's state into
    // 'out' (kept by the drawer until the node's cache is freed).
    virtual void draw(const NodeDrawRequest& request, NodeEdges& out) = 0;
};

class RenderNodeLookup {
public:
    virtual ~RenderNodeLookup() = default;
    // Null when the node has no render node.
    virtual RenderNode* renderNodeOf(const SObject& node) = 0;
};

} // namespace coreplayer
