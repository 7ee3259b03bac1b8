#pragma once
// The display list's painter over a RasterContext: attached to the locked
// store for each dirty rectangle, it takes the render walk's shapes, clip
// edges and layers and paints them with the context's paint (flush) over
// the background the pass filled in.
//
// The walk carries its blend stack by value from node to node; the context
// keeps one layer stack whose levels it numbers as shapes and layers
// arrive. Each call first brings the layer stack to the walk's: levels of
// the groups the walk is still in stay (with their numbers), the others
// are popped and the walk's new groups pushed. The normal level the
// context pushes over a blended shape stays while the walk is in that
// shape's group.

#include "player/display/list/DisplayPainter.h"
#include "render/raster/blend/FilterList.h"

#include <cstdint>

namespace render { class RasterContext; }

namespace coreplayer {


class RasterContextPainter : public DisplayPainter {
public:
    explicit RasterContextPainter(render::RasterContext& context);

    void attach(render::LockablePixelStore& store, const render::SRECT& bounds, const render::SRECT* rects, int32_t count, int32_t antialias) override;
    void detach() override;

    int32_t antialias() const override;
    bool intersectsDirtyRects(const SubsampleRect& rect) const override;
    bool addShape(render::REdge* edges, render::RColor* colors, uintptr_t clip, const BlendStack* blend) override;
    void addClipEdges(render::REdge* edges) override;
    void nextLayer(const BlendStack& blend) override;
    bool drawsThroughDisplay() const override;
    void paint() override;
    render::RasterContext* rasterContext() override { return &m_context; }

    // The layer stack as the context last saw it.
    const render::FilterList& layers() const { return m_layers; }

private:
    // The layer stack matching 'blend'; null when empty.
    render::FilterList* matchLayers(const BlendStack* blend);

    // Levels the context pushed itself carry no group.
    static constexpr uint32_t kContextLevel = 0;

    render::RasterContext& m_context;
    render::FilterList m_layers;
    uint32_t m_levelGroups[render::FilterList::kMaxLevels] = {};
};

} // namespace coreplayer
