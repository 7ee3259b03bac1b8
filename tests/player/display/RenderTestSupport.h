#pragma once
// The render walk's two seams for tests: a drawer that draws every node
// with a character as the rectangle of its local bounds (one solid colour,
// or a clip colour source for a clip layer) and records its cache frees,
// and a painter that records what the walk hands its raster, answering the
// dirty-rectangle test through a real RasterContext.

#include "player/display/list/DisplayPainter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

// A rectangle (sub-samples) as its two vertical edges filled with 'colour'.
inline void rectangleEdges(render::REdge (&edges)[2], const render::SRECT& device, render::RColor* colour)
{
    for (int i = 0; i < 2; ++i) {
        const int32_t x = i == 0 ? device.xmin : device.xmax;
        render::REdge& e = edges[i];
        e = render::REdge();
        e.anchor1 = { x, device.ymin };
        e.anchor2 = { x, device.ymax };
        e.control = { x, (device.ymin + device.ymax) / 2 };
        e.isLine = 1;
        e.rule = render::REdge::kRuleNonZero;
        e.direction = int8_t(i == 0 ? 1 : -1);
        e.color1 = colour;
    }
    edges[0].next = &edges[1];
}

// The device rectangle of the node's local bounds; false for a node without
// a character or with empty bounds, which draws nothing.
inline bool drawnBounds(SObject* node, const TransformState& state, render::SRECT& device)
{
    if (!node->character())
        return false;
    render::MATRIX::transformRect(state.matrix, node->getLocalBounds(true).r, device);
    return !device.isEmpty();
}

class RectangleDrawer : public NodeDrawer {
public:
    struct Built {
        render::REdge edges[2];
        render::RColor* colour = nullptr;
        ~Built()
        {
            if (colour) {
                colour->~RColor();
                std::free(colour);
            }
        }
    };

    NodeShape draw(SObject* node, const TransformState& state, RenderRaster& raster, bool) override
    {
        ++draws[node];
        render::SRECT device;
        if (!drawnBounds(node, state, device))
            return NodeShape();
        std::unique_ptr<Built>& b = m_built[node];
        if (!b) {
            b = std::make_unique<Built>();
            b->colour = render::RColor::create(std::calloc(1, sizeof(render::RColor)), true);
        }
        auto fill = fills.find(node);
        if (fill != fills.end() && !node->aux().clipDepth) {
            const uint32_t v = fill->second;
            render::RColor::setupSolid(*b->colour, nullptr, int32_t((v >> 16) & 0xff), int32_t((v >> 8) & 0xff), int32_t(v & 0xff),
                int32_t(v >> 24));
            if (render::RasterContext* context = raster.rasterContext())
                render::RColor::buildCache(*b->colour, context);
        } else {
            render::RColor::setKind(*b->colour, node->aux().clipDepth ? render::ColorKind::ClipMask : render::ColorKind::Solid);
        }
        rectangleEdges(b->edges, device, b->colour);
        m_owner[&b->edges[0]] = node;
        return NodeShape { &b->edges[0], b->colour };
    }
    void freeCache(SObject* node) override { ++frees[node]; }

    // The node whose edges start at 'edges'; null for others.
    SObject* nodeOf(const render::REdge* edges) const
    {
        auto it = m_owner.find(edges);
        return it == m_owner.end() ? nullptr : it->second;
    }
    // The edges last drawn for 'node'; null before its first draw.
    const render::REdge* edgesOf(SObject* node) const
    {
        auto it = m_built.find(node);
        return it == m_built.end() ? nullptr : &it->second->edges[0];
    }
    // The colour source drawn for 'node'; null before its first draw.
    render::RColor* colourOf(SObject* node) const
    {
        auto it = m_built.find(node);
        return it == m_built.end() ? nullptr : it->second->colour;
    }
    // The node whose colour source is 'colour'.
    SObject* nodeOfColour(const render::RColor* colour) const
    {
        for (const auto& [node, b] : m_built) {
            if (b->colour == colour)
                return node;
        }
        return nullptr;
    }
    void clearCounts()
    {
        draws.clear();
        frees.clear();
    }

    std::map<const SObject*, int> draws;
    std::map<const SObject*, int> frees;
    // Solid fills (0xAARRGGBB) of nodes painted for real; others get an
    // empty colour of their kind.
    std::map<const SObject*, uint32_t> fills;

private:
    std::map<SObject*, std::unique_ptr<Built>> m_built;
    std::map<const render::REdge*, SObject*> m_owner;
};

// One call of the walk on its raster.
struct RasterCall {
    enum class Kind { Shape, ClipSource, ClipEdges, Layer, Paint };
    explicit RasterCall(Kind k) : kind(k) { }
    Kind kind;
    std::string node;           // the drawn node's name; "" for clip sources and layers
    uintptr_t clip = 0;         // addShape's clip value
    const render::RColor* colors = nullptr; // compared by address only: freed at the pass's end
    std::optional<render::ColorKind> colorKind;
    int32_t blendDepth = 0;     // entries of the blend stack
    uint8_t topBlend = 0;       // the innermost entry's mode (0 without)
    int32_t edgeCount = 0;
};

class RecordingRaster : public DisplayPainter {
public:
    explicit RecordingRaster(const RectangleDrawer* drawer = nullptr, int32_t antialias = 4)
        : m_drawer(drawer), m_context(nullptr)
    {
        m_context.attachTarget(nullptr, nullptr, antialias);
    }

    // Dirty rectangles in pixels, as the render pass attaches them.
    void setDirtyPixels(const std::vector<render::SRECT>& rects) { m_context.setDirtyRects(rects.data(), int32_t(rects.size())); }

    // The recording keeps its own factor.
    void attach(render::LockablePixelStore&, const render::SRECT& bounds, const render::SRECT* rects, int32_t count, int32_t) override
    {
        attached.push_back(bounds);
        m_context.setDirtyRects(rects, count);
    }
    void detach() override { ++detaches; }
    int32_t antialias() const override { return m_context.settings().antialias; }
    bool intersectsDirtyRects(const SubsampleRect& rect) const override { return m_context.intersectsDirtyRects(rect.r); }
    bool addShape(render::REdge* edges, render::RColor* colors, uintptr_t clip, const BlendStack* blend) override
    {
        RasterCall call(edges ? RasterCall::Kind::Shape : RasterCall::Kind::ClipSource);
        if (SObject* n = m_drawer ? m_drawer->nodeOf(edges) : nullptr)
            call.node = n->name();
        call.clip = clip;
        call.colors = colors;
        if (colors)
            call.colorKind = colors->kind;
        call.blendDepth = blend ? blend->size() : 0;
        call.topBlend = blend && !blend->empty() ? blend->top().mode : 0;
        for (render::REdge* e = edges; e; e = e->next)
            ++call.edgeCount;
        calls.push_back(call);
        return refuseShapes == 0 || --refuseShapes < 0;
    }
    void addClipEdges(render::REdge* edges) override
    {
        RasterCall call(RasterCall::Kind::ClipEdges);
        call.colors = edges ? edges->color1 : nullptr;
        if (call.colors)
            call.colorKind = call.colors->kind;
        for (render::REdge* e = edges; e; e = e->next)
            ++call.edgeCount;
        calls.push_back(call);
    }
    void nextLayer(const BlendStack& blend) override
    {
        RasterCall call(RasterCall::Kind::Layer);
        call.blendDepth = blend.size();
        calls.push_back(call);
    }
    bool drawsThroughDisplay() const override { return throughDisplay; }
    void paint() override
    {
        ++paints;
        calls.emplace_back(RasterCall::Kind::Paint);
    }

    // The names of the nodes whose shapes were added, in order.
    std::vector<std::string> shapes() const
    {
        std::vector<std::string> out;
        for (const RasterCall& c : calls) {
            if (c.kind == RasterCall::Kind::Shape)
                out.push_back(c.node);
        }
        return out;
    }
    const RasterCall* shapeOf(const std::string& name) const
    {
        for (const RasterCall& c : calls) {
            if (c.kind == RasterCall::Kind::Shape && c.node == name)
                return &c;
        }
        return nullptr;
    }

    std::vector<RasterCall> calls;
    std::vector<render::SRECT> attached;
    int paints = 0;
    int detaches = 0;
    bool throughDisplay = false;
    // The next this many shapes are refused.
    int refuseShapes = 0;

private:
    const RectangleDrawer* m_drawer;
    render::RasterContext m_context;
};

} // namespace coreplayer::test
